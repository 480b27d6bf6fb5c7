#include "shell/help_window.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace tessera {
namespace {

HelpWindow* gHelpWindow = nullptr;

const QString kHelpRoot = QStringLiteral(":/help");

}  // namespace

std::vector<int> HelpContextsInPage(const QString& html) {
  static const QRegularExpression anchor(QStringLiteral(R"(\b(?:name|id)\s*=\s*["']?(\d+)["'\s>])"),
                                         QRegularExpression::CaseInsensitiveOption);
  std::vector<int> contexts;
  for (auto it = anchor.globalMatch(html); it.hasNext();) contexts.push_back(it.next().captured(1).toInt());
  return contexts;
}

HelpWindow::HelpWindow(QWidget* parent) : QWidget(parent, Qt::Window), browser_(new QTextBrowser(this)) {
  setWindowTitle(QStringLiteral("Tessera Pro Help"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(browser_);
  browser_->setSearchPaths({kHelpRoot});
  resize(640, 520);
  IndexPages();
}

void HelpWindow::IndexPages() {
  QStringList pages;
  for (QDirIterator it(kHelpRoot, {QStringLiteral("*.html"), QStringLiteral("*.htm")}, QDir::Files,
                       QDirIterator::Subdirectories);
       it.hasNext();)
    pages << it.next();
  pages.sort();
  for (const QString& page : pages) {
    QFile file(page);
    if (!file.open(QIODevice::ReadOnly)) continue;
    // The first page that holds a context keeps it.
    for (int context : HelpContextsInPage(QString::fromUtf8(file.readAll())))
      contextPages_.emplace(context, page);
  }
  QString index = kHelpRoot + QStringLiteral("/index.html");
  contentsPage_ = QFile::exists(index) ? index : pages.value(0);
}

void HelpWindow::ShowPage(const QString& page, const QString& anchor) {
  if (page.isEmpty()) {
    browser_->clear();
  } else {
    QUrl url(QStringLiteral("qrc") + page);
    if (!anchor.isEmpty()) url.setFragment(anchor);
    browser_->setSource(url);
  }
  show();
  raise();
  activateWindow();
}

void HelpWindow::ShowContents() {
  requested_ = -1;
  ShowPage(contentsPage_, {});
}

void HelpWindow::ShowContext(int context) {
  requested_ = context;
  auto it = contextPages_.find(context);
  if (it == contextPages_.end()) {
    ShowPage(contentsPage_, {});
    return;
  }
  ShowPage(it->second, QString::number(context));
}

void HelpWindow::ShowHelpOnHelp() {
  requested_ = -1;
  QString page = kHelpRoot + QStringLiteral("/how_to_use_help.html");
  ShowPage(QFile::exists(page) ? page : contentsPage_, {});
}

QString HelpWindow::CurrentPage() const { return browser_->source().toString(); }

HelpWindow* ExistingHelpWindow() { return gHelpWindow; }

HelpWindow& TheHelpWindow() {
  if (!gHelpWindow) gHelpWindow = new HelpWindow();
  return *gHelpWindow;
}

void ReleaseHelpWindow() {
  delete gHelpWindow;
  gHelpWindow = nullptr;
}

}  // namespace tessera

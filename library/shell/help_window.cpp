/*
 * Scans the help pages once, while the window is constructed, and builds a map from context number
 * to page; later requests only look a number up and hand the browser a URL. Requests for the
 * contents, a context or help on help set requested_ first and then go through ShowPage, which
 * also brings the window to the front. One shared window lives in gHelpWindow from its first use
 * until ReleaseHelpWindow deletes it.
 */
#include "shell/help_window.h"

#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

namespace tessera {
namespace {

HelpWindow* gHelpWindow = nullptr;

const QString kHelpRoot = QStringLiteral(":/help");
constexpr int kHelpOnHelpContext = 900;

}  // namespace

// Quoted and unquoted attributes both count, so id="ctx-503" and name=ctx-503 followed by a space
// give 503. A quote, space or closing bracket must follow the digits, so ctx-503a gives nothing.
// Numbers come back in page order, each once.
std::vector<int> HelpContextsInPage(const QString& html) {
  static const QRegularExpression anchor(
      QStringLiteral(R"(\b(?:name|id)\s*=\s*["']?ctx-(\d+)["'\s>])"),
      QRegularExpression::CaseInsensitiveOption);
  std::vector<int> contexts;
  for (auto it = anchor.globalMatch(html); it.hasNext();) {
    int context = it.next().captured(1).toInt();
    if (std::find(contexts.begin(), contexts.end(), context) == contexts.end())
      contexts.push_back(context);
  }
  return contexts;
}

HelpWindow::HelpWindow(QWidget* parent)
    : QWidget(parent, Qt::Window), browser_(new QTextBrowser(this)) {
  setWindowTitle(QStringLiteral("Tessera Pro Help"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  auto* buttons = new QHBoxLayout;
  auto* contents = new QPushButton(QStringLiteral("&Contents"), this);
  auto* back = new QPushButton(QStringLiteral("&Back"), this);
  auto* forward = new QPushButton(QStringLiteral("&Forward"), this);
  back->setEnabled(false);
  forward->setEnabled(false);
  buttons->addWidget(contents);
  buttons->addWidget(back);
  buttons->addWidget(forward);
  buttons->addStretch();
  layout->addLayout(buttons);
  layout->addWidget(browser_);
  connect(contents, &QPushButton::clicked, this, [this] { ShowContents(); });
  connect(back, &QPushButton::clicked, browser_, &QTextBrowser::backward);
  connect(forward, &QPushButton::clicked, browser_, &QTextBrowser::forward);
  connect(browser_, &QTextBrowser::backwardAvailable, back, &QPushButton::setEnabled);
  connect(browser_, &QTextBrowser::forwardAvailable, forward, &QPushButton::setEnabled);
  browser_->setSearchPaths({kHelpRoot});
  resize(640, 520);
  // Beside the menus rather than over them.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect area = screen->availableGeometry();
    move(area.right() - width() - 40, area.top() + 80);
  }
  IndexPages();
}

void HelpWindow::IndexPages() {
  QStringList pages;
  for (QDirIterator it(kHelpRoot, {QStringLiteral("*.html"), QStringLiteral("*.htm")}, QDir::Files,
                       QDirIterator::Subdirectories);
       it.hasNext();)
    pages << it.next();
  // Directory order is not fixed; sorting makes it predictable which page wins a context found
  // twice and which page stands in for a missing index.
  pages.sort();
  for (const QString& page : pages) {
    QFile file(page);
    if (!file.open(QIODevice::ReadOnly)) continue;
    // The first page that holds a context keeps it.
    for (int context : HelpContextsInPage(QString::fromUtf8(file.readAll())))
      contextPages_.emplace(context, page);
  }
  QString index = kHelpRoot + QStringLiteral("/index.html");
  // With no pages at all, value(0) gives an empty string, which ShowPage answers by clearing the
  // browser.
  contentsPage_ = QFile::exists(index) ? index : pages.value(0);
}

void HelpWindow::ShowPage(const QString& page, const QString& anchor) {
  if (page.isEmpty()) {
    browser_->clear();
  } else {
    // Stored paths have the file form ":/help/a.html"; the prefix makes them the URL form
    // "qrc:/help/a.html" that the browser loads.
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
  // An unknown context falls back to the contents, yet requested_ keeps the number that was asked
  // for.
  if (it == contextPages_.end()) {
    ShowPage(contentsPage_, {});
    return;
  }
  ShowPage(it->second, QStringLiteral("ctx-%1").arg(context));
}

// Opens the page at its top, without an anchor, and leaves requested_ at -1 although a context is
// looked up.
void HelpWindow::ShowHelpOnHelp() {
  requested_ = -1;
  // The page that explains "How to Use Help" is help on help.
  auto it = contextPages_.find(kHelpOnHelpContext);
  ShowPage(it != contextPages_.end() ? it->second : contentsPage_, {});
}

QString HelpWindow::CurrentPage() const { return browser_->source().toString(); }

HelpWindow* ExistingHelpWindow() { return gHelpWindow; }

HelpWindow& TheHelpWindow() {
  if (!gHelpWindow) gHelpWindow = new HelpWindow();
  return *gHelpWindow;
}

// Clearing the pointer lets TheHelpWindow build a new window later; references taken before this
// call are no longer valid.
void ReleaseHelpWindow() {
  delete gHelpWindow;
  gHelpWindow = nullptr;
}

}  // namespace tessera

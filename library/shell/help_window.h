// The program's own help window: the pages ":/help/*.html", in which each
// help context number is an anchor (id="ctx-503" or name="ctx-503"). The
// contents are "index.html"; help on help is the page of the "How to Use
// Help" command's context. A missing page leaves the window empty.
#pragma once

#include <QString>
#include <QWidget>
#include <map>
#include <vector>

class QTextBrowser;

namespace tessera {

// Finds the anchors that are context numbers in one page's text.
std::vector<int> HelpContextsInPage(const QString& html);

class HelpWindow : public QWidget {
  Q_OBJECT

 public:
  explicit HelpWindow(QWidget* parent = nullptr);
  void ShowContents();
  void ShowContext(int context);
  void ShowHelpOnHelp();
  // The context last asked for (-1 for the contents or help on help).
  int RequestedContext() const { return requested_; }
  QString CurrentPage() const;

 private:
  void IndexPages();
  void ShowPage(const QString& page, const QString& anchor);

  QTextBrowser* browser_;
  std::map<int, QString> contextPages_;
  QString contentsPage_;
  int requested_ = -1;
};

// The one help window, made on first use; nullptr until then.
HelpWindow* ExistingHelpWindow();
HelpWindow& TheHelpWindow();
void ReleaseHelpWindow();

}  // namespace tessera

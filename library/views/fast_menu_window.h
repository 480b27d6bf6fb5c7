// The fast menu ("Fast Menu"): a small column of push buttons inside the
// MDI client, each sending one main-menu command to the frame exactly as
// its menu item would. It draws its own title bar (or only a thin border)
// and its minimised icon, since a plain child of the client has neither. The
// icon lies in the client's bottom right corner, where it covers no window's
// title bar; the column keeps its own place for when it is shown again.
// Its items, place, title bar and minimised state live in the window layout
// (the `.fastMenu` words and the FastMenu placement), written back whenever
// they change.
#pragma once

#include <QPoint>
#include <functional>
#include <vector>

#include "editing/fast_menu_items.h"
#include "frame/child_view.h"

class QMenu;
class QPushButton;

namespace tessera {

// What the fast menu asks of the shell: the frame's command message and the
// main menu's items as they are shown.
struct FastMenuLinks {
  std::function<void(int command)> sendCommand;
  std::function<std::vector<MenuCommandEntry>()> menuEntries;
};

class FastMenuWindow : public ChildView {
  Q_OBJECT

 public:
  FastMenuWindow();
  ~FastMenuWindow() override;

  const std::vector<FastMenuItem>& Items() const { return items_; }
  int ButtonCount() const { return int(buttons_.size()); }
  QPushButton* Button(int n) const;
  // The buttons are made again for the new items, the column laid out anew
  // at its current place; the layout's words follow.
  void SetItems(std::vector<FastMenuItem> items);
  bool CaptionShown() const;
  void SetCaption(bool shown);
  bool Minimised() const { return minimised_; }
  void SetMinimised(bool minimised);
  // The title bar's strip, empty without a caption or while minimised.
  QRect CaptionRect() const;
  // The size the laid-out column takes (the outer window).
  QSize ColumnSize() const;

  void DisplaySizeChanged() override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  int ScaledIcon() const;
  QSize IconSize() const;
  // The icon's corner: the bottom right of the client.
  QPoint IconPlace() const;
  FastMenuGeometry Geometry() const;
  void Rebuild();
  // The place always; the title bar and minimised state with `withState`.
  void StorePlacement(bool withState);
  QRect MinimiseBox() const;
  QRect SystemMenuBox() const;
  void ShowSystemMenu(QPoint at);

  std::vector<FastMenuItem> items_;
  std::vector<QPushButton*> buttons_;
  bool minimised_ = false;
  bool dragging_ = false;
  QPoint dragOffset_;
  QRect normalRect_;  // the column's place while it shows as an icon
};

// Registers the view with its links; the shell supplies them.
void RegisterFastMenuWindow(FastMenuLinks links);
// The main menu's functions as the configure dialog lists them.
std::vector<FastMenuFunction> MainMenuFunctions();
// The live fast menu, nullptr before start-up made it.
FastMenuWindow* TheFastMenu();
// The layout's ten words were loaded: the column is rebuilt from them and
// takes the stored place, title bar and minimised state.
void RestoreFastMenuFromLayout();

}  // namespace tessera

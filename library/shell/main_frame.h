// The frame window: the main menu and accelerators built from the
// resources, the MDI client, command dispatch by number through the command
// table, F1 help mode in open menus, the quit rules, and the user-interface
// update run by the 30 ms timer and by the real-time side's position message.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "files/user_settings.h"
#include "shell/commands.h"

class QMdiArea;
class QMenu;
class QSocketNotifier;
class QTimer;

namespace tessera {

class MainFrame : public QMainWindow {
  Q_OBJECT

 public:
  MainFrame();
  ~MainFrame() override;

  // Builds the menu bar and the accelerators from ":/menus/MAIN_MENU" and
  // ":/menus/ACCELERATOR"; false when either is missing or malformed.
  bool LoadMenus();
  QMdiArea* Client() const { return client_; }
  QWidget* ClientViewport() const;
  // The popups in menu order; the sixth is the window-list menu.
  const std::vector<QMenu*>& Popups() const { return popups_; }
  QMenu* WindowListMenu() const { return popups_.size() > 5 ? popups_[5] : nullptr; }
  QAction* MenuAction(int command) const;
  const std::vector<QAction*>& AcceleratorActions() const { return accelerators_; }

  // The command message: help mode, then the command table, then the
  // window-list entries and the active child.
  void DispatchCommand(int command);
  CommandContext CurrentContext() const;
  // Greys and enables the menu items and accelerators by the command table.
  void RefreshMenuGreying();

  bool HelpMode() const { return helpMode_; }
  // F1 on the highlighted item of an open menu.
  void HelpOnMenuItem(QAction* item);

  // Sizes and places the frame for its first showing: a stored place
  // brought inside the screen's available area, else the whole available
  // area. Placed through the window manager, so that the title bar is on
  // the screen.
  void PlaceOnScreen(const FramePlace& place);
  // Shows the frame placed, maximised when no place was stored or the
  // stored one was maximised.
  void ShowPlaced(const FramePlace& place);
  // The last normal place and whether the frame is (or was, when it was
  // destroyed) maximised.
  FramePlace Place() const;

  // Quit's question; Yes destroys the frame.
  void Quit();
  // Destroys the frame without a question: stops the timer and ends the message loop.
  void Destroy();
  bool Destroyed() const { return destroyed_; }

  // The transport issue fills the user-interface update; `positionMessage`
  // tells the position message from the timer.
  using UserInterfaceUpdate = std::function<void(bool positionMessage)>;
  void SetUserInterfaceUpdate(UserInterfaceUpdate update) { update_ = std::move(update); }
  void RunUserInterfaceUpdate(bool positionMessage);
  // Watches the real-time side's eventfd: when it is readable and `take`
  // confirms a posted message, the update runs, then `done` clears the
  // message so that the next one may be posted.
  void WatchPositionMessages(int fd, std::function<bool()> take, std::function<void()> done);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildWindowList();

  QMdiArea* client_;
  std::vector<QMenu*> popups_;
  std::map<int, QAction*> menuActions_;
  std::vector<QAction*> accelerators_;
  std::vector<QAction*> windowListActions_;
  QTimer* timer_;
  QSocketNotifier* notifier_ = nullptr;
  std::function<bool()> takePosition_;
  std::function<void()> positionDone_;
  UserInterfaceUpdate update_;
  bool helpMode_ = false;
  bool destroyed_ = false;
  // The outer top-left and size of the last normal (not maximised, not
  // minimised) state, and the place as it was at Destroy.
  QRect normalPlace_;
  FramePlace placeAtDestroy_;
};

// A stored frame place moved and cut to lie inside the available area.
QRect FrameRectInside(const FramePlace& place, const QRect& available);

MainFrame* Frame();
// Registers the commands the frame carries out itself: Quit, the window
// arrangement commands, the help commands and Memory Check.
void RegisterFrameCommands();

}  // namespace tessera

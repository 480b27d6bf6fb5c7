/*
 * Turns menu items, accelerator keys and window-list entries into command numbers and sends them
 * all through DispatchCommand. Each action carries its number as a property, from which
 * accelerator greying and F1 help read it back. LoadMenus has to succeed before greying or the
 * window list has anything to work on. Move and resize events keep the last normal place up to
 * date until Destroy freezes it and sets the flag that later close requests and position messages
 * check. The timer and the socket notifier both end in the same update callback.
 */
#include "shell/main_frame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>

#include "files/file_session.h"
#include "frame/child_view.h"
#include "frame/resources.h"
#include "frame/shell_state.h"
#include "model/message_ids.h"
#include "model/messages.h"
#include "shell/file_commands.h"
#include "shell/help_window.h"
#include "shell/menu_resource.h"
#include "shell/window_manager.h"

namespace tessera {
namespace {

// Set by the constructor and cleared by the destructor if it still names that frame, so Frame()
// gives nullptr before and after the frame's life.
MainFrame* gFrame = nullptr;
constexpr int kFrameTimerMs = 30;
const char* const kCommandProperty = "tesseraCommand";

QByteArray ReadMenuResource(const char* name) {
  QFile file(QStringLiteral(":/menus/") + QLatin1String(name));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The view borrows the array's bytes. LoadMenus passes a temporary, which lives only until the
// parse call's statement ends, so the view must not be kept longer.
std::string_view View(const QByteArray& bytes) { return {bytes.constData(), size_t(bytes.size())}; }

// Gives 0 for no action and for one without the property, such as a separator; HelpOnMenuItem
// takes 0 as nothing to explain.
int CommandOf(const QAction* action) {
  if (!action) return 0;
  QVariant value = action->property(kCommandProperty);
  return value.isValid() ? value.toInt() : 0;
}

}  // namespace

MainFrame* Frame() { return gFrame; }

QRect FrameRectInside(const FramePlace& place, const QRect& available) {
  // The size is cut first, so that the upper limit of each clamp below cannot fall under its lower
  // one.
  QRect r(place.left, place.top, std::min(place.width, available.width()),
          std::min(place.height, available.height()));
  // QRect::right() is left + width - 1, hence the + 1. On an area 1920 wide from 0, a frame 800
  // wide stored at left 1800 is moved to 1919 + 1 - 800 = 1120.
  r.moveLeft(std::clamp(r.left(), available.left(), available.right() + 1 - r.width()));
  r.moveTop(std::clamp(r.top(), available.top(), available.bottom() + 1 - r.height()));
  return r;
}

void MainFrame::PlaceOnScreen(const FramePlace& place) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
  QRect r = place.Stored() ? FrameRectInside(place, available) : available;
  // resize() and move() place the outer frame, title bar included, where
  // setGeometry() would put the client there and the title bar above it.
  resize(r.size());
  move(r.topLeft());
  // Stored here directly, because the move and resize handlers record nothing while the frame is
  // hidden.
  normalPlace_ = r;
}

void MainFrame::ShowPlaced(const FramePlace& place) {
  if (!place.Stored() || place.maximised)
    showMaximized();
  else
    show();
}

FramePlace MainFrame::Place() const {
  if (destroyed_) return placeAtDestroy_;
  QRect r = normalPlace_;
  const bool normal =
      isVisible() &&
      !(windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen));
  // A frame showing normally reports its live position and size. A maximised, minimised or hidden
  // one reports the remembered rectangle, so a later start still knows the size to go back to.
  if (normal) r = QRect(pos(), size());
  return {r.x(), r.y(), r.width(), r.height(), isMaximized()};
}

void MainFrame::moveEvent(QMoveEvent* event) {
  QMainWindow::moveEvent(event);
  // Only the corner changes here and only the size in resizeEvent. States other than normal are
  // skipped, or maximising would overwrite the place to return to.
  if (isVisible() && !destroyed_ &&
      !(windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen)))
    normalPlace_.moveTopLeft(pos());
}

void MainFrame::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  if (isVisible() && !destroyed_ &&
      !(windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen)))
    normalPlace_.setSize(size());
}

MainFrame::MainFrame() : client_(new QMdiArea(this)), timer_(new QTimer(this)) {
  gFrame = this;
  setWindowTitle(QStringLiteral("Tessera Pro"));
  client_->setBackground(QApplication::palette().brush(QPalette::Dark));
  client_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  client_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setCentralWidget(client_);
  connect(client_, &QMdiArea::subWindowActivated, this, [this] { RefreshMenuGreying(); });

  timer_->setInterval(kFrameTimerMs);
  connect(timer_, &QTimer::timeout, this, [this] { RunUserInterfaceUpdate(false); });
  timer_->start();
}

MainFrame::~MainFrame() {
  // The client still reports activations while the windows go; nothing here may answer.
  disconnect(client_, nullptr, this, nullptr);
  timer_->stop();
  if (gFrame == this) gFrame = nullptr;
}

QWidget* MainFrame::ClientViewport() const { return client_->viewport(); }

bool MainFrame::LoadMenus() {
  std::string error;
  std::vector<MenuPopupRecord> menu =
      ParseMenuResource(View(ReadMenuResource("MAIN_MENU")), &error);
  std::vector<AcceleratorRecord> keys =
      ParseAcceleratorResource(View(ReadMenuResource("ACCELERATOR")), &error);
  // Both resources are parsed before the old menus are touched, so a failure leaves the present
  // menu bar and accelerators as they were.
  if (menu.empty() || keys.empty()) return false;

  QMenuBar* bar = menuBar();
  bar->clear();
  popups_.clear();
  menuActions_.clear();
  for (const MenuPopupRecord& popupRecord : menu) {
    // A separator in the bar puts the popups after it at the right end.
    if (popupRecord.right) bar->addSeparator();
    QMenu* popup = bar->addMenu(QString::fromStdString(popupRecord.text));
    // Lets eventFilter see F1 while the popup is open.
    popup->installEventFilter(this);
    popups_.push_back(popup);
    for (const MenuItemRecord& item : popupRecord.items) {
      if (item.separator) {
        popup->addSeparator();
        continue;
      }
      QAction* action = popup->addAction(QString::fromStdString(item.text));
      action->setProperty(kCommandProperty, item.command);
      action->setEnabled(!item.greyed);
      int number = item.command;
      connect(action, &QAction::triggered, this, [this, number] { DispatchCommand(number); });
      menuActions_[item.command] = action;
    }
    connect(popup, &QMenu::aboutToShow, this, [this] { RefreshMenuGreying(); });
  }
  // The window list is rebuilt each time its popup is about to open, so it needs no update when
  // editor windows come and go.
  if (QMenu* windows = WindowListMenu())
    connect(windows, &QMenu::aboutToShow, this, [this] { BuildWindowList(); });

  for (QAction* action : accelerators_) delete action;
  accelerators_.clear();
  // Keys are gathered by command, because one action holds all the shortcuts of its command but
  // has a single auto-repeat flag.
  std::map<int, QList<QKeySequence>> byCommand;
  std::map<int, bool> repeats;
  for (const AcceleratorRecord& key : keys) {
    byCommand[key.command].append(
        QKeySequence::fromString(QString::fromStdString(key.key), QKeySequence::PortableText));
    auto [at, added] = repeats.emplace(key.command, key.repeats);
    // A command repeats only if all its keys do: one repeating and one non-repeating key give
    // false.
    if (!added) at->second = at->second && key.repeats;
  }
  for (auto& [number, sequences] : byCommand) {
    auto* action = new QAction(this);
    action->setShortcuts(sequences);
    action->setAutoRepeat(repeats[number]);
    action->setShortcutContext(Qt::WindowShortcut);
    action->setProperty(kCommandProperty, number);
    int command = number;
    connect(action, &QAction::triggered, this, [this, command] { DispatchCommand(command); });
    addAction(action);
    accelerators_.push_back(action);
  }
  return true;
}

QAction* MainFrame::MenuAction(int command) const {
  auto it = menuActions_.find(command);
  return it == menuActions_.end() ? nullptr : it->second;
}

CommandContext MainFrame::CurrentContext() const {
  CommandContext context;
  context.activeWindow = ActiveWindowType();
  context.transport = CurrentTransportStates();
  const ShellState& shell = Shell();
  // A negative openPattern means that no pattern is open; without a song the answer is false as
  // well.
  context.patternOpen = shell.song && shell.song->selection.openPattern >= 0;
  return context;
}

void MainFrame::RefreshMenuGreying() {
  CommandContext context = CurrentContext();
  for (auto& [number, action] : menuActions_) action->setEnabled(CommandEnabled(number, context));
  // An accelerator of a greyed command does nothing and leaves its key to the window.
  for (QAction* action : accelerators_)
    action->setEnabled(CommandEnabled(CommandOf(action), context));
}

// Reached only through the popup's aboutToShow, connected when that menu exists, so the pointer is
// not null here. The entries of the last opening are deleted first, or they would pile up.
void MainFrame::BuildWindowList() {
  QMenu* menu = WindowListMenu();
  for (QAction* action : windowListActions_) {
    menu->removeAction(action);
    delete action;
  }
  windowListActions_.clear();
  std::vector<ChildView*> views = EditorViews();
  if (views.empty()) return;
  windowListActions_.push_back(menu->addSeparator());
  ChildView* active = ActiveChildView();
  for (size_t i = 0; i < views.size(); ++i) {
    QString text = QStringLiteral("&%1 %2").arg(i + 1).arg(views[i]->windowTitle());
    QAction* action = menu->addAction(text);
    // The number encodes the place in EditorViews(): the third view shows "&3" and gets the base
    // plus 2. DispatchCommand subtracts the same base to find the view again.
    int number = kFirstWindowListCommand + int(i);
    action->setProperty(kCommandProperty, number);
    action->setCheckable(true);
    action->setChecked(views[i] == active);
    connect(action, &QAction::triggered, this, [this, number] { DispatchCommand(number); });
    windowListActions_.push_back(action);
  }
}

void MainFrame::DispatchCommand(int command) {
  if (helpMode_) {
    // Help mode covers a single command. It ends before the context is looked up, so a command
    // without help (a negative context) shows nothing and the next one runs as usual.
    helpMode_ = false;
    int context = HelpContextOf(command);
    if (context >= 0) TheHelpWindow().ShowContext(context);
    return;
  }
  CommandContext context = CurrentContext();
  // A true result ends the dispatch. Greying is worked out again, since the command may have
  // changed the transport, the open pattern or the active window.
  if (RunCommand(command, context)) {
    RefreshMenuGreying();
    return;
  }
  if (command >= kFirstWindowListCommand) {
    std::vector<ChildView*> views = EditorViews();
    size_t index = size_t(command - kFirstWindowListCommand);
    // The views are fetched afresh, so the index is checked against the present count, and a
    // number past the end does nothing.
    if (index < views.size()) RestoreAndFocus(views[index]->Type());
    return;
  }
  // A greyed command does nothing; a number without an entry goes to the active child.
  if (menuActions_.count(command)) return;
  if (ChildView* view = ActiveChildView()) view->Command(command);
}

void MainFrame::HelpOnMenuItem(QAction* item) {
  int command = CommandOf(item);
  if (command <= 0) return;
  // Close every open popup first, as choosing the item would.
  while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
  // The flag is set only for the dispatch that follows, which clears it and shows help in place of
  // running the command.
  helpMode_ = true;
  DispatchCommand(command);
}

// F1 is swallowed in an open popup even when no item is highlighted. Separators and items that
// open a submenu get no help, as they carry no command of their own.
bool MainFrame::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1) {
    if (auto* menu = qobject_cast<QMenu*>(watched)) {
      if (QAction* item = menu->activeAction(); item && !item->menu() && !item->isSeparator())
        HelpOnMenuItem(item);
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

void MainFrame::Quit() {
  if (!QuitAllowed(CurrentTransportStates())) return;
  // Quitting never drops unsaved work unasked: a changed song is offered for
  // saving (Yes saves, No quits without saving, Cancel stays); an unchanged
  // one gets the plain question.
  if (Shell().song && SongChanged(TheSong())) {
    if (AskToSaveChanges(TheFileSession())) Destroy();
    return;
  }
  if (AskYesNo(msg::kReallyQuit, {})) Destroy();
}

void MainFrame::Destroy() {
  if (destroyed_) return;
  // Place() must be read before destroyed_ is set, since from then on it returns placeAtDestroy_
  // itself, and before hide(), which would make it fall back on the remembered rectangle.
  placeAtDestroy_ = Place();
  destroyed_ = true;
  timer_->stop();
  if (notifier_) notifier_->setEnabled(false);
  hide();
  // Only the window is hidden; the object lives on, so code holding Frame() has to test
  // Destroyed() as well. The loop is told to end only if it is running.
  if (Shell().messageLoopRunning) QCoreApplication::exit(0);
}

void MainFrame::closeEvent(QCloseEvent* event) {
  if (destroyed_) {
    event->accept();
    return;
  }
  // The close is refused at first in any case. If Quit is then confirmed, Destroy hides the frame,
  // and close events after that are accepted.
  event->ignore();
  if (CloseRequestActsAsQuit(CurrentTransportStates())) Quit();
}

void MainFrame::RunUserInterfaceUpdate(bool positionMessage) {
  if (update_) update_(positionMessage);
}

void MainFrame::WatchPositionMessages(int fd, std::function<bool()> take,
                                      std::function<void()> done) {
  // A second call replaces the earlier watch. With a negative fd or an empty take it just ends
  // watching, and position updates come from the timer alone.
  delete notifier_;
  notifier_ = nullptr;
  takePosition_ = std::move(take);
  positionDone_ = std::move(done);
  if (fd < 0 || !takePosition_) return;
  notifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] {
    // The order matters: take confirms the message, the update runs, and only then does done
    // release it, so that no new message is posted in the middle of an update.
    if (destroyed_ || !takePosition_()) return;
    RunUserInterfaceUpdate(true);
    if (positionDone_) positionDone_();
  });
}

// The handlers look the frame up when they run, so registration does not depend on the frame
// existing yet.
void RegisterFrameCommands() {
  RegisterCommand(kCmdQuit, [](const CommandContext&) {
    if (MainFrame* frame = Frame()) frame->Quit();
  });
  RegisterCommand(kCmdCascade, [](const CommandContext&) { CascadeEditorWindows(); });
  RegisterCommand(kCmdTile, [](const CommandContext&) { TileEditorWindows(); });
  RegisterCommand(kCmdArrangeIcons, [](const CommandContext&) { ArrangeEditorIcons(); });
  RegisterCommand(kCmdCloseAll, [](const CommandContext&) { CloseAllEditorWindows(); });
  RegisterCommand(kCmdHelpContents, [](const CommandContext&) { TheHelpWindow().ShowContents(); });
  RegisterCommand(kCmdHelpMenus, [](const CommandContext&) { TheHelpWindow().ShowContext(40); });
  RegisterCommand(kCmdHelpWindows, [](const CommandContext&) { TheHelpWindow().ShowContext(41); });
  RegisterCommand(kCmdHelpKeyboard, [](const CommandContext&) { TheHelpWindow().ShowContext(42); });
  RegisterCommand(kCmdHelpOnHelp, [](const CommandContext&) { TheHelpWindow().ShowHelpOnHelp(); });
  RegisterCommand(kCmdMemoryCheck, [](const CommandContext&) {
    QMessageBox box(QMessageBox::Information, QStringLiteral("Memory Check"),
                    QString::fromStdString(FormatMemoryCheck(FreeMemoryBytes())), QMessageBox::Ok,
                    Frame());
    box.exec();
  });
}

}  // namespace tessera

// The child-window framework: the common part of every window inside the
// frame (paint through the control table, scroll bars, close rules, moves
// stored in the descriptor, Ctrl+F6) and the registry of the views that
// each window type opens with. The shell's window manager opens them.
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "frame/window_descriptor.h"
#include "frame/window_geometry.h"

class QMdiSubWindow;
class QMenu;
class QPainter;
class QPushButton;
class QScrollBar;

namespace tessera::engine {
struct TransportUpdate;
}

namespace tessera {

// The off and on pictures of the transport's buttons and toggles, by picture number;
// the transport window and the framework's picture controls both draw them.
inline constexpr const char* kTransportPictureNames[12][2] = {
    {"SYNC_OFF", "SYNC_ON"},
    {"METRO_OFF", "METRO_ON"},
    {"CYCLE_OFF", "CYCLE_ON"},
    {"PUNCH_OFF", "PUNCH_ON"},
    {"FOLLOW_OFF", "FOLLOW_ON"},
    {"CONDUCTOR_OFF", "CONDUCTOR_ON"},
    {"EDSOLO_OFF", "EDSOLO_ON"},
    {"REWIND_BUT", "REWIND_PRESSED"},
    {"FASTFWD_BUT", "FASTFWD_PRESSED"},
    {"STOP_BUT", "STOP_PRESSED"},
    {"PLAY_BUT", "PLAY_PRESSED"},
    {"RECORD_BUT", "RECORD_PRESSED"},
};

class ChildView : public QWidget {
  Q_OBJECT

 public:
  explicit ChildView(int windowType, QWidget* parent = nullptr);
  ~ChildView() override;

  int Type() const { return type_; }
  WindowDescriptor& OwnDescriptor() const { return Descriptor(type_); }
  // The MDI child holding this view; nullptr for the plain child windows.
  QMdiSubWindow* SubWindow() const;
  // A Close button or command: the MDI frame closes (and with it the view),
  // or the view itself when it has none (a lone view in a test).
  void CloseWindow();
  // The private editor query: the eight editor windows answer true.
  bool IsEditorWindow() const { return IsEditorWindowType(type_); }

  // The area inside the scroll bars.
  QRect ClientArea() const;
  // The part below the header and right of the name columns; the whole
  // client area unless the view says otherwise.
  virtual QRect DataArea() const { return ClientArea(); }
  void InvalidateDataArea();

  void SetScrollBar(Qt::Orientation bar, int visible, int total);
  const ScrollBarState& ScrollState(Qt::Orientation bar) const;
  // The scroll routine: line, page and eighth-page steps, thumb track and end.
  void Scroll(Qt::Orientation bar, int code, int thumbPosition = 0);
  // A restored position (the layout file); the view's next range keeps it when it fits.
  void SetScrollPosition(Qt::Orientation bar, int position);
  QScrollBar* ScrollBarWidget(Qt::Orientation bar) const;

  // "Track - SONG.SNG" from the descriptor's name and a file or pattern name.
  void SetTitle(const std::string& fileOrPatternName);
  // Removes or gives back an editor window's title bar, keeping its top-left corner.
  void SetCaptionShown(bool shown);

  // A command sent by a child button or a header popup item.
  virtual void Command(int number);
  // The header popup built from the descriptor's popup items; nullptr when it has none.
  QMenu* HeaderPopup();

  // The user-interface update's report, every 30 ms and on each position
  // message: the song position marker and follow, the track lights, the
  // mixer values. The windows that show them take what they need.
  virtual void TransportUpdated(const engine::TransportUpdate&) {}
  // True while the user drags in this window: the markers then stay.
  virtual bool Dragging() const { return false; }

  // The display size changed and the fonts were rebuilt: the controls are
  // laid out again with the new metrics. Views that keep their own
  // measurements or widgets add theirs.
  virtual void DisplaySizeChanged();
  // A layout file was loaded while the window is open: TheWindowLayout()
  // holds its view options now. A view reads its bytes again here, as it
  // does when it opens.
  virtual void ViewOptionsLoaded() {}

 protected:
  // Hooks for the views, called by the common routines.
  virtual void PrepareView() {}
  virtual bool DrawControl(QPainter& painter, const ControlRecord& control);
  virtual void AfterPaint(QPainter&) {}
  virtual void Scrolled(Qt::Orientation bar, const ScrollResult& result);
  virtual bool ExtendsPastEnd(Qt::Orientation) const { return false; }
  virtual QColor Background() const;
  // The view's own part of closing (the mixer's handles, the notepad's text).
  virtual void EndEditing() {}

  void paintEvent(QPaintEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

  void DrawCommonControl(QPainter& painter, const ControlRecord& control);

 private:
  void CreateChildButtons();
  void PlaceScrollBars();
  void StorePlace();
  void RecoverTooLarge();
  QScrollBar* EnsureScrollBar(Qt::Orientation bar);

  int type_;
  ScrollBarState hState_, vState_;
  QScrollBar* hBar_ = nullptr;
  QScrollBar* vBar_ = nullptr;
  QMenu* headerPopup_ = nullptr;
  std::vector<QPushButton*> childButtons_;  // in the order of the push buttons in laidOut
  bool recoveryQueued_ = false;
};

using ViewFactory = std::function<ChildView*()>;
// The view that a window type opens with; the track window opens the
// framework's own child until its view registers.
void RegisterViewFactory(int type, ViewFactory factory);  // an empty one removes the type's view
bool HasViewFactory(int type);
void ClearViewFactories();
// A new view of the registered factory; nullptr when the type has none.
ChildView* MakeRegisteredView(int type);

}  // namespace tessera

// The conductor window ("Conductor"): the song's tempo, time-signature and
// key lists on a bar ruler, a strip each for the signatures and a graph of
// the tempo, edited with the arrow, pencil and eraser (right button: the
// tool palette). The window draws the lists and turns presses into the
// core's conductor edits, each one a conductor undo step.
#pragma once

#include "editing/clipboard.h"
#include "frame/child_view.h"
#include "model/conductor_map.h"
#include "views/track_ruler.h"

class QComboBox;
class QPushButton;

namespace tessera {

inline constexpr int kCmdConductorClose = 10027;
inline constexpr int kCmdConductorSnap = 10028;

void RegisterConductorWindow();

inline constexpr int kConductorArrow = 0;
inline constexpr int kConductorPencil = 1;
inline constexpr int kConductorEraser = 2;

class ConductorPanel : public QWidget {
  Q_OBJECT

 public:
  explicit ConductorPanel(QWidget* parent);

  void SetTool(int tool) { tool_ = tool; }
  int Tool() const { return tool_; }
  void SetZoom(int zoom);
  int Zoom() const { return zoom_; }
  // The snap choice of the pencil and the drags: 0 "Off", " 16", "  8", "  4", "Bar".
  void SetSnap(int snap) { snap_ = snap; }
  int Snap() const { return snap_; }
  // The first bar shown, 0-based (the horizontal scroll position).
  void SetFirstBar(int bar);
  int FirstBar() const { return firstBar_; }
  // The horizontal scroll range: bars that fit and the bars to reach.
  HorizontalRange Range() const;
  // The Edit menu's commands here, on the clipboard the frame holds: the
  // selected entries of one lane, pasted at the song position.
  bool Copy(editing::Clipboard& clip);
  bool Cut(editing::Clipboard& clip);
  bool Paste(const editing::Clipboard& clip);
  bool Clear();
  // Every tempo entry becomes selected, the signature lanes none.
  void SelectAll();

  // Geometry, for the window and the tests.
  int Margin() const;
  // The information fields: 0 position, 1 tempo, 2 time signature, 3 key.
  QRect Field(int field) const;
  QString FieldText(int field) const;
  QRect Ruler() const;
  QRect TimeSigStrip() const;
  QRect KeyStrip() const;
  QRect TempoBox() const;
  // The heading boxes behind the fields.
  QRect Heading(int field) const;
  int XOfTick(int32_t tick) const;
  int32_t TickOfX(int x) const;
  // An entry's marker, in panel pixels.
  QRect Marker(ConductorListId lane, int index) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 public:
  // After a change of the map, the window's own or an undo from the Edit
  // menu: the engine takes up the tempo and signature in force at the song
  // position (the transport shows them) and every window repaints.
  void Changed(ConductorListId lane);

 private:
  int HitEntry(ConductorListId lane, QPoint at) const;
  bool PressField(QMouseEvent* event);
  TrackScale Scale() const;
  int32_t SnappedTick(int x) const;

  int tool_ = kConductorArrow;
  int zoom_ = 8;
  int snap_ = 0;
  int firstBar_ = 0;
  // A rubber band on the tempo graph, from the press to the pointer.
  bool banding_ = false;
  QPoint bandEnd_;
  // A drag of selected entries: the lane, the grabbed entry and the press point.
  bool dragging_ = false;
  bool copy_ = false;
  ConductorListId dragLane_ = ConductorListId::Tempo;
  int dragEntry_ = -1;
  QPoint pressAt_;
  bool fieldStep_ = false;  // a field's value step runs until the release
};

class ConductorWindow : public ChildView {
  Q_OBJECT

 public:
  ConductorWindow();
  ConductorPanel* Panel() const { return panel_; }
  QComboBox* SnapBox() const { return snap_; }
  void Command(int number) override;
  // The header's zoom buttons: one step within 1..32, kept in the layout.
  void ZoomBy(int step);
  QRect HeaderButton(int kind) const;
  // The horizontal bar follows the song's length and the zoom.
  void UpdateHorizontalBar();
  // The lowest the window may be: two rows of graph below the strips.
  int LeastOuterHeight() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void Scrolled(Qt::Orientation bar, const ScrollResult& result) override;

 private:
  ConductorPanel* panel_ = nullptr;
  QPushButton* close_ = nullptr;
  QComboBox* snap_ = nullptr;
};

}  // namespace tessera

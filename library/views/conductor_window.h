// The conductor window ("Conductor"): the song's tempo, time-signature and
// key lists on a bar ruler, a strip each for the signatures and a graph of
// the tempo, edited with the arrow, pencil and eraser (right button: the
// tool palette). The window draws the lists and turns presses into the
// core's conductor edits, each one a conductor undo step.
#pragma once

#include "editing/clipboard.h"
#include "frame/child_view.h"
#include "model/conductor_map.h"

namespace tessera {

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
  int XOfTick(int32_t tick) const;
  int32_t TickOfX(int x) const;
  // An entry's marker, in panel pixels.
  QRect Marker(ConductorListId lane, int index) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  int HitEntry(ConductorListId lane, QPoint at) const;
  bool PressField(QMouseEvent* event);
  void Changed(ConductorListId lane);

  int tool_ = kConductorArrow;
  int zoom_ = 8;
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

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  ConductorPanel* panel_ = nullptr;
};

}  // namespace tessera

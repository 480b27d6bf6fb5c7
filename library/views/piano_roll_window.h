// The piano roll ("Piano Roll"): the open pattern's notes as bars on a
// pitch-by-time grid with a keyboard at the left, a bar-and-beat ruler with
// the song position and locators on top, the information line of the single
// selected note, and the lane of velocities or one kind of continuous data
// at the bottom. The panel only draws and turns pixels into the gesture
// calls of editing/piano_roll_gestures.h and editing/lane_strokes.h.
#pragma once

#include <QRect>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "editing/edit_operations.h"
#include "editing/editor_toggles.h"
#include "editing/lane_strokes.h"
#include "editing/piano_roll_options.h"
#include "engine/step_entry.h"
#include "frame/child_view.h"
#include "frame/editor_selection.h"

class QComboBox;
class QTimer;

namespace tessera {

inline constexpr int kCmdPianoRollDisplay = 10003;
inline constexpr int kCmdPianoRollGrid = 10004;
inline constexpr int kCmdPianoRollClose = 10012;
inline constexpr int kCmdPianoRollRecall = 10013;

enum class PianoTool { Arrow, Pencil, Eraser, Modify, Knife, Glue };

void RegisterPianoRollWindow();
PianoTool& LastPianoTool();

class PianoRollPanel : public QWidget {
  Q_OBJECT

 public:
  explicit PianoRollPanel(QWidget* parent);

  // Layout in panel pixels.
  QRect InfoArea() const;
  QRect RulerArea() const;
  QRect KeyboardArea() const;
  QRect NoteArea() const;
  QRect LaneArea() const;

  // Pixel conversions the gestures and the tests use.
  int XOfTime(int32_t songTime) const;
  int32_t TimeAtX(int x) const;
  int PitchAtY(int y) const;
  // The note row of a key in panel pixels (top and bottom inclusive).
  std::pair<int, int> RowPixels(int pitch) const;
  // The drawn bar of the note at this offset; empty when it is not shown.
  QRect NoteBar(uint32_t offset) const;
  // Select All: every note and every bar the lane shows.
  void SelectAll();

  // The tool starts as the arrow and stays what it was last for the next
  // piano roll, until the program ends.
  PianoTool tool = LastPianoTool();
  int gridChoice = editing::kNoteLengthSixteenth;
  int zoom = 25;
  int verticalZoom = 1;
  int topKey = 84;   // the key at the keyboard's top
  int firstBar = 0;  // the horizontal scroll position: bars from the pattern's start
  int32_t ViewStart() const;
  editing::LaneDisplay display;
  // The editors' shared selection (frame/editor_selection.h).
  editing::EventSelection& selection = OpenPatternSelection();
  int32_t songPosition = 0;
  bool keyDown() const { return soundingKey_ >= 0; }
  // The keyboard's key feedback: a key shown pressed or released (a click,
  // or a note from the MIDI input), repainting only that key.
  void ShowKey(int pitch, bool down);
  bool KeyShownDown(int pitch) const;
  QRect KeyRect(int pitch) const;
  // Up and Down: the previous or next shown event before or after the
  // single selected one becomes the selection. False when there is none.
  bool SelectNeighbour(int direction);
  // The bar of an event in the lane; empty when it has none there.
  QRect LaneBar(uint32_t offset) const;
  // Tells the window that the tool changed (the palette).
  std::function<void()> toolChanged;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void PressInLane(QMouseEvent* event, QPoint p, bool shift);
  // One lane stroke step at a window point (its bar, if any, and its height).
  void LaneStepAt(QPoint at);
  void PressKey(QPoint p);
  void OpenPalette(QPoint p);
  void ShowCursorAt(QPoint p);
  void Audition(int pitch);
  struct Bar {
    uint32_t offset;
    QRect note;
    QRect lane;  // empty when the event has no bar in the lane's display
  };
  void BuildIndex();
  std::optional<size_t> BarAt(QPoint p, bool lane) const;
  void DrawRuler(class QPainter& painter);
  void DrawKeyboard(QPainter& painter);
  void DrawNotes(QPainter& painter);
  void DrawLane(QPainter& painter);
  void DrawLaneLabels(QPainter& painter);
  void DrawInfo(QPainter& painter);
  void StepInfo(QPoint p, Qt::MouseButton button, bool shift);
  void SendKey(int pitch, int velocity);
  void Changed();

  std::vector<Bar> bars_;
  QRect exposed_;
  enum class Drag {
    None,
    Band,
    NewNote,
    GrabStart,
    GrabEnd,
    Move,
    Lane,
    LaneBand,
    LaneMove,
    Key
  } drag_ = Drag::None;
  QPoint press_;
  QPoint last_;
  bool copy_ = false;
  std::optional<uint32_t> grabbed_;
  QRect dragRect_;
  editing::LaneStroke stroke_;
  // The lane stroke's last pointer point: the steps of a move fill in every
  // pixel column from there, so that a fast stroke misses no 1-pixel bar.
  std::optional<QPoint> laneLast_;
  int soundingKey_ = -1;
  std::array<bool, 128> keyShown_{};
};

class PianoRollWindow : public ChildView {
  Q_OBJECT

 public:
  PianoRollWindow();
  PianoRollPanel* Panel() const { return panel_; }
  // The header's zoom buttons: horizontal through the zoom values, vertical
  // through the key-height steps 0..4.
  void ZoomHorizontally(bool in);
  void ZoomVertically(int step);
  void Command(int number) override;
  void TransportUpdated(const engine::TransportUpdate& update) override;
  bool Dragging() const override;
  // The three header toggles of this window, and a press on one.
  const editing::EditorToggles& Toggles() const {
    return editing::OwnEditorToggles(editing::ToggleEditor::PianoRoll);
  }
  void PressToggle(editing::EditorToggle which);
  // The header's picture buttons by kind (the control table's place).
  QRect HeaderButtonRect(int kind) const;
  // The options as the layout keeps them; written whenever one changes.
  editing::PianoRollOptions Options() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void EndEditing() override;
  void Scrolled(Qt::Orientation bar, const ScrollResult& result) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  bool DrawControl(QPainter& painter, const ControlRecord& control) override;

 private:
  void UpdateScrollBars();
  void StoreOptions();
  void RepaintToggles();
  void ServiceInput();
  void KeepSelectionInView();
  void StepHeader();
  void FitInClient();

  PianoRollPanel* panel_ = nullptr;
  QComboBox* grid_ = nullptr;
  QComboBox* display_ = nullptr;
  QTimer* stepper_ = nullptr;  // a held scroll button repeats
  int stepKind_ = 0;
  bool placed_ = false;  // the first vertical position is set once
  engine::StepEntryState stepState_;
};

}  // namespace tessera

// The drum editor ("Drum"): one row per drum of the drum kit, with the
// drum's settings in columns at the left and its hits as balls on the
// bar-and-beat grid, coloured by how far each hit's velocity lies below the
// drum's own. Notes on keys without a drum get no ball and are left
// untouched. The panel only draws and turns pixels into the calls of
// editing/drum_gestures.h and editing/drum_columns.h.
//
// The layout file's drum block (TheWindowLayout().drum) is read when the
// window opens and written whenever a value changes: the eight shown flags,
// the name width in characters, the zoom value and four view options,
// options[0] the current tool (DrumEditorTool) and options[1] the drum
// editor's own audition state (the header's first picture toggle: a new or
// moved hit sounds); options[2] and [3] are kept as read. Its MIDI edit and
// step entry states are kept for the run only.
#pragma once

#include <QRect>
#include <QWidget>
#include <optional>
#include <vector>

#include "editing/drum_columns.h"
#include "editing/drum_gestures.h"
#include "editing/edit_operations.h"
#include "editing/editor_toggles.h"
#include "engine/step_entry.h"
#include "frame/child_view.h"
#include "frame/editor_selection.h"

class QComboBox;
class QTimer;
class QToolButton;

namespace tessera {

inline constexpr int kCmdAddDrum = 9;
inline constexpr int kCmdDeleteDrum = 10;
inline constexpr int kCmdDeleteAllDrums = 11;
inline constexpr int kCmdDrumGrid = 10009;
inline constexpr int kCmdDrumClose = 10019;
inline constexpr int kCmdDrumRecall = 10020;
inline constexpr int kFirstDrumColumnBox = 651;  // the column dialog's ticks, table order
inline constexpr int kDrumColumnDialogOk = 659;
inline constexpr int kDrumColumnDialogCancel = 660;

// In the tool palette's order.
enum class DrumEditorTool { Arrow, Drum1, Eraser, Drum2, DrumPlus, DrumMinus };

void RegisterDrumWindow();

class DrumGridPanel : public QWidget {
  Q_OBJECT

 public:
  explicit DrumGridPanel(QWidget* parent);

  // The information line on top; below it the column headings share the
  // ruler's band, and the rows start below that.
  QRect InfoArea() const;
  QRect InfoField(int field) const;  // Position, Chan, Pitch, Vel, Length
  QRect HeadingArea() const;
  QRect ListArea() const;
  QRect RulerArea() const;
  QRect GridArea() const;
  int RowHeight() const;
  int RowTop(int drum) const;  // the row of a drum, from the first visible drum
  int DrumAtY(int y) const;    // -1 above the rows and below the last drum in use
  int VisibleRows() const;
  int XOfTime(int32_t songTime) const;
  int32_t TimeAtX(int x) const;
  // The drawn ball of the hit at this offset; empty when it is not shown.
  QRect Ball(uint32_t offset) const;
  // The rectangle of a drum's cell in a column; empty when it is not shown.
  QRect Cell(int drum, int column) const;
  static QColor BrushOf(int step);

  // Lays the columns out again (after a change of widths or shown flags).
  void LayOutColumns();
  // The automatic "Name" width from the names of the drums in use; true
  // when it changed.
  bool FitNameColumn();
  // Up and Down: the shown hit before or after the single selected one.
  bool SelectNeighbour(int step);
  // Select All: every hit on a drum row (a note no drum uses stays out).
  void SelectAll();

  DrumEditorTool tool = DrumEditorTool::Drum1;
  int zoom = 25;
  int firstDrum = 0;
  int firstBar = 0;  // the horizontal scroll position: bars from the pattern's start
  int32_t songPosition = 0;
  editing::DrumColumns columns = editing::DefaultDrumColumns();
  // The boundary between the columns and the grid; past the columns' natural
  // width it stops there.
  int splitter = 32767;
  bool OnSplitter(QPoint p) const;
  editing::DrumSoloMemory solo;
  // The editors' shared selection (frame/editor_selection.h).
  editing::EventSelection& selection = OpenPatternSelection();

 Q_SIGNALS:
  void toolChosen(int tool);
  void kitChanged();  // drums, names or widths: the window stores and re-ranges
  void headingPressed(int column, QPoint globalPos);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  struct Hit {
    uint32_t offset;
    int drum;
    QRect ball;
  };
  void BuildIndex();
  int32_t ViewStart() const;
  void DrawInfo(class QPainter& painter);
  void DrawRuler(QPainter& painter, const QRect& exposed);
  void DrawHeadings(QPainter& painter);
  void DrawRows(QPainter& painter, const QRect& exposed);
  void DrawHits(QPainter& painter, const QRect& exposed);
  void PressInInfo(QMouseEvent* event);
  void PressInList(QMouseEvent* event);
  void PressInGrid(QMouseEvent* event);
  void StepCell(int delta);
  void Sound(int drum);  // unless the drum is muted
  void OpenPalette(QPoint at);
  void RunInfo(int drum, QPoint globalPos);

  std::vector<Hit> hits_;
  enum class Drag { None, Hits, Band, Row, Cell, Splitter } drag_ = Drag::None;
  QPoint press_;
  int pressRow_ = -1;
  QRect dragRect_;
  // A held value cell repeats its step.
  int stepDrum_ = -1, stepColumn_ = -1, stepDelta_ = 0;
  bool stepChanged_ = false;
  QTimer* repeat_ = nullptr;
  int charWidth_ = 7;
};

class DrumWindow : public ChildView {
  Q_OBJECT

 public:
  DrumWindow();
  DrumGridPanel* Panel() const { return panel_; }
  void Command(int number) override;
  void ZoomHorizontally(bool in);
  void TransportUpdated(const engine::TransportUpdate& update) override;
  // The column dialog placed with the pressed column's tick at the pointer.
  bool RunColumnDialog(int column, QPoint globalPos);
  // Writes the view's options into the layout's drum block.
  void StoreOptions();
  // The three header toggles of this window, a press on one, and their places.
  const editing::EditorToggles& Toggles() const {
    return editing::OwnEditorToggles(editing::ToggleEditor::Drum);
  }
  void PressToggle(editing::EditorToggle which);
  QRect HeaderButtonRect(int kind) const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void EndEditing() override;
  void Scrolled(Qt::Orientation bar, const ScrollResult& result) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  void UpdateScrollBars();
  void ScrollToDrum(int drum);
  void ShowToggleStates();
  DrumGridPanel* panel_ = nullptr;
  engine::StepEntryState stepState_;
  QComboBox* grid_ = nullptr;
  QComboBox* tool_ = nullptr;
};

}  // namespace tessera

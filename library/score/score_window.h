// The score window ("Score"): the open pattern as notation, drawn by the
// same page routine as the printer and tessera-cli's score command. In edit
// mode the score runs over the window; the page toggle shows whole printed
// pages (A4) reduced to fit, turned with the page scroll bar.
#pragma once

#include <QPointer>
#include <QRect>
#include <functional>
#include <vector>

#include "editing/edit_operations.h"
#include "editing/editor_toggles.h"
#include "editing/score_hit.h"
#include "editing/score_layout.h"
#include "editing/score_print_plan.h"
#include "engine/step_entry.h"
#include "frame/child_view.h"
#include "frame/editor_selection.h"
#include "frame/tool_palette.h"
#include "score/score_page.h"

class QComboBox;
class QLabel;
class QPointF;
class QPrinter;
class QPushButton;
class QScrollBar;
class QToolButton;

namespace tessera {

inline constexpr int kCmdScoreResolution = 10007;
inline constexpr int kCmdScoreNoteValue = 10008;
inline constexpr int kCmdScoreClose = 10021;
inline constexpr int kCmdScoreRecall = 10022;
inline constexpr int kCmdScorePageToggle = 10023;
inline constexpr int kScorePageScrollId = 10024;
inline constexpr int kCmdScorePrint = 40;  // the window's pop-up menu
inline constexpr int kCmdScoreSettings = 41;
inline constexpr int kCmdScorePrintSetup = 42;

// The score's tools in palette order.
enum ScoreTool { kScoreArrow = 0, kScoreNote, kScoreEraser, kScoreGlue, kScoreSharp, kScoreFlat };

void RegisterScoreWindow();
// The settings the score window and printing use (kept for the run; the
// window reads them from the layout's score bytes when it opens and writes
// them back whenever they change).
ScoreSettings& TheScoreSettings();
// The printer the score prints on and lays its pages out for, kept for the
// run: the host's default at first use, replaced by Print Setup.
QPrinter& TheScorePrinter();

// The dialogs behind Print and Print Setup: Qt's print and page set-up
// dialogs, unless a test puts its own in place (an empty member means Qt's).
// `print` may change the printer and the options; true is OK.
struct ScorePrintDialogs {
  std::function<bool(QPrinter&, ScorePrintOptions&)> print;
  std::function<bool(QPrinter&)> setup;
};
void SetScorePrintDialogs(ScorePrintDialogs dialogs);

class ScoreView : public ChildView {
  Q_OBJECT

 public:
  ScoreView();

  void Command(int number) override;
  bool PageView() const { return pageView_; }
  int CurrentPage() const { return page_; }
  int PageCount() const { return int(pages_.size()); }
  // The smallest whole reduction that fits a page into the window, or 0
  // when even 20 does not.
  int Reduction() const { return reduction_; }
  // The first bar the edit view shows.
  int FirstBar() const;
  const ScoreLayout& Layout() const { return layout_; }
  int Tool() const { return tool_; }
  void SetTool(int tool);
  int NoteValue() const { return noteValue_; }
  // The edit view's staff point under a window point: the note item whose
  // head box (7 x 7) holds it, or -1; and the staff hit there.
  int NoteItemAt(QPoint at) const;
  // The window point of a note's head (its first piece), or (-1, -1) when not shown.
  QPoint NoteHeadAt(uint32_t offset) const;
  ScoreHit StaffHitAt(QPoint at) const;
  // Runs the current tool's press at a window point; true when the pattern
  // changed. An arrow press on a note or on empty staff starts a drag or a
  // band that the release ends (ReleaseAt).
  bool PressAt(QPoint at, bool shift, bool ctrl = false);
  bool ReleaseAt(QPoint at);
  void Rebuild();
  // The note value (an index of the note-length table) the note tool uses.
  void SetNoteValue(int index);
  // The pointer field: the pitch and bar:beat:tick under a point, empty off the staves.
  QString PointerTextAt(QPoint at) const;
  QString PointerText() const;
  // The current event: the first selected note shown, or -1.
  int64_t CurrentEvent() const { return currentEvent_; }
  // The header's three toggles (audition, MIDI edit, step entry): this
  // window's own states, a press on one, and audition set directly.
  const editing::EditorToggles& Toggles() const {
    return editing::OwnEditorToggles(editing::ToggleEditor::Score);
  }
  void PressToggle(editing::EditorToggle which);
  bool Audition() const { return Toggles().audition; }
  void SetAudition(bool on);
  void TransportUpdated(const engine::TransportUpdate& update) override;
  // A note drag or a band is running (from its press to its release).
  bool Dragging() const override { return drag_ != Drag::None; }
  // The tool palette the right button opened, or nullptr once it closed.
  ToolPalette* OpenPalette() const { return palette_.data(); }
  // While a note drag or a band runs, a pointer at or past the window's
  // left or right edge turns the score a bar at a time.
  bool AutoScrolling() const;
  void AutoScrollTick();
  // Score Settings (modal); true when OK stored new settings.
  bool RunSettingsDialog();
  // The print dialog, then the job; "Could not print" when it fails.
  void RunPrint();
  // Print Setup: on OK the printer is kept and the page view starts again at page 1.
  void RunPrintSetup();

  // Select All: every note the score shows.
  void SelectAll();

  // The editors' shared selection (frame/editor_selection.h): the open
  // pattern's selected events as byte offsets of the edit buffer.
  editing::EventSelection& selection = OpenPatternSelection();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void EndEditing() override;

 private:
  void PlaceHeader();
  void PopUpHeaderMenu();
  // Closes an open tool palette without taking a tool, and ends a note drag
  // or band whose release will not come (a menu, a dialog or the focus
  // went elsewhere), so the next press starts afresh.
  void EndPress();
  QPointer<ToolPalette> palette_;
  void TogglePageView();
  void PaintEditView(QPainter& painter);
  void PaintPageView(QPainter& painter);
  ScorePageSetup EditSetup() const;
  // The note head centres of the edit view, by item index (x < 0: not drawn).
  std::vector<QPointF> HeadCentres(ScorePageResult* page = nullptr) const;
  // The horizontal bar of edit mode counts bars: as many as the window shows.
  void UpdateEditScroll();
  void Scrolled(Qt::Orientation bar, const ScrollResult& result) override;
  // After a click or a band: the layout's selected flags, the current event, a repaint.
  void SelectionChanged();
  // The selection's note sounds (with audition on): velocity `velocity`, or its own.
  void Sound(uint32_t offset, int velocity = -1);
  void SoundKey(int key, int velocity);
  void Recall();
  void StepSelection(int direction);
  // The hit box of each selected note shown, with the row it lies on.
  std::vector<ScoreBox> SelectedBoxes(int* rowWidth, int* rowSpacing) const;
  int RowOfPoint(QPoint at) const;
  ScorePageSetup PrinterSetup() const;
  void StoreSettingsBytes();
  // What the notation was built from: the open pattern's bytes and place,
  // so that a paint after a change made elsewhere (Undo, another editor)
  // lays the score out again first.
  uint64_t SourceFingerprint() const;
  uint64_t builtFrom_ = 0;
  // The current tool's pointer over the score: the system arrow for the
  // arrow and in page view, the note value's picture for the note tool.
  void UpdateCursor();
  QCursor NoteValueCursor() const;

  enum class Drag { None, Notes, Band };
  Drag drag_ = Drag::None;
  QPoint press_;
  int pressScroll_ = 0;
  bool copy_ = false;
  QRect dragRect_;   // the notes' focus rectangle at the press
  QRect shownRect_;  // where it is drawn now (the drag or the band)
  int bandUpper_ = 0;
  int32_t bandStart_ = 0;
  int64_t currentEvent_ = -1;
  void ShowToggles();
  void StartAutoScroll();
  QPoint lastPointer_;
  class QTimer* autoScroll_ = nullptr;
  engine::StepEntryState stepState_;

  int savedScroll_ = 0;

  ScoreLayout layout_;
  std::vector<int> pages_;  // first bar of each printed page
  ScorePrintOptions printOptions_;
  bool pageView_ = false;
  int page_ = 1;
  int reduction_ = 1;
  bool warnedSmall_ = false;
  QComboBox* resolution_ = nullptr;
  QComboBox* noteValues_ = nullptr;
  int tool_ = kScoreArrow;
  int savedTool_ = kScoreArrow;
  int noteValue_ = 11;  // " 8"
  QToolButton* menuButton_ = nullptr;
  QPushButton* close_ = nullptr;
  QPushButton* recall_ = nullptr;
  QPushButton* toggle_ = nullptr;
  QToolButton* toggleButtons_[3] = {nullptr, nullptr, nullptr};
  QLabel* pointer_ = nullptr;
  QScrollBar* pageBar_ = nullptr;
};

ScoreView* TheScoreView();

}  // namespace tessera

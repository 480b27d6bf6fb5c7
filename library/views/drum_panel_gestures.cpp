// The drum editor panel's mouse gestures: in the list the Name cell (the
// current drum, its sound and a row drag), the value, Mute, Solo and Info...
// cells and the headings; in the grid the drum tools, the arrow's selection
// and hit drags, and the right button's tool palette.
#include <QMouseEvent>
#include <QTimer>
#include <algorithm>

#include "editing/clipboard.h"
#include "editing/piano_roll_gestures.h"
#include "engine/instrument_settings.h"
#include "engine/play_state.h"
#include "frame/engine_link.h"
#include "frame/open_pattern_watch.h"
#include "frame/shell_state.h"
#include "frame/tool_palette.h"
#include "model/conductor.h"
#include "model/drum_kit.h"
#include "model/song.h"
#include "views/drum_window.h"
#include "views/info_dialogs.h"

namespace tessera {
namespace {

// A value cell held for one second steps 15 times: at the press, at 350 ms, and then every 50 ms
// up to 1000.
constexpr int kRepeatDelayMs = 350;
constexpr int kRepeatEveryMs = 50;

bool HasOpen() { return TheSong().selection.openPattern >= 0; }

// Searches linearly because a Shift press appends to the selection without sorting; a binary
// search could miss entries until the next paint sorts them.
bool IsSelected(const editing::EventSelection& selection, uint32_t offset) {
  return std::find(selection.begin(), selection.end(), offset) != selection.end();
}

}  // namespace

// Does nothing without an engine or for a drum outside the table, so callers need not check
// either.
void DrumGridPanel::Sound(int drum) {
  engine::Engine* engine = TheEngine();
  if (!engine || drum < 0 || drum >= kDrumCount) return;
  engine::AuditionDrum(*engine, TheDrumKit().drums[size_t(drum)]);
}

// A press during a drag is ignored, so a second button cannot replace the gesture in progress or
// its press position.
void DrumGridPanel::mousePressEvent(QMouseEvent* event) {
  if (drag_ != Drag::None) return;
  QPoint p = event->position().toPoint();
  if (InfoArea().contains(p)) return PressInInfo(event);
  // Tested before the headings, list and grid because the splitter's five-pixel strip overlaps
  // them; otherwise they would take the press.
  if (event->button() == Qt::LeftButton && OnSplitter(p)) {
    drag_ = Drag::Splitter;
    press_ = p;
    return;
  }
  if (HeadingArea().contains(p)) {
    if (event->button() == Qt::LeftButton) {
      int column = editing::DrumColumnAt(columns, p.x());
      // A press that meets no column is reported as column 0, so the receiver gets no negative
      // index.
      Q_EMIT headingPressed(std::max(column, 0), event->globalPosition().toPoint());
    }
    return;
  }
  if (ListArea().contains(p)) return PressInList(event);
  if (GridArea().contains(p)) return PressInGrid(event);
}

// Each press makes one step on the field under the pointer; no drag begins, so holding the button
// does not repeat.
void DrumGridPanel::PressInInfo(QMouseEvent* event) {
  if (!HasOpen() || (event->button() != Qt::LeftButton && event->button() != Qt::RightButton))
    return;
  QPoint p = event->position().toPoint();
  Song& song = TheSong();
  bool both = (event->buttons() & Qt::LeftButton) && (event->buttons() & Qt::RightButton);
  for (int i = 0; i < 5; ++i) {
    QRect field = InfoField(i);
    if (!field.contains(p)) continue;
    // Left lowers and right raises. Shift makes the step ten, so Shift with left gives -10. With
    // both buttons down the step is +10, whichever was pressed last.
    int delta = (event->button() == Qt::RightButton || both ? 1 : -1) *
                (both || (event->modifiers() & Qt::ShiftModifier) ? 10 : 1);
    auto which = editing::InfoField(i);
    if (which == editing::InfoField::Position) {
      // "bbbbb:BB:ttt" stands at the field's right: its last four characters
      // step ticks, the three before them beats, the rest bars.
      int fromRight = (field.right() - 3 - p.x()) / std::max(charWidth_, 1);
      // With characters 7 wide and the Position field ending at 118, the text ends at 115. A press
      // at x 90 is character 25 / 7 = 3 and steps ticks, x 80 is character 5 and steps a beat, x
      // 60 is character 7 and steps a bar.
      int32_t unit = fromRight < 4   ? 1
                     : fromRight < 7 ? std::max<int32_t>(song.settings.timebase, 1)
                                     : BarLengthOf(song, song.settings.timeSig);
      delta *= unit;
    }
    if (editing::StepInfoField(song, selection, which, delta) &&
        which == editing::InfoField::Pitch && selection.size() == 1) {
      // A hit must stay on a drum: a key no drum uses is refused and undone.
      int key = song.edit.buffer[selection.front() + 4];
      // The step has already been made when the key is tested, so a refusal takes it back through
      // the undo list. The selection is handed over along with the song.
      if (!CheckNoteHasDrum(TheDrumKit(), key)) song.undo.Undo(song, UndoKind::Event, &selection);
    }
    update();
    OpenPatternEdited(this);
    return;
  }
}

void DrumGridPanel::PressInList(QMouseEvent* event) {
  QPoint p = event->position().toPoint();
  int drum = DrumAtY(p.y());
  int column = editing::DrumColumnAt(columns, p.x());
  if (drum < 0 || column < 0) return;
  DrumKit& kit = TheDrumKit();
  bool shift = event->modifiers() & Qt::ShiftModifier;
  bool both = (event->buttons() & Qt::LeftButton) && (event->buttons() & Qt::RightButton);
  switch (column) {
    case editing::kDrumColumnName:
      if (event->button() != Qt::LeftButton) return;
      SetCurrentDrum(kit, int16_t(drum));
      Sound(drum);
      // The row drag starts with the press and is settled on release; letting go on the same row
      // leaves the order alone, so a plain click just picks and sounds the drum.
      drag_ = Drag::Row;
      pressRow_ = drum;
      update();
      return;
    case editing::kDrumColumnCh:
    case editing::kDrumColumnKey:
    case editing::kDrumColumnVel:
    case editing::kDrumColumnLen: {
      if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton) return;
      int step = shift || both ? 10 : 1;
      // Drum, column and step are remembered here because the timer's later steps have no mouse
      // event to take them from. Moving the pointer off the cell therefore does not change what is
      // stepped.
      stepDrum_ = drum;
      stepColumn_ = column;
      stepDelta_ = event->button() == Qt::RightButton ? step : -step;
      if (both) stepDelta_ = std::abs(stepDelta_);
      stepChanged_ = false;
      drag_ = Drag::Cell;
      StepCell(stepDelta_);
      // Created and connected once, then reused; connecting on each press would make one timeout
      // step several times.
      if (!repeat_) {
        repeat_ = new QTimer(this);
        connect(repeat_, &QTimer::timeout, this, [this] {
          // Restarting from inside the timeout swaps the long first delay for the short repeat
          // interval.
          repeat_->start(kRepeatEveryMs);
          StepCell(stepDelta_);
        });
      }
      repeat_->start(kRepeatDelayMs);
      return;
    }
    case editing::kDrumColumnMute:
      if (event->button() != Qt::LeftButton) return;
      editing::ToggleDrumMute(kit, drum);
      update();
      return;
    case editing::kDrumColumnSolo:
      if (event->button() != Qt::LeftButton) return;
      editing::ToggleDrumSolo(kit, solo, drum);
      update();
      return;
    case editing::kDrumColumnInfo:
      if (event->button() == Qt::LeftButton) RunInfo(drum, event->globalPosition().toPoint());
      return;
    default:
      return;
  }
}

// Once one step has succeeded stepChanged_ stays true until the release, even if later steps are
// refused, for instance at a limit.
void DrumGridPanel::StepCell(int delta) {
  if (editing::StepDrumValue(TheDrumKit(), stepDrum_, stepColumn_, delta)) {
    stepChanged_ = true;
    update();
  }
}

// The steps below run only when the dialog reports success. The Name column is refitted before
// kitChanged goes out, so the signal's receivers find the columns already laid out.
void DrumGridPanel::RunInfo(int drum, QPoint globalPos) {
  if (!RunDrumSettings(int16_t(drum), kDrumInfoDrumName, globalPos)) return;
  CheckDrumClash(TheDrumKit(), int16_t(drum));
  FitNameColumn();
  Q_EMIT kitChanged();
  update();
}

void DrumGridPanel::mouseDoubleClickEvent(QMouseEvent* event) {
  QPoint p = event->position().toPoint();
  if (event->button() == Qt::LeftButton && ListArea().contains(p) &&
      editing::DrumColumnAt(columns, p.x()) == editing::kDrumColumnName) {
    // Qt has already sent the first click's press and release. Clearing the drag makes the release
    // that follows the double click do nothing, so no row is moved.
    drag_ = Drag::None;
    int drum = DrumAtY(p.y());
    if (drum >= 0) RunInfo(drum, event->globalPosition().toPoint());
    return;
  }
  // Elsewhere the second click counts as an ordinary press; without this, quick clicks on Mute or
  // a value cell would lose every other one.
  mousePressEvent(event);
}

void DrumGridPanel::OpenPalette(QPoint at) {
  if (ToolPalette* palette = ToolPalette::Open(this, kDrumWindow, at, int(tool)))
    connect(palette, &ToolPalette::released, this, [this, palette](int chosen) {
      palette->Close();
      // A value outside the tools closes the palette and keeps the current tool.
      if (chosen < 0 || chosen > int(DrumEditorTool::DrumMinus)) return;
      tool = DrumEditorTool(chosen);
      Q_EMIT toolChosen(chosen);
    });
}

// The right button opens the palette even with no pattern open; the tools need one. A press on a
// ball acts on that hit, and a press beside the balls either starts a band or adds a hit.
void DrumGridPanel::PressInGrid(QMouseEvent* event) {
  QPoint p = event->position().toPoint();
  if (event->button() == Qt::RightButton) return OpenPalette(p);
  if (!HasOpen() || event->button() != Qt::LeftButton) return;
  Song& song = TheSong();
  const DrumKit& kit = TheDrumKit();
  // Rebuilt before the search, so the offsets match the buffer as it is now. The hit found points
  // into hits_ and must be used before the next rebuild.
  BuildIndex();
  int drum = DrumAtY(p.y());
  const Hit* hit = nullptr;
  for (const Hit& h : hits_)
    if (h.ball.contains(p)) {
      hit = &h;
      break;
    }
  using editing::DrumTool;
  press_ = p;
  if (!hit) {
    if (tool == DrumEditorTool::Arrow) {
      // The selection is left as it is, so the band adds to it.
      drag_ = Drag::Band;
    } else if (drum >= 0 && (tool == DrumEditorTool::Drum1 || tool == DrumEditorTool::Drum2)) {
      auto added = editing::DrumAddHit(
          song, kit, drum, TimeAtX(p.x()),
          tool == DrumEditorTool::Drum1 ? DrumTool::Drum1 : DrumTool::Drum2, selection);
      if (added && editing::ProgramEditorToggles().audition) Sound(drum);
    }
    update();
    OpenPatternEdited(this);
    return;
  }
  switch (tool) {
    case DrumEditorTool::Arrow:
      // Shift toggles the hit in or out of the selection and starts no drag.
      if (event->modifiers() & Qt::ShiftModifier) {
        auto at = std::find(selection.begin(), selection.end(), hit->offset);
        if (at != selection.end())
          selection.erase(at);
        else
          selection.push_back(hit->offset);
        break;
      }
      // Pressing a hit that is already selected keeps the whole selection, so a group can be
      // dragged by one of its members.
      if (!IsSelected(selection, hit->offset)) selection.assign(1, hit->offset);
      dragRect_ = QRect();
      // The united rectangle's left side belongs to the earliest selected ball, from which the
      // release works out the group's new time.
      for (const Hit& h : hits_)
        if (IsSelected(selection, h.offset)) dragRect_ = dragRect_.united(h.ball);
      drag_ = Drag::Hits;
      pressRow_ = hit->drum;
      break;
    case DrumEditorTool::Eraser:
      // Erasing a selected hit erases the whole selection; an unselected one goes alone. The
      // selection is emptied afterwards because its offsets refer to the events just cleared.
      if (!IsSelected(selection, hit->offset)) selection.assign(1, hit->offset);
      editing::ClearEvents(song, selection);
      selection.clear();
      break;
    case DrumEditorTool::Drum1:
      editing::DrumToolOnHit(song, kit, hit->drum, hit->offset, DrumTool::Drum1, selection);
      break;
    case DrumEditorTool::Drum2:
      editing::DrumToolOnHit(song, kit, hit->drum, hit->offset, DrumTool::Drum2, selection);
      break;
    case DrumEditorTool::DrumPlus:
      editing::DrumToolOnHit(song, kit, hit->drum, hit->offset, DrumTool::DrumPlus, selection);
      break;
    case DrumEditorTool::DrumMinus:
      editing::DrumToolOnHit(song, kit, hit->drum, hit->offset, DrumTool::DrumMinus, selection);
      break;
  }
  update();
  OpenPatternEdited(this);
}

// Nothing follows the pointer during a drag: the release works out the result from the press and
// release positions.
void DrumGridPanel::mouseMoveEvent(QMouseEvent* event) { QWidget::mouseMoveEvent(event); }

void DrumGridPanel::mouseReleaseEvent(QMouseEvent* event) {
  QPoint p = event->position().toPoint();
  Drag drag = drag_;
  if (drag == Drag::None) return;
  if (drag == Drag::Cell) {
    // A value cell ends on the release of either button.
    if (repeat_) repeat_->stop();
    drag_ = Drag::None;
    // The clash check waits for the release, so it runs once per gesture and not on every repeat.
    // It is needed only after a change of channel or key.
    if (stepChanged_ &&
        (stepColumn_ == editing::kDrumColumnCh || stepColumn_ == editing::kDrumColumnKey))
      CheckDrumClash(TheDrumKit(), int16_t(stepDrum_));
    stepChanged_ = false;
    update();
    return;
  }
  // Releasing another button leaves the drag running; it ends with the left one.
  if (event->button() != Qt::LeftButton) return;
  drag_ = Drag::None;
  DrumKit& kit = TheDrumKit();
  switch (drag) {
    case Drag::Splitter:
      // The boundary moves to the release, never past the columns' natural width.
      if (p.x() != press_.x()) {
        // A release at -5 gives 0, and one past the columns' full width gives that width. The test
        // above keeps a mere click from replacing a splitter set wider than the columns, as the
        // column dialog does.
        splitter = std::clamp(p.x(), 0, editing::DrumColumnsWidth(columns, charWidth_));
        LayOutColumns();
        Q_EMIT kitChanged();
      }
      break;
    case Drag::Row: {
      // A release above the rows counts as the first visible row, one below them as the last used
      // drum, so a drag that overshoots still lands on a row.
      int row = DrumAtY(std::max(p.y(), GridArea().top()));
      if (p.y() >= GridArea().top() && row < 0) row = HighestUsedDrum(kit);
      if (row >= 0 && row != pressRow_ && MoveDrum(kit, int16_t(pressRow_), int16_t(row)))
        Q_EMIT kitChanged();
      break;
    }
    case Drag::Hits: {
      // A release on the press point is a click: the hit was selected at the press and the pattern
      // stays untouched.
      if (p == press_) break;
      int row = DrumAtY(p.y());
      if (row < 0) row = p.y() < GridArea().top() ? firstDrum : HighestUsedDrum(kit);
      // The 5 leads from the ball's left side to its time. A rectangle starting at 200, pressed at
      // 204 and released at 234, gives the time at x 235.
      int32_t left = TimeAtX(dragRect_.left() + 5 + (p.x() - press_.x()));
      // The row change is relative to the hit pressed: from row 4 to row 6 it is 2. The tests run
      // in order, so a sound follows only a drag that succeeded, with audition on and a single hit
      // selected.
      if (editing::DragDrumHits(TheSong(), kit, selection, left, row - pressRow_) &&
          editing::ProgramEditorToggles().audition && selection.size() == 1)
        if (engine::Engine* engine = TheEngine()) {
          // A moved hit is a note event: it sounds as the editors' notes do.
          const uint8_t* e = TheSong().edit.buffer.get() + selection.front();
          engine::AuditionNote(*engine, e[3], e[4], e[5]);
        }
      break;
    }
    case Drag::Band: {
      if (p == press_) break;
      QRect band = QRect(press_, p).normalized();
      // Whole rows count: a band that touches a single pixel of row 4 takes that row's hits.
      // Horizontally a hit is taken when its ball's left side lies within the band.
      int top = DrumAtY(band.top()), bottom = DrumAtY(band.bottom());
      if (top < 0) top = firstDrum;
      if (bottom < 0) bottom = HighestUsedDrum(kit);
      BuildIndex();
      for (const Hit& h : hits_)
        if (h.ball.left() >= band.left() && h.ball.left() <= band.right() && h.drum >= top &&
            h.drum <= bottom && !IsSelected(selection, h.offset))
          selection.push_back(h.offset);
      // The new offsets were appended in event order behind the old ones, so the combined list
      // needs sorting again.
      std::sort(selection.begin(), selection.end());
      break;
    }
    default:
      break;
  }
  update();
  // Splitter and row drags change the layout or the kit, not the pattern's events, so they do not
  // report an edit.
  if (drag == Drag::Hits || drag == Drag::Band) OpenPatternEdited(this);
}

}  // namespace tessera

// The track window's presses outside the pattern area: the header buttons,
// the ruler (song position and locators), the splitter, and the cells of
// the track list (value steps repeating while the button is held, the
// toggles, the name drag that moves a track, the patch and port choices).
// The changes themselves are the editing layer's; this side maps pixels,
// runs the repeat timer and redraws.
#include <QApplication>
#include <QMouseEvent>
#include <QRubberBand>
#include <chrono>

#include "editing/record_tracks.h"
#include "editing/track_gestures.h"
#include "editing/track_list_cells.h"
#include "editing/track_selection.h"
#include "frame/frame_services.h"
#include "frame/shell_state.h"
#include "frame/window_descriptor.h"
#include "instruments/patch_dialog.h"
#include "model/message_ids.h"
#include "model/messages.h"
#include "model/song.h"
#include "views/info_patch_chooser.h"
#include "views/track_window.h"

namespace tessera {
namespace {

// The settings row each value column steps, -1 for the other columns.
int StepRowOf(int column) {
  // PressOnCell treats a result of 0 or more as a value column and starts the repeat, so the -1 is
  // what sends the toggles, names and choices on to its own switch.
  switch (column) {
    case kColumnProg:
      return editing::kStepProgram;
    case kColumnBank:
      return editing::kStepBank;
    case kColumnCh:
      return editing::kStepChannel;
    case kColumnVol:
      return editing::kStepVolume;
    case kColumnPan:
      return editing::kStepPan;
    case kColumnRev:
      return editing::kStepReverb;
    case kColumnChor:
      return editing::kStepChorus;
    case kColumnVel:
      return editing::kStepVelocity;
    case kColumnTran:
      return editing::kStepTranspose;
    case kColumnTime:
      return editing::kStepTimeAdjust;
    default:
      return -1;
  }
}

// Rows whose values the instruments hear at once.
bool SentAtOnce(int row) {
  // Channel, velocity, transpose and time adjust are absent, so StepCell changes them without a
  // send.
  return row == editing::kStepProgram || row == editing::kStepBank || row == editing::kStepVolume ||
         row == editing::kStepPan || row == editing::kStepReverb || row == editing::kStepChorus;
}

// A steady clock does not jump when the system time is set. Its zero point is arbitrary, so the
// result is good for differences alone.
int64_t SteadyMilliseconds() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The boundary zone reaches this far either side of the splitter, at 100 %.
constexpr int kSplitterZone = 3;
constexpr int kAutoScrollMs = 40;

}  // namespace

// An empty function brings back SteadyMilliseconds, since the readers test the clock before they
// call it. Change it between holds: PressOnCell starts the repeat on this clock and RunDueSteps
// measures against it.
void TrackWindowView::SetStepClock(std::function<int64_t()> clock) {
  stepClock_ = std::move(clock);
}

// Two separate states count here: cellDrag_ for the track list and gesture_ for the pattern area.
// A held value cell counts too, though nothing moves on screen.
bool TrackWindowView::Dragging() const {
  return cellDrag_ != CellDrag::None || gesture_.Drag() != editing::TrackDrag::None;
}

// With columnWidth_ 200 and a zone of 3 pixels, x from 197 to 203 hits. Points above the headings
// never do.
bool TrackWindowView::OnSplitter(QPoint at) const {
  const int zone = ScaledPixels(kSplitterZone);
  return at.y() >= HeadingsTop() && std::abs(at.x() - columnWidth_) <= zone;
}

// The mouse button is not looked at, so a right press works a header button as well. With no
// button under the point, kind stays -1 and the false result leaves the press to other handlers.
bool TrackWindowView::PressOnHeaderButton(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  int kind = -1;
  for (const ControlRecord& c : OwnDescriptor().laidOut)
    if (IsHeaderButtonKind(c.kind) && QRect(c.x, c.y, c.width, c.height).contains(at))
      kind = c.kind;
  Song& song = TheSong();
  switch (kind) {
    case kControlZoomInButton:
    case kControlZoomOutButton: {
      // Worked out as an int and clamped before it is narrowed to uint8_t, so a step down from the
      // minimum cannot wrap round to a large zoom.
      int zoom = TrackZoom(song) + (kind == kControlZoomInButton ? 1 : -1);
      song.settings.trackZoom = uint8_t(std::clamp(zoom, kMinTrackZoom, kMaxTrackZoom));
      boxesFresh_ = false;
      LayOut();
      // Kept after LayOut, because the layout can end with other view options than it started
      // with.
      KeepViewOptions();
      InvalidateDataArea();
      return true;
    }
    // The arrows go to the ends of the song and of the track list; the
    // double arrows fit the whole song across and bring the current track
    // to the top.
    case kControlLeftButton:
      ScrollTo(Qt::Horizontal, 0);
      return true;
    case kControlRightButton:
      ScrollTo(Qt::Horizontal, ScrollState(Qt::Horizontal).maximum);
      return true;
    case kControlTopButton:
      ScrollTo(Qt::Vertical, 0);
      return true;
    case kControlBottomButton:
      ScrollTo(Qt::Vertical, ScrollState(Qt::Vertical).maximum);
      return true;
    case kControlHorizButton:
      FitZoomToSong();
      KeepViewOptions();
      return true;
    case kControlVertButton:
      // The track index doubles as the scroll position. ScrollTo limits it to the maximum, so a
      // track near the end of the list may stop short of the top.
      if (song.selection.currentTrack >= 0) ScrollTo(Qt::Vertical, song.selection.currentTrack);
      return true;
    default:
      return false;
  }
}

// A position out of range lands on the nearer end: with a maximum of 12, 20 becomes 12. The
// maximum must not be negative, as std::clamp needs its bounds in order.
void TrackWindowView::ScrollTo(Qt::Orientation bar, int position) {
  // A thumb moved there and let go.
  Scroll(bar, kScrollThumbTrack, std::clamp(position, 0, ScrollState(bar).maximum));
  Scroll(bar, kScrollEnd);
}

bool TrackWindowView::PressOnRuler(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  if (!RulerRect().contains(at) ||
      (event->button() != Qt::LeftButton && event->button() != Qt::RightButton))
    return false;
  Song& song = TheSong();
  const int32_t tick =
      editing::SnapPatternTick(song, TrackPointAt(at).tick, TrackSettings().patternSnap);
  const TrackWindowLinks& links = TrackLinks();
  // With Ctrl held, either button moves the song position; without it, the button picks which
  // locator is set.
  if (event->modifiers() & Qt::ControlModifier) {
    if (links.locate) links.locate(tick);
    MoveSongPositionMarker(tick);
    return true;
  }
  const bool left = event->button() == Qt::LeftButton;
  // A linked setter takes over the change entirely; the song's settings are written directly here
  // just when there is none.
  if (links.setLocator)
    links.setLocator(left, tick);
  else
    (left ? song.settings.leftLocator : song.settings.rightLocator) = tick;
  // Must follow the change, since it draws the markers at the locators the song holds by then.
  LocatorsChanged();
  // The transport window shows the locators too.
  RepaintAllWindows();
  return true;
}

// Made at the first drag, owned by the view and then reused. Between drags it is merely hidden,
// which is why DragFrame() also asks whether it is visible.
void TrackWindowView::ShowCellFrame(const QRect& frame) {
  if (!dragFrame_) dragFrame_ = new QRubberBand(QRubberBand::Rectangle, this);
  dragFrame_->setGeometry(frame);
  dragFrame_->show();
}

void TrackWindowView::StartSplitterDrag(QPoint at) {
  cellDrag_ = CellDrag::Splitter;
  splitterPress_ = at.x();
  lastPointer_ = at;
  ShowCellFrame(QRect(at.x(), HeadingsTop(), 1, std::max(client_.bottom() + 1 - HeadingsTop(), 1)));
}

// False means the press lay outside the track list. Inside it the result is true even where
// nothing happens, such as below the last row, so the press goes no further.
bool TrackWindowView::PressOnCell(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  if (at.x() >= columnWidth_ || at.y() < area_.rowsTop) return false;
  Song& song = TheSong();
  const int16_t track = editing::TrackAtRow(song, FirstTrack(), at.y());
  const int column = TrackColumnAt(TrackSettings().columns, at.x());
  if (track < 0 || column < 0) return true;
  const bool left = event->button() == Qt::LeftButton;
  const bool right = event->button() == Qt::RightButton;
  if (!left && !right) return true;
  const TrackWindowLinks& links = TrackLinks();
  const int row = StepRowOf(column);
  if (row >= 0) {
    // The other button pressed as well makes the step ten (see mousePressEvent).
    stepTrack_ = track;
    // Track, row and step are fixed at the press, so the same cell goes on stepping wherever the
    // pointer wanders.
    stepRow_ = row;
    stepDelta_ = editing::CellStep(right, event->modifiers() & Qt::ShiftModifier, false);
    cellDrag_ = CellDrag::Stepping;
    // The first step comes at once, before the repeat starts, so a short click changes the value
    // by one step.
    StepCell();
    stepRepeat_.Start(stepClock_ ? stepClock_() : SteadyMilliseconds());
    // The pointer is hidden while the value steps.
    setCursor(Qt::BlankCursor);
    // A missing parent marks the first use. Connecting again on later presses would run
    // RunDueSteps several times for one timeout.
    if (!stepTimer_.parent()) {
      stepTimer_.setParent(this);
      stepTimer_.setSingleShot(true);
      connect(&stepTimer_, &QTimer::timeout, this, &TrackWindowView::RunDueSteps);
    }
    stepTimer_.start(int(editing::StepRepeat::kFirstDelayMs));
    return true;
  }
  if (!left) return true;
  switch (column) {
    case kColumnName: {
      // The call returns the track that was current before, so both the row losing the mark and
      // the row gaining it are redrawn.
      int16_t previous = editing::MakeCurrentTrack(song, track);
      UpdateTrackRow(previous);
      UpdateTrackRow(track);
      cellDrag_ = CellDrag::TrackRow;
      dragTrack_ = track;
      dragPress_ = at;
      lastPointer_ = at;
      dragStart_ = QRect(0, song.tracks[size_t(track)].rowTop, columnWidth_, area_.rowHeight + 1);
      ShowCellFrame(dragStart_);
      StartAutoScroll();
      return true;
    }
    case kColumnPatch: {
      const TrackRecord& t = song.tracks[size_t(track)];
      if (t.channel == 0) {
        ShowMessage(msg::kNoChannelForPatch, {}, MessageIcon::Warning);
        return true;
      }
      if (!InfoPatchChooser()) return true;
      // Tracks count channels from 1, with 0 for none, while the chooser takes them from 0:
      // channel 10 is passed as 9.
      int chosen = InfoPatchChooser()(t.port, t.channel - 1, t.program);
      if (chosen == kPatchCancelled) return true;
      // Read once the chooser has closed. The choice is applied as a difference: from program 5,
      // choosing 12 steps by +7.
      const int16_t program = song.tracks[size_t(track)].program;
      if (editing::StepTrackSetting(song, track, editing::kStepProgram, chosen - program) &&
          links.sendTrackSettings)
        links.sendTrackSettings(track);
      RefitColumns();
      update();
      return true;
    }
    case kColumnPort:
      OpenPortList(track, at);
      return true;
    case kColumnMute:
      if (editing::ToggleTrackMute(song, track)) UpdateTrackRow(track);
      return true;
    case kColumnSolo:
      // Solo works through the mutes of other tracks, so the whole list is redrawn and not just
      // this row.
      if (editing::ToggleTrackSolo(song, solos_, track))
        update(QRect(0, area_.rowsTop, columnWidth_ + 1, height()));
      return true;
    case kColumnRec: {
      const bool recording = links.recording && links.recording();
      const bool punch = links.punchOn && links.punchOn();
      // The editing layer is given the engine's state as plain flags and hands back what must
      // follow: the ports and channels to silence, and whether punch goes off.
      editing::RecordClick click = editing::ClickRecordCell(
          song, track, TrackSettings().multitrackRecording, recording, punch);
      if (!click.changed) return true;
      for (auto [port, channel] : click.notesOff)
        if (links.allNotesOff) links.allNotesOff(port, channel);
      if (click.punchOff && links.punchOff) links.punchOff();
      if (links.recordRoutingChanged) links.recordRoutingChanged();
      update(QRect(0, area_.rowsTop, columnWidth_ + 1, height()));
      return true;
    }
    case kColumnInfo:
      OpenTrackSettings(track, event->globalPosition().toPoint());
      return true;
    default:
      return true;  // "Midi": no action
  }
}

// A step that changes nothing ends here, with no redraw and no send.
void TrackWindowView::StepCell() {
  Song& song = TheSong();
  if (!editing::StepTrackSetting(song, stepTrack_, stepRow_, stepDelta_)) return;
  UpdateTrackRow(stepTrack_);
  if (SentAtOnce(stepRow_) && TrackLinks().sendTrackSettings)
    TrackLinks().sendTrackSettings(stepTrack_);
}

// A timeout that arrives after the release finds another drag state and does nothing.
void TrackWindowView::RunDueSteps() {
  if (cellDrag_ != CellDrag::Stepping) return;
  const int64_t now = stepClock_ ? stepClock_() : SteadyMilliseconds();
  // When the timer fires late several steps may be due; they are taken together, so the value
  // keeps pace with the clock.
  for (int steps = stepRepeat_.StepsDue(now); steps > 0; --steps) StepCell();
  // The timer is single-shot and is set again here. With the next step due at 1250 and now at 1210
  // it waits 40 ms; an overdue step gives 0, not a negative wait.
  stepTimer_.start(int(std::clamp<int64_t>(stepRepeat_.NextDue() - now, 0, 1000)));
}

// Work too heavy for each step waits for the release: refitting columns, the recording table, the
// other windows. stepRow_ and stepTrack_ are still valid here, as the end of the drag does not
// clear them.
void TrackWindowView::EndStepping() {
  stepRepeat_.Stop();
  stepTimer_.stop();
  cellDrag_ = CellDrag::None;
  unsetCursor();
  const TrackWindowLinks& links = TrackLinks();
  const TrackColumns& columns = TrackSettings().columns;
  if (stepRow_ == editing::kStepProgram) RefitColumns();
  if (stepRow_ == editing::kStepChannel) {
    if (TrackSettings().multitrackRecording && links.recordRoutingChanged)
      links.recordRoutingChanged();
    if (columns[kColumnPatch].shown) {
      RefitColumns();
      UpdateTrackRow(stepTrack_);
    }
    // The mixer shows the tracks' channels.
    RepaintAllWindows();
  }
  RefreshMenuGreying();
}

void TrackWindowView::MoveCellDrag(QPoint at) {
  lastPointer_ = at;
  switch (cellDrag_) {
    // Just the line moves during the drag; the setting changes at the release. An empty client
    // rectangle has a right edge of -1, so the inner max keeps the clamp's bounds in order.
    case CellDrag::Splitter: {
      int x = std::clamp(at.x(), 0, std::max(client_.right(), 0));
      ShowCellFrame(QRect(x, HeadingsTop(), 1, std::max(client_.bottom() + 1 - HeadingsTop(), 1)));
      break;
    }
    case CellDrag::TrackRow: {
      // The row's rectangle follows the pointer vertically.
      QRect frame = dragStart_.translated(0, at.y() - dragPress_.y());
      // The frame keeps its offset from the pointer: a row at 60 pressed at 65 is framed at 80
      // when the pointer reaches 85.
      ShowCellFrame(frame);
      break;
    }
    default:
      break;
  }
}

// The drag state is copied and cleared first, so the layout and repaints below run with no cell
// drag in progress. False means that no cell drag was under way.
bool TrackWindowView::ReleaseCellDrag(QPoint at) {
  const CellDrag drag = cellDrag_;
  if (drag == CellDrag::Stepping) {
    EndStepping();
    return true;
  }
  cellDrag_ = CellDrag::None;
  autoScroll_.stop();
  if (dragFrame_) dragFrame_->hide();
  if (drag == CellDrag::Splitter) {
    // A press without sideways movement leaves the setting as it was, including the natural width.
    if (at.x() == splitterPress_) return true;
    // Clamped before the cast because the field has 16 bits.
    TrackSettings().splitter = int16_t(std::clamp(at.x(), 0, 32767));
    boxesFresh_ = false;
    LayOut();
    KeepViewOptions();
    update();
    return true;
  }
  if (drag == CellDrag::TrackRow) {
    Song& song = TheSong();
    const int row = TrackPointAt(at).row;
    if (editing::MoveTrackRow(song, dragTrack_, row)) {
      boxesFresh_ = false;
      RefitColumns();
      RepaintAllWindows();
      RefreshMenuGreying();
    }
    dragTrack_ = -1;
    return true;
  }
  return false;
}

// A pointer held still past the edge sends no move events, so the timer keeps feeding the last
// known position.
void TrackWindowView::StartAutoScroll() {
  if (!autoScroll_.parent()) {
    autoScroll_.setParent(this);
    connect(&autoScroll_, &QTimer::timeout, this, [this] { AutoScrollTick(lastPointer_); });
  }
  autoScroll_.start(kAutoScrollMs);
}

void TrackWindowView::AutoScrollTick(QPoint at) {
  if (!Dragging() || cellDrag_ == CellDrag::Stepping || cellDrag_ == CellDrag::Splitter) {
    autoScroll_.stop();
    return;
  }
  const QRect area = PatternArea();
  // The old view is noted before scrolling, as the shift of the frame is worked out from the
  // difference.
  const int oldFirst = FirstTrack();
  const int oldBar = FirstBarIndex();
  const int32_t oldStart = area_.viewStart;
  // Track-row drags scroll rows only.
  if (cellDrag_ != CellDrag::TrackRow) {
    if (at.x() >= area.right())
      Scroll(Qt::Horizontal, kScrollLineDown);
    else if (at.x() <= area.left())
      Scroll(Qt::Horizontal, kScrollLineUp);
  }
  if (at.y() >= area.bottom())
    Scroll(Qt::Vertical, kScrollLineDown);
  else if (at.y() <= area_.rowsTop)
    Scroll(Qt::Vertical, kScrollLineUp);
  if (FirstTrack() == oldFirst && FirstBarIndex() == oldBar) return;
  // The view moved under the drag: the frame's start moves with it, so the
  // frame stays on the music it grabbed.
  LayOut();
  // The shift runs against the scroll: going from first track 3 to 4 with rows 18 high gives dy =
  // -18, so the start moves up with its row.
  const int dx = int(TicksToPixels(int64_t(oldStart) - area_.viewStart, area_.scale));
  const int dy = (oldFirst - FirstTrack()) * area_.rowHeight;
  dragStart_.translate(dx, dy);
  // Start and press point shift together, so under a still pointer MoveCellDrag puts the row frame
  // back in the same place.
  dragPress_ += QPoint(dx, dy);
  if (cellDrag_ == CellDrag::TrackRow)
    MoveCellDrag(at);
  else
    FollowDragFrame(at);
  // After the scroll the same pixel stands for another tick or row, so the gesture is told again
  // although the pointer did not move.
  if (gesture_.Drag() != editing::TrackDrag::None) gesture_.Move(TrackPointAt(at));
  update();
}

}  // namespace tessera

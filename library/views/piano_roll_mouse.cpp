// The piano roll panel's mouse gestures: pixels become the calls of
// editing/piano_roll_gestures.h and editing/lane_strokes.h. The right button
// opens the tool palette over the note area and the lane.
#include <QCursor>
#include <QMouseEvent>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "editing/piano_roll_geometry.h"
#include "editing/piano_roll_gestures.h"
#include "engine/instrument_settings.h"
#include "engine/midi_input.h"
#include "engine/play_state.h"
#include "engine/transport.h"
#include "frame/engine_link.h"
#include "frame/resources.h"
#include "frame/tool_palette.h"
#include "model/play_change.h"
#include "views/piano_roll_shared.h"
#include "views/piano_roll_window.h"

namespace tessera {

using namespace piano_roll;

namespace {

// Tool cursors by the window's tool (palette order): the common cursor
// numbers of pencil, eraser, modify, knife and glue; the arrow is the system's.
int CursorOfTool(PianoTool tool) {
  switch (tool) {
    case PianoTool::Pencil:
      return kFirstToolCursorId + 0;
    case PianoTool::Eraser:
      return kFirstToolCursorId + 1;
    case PianoTool::Knife:
      return kFirstToolCursorId + 3;
    case PianoTool::Glue:
      return kFirstToolCursorId + 4;
    case PianoTool::Modify:
      return kFirstToolCursorId + 5;
    case PianoTool::Arrow:
      break;
  }
  // No tool cursor: ShowCursorAt takes a negative number as the order to unset the widget's
  // cursor.
  return -1;
}

// A missing engine counts as stopped, so step entry doesn't depend on one.
bool Stopped() {
  engine::Engine* e = TheEngine();
  return !e || e->active == engine::ActiveState::Stopped;
}

}  // namespace

// Returned by reference, so that the palette's handler can store its choice here and in the panel
// in one assignment.
PianoTool& LastPianoTool() {
  static PianoTool tool = PianoTool::Arrow;
  return tool;
}

void PianoRollPanel::Audition(int pitch) {
  engine::Engine* engine = TheEngine();
  // The pitch is tested before the cast to a byte below, which would wrap a negative one into
  // another number.
  if (!engine || !editing::ProgramEditorToggles().audition || pitch < 0 || pitch > 127) return;
  engine::AuditionNote(*engine, uint8_t(0x90 | KeyChannel()), uint8_t(pitch), kKeyVelocity);
}

void PianoRollPanel::OpenPalette(QPoint p) {
  // A right click in the middle of a left-button drag is ignored, so the tool can't change between
  // a press and its release.
  if (drag_ != Drag::None) return;
  if (ToolPalette* palette = ToolPalette::Open(this, kPianoRollWindow, p, int(tool)))
    connect(palette, &ToolPalette::released, this, [this, palette](int chosen) {
      palette->Close();
      // Glue has to stay the highest tool value for this test; a choice outside the range leaves
      // the tool as it was.
      if (chosen < 0 || chosen > int(PianoTool::Glue)) return;
      tool = LastPianoTool() = PianoTool(chosen);
      // The signal brings no position, and the pointer has moved since the press, so it is asked
      // for again.
      ShowCursorAt(mapFromGlobal(QCursor::pos()));
      if (toolChanged) toolChanged();
    });
}

void PianoRollPanel::ShowCursorAt(QPoint p) {
  int cursor = CursorOfTool(tool);
  if (cursor >= 0 && (NoteArea().contains(p) || LaneArea().contains(p)))
    setCursor(ToolCursor(cursor));
  else
    unsetCursor();
}

void PianoRollPanel::PressKey(QPoint p) {
  int pitch = PitchAtY(p.y());
  if (pitch < 0) return;
  // The release works from this number and not from the pointer, so the key that was pressed is
  // the one let go even when the mouse has left it.
  soundingKey_ = pitch;
  ShowKey(pitch, true);
  SendKey(pitch, kKeyVelocity);
  drag_ = Drag::Key;
  // Step entry while stopped: the key goes where a MIDI keyboard's would.
  engine::MidiInput* input = TheMidiInput();
  if (input && editing::ProgramEditorToggles().stepEntry && Stopped()) {
    InterruptsOff off(TheSong());
    input->steps.Push({uint8_t(0x90 | KeyChannel()), uint8_t(pitch), kKeyVelocity});
  }
}

// In the velocity lane the arrow and the eraser act on whole notes through their bars; the other
// cases go to a lane stroke, which modify, eraser and pencil can start. Knife and glue do nothing
// here, nor does the arrow in another display.
void PianoRollPanel::PressInLane(QMouseEvent* event, QPoint p, bool shift) {
  Song& song = TheSong();
  if (display.kind == editing::LaneKind::Velocity &&
      (tool == PianoTool::Arrow || tool == PianoTool::Eraser)) {
    std::optional<size_t> hit = BarAt(p, true);
    if (tool == PianoTool::Eraser) {
      // Erasing can shift the events behind the note, so the offsets in bars_ are out of date
      // until Changed() rebuilds them.
      if (hit) editing::EraseNote(song, bars_[*hit].offset, selection);
      Changed();
      return;
    }
    if (!hit) {
      drag_ = Drag::LaneBand;
      return;
    }
    editing::PressSelect(selection, bars_[*hit].offset, shift);
    if (!shift) {
      // The release adds the pointer's travel to this rectangle's left edge to find the target
      // time, so it must enclose the whole selection as it stands after PressSelect.
      dragRect_ = QRect();
      // The binary search needs the selection in ascending offset order.
      for (const Bar& b : bars_)
        if (std::binary_search(selection.begin(), selection.end(), b.offset))
          dragRect_ = dragRect_.united(b.lane);
      drag_ = Drag::LaneMove;
    }
    Changed();
    return;
  }
  if (tool != PianoTool::Modify && tool != PianoTool::Eraser && tool != PianoTool::Pencil) return;
  editing::LaneMode mode = tool == PianoTool::Modify   ? editing::LaneMode::Modify
                           : tool == PianoTool::Eraser ? editing::LaneMode::Erase
                                                       : editing::LaneMode::Draw;
  std::optional<int> pitch;
  // A pitch goes to the stroke when exactly one note is selected; otherwise it stays empty.
  if (selection.size() == 1 && NoteAt(selection.front())) pitch = EventAt(selection.front())[4];
  // A refused stroke leaves drag_ at None, so later moves do nothing to the lane.
  if (!stroke_.Begin(song, display, mode, pitch, &selection)) return;
  drag_ = Drag::Lane;
  // With no last point the handler makes a single step at the press itself, so a click without
  // movement still takes effect. drag_ must be set first, or the handler would return at its top.
  laneLast_.reset();
  mouseMoveEvent(event);
}

// Takes the first bar in event order whose columns include the pointer, whatever its height. The
// height passed on counts from the lane's bottom: 1 on its lowest pixel row, the full lane height
// on its top row.
void PianoRollPanel::LaneStepAt(QPoint at) {
  std::optional<uint32_t> under;
  for (const Bar& b : bars_)
    if (!b.lane.isEmpty() && at.x() >= b.lane.left() && at.x() <= b.lane.right()) {
      under = b.offset;
      break;
    }
  stroke_.Step(TimeAtX(at.x()), LaneArea().bottom() + 1 - at.y(), under);
}

void PianoRollPanel::mousePressEvent(QMouseEvent* event) {
  if (!HasOpen()) return;
  QPoint p = event->position().toPoint();
  // Tested before the buttons are sorted out, since here the right button steps a value up and
  // must not open the palette.
  if (InfoArea().contains(p)) {
    StepInfo(p, event->button(), event->modifiers() & Qt::ShiftModifier);
    return;
  }
  if (event->button() == Qt::RightButton) {
    if (NoteArea().contains(p) || LaneArea().contains(p)) OpenPalette(p);
    return;
  }
  if (event->button() != Qt::LeftButton || drag_ != Drag::None) return;
  Song& song = TheSong();
  if (RulerArea().contains(p)) {
    // Ctrl moves the song position to the snapped time under the pointer.
    engine::Transport* transport = TheTransport();
    if (!(event->modifiers() & Qt::ControlModifier) || !transport) return;
    int32_t grid = editing::NoteLengthTicks(gridChoice, song.settings.timebase);
    // Snapping could give a time below zero, which is held at 0.
    int32_t time = std::max(editing::SnapToGrid(TimeAtX(p.x()), grid), 0);
    engine::Locate(*transport, time);
    // The panel's own copy is set at once, so this repaint already draws the line in its new
    // place.
    songPosition = time;
    update();
    return;
  }
  // Both points start equal, so the band begins as a dot; the release compares with press_ to tell
  // a click from a drag.
  press_ = last_ = p;
  bool shift = event->modifiers() & Qt::ShiftModifier;
  // Ctrl counts as it was at the press: letting go of it during the drag still copies.
  copy_ = event->modifiers() & Qt::ControlModifier;
  // The hit tests below read bars_, which must match the buffer and the present zoom and scroll.
  BuildIndex();
  if (KeyboardArea().contains(p)) {
    PressKey(p);
    return;
  }
  if (LaneArea().contains(p)) {
    PressInLane(event, p, shift);
    return;
  }
  if (!NoteArea().contains(p)) return;
  std::optional<size_t> hit = BarAt(p, false);
  if (hit) {
    const Bar& bar = bars_[*hit];
    switch (tool) {
      case PianoTool::Arrow:
      case PianoTool::Modify: {
        // Read before PressSelect changes the selection: a note that was already selected is not
        // sounded again when it is picked up for a drag.
        bool wasSelected = std::binary_search(selection.begin(), selection.end(), bar.offset);
        editing::PressSelect(selection, bar.offset, shift);
        if (!wasSelected && selection.size() == 1 && NoteAt(bar.offset))
          Audition(EventAt(bar.offset)[4]);
        // With Shift the press changes the selection and starts no move.
        if (shift) break;
        dragRect_ = QRect();
        for (const Bar& b : bars_)
          if (std::binary_search(selection.begin(), selection.end(), b.offset))
            dragRect_ = dragRect_.united(b.note);
        drag_ = Drag::Move;
        break;
      }
      case PianoTool::Pencil:
        grabbed_ = bar.offset;
        selection.assign(1, bar.offset);
        // The left half takes hold of the start, the centre and right half of the end. For a bar
        // from x 100 to 120 the centre is 110, so 109 grabs the start and 110 the end.
        drag_ = p.x() < bar.note.center().x() ? Drag::GrabStart : Drag::GrabEnd;
        break;
      case PianoTool::Eraser:
        // Eraser, knife and glue do their work on the press and leave drag_ at None, so the
        // release has no edit to make.
        editing::EraseNote(song, bar.offset, selection);
        break;
      case PianoTool::Knife:
        editing::KnifeNote(song, bar.offset, TimeAtX(p.x()), gridChoice, selection);
        break;
      case PianoTool::Glue:
        editing::GlueNote(song, bar.offset, selection);
        break;
    }
  } else if (tool == PianoTool::Arrow) {
    drag_ = Drag::Band;
  } else if (tool == PianoTool::Pencil) {
    drag_ = Drag::NewNote;
  }
  Changed();
}

void PianoRollPanel::mouseMoveEvent(QMouseEvent* event) {
  if (drag_ == Drag::None) {
    if (event->buttons() == Qt::NoButton) ShowCursorAt(event->position().toPoint());
    return;
  }
  last_ = event->position().toPoint();
  if (drag_ == Drag::Lane) {
    // The pointer jumps several pixels between moves: every column passed
    // gets its step, the height going straight from the last point.
    int columns = laneLast_ ? std::abs(last_.x() - laneLast_->x()) : 0;
    // Zero for the first step of a stroke and for a purely vertical move; the division below
    // relies on that case being taken out.
    if (columns == 0) {
      LaneStepAt(last_);
    } else {
      QPoint from = *laneLast_;
      int direction = last_.x() > from.x() ? 1 : -1;
      for (int i = 1; i <= columns; ++i) {
        // From (10, 40) to (14, 30) the four columns 11 to 14 get heights 37, 35, 32 and 30.
        // Column 10 is left out, having had its step at the last point.
        int y = from.y() + int(std::lround(double(last_.y() - from.y()) * i / columns));
        LaneStepAt(QPoint(from.x() + direction * i, y));
      }
    }
    laneLast_ = last_;
    Changed();
  } else if (drag_ == Drag::Band || drag_ == Drag::NewNote || drag_ == Drag::LaneBand) {
    // These drags change no event until the release, so the dotted outline needs a repaint and no
    // rebuilt index.
    update();
  }
}

void PianoRollPanel::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // Cleared before the open check, so a drag doesn't linger when the pattern was closed under it.
  Drag drag = std::exchange(drag_, Drag::None);
  if (!HasOpen()) return;
  Song& song = TheSong();
  QPoint p = event->position().toPoint();
  switch (drag) {
    case Drag::Key:
      // A note-on with velocity 0 is MIDI's note-off.
      SendKey(soundingKey_, 0);
      ShowKey(soundingKey_, false);
      if (engine::MidiInput* input = TheMidiInput();
          input && editing::ProgramEditorToggles().stepEntry && Stopped()) {
        // The release moves the step on, as a MIDI keyboard's would.
        InterruptsOff off(song);
        input->steps.Push({uint8_t(0x90 | KeyChannel()), uint8_t(soundingKey_), 0});
      }
      soundingKey_ = -1;
      // Leaves without Changed(), which the other drags reach: playing a key edits nothing in this
      // handler.
      return;
    case Drag::Lane:
      stroke_.End();
      laneLast_.reset();
      break;
    case Drag::NewNote: {
      // The row comes from the press and the release gives just the other end in time, so vertical
      // movement doesn't alter the pitch.
      int pitch = PitchAtY(press_.y());
      if (pitch >= 0 && editing::PencilNewNote(song, pitch, TimeAtX(press_.x()), TimeAtX(p.x()),
                                               gridChoice, selection))
        Audition(pitch);
      break;
    }
    case Drag::GrabEnd:
      if (grabbed_) editing::PencilGrabEnd(song, *grabbed_, TimeAtX(p.x()), gridChoice, selection);
      break;
    case Drag::GrabStart:
      if (grabbed_)
        editing::PencilGrabStart(song, *grabbed_, TimeAtX(p.x()), gridChoice, selection);
      break;
    case Drag::Move:
    case Drag::LaneMove: {
      // A click without movement was already handled by the press, and its selection stands.
      if (p == press_) break;
      QPoint d = p - press_;
      int offset = 0;
      if (drag == Drag::Move) {
        // The point 4 pixels below the dragged rectangle's top names the
        // row the highest selected note lands on.
        int highest = 0;
        for (uint32_t o : selection)
          if (NoteAt(o)) highest = std::max<int>(highest, EventAt(o)[4]);
        // If the highest selected note is 72 and the rectangle's top has come down to the row of
        // 70, the offset is -2 for the whole selection. Off the keys the pitch stays and the time
        // alone moves.
        int target = PitchAtY(dragRect_.top() + d.y() + 4);
        offset = target >= 0 ? target - highest : 0;
      }
      // Time is taken from the rectangle's left edge, not the pointer, so it doesn't matter where
      // the bar was held. A lane move arrives here with offset 0.
      if (editing::DragNotes(song, selection, TimeAtX(dragRect_.left() + d.x()), offset, copy_,
                             gridChoice) &&
          !copy_ && selection.size() == 1 && NoteAt(selection.front()))
        Audition(EventAt(selection.front())[4]);
      break;
    }
    case Drag::Band: {
      if (p == press_) break;
      QRect band = QRect(press_, p).normalized();
      // Higher pitches lie at smaller y, so the band's top gives the upper limit. An edge beyond
      // the keys opens the range to 0 or 127.
      int high = PitchAtY(band.top()), low = PitchAtY(band.bottom());
      editing::SelectInBand(song, selection, TimeAtX(band.left()), TimeAtX(band.right()),
                            low < 0 ? 0 : low, high < 0 ? 127 : high);
      break;
    }
    case Drag::LaneBand: {
      // Velocity bars: every note whose bar starts inside the band, at any pitch.
      if (p == press_) break;
      QRect band = QRect(press_, p).normalized();
      editing::SelectInBand(song, selection, TimeAtX(band.left()), TimeAtX(band.right()), 0, 127);
      break;
    }
    case Drag::None:
      break;
  }
  grabbed_.reset();
  // Reached after a plain click as well, which also wipes the band's last outline.
  Changed();
}

}  // namespace tessera

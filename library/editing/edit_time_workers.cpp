// Quantize, move, timing and reverse: the workers that change event times.
// Every new time is computed wide and checked against the pattern and the
// 24-bit field before it is written.
#include <algorithm>

#include "editing/edit_workers.h"
#include "model/message_ids.h"
#include "model/musical_time.h"
#include "model/pattern_memory.h"
#include "model/song.h"

namespace tessera::editing {
namespace {

// Re-sorts after times changed; the open pattern keeps its selection on the
// same events.
void Resort(PatternWalk& w, EventSelection* selection) {
  // Selection offsets refer to the open pattern's edit buffer, so a closed pattern is sorted
  // without them.
  SortPatternEvents(w.song, w.pattern, w.open ? selection : nullptr);
}

// The anchor of Change Timing: the first selected event's time, else the start.
int64_t TimingAnchor(const PatternWalk& w) {
  // No selection means the whole pattern is scaled, from its own tick 0.
  if (!w.HasSelection()) return 0;
  uint32_t first = w.selection->front();
  // The offset is checked against the buffer size before the event is read; one past the end falls
  // back to 0.
  return first < w.size ? EventTime(w.events + first) : 0;
}

// Scales the distance from the anchor, so an event on the anchor stays put. With anchor 480 and
// 150 percent, 720 becomes 480 + 240 * 150 / 100 = 840. The product is formed in 64 bits.
int64_t Scaled(int64_t value, int64_t anchor, int percentage) {
  return anchor + (value - anchor) * percentage / 100;
}

}  // namespace

bool QuantizePattern(PatternWalk& w, const QuantizeEdit& edit, EventSelection* selection) {
  if (edit.percentage <= 0 || edit.choice == kNoteLengthOff) return false;
  int64_t grid = NoteLengthTicks(edit.choice, w.song.settings.timebase);
  // The grid is a divisor below, so a zero length must not get past this point.
  if (grid <= 0) return false;
  const PatternRecord& p = w.song.patterns[size_t(w.pattern)];
  bool changed = false;
  // An empty bar at 0 makes the first note fail the range test and look up its own bar.
  int64_t barStart = 0, barLength = 0;
  {
    EventsChange change(w.song, w.pattern);
    // Only the time field is rewritten, so event sizes and offsets hold during the walk; sorting
    // waits until it is over.
    w.ForEach([&](uint32_t offset, uint8_t* e, uint32_t) {
      if (!IsNote(EventStatus(e)) || !w.InScope(offset, e, &edit.range)) return;
      int64_t time = EventTime(e);
      int64_t absolute = int64_t(p.start) + time;
      // Notes come in time order: the bar is looked up again only past its end.
      if (absolute < barStart || absolute >= barStart + barLength) {
        BarStart bar = BarStartOf(w.song, int32_t(absolute));
        barStart = bar.tick;
        barLength = std::max<int64_t>(bar.barLength, 1);
      }
      // Grid lines are counted from the bar's start, not the pattern's. With a grid of 120 and
      // position 130, i is 1, before is 10 and after is 110, so at 50 percent the note moves 5
      // ticks earlier. A tie goes to the later line.
      int64_t position = absolute - barStart;
      int64_t i = position / grid;
      int64_t before = position - i * grid;
      int64_t after = (i + 1) * grid - position;
      int64_t moved = time;
      if (before < after) {
        // Never before the pattern start: the field cannot hold a negative time.
        moved = std::max<int64_t>(0, time - edit.percentage * before / 100);
      } else {
        // A later time outside the pattern or the time field is dropped: the note goes to tick 0
        // with wrapToStart, else it stays where it was.
        int64_t later = time + edit.percentage * after / 100;
        if (later + p.start < p.end && later <= int64_t(kMaxEventTime))
          moved = later;
        else if (edit.wrapToStart)
          moved = 0;
      }
      if (moved == time) return;
      SetEventTime(e, uint32_t(moved));
      changed = true;
    });
  }
  if (changed) Resort(w, selection);
  return changed;
}

// ForEach cannot be stopped, so the callback does nothing once a refusal is set, and the first one
// found is returned.
int CheckMove(const PatternWalk& w, const MoveEdit& edit) {
  int refusal = 0;
  w.ForEach([&](uint32_t offset, const uint8_t* e, uint32_t) {
    if (refusal || !w.InScope(offset, e, nullptr)) return;
    // Summed in 64 bits so that a negative result can be seen. In a pattern of 1920 ticks, an
    // event at 1900 moved by 30 gives 1930 and is refused.
    int64_t moved = int64_t(EventTime(e)) + edit.amount;
    if (moved < 0 || moved >= w.length)
      refusal = msg::kEventsOutOfPattern;
    else if (moved > int64_t(kMaxEventTime))
      refusal = msg::kEventTimeTooLate;
  });
  return refusal;
}

// Expects CheckMove to have returned 0 for the same edit: the sum is cast to unsigned here with no
// range test.
bool MovePatternEvents(PatternWalk& w, const MoveEdit& edit, EventSelection* selection) {
  if (edit.amount == 0) return false;
  bool changed = false;
  {
    EventsChange change(w.song, w.pattern);
    w.ForEach([&](uint32_t offset, uint8_t* e, uint32_t) {
      if (!w.InScope(offset, e, nullptr)) return;
      SetEventTime(e, uint32_t(int64_t(EventTime(e)) + edit.amount));
      changed = true;
    });
  }
  // Moving every event by one amount keeps the order; a selection may pass others.
  if (changed && w.HasSelection()) Resort(w, selection);
  return changed;
}

// Must compute times and lengths just as ChangeTiming does, since that function writes them
// without testing.
int CheckTiming(const PatternWalk& w, const TimingEdit& edit) {
  int64_t anchor = TimingAnchor(w);
  int refusal = 0;
  w.ForEach([&](uint32_t offset, const uint8_t* e, uint32_t) {
    if (refusal || !w.InScope(offset, e, nullptr)) return;
    int64_t time = Scaled(EventTime(e), anchor, edit.percentage);
    if (time > w.length || time < 0)
      refusal = msg::kEventsOutOfPattern;
    else if (time > int64_t(kMaxEventTime))
      refusal = msg::kEventTimeTooLate;
    else if (IsNote(EventStatus(e)) &&
             int64_t(NoteLength(e)) * edit.percentage / 100 > int64_t(kMaxNoteLength))
      refusal = msg::kNoteTooLong;
  });
  return refusal;
}

bool ChangeTiming(PatternWalk& w, const TimingEdit& edit, EventSelection* selection) {
  if (edit.percentage == 100) return false;
  int64_t anchor = TimingAnchor(w);
  bool changed = false;
  {
    EventsChange change(w.song, w.pattern);
    w.ForEach([&](uint32_t offset, uint8_t* e, uint32_t) {
      if (!w.InScope(offset, e, nullptr)) return;
      SetEventTime(e, uint32_t(Scaled(EventTime(e), anchor, edit.percentage)));
      if (IsNote(EventStatus(e)))
        SetNoteLength(e, uint32_t(int64_t(NoteLength(e)) * edit.percentage / 100));
      changed = true;
    });
  }
  // A pattern without a selection scales from 0, which keeps ascending times ascending for a
  // positive percentage; a selection may pass unselected events.
  if (changed && w.open) Resort(w, selection);
  return changed;
}

// Mirrors note starts between the first and last note in scope: starts 0, 100 and 300 become 300,
// 200 and 0. Results stay within that span, so no range check is needed. Note lengths are not
// touched.
bool ReverseNotes(PatternWalk& w, EventSelection* selection) {
  int64_t first = -1, last = -1;
  w.ForEach([&](uint32_t offset, const uint8_t* e, uint32_t) {
    if (!IsNote(EventStatus(e)) || !w.InScope(offset, e, nullptr)) return;
    int64_t t = EventTime(e);
    if (first < 0) first = t;
    // The walk runs in time order, so the final assignment leaves the latest start.
    last = t;
  });
  if (first < 0) return false;
  {
    EventsChange change(w.song, w.pattern);
    w.ForEach([&](uint32_t offset, uint8_t* e, uint32_t) {
      if (!IsNote(EventStatus(e)) || !w.InScope(offset, e, nullptr)) return;
      SetEventTime(e, uint32_t(first + last - int64_t(EventTime(e))));
    });
  }
  Resort(w, selection);
  return true;
}

}  // namespace tessera::editing

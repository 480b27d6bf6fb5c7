// Transpose, velocity and lengths: changes in place that keep the order.
#include <algorithm>

#include "editing/edit_workers.h"
#include "model/message_ids.h"
#include "model/pattern_memory.h"
#include "model/song.h"

namespace tessera::editing {
namespace {

bool IsKeyPressure(uint8_t status) { return (status & 0xF0) == 0xA0; }

// The start of the next note after `offset` that is not part of the chord
// starting at t0 (within timebase / 16 ticks), or -1.
int64_t NextNoteTime(const PatternWalk& w, uint32_t offset, uint32_t t0, int timebase) {
  int64_t chord = int64_t(t0) + timebase / 16;
  int64_t found = -1;
  uint32_t o = offset;
  while (o < w.size) {
    uint32_t n = EventSize(w.events + o, w.size - o);
    if (n == 0 || EventStatus(w.events + o) == kEndMarker) break;
    if (o != offset && IsNote(EventStatus(w.events + o)) && EventTime(w.events + o) > chord) {
      found = EventTime(w.events + o);
      break;
    }
    o += n;
  }
  return found;
}

// The new length for legato or overlap removal, or -1 to keep it.
int64_t LinkedLength(const PatternWalk& w, uint32_t offset, const uint8_t* e, LengthChange type) {
  uint32_t t0 = EventTime(e);
  int64_t next = NextNoteTime(w, offset, t0, w.song.settings.timebase);
  if (next < 0) return -1;
  int64_t gap = next - t0;
  int64_t length = NoteLength(e);
  if (type == LengthChange::MakeLegato) return t0 + length < next ? gap : -1;
  return length > gap ? gap : -1;
}

}  // namespace

bool TransposePattern(PatternWalk& w, const TransposeEdit& edit) {
  if (edit.semitones == 0) return false;
  EventsChange change(w.song, w.pattern);
  bool changed = false;
  w.ForEach([&](uint32_t offset, uint8_t* e, uint32_t) {
    uint8_t status = EventStatus(e);
    if (!IsNote(status) && !IsKeyPressure(status)) return;
    if (!w.InScope(offset, e, &edit.range)) return;
    e[4] = uint8_t(std::clamp(int(e[4]) + edit.semitones, 0, 127));
    changed = true;
  });
  return changed;
}

bool ChangeVelocity(PatternWalk& w, const VelocityEdit& edit) {
  EventsChange change(w.song, w.pattern);
  bool changed = false;
  w.ForEach([&](uint32_t offset, uint8_t* e, uint32_t) {
    if (!IsNote(EventStatus(e)) || !w.InScope(offset, e, &edit.range)) return;
    int velocity = edit.fixed ? edit.amount : e[5] + edit.amount;
    if (velocity < edit.minimum) velocity = edit.minimum;
    if (velocity > edit.maximum) velocity = edit.maximum;
    e[5] = uint8_t(std::clamp(velocity, 0, 127));
    changed = true;
  });
  return changed;
}

int CheckLengths(const PatternWalk& w, const LengthsEdit& edit) {
  if (edit.type != LengthChange::MakeLegato) return 0;
  int refusal = 0;
  w.ForEach([&](uint32_t offset, const uint8_t* e, uint32_t) {
    if (refusal || !IsNote(EventStatus(e)) || !w.InScope(offset, e, &edit.range)) return;
    if (LinkedLength(w, offset, e, edit.type) > int64_t(kMaxNoteLength))
      refusal = msg::kNoteTooLong;
  });
  return refusal;
}

bool ChangeLengths(PatternWalk& w, const LengthsEdit& edit) {
  if (edit.type == LengthChange::ByAmount && edit.amount == 0) return false;
  int32_t fixed = NoteLengthTicks(edit.choice, w.song.settings.timebase);
  EventsChange change(w.song, w.pattern);
  bool changed = false;
  // Legato looks at the next note's start, which no length change moves, so
  // one pass in place sees what it would see before any change.
  w.ForEach([&](uint32_t offset, uint8_t* e, uint32_t) {
    if (!IsNote(EventStatus(e)) || !w.InScope(offset, e, &edit.range)) return;
    int64_t length = NoteLength(e);
    switch (edit.type) {
      case LengthChange::ByAmount:
        length = std::clamp<int64_t>(length + edit.amount, 1, kMaxNoteLength);
        break;
      case LengthChange::FixedLength:
        length = fixed;
        break;
      case LengthChange::MakeLegato:
      case LengthChange::RemoveOverlaps: {
        int64_t linked = LinkedLength(w, offset, e, edit.type);
        if (linked < 0) return;
        length = std::min<int64_t>(linked, kMaxNoteLength);
        break;
      }
    }
    SetNoteLength(e, uint32_t(length));
    changed = true;
  });
  return changed;
}

}  // namespace tessera::editing

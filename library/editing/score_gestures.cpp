#include "editing/score_gestures.h"

#include <algorithm>
#include <cstring>

#include "editing/edit_operations.h"
#include "model/event_sort.h"
#include "model/events.h"
#include "model/pattern_memory.h"
#include "model/song.h"

namespace tessera {
namespace {

// The note event at `offset` of the open pattern's working copy, or nullptr.
uint8_t* OpenNote(Song& song, uint32_t offset) {
  int16_t open = song.selection.openPattern;
  if (open < 0) return nullptr;
  uint8_t* events = PatternEvents(song, open);
  uint32_t size = PatternEventsSize(song, open);
  for (uint32_t at = 0; events && at < size;) {
    uint8_t* e = events + at;
    uint32_t n = EventSize(e, size - at);
    if (n == 0 || EventStatus(e) == kEndMarker) return nullptr;
    if (at == offset) return IsNote(EventStatus(e)) ? e : nullptr;
    if (at > offset) return nullptr;
    at += n;
  }
  return nullptr;
}

}  // namespace

bool ScoreInsertNote(Song& song, int32_t tick, int key, int noteValue) {
  int16_t open = song.selection.openPattern;
  if (open < 0 || key < 0 || key > 127) return false;
  const PatternRecord& p = song.patterns[size_t(open)];
  // The pattern's last tick counts from its own start.
  int32_t last = std::max(p.end - p.start - 1, 0);
  int32_t time = std::clamp(tick, 0, last);
  int channel = song.tracks[size_t(p.track)].channel;
  if (channel < 1 || channel > 16) channel = 1;
  uint32_t length = uint32_t(editing::NoteLengthTicks(noteValue, song.settings.timebase));
  uint8_t event[kNoteEventSize];
  SetEventTime(event, uint32_t(time));
  event[3] = uint8_t(0x90 | (channel - 1));
  event[4] = uint8_t(key);
  event[5] = uint8_t(kScoreNoteVelocity);
  SetNoteLength(event, length);
  if (PatternEventsSize(song, open) + kNoteEventSize > kMaxEditablePattern) return false;
  song.undo.TakeEventUndo(song);
  if (!AppendEvent(song, event, kNoteEventSize)) return false;
  SortPatternEvents(song, open);
  return true;
}

bool ScoreSetNoteValue(Song& song, uint32_t offset, int noteValue) {
  uint8_t* e = OpenNote(song, offset);
  if (!e) return false;
  uint32_t length = uint32_t(editing::NoteLengthTicks(noteValue, song.settings.timebase));
  if (NoteLength(e) == std::min(length, kMaxNoteLength)) return false;
  song.undo.TakeEventUndo(song);
  SetNoteLength(e, length);
  return true;
}

bool ScoreEraseNote(Song& song, uint32_t offset) {
  uint8_t* e = OpenNote(song, offset);
  if (!e) return false;
  uint32_t size = PatternEventsSize(song, song.selection.openPattern);
  song.undo.TakeEventUndo(song);
  std::memmove(e, e + kNoteEventSize, size - offset - kNoteEventSize);
  song.edit.endOffset -= kNoteEventSize;
  return true;
}

bool ScoreGlue(Song& song, uint32_t offset) {
  uint8_t* e = OpenNote(song, offset);
  if (!e) return false;
  int16_t open = song.selection.openPattern;
  uint8_t* events = PatternEvents(song, open);
  uint32_t size = PatternEventsSize(song, open);
  uint32_t at = offset + kNoteEventSize;
  while (at < size) {
    uint8_t* n = events + at;
    uint32_t s = EventSize(n, size - at);
    if (s == 0 || EventStatus(n) == kEndMarker) return false;
    if (IsNote(EventStatus(n)) && (EventStatus(n) & 0x0F) == (EventStatus(e) & 0x0F) &&
        n[4] == e[4]) {
      song.undo.TakeEventUndo(song);
      uint32_t end = EventTime(n) + NoteLength(n);
      SetNoteLength(e, end > EventTime(e) ? end - EventTime(e) : 0);
      std::memmove(n, n + s, size - at - s);
      song.edit.endOffset -= s;
      return true;
    }
    at += s;
  }
  return false;
}

bool ScoreShiftPitch(Song& song, uint32_t offset, int semitones) {
  uint8_t* e = OpenNote(song, offset);
  if (!e || semitones == 0) return false;
  int key = e[4];
  if ((semitones > 0 && key >= 127) || (semitones < 0 && key <= 0)) return false;
  song.undo.TakeEventUndo(song);
  e[4] = uint8_t(std::clamp(key + semitones, 0, 127));
  return true;
}

}  // namespace tessera

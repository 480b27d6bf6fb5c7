// The edit buffer and the operations on a pattern's event memory: opening
// and closing an edit, appending, the range of keys a pattern uses, and the
// bracket every rewrite of a pattern's events goes through. Sorting and the
// delta stream conversion have modules of their own, included here.
#pragma once

#include <cstdint>

#include "model/delta_stream.h"
#include "model/event_sort.h"

namespace tessera {

struct Song;

// The events of a pattern as they are now (the edit buffer when it is open)
// and how many bytes a walker may read there: the edit buffer's end while
// open, else `dataSize`, never more than the pattern's block holds.
uint8_t* PatternEvents(Song& song, int16_t pattern);
const uint8_t* PatternEvents(const Song& song, int16_t pattern);
uint32_t PatternEventsSize(const Song& song, int16_t pattern);

// The events a parent holds now, for writing it to a file: the edit buffer
// while it or a child sharing its events is open in an editor (the user's
// latest edits), else its own block. Null and 0 for a pattern that is no
// stored parent.
struct ParentEvents {
  const uint8_t* data = nullptr;
  uint32_t size = 0;
};
ParentEvents ParentEventsNow(const Song& song, int16_t parent);

// Copies the pattern into the edit buffer and points its events there.
// False when its events exceed 50,199 bytes (the "too large" state is set),
// when it does not exist, or when another pattern is open (nothing changes).
bool OpenPatternForEdit(Song& song, int16_t pattern);
// keep = true stores the edit buffer as the pattern's events (a child is
// asked whether it becomes a parent); false discards the edits. Returns false
// when the edit could not be stored for lack of memory: the pattern then
// stays open with the edit buffer intact. `converted` tells whether a child
// became a parent (the whole track window repaints).
bool ClosePatternEdit(Song& song, int16_t pattern, bool keep, bool* converted = nullptr);
// Shows message 10 when the "too large" state is set and clears it; returns
// whether it was set.
bool ReportTooLarge(Song& song);

// Writes one event over the open pattern's end marker and a new end marker
// after it. Refuses (false) when no pattern is open, the bytes are not one
// whole event, or the result would exceed 50,199 bytes.
bool AppendEvent(Song& song, const uint8_t* event, uint32_t size);

struct KeyRange {
  int highest = 72;
  int lowest = 48;
};
// The highest and lowest key among the pattern's notes; 72 and 48 when it has
// none (72 also for a highest key of 0, 48 for a lowest of 127).
KeyRange NoteRange(const Song& song, int16_t pattern);

// Brackets a rewrite of a pattern's events under the play-change protocol.
// When patterns on other tracks play the same bytes (a shared block), every
// track is re-found (the batch pair); otherwise just the pattern's track.
class EventsChange {
 public:
  EventsChange(Song& song, int16_t pattern);
  ~EventsChange();
  EventsChange(const EventsChange&) = delete;
  EventsChange& operator=(const EventsChange&) = delete;

 private:
  Song& song_;
  bool batch_;
};

}  // namespace tessera

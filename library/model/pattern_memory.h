// The edit buffer and the operations on a pattern's event memory: opening
// and closing an edit, appending, sorting, converting delta streams, and the
// range of keys a pattern uses.
#pragma once

#include <cstdint>
#include <vector>

namespace tessera {

struct Song;

// Copies the pattern into the edit buffer; false with the "too large" state
// set when its events exceed 50,199 bytes.
bool OpenPatternForEdit(Song& song, int16_t pattern);
// keep = true copies the edit buffer back; false discards the edits.
// Returns false when the edit could not be stored: the pattern then stays
// open with the edit buffer intact.
bool ClosePatternEdit(Song& song, int16_t pattern, bool keep);

// Writes one event over the open pattern's end marker and a new end marker
// after it. Refuses (false) when the result would exceed 50,199 bytes or no
// pattern is open.
bool AppendEvent(Song& song, const uint8_t* event, uint32_t size);

// Sorts a pattern's events in place (the edit buffer when it is open).
// `selectedOffsets`, when given, holds the byte offsets of the selected
// events in ascending order and is rebuilt for the sorted order.
// Returns false, leaving the events unchanged, when memory is short.
bool SortPatternEvents(Song& song, int16_t pattern, std::vector<uint32_t>* selectedOffsets = nullptr);

// Converts a delta stream into pattern events. Returns the result in `out`
// and its size (with the end marker), or -1 on bad data or short memory.
// `unterminated` receives the number of notes that found no note-off.
int32_t ConvertDeltaStream(const uint8_t* stream, uint32_t length, std::vector<uint8_t>& out,
                           int* unterminated);

struct KeyRange {
  int highest = 72;
  int lowest = 48;
};
KeyRange NoteRange(const Song& song, int16_t pattern);

// The events of a pattern as they are now (the edit buffer when it is open).
uint8_t* PatternEvents(Song& song, int16_t pattern);

}  // namespace tessera

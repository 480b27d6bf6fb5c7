// The track window's own commands: adding, copying and deleting tracks,
// inserting and deleting the time between the locators, and the pattern
// dimensions. Each is one undo step; each refusal shows its message before
// anything changes.
#pragma once

#include <cstdint>

namespace tessera {
struct Song;
}

namespace tessera::editing {

// The new row, or -1 (message 19) when all 100 rows are in use.
int16_t AddTrack(Song& song);
// The new row holding copies of the current track's patterns, or -1
// (message 12 without a current track, 19 without a free row).
int16_t CopyTrack(Song& song);
// Deletes the current track and its patterns; the following rows move up.
// False with message 53 while one of its patterns is open, 12 without one.
bool DeleteTrack(Song& song);
// False with message 53 while a pattern is open.
bool DeleteAllTracks(Song& song);

// Gives the pattern events of its own (a child gets a copy of its root's;
// a parent with children hands a copy to its lowest-indexed child, which
// becomes their parent). False, nothing changed, when memory is short.
bool DetachPattern(Song& song, int16_t pattern);

// Open [L, R) between the locators, or close it up; nothing happens when
// L >= R or a pattern is open. False also when a time would pass the 24-bit
// field (message 1130, nothing changed).
bool InsertBetweenLocators(Song& song);
bool DeleteBetweenLocators(Song& song);

// Moves the pattern's start to `start` and its end to `end` (or keeps its
// length), shifting its music by the part-bar move and `blankBars` bars.
bool SetPatternDimensions(Song& song, int16_t pattern, int32_t start, int32_t end, int blankBars,
                          bool keepSize);
// The command: messages 13, 36 and 35 as the dialog shows them; the undo
// snapshot; then SetPatternDimensions on the current pattern.
bool ChangePatternDimensions(Song& song, int32_t start, int32_t end, int blankBars, bool keepSize);

}  // namespace tessera::editing

// The score editor's note edits on the open pattern's working copy, each
// with the event-level undo snapshot taken first (and none when nothing
// changes): the note tool's insert and length, glue, sharp and flat. A note
// is named by its event's byte offset in the working copy.
#pragma once

#include <cstdint>

namespace tessera {

struct Song;

inline constexpr int kScoreDefaultNoteValue = 11;  // " 8" in the note-length table
inline constexpr int kScoreNoteVelocity = 96;

// A note of `key` at `tick` from the pattern's start (at most its last tick,
// that is its length less one, and not below 0) with the note value's
// length, velocity 96, on the channel of the pattern's track (channel 1 when
// the track has none); the events are sorted again. False when nothing was
// added (no open pattern, no room).
bool ScoreInsertNote(Song& song, int32_t tick, int key, int noteValue);
// The note tool on a note: its length becomes the note value's, when it differs.
bool ScoreSetNoteValue(Song& song, uint32_t offset, int noteValue);
// The eraser on a note: the note is deleted.
bool ScoreEraseNote(Song& song, uint32_t offset);
// Joins the next note of the same channel and pitch into this one.
bool ScoreGlue(Song& song, uint32_t offset);
// Sharp (+1, +12 with Shift) and flat (-1, -12): the pitch moves, kept in
// 0..127; nothing at 127 (sharp) or 0 (flat).
bool ScoreShiftPitch(Song& song, uint32_t offset, int semitones);

}  // namespace tessera

// The score editor's note edits on the open pattern's working copy, each
// with the event-level undo snapshot taken first (and none when nothing
// changes): the note tool's insert and length, glue, sharp and flat. A note
// is named by its event's byte offset in the working copy.
#pragma once

#include <cstdint>

#include "editing/edit_operations.h"
#include "editing/score_layout.h"

namespace tessera {

struct Song;

inline constexpr int kScoreDefaultNoteValue = 11;  // " 8" in the note-length table
inline constexpr int kScoreNoteVelocity = 96;

// A note of `key` at `tick` from the pattern's start (at most its last tick,
// that is its length less one, and not below 0) with the note value's
// length, velocity 96, on the channel of the pattern's track (channel 1 when
// the track has none); the events are sorted again. False when nothing was
// added (no open pattern, no room).
bool ScoreInsertNote(Song& song, int32_t tick, int key, int noteValue,
                     editing::EventSelection* selection = nullptr);
// The note tool on a note: its length becomes the note value's, when it differs.
bool ScoreSetNoteValue(Song& song, uint32_t offset, int noteValue);
// The eraser on a note: the note is deleted.
bool ScoreEraseNote(Song& song, uint32_t offset);
// Joins the next note of the same channel and pitch into this one.
bool ScoreGlue(Song& song, uint32_t offset, editing::EventSelection* selection = nullptr);
// Sharp (+1, +12 with Shift) and flat (-1, -12): the pitch moves, kept in
// 0..127; nothing at 127 (sharp) or 0 (flat).
bool ScoreShiftPitch(Song& song, uint32_t offset, int semitones);

// Arrow press on a note: Shift toggles it and keeps the others; without
// Shift an unselected note becomes the only selected one (a selected note
// keeps the selection, for a drag of them all). True when the note has just
// become selected, so that it sounds.
bool ScoreSelectPress(editing::EventSelection& selection, uint32_t offset, bool shift);
// The eraser on a note: a note outside the selection is deleted alone, a
// selected one deletes the whole selection. The selection is empty afterwards.
bool ScoreEraseSelection(Song& song, uint32_t offset, editing::EventSelection& selection);
// A note drag released on (`tick` from the pattern's start, `pitch`): the
// earliest selected note goes to `tick` and the highest to `pitch`, the
// others keep their distances; times stop at the pattern's last tick and the
// pitch offset is cut so that every note stays within 0..127. Copy appends
// the moved notes and selects them. False when nothing was written.
bool ScoreDragNotes(Song& song, editing::EventSelection& selection, int32_t tick, int pitch,
                    bool copy);
// A rubber band: every note piece that can be hit (the first piece of a
// note) with a key in [lowPitch, highPitch] and a tick from the pattern's
// start (the layout's tick less `barOffset`) in [fromTick, toTick] becomes
// selected, added to what is selected already. The selection stays in
// display order, so its first entry is the current event.
void ScoreSelectInBand(const ScoreLayout& layout, int32_t barOffset,
                       editing::EventSelection& selection, int lowPitch, int highPitch,
                       int32_t fromTick, int32_t toTick);
// The current event after a selection change: the selected note shown
// first in the layout (display order), -1 when none is shown.
int64_t ScoreCurrentEvent(const ScoreLayout& layout, const editing::EventSelection& selection);

// Up (-1) and Down (+1) with a single selected note: the note shown before
// or after it (display order). -1 when there is none or the selection is
// not a single shown note.
int64_t ScoreStepSelection(const ScoreLayout& layout, const editing::EventSelection& selection,
                           int direction);

// The note-value keys: '1'..'7' choose whole .. 64th in the current form
// (plain when the value is "Off"), 'D', 'N' and 'T' the dotted, plain and
// triplet form of the current value. The new note-value index, or -1 when
// the key is not one of them.
int ScoreNoteValueForKey(int current, char key);

}  // namespace tessera

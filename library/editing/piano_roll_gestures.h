// What the piano roll's mouse gestures do to the open pattern, as plain data
// in and out: the view turns pixels into song times, pitches and event
// offsets and calls these. Each change takes one event-level undo snapshot
// (with the selection) before it writes, and leaves the pattern sorted with
// the selection kept on the same events. Times given here are song times;
// notes are stored relative to the pattern start.
#pragma once

#include <cstdint>
#include <optional>

#include "editing/edit_operations.h"

namespace tessera {
struct Song;
}

namespace tessera::editing {

// The open pattern's last relative tick, (end - start) - 1: no note may lie
// beyond the pattern, whatever its start. -1 when no pattern is open.
int32_t OpenPatternLastTick(const Song& song);
// The status low nibble for new events: the pattern's track's channel, else
// channel 1.
int NewEventChannel(const Song& song);

// Arrow press on a note: Shift toggles it; otherwise an unselected note
// becomes the only selected event (a selected one keeps the selection).
void PressSelect(EventSelection& selection, uint32_t offset, bool shift);
// Rubber band: adds every note starting in [fromTime, toTime] (song times)
// whose pitch lies in [lowPitch, highPitch].
void SelectInBand(const Song& song, EventSelection& selection, int32_t fromTime, int32_t toTime,
                  int lowPitch, int highPitch);

// Pencil on empty space, from the press to the release (song times, either
// order): a note of at least the grid length at velocity 96. Returns the new
// note's offset after the sort, nothing when no pattern is open or it is full.
std::optional<uint32_t> PencilNewNote(Song& song, int pitch, int32_t pressTime, int32_t releaseTime,
                                      int gridChoice, EventSelection& selection);
// Pencil on a note's right half: its end goes to the pointer, at least one
// grid length after its start.
bool PencilGrabEnd(Song& song, uint32_t offset, int32_t pointerTime, int gridChoice,
                   EventSelection& selection);
// Pencil on a note's left half: its start goes to the pointer and its end
// stays; never shorter than one grid length.
bool PencilGrabStart(Song& song, uint32_t offset, int32_t pointerTime, int gridChoice,
                     EventSelection& selection);

// Eraser: the note alone, or every selected event when it is one of them.
bool EraseNote(Song& song, uint32_t offset, EventSelection& selection);
// Knife: splits the note at the snapped pointer time; nothing unless the cut
// lies strictly inside the note.
bool KnifeNote(Song& song, uint32_t offset, int32_t pointerTime, int gridChoice,
               EventSelection& selection);
// Glue: the next note of the same channel and pitch is removed and this one
// reaches to where it ended. False when there is none.
bool GlueNote(Song& song, uint32_t offset, EventSelection& selection);

// The pitch offset of a note drag, limited so that every selected note stays
// within 0..127.
int LimitPitchOffset(const Song& song, const EventSelection& selection, int offset);
// Note drag release: the earliest selected note goes to the snapped
// leftEdgeTime (not before the pattern start) and everything moves with it;
// pitches by pitchOffset. Copy appends the moved notes and selects them.
// False when nothing changed.
bool DragNotes(Song& song, EventSelection& selection, int32_t leftEdgeTime, int pitchOffset,
               bool copy, int gridChoice);

// Modify in the velocity lane or the value-step on a note: 1..127.
bool SetNoteVelocity(Song& song, uint32_t offset, int velocity, EventSelection& selection);

// The information line's value steps on the single selected note: one step
// of `delta` on a field, kept within the field's range (Position 0 .. the
// pattern's last tick, moving by ticks; Chan 1..16; Pitch 0..127; Vel
// 1..127; Length 1..32767). Sorted keeping the selection; false when the
// value was at its limit already.
enum class InfoField { Position, Channel, Pitch, Velocity, Length };
bool StepInfoField(Song& song, EventSelection& selection, InfoField field, int delta);

}  // namespace tessera::editing

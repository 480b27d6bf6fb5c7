// The conductor window's editing on the three lists: adding an entry with
// the pencil, erasing, dragging (moving or copying) the selected entries,
// stepping the fields of the one selected entry, and the lane geometry the
// gestures need (tempo from height, ticks to pixels). Every change takes
// the list's conductor undo snapshot first and keeps the lists in time order.
#pragma once

#include <cstdint>

#include "model/conductor_map.h"

namespace tessera {
struct Song;
}

namespace tessera::editing {

inline constexpr int kMinTempo = 8;
inline constexpr int kMaxTempo = 250;

// The tempo a pointer at `y` stands for in a tempo lane whose box starts at
// `top` and is `height` high, 8..250.
int TempoFromHeight(int y, int top, int height);
// The box height of a tempo, never above top + 6.
int HeightOfTempo(int tempo, int top, int height);

// Horizontal scale: one whole note is `wholeNotePixels` (character width / 2
// x zoom). The products are 64 bits wide, so late positions at high zoom
// neither wrap nor go negative.
int64_t ConductorTickToPixel(int64_t ticks, int wholeNotePixels, int timebase);
int64_t ConductorPixelToTick(int64_t pixels, int wholeNotePixels, int timebase);

// The lane's entry value range: tempo 8..250, time signature 0..44, key 0..14.
int LaneMinimum(ConductorListId lane);
int LaneMaximum(ConductorListId lane);

void ClearConductorSelections(Song& song);
void SelectConductorEntry(Song& song, ConductorListId lane, int index, bool selected);

// Inserts an unselected entry before the first later one. Message 75 when
// an entry has that very time, message 6 when the list is full; nothing
// changes then. Returns the entry's index or -1.
int AddConductorEntry(Song& song, ConductorListId lane, int32_t time, int value);
// The pencil: clears the selections, takes the undo snapshot and adds. The
// checks come first, so a refused pencil leaves no empty undo step.
int PencilConductorEntry(Song& song, ConductorListId lane, int32_t time, int value);
// Removes the lane's selected entries, except that a lane never becomes
// empty: with every entry selected the earliest stays.
bool DeleteConductorSelection(Song& song, ConductorListId lane);
// The eraser on an entry: undo snapshot, the other lanes' selections
// cleared, the entry selected unless it was, then the selection removed.
bool EraseConductorEntry(Song& song, ConductorListId lane, int index);

// The release of a drag of the lane's selected entries. The offsets are
// limited so that no moved time goes below 0 or reaches the end mark and no
// moved tempo leaves 8..250. A copy is refused with message 6 when the
// copies do not fit. The moved or copied entries are the selection after.
bool DragConductorEntries(Song& song, ConductorListId lane, int32_t timeOffset, int valueOffset,
                          bool copy);

enum class ConductorField { Position, Value };
enum class ConductorPositionPart { Bar, Beat, Tick };
// Which part of the Position field a character index steps.
ConductorPositionPart ConductorPositionPartAt(int characterIndex);
// The lane whose single selected entry the fields show: tempo first, then
// time signature, then key; false when none has exactly one.
bool FieldLane(const Song& song, ConductorListId& lane, int& index);
// Steps a field of that entry; BeginFieldStep takes the undo snapshot at the
// press, EndFieldStep re-sorts after a changed position and refreshes the
// bar lengths after a time-signature change.
bool BeginFieldStep(Song& song);
bool StepConductorField(Song& song, ConductorField field, int delta,
                        ConductorPositionPart part = ConductorPositionPart::Tick);
void EndFieldStep(Song& song);

}  // namespace tessera::editing

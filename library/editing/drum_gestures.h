// What the drum editor's grid gestures do to the open pattern: the drum
// tools on a hit (drum 1, drum 2, drum plus, drum minus), a new hit from a
// drum's settings, and a hit dragged to other rows, where it takes that
// row's drum key. Every value read from the kit (which may come from a file)
// is range-checked before use. One event-level undo snapshot per change.
#pragma once

#include <cstdint>
#include <optional>

#include "editing/edit_operations.h"

namespace tessera {
struct Song;
struct DrumKit;
}  // namespace tessera

namespace tessera::editing {

enum class DrumTool { Drum1, Drum2, DrumPlus, DrumMinus };

// The kit's grid choice as a NoteLengthTable index (the kit's default for
// one outside the table).
int DrumGridChoice(const DrumKit& kit);
// A drum's velocity, key, channel (0..15) and length, limited to what the
// events can hold.
int DrumVelocity(const DrumKit& kit, int drum);
int DrumKey(const DrumKit& kit, int drum);
int DrumChannel(const DrumKit& kit, int drum);
int DrumLength(const DrumKit& kit, int drum);

// The velocity a drum tool gives a hit of `velocity` on `drum`'s row.
int DrumToolVelocity(const DrumKit& kit, int drum, DrumTool tool, int velocity);
// A drum tool pressed on the hit at `offset` in `drum`'s row.
bool DrumToolOnHit(Song& song, const DrumKit& kit, int drum, uint32_t offset, DrumTool tool,
                   EventSelection& selection);
// Drum 1 or drum 2 on empty space: a hit at the snapped time. Returns its
// offset after the sort.
std::optional<uint32_t> DrumAddHit(Song& song, const DrumKit& kit, int drum, int32_t pointerTime,
                                   DrumTool tool, EventSelection& selection);
// The brush step (0..7) of a hit: how many times 10 can be taken from the
// drum's velocity while the hit's velocity stays below it.
int HitBrushStep(int drumVelocity, int hitVelocity);
// The row of a hit (the drum of its key), -1 when no drum in use has it.
int DrumRowOf(const DrumKit& kit, int key);
// Note drag in the drum grid: the selected hits move by rowOffset rows
// (limited to the drums in use) and to the snapped leftEdgeTime as in the
// piano roll; each takes the key of the row it lands on.
bool DragDrumHits(Song& song, const DrumKit& kit, EventSelection& selection, int32_t leftEdgeTime,
                  int rowOffset);

}  // namespace tessera::editing

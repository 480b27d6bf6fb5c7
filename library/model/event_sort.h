// Putting a pattern's events back into time order, with the tie rules for
// events at one time: controllers first, then program changes, then the rest;
// notes of one channel lowest key first. The sort owns no memory of its own:
// its copy area and index arrays come from AllocBlock for each call.
#pragma once

#include <cstdint>
#include <vector>

namespace tessera {

struct Song;

// Sorts a pattern's events in place (the edit buffer when it is open) and
// writes the end marker with time 0. `selectedOffsets`, when given, holds the
// byte offsets of the selected events from the pattern start in ascending
// order and is rebuilt for the sorted order. Returns false, leaving the
// events unchanged, when memory is short or the events are damaged.
bool SortPatternEvents(Song& song, int16_t pattern,
                       std::vector<uint32_t>* selectedOffsets = nullptr);

}  // namespace tessera

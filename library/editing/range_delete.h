// Deleting every event of a pattern that lies in a span of song time: all
// kinds, all keys. Recording's replace mode clears the span of a take with
// it before the take goes in; it is also the filter the take merge uses
// while it copies the patterns it combines.
#pragma once

#include <cstdint>

#include "model/memory.h"

namespace tessera {

struct Song;

// Copies the whole events before the end marker (bounded by `size`) whose
// song time, `patternStart` + event time, lies outside [from, to) to `out`;
// returns the bytes written. `out` must hold `size` bytes.
uint32_t CopyEventsOutsideRange(const uint8_t* events, uint32_t size, int32_t patternStart,
                                int32_t from, int32_t to, uint8_t* out);
// The bytes CopyEventsOutsideRange would leave out.
uint32_t BytesInRange(const uint8_t* events, uint32_t size, int32_t patternStart, int32_t from,
                      int32_t to);

// Makes the block (holding `size` bytes through the end marker) the events
// of the root parent and of every pattern sharing its block, and frees the
// old one. The open pattern keeps its working copy; its stored events follow.
void ReplaceSharedEvents(Song& song, int16_t root, BlockHandle handle, uint32_t size);

// Deletes the pattern's events in [from, to) and writes it back: into the
// edit buffer for the open pattern, else as a new block that its root parent
// and every child share. Nothing is written when nothing lies in the span.
// False, with the pattern unchanged, when memory is short.
bool DeleteEventsInTimeRange(Song& song, int16_t pattern, int32_t from, int32_t to);

}  // namespace tessera

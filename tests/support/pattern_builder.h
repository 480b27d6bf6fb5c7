// A parent pattern built from event bytes, for the tests of every layer:
// the block allocated as the program allocates it, the record placed on its
// track by time.
#pragma once

#include <cstring>

#include "model/memory.h"
#include "model/patterns.h"
#include "model/song.h"
#include "model/tracks.h"
#include "support/event_bytes.h"

namespace tessera::test {

// A parent pattern on a track holding `events` (the end marker is added);
// -1 when no pattern or no memory is free.
inline int16_t AddPattern(Song& song, int16_t track, int32_t start, int32_t end,
                          const Bytes& events = {}) {
  Bytes all = Cat({events, End()});
  int16_t index = FindFreePattern(song);
  if (index < 0) return -1;
  BlockHandle handle = AllocBlock(uint32_t(all.size()));
  if (!handle) return -1;
  uint8_t* block = BlockAddress(handle);
  std::memcpy(block, all.data(), all.size());
  InitPatternRecord(song, index, 0, 1, handle, block);
  PatternRecord& p = song.patterns[size_t(index)];
  p.start = start;
  p.end = end;
  p.dataSize = int32_t(all.size());
  p.track = track;
  InsertPatternByTime(song, track, index);
  return index;
}

}  // namespace tessera::test

// Shared set-up of the editing tests: a new song, patterns built from event
// bytes, and the events of a pattern read back for comparison.
#pragma once

#include <cstring>
#include <memory>
#include <vector>

#include "model/events.h"
#include "model/memory.h"
#include "model/pattern_memory.h"
#include "model/patterns.h"
#include "model/song.h"
#include "model/tracks.h"
#include "support/event_bytes.h"
#include "support/pattern_builder.h"

namespace tessera::test {

// A child of `parent` placed at `start` on a track.
inline int16_t AddChild(Song& song, int16_t track, int16_t parent, int32_t start) {
  int16_t index = FindFreePattern(song);
  const PatternRecord& p = song.patterns[size_t(parent)];
  InitPatternRecord(song, index, 0, 1, 0, p.events);
  PatternRecord& c = song.patterns[size_t(index)];
  c.parent = parent;
  c.start = start;
  c.end = start + (p.end - p.start);
  c.dataSize = p.dataSize;
  c.track = track;
  InsertPatternByTime(song, track, index);
  return index;
}

// The pattern's bytes before its end marker.
inline Bytes EventBytesOf(const Song& song, int16_t pattern) {
  const uint8_t* events = PatternEvents(song, pattern);
  uint32_t size = PatternEventsSize(song, pattern);
  uint32_t offset = 0;
  while (events && offset < size) {
    uint32_t n = EventSize(events + offset, size - offset);
    if (n == 0 || events[offset + 3] == kEndMarker) break;
    offset += n;
  }
  return Bytes(events, events + offset);
}

inline std::vector<int16_t> PatternsOf(const Song& song, int16_t track) {
  std::vector<int16_t> out;
  for (int16_t p : song.tracks[size_t(track)].patterns) {
    if (p == -1) break;
    out.push_back(p);
  }
  return out;
}

}  // namespace tessera::test

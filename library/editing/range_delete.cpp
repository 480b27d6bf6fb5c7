/*
 * Removes the events of a pattern that fall in a span of song time. The span is first measured,
 * then the surviving events are copied to a scratch block and closed with an end marker, and only
 * the finished result replaces the pattern's data. The open pattern is replaced in its edit
 * buffer; other patterns get a new block, which is handed to all patterns sharing the old one.
 */
#include "editing/range_delete.h"

#include <cstring>

#include "model/events.h"
#include "model/memory.h"
#include "model/pattern_memory.h"
#include "model/patterns.h"
#include "model/song.h"

namespace tessera {
namespace {

// The span is half open: with a pattern start of 384, an event at 96 has song time 480 and lies in
// [480, 576), while one at 192 does not.
bool InRange(const uint8_t* e, int32_t patternStart, int32_t from, int32_t to) {
  int64_t t = int64_t(patternStart) + EventTime(e);
  return t >= from && t < to;
}

}  // namespace

void ReplaceSharedEvents(Song& song, int16_t root, BlockHandle handle, uint32_t size) {
  PatternRecord& r = song.patterns[size_t(root)];
  BlockHandle oldHandle = r.memHandle;
  uint8_t* oldEvents = r.events;
  uint8_t* events = BlockAddress(handle);
  {
    EventsChange change(song, root);
    for (int16_t i = 0; i < kPatternCount; ++i) {
      PatternRecord& q = song.patterns[size_t(i)];
      // A handle of -1 marks a record to skip; 0 marks a pattern that uses its root parent's
      // block.
      if (q.memHandle == -1) continue;
      bool shares = i == root || (q.memHandle == 0 && RootParent(song, i) == root);
      if (!shares) continue;
      if (i == song.selection.openPattern) {
        // The editor's copy stays; its stored events are the new block.
        if (song.edit.formerEvents == oldEvents) song.edit.formerEvents = events;
      } else {
        q.events = events;
      }
      q.dataSize = int32_t(size);
    }
    r.memHandle = handle;
  }
  // Freed last, after the records have been pointed at the new block and the change bracket has
  // closed.
  FreeBlock(oldHandle);
}

// The end marker is not copied, so the caller has to write one. A null pointer gives 0, and an
// event size of 0 ends the walk, which could not advance otherwise.
uint32_t CopyEventsOutsideRange(const uint8_t* events, uint32_t size, int32_t patternStart,
                                int32_t from, int32_t to, uint8_t* out) {
  uint32_t written = 0;
  for (uint32_t offset = 0; events && offset < size;) {
    const uint8_t* e = events + offset;
    uint32_t n = EventSize(e, size - offset);
    if (n == 0 || EventStatus(e) == kEndMarker) break;
    if (!InRange(e, patternStart, from, to)) {
      std::memcpy(out + written, e, n);
      written += n;
    }
    offset += n;
  }
  return written;
}

// Has to walk and stop exactly as CopyEventsOutsideRange does, or the two would disagree about
// which events are in the span.
uint32_t BytesInRange(const uint8_t* events, uint32_t size, int32_t patternStart, int32_t from,
                      int32_t to) {
  uint32_t bytes = 0;
  for (uint32_t offset = 0; events && offset < size;) {
    const uint8_t* e = events + offset;
    uint32_t n = EventSize(e, size - offset);
    if (n == 0 || EventStatus(e) == kEndMarker) break;
    if (InRange(e, patternStart, from, to)) bytes += n;
    offset += n;
  }
  return bytes;
}

bool DeleteEventsInTimeRange(Song& song, int16_t pattern, int32_t from, int32_t to) {
  if (pattern < 0 || pattern >= kPatternCount) return false;
  const uint8_t* events = PatternEvents(song, pattern);
  uint32_t size = PatternEventsSize(song, pattern);
  if (!events) return false;
  int32_t start = song.patterns[size_t(pattern)].start;
  if (BytesInRange(events, size, start, from, to) == 0) return true;
  // Room for an end marker is added on top, so the result fits even if the stored data had none.
  BlockHandle scratch = AllocBlock(size + kEndMarkerSize);
  if (!scratch) {
    ClearAllocFailed();
    return false;
  }
  uint8_t* out = BlockAddress(scratch);
  uint32_t kept = CopyEventsOutsideRange(events, size, start, from, to, out);
  WriteEndMarker(out + kept, 0);
  uint32_t newSize = kept + kEndMarkerSize;
  bool done = true;
  // endOffset must be set with the bytes, as it defines where the working copy ends. This branch
  // opens its own change bracket; in the other one ReplaceSharedEvents does so.
  if (pattern == song.selection.openPattern) {
    EventsChange change(song, pattern);
    std::memcpy(song.edit.buffer.get(), out, newSize);
    song.edit.endOffset = newSize;
  } else if (BlockHandle handle = AllocBlock(newSize)) {
    std::memcpy(BlockAddress(handle), out, newSize);
    ReplaceSharedEvents(song, RootParent(song, pattern), handle, newSize);
  } else {
    ClearAllocFailed();
    done = false;
  }
  FreeBlock(scratch);
  return done;
}

}  // namespace tessera

#include "model/event_sort.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "model/events.h"
#include "model/memory.h"
#include "model/pattern_memory.h"
#include "model/play_change.h"
#include "model/song.h"

namespace tessera {
namespace {

enum Area { kCopy, kOffsets, kTimes, kSizes, kSelected, kOrder, kScratch, kAreaCount };

// The sort's working memory, one block per array, all freed together.
class SortAreas {
 public:
  ~SortAreas() {
    for (BlockHandle h : handles_) FreeBlock(h);
  }
  bool Allocate(Area area, uint64_t bytes) {
    if (bytes > UINT32_MAX) return false;
    handles_[area] = AllocBlock(uint32_t(bytes));
    return handles_[area] != 0;
  }
  template <typename T>
  T* Get(Area area) {
    return reinterpret_cast<T*>(BlockAddress(handles_[area]));
  }

 private:
  std::array<BlockHandle, kAreaCount> handles_{};
};

bool IsController(uint8_t status) { return (status & 0xF0) == 0xB0; }
bool IsProgram(uint8_t status) { return (status & 0xF0) == 0xC0; }

struct SortIndex {
  const uint8_t* events;
  uint32_t* offsets;
  uint32_t* times;
  uint32_t* sizes;
  uint8_t* selected;  // null without a selected-event list
  bool notesOnly;     // while playing without a selected-event list

  // Whether the later entry y moves in front of the earlier entry x.
  bool GoesFirst(uint32_t y, uint32_t x) const {
    if (times[y] != times[x]) return times[y] < times[x];
    uint8_t sy = events[offsets[y] + 3];
    uint8_t sx = events[offsets[x] + 3];
    if (!notesOnly) {
      if (IsController(sy) && !IsController(sx)) return true;
      if (IsProgram(sy) && !IsProgram(sx) && !IsController(sx)) return true;
    }
    return IsNote(sx) && sx == sy && events[offsets[y] + 4] < events[offsets[x] + 4];
  }
};

// Orders `count` entries the way an insertion sort with the tie rules would,
// in O(n log n): a stable merge by time, then the tie rules inside each run
// of equal times. Entries never pass one with a smaller time, so runs are
// independent and the result is the same. Returns the array holding the order.
uint32_t* OrderEntries(const SortIndex& index, uint32_t count, uint32_t* order, uint32_t* scratch) {
  for (uint32_t i = 0; i < count; ++i) order[i] = i;
  for (uint32_t width = 1; width < count; width *= 2) {
    for (uint32_t lo = 0; lo < count; lo += 2 * width) {
      uint32_t mid = std::min(lo + width, count), hi = std::min(lo + 2 * width, count);
      uint32_t a = lo, b = mid, out = lo;
      while (a < mid && b < hi)
        scratch[out++] = index.times[order[b]] < index.times[order[a]] ? order[b++] : order[a++];
      while (a < mid) scratch[out++] = order[a++];
      while (b < hi) scratch[out++] = order[b++];
    }
    std::swap(order, scratch);
  }
  for (uint32_t start = 0; start < count;) {
    uint32_t end = start + 1;
    while (end < count && index.times[order[end]] == index.times[order[start]]) ++end;
    for (uint32_t i = start + 1; i < end; ++i)
      for (uint32_t j = i; j > start && index.GoesFirst(order[j], order[j - 1]); --j)
        std::swap(order[j], order[j - 1]);
    start = end;
  }
  return order;
}

}  // namespace

bool SortPatternEvents(Song& song, int16_t pattern, std::vector<uint32_t>* selectedOffsets) {
  uint8_t* events = PatternEvents(song, pattern);
  uint32_t size = PatternEventsSize(song, pattern);
  if (!events || size < kEndMarkerSize) return false;

  // The smallest event besides the end marker is 5 bytes.
  uint64_t n = size / 5 + 2;
  SortAreas areas;
  bool allocated = areas.Allocate(kCopy, size) && areas.Allocate(kOffsets, n * 4) &&
                   areas.Allocate(kTimes, n * 4) && areas.Allocate(kSizes, n * 4) &&
                   areas.Allocate(kOrder, n * 4) && areas.Allocate(kScratch, n * 4) &&
                   (!selectedOffsets || areas.Allocate(kSelected, n));
  if (!allocated) {
    ClearAllocFailed();
    return false;
  }
  SortIndex index{events,
                  areas.Get<uint32_t>(kOffsets),
                  areas.Get<uint32_t>(kTimes),
                  areas.Get<uint32_t>(kSizes),
                  selectedOffsets ? areas.Get<uint8_t>(kSelected) : nullptr,
                  false};

  uint32_t count = 0;
  uint32_t offset = 0;
  size_t nextSelected = 0;
  bool ended = false;
  while (offset < size && count < n) {
    uint32_t eventSize = EventSize(events + offset, size - offset);
    if (eventSize == 0) break;
    if (EventStatus(events + offset) == kEndMarker) {
      ended = true;
      break;
    }
    index.offsets[count] = offset;
    index.times[count] = EventTime(events + offset);
    index.sizes[count] = eventSize;
    if (selectedOffsets) {
      const std::vector<uint32_t>& list = *selectedOffsets;
      while (nextSelected < list.size() && list[nextSelected] < offset) ++nextSelected;
      if (nextSelected < list.size() && list[nextSelected] == offset) {
        index.selected[count] = 1;
        ++nextSelected;
      }
    }
    offset += eventSize;
    ++count;
  }
  if (!ended) return false;  // damaged: rewriting what cannot be walked would lose it

  // The player reads only the events themselves, which are rewritten below
  // under the change bracket, so the ordering needs no lock.
  index.notesOnly = SequencerPlaying(song) && !selectedOffsets;
  const uint32_t* order =
      OrderEntries(index, count, areas.Get<uint32_t>(kOrder), areas.Get<uint32_t>(kScratch));

  uint8_t* copy = areas.Get<uint8_t>(kCopy);
  uint32_t written = 0;
  if (selectedOffsets) selectedOffsets->clear();
  for (uint32_t k = 0; k < count; ++k) {
    uint32_t i = order[k];
    if (selectedOffsets && index.selected[i]) selectedOffsets->push_back(written);
    std::memcpy(copy + written, events + index.offsets[i], index.sizes[i]);
    written += index.sizes[i];
  }
  WriteEndMarker(copy + written, 0);
  written += kEndMarkerSize;

  EventsChange change(song, pattern);
  std::memcpy(events, copy, written);
  return true;
}

}  // namespace tessera

/*
 * Turns a recorded take into patterns, alone or joined with the events already there.
 * SplitTakeByChannel sorts the take into one part per track and hands each part to
 * MergeTakeOnTrack, which gathers the overlapped patterns and the new events in a scratch block,
 * their times rebased to a common start. NewPatternOnTrack then copies that block into the song,
 * as it does for AddTakePattern. The merged pattern is made before the old ones are deleted, so a
 * failed merge leaves them in place. MergeTakeIntoOpenPattern works apart from this path, directly
 * in the edit buffer.
 */
#include "editing/take_merge.h"

#include <algorithm>
#include <cstring>

#include "editing/range_delete.h"
#include "model/events.h"
#include "model/memory.h"
#include "model/message_ids.h"
#include "model/messages.h"
#include "model/pattern_memory.h"
#include "model/patterns.h"
#include "model/song.h"
#include "model/tracks.h"

namespace tessera {
namespace {

// A scratch block that is freed with its scope.
class Scratch {
 public:
  // At least one byte is requested, so an empty take still gets a block and a null Data() means
  // only that memory ran out.
  explicit Scratch(uint32_t bytes) : handle_(AllocBlock(std::max<uint32_t>(bytes, 1))) {
    if (!handle_) ClearAllocFailed();
  }
  ~Scratch() { FreeBlock(handle_); }
  // A copy would free the same block a second time.
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  uint8_t* Data() const { return handle_ ? BlockAddress(handle_) : nullptr; }

 private:
  BlockHandle handle_;
};

bool ValidTrack(int16_t track) { return track >= 0 && track < kTrackCount; }

// Adds `delta` to the time of every whole event in the bytes.
void ShiftTimes(uint8_t* events, uint32_t size, int64_t delta) {
  // The sum is taken in 64 bits and clamped, so a large shift cannot wrap. With a pattern at 960
  // merged into one starting at 480, delta is 480 and an event at 100 moves to 580.
  for (uint32_t offset = 0; offset < size;) {
    uint8_t* e = events + offset;
    uint32_t n = EventSize(e, size - offset);
    if (n == 0) break;
    int64_t t = std::clamp<int64_t>(int64_t(EventTime(e)) + delta, 0, kMaxEventTime);
    SetEventTime(e, uint32_t(t));
    offset += n;
  }
}

// The whole events of the take: a damaged tail is left out.
uint32_t WholeBytes(const uint8_t* events, uint32_t size) {
  // The walk ends at the first end marker or event without a whole size; null events give 0.
  uint32_t offset = 0;
  while (events && offset < size) {
    uint32_t n = EventSize(events + offset, size - offset);
    if (n == 0 || EventStatus(events + offset) == kEndMarker) break;
    offset += n;
  }
  return offset;
}

// A parent pattern of `size` bytes (end marker included) on the track.
int16_t NewPatternOnTrack(Song& song, int16_t track, const uint8_t* events, uint32_t size,
                          int32_t start, int32_t end) {
  if (!ValidTrack(track)) return -1;
  // Both tables are checked before the block is allocated, so no early return leaves a block or a
  // half-made record behind.
  if (FirstFreeTrackSlot(song, track) < 0) {
    ShowMessage(msg::kNoPatternEntries, {}, MessageIcon::Warning);
    return -1;
  }
  int16_t pattern = FindFreePattern(song);
  if (pattern < 0) {
    ShowMessage(msg::kNoMorePatterns, {}, MessageIcon::Warning);
    return -1;
  }
  BlockHandle handle = AllocBlock(size);
  if (!handle) {
    ClearAllocFailed();
    return -1;
  }
  uint8_t* block = BlockAddress(handle);
  std::memcpy(block, events, size);
  InitPatternRecord(song, pattern, 0, 1, handle, block);
  PatternRecord& p = song.patterns[size_t(pattern)];
  p.name = song.tracks[size_t(track)].name;
  p.start = start;
  // A pattern is at least one tick long: a take from 480 to 480 gets the end 481.
  p.end = std::max(end, start + 1);
  p.dataSize = int32_t(size);
  p.track = track;
  BeginTrackChange(song, track);
  InsertPatternByTime(song, track, pattern);
  EndTrackChange(song);
  // Merged input is one pattern's events after another's with the take last, so it is not yet in
  // time order.
  SortPatternEvents(song, pattern);
  return pattern;
}

// Position, size, track and selection are left out: the new pattern has its own, and the caller
// carries the selection over.
void CopySettings(PatternRecord& to, const PatternRecord& from) {
  to.name = from.name;
  to.program = from.program;
  to.bank = from.bank;
  to.channel = from.channel;
  to.volume = from.volume;
  to.pan = from.pan;
  to.reverb = from.reverb;
  to.chorus = from.chorus;
  to.velocity = from.velocity;
  to.transpose = from.transpose;
  to.timeAdjust = from.timeAdjust;
  to.mute = from.mute;
}

bool Overlaps(const Song& song, int16_t pattern, const RecordedTake& take) {
  if (pattern < 0 || pattern >= kPatternCount || pattern == song.selection.openPattern)
    return false;
  const PatternRecord& p = song.patterns[size_t(pattern)];
  // Both spans are half-open, so a pattern that ends at 960 does not overlap a take that starts
  // there.
  return p.inUse && p.events && p.start < take.end && p.end > take.start;
}

}  // namespace

int16_t AddTakePattern(Song& song, int16_t track, const RecordedTake& take) {
  uint32_t bytes = WholeBytes(take.events, take.size);
  Scratch area(bytes + kEndMarkerSize);
  if (!area.Data()) return -1;
  if (bytes) std::memcpy(area.Data(), take.events, bytes);
  WriteEndMarker(area.Data() + bytes, 0);
  return NewPatternOnTrack(song, track, area.Data(), bytes + kEndMarkerSize, take.start, take.end);
}

int16_t MergeTakeOnTrack(Song& song, int16_t track, const RecordedTake& take) {
  if (!ValidTrack(track)) return -1;
  std::array<int16_t, kTrackEntries> overlapped{};
  int count = 0;
  const auto& list = song.tracks[size_t(track)].patterns;
  for (int slot = 0; slot < kTrackEntries && list[size_t(slot)] != -1; ++slot)
    if (Overlaps(song, list[size_t(slot)], take)) overlapped[size_t(count++)] = list[size_t(slot)];
  if (count == 0) return AddTakePattern(song, track, take);

  int32_t start = take.start;
  int32_t end = take.end;
  // Counts the patterns at full size, before any deletion, because CopyEventsOutsideRange needs
  // room for its whole input.
  uint64_t total = WholeBytes(take.events, take.size) + kEndMarkerSize;
  for (int i = 0; i < count; ++i) {
    const PatternRecord& p = song.patterns[size_t(overlapped[size_t(i)])];
    start = std::min(start, p.start);
    end = std::max(end, p.end);
    total += PatternEventsSize(song, overlapped[size_t(i)]);
  }
  if (total > UINT32_MAX) return AddTakePattern(song, track, take);
  Scratch area{uint32_t(total)};
  // Without room to merge, the take still becomes a pattern of its own.
  if (!area.Data()) return AddTakePattern(song, track, take);
  uint8_t* out = area.Data();
  uint32_t written = 0;
  for (int i = 0; i < count; ++i) {
    int16_t index = overlapped[size_t(i)];
    const PatternRecord& p = song.patterns[size_t(index)];
    // In overdub the range is [0, 0), which holds no time, so every event is copied.
    int32_t from = take.replace ? take.start : 0;
    int32_t to = take.replace ? take.end : 0;
    uint32_t n = CopyEventsOutsideRange(PatternEvents(song, index), PatternEventsSize(song, index),
                                        p.start, from, to, out + written);
    // Event times count from their own pattern's start; this makes them count from the merged
    // start. The delta is never negative, as start is the minimum of them all.
    ShiftTimes(out + written, n, int64_t(p.start) - start);
    written += n;
  }
  uint32_t takeBytes = WholeBytes(take.events, take.size);
  if (takeBytes) std::memcpy(out + written, take.events, takeBytes);
  ShiftTimes(out + written, takeBytes, int64_t(take.start) - start);
  written += takeBytes;
  WriteEndMarker(out + written, 0);

  // The old patterns still exist here, so the merge needs a free track slot and a free pattern
  // even though it is about to release some.
  int16_t merged = NewPatternOnTrack(song, track, out, written + kEndMarkerSize, start, end);
  if (merged < 0) return -1;
  bool selected = false;
  // The overlapped patterns were collected in list order, so the first entry supplies the
  // settings. They must be read before the loop below deletes its record.
  CopySettings(song.patterns[size_t(merged)], song.patterns[size_t(overlapped[0])]);
  for (int i = 0; i < count; ++i) {
    // The flag is read before the pattern goes; one selected pattern among them is enough to
    // select the result.
    selected = selected || song.patterns[size_t(overlapped[size_t(i)])].selected;
    DeletePattern(song, overlapped[size_t(i)]);
  }
  if (selected) SelectPattern(song, merged);
  return merged;
}

int SplitTakeByChannel(Song& song, const RecordedTake& take,
                       const std::array<int16_t, 16>& channelTracks, int16_t otherTrack) {
  uint32_t bytes = WholeBytes(take.events, take.size);
  auto destination = [&](const uint8_t* e) {
    uint8_t status = EventStatus(e);
    // Statuses from kSysex up carry no channel in their low bits, so they must not be looked up in
    // channelTracks.
    if (status >= kSysex) return otherTrack;
    int16_t t = channelTracks[size_t(status & 0x0F)];
    return ValidTrack(t) ? t : otherTrack;
  };
  // Sixteen channels and the other track give at most 17 different entries.
  std::array<int16_t, 17> tracks{};
  int trackCount = 0;
  // Each track is listed once. If channels 0 and 1 both go to track 5, a second entry would merge
  // the same events there again in overdub. An invalid track is not listed, so events whose
  // destination it is are dropped.
  auto note = [&](int16_t t) {
    if (!ValidTrack(t)) return;
    for (int i = 0; i < trackCount; ++i)
      if (tracks[size_t(i)] == t) return;
    tracks[size_t(trackCount++)] = t;
  };
  for (int16_t t : channelTracks) note(t);
  note(otherTrack);

  Scratch area(bytes);
  if (!area.Data()) return 0;
  int made = 0;
  for (int i = 0; i < trackCount; ++i) {
    int16_t track = tracks[size_t(i)];
    uint32_t written = 0;
    for (uint32_t offset = 0; offset < bytes;) {
      const uint8_t* e = take.events + offset;
      uint32_t n = EventSize(e, bytes - offset);
      if (n == 0) break;
      if (destination(e) == track) {
        std::memcpy(area.Data() + written, e, n);
        written += n;
      }
      offset += n;
    }
    // A track that receives no events is left alone, even in replace mode.
    if (written == 0) continue;
    RecordedTake part = take;
    // The scratch block is refilled for the next track, which works because the merge copies the
    // events into the pattern's own block.
    part.events = area.Data();
    part.size = written;
    if (MergeTakeOnTrack(song, track, part) >= 0) ++made;
  }
  return made;
}

OpenPatternMerge MergeTakeIntoOpenPattern(Song& song, const RecordedTake& take) {
  int16_t open = song.selection.openPattern;
  if (open < 0 || open >= kPatternCount) return OpenPatternMerge::NotOpen;
  EditState& edit = song.edit;
  uint8_t* buffer = edit.buffer.get();
  if (edit.endOffset < kEndMarkerSize) return OpenPatternMerge::Failed;
  int32_t patternStart = song.patterns[size_t(open)].start;
  uint32_t takeBytes = WholeBytes(take.events, take.size);
  // The size after deletion is worked out first, so a refusal changes nothing. With 1000 bytes in
  // the buffer, 200 to remove and 300 in the take, 1100 is compared with the limit.
  uint32_t removed =
      take.replace ? BytesInRange(buffer, edit.endOffset, patternStart, take.start, take.end) : 0;
  if (uint64_t(edit.endOffset) - removed + takeBytes > kMaxEditablePattern) {
    ShowMessage(msg::kTooLargeToEdit, {}, MessageIcon::Warning);
    return OpenPatternMerge::TooLarge;
  }
  if (take.replace && !DeleteEventsInTimeRange(song, open, take.start, take.end))
    return OpenPatternMerge::Failed;
  // An empty take in replace mode has still cleared its span by now.
  if (takeBytes == 0) return OpenPatternMerge::Merged;
  {
    EventsChange change(song, open);
    // endOffset is read again after the deletion and includes the end marker, so the take
    // overwrites the old marker and a new one follows it.
    uint8_t* marker = buffer + edit.endOffset - kEndMarkerSize;
    std::memcpy(marker, take.events, takeBytes);
    WriteEndMarker(marker + takeBytes, 0);
    edit.endOffset += takeBytes;
  }
  SortPatternEvents(song, open);
  return OpenPatternMerge::Merged;
}

}  // namespace tessera

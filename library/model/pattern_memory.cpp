/*
 * Gives access to a pattern's events and runs the edit cycle on them. OpenPatternForEdit copies
 * the events of one pattern into song.edit.buffer, AppendEvent extends that copy, and
 * ClosePatternEdit either drops it or stores it in a new block. Until then, reading the open
 * pattern yields the buffer and edit.endOffset. A root pattern owns its block, while a child has
 * handle 0 and points at its root's events, so a replaced block means redirecting the patterns
 * that share it. Changes to the records are made between BeginPatternChange and EndTrackChange.
 */
#include "model/pattern_memory.h"

#include <algorithm>
#include <cstring>

#include "model/conductor.h"
#include "model/events.h"
#include "model/memory.h"
#include "model/message_ids.h"
#include "model/messages.h"
#include "model/patterns.h"
#include "model/play_change.h"
#include "model/song.h"

namespace tessera {
namespace {

// Handle -1 marks an unused record. Handle 0 must pass, since that is what a child has.
bool Exists(const Song& song, int16_t pattern) {
  return pattern >= 0 && pattern < kPatternCount && song.patterns[pattern].memHandle != -1 &&
         song.patterns[pattern].events;
}

const uint8_t* EventsOf(const Song& song, int16_t pattern) {
  if (!Exists(song, pattern)) return nullptr;
  if (pattern == song.selection.openPattern) return song.edit.buffer.get();
  return song.patterns[pattern].events;
}

// The offset just past the last whole event before the end marker or the
// first damaged event, and whether the end marker was found there.
uint32_t WholeEventsSize(const uint8_t* events, uint32_t size, bool* ended) {
  uint32_t offset = 0;
  *ended = false;
  while (offset < size) {
    uint32_t eventSize = EventSize(events + offset, size - offset);
    // A size of 0 would leave offset where it is and the loop would never end.
    if (eventSize == 0) break;
    if (EventStatus(events + offset) == kEndMarker) {
      *ended = true;
      break;
    }
    offset += eventSize;
  }
  return offset;
}

bool PlayedOnOtherTracks(const Song& song, int16_t pattern) {
  const uint8_t* events = EventsOf(song, pattern);
  if (!events) return false;
  int16_t track = song.patterns[pattern].track;
  // Patterns that share events hold the same address, so comparing addresses finds them without
  // following parent chains.
  for (const PatternRecord& q : song.patterns)
    if (q.memHandle != -1 && q.events == events && q.track != track) return true;
  return false;
}

// Resets only the edit state. The pattern's events pointer may still lead into the buffer, so each
// caller also has to point the record at stored events.
void EndEdit(Song& song) {
  song.selection.openPattern = -1;
  song.edit.formerEvents = nullptr;
  song.edit.endOffset = 0;
  song.edit.tooLarge = false;
  song.edit.barOffset = 0;
}

// A child answered Yes: it takes the stored edit as its own block. Its own
// children stay with the old root, whose events they still play.
void ConvertChild(Song& song, int16_t pattern, BlockHandle handle, uint32_t size) {
  // The root must be looked up before p.parent is cleared, as the chain to it starts there.
  int16_t oldRoot = RootParent(song, pattern);
  PatternRecord& p = song.patterns[pattern];
  BeginPatternChange(song, pattern);
  for (PatternRecord& q : song.patterns)
    if (q.parent == pattern) q.parent = oldRoot;
  p.parent = -1;
  p.memHandle = handle;
  p.events = BlockAddress(handle);
  p.dataSize = int32_t(size);
  EndEdit(song);
  EndTrackChange(song);
}

// The root takes the stored edit; every child of it, however deep its chain,
// follows before the old block is freed, so none is left pointing at it.
void ReplaceRootEvents(Song& song, int16_t pattern, BlockHandle handle, uint32_t size) {
  int16_t root = RootParent(song, pattern);
  PatternRecord& r = song.patterns[root];
  // The old handle and address are saved before the record is overwritten: the address finds the
  // remaining users below, the handle frees the block at the end.
  BlockHandle oldHandle = r.memHandle;
  const uint8_t* oldEvents = BlockAddress(oldHandle);
  uint8_t* events = BlockAddress(handle);
  BeginPatternChange(song, root);
  r.events = events;
  r.dataSize = int32_t(size);
  r.memHandle = handle;
  EndEdit(song);
  EndTrackChange(song);
  for (int16_t i = 0; i < kPatternCount; ++i) {
    PatternRecord& q = song.patterns[i];
    if (i == root || q.memHandle != 0) continue;
    // Two tests, because either can miss a pattern. An open child points at the edit buffer and is
    // found only by its root; a pattern whose chain leads elsewhere is found by the old address.
    if (RootParent(song, i) != root && !(oldEvents && q.events == oldEvents)) continue;
    BeginPatternChange(song, i);
    q.events = events;
    q.dataSize = int32_t(size);
    EndTrackChange(song);
  }
  FreeBlock(oldHandle);
}

}  // namespace

uint8_t* PatternEvents(Song& song, int16_t pattern) {
  return const_cast<uint8_t*>(EventsOf(song, pattern));
}

const uint8_t* PatternEvents(const Song& song, int16_t pattern) { return EventsOf(song, pattern); }

uint32_t PatternEventsSize(const Song& song, int16_t pattern) {
  if (!Exists(song, pattern)) return 0;
  if (pattern == song.selection.openPattern) return song.edit.endOffset;
  const PatternRecord& p = song.patterns[pattern];
  // A negative dataSize must become 0 before the cast, which would turn it into a huge unsigned
  // size.
  uint32_t size = uint32_t(std::max<int32_t>(p.dataSize, 0));
  const PatternRecord& root = song.patterns[RootParent(song, pattern)];
  // When the events lie in the root's block, the block's real size is the limit, so a dataSize
  // that claims more does not lead readers past its end.
  if (root.memHandle > 0 && p.events == BlockAddress(root.memHandle))
    size = std::min(size, BlockSize(root.memHandle));
  return size;
}

ParentEvents ParentEventsNow(const Song& song, int16_t parent) {
  if (parent < 0 || parent >= kPatternCount) return {};
  const PatternRecord& p = song.patterns[parent];
  // Only a root with its own block qualifies; a child or an unused record gives an empty result.
  if (p.memHandle <= 0 || p.parent != -1) return {};
  const int16_t open = song.selection.openPattern;
  // An open child counts as well as the root itself, since keeping its edit without converting it
  // replaces the root's events.
  if (open >= 0 && RootParent(song, open) == parent && song.edit.endOffset >= kEndMarkerSize)
    return {song.edit.buffer.get(), song.edit.endOffset};
  const uint8_t* data = BlockAddress(p.memHandle);
  if (!data || p.dataSize <= 0) return {};
  return {data, std::min(uint32_t(p.dataSize), BlockSize(p.memHandle))};
}

bool OpenPatternForEdit(Song& song, int16_t pattern) {
  if (!Exists(song, pattern)) return false;
  int16_t open = song.selection.openPattern;
  // Opening it again would lose the address of its stored events.
  if (open >= 0) return open == pattern;
  PatternRecord& p = song.patterns[pattern];
  EditState& edit = song.edit;
  uint32_t size = PatternEventsSize(song, pattern);
  // dataSize is tested too, because size may already have been cut to the block: a record that
  // claims too much is refused, not opened shortened.
  if (p.dataSize > int32_t(kMaxEditablePattern) || size > kMaxEditablePattern) {
    edit.tooLarge = true;
    return false;
  }
  uint8_t* buffer = edit.buffer.get();
  std::memcpy(buffer, p.events, size);
  // Damaged events are cut at the last whole event, so that the end marker
  // is where appends expect it.
  bool ended = false;
  uint32_t end = WholeEventsSize(buffer, size, &ended);
  if (!ended) {
    if (end + kEndMarkerSize > kMaxEditablePattern) {
      edit.tooLarge = true;
      return false;
    }
    WriteEndMarker(buffer + end, 0);
  }
  // From here on the stored address is kept only in formerEvents, which is what a dropped edit
  // goes back to.
  edit.formerEvents = p.events;
  // endOffset includes the end marker, so the marker starts at endOffset - kEndMarkerSize;
  // AppendEvent depends on this.
  edit.endOffset = end + kEndMarkerSize;
  edit.tooLarge = false;
  // The editors' rulers count bars from the bar that holds the pattern start.
  edit.barOffset = p.start - BarStartOf(song, p.start).tick;
  BeginPatternChange(song, pattern);
  p.events = buffer;
  song.selection.openPattern = pattern;
  EndTrackChange(song);
  return true;
}

bool ClosePatternEdit(Song& song, int16_t pattern, bool keep, bool* converted) {
  if (converted) *converted = false;
  if (pattern < 0 || pattern != song.selection.openPattern) return false;
  PatternRecord& p = song.patterns[pattern];
  if (!keep) {
    BeginPatternChange(song, pattern);
    // Editing touched only the buffer, so dropping the edit just puts the old address back.
    p.events = song.edit.formerEvents;
    EndEdit(song);
    EndTrackChange(song);
    return true;
  }
  bool convert = p.parent >= 0 && AskYesNo(msg::kConvertChildToParent, NameText(p.name));
  // The block comes first: without it nothing changes and the edit stays open.
  uint32_t size = song.edit.endOffset;
  BlockHandle handle = AllocBlock(size);
  if (!handle) {
    // AllocBlock has already reported the failure. Clearing the flag keeps a later AllocFailed
    // check from taking it for a new one.
    ClearAllocFailed();
    return false;
  }
  std::memcpy(BlockAddress(handle), song.edit.buffer.get(), size);
  if (convert) {
    ConvertChild(song, pattern, handle, size);
    if (converted) *converted = true;
  } else {
    ReplaceRootEvents(song, pattern, handle, size);
  }
  return true;
}

bool ReportTooLarge(Song& song) {
  if (!song.edit.tooLarge) return false;
  ShowMessage(msg::kPatternTooLarge, {}, MessageIcon::Warning);
  // Cleared once shown, so one refusal gives one message.
  song.edit.tooLarge = false;
  return true;
}

bool AppendEvent(Song& song, const uint8_t* event, uint32_t size) {
  int16_t open = song.selection.openPattern;
  if (open < 0 || !event || size < kEndMarkerSize) return false;
  // The bytes must be exactly one event, and not an end marker, since the marker is written here.
  if (EventSize(event, size) != size || EventStatus(event) == kEndMarker) return false;
  EditState& edit = song.edit;
  uint32_t end = edit.endOffset;
  // Written as a subtraction because end + size could wrap around for a very large size; end
  // itself stays within the limit.
  if (end < kEndMarkerSize || size > kMaxEditablePattern - end) return false;
  uint8_t* marker = edit.buffer.get() + end - kEndMarkerSize;
  // The new event is copied over the marker, so the marker's time has to be read first and is then
  // written again behind the event.
  uint32_t markerTime = EventTime(marker);
  BeginPatternChange(song, open);
  std::memcpy(marker, event, size);
  WriteEndMarker(marker + size, markerTime);
  edit.endOffset = end + size;
  EndTrackChange(song);
  return true;
}

KeyRange NoteRange(const Song& song, int16_t pattern) {
  const uint8_t* events = PatternEvents(song, pattern);
  uint32_t size = PatternEventsSize(song, pattern);
  // The extremes start crossed, so the first note can set both: notes 60 and 64 give highest 64
  // and lowest 60. Without notes neither moves, and KeyRange keeps its own defaults.
  int highest = 0;
  int lowest = 127;
  for (uint32_t offset = 0; events && offset < size;) {
    const uint8_t* e = events + offset;
    uint32_t eventSize = EventSize(e, size - offset);
    if (eventSize == 0 || EventStatus(e) == kEndMarker) break;
    if (IsNote(EventStatus(e)) && e[4] <= 127) {
      highest = std::max<int>(highest, e[4]);
      lowest = std::min<int>(lowest, e[4]);
    }
    offset += eventSize;
  }
  KeyRange range;
  if (highest != 0) range.highest = highest;
  if (lowest != 127) range.lowest = lowest;
  return range;
}

// Brackets a change to a pattern's events for the lifetime of the object. If patterns on other
// tracks play the same events, a batch change is used instead of one for a single pattern. The
// choice is stored in batch_, so the destructor ends the kind that was begun even if the sharing
// has changed in between.
EventsChange::EventsChange(Song& song, int16_t pattern)
    : song_(song), batch_(PlayedOnOtherTracks(song, pattern)) {
  if (batch_)
    BeginBatchChange(song_);
  else
    BeginPatternChange(song_, pattern);
}

EventsChange::~EventsChange() {
  if (batch_)
    EndBatchChange(song_);
  else
    EndTrackChange(song_);
}

}  // namespace tessera

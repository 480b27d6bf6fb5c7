/*
 * Manages the table of pattern records, the event blocks they own and the lists of selected
 * patterns. A record's memHandle decides its kind: -1 is free, 0 is a child that shares its
 * parent's events, and above 0 is a parent that owns a block. Making a pattern first secures a
 * track entry and a free record, then fills the record, and only then enters it in the track's
 * list inside a play-change bracket. Moves and deletions change track lists inside such brackets
 * too. Selection is held twice, in a list ended by -1 and as a flag in each record, so both must
 * be changed together.
 */
#include "model/patterns.h"

#include <cstring>

#include "model/events.h"
#include "model/message_ids.h"
#include "model/messages.h"
#include "model/settings_table.h"
#include "model/tracks.h"

namespace tessera {

// Handle and parent link must agree in both tests; a free record, with handle -1, passes neither.
bool IsParent(const PatternRecord& p) { return p.memHandle > 0 && p.parent == -1; }
bool IsChild(const PatternRecord& p) { return p.memHandle == 0 && p.parent >= 0; }

// Leaves start, end and track as they were, so a caller putting the record to use sets them
// itself. A block the record still owns is not freed here.
void InitPatternRecord(Song& song, int16_t pattern, int16_t channel, int16_t inUse,
                       int16_t memHandle, uint8_t* events) {
  PatternRecord& p = song.patterns[pattern];
  p.parent = -1;
  p.name.fill(0);
  // Also writes channel and inUse, so it has to run before the arguments are stored; afterwards it
  // would mark a free record as in use.
  ResetPatternSettings(p);
  p.channel = channel;
  p.inUse = inUse;
  p.memHandle = memHandle;
  p.events = events;
  p.dataSize = 0;
  p.box[0] = -1;
  p.selected = 0;
}

void InitAllPatterns(Song& song) {
  for (int16_t i = 0; i < kPatternCount; ++i) InitPatternRecord(song, i, 0, 0, -1, nullptr);
  song.selection.newCopies.fill(-1);
  song.selection.selectedPatterns.fill(-1);
  song.selection.currentPattern = -1;
}

void FreeAllPatternMemory(Song& song) {
  for (auto& p : song.patterns) {
    // Children have handle 0 and are only detached, so a shared block is freed once, through its
    // parent.
    if (p.memHandle > 0) FreeBlock(p.memHandle);
    if (p.memHandle != -1) {
      p.memHandle = -1;
      p.events = nullptr;
    }
  }
}

int16_t FindFreePattern(const Song& song) {
  for (int16_t i = 0; i < kPatternCount; ++i)
    if (song.patterns[i].memHandle == -1) return i;
  return -1;
}

int CountFreePatterns(const Song& song) {
  int n = 0;
  for (const auto& p : song.patterns) n += p.memHandle == -1;
  return n;
}

// Goes by inUse, while CountFreePatterns goes by the handle, so the two counts are independent
// tests.
int CountUsedPatterns(const Song& song) {
  int n = 0;
  for (const auto& p : song.patterns) n += p.inUse != 0;
  return n;
}

// With links 7 to 3 and 3 to 1, where 1 has no parent, pattern 7 gives 1. A pattern without a
// parent gives itself, and a negative index comes back unchanged.
int16_t RootParent(const Song& song, int16_t pattern) {
  // Bounded so that a damaged chain (a loop) cannot hang the program.
  for (int steps = 0; pattern >= 0 && steps < kPatternCount; ++steps) {
    int16_t parent = song.patterns[pattern].parent;
    if (parent < 0 || parent >= kPatternCount) return pattern;
    pattern = parent;
  }
  return pattern;
}

// Works in place: a link already rewritten leads straight to its root, so later walks through it
// reach the same root in fewer steps.
void FlattenChildChains(Song& song) {
  for (int16_t i = 0; i < kPatternCount; ++i) {
    PatternRecord& p = song.patterns[i];
    if (p.parent >= 0) p.parent = RootParent(song, i);
  }
}

namespace {

void InsertUnderChange(Song& song, int16_t track, int16_t pattern) {
  BeginTrackChange(song, track);
  InsertPatternByTime(song, track, pattern);
  EndTrackChange(song);
}

// The free pattern and track entry that a new pattern on the record track
// takes, or -1 after the message that says why there is none.
int16_t NewPatternSlot(const Song& song) {
  int16_t track = song.selection.recordTrack;
  if (track < 0 || track >= kTrackCount) return -1;
  // Both limits are checked before anything is allocated or written, so a refusal leaves the song
  // as it was.
  if (FirstFreeTrackSlot(song, track) < 0) {
    ShowMessage(msg::kNoPatternEntries, {}, MessageIcon::Warning);
    return -1;
  }
  int16_t pattern = FindFreePattern(song);
  if (pattern < 0) ShowMessage(msg::kNoMorePatterns, {}, MessageIcon::Warning);
  return pattern;
}

uint8_t* PlaceNewPattern(Song& song, int16_t pattern, BlockHandle handle, uint32_t size,
                         int32_t start, int32_t end, bool selectAfter, int16_t* created) {
  int16_t track = song.selection.recordTrack;
  uint8_t* events = BlockAddress(handle);
  // The handle together with the parent link of -1 set here makes the new record a parent that
  // owns the block.
  InitPatternRecord(song, pattern, 0, 1, handle, events);
  PatternRecord& p = song.patterns[pattern];
  p.name = song.tracks[track].name;
  p.start = start;
  p.end = end;
  p.dataSize = int32_t(size);
  p.track = track;
  InsertUnderChange(song, track, pattern);
  if (selectAfter) {
    ClearPatternSelection(song);
    SelectPattern(song, pattern);
  }
  if (created) *created = pattern;
  return events;
}

}  // namespace

uint8_t* NewPattern(Song& song, uint32_t size, int32_t start, int32_t end, bool selectAfter,
                    int16_t* created) {
  // Set first, so that each early return leaves the caller with -1 rather than an old index.
  if (created) *created = -1;
  int16_t pattern = NewPatternSlot(song);
  if (pattern < 0) return nullptr;
  // Allocated only once a slot is certain, so the earlier return has no block to give back.
  BlockHandle handle = AllocBlock(size);
  if (!handle) return nullptr;
  // Until the caller fills it, the block reads as an empty pattern.
  if (size >= kEndMarkerSize) WriteEndMarker(BlockAddress(handle), 0);
  return PlaceNewPattern(song, pattern, handle, size, start, end, selectAfter, created);
}

uint8_t* NewPatternFromBlock(Song& song, BlockHandle handle, uint32_t size, int32_t start,
                             int32_t end, bool selectAfter, int16_t* created) {
  if (created) *created = -1;
  // A handle without an address is turned away before the slot check, so it brings up no message.
  if (!BlockAddress(handle)) return nullptr;
  int16_t pattern = NewPatternSlot(song);
  if (pattern < 0) return nullptr;
  return PlaceNewPattern(song, pattern, handle, size, start, end, selectAfter, created);
}

int16_t CopyPattern(Song& song, int16_t pattern, bool asParent) {
  const PatternRecord& source = song.patterns[pattern];
  int16_t track = source.track;
  if (FirstFreeTrackSlot(song, track) < 0) {
    ShowMessage(msg::kNoPatternEntries, {}, MessageIcon::Warning);
    return -1;
  }
  int16_t copy = FindFreePattern(song);
  if (copy < 0) {
    ShowMessage(msg::kNoMorePatterns, {}, MessageIcon::Warning);
    return -1;
  }
  // A child copy links to the root, never to another child: copying child 7 of parent 3 gives a
  // second child of 3.
  int16_t root = RootParent(song, pattern);
  int16_t handle = 0;
  uint8_t* events = song.patterns[root].events;
  if (asParent) {
    handle = AllocBlock(uint32_t(source.dataSize));
    if (!handle) return -1;
    events = BlockAddress(handle);
    // The bytes come from the root but the count from the source, which relies on a child's
    // dataSize matching its parent's events.
    std::memcpy(events, song.patterns[root].events, size_t(source.dataSize));
  }
  // The record is initialised first, so the child link set below survives.
  InitPatternRecord(song, copy, source.channel, 1, handle, events);
  PatternRecord& p = song.patterns[copy];
  p.parent = asParent ? -1 : root;
  p.name = source.name;
  p.start = source.start;
  p.end = source.end;
  p.dataSize = source.dataSize;
  p.track = track;
  // The rows include channel and inUse, so the source's values replace those passed to
  // InitPatternRecord.
  for (int row = 0; row < kPatternSettingCount; ++row) PatternSetting(p, row) = PatternSetting(source, row);
  InsertUnderChange(song, track, copy);
  // The copy is flagged as selected but listed only in newCopies; AdoptNewCopies later makes that
  // list the selection.
  p.selected = 1;
  ListAppend(song.selection.newCopies, copy);
  if (song.selection.currentPattern >= 0) song.selection.currentPattern = copy;
  return copy;
}

bool MovePatternToTrack(Song& song, int16_t track, int16_t pattern) {
  int16_t oldTrack = song.patterns[pattern].track;
  bool alreadyThere = FindTrackSlot(song, track, pattern) >= 0;
  // Room is checked before the old track is touched. A pattern already on the track needs no spare
  // entry, because its own is removed before it is inserted again.
  if (!alreadyThere && FirstFreeTrackSlot(song, track) < 0) {
    ShowMessage(msg::kNoPatternEntries, {}, MessageIcon::Warning);
    return false;
  }
  if (oldTrack != track && oldTrack >= 0 && oldTrack < kTrackCount) {
    int slot = FindTrackSlot(song, oldTrack, pattern);
    if (slot >= 0) {
      BeginTrackChange(song, oldTrack);
      RemoveTrackEntry(song, oldTrack, slot);
      EndTrackChange(song);
    }
  }
  BeginTrackChange(song, track);
  // On the same track this takes the pattern out and inserts it again, which puts it in its proper
  // place after its start time has changed.
  int slot = FindTrackSlot(song, track, pattern);
  if (slot >= 0) RemoveTrackEntry(song, track, slot);
  InsertPatternByTime(song, track, pattern);
  song.patterns[pattern].track = track;
  EndTrackChange(song);
  return true;
}

bool DeletePattern(Song& song, int16_t pattern) {
  PatternRecord& p = song.patterns[pattern];
  if (p.memHandle == -1) return false;
  bool parent = p.parent == -1 && p.memHandle > 0;
  int16_t heir = -1;
  if (parent) {
    // The child with the lowest index becomes the heir.
    for (int16_t i = 0; i < kPatternCount; ++i)
      if (i != pattern && song.patterns[i].parent == pattern && song.patterns[i].memHandle == 0) {
        heir = i;
        break;
      }
  }
  if (song.selection.openPattern == pattern) {
    // The stored events are the block's, not the editor's working copy.
    p.events = song.edit.formerEvents;
    song.selection.openPattern = -1;
  }
  // Opened while the record still names its track and events, since both the block and the record
  // change below.
  BeginPatternChange(song, pattern);
  // Deleting parent 3 with children 7 and 9 makes 7 the parent, with the block and name of 3, and
  // points 9 at 7. The block itself is neither copied nor freed.
  if (heir >= 0) {
    PatternRecord& h = song.patterns[heir];
    h.parent = -1;
    h.memHandle = p.memHandle;
    h.events = BlockAddress(p.memHandle);
    h.name = p.name;
    for (int16_t i = 0; i < kPatternCount; ++i)
      if (i != heir && song.patterns[i].parent == pattern) song.patterns[i].parent = heir;
  } else if (parent) {
    // Reached only for a parent without children; deleting a child leaves the block with its
    // parent.
    FreeBlock(p.memHandle);
  }
  int16_t track = p.track;
  InitPatternRecord(song, pattern, 0, 0, -1, nullptr);
  if (track >= 0 && track < kTrackCount) {
    int slot = FindTrackSlot(song, track, pattern);
    if (slot >= 0) RemoveTrackEntry(song, track, slot);
  }
  EndTrackChange(song);
  SelectionState& sel = song.selection;
  // Deleting the current pattern drops the whole selection, while deleting another one removes
  // just that pattern from it.
  if (sel.currentPattern == pattern) {
    ClearPatternSelection(song);
  } else {
    ListRemove(sel.selectedPatterns, pattern);
  }
  ListRemove(sel.newCopies, pattern);
  if (song.format0Pattern == pattern) song.format0Pattern = -1;
  return heir >= 0;
}

int ListLength(const PatternList& list) {
  int n = 0;
  while (n < kPatternCount && list[n] != -1) ++n;
  return n;
}

bool ListContains(const PatternList& list, int16_t pattern) {
  for (int i = 0; i < kPatternCount && list[i] != -1; ++i)
    if (list[i] == pattern) return true;
  return false;
}

// Duplicates are not checked here. With 499 entries the new one goes to index 499 and the end mark
// to 500, the array's last element.
bool ListAppend(PatternList& list, int16_t pattern) {
  int n = ListLength(list);
  if (n >= kPatternCount) return false;
  list[n] = pattern;
  list[n + 1] = -1;
  return true;
}

// Closes the gaps in place, then clears the tail up to the old end mark. Removing 7 from 4, 7, 9
// first gives 4, 9, 9 and then 4, 9.
void ListRemove(PatternList& list, int16_t pattern) {
  int out = 0;
  for (int i = 0; i < kPatternCount && list[i] != -1; ++i)
    if (list[i] != pattern) list[out++] = list[i];
  while (out <= kPatternCount && list[out] != -1) list[out++] = -1;
}

void SelectPattern(Song& song, int16_t pattern) {
  SelectionState& sel = song.selection;
  if (ListContains(sel.selectedPatterns, pattern)) return;
  if (!ListAppend(sel.selectedPatterns, pattern)) return;
  song.patterns[pattern].selected = 1;
  // The current pattern is the head of the list, not the latest addition: selecting 4 and then 7
  // keeps 4 current.
  sel.currentPattern = sel.selectedPatterns[0];
}

void DeselectPattern(Song& song, int16_t pattern) {
  SelectionState& sel = song.selection;
  ListRemove(sel.selectedPatterns, pattern);
  song.patterns[pattern].selected = 0;
  // An emptied list has -1 at its head, so the current pattern becomes -1 without a special case.
  sel.currentPattern = sel.selectedPatterns[0];
}

void ClearPatternSelection(Song& song) {
  SelectionState& sel = song.selection;
  // The flags are cleared before the list is wiped, because the list tells which records carry
  // them.
  for (int i = 0; i < kPatternCount && sel.selectedPatterns[i] != -1; ++i)
    song.patterns[sel.selectedPatterns[i]].selected = 0;
  sel.selectedPatterns.fill(-1);
  sel.currentPattern = -1;
}

void AdoptNewCopies(Song& song) {
  SelectionState& sel = song.selection;
  // Must come before the new flags are set, or a copy that was also in the old selection would
  // lose its flag.
  ClearPatternSelection(song);
  sel.selectedPatterns = sel.newCopies;
  for (int i = 0; i < kPatternCount && sel.selectedPatterns[i] != -1; ++i)
    song.patterns[sel.selectedPatterns[i]].selected = 1;
  sel.currentPattern = sel.selectedPatterns[0];
  sel.newCopies.fill(-1);
}

namespace {

// The first selected pattern for which better(candidate, best) never holds
// against a later one: ties keep list order.
template <typename Better>
int16_t PickSelected(const Song& song, Better better) {
  const PatternList& list = song.selection.selectedPatterns;
  // Stays -1 when nothing is selected.
  int16_t best = -1;
  for (int i = 0; i < kPatternCount && list[i] != -1; ++i)
    if (best < 0 || better(song.patterns[list[i]], song.patterns[best])) best = list[i];
  return best;
}

}  // namespace

// For starts of 960, 480 and 480 the second pattern is returned, as the third is not strictly
// earlier.
int16_t EarliestSelectedPattern(const Song& song) {
  return PickSelected(song, [](const PatternRecord& a, const PatternRecord& b) { return a.start < b.start; });
}
int16_t TopmostSelectedPattern(const Song& song) {
  return PickSelected(song, [](const PatternRecord& a, const PatternRecord& b) { return a.track < b.track; });
}
int16_t BottommostSelectedPattern(const Song& song) {
  return PickSelected(song, [](const PatternRecord& a, const PatternRecord& b) { return a.track > b.track; });
}

}  // namespace tessera

/*
 * Saves parts of a song and puts them back on undo or redo. The Take methods build a snapshot in
 * one memory block and push it on the undo stack; Undo and Redo both run Restore, with the stacks
 * swapped. Restore first snapshots the present state for the other stack, then copies the saved
 * state back. Song snapshots hold whole tables but only the events of touched patterns, so block
 * handles and event pointers are repaired after the copy. A command takes its snapshot before
 * changing the song and records the patterns it created afterwards.
 */
#include "model/undo.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "model/patterns.h"
#include "model/play_change.h"
#include "model/song.h"

namespace tessera {
namespace {

using TrackTable = decltype(Song::tracks);
using PatternTable = decltype(Song::patterns);
// Snapshots copy both tables as raw bytes, which is only defined for trivially copyable types; a
// std::string member in a record would break that.
static_assert(std::is_trivially_copyable_v<TrackTable>);
static_assert(std::is_trivially_copyable_v<PatternTable>);
// The tables come first in a song snapshot's block, so this is also the offset of the first saved
// events.
constexpr uint32_t kTablesSize = uint32_t(sizeof(TrackTable) + sizeof(PatternTable));

bool Contains(const std::vector<int16_t>& list, int16_t pattern) {
  return std::find(list.begin(), list.end(), pattern) != list.end();
}

// Uniqueness matters beyond saving space: RestoreSongSnapshot frees blocks by walking the touched
// list, and a pattern listed twice would have its block freed twice.
void AddOnce(std::vector<int16_t>& list, int16_t pattern) {
  if (pattern >= 0 && pattern < kPatternCount && !Contains(list, pattern)) list.push_back(pattern);
}

// A memHandle of 0 marks a child that plays its root's block and -1 a record not in use, so
// neither has a block to save or free.
bool OwnsBlock(const PatternRecord& p) { return p.parent == -1 && p.memHandle > 0; }

// The listed patterns of a scope.
std::vector<int16_t> ListedPatterns(const Song& song, UndoScope scope) {
  std::vector<int16_t> listed;
  auto addTrack = [&](int16_t track) {
    for (int16_t p : song.tracks[size_t(track)].patterns) {
      if (p == -1) break;
      AddOnce(listed, p);
    }
  };
  switch (scope) {
    case UndoScope::None:
      break;
    case UndoScope::Selected:
      for (int i = 0; i < kPatternCount && song.selection.selectedPatterns[i] != -1; ++i)
        AddOnce(listed, song.selection.selectedPatterns[i]);
      break;
    case UndoScope::CurrentTrack:
      if (song.selection.currentTrack >= 0 && song.selection.currentTrack < kTrackCount)
        addTrack(song.selection.currentTrack);
      break;
    case UndoScope::AllTracks:
      for (int16_t t = 0; t < kTrackCount; ++t)
        if (song.tracks[size_t(t)].inUse) addTrack(t);
      break;
  }
  return listed;
}

// Adds the root parent of every listed child (an edit of a child changes its
// parent's events) and every child of a listed parent (a heir, should the
// parent be deleted, takes over its block).
void AddRootsAndChildren(const Song& song, std::vector<int16_t>& touched) {
  // The count is fixed first because AddOnce appends roots to the same vector while the loop runs.
  // Roots must be in before the second loop, which then also finds siblings: if 5 and 7 are
  // children of 2, listing 5 adds 2 and then 7.
  size_t listed = touched.size();
  for (size_t k = 0; k < listed; ++k) {
    int16_t p = touched[k];
    if (song.patterns[size_t(p)].memHandle == 0) AddOnce(touched, RootParent(song, p));
  }
  for (int16_t i = 0; i < kPatternCount; ++i) {
    const PatternRecord& q = song.patterns[size_t(i)];
    if (q.memHandle != 0 || Contains(touched, i)) continue;
    if (Contains(touched, RootParent(song, i))) touched.push_back(i);
  }
}

// The stored events of a block-owning pattern: the block itself, also while
// the pattern is open (the edit buffer has an event-level history of its own).
const uint8_t* BlockEvents(const PatternRecord& p, uint32_t* size) {
  const uint8_t* events = BlockAddress(p.memHandle);
  *size = std::min(uint32_t(std::max<int32_t>(p.dataSize, 0)), BlockSize(p.memHandle));
  return events;
}

// Works in two passes: the first lays out the events behind the tables and sums the size, the
// second copies. With events of 300 and 120 bytes, the offsets are kTablesSize and kTablesSize +
// 300. When it returns false, s.block is still 0 and the caller has nothing to free.
bool BuildSongSnapshot(const Song& song, UndoStore::Snapshot& s) {
  uint64_t total = kTablesSize;
  s.eventOffsets.assign(s.touched.size(), -1);
  s.eventSizes.assign(s.touched.size(), 0);
  for (size_t k = 0; k < s.touched.size(); ++k) {
    const PatternRecord& p = song.patterns[size_t(s.touched[k])];
    if (!OwnsBlock(p)) continue;
    uint32_t size = 0;
    // The offset stays -1, which the copy pass and the restore both read as no saved events.
    if (!BlockEvents(p, &size)) continue;
    s.eventOffsets[k] = int64_t(total);
    s.eventSizes[k] = int32_t(size);
    total += size;
  }
  // The sum is kept in 64 bits so that it can be compared here before the cast to a 32-bit block
  // size could cut it off.
  if (total > UINT32_MAX) return false;
  s.block = AllocBlock(uint32_t(total));
  if (!s.block) return false;
  s.size = uint32_t(total);
  uint8_t* out = BlockAddress(s.block);
  std::memcpy(out, song.tracks.data(), sizeof(TrackTable));
  std::memcpy(out + sizeof(TrackTable), song.patterns.data(), sizeof(PatternTable));
  for (size_t k = 0; k < s.touched.size(); ++k) {
    if (s.eventOffsets[k] < 0) continue;
    uint32_t size = 0;
    const uint8_t* events = BlockEvents(song.patterns[size_t(s.touched[k])], &size);
    std::memcpy(out + s.eventOffsets[k], events, size);
  }
  s.selectedPatterns.clear();
  for (int i = 0; i < kPatternCount && song.selection.selectedPatterns[i] != -1; ++i)
    s.selectedPatterns.push_back(song.selection.selectedPatterns[i]);
  s.currentTrack = song.selection.currentTrack;
  return true;
}

// Allocates first, then frees the present blocks, copies the tables over and repairs the handles
// in them. After the allocation loop nothing here can fail, so the song is not left half restored.
bool RestoreSongSnapshot(Song& song, const UndoStore::Snapshot& s) {
  const uint8_t* in = BlockAddress(s.block);
  const auto* oldPatterns = reinterpret_cast<const PatternRecord*>(in + sizeof(TrackTable));
  // Every block first, so that a shortage changes nothing.
  std::vector<BlockHandle> blocks(s.touched.size(), 0);
  for (size_t k = 0; k < s.touched.size(); ++k) {
    // Ownership is read from the saved pattern table, since the song's own table still describes
    // the present state.
    if (s.eventOffsets[k] < 0 || !OwnsBlock(oldPatterns[s.touched[k]])) continue;
    blocks[k] = AllocBlock(uint32_t(s.eventSizes[k]));
    if (!blocks[k]) {
      // Gives back the blocks obtained so far; the song itself is still untouched.
      for (BlockHandle b : blocks) FreeBlock(b);
      return false;
    }
    std::memcpy(BlockAddress(blocks[k]), in + s.eventOffsets[k], size_t(s.eventSizes[k]));
  }

  BeginBatchChange(song);
  // Patterns the snapshot does not own kept their events since it was taken,
  // though an undo or redo in between may have moved them to a new block.
  struct Memory {
    int16_t memHandle;
    uint8_t* events;
    int32_t dataSize;
  };
  // Remembers the present handles and pointers, because copying the saved pattern table overwrites
  // them.
  std::vector<Memory> now(kPatternCount);
  for (int i = 0; i < kPatternCount; ++i) {
    const PatternRecord& p = song.patterns[size_t(i)];
    now[size_t(i)] = {p.memHandle, p.events, p.dataSize};
  }
  // Must run before the tables are copied: the present table is where the handles of these blocks
  // are found, and overwriting it first would leak them.
  for (int16_t p : s.touched)
    if (OwnsBlock(song.patterns[size_t(p)])) FreeBlock(song.patterns[size_t(p)].memHandle);
  std::memcpy(song.tracks.data(), in, sizeof(TrackTable));
  std::memcpy(song.patterns.data(), in + sizeof(TrackTable), sizeof(PatternTable));
  for (int16_t i = 0; i < kPatternCount; ++i) {
    PatternRecord& p = song.patterns[size_t(i)];
    // Only patterns that exist both in the snapshot and now keep their present block. If untouched
    // pattern 9 was saved with handle 12 and has since moved to 20, it keeps 20, as 12 may be
    // gone.
    if (Contains(s.touched, i) || p.memHandle == -1 || now[size_t(i)].memHandle == -1) continue;
    p.memHandle = now[size_t(i)].memHandle;
    p.events = now[size_t(i)].events;
    p.dataSize = now[size_t(i)].dataSize;
  }
  for (size_t k = 0; k < s.touched.size(); ++k) {
    PatternRecord& p = song.patterns[size_t(s.touched[k])];
    if (!OwnsBlock(p)) continue;
    // The saved record still names the block of its own time, which may have been freed since, so
    // handle, pointer and size are replaced together.
    p.memHandle = blocks[k];
    p.events = blocks[k] ? BlockAddress(blocks[k]) : nullptr;
    p.dataSize = s.eventSizes[k];
    if (!blocks[k]) p.memHandle = -1;  // a parent without stored events cannot be restored
  }
  // Every child plays its root's events, wherever the root's block now is.
  for (int16_t i = 0; i < kPatternCount; ++i) {
    PatternRecord& c = song.patterns[size_t(i)];
    // Runs after the roots have their final handles and pointers; any earlier, children would copy
    // stale addresses.
    if (c.memHandle != 0) continue;
    const PatternRecord& root = song.patterns[size_t(RootParent(song, i))];
    c.events = root.events;
    c.dataSize = root.dataSize;
  }
  if (song.selection.openPattern >= 0 &&
      song.patterns[size_t(song.selection.openPattern)].memHandle == -1)
    song.selection.openPattern = -1;
  EndBatchChange(song);

  SelectionState& sel = song.selection;
  sel.selectedPatterns.fill(-1);
  std::copy(s.selectedPatterns.begin(), s.selectedPatterns.end(), sel.selectedPatterns.begin());
  // With an empty saved selection the fill leaves -1 in the first place, so no pattern is current.
  sel.currentPattern = sel.selectedPatterns[0];
  sel.currentTrack = s.currentTrack;
  // The recorder listens on the record track's port and channel, which the
  // restored track table may have put back.
  if (sel.recordTrack >= 0 && sel.recordTrack < kTrackCount) {
    const TrackRecord& record = song.tracks[size_t(sel.recordTrack)];
    // Must stay the same mapping as in SetRecordTrack: counted from 0, with 255 for no channel.
    sel.recordChannel = record.channel > 0 ? uint8_t(record.channel - 1) : 255;
    sel.recordPort = record.port;
  }
  return true;
}

bool BuildEventSnapshot(const Song& song, const std::vector<uint32_t>* selected,
                        UndoStore::Snapshot& s) {
  int16_t open = song.selection.openPattern;
  if (open < 0) return false;
  s.pattern = open;
  uint32_t size = song.edit.endOffset;
  s.block = AllocBlock(size);
  if (!s.block) return false;
  s.size = size;
  std::memcpy(BlockAddress(s.block), song.edit.buffer.get(), size);
  s.selectedOffsets = selected ? *selected : std::vector<uint32_t>{};
  return true;
}

// Writes into the edit buffer, so s.pattern must be the open pattern; Restore checks this before
// calling.
void RestoreEventSnapshot(Song& song, const UndoStore::Snapshot& s,
                          std::vector<uint32_t>* selected) {
  BeginPatternChange(song, s.pattern);
  std::memcpy(song.edit.buffer.get(), BlockAddress(s.block), s.size);
  song.edit.endOffset = s.size;
  EndTrackChange(song);
  if (selected) *selected = s.selectedOffsets;
}

bool BuildConductorSnapshot(const Song& song, ConductorListId id, UndoStore::Snapshot& s) {
  const ConductorList& list = song.conductor.List(id);
  size_t cap = size_t(list.capacity);
  s.list = id;
  // Takes 7 bytes per entry: 4 for the time, 2 for the value and 1 for the selected flag. With a
  // capacity of 100 that is 700 bytes, with times at 0, values at 400 and flags at 600.
  // RestoreConductorSnapshot relies on the same offsets.
  s.size = uint32_t(cap * (sizeof(int32_t) + sizeof(int16_t) + 1));
  s.block = AllocBlock(s.size);
  if (!s.block) return false;
  uint8_t* out = BlockAddress(s.block);
  std::memcpy(out, list.times.data(), cap * sizeof(int32_t));
  std::memcpy(out + cap * 4, list.values.data(), cap * sizeof(int16_t));
  std::memcpy(out + cap * 6, list.selected.data(), cap);
  s.selectedIndices = list.selectedIndices;
  return true;
}

void RestoreConductorSnapshot(Song& song, const UndoStore::Snapshot& s) {
  ConductorList& list = song.conductor.List(s.list);
  size_t cap = size_t(list.capacity);
  const uint8_t* in = BlockAddress(s.block);
  BeginConductorChange(song);
  std::memcpy(list.times.data(), in, cap * sizeof(int32_t));
  std::memcpy(list.values.data(), in + cap * 4, cap * sizeof(int16_t));
  EndConductorChange(song);
  std::memcpy(list.selected.data(), in + cap * 6, cap);
  list.selectedIndices = s.selectedIndices;
}

// Snapshot has no destructor that frees its block, so whoever discards one must call this, and
// must also subtract its size from bytes_ if it was on a stack.
void FreeSnapshot(UndoStore::Snapshot& s) {
  FreeBlock(s.block);
  s.block = 0;
}

}  // namespace

UndoStore::~UndoStore() { Clear(); }

void UndoStore::SetLevels(int levels) {
  levels_ = std::clamp(levels, kMinUndoLevels, kMaxUndoLevels);
  Trim();
}

void UndoStore::SetByteLimit(size_t bytes) {
  byteLimit_ = bytes;
  Trim();
}

// Takes over the snapshot's block. Trim runs at once, so a new redo level may itself be dropped
// when the byte limit is exceeded and an undo level exists.
bool UndoStore::Push(std::deque<Snapshot>& stack, Snapshot&& snapshot) {
  bytes_ += snapshot.size;
  stack.push_back(std::move(snapshot));
  Trim();
  return true;
}

// Keeps the newest Undo always; drops the oldest levels past the level count
// and then past the byte limit.
void UndoStore::Trim() {
  auto drop = [this](std::deque<Snapshot>& stack) {
    bytes_ -= stack.front().size;
    FreeSnapshot(stack.front());
    stack.pop_front();
  };
  while (int(undo_.size()) > levels_) drop(undo_);
  while (int(redo_.size()) > levels_) drop(redo_);
  // Old undo levels go first, then redo levels, and the last remaining snapshot stays even if it
  // alone is too large. With a limit of 100, undo sizes 60 and 50 and a redo of 30, dropping the
  // 60 leaves 80 and ends the loop.
  while (bytes_ > byteLimit_) {
    if (undo_.size() > 1)
      drop(undo_);
    else if (!redo_.empty() && undo_.size() + redo_.size() > 1)
      drop(redo_);
    else
      break;
  }
}

void UndoStore::ClearUndo() {
  for (Snapshot& s : undo_) {
    bytes_ -= s.size;
    FreeSnapshot(s);
  }
  undo_.clear();
}

void UndoStore::ClearRedo() {
  for (Snapshot& s : redo_) {
    bytes_ -= s.size;
    FreeSnapshot(s);
  }
  redo_.clear();
}

bool UndoStore::TakeSongUndo(Song& song, UndoScope scope) {
  ++song.selection.modifiedCount;
  // Redo levels lead on from the state the new command is about to change. Dropping them first
  // also frees their memory before the new snapshot asks for its own.
  ClearRedo();
  Snapshot s;
  s.kind = UndoKind::Song;
  s.scope = scope;
  s.touched = ListedPatterns(song, scope);
  AddRootsAndChildren(song, s.touched);
  if (!BuildSongSnapshot(song, s)) {
    ClearAllocFailed();
    Clear();
    return false;
  }
  return Push(undo_, std::move(s));
}

bool UndoStore::TakeEventUndo(Song& song, const std::vector<uint32_t>* selectedOffsets) {
  ++song.selection.modifiedCount;
  ClearRedo();
  Snapshot s;
  s.kind = UndoKind::Event;
  if (!BuildEventSnapshot(song, selectedOffsets, s)) {
    ClearAllocFailed();
    Clear();
    return false;
  }
  return Push(undo_, std::move(s));
}

bool UndoStore::TakeConductorUndo(Song& song, ConductorListId list) {
  ++song.selection.modifiedCount;
  ClearRedo();
  Snapshot s;
  s.kind = UndoKind::Conductor;
  if (!BuildConductorSnapshot(song, list, s)) {
    ClearAllocFailed();
    Clear();
    return false;
  }
  return Push(undo_, std::move(s));
}

void UndoStore::RecordCreatedPatterns(const Song& song) {
  for (int i = 0; i < kPatternCount && song.selection.selectedPatterns[i] != -1; ++i)
    RecordCreatedPattern(song.selection.selectedPatterns[i]);
}

void UndoStore::RecordCreatedPattern(int16_t pattern) {
  // Created patterns belong to the command that took the newest undo, so without a song snapshot
  // on top there is nothing to add them to.
  if (undo_.empty() || undo_.back().kind != UndoKind::Song) return;
  Snapshot& s = undo_.back();
  if (pattern < 0 || pattern >= kPatternCount || Contains(s.touched, pattern)) return;
  // The three lists run in parallel by index and must grow together. The -1 says that no events
  // were saved, yet being listed makes the restore free whatever block the pattern owns by then.
  s.touched.push_back(pattern);
  s.eventOffsets.push_back(-1);
  s.eventSizes.push_back(0);
}

void UndoStore::RecordHeirs(const Song& song) {
  if (undo_.empty() || undo_.back().kind != UndoKind::Song) return;
  // Works on a copy because AddRootsAndChildren only appends: entries past the old length are the
  // new ones, and RecordCreatedPattern adds them with matching offsets and sizes.
  std::vector<int16_t> touched = undo_.back().touched;
  AddRootsAndChildren(song, touched);
  for (size_t k = undo_.back().touched.size(); k < touched.size(); ++k)
    RecordCreatedPattern(touched[k]);
}

bool UndoStore::UndoExists(UndoKind kind) const {
  return !undo_.empty() && undo_.back().kind == kind;
}

bool UndoStore::RedoExists(UndoKind kind) const {
  return !redo_.empty() && redo_.back().kind == kind;
}

UndoResult UndoStore::Undo(Song& song, UndoKind kind, std::vector<uint32_t>* selectedOffsets) {
  UndoResult result = Restore(song, kind, undo_, redo_, selectedOffsets);
  // The count moves only when something was restored: a command takes it from 0 to 1, its undo
  // back to 0 and a redo to 1 again.
  if (result == UndoResult::Restored) --song.selection.modifiedCount;
  return result;
}

UndoResult UndoStore::Redo(Song& song, UndoKind kind, std::vector<uint32_t>* selectedOffsets) {
  UndoResult result = Restore(song, kind, redo_, undo_, selectedOffsets);
  if (result == UndoResult::Restored) ++song.selection.modifiedCount;
  return result;
}

// Takes the opposite snapshot of the same things, then restores; either
// failing for memory leaves the song and both histories as they were.
UndoResult UndoStore::Restore(Song& song, UndoKind kind, std::deque<Snapshot>& from,
                              std::deque<Snapshot>& to, std::vector<uint32_t>* selectedOffsets) {
  // Only the newest snapshot counts. An event snapshot on top makes a song undo return Nothing,
  // even if a song snapshot lies below, because levels must be undone in order.
  if (from.empty() || from.back().kind != kind) return UndoResult::Nothing;
  Snapshot& s = from.back();
  Snapshot opposite;
  opposite.kind = kind;
  opposite.scope = s.scope;
  opposite.list = s.list;
  bool built = false;
  switch (kind) {
    case UndoKind::Song:
      // Song restores replace blocks and tables but not the edit buffer, so they are refused while
      // a pattern is open.
      if (song.selection.openPattern >= 0) return UndoResult::Nothing;
      // Starting from the same list saves the events of patterns the command created, which the
      // restore is about to free. Roots and children are added again because the families may have
      // changed since.
      opposite.touched = s.touched;
      AddRootsAndChildren(song, opposite.touched);
      built = BuildSongSnapshot(song, opposite);
      break;
    case UndoKind::Event:
      if (song.selection.openPattern != s.pattern) return UndoResult::Nothing;
      // Here selectedOffsets is still the present selection, saved for the way back;
      // RestoreEventSnapshot later overwrites it with the old one.
      built = BuildEventSnapshot(song, selectedOffsets, opposite);
      break;
    case UndoKind::Conductor:
      built = BuildConductorSnapshot(song, s.list, opposite);
      break;
  }
  if (!built) {
    ClearAllocFailed();
    return UndoResult::OutOfMemory;
  }
  switch (kind) {
    case UndoKind::Song:
      if (!RestoreSongSnapshot(song, s)) {
        ClearAllocFailed();
        // The opposite snapshot is on no stack yet, so its block would leak if it were not freed
        // here.
        FreeSnapshot(opposite);
        return UndoResult::OutOfMemory;
      }
      break;
    case UndoKind::Event:
      RestoreEventSnapshot(song, s, selectedOffsets);
      break;
    case UndoKind::Conductor:
      RestoreConductorSnapshot(song, s);
      break;
  }
  // s refers to an element of from, so its size and block are dealt with before pop_back. Push
  // comes last so that Trim no longer counts the snapshot just used.
  bytes_ -= s.size;
  FreeSnapshot(s);
  from.pop_back();
  Push(to, std::move(opposite));
  return UndoResult::Restored;
}

}  // namespace tessera

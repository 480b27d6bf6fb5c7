/*
 * Edits the song's tracks and the placement of its patterns: adding, copying and deleting tracks,
 * opening or closing time between the locators, and changing a pattern's bounds. A pattern either
 * owns a block of events or shares the block of its root parent, so the locator commands detach a
 * pattern before they move events for that placement alone. The track and locator commands refuse
 * before they take their undo snapshot, and changes to records run between matching begin and end
 * calls.
 */
#include "editing/track_commands.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "editing/edit_workers.h"
#include "editing/range_delete.h"
#include "model/conductor.h"
#include "model/events.h"
#include "model/memory.h"
#include "model/message_ids.h"
#include "model/messages.h"
#include "model/musical_time.h"
#include "model/pattern_memory.h"
#include "model/patterns.h"
#include "model/song.h"
#include "model/timebase_scaling.h"
#include "model/tracks.h"

namespace tessera::editing {
namespace {

int16_t FirstFreeRow(const Song& song) {
  for (int16_t row = 0; row < kTrackCount; ++row)
    if (!song.tracks[size_t(row)].inUse) return row;
  return -1;
}

// A handle of -1 marks a free record, 0 a pattern that shares its root's events, and any other
// value a pattern with a block of its own.
bool InUse(const PatternRecord& p) { return p.memHandle != -1; }

// Adds `shift` to the time of every event at `from` or later; the events
// after a point in time are a run at the end, so the order stays.
void ShiftEventsFrom(Song& song, int16_t pattern, int64_t from, int64_t shift) {
  PatternWalk w = MakeWalk(song, pattern, nullptr);
  EventsChange change(song, pattern);
  w.ForEach([&](uint32_t, uint8_t* e, uint32_t) {
    int64_t t = EventTime(e);
    // The sum is signed and 64 bits wide, so a shift past the start stops at 0 instead of wrapping
    // in the unsigned event time.
    if (t >= from) SetEventTime(e, uint32_t(std::max<int64_t>(0, t + shift)));
  });
}

// A copy of the root's events in a new block.
BlockHandle CopyOfRootEvents(Song& song, int16_t root) {
  const PatternRecord& r = song.patterns[size_t(root)];
  uint32_t size = PatternEventsSize(song, root);
  BlockHandle handle = AllocBlock(size);
  if (!handle) {
    // The caller learns of the failure from the 0 returned.
    ClearAllocFailed();
    return 0;
  }
  std::memcpy(BlockAddress(handle), r.events, size);
  return handle;
}

}  // namespace

int16_t AddTrack(Song& song) {
  int16_t row = FirstFreeRow(song);
  if (row < 0) {
    ShowMessage(msg::kNoMoreTracks, "Add Track", MessageIcon::Information);
    return -1;
  }
  song.undo.TakeSongUndo(song, UndoScope::CurrentTrack);
  // One channel above the track in the row before, held at 16: after a track on channel 16 the new
  // one is on 16 too.
  int16_t channel = row == 0 ? 1 : int16_t(std::min(song.tracks[size_t(row - 1)].channel + 1, 16));
  BeginTrackChange(song, row);
  InitTrackRecord(song, row, channel, 1);
  EndTrackChange(song);
  SetCurrentTrack(song, row);
  return row;
}

int16_t CopyTrack(Song& song) {
  int16_t current = song.selection.currentTrack;
  if (current < 0 || current >= kTrackCount || !song.tracks[size_t(current)].inUse) {
    ShowMessage(msg::kSelectTrack, "Copy Track", MessageIcon::Information);
    return -1;
  }
  int16_t row = FirstFreeRow(song);
  if (row < 0) {
    ShowMessage(msg::kNoMoreTracks, "Copy Track", MessageIcon::Information);
    return -1;
  }
  song.undo.TakeSongUndo(song, UndoScope::AllTracks);
  BeginTrackChange(song, row);
  song.tracks[size_t(row)] = song.tracks[size_t(current)];
  // The record was copied whole, so the source's pattern numbers must go, or two tracks would list
  // the same patterns. The copies are added one by one below.
  song.tracks[size_t(row)].patterns.fill(-1);
  song.tracks[size_t(row)].record = 0;
  EndTrackChange(song);
  SetCurrentTrack(song, row);
  std::vector<int16_t> sources;
  for (int16_t p : song.tracks[size_t(current)].patterns) {
    if (p == -1) break;
    sources.push_back(p);
  }
  // Emptied first, so that the test of the first entry below reflects this command alone.
  song.selection.newCopies.fill(-1);
  for (int16_t p : sources) {
    int16_t copy = CopyPattern(song, p, song.prefs.copyPatternsAsParents);
    if (copy < 0) break;
    if (!MovePatternToTrack(song, row, copy)) break;
  }
  if (song.selection.newCopies[0] != -1) {
    AdoptNewCopies(song);
    song.undo.RecordCreatedPatterns(song);
  }
  return row;
}

bool DeleteTrack(Song& song) {
  int16_t row = song.selection.currentTrack;
  int16_t open = song.selection.openPattern;
  if (open >= 0 && song.patterns[size_t(open)].track == row) {
    ShowMessage(msg::kMayNotDeleteTrack, {}, MessageIcon::Information);
    return false;
  }
  if (row < 0 || row >= kTrackCount || !song.tracks[size_t(row)].inUse) {
    ShowMessage(msg::kSelectTrack, "Delete Track", MessageIcon::Information);
    return false;
  }
  song.undo.TakeSongUndo(song, UndoScope::CurrentTrack);
  song.undo.RecordHeirs(song);
  // Collected before any deletion, so that the loop does not walk the track's list while patterns
  // are being removed.
  std::vector<int16_t> patterns;
  for (int16_t p : song.tracks[size_t(row)].patterns) {
    if (p == -1) break;
    patterns.push_back(p);
  }
  for (int16_t p : patterns) DeletePattern(song, p);
  BeginBatchChange(song);
  // Closes the gap by moving each later track up one row. A pattern stores its track's number as
  // well, so it is rewritten along with the row: after deleting row 2, the patterns of row 3
  // belong to row 2.
  for (int16_t r = row; r + 1 < kTrackCount; ++r) {
    song.tracks[size_t(r)] = song.tracks[size_t(r + 1)];
    for (int16_t p : song.tracks[size_t(r)].patterns) {
      if (p == -1) break;
      song.patterns[size_t(p)].track = r;
    }
  }
  // The last row has been copied upward, so it is cleared to keep that track from appearing twice.
  InitTrackRecord(song, kTrackCount - 1, 0, 0);
  SelectionState& sel = song.selection;
  // The recording track keeps its identity, not its row number: with row 2 deleted, 5 becomes 4.
  if (sel.recordTrack == row)
    sel.recordTrack = -1;
  else if (sel.recordTrack > row)
    --sel.recordTrack;
  EndBatchChange(song);
  // The same row now holds the track that followed; when there was none, no track is current.
  SetCurrentTrack(song, song.tracks[size_t(row)].inUse ? row : -1);
  return true;
}

bool DeleteAllTracks(Song& song) {
  // Any open pattern blocks this command, whereas DeleteTrack refuses only when the open pattern
  // is on the track being deleted.
  if (song.selection.openPattern >= 0) {
    ShowMessage(msg::kMayNotDeleteTrack, {}, MessageIcon::Information);
    return false;
  }
  song.undo.TakeSongUndo(song, UndoScope::AllTracks);
  BeginBatchChange(song);
  for (int16_t row = 0; row < kTrackCount; ++row) InitTrackRecord(song, row, 0, 0);
  FreeAllPatternMemory(song);
  InitAllPatterns(song);
  EndBatchChange(song);
  ClearPatternSelection(song);
  SetCurrentTrack(song, -1);
  song.selection.recordTrack = -1;
  song.format0Pattern = -1;
  return true;
}

// Gives a pattern events that no other pattern shares. A sharing pattern receives a copy of its
// root's block. An owner keeps its block, and the patterns sharing it go over to a copy owned by
// one of them, the heir. False means the record is free or memory ran out, and nothing has changed
// then.
bool DetachPattern(Song& song, int16_t pattern) {
  PatternRecord& p = song.patterns[size_t(pattern)];
  if (!InUse(p)) return false;
  if (p.memHandle == 0) {
    int16_t root = RootParent(song, pattern);
    BlockHandle handle = CopyOfRootEvents(song, root);
    if (!handle) return false;
    EventsChange change(song, pattern);
    // Patterns that name this one as parent would now lead to its private copy. Naming the root
    // instead keeps them on the shared events, whose address stays the same.
    for (PatternRecord& q : song.patterns)
      if (q.memHandle == 0 && q.parent == pattern) q.parent = root;
    p.parent = -1;
    p.memHandle = handle;
    p.events = BlockAddress(handle);
    p.dataSize = int32_t(BlockSize(handle));
    return true;
  }
  int16_t heir = -1;
  for (int16_t i = 0; i < kPatternCount && heir < 0; ++i)
    if (i != pattern && song.patterns[size_t(i)].memHandle == 0 && RootParent(song, i) == pattern)
      heir = i;
  // Nobody shares the block, so it is private already.
  if (heir < 0) return true;
  BlockHandle handle = CopyOfRootEvents(song, pattern);
  if (!handle) return false;
  BeginBatchChange(song);
  PatternRecord& h = song.patterns[size_t(heir)];
  for (int16_t i = 0; i < kPatternCount; ++i) {
    PatternRecord& q = song.patterns[size_t(i)];
    if (i == heir || q.memHandle != 0 || RootParent(song, i) != pattern) continue;
    q.parent = heir;
    // A sharing pattern holds the block's address itself, so changing its parent alone would leave
    // it on the old events.
    q.events = BlockAddress(handle);
  }
  h.parent = -1;
  h.memHandle = handle;
  h.events = BlockAddress(handle);
  h.dataSize = int32_t(BlockSize(handle));
  EndBatchChange(song);
  return true;
}

// Opens a gap as long as the locator span at the left locator. Patterns starting there or later
// move; one that crosses it grows. With locators 768 and 1536, a pattern at 384 to 1152 ends at
// 1920, and its events from tick 384 on move 768 later.
bool InsertBetweenLocators(Song& song) {
  int32_t left = song.settings.leftLocator, right = song.settings.rightLocator;
  if (left >= right || song.selection.openPattern >= 0) return false;
  int64_t w = int64_t(right) - left;
  // Every pattern is checked before the first change, so a refusal leaves the song as it was.
  for (const PatternRecord& p : song.patterns) {
    if (!InUse(p)) continue;
    bool moves = p.start >= left, straddles = p.start < left && left < p.end;
    if ((moves || straddles) && p.end + w > int64_t(kMaxScaledPosition)) {
      ShowMessage(msg::kEventTimeTooLate, "Insert Between Locators", MessageIcon::Error);
      return false;
    }
  }
  song.undo.TakeSongUndo(song, UndoScope::AllTracks);
  song.undo.RecordHeirs(song);
  BeginBatchChange(song);
  for (int16_t i = 0; i < kPatternCount; ++i) {
    PatternRecord& p = song.patterns[size_t(i)];
    if (!InUse(p)) continue;
    if (p.start >= left) {
      p.start += int32_t(w);
      p.end += int32_t(w);
    } else if (left < p.end) {
      // Without its own events, the shift would also be heard in every other placement of the same
      // music.
      if (!DetachPattern(song, i)) continue;
      p.end += int32_t(w);
      ShiftEventsFrom(song, i, int64_t(left) - p.start, w);
    }
  }
  EndBatchChange(song);
  return true;
}

// Removes the time between the locators and closes the gap. Patterns ending by the left locator
// stay, those from the right locator on move back, those wholly inside are deleted, and those
// partly inside lose the covered events and are shortened.
bool DeleteBetweenLocators(Song& song) {
  int32_t left = song.settings.leftLocator, right = song.settings.rightLocator;
  if (left >= right || song.selection.openPattern >= 0) return false;
  int32_t w = right - left;
  song.undo.TakeSongUndo(song, UndoScope::AllTracks);
  song.undo.RecordHeirs(song);
  // Every kind, every key and every controller number inside the span goes.
  DeleteEdit all;
  all.kinds = DeleteKinds{true, true, true, true, true, true, true};
  all.controller = -1;
  all.range = {0, 127};
  all.timeRange = true;
  all.from = left;
  all.to = right;
  BeginBatchChange(song);
  for (int16_t i = 0; i < kPatternCount; ++i) {
    PatternRecord& p = song.patterns[size_t(i)];
    if (!InUse(p) || p.end <= left) continue;
    if (p.start >= right) {
      p.start -= w;
      p.end -= w;
    } else if (left <= p.start && p.end <= right) {
      DeletePattern(song, i);
    } else {
      if (!DetachPattern(song, i)) continue;
      PatternWalk walk = MakeWalk(song, i, nullptr);
      DeleteEvents(walk, all);
      int32_t d = right - p.start;
      // Later events move back only by the part of the span that lies inside the pattern. With
      // locators 768 and 1536, a pattern at 1152 to 2304 has d = 384, so its event at 384 moves to
      // 0, and the pattern becomes 768 to 1536. A pattern starting before the left locator uses
      // the full width.
      int32_t c = left < p.start && p.end > right ? d : w;
      ShiftEventsFrom(song, i, d, -int64_t(c));
      if (p.start >= left) p.start = std::max(p.start - w, left);
      // An end inside the span lands on the left locator: 1152 gives max(384, 768) = 768.
      p.end = std::max(p.end - w, left);
    }
  }
  EndBatchChange(song);
  return true;
}

// Places the pattern at `a`, with its old length or the length from `a` to `b`, and shifts its
// events so that they keep their position within the bar. The events belong to the root, so the
// rewritten block replaces them for all patterns that share it.
bool SetPatternDimensions(Song& song, int16_t pattern, int32_t a, int32_t b, int blankBars,
                          bool keepSize) {
  PatternRecord& p = song.patterns[size_t(pattern)];
  if (!InUse(p)) return false;
  int16_t root = RootParent(song, pattern);
  int32_t s = p.start, e = p.end;
  int64_t oldLength = int64_t(e) - s;
  int64_t newLength = keepSize ? oldLength : int64_t(b) - a;
  int64_t m = std::max<int32_t>(BarStartOf(song, s).barLength, 1);
  // With bars of 768 ticks, moving the start from 768 to 576 gives 192, so events stay at their
  // old song time; moving it by a whole bar gives 0, and the music travels along. A later start
  // gives a negative shift. Each blank bar adds one bar length.
  int64_t shift = (int64_t(s) - a) % m + m * blankBars;
  bool rebuild = shift != 0 || !keepSize;
  if (newLength <= 0 || a < 0 || a + newLength > int64_t(kMaxScaledPosition)) {
    ShowMessage(msg::kEventTimeTooLate, "Change Pattern Dimensions", MessageIcon::Error);
    return false;
  }
  if (rebuild) {
    // The surviving events, shifted, in a block of their own.
    PatternWalk w = MakeWalk(song, root, nullptr);
    // Large enough for every event, since the number that survive is known only after the walk;
    // the final block is then allocated at the exact size.
    BlockHandle scratch = AllocBlock(w.size + kEndMarkerSize);
    if (!scratch) {
      ClearAllocFailed();
      return false;
    }
    uint8_t* out = BlockAddress(scratch);
    uint32_t kept = 0;
    w.ForEach([&](uint32_t, const uint8_t* ev, uint32_t n) {
      int64_t t = int64_t(EventTime(ev)) + shift;
      // Events pushed before the start or past the new end are dropped.
      if (t < 0 || t >= newLength) return;
      std::memcpy(out + kept, ev, n);
      SetEventTime(out + kept, uint32_t(t));
      kept += n;
    });
    WriteEndMarker(out + kept, 0);
    BlockHandle handle = AllocBlock(kept + kEndMarkerSize);
    if (!handle) {
      ClearAllocFailed();
      FreeBlock(scratch);
      return false;
    }
    std::memcpy(BlockAddress(handle), out, kept + kEndMarkerSize);
    FreeBlock(scratch);
    ReplaceSharedEvents(song, root, handle, kept + kEndMarkerSize);
  }
  BeginBatchChange(song);
  p.start = a;
  p.end = int32_t(a + newLength);
  if (!keepSize) {
    // Every other placement of the same music keeps it where it sounded.
    for (int16_t i = 0; i < kPatternCount; ++i) {
      PatternRecord& q = song.patterns[size_t(i)];
      if (i == pattern || !InUse(q) || RootParent(song, i) != root) continue;
      // With a shift of 192, the first event of a copy at 3072 is now at tick 192, so the copy
      // starts at 2880 and the event still sounds at 3072.
      q.start = int32_t(q.start - shift);
      q.end = int32_t(q.start + newLength);
    }
  }
  EndBatchChange(song);
  return true;
}

bool ChangePatternDimensions(Song& song, int32_t start, int32_t end, int blankBars, bool keepSize) {
  int16_t pattern = song.selection.currentPattern;
  if (pattern < 0 || !InUse(song.patterns[size_t(pattern)])) {
    ShowMessage(msg::kSelectPattern, "Change Pattern Dimensions", MessageIcon::Warning);
    return false;
  }
  if (pattern == song.selection.openPattern) {
    ShowMessage(msg::kMayNotChangeDimensions, {}, MessageIcon::Warning);
    return false;
  }
  // The end is ignored when the size is kept, so only a new size needs a valid order.
  if (!keepSize && start >= end) {
    ShowMessage(msg::kEndBeforeStart, "Change Pattern Dimensions", MessageIcon::Error);
    return false;
  }
  // SetPatternDimensions takes no snapshot itself, so it has to be taken before the call.
  song.undo.TakeSongUndo(song, UndoScope::Selected);
  return SetPatternDimensions(song, pattern, start, end, blankBars, keepSize);
}

}  // namespace tessera::editing

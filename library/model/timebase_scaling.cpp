#include "model/timebase_scaling.h"

#include <algorithm>
#include <bitset>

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

// Both parts are positive once the public functions have checked them, so Scaled cannot divide by
// zero or flip a sign.
struct Ratio {
  int64_t n;
  int64_t d;
};

// Product first, then the division, which truncates toward zero; 64 bits so
// that no product wraps before the result is checked.
int64_t Scaled(int64_t value, Ratio r) { return value * r.n / r.d; }

// With anchor 40 and ratio 1/2, time 100 becomes 40 + 30 = 70. With anchor 100 and ratio 2/1, time
// 10 would become -80 and is held at 0, since a negative value would wrap when stored as unsigned.
int64_t ScaledEventTime(uint32_t time, Ratio r, int64_t anchor) {
  int64_t t = anchor + Scaled(int64_t(time) - anchor, r);
  return t < 0 ? 0 : t;
}

bool PositionFits(int64_t v) { return v >= -kMaxScaledPosition && v <= kMaxScaledPosition; }
bool TimeAdjustFits(int64_t v) { return v >= -kMaxTimeAdjust && v <= kMaxTimeAdjust; }
// The bounds are exclusive because a time equal to kConductorEnd would read as the end of the
// list.
bool ConductorTimeFits(int64_t v) { return v > -kConductorEnd && v < kConductorEnd; }

struct EventRange {
  uint8_t* events = nullptr;
  uint32_t size = 0;
};

// A parent's block, bounded by both its recorded size and the block itself.
EventRange StoredEvents(const PatternRecord& p) {
  // Free records (-1) and children (0) have no block of their own and give an empty range, which
  // ForEachEvent skips.
  if (p.memHandle <= 0) return {};
  uint8_t* events = BlockAddress(p.memHandle);
  if (!events || p.dataSize <= 0) return {};
  return {events, std::min(uint32_t(p.dataSize), BlockSize(p.memHandle))};
}

EventRange WorkingCopy(Song& song) {
  int16_t open = song.selection.openPattern;
  if (open < 0 || open >= kPatternCount) return {};
  return {song.edit.buffer.get(), std::min(song.edit.endOffset, kEditBufferSize)};
}

// Visits the events before the end marker, stopping at a damaged one or when
// the visitor returns false.
template <typename Visit>
void ForEachEvent(EventRange range, Visit visit) {
  uint32_t offset = 0;
  while (range.events && offset < range.size) {
    uint8_t* e = range.events + offset;
    uint32_t size = EventSize(e, range.size - offset);
    // A size of 0 must stop the walk, since the offset would no longer advance.
    if (size == 0 || EventStatus(e) == kEndMarker) return;
    if (!visit(e)) return;
    offset += size;
  }
}

// With lengthsMustFit a note that grows too long is a refusal; without it such a note passes here
// and ScaleEvents holds its length at the limit.
bool EventsFit(EventRange range, Ratio r, int64_t anchor, bool lengthsMustFit) {
  bool fit = true;
  ForEachEvent(range, [&](uint8_t* e) {
    if (ScaledEventTime(EventTime(e), r, anchor) > kMaxEventTime) fit = false;
    if (lengthsMustFit && IsNote(EventStatus(e)) && Scaled(NoteLength(e), r) > kMaxNoteLength)
      fit = false;
    return fit;
  });
  return fit;
}

// The order of events never changes (the mapping is monotonic), so no re-sort.
void ScaleEvents(EventRange range, Ratio r, int64_t anchor) {
  ForEachEvent(range, [&](uint8_t* e) {
    SetEventTime(e, uint32_t(ScaledEventTime(EventTime(e), r, anchor)));
    if (IsNote(EventStatus(e)))
      SetNoteLength(e, uint32_t(Scaled(NoteLength(e), r)));  // held at 65,535
    return true;
  });
}

// The root and every child placed from its block.
bool InFamily(const Song& song, int16_t i, int16_t root) {
  const PatternRecord& p = song.patterns[i];
  // Free records are ruled out first, so a stale parent number in one cannot make it count as a
  // child.
  if (p.memHandle == -1) return false;
  if (i == root) return true;
  return p.memHandle == 0 && p.parent >= 0 && RootParent(song, i) == root;
}

bool PlacementFits(const PatternRecord& p, Ratio r) {
  return PositionFits(Scaled(p.start, r)) && PositionFits(Scaled(p.end, r));
}

// The narrowing to 32 bits relies on PlacementFits having passed for the same record and ratio.
void ScalePlacement(PatternRecord& p, Ratio r) {
  p.start = int32_t(Scaled(p.start, r));
  p.end = int32_t(Scaled(p.end, r));
}

// One batch for the whole change, unless the caller already runs one.
class BatchScope {
 public:
  // Ownership is settled at construction: inside a batch that already runs, the destructor leaves
  // the ending to whoever began it.
  explicit BatchScope(Song& song) : song_(song), owner_(!song.playChange.batch) {
    if (owner_) BeginBatchChange(song_);
  }
  ~BatchScope() {
    if (owner_) EndBatchChange(song_);
  }
  BatchScope(const BatchScope&) = delete;
  BatchScope& operator=(const BatchScope&) = delete;

 private:
  Song& song_;
  bool owner_;
};

using HandleSet = std::bitset<32768>;

// Every block once, even if two records were to name the same handle.
template <typename Visit>
void ForEachBlock(Song& song, Visit visit) {
  // One bit for each handle an int16_t can hold from 0 to 32767. Scaling a block twice would apply
  // the ratio twice.
  HandleSet seen;
  for (const PatternRecord& p : song.patterns) {
    if (p.memHandle <= 0 || seen.test(size_t(p.memHandle))) continue;
    seen.set(size_t(p.memHandle));
    visit(StoredEvents(p));
  }
}

bool SongFits(Song& song, Ratio r) {
  bool fit = EventsFit(WorkingCopy(song), r, 0, true);
  ForEachBlock(song, [&](EventRange range) { fit = fit && EventsFit(range, r, 0, true); });
  for (const PatternRecord& p : song.patterns) {
    if (p.memHandle != -1 && !PlacementFits(p, r)) fit = false;
    // Free records are checked too, because the rescaling below multiplies the time adjust of
    // every record.
    if (!TimeAdjustFits(Scaled(p.timeAdjust, r))) fit = false;
  }
  for (const TrackRecord& t : song.tracks)
    if (!TimeAdjustFits(Scaled(t.timeAdjust, r))) fit = false;
  for (auto id : {ConductorListId::Tempo, ConductorListId::TimeSig, ConductorListId::KeySig}) {
    const ConductorList& list = song.conductor.List(id);
    int count = ConductorCount(list);
    for (int i = 0; i < count; ++i)
      if (!ConductorTimeFits(Scaled(list.times[i], r))) fit = false;
  }
  return fit;
}

}  // namespace

bool ScalePatternTiming(Song& song, int16_t pattern, int32_t numerator, int32_t denominator,
                        int mode, int32_t anchor) {
  if (pattern < 0 || pattern >= kPatternCount || numerator <= 0 || denominator <= 0) return false;
  if ((mode != 0 && mode != 2) || song.patterns[pattern].memHandle == -1) return false;
  Ratio r{numerator, denominator};
  int16_t root = RootParent(song, pattern);
  // The edit buffer is used only when this very pattern is open; in other cases the root's block
  // is taken.
  EventRange events =
      pattern == song.selection.openPattern ? WorkingCopy(song) : StoredEvents(song.patterns[root]);
  if (!EventsFit(events, r, anchor, false)) return false;
  if (mode == 2) {
    // The whole family is checked before the first placement is moved, so one child that does not
    // fit leaves the others untouched.
    for (int16_t i = 0; i < kPatternCount; ++i)
      if (InFamily(song, i, root) && !PlacementFits(song.patterns[i], r)) return false;
  }
  BatchScope scope(song);
  if (mode == 2) {
    for (int16_t i = 0; i < kPatternCount; ++i)
      if (InFamily(song, i, root)) ScalePlacement(song.patterns[i], r);
  }
  ScaleEvents(events, r, anchor);
  return true;
}

bool RescaleSongToTimebase(Song& song, int16_t newTimebase, int16_t oldTimebase) {
  Ratio r{newTimebase / 8, oldTimebase / 8};
  if (r.n <= 0 || r.d <= 0) return false;
  if (r.n == r.d) return true;
  if (!SongFits(song, r)) {
    ShowMessage(msg::kTooMuchData, {}, MessageIcon::Warning);
    return false;
  }
  {
    BatchScope scope(song);
    // Each block once (children share their parent's), and the open
    // pattern's working copy once, so both copies agree.
    ForEachBlock(song, [&](EventRange range) { ScaleEvents(range, r, 0); });
    ScaleEvents(WorkingCopy(song), r, 0);
    for (PatternRecord& p : song.patterns) {
      if (p.memHandle != -1) ScalePlacement(p, r);
      p.timeAdjust = int16_t(Scaled(p.timeAdjust, r));
    }
    for (TrackRecord& t : song.tracks) t.timeAdjust = int16_t(Scaled(t.timeAdjust, r));
  }
  BeginConductorChange(song);
  for (auto id : {ConductorListId::Tempo, ConductorListId::TimeSig, ConductorListId::KeySig}) {
    ConductorList& list = song.conductor.List(id);
    int count = ConductorCount(list);
    for (int i = 0; i < count; ++i) list.times[i] = int32_t(Scaled(list.times[i], r));
  }
  EndConductorChange(song);
  // Snapshots hold times of the old timebase: restoring one would mix scales.
  song.undo.Clear();
  return true;
}

}  // namespace tessera

/*
 * Turns mouse presses and releases in the arrangement into selection changes and pattern edits.
 * Press acts at once for the eraser, mute, knife and glue; for the arrow and pencil it may leave a
 * drag kind in drag_, which Release uses to pick the handler for the end point. Pointer ticks
 * arrive raw and are snapped here, inside the bar that holds them. Apart from muting, the edits
 * test for refusals, take the undo snapshot, change the song and then record any created pattern.
 * Several snapshots cover only the selected patterns, so the selection must be right before they
 * are taken.
 */
#include "editing/track_gestures.h"

#include <algorithm>
#include <vector>

#include "editing/track_commands.h"
#include "editing/track_selection.h"
#include "model/conductor.h"
#include "model/event_sort.h"
#include "model/events.h"
#include "model/message_ids.h"
#include "model/messages.h"
#include "model/musical_time.h"
#include "model/pattern_memory.h"
#include "model/patterns.h"
#include "model/settings_table.h"
#include "model/song.h"

namespace tessera::editing {
namespace {

bool InUse(const Song& song, int16_t pattern) {
  return pattern >= 0 && pattern < kPatternCount && song.patterns[size_t(pattern)].memHandle != -1;
}

bool RowInUse(const Song& song, int row) {
  return row >= 0 && row < kTrackCount && song.tracks[size_t(row)].inUse;
}

// The highest used row, or -1 when no row is in use.
int LastUsedTrack(const Song& song) {
  for (int row = kTrackCount - 1; row >= 0; --row)
    if (song.tracks[size_t(row)].inUse) return row;
  return -1;
}

// The selection array ends at its first negative entry. Returning a copy lets callers delete or
// reselect patterns while they loop over the result.
std::vector<int16_t> Selected(const Song& song) {
  std::vector<int16_t> out;
  for (int16_t p : song.selection.selectedPatterns) {
    if (p < 0) break;
    if (InUse(song, p)) out.push_back(p);
  }
  return out;
}

// True means refused, with the message already shown. The test for a negative index matters
// because openPattern is itself negative when nothing is open, and -1 would otherwise match it.
bool RefuseOpen(const Song& song, int16_t pattern) {
  if (pattern < 0 || pattern != song.selection.openPattern) return false;
  ShowMessage(msg::kMayNotChangeDimensions, {}, MessageIcon::Warning);
  return true;
}

}  // namespace

// Multiplying before dividing keeps odd meters exact: 3/4 with choice 1 gives 16 * 3 / 4 = 12
// points, while 1/8 with choice 3 gives 4 * 1 / 8 = 0.
int PatternSnapPoints(const BarStart& bar, int snapChoice) {
  static constexpr int kPerWhole[] = {0, 16, 8, 4};
  if (snapChoice == kPatternSnapBar) return 1;
  if (snapChoice <= kPatternSnapOff || snapChoice > kPatternSnapBar) return 0;
  TimeSignature ts = TimeSigTable(bar.timeSig);
  return kPerWhole[snapChoice] * ts.numerator / std::max(ts.denominator, 1);
}

int32_t SnapPatternTick(const Song& song, int32_t tick, int snapChoice) {
  tick = std::max(tick, 0);
  if (snapChoice == kPatternSnapOff) return tick;
  BarStart bar = BarStartOf(song, tick);
  int64_t d = int64_t(tick) - bar.tick;
  if (d <= 0) return tick;
  int n = PatternSnapPoints(bar, snapChoice);
  int64_t length = bar.barLength;
  // Point i owns the distances from half a division below it (exclusive) to half a division above
  // it (inclusive), tested in whole numbers so nothing is rounded. With a 400-tick bar and n = 4,
  // d = 150 gives 1200, which i = 1 still accepts, so the result is 100; d = 151 gives 1208 and
  // lands on 200. Point n is the next bar line.
  for (int i = 1; i <= n; ++i) {
    if ((2 * i - 1) * length < d * 2 * n && d * 2 * n <= (2 * i + 1) * length)
      return int32_t(bar.tick + length * i / n);
  }
  // The first half-division of the bar, or a bar without snap points.
  return bar.tick;
}

// Both maxima matter: the inner one avoids a division by zero for a bar without snap points, the
// outer one keeps the step at 1 or more, so a resize keeps some length.
int32_t PatternSnapStep(const Song& song, int32_t tick, int snapChoice) {
  BarStart bar = BarStartOf(song, std::max(tick, 0));
  return std::max<int32_t>(1, bar.barLength / std::max(PatternSnapPoints(bar, snapChoice), 1));
}

// With nothing selected the pattern is selected first, so that it falls under the Selected
// snapshot like any other selected pattern.
bool ErasePatterns(Song& song, int16_t pattern) {
  if (!InUse(song, pattern) || RefuseOpen(song, pattern)) return false;
  if (song.selection.selectedPatterns[0] == -1) SelectPattern(song, pattern, false);
  std::vector<int16_t> selected = Selected(song);
  bool all = std::find(selected.begin(), selected.end(), pattern) != selected.end();
  // Deleting a selected pattern while another is open would pull data from
  // under its editor.
  if (all && std::any_of(selected.begin(), selected.end(),
                         [&](int16_t p) { return p == song.selection.openPattern; })) {
    ShowMessage(msg::kMayNotChangeDimensions, {}, MessageIcon::Warning);
    return false;
  }
  // A pattern outside the selection is not in a snapshot of the selected
  // ones, and its events would be gone after Undo: then every track's go in.
  song.undo.TakeSongUndo(song, all ? UndoScope::Selected : UndoScope::AllTracks);
  // Must come before the deletes, while the patterns about to go still have their records.
  song.undo.RecordHeirs(song);
  if (all) {
    for (int16_t p : selected) DeletePattern(song, p);
    DeselectAllPatterns(song);
  } else {
    DeletePattern(song, pattern);
  }
  return true;
}

bool TogglePatternMute(Song& song, int16_t pattern) {
  if (!InUse(song, pattern)) return false;
  PatternRecord& p = song.patterns[size_t(pattern)];
  p.mute = p.mute ? 0 : 1;
  ++song.selection.modifiedCount;
  return true;
}

// A drag shorter than one bar, or one with its end before its start, is stretched to a full bar:
// with 400-tick bars, 800 to 900 becomes 800 to 1200.
int16_t DrawPattern(Song& song, int row, int32_t start, int32_t end) {
  if (!RowInUse(song, row)) return -1;
  start = std::max(start, 0);
  int32_t barLength = BarStartOf(song, start).barLength;
  if (int64_t(end) - start < barLength) end = start + barLength;
  song.undo.TakeSongUndo(song, UndoScope::None);
  // NewPattern has no track parameter, so the row is passed through recordTrack. The old value
  // goes back before the result is tested, so a failure doesn't leave the record track changed.
  int16_t recordTrack = song.selection.recordTrack;
  song.selection.recordTrack = int16_t(row);
  int16_t created = -1;
  uint8_t* events = NewPattern(song, kEndMarkerSize, start, end, true, &created);
  song.selection.recordTrack = recordTrack;
  if (!events) return -1;
  WriteEndMarker(events, 0);
  song.undo.RecordCreatedPattern(created);
  song.selection.currentPattern = created;
  return created;
}

bool SplitPattern(Song& song, int16_t pattern, int32_t tick) {
  if (!InUse(song, pattern) || RefuseOpen(song, pattern)) return false;
  PatternRecord& p = song.patterns[size_t(pattern)];
  // Taken by value because p refers to the live record: once the first part is shortened, p.end is
  // no longer the old end that the copy needs.
  const int32_t start = p.start, end = p.end;
  // A tick on either edge would leave an empty part, so both are refused. This and the search for
  // a free record come before the selection is touched.
  if (tick <= start || tick >= end || FindFreePattern(song) < 0) return false;
  DeselectAllPatterns(song);
  SelectPattern(song, pattern, false);
  song.undo.TakeSongUndo(song, UndoScope::Selected);
  song.selection.newCopies.fill(-1);
  int16_t copy = CopyPattern(song, pattern, true);
  song.selection.newCopies.fill(-1);
  if (copy < 0) return false;
  song.undo.RecordCreatedPattern(copy);
  SetPatternDimensions(song, pattern, start, tick, 0, false);
  // The copy's events move back by the whole bars its start moved on, so
  // the music stays where it was.
  int32_t bars = (start - tick) / std::max(BarStartOf(song, tick).barLength, 1);
  // The count is negative and truncated toward zero. With 400-tick bars, a start of 0 and a cut at
  // 1000, it is -1000 / 400 = -2; the other 200 ticks are the part-bar move that
  // SetPatternDimensions makes itself.
  SetPatternDimensions(song, copy, tick, end, bars, false);
  DeselectAllPatterns(song);
  SelectPattern(song, pattern, false);
  return true;
}

int GluePattern(Song& song, int16_t pattern) {
  if (!InUse(song, pattern) || RefuseOpen(song, pattern)) return -1;
  // The joined pattern is made while both old ones still exist, so a spare record is needed even
  // though two are given up afterwards.
  if (FindFreePattern(song) < 0) {
    ShowMessage(msg::kNoMorePatterns, {}, MessageIcon::Warning);
    return -2;
  }
  const int16_t track = song.patterns[size_t(pattern)].track;
  const auto& entries = song.tracks[size_t(track)].patterns;
  int16_t next = -1;
  // The next pattern is the neighbour in the track's own list, not the nearest index. The last
  // entry has none, so next stays -1 and InUse turns it away.
  for (size_t i = 0; i + 1 < entries.size(); ++i)
    if (entries[i] == pattern) {
      next = entries[i + 1];
      break;
    }
  if (!InUse(song, next)) return -1;
  if (RefuseOpen(song, next)) return -1;
  DeselectAllPatterns(song);
  tessera::SelectPattern(song, pattern);
  tessera::SelectPattern(song, next);
  song.undo.TakeSongUndo(song, UndoScope::Selected);
  song.undo.RecordHeirs(song);

  const PatternRecord& p = song.patterns[size_t(pattern)];
  const PatternRecord& q = song.patterns[size_t(next)];
  const uint8_t* pe = PatternEvents(song, pattern);
  const uint8_t* qe = PatternEvents(song, next);
  // Both sizes include an end marker. The markers are left out while joining, and a single new one
  // is written after the last event; the size test keeps the subtraction from wrapping below zero.
  uint32_t pSize = PatternDataSize(pe, PatternEventsSize(song, pattern));
  uint32_t qSize = PatternDataSize(qe, PatternEventsSize(song, next));
  if (pSize < kEndMarkerSize || qSize < kEndMarkerSize) return -1;
  std::vector<uint8_t> joined(pe, pe + pSize - kEndMarkerSize);
  // Event times count from their own pattern's start, so the second list is shifted by the
  // distance between the starts. With starts at 1000 and 2600, an event at 50 in the second
  // pattern becomes 1650 in the joined one.
  const int64_t shift = int64_t(q.start) - p.start;
  for (uint32_t at = 0; at + kEndMarkerSize < qSize;) {
    uint32_t size = EventSize(qe + at, qSize - at);
    // A size of 0 means the event can't be measured; without this exit the loop would never
    // advance.
    if (size == 0) break;
    size_t out = joined.size();
    joined.insert(joined.end(), qe + at, qe + at + size);
    int64_t time = std::clamp<int64_t>(EventTime(qe + at) + shift, 0, kMaxEventTime);
    SetEventTime(joined.data() + out, uint32_t(time));
    at += size;
  }
  // Worked out now because both records are deleted below. The end is the later of the two, since
  // the first pattern may reach past the second.
  const bool overlapping = q.start < p.end;
  const int32_t start = p.start, end = std::max(p.end, q.end);
  int16_t recordTrack = song.selection.recordTrack;
  song.selection.recordTrack = track;
  int16_t created = -1;
  uint8_t* events =
      NewPattern(song, uint32_t(joined.size() + kEndMarkerSize), start, end, false, &created);
  song.selection.recordTrack = recordTrack;
  if (!events) return -1;
  // The events come from the separate joined buffer, so the old event pointers are not used once
  // NewPattern has run.
  std::copy(joined.begin(), joined.end(), events);
  WriteEndMarker(events + joined.size(), 0);
  PatternRecord& glued = song.patterns[size_t(created)];
  // Name and settings come from the first pattern and must be copied before it is deleted.
  const PatternRecord& first = song.patterns[size_t(pattern)];
  glued.name = first.name;
  for (int row = 0; row < kPatternSettingCount; ++row)
    PatternSetting(glued, row) = PatternSetting(first, row);
  song.undo.RecordCreatedPattern(created);
  DeletePattern(song, pattern);
  DeletePattern(song, next);
  // Joining only appends the second list. When the second pattern starts before the first one
  // ends, its events can belong between the first one's, and a sort is needed.
  if (overlapping) SortPatternEvents(song, created);
  DeselectAllPatterns(song);
  SelectPattern(song, created, false);
  return created;
}

// Takes a snapshot of the selected patterns only, so the pattern must already be selected; Press
// sees to that for the pencil. An edge that ends up where it was returns before the snapshot and
// adds no undo step.
bool ResizePatternEdge(Song& song, int16_t pattern, bool startEdge, int32_t tick, int snapChoice) {
  if (!InUse(song, pattern) || RefuseOpen(song, pattern)) return false;
  snapChoice = std::max(snapChoice, kPatternSnap16);
  const PatternRecord& p = song.patterns[size_t(pattern)];
  const int32_t start = p.start, end = p.end;
  int32_t snapped = SnapPatternTick(song, tick, snapChoice);
  if (!startEdge) {
    // With 400-tick bars and a 100-tick step, dragging the end of a pattern that starts at 800 to
    // tick 820 snaps to 800, which the minimum raises to 900.
    int32_t newEnd = std::max<int32_t>(
        snapped, start + PatternSnapStep(song, std::max(snapped, start), snapChoice));
    if (newEnd == end) return false;
    song.undo.TakeSongUndo(song, UndoScope::Selected);
    return SetPatternDimensions(song, pattern, start, newEnd, 0, false);
  }
  int32_t newStart = std::min<int32_t>(snapped, end - PatternSnapStep(song, snapped, snapChoice));
  newStart = std::max(newStart, 0);
  if (newStart == start || newStart >= end) return false;
  // Positive when the start moves left, negative when it moves right. With 400-tick bars, moving
  // from 1200 to 300 gives 900 / 400 = 2 blank bars, and the remaining 100 ticks are the part-bar
  // move.
  int32_t bars = (start - newStart) / std::max(BarStartOf(song, newStart).barLength, 1);
  song.undo.TakeSongUndo(song, UndoScope::Selected);
  return SetPatternDimensions(song, pattern, newStart, end, bars, false);
}

TrackGestureResult TrackGesture::Press(Song& song, TrackTool tool, const TrackPress& press,
                                       int snapChoice) {
  TrackGestureResult r;
  // Cleared first, so an early return below leaves no drag for Release to finish.
  drag_ = TrackDrag::None;
  tool_ = tool;
  press_ = press;
  last_ = press.at;
  // Copying is decided by the ctrl key at the press; letting go of it during the drag changes
  // nothing.
  copy_ = press.ctrl;
  int16_t pattern = InUse(song, press.pattern) ? press.pattern : -1;
  int16_t open = song.selection.openPattern;
  if (open >= 0 && pattern >= 0 && pattern != open) return r;  // the window reopens it
  switch (tool) {
    case TrackTool::Arrow:
    case TrackTool::Pencil:
      if (pattern < 0) {
        if (open >= 0) return r;
        r.selectionChanged = song.selection.selectedPatterns[0] != -1;
        DeselectAllPatterns(song);
        // The old selection is dropped on any empty spot, but a band starts only on a used row.
        // For the pencil the same drag kind later draws a pattern.
        if (RowInUse(song, press.at.row)) drag_ = TrackDrag::Band;
        return r;
      }
      if (tool == TrackTool::Pencil) {
        if (RefuseOpen(song, pattern)) return r;
        if (!song.patterns[size_t(pattern)].selected) {
          SelectPattern(song, pattern, false);
          r.selectionChanged = true;
        }
        startEdge_ = press.leftHalf;
        drag_ = TrackDrag::PencilEdge;
        return r;
      }
      if (open >= 0) return r;
      if (press.shift) {
        SelectPattern(song, pattern, true);
        r.selectionChanged = true;
        return r;
      }
      r.selectionChanged = PressOnArrangement(song, pattern, false);
      drag_ = TrackDrag::Patterns;
      return r;
    case TrackTool::Eraser:
      r.songChanged = ErasePatterns(song, pattern);
      r.selectionChanged = r.songChanged;
      return r;
    case TrackTool::Mute:
      r.songChanged = TogglePatternMute(song, pattern);
      return r;
    case TrackTool::Knife:
      // A click that snaps onto the pattern's start or end makes no cut, because SplitPattern
      // wants a tick strictly inside.
      r.songChanged = SplitPattern(song, pattern, SnapPatternTick(song, press.at.tick, snapChoice));
      r.selectionChanged = r.songChanged;
      return r;
    case TrackTool::Glue:
      r.songChanged = GluePattern(song, pattern) >= 0;
      r.selectionChanged = r.songChanged;
      return r;
  }
  return r;
}

TrackGestureResult TrackGesture::Release(Song& song, const TrackPoint& at, int snapChoice) {
  // The drag is ended before its handler runs, so it is over whatever the handler returns, and a
  // second Release does nothing.
  TrackDrag drag = drag_;
  drag_ = TrackDrag::None;
  last_ = at;
  switch (drag) {
    case TrackDrag::Patterns:
      return ReleasePatterns(song, at, snapChoice);
    case TrackDrag::Band:
      return ReleaseBand(song, at, snapChoice);
    case TrackDrag::PencilEdge:
      return ReleasePencilEdge(song, at, snapChoice);
    case TrackDrag::None:
      break;
  }
  return {};
}

TrackGestureResult TrackGesture::ReleasePatterns(Song& song, const TrackPoint& at, int snapChoice) {
  TrackGestureResult r;
  if (at.tick == press_.at.tick && at.row == press_.at.row && !copy_) return r;
  std::vector<int16_t> selected = Selected(song);
  if (selected.empty()) return r;
  int top = kTrackCount, bottom = -1;
  for (int16_t p : selected) {
    top = std::min<int>(top, song.patterns[size_t(p)].track);
    bottom = std::max<int>(bottom, song.patterns[size_t(p)].track);
  }
  // The whole group moves by one offset: the lowest lands at most on the
  // last used track, the highest at least on the first row.
  int offset = at.row - press_.at.row;
  // With selected rows 2 to 5 and row 6 the last used, a drag of +4 is cut to +1 and a drag of -3
  // to -2.
  offset = std::min(offset, LastUsedTrack(song) - bottom);
  offset = std::max(offset, -top);
  int64_t dt = int64_t(at.tick) - press_.at.tick;

  struct Step {
    int16_t pattern;
    int32_t start, end;
    int16_t track;
  };
  // All targets are worked out before anything is written, so a drag that changes nothing returns
  // without an undo step.
  std::vector<Step> steps;
  for (int16_t p : selected) {
    const PatternRecord& rec = song.patterns[size_t(p)];
    // The 64-bit sum can't overflow, and the upper limit leaves room to add the pattern's length.
    int64_t moved = std::clamp<int64_t>(rec.start + dt, 0, INT32_MAX / 2);
    // Each start is snapped by itself, so gaps can change: with 400-tick bars and a 100-tick step,
    // starts at 0 and 130 moved by 90 land on 100 and 200.
    int32_t start = SnapPatternTick(song, int32_t(moved), snapChoice);
    int16_t track = int16_t(rec.track + offset);
    if (start == rec.start && track == rec.track) continue;
    steps.push_back({p, start, int32_t(start + int64_t(rec.end - rec.start)), track});
  }
  if (steps.empty()) return r;
  // Only the tables change, so the snapshot holds no pattern data.
  song.undo.TakeSongUndo(song, UndoScope::None);
  if (!copy_) {
    for (const Step& s : steps) {
      PatternRecord& rec = song.patterns[size_t(s.pattern)];
      // The new times are written before the track move, so MovePatternToTrack finds them in the
      // record.
      rec.start = s.start;
      rec.end = s.end;
      MovePatternToTrack(song, s.track, s.pattern);
    }
    r.songChanged = true;
    return r;
  }
  // Emptied first, so no entry from an earlier copy is left when the new copies are adopted and
  // recorded.
  song.selection.newCopies.fill(-1);
  for (const Step& s : steps) {
    int16_t copy = CopyPattern(song, s.pattern, song.prefs.copyPatternsAsParents);
    // Copies already made are kept: if the fourth of five fails, three stay and are still adopted
    // and recorded for undo.
    if (copy < 0) break;
    PatternRecord& rec = song.patterns[size_t(copy)];
    rec.start = s.start;
    rec.end = s.end;
    MovePatternToTrack(song, s.track, copy);
  }
  AdoptNewCopies(song);
  song.undo.RecordCreatedPatterns(song);
  r.songChanged = true;
  r.selectionChanged = true;
  return r;
}

TrackGestureResult TrackGesture::ReleaseBand(Song& song, const TrackPoint& at, int snapChoice) {
  TrackGestureResult r;
  // Sorting the two ticks makes a drag to the left work like one to the right.
  int32_t from = std::min(press_.at.tick, at.tick);
  int32_t to = std::max(press_.at.tick, at.tick);
  if (tool_ == TrackTool::Pencil) {
    int32_t start = SnapPatternTick(song, from, snapChoice);
    int32_t end = SnapPatternTick(song, to, snapChoice);
    // The row is that of the press; moving up or down during the drag has no effect.
    r.songChanged = DrawPattern(song, press_.at.row, start, end) >= 0;
    r.selectionChanged = r.songChanged;
    return r;
  }
  // A rubber band reads its edges unsnapped.
  int firstRow = std::min(press_.at.row, at.row);
  int lastRow = std::max(press_.at.row, at.row);
  for (int16_t p = 0; p < kPatternCount; ++p) {
    PatternRecord& rec = song.patterns[size_t(p)];
    if (rec.memHandle == -1 || rec.selected) continue;
    // Only the start of a pattern counts, with both limits included. A band from 500 to 900 takes
    // a pattern starting at 900 but not one running from 400 to 1000.
    if (rec.start < from || rec.start > to || rec.track < firstRow || rec.track > lastRow) continue;
    if (!RowInUse(song, rec.track)) continue;
    tessera::SelectPattern(song, p);
    r.selectionChanged = true;
  }
  if (r.selectionChanged) song.selection.currentPattern = song.selection.selectedPatterns[0];
  return r;
}

TrackGestureResult TrackGesture::ReleasePencilEdge(Song& song, const TrackPoint& at,
                                                   int snapChoice) {
  TrackGestureResult r;
  // A click that never moved is no resize: taken at its word it would pull
  // the grabbed edge to the click and cut the music off before or after it.
  if (at.tick == press_.at.tick) return r;
  r.songChanged = ResizePatternEdge(song, press_.pattern, startEdge_, at.tick, snapChoice);
  return r;
}

}  // namespace tessera::editing

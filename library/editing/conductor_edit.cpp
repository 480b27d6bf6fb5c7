/*
 * Edits the tempo, time signature and key lists of the conductor and converts between lane pixels
 * and values. Each list is a set of parallel arrays closed by an end mark at kConductorEnd, with a
 * selected flag per entry from which the selected indices are rebuilt. Changes are written between
 * BeginConductorChange and EndConductorChange; afterwards order, indices and, for time signatures,
 * bar lengths are brought up to date. A field step is spread over three calls: BeginFieldStep for
 * undo, StepConductorField for each step, EndFieldStep for sorting.
 */
#include "editing/conductor_edit.h"

#include <algorithm>

#include "model/conductor.h"
#include "model/message_ids.h"
#include "model/messages.h"
#include "model/play_change.h"
#include "model/song.h"

namespace tessera::editing {
namespace {

constexpr ConductorListId kLanes[] = {ConductorListId::Tempo, ConductorListId::TimeSig,
                                      ConductorListId::KeySig};

// Entries a list can hold besides its end mark.
int Room(const ConductorList& list) { return list.capacity - 1; }

// Needed after entries move or flags change: the selected indices are derived from the flags, and
// the bar lengths from the time signatures.
void Refresh(Song& song, ConductorListId lane) {
  RebuildSelectedIndices(song.conductor.List(lane));
  if (lane == ConductorListId::TimeSig) RebuildBarLengths(song);
}

int SelectedCount(const ConductorList& list) {
  int n = 0;
  for (int i = 0, count = ConductorCount(list); i < count; ++i) n += list.selected[size_t(i)];
  return n;
}

}  // namespace

// The bottom of the box is kMinTempo and the top kMaxTempo. With top 0 and height 121, y 60 gives
// 61 * 242 / 121 + 8 = 130; a pointer outside the box gets the nearer limit.
int TempoFromHeight(int y, int top, int height) {
  if (height <= 0) return kMinTempo;
  int64_t tempo = int64_t(top + height - y) * (kMaxTempo - kMinTempo) / height + kMinTempo;
  return int(std::clamp<int64_t>(tempo, kMinTempo, kMaxTempo));
}

// The reverse of TempoFromHeight, giving a y coordinate: tempo 130 in a box of top 0 and height
// 121 gives 120 * 121 / 242 = 60. Tempo 250 would give 0 and is held at 6.
int HeightOfTempo(int tempo, int top, int height) {
  int y = top + int(int64_t(kMaxTempo - tempo) * height / (kMaxTempo - kMinTempo));
  return std::max(y, top + 6);
}

// A whole note is four timebase units. At timebase 480 and 40 pixels per whole note, 960 ticks
// give 20 pixels. Division drops the remainder, so 50 ticks give 1 pixel, which converts back to
// 48 ticks.
int64_t ConductorTickToPixel(int64_t ticks, int wholeNotePixels, int timebase) {
  if (timebase <= 0) return 0;
  return ticks * wholeNotePixels / (int64_t(4) * timebase);
}

int64_t ConductorPixelToTick(int64_t pixels, int wholeNotePixels, int timebase) {
  if (wholeNotePixels <= 0) return 0;
  return pixels * (int64_t(4) * timebase) / wholeNotePixels;
}

int LaneMinimum(ConductorListId lane) { return lane == ConductorListId::Tempo ? kMinTempo : 0; }

int LaneMaximum(ConductorListId lane) {
  return lane == ConductorListId::Tempo     ? kMaxTempo
         : lane == ConductorListId::TimeSig ? kTimeSigCount - 1
                                            : kKeyCount - 1;
}

void ClearConductorSelections(Song& song) {
  for (ConductorListId lane : kLanes) {
    ConductorList& list = song.conductor.List(lane);
    std::fill(list.selected.begin(), list.selected.end(), uint8_t(0));
    RebuildSelectedIndices(list);
  }
}

void SelectConductorEntry(Song& song, ConductorListId lane, int index, bool selected) {
  ConductorList& list = song.conductor.List(lane);
  if (index < 0 || index >= ConductorCount(list)) return;
  list.selected[size_t(index)] = selected ? 1 : 0;
  RebuildSelectedIndices(list);
}

namespace {

// The checks of an addition, with their messages.
bool MayAdd(const Song& song, ConductorListId lane, int32_t time) {
  const ConductorList& list = song.conductor.List(lane);
  int count = ConductorCount(list);
  for (int i = 0; i < count; ++i)
    if (list.times[size_t(i)] == time) {
      ShowMessage(msg::kEntryAtSamePosition, {}, MessageIcon::Warning);
      return false;
    }
  // Room leaves out the end mark, so a list that passes this test can take one entry and still
  // shift its mark.
  if (count >= Room(list)) {
    ShowMessage(msg::kNotEnoughSpace, {}, MessageIcon::Information);
    return false;
  }
  return true;
}

}  // namespace

// Takes no undo snapshot; PencilConductorEntry does that before it calls here.
int AddConductorEntry(Song& song, ConductorListId lane, int32_t time, int value) {
  time = std::clamp<int32_t>(time, 0, kConductorEnd - 1);
  if (!MayAdd(song, lane, time)) return -1;
  ConductorList& list = song.conductor.List(lane);
  int count = ConductorCount(list);
  int at = 0;
  while (at < count && list.times[size_t(at)] <= time) ++at;
  BeginConductorChange(song);
  // Shifting through `count` moves the end mark one place on as well.
  for (int i = count; i >= at; --i) {
    list.times[size_t(i + 1)] = list.times[size_t(i)];
    list.values[size_t(i + 1)] = list.values[size_t(i)];
    list.selected[size_t(i + 1)] = list.selected[size_t(i)];
  }
  list.times[size_t(at)] = time;
  list.values[size_t(at)] = int16_t(std::clamp(value, LaneMinimum(lane), LaneMaximum(lane)));
  list.selected[size_t(at)] = 0;
  EndConductorChange(song);
  Refresh(song, lane);
  return at;
}

int PencilConductorEntry(Song& song, ConductorListId lane, int32_t time, int value) {
  time = std::clamp<int32_t>(time, 0, kConductorEnd - 1);
  if (!MayAdd(song, lane, time)) return -1;
  ClearConductorSelections(song);
  song.undo.TakeConductorUndo(song, lane);
  return AddConductorEntry(song, lane, time, value);
}

// Packs the remaining entries to the front in one pass, which keeps their order. It takes no undo
// snapshot, so the caller must do so first, as EraseConductorEntry does.
bool DeleteConductorSelection(Song& song, ConductorListId lane) {
  ConductorList& list = song.conductor.List(lane);
  int count = ConductorCount(list);
  int selected = SelectedCount(list);
  if (selected == 0) return false;
  // The engine and the displays always need something in force.
  int keep = selected == count ? 0 : -1;
  BeginConductorChange(song);
  int out = 0;
  for (int i = 0; i <= count; ++i) {  // through the end mark
    bool end = i == count;
    if (!end && list.selected[size_t(i)] && i != keep) continue;
    list.times[size_t(out)] = list.times[size_t(i)];
    list.values[size_t(out)] = list.values[size_t(i)];
    list.selected[size_t(out)] = end ? 0 : list.selected[size_t(i)];
    ++out;
  }
  for (size_t i = size_t(out); i < list.times.size(); ++i) {
    list.times[i] = kConductorEnd;
    list.values[i] = 0;
    list.selected[i] = 0;
  }
  EndConductorChange(song);
  Refresh(song, lane);
  // The end mark was counted in out, so out - 1 entries remain. A lone selected entry is kept, and
  // the result is then false.
  return out - 1 < count;
}

bool EraseConductorEntry(Song& song, ConductorListId lane, int index) {
  ConductorList& list = song.conductor.List(lane);
  if (index < 0 || index >= ConductorCount(list)) return false;
  song.undo.TakeConductorUndo(song, lane);
  for (ConductorListId other : kLanes) {
    if (other == lane) continue;
    ConductorList& o = song.conductor.List(other);
    std::fill(o.selected.begin(), o.selected.end(), uint8_t(0));
    RebuildSelectedIndices(o);
  }
  list.selected[size_t(index)] = 1;
  return DeleteConductorSelection(song, lane);
}

bool DragConductorEntries(Song& song, ConductorListId lane, int32_t timeOffset, int valueOffset,
                          bool copy) {
  ConductorList& list = song.conductor.List(lane);
  int count = ConductorCount(list);
  int selected = SelectedCount(list);
  if (selected == 0) return false;
  // Only tempos can be dragged up and down; in the other lanes a drag changes the time alone.
  if (lane != ConductorListId::Tempo) valueOffset = 0;
  if (timeOffset == 0 && valueOffset == 0 && !copy) return false;
  if (copy && count + selected > Room(list)) {
    ShowMessage(msg::kNotEnoughSpace, {}, MessageIcon::Information);
    return false;
  }
  int32_t earliest = kConductorEnd, latest = 0;
  int lowest = kMaxTempo, highest = kMinTempo;
  for (int i = 0; i < count; ++i) {
    if (!list.selected[size_t(i)]) continue;
    earliest = std::min(earliest, list.times[size_t(i)]);
    latest = std::max(latest, list.times[size_t(i)]);
    lowest = std::min<int>(lowest, list.values[size_t(i)]);
    highest = std::max<int>(highest, list.values[size_t(i)]);
  }
  // The whole group is limited by its outermost entries, so distances survive. With entries at 480
  // and 1920, an offset of -1000 becomes -480 and they land at 0 and 1440.
  int64_t dt =
      std::clamp<int64_t>(timeOffset, -int64_t(earliest), int64_t(kConductorEnd - 1) - latest);
  // Tempos 100 and 240 dragged up by 20 rise by 10 only. The inner min and max keep 0 within the
  // limits; without them a time signature value of 3, below kMinTempo, would be raised by 5.
  int dv =
      std::clamp(valueOffset, std::min(0, kMinTempo - lowest), std::max(0, kMaxTempo - highest));
  song.undo.TakeConductorUndo(song, lane);
  BeginConductorChange(song);
  int end = count;
  // The loop stops at the old count, so copies appended behind it are not copied again.
  for (int i = 0; i < count; ++i) {
    if (!list.selected[size_t(i)]) continue;
    int32_t time = int32_t(list.times[size_t(i)] + dt);
    int16_t value = int16_t(list.values[size_t(i)] + dv);
    if (copy) {
      list.selected[size_t(i)] = 0;
      list.times[size_t(end)] = time;
      list.values[size_t(end)] = value;
      list.selected[size_t(end)] = 1;
      ++end;
    } else {
      list.times[size_t(i)] = time;
      list.values[size_t(i)] = value;
    }
  }
  // Copies were written over the old end mark, so it is set again behind them before the list is
  // sorted.
  list.times[size_t(end)] = kConductorEnd;
  list.values[size_t(end)] = 0;
  list.selected[size_t(end)] = 0;
  EndConductorChange(song);
  SortConductorList(song, lane);
  Refresh(song, lane);
  return true;
}

// Characters 0 to 4 step the bar, 5 to 7 the beat and the rest the tick.
ConductorPositionPart ConductorPositionPartAt(int characterIndex) {
  if (characterIndex < 5) return ConductorPositionPart::Bar;
  if (characterIndex < 8) return ConductorPositionPart::Beat;
  return ConductorPositionPart::Tick;
}

// Writes lane and index only when it returns true.
bool FieldLane(const Song& song, ConductorListId& lane, int& index) {
  for (ConductorListId l : kLanes) {
    const ConductorList& list = song.conductor.List(l);
    if (SelectedCount(list) != 1) continue;
    lane = l;
    for (int i = 0, count = ConductorCount(list); i < count; ++i)
      if (list.selected[size_t(i)]) index = i;
    return true;
  }
  return false;
}

bool BeginFieldStep(Song& song) {
  ConductorListId lane;
  int index;
  if (!FieldLane(song, lane, index)) return false;
  song.undo.TakeConductorUndo(song, lane);
  return true;
}

bool StepConductorField(Song& song, ConductorField field, int delta, ConductorPositionPart part) {
  ConductorListId lane;
  int index;
  if (delta == 0 || !FieldLane(song, lane, index)) return false;
  ConductorList& list = song.conductor.List(lane);
  if (field == ConductorField::Value) {
    int value =
        std::clamp(list.values[size_t(index)] + delta, LaneMinimum(lane), LaneMaximum(lane));
    if (value == list.values[size_t(index)]) return false;
    BeginConductorChange(song);
    list.values[size_t(index)] = int16_t(value);
    EndConductorChange(song);
    if (lane == ConductorListId::TimeSig) RebuildBarLengths(song);
    return true;
  }
  int64_t unit = 1;
  if (part != ConductorPositionPart::Tick) {
    BarStart bar = BarStartOf(song, list.times[size_t(index)]);
    // At least one tick, so a step still moves the entry if the bar or beat length is 0. With bars
    // of 1920 ticks, one bar back from 2000 is 80, and from 1000 it is held at 0.
    unit =
        std::max<int32_t>(1, part == ConductorPositionPart::Bar ? bar.barLength : bar.beatLength);
  }
  int64_t time =
      std::clamp<int64_t>(list.times[size_t(index)] + unit * delta, 0, kConductorEnd - 1);
  if (time == list.times[size_t(index)]) return false;
  BeginConductorChange(song);
  // The list may be out of time order from here until EndFieldStep sorts it. Later steps still
  // find the entry, because FieldLane goes by its selected flag.
  list.times[size_t(index)] = int32_t(time);
  EndConductorChange(song);
  return true;
}

void EndFieldStep(Song& song) {
  ConductorListId lane;
  int index;
  if (!FieldLane(song, lane, index)) return;
  SortConductorList(song, lane);
  Refresh(song, lane);
}

}  // namespace tessera::editing

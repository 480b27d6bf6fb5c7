/*
 * Checks the edits on the conductor lanes: drawing, dragging, erasing and stepping entries, along
 * with the conversions between screen and lane units. A lane is a set of parallel arrays, with
 * times closed by kConductorEnd and selected indices closed by -1. SetEntries writes a lane
 * directly, without an undo step, so that the edit under test is the only one ExpectUndoGives has
 * to take back. Refused edits are checked through the recorded message and, in places, an
 * unchanged undo depth.
 */
#include "editing/conductor_edit.h"

#include <gtest/gtest.h>

#include "edit_rig.h"
#include "model/conductor.h"

namespace tessera {
namespace {

using editing::ConductorField;
using ConductorPart = editing::ConductorPositionPart;

// Pairs one slot of the lane's parallel arrays, so that a whole lane can be compared as a vector
// in a single expectation.
struct Entry {
  int32_t time;
  int16_t value;
  bool operator==(const Entry&) const = default;
};
// GoogleTest picks this operator up to print entries when a comparison fails.
std::ostream& operator<<(std::ostream& os, const Entry& e) {
  return os << "{" << e.time << ", " << e.value << "}";
}

std::vector<Entry> Entries(const Song& song, ConductorListId lane) {
  const ConductorList& list = song.conductor.List(lane);
  std::vector<Entry> out;
  for (int i = 0; i < ConductorCount(list); ++i) out.push_back({list.times[i], list.values[i]});
  return out;
}

// Replaces the lane's content and selection. Every time is first set to the end mark, so the list
// closes right after the last given entry; values behind it keep what they held. The number of
// entries is not checked, so callers must leave room for the mark.
void SetEntries(Song& song, ConductorListId lane, const std::vector<Entry>& entries,
                std::initializer_list<int> selected = {}) {
  ConductorList& list = song.conductor.List(lane);
  std::fill(list.times.begin(), list.times.end(), kConductorEnd);
  std::fill(list.selected.begin(), list.selected.end(), uint8_t(0));
  for (size_t i = 0; i < entries.size(); ++i) {
    list.times[i] = entries[i].time;
    list.values[i] = entries[i].value;
  }
  for (int i : selected) list.selected[size_t(i)] = 1;
  // Selected reads the index list and not the flags, so the list has to follow them.
  RebuildSelectedIndices(list);
}

std::vector<int> Selected(const Song& song, ConductorListId lane) {
  std::vector<int> out;
  for (const int16_t* i = song.conductor.List(lane).selectedIndices.data(); *i != -1; ++i)
    out.push_back(*i);
  return out;
}

// The lane's full arrays, compared after Undo.
struct LaneImage {
  // The copies take in the slots behind the end mark too, so an Undo that restores only the
  // visible entries would fail the compare. The selection is not part of the image.
  std::vector<int32_t> times;
  std::vector<int16_t> values;
  explicit LaneImage(const ConductorList& l) : times(l.times), values(l.values) {}
  bool operator==(const LaneImage&) const = default;
};

// A failed ASSERT leaves only this helper; the calling test carries on.
void ExpectUndoGives(Song& song, ConductorListId lane, const LaneImage& before) {
  ASSERT_EQ(song.undo.Undo(song, UndoKind::Conductor), UndoResult::Restored);
  EXPECT_TRUE(LaneImage(song.conductor.List(lane)) == before);
}

TEST(ConductorEdit, TempoFromHeightSpansTheLane) {
  struct Case {
    int y, top, height, tempo;
  };
  // The lane runs from 250 at the top to 8 at the bottom, 242 steps in all. For y 160, 60 of 121
  // pixels down gives 250 - 60 * 242 / 121 = 130. Heights outside the lane are held at its ends,
  // and a lane of height 0 gives 8 instead of dividing by zero.
  const Case cases[] = {{100, 100, 121, 250}, {221, 100, 121, 8},   {90, 100, 121, 250},
                        {300, 100, 121, 8},   {160, 100, 121, 130}, {5, 0, 0, 8}};
  for (const Case& c : cases)
    EXPECT_EQ(editing::TempoFromHeight(c.y, c.top, c.height), c.tempo) << c.y;
  EXPECT_EQ(editing::HeightOfTempo(250, 10, 242), 16);  // never above top + 6
  // The way back: 10 + (250 - 8) * 242 / 242 = 252.
  EXPECT_EQ(editing::HeightOfTempo(8, 10, 242), 252);
}

TEST(ConductorEdit, TickPixelConversionIsWideEnoughForLatePositions) {
  // Zoom 32 with a wide font: a whole note of 256 pixels at timebase 960.
  int64_t late = kConductorEnd - 1;
  // A whole note is four times the timebase, here 3840 ticks. The position is a 64-bit value, so
  // the multiplication by 256 is done before the division without losing the high bits.
  int64_t x = editing::ConductorTickToPixel(late, 256, 960);
  EXPECT_EQ(x, late * 256 / 3840);
  EXPECT_GT(x, 0);
  // One pixel covers 3840 / 256 = 15 ticks, so the way back gives a multiple of 15 and not always
  // the tick it began with. The expected value is therefore worked out from x.
  EXPECT_EQ(editing::ConductorPixelToTick(x, 256, 960), x * 3840 / 256);
  EXPECT_EQ(editing::ConductorTickToPixel(768, 8, 192), 8);
}

TEST(ConductorEdit, PencilAddsInTimeOrderAndRefusesAnOccupiedTime) {
  test::EditRig rig;
  Song& song = *rig.song;
  SetEntries(song, ConductorListId::Tempo, {{0, 120}, {768, 100}}, {1});
  LaneImage before(song.conductor.tempo);
  // The top of the lane gives tempo 250. Tick 384 falls between 0 and 768, so the returned index
  // is 1, and the entry selected before is deselected.
  int at = editing::PencilConductorEntry(song, ConductorListId::Tempo, 384,
                                         editing::TempoFromHeight(0, 0, 100));
  EXPECT_EQ(at, 1);
  EXPECT_EQ(Entries(song, ConductorListId::Tempo),
            (std::vector<Entry>{{0, 120}, {384, 250}, {768, 100}}));
  EXPECT_TRUE(Selected(song, ConductorListId::Tempo).empty());
  ExpectUndoGives(song, ConductorListId::Tempo, before);

  test::MessageRecorder messages;
  int depth = song.undo.UndoDepth();
  EXPECT_EQ(editing::PencilConductorEntry(song, ConductorListId::Tempo, 768, 90), -1);
  EXPECT_EQ(messages.Ids(), std::vector<int>{msg::kEntryAtSamePosition});
  // A refused entry must not leave an empty undo step behind.
  EXPECT_EQ(song.undo.UndoDepth(), depth);
  EXPECT_EQ(messages.reports.at(0).text, "There is already an entry at the same position");
}

TEST(ConductorEdit, AFullLaneRefusesWithNotEnoughSpace) {
  struct Case {
    ConductorListId lane;
    int entries;  // what the lane can hold
  };
  for (Case c : {Case{ConductorListId::Tempo, 999}, Case{ConductorListId::KeySig, 199}}) {
    test::EditRig rig;
    Song& song = *rig.song;
    std::vector<Entry> full;
    // Times are multiples of 10, which keeps tick 5 free. The refusal below can then only come
    // from the lack of room and not from an occupied time.
    for (int i = 0; i < c.entries; ++i) full.push_back({i * 10, 0});
    SetEntries(song, c.lane, full);
    test::MessageRecorder messages;
    EXPECT_EQ(editing::PencilConductorEntry(song, c.lane, 5, 0), -1);
    EXPECT_EQ(messages.Ids(), std::vector<int>{msg::kNotEnoughSpace});
    EXPECT_EQ(int(Entries(song, c.lane).size()), c.entries);
    // One fewer leaves room for one more.
    full.pop_back();
    SetEntries(song, c.lane, full);
    EXPECT_GE(editing::PencilConductorEntry(song, c.lane, 5, 0), 0);
  }
}

TEST(ConductorEdit, DragRaisesTemposOnlyAsFarAsTheHighestAllows) {
  struct Case {
    int32_t timeOffset;
    int valueOffset;
    bool copy;
    std::vector<Entry> expected;
  };
  const std::vector<Entry> start{{0, 60}, {100, 100}, {200, 120}, {300, 200}};
  // The offset is limited once for the whole selection, so the distances between the entries
  // survive. With 200 as the highest selected tempo, +80 shrinks to +50. With 100 as the lowest,
  // -150 shrinks to -92, which gives 8, 28 and 108. A time offset of -500 likewise becomes -100.
  const Case cases[] = {
      {0, 80, false, {{0, 60}, {100, 150}, {200, 170}, {300, 250}}},
      {0, -150, false, {{0, 60}, {100, 8}, {200, 28}, {300, 108}}},
      // Earlier than the song start: the earliest lands on 0, keeping its place first.
      {-500, 0, false, {{0, 60}, {0, 100}, {100, 120}, {200, 200}}},
      {50,
       80,
       true,
       {{0, 60}, {100, 100}, {150, 150}, {200, 120}, {250, 170}, {300, 200}, {350, 250}}},
  };
  for (const Case& c : cases) {
    test::EditRig rig;
    Song& song = *rig.song;
    SetEntries(song, ConductorListId::Tempo, start, {1, 2, 3});
    LaneImage before(song.conductor.tempo);
    ASSERT_TRUE(editing::DragConductorEntries(song, ConductorListId::Tempo, c.timeOffset,
                                              c.valueOffset, c.copy));
    EXPECT_EQ(Entries(song, ConductorListId::Tempo), c.expected) << c.valueOffset;
    // This holds for the copying case too: three entries are selected afterwards, not six.
    EXPECT_EQ(Selected(song, ConductorListId::Tempo).size(), 3u);
    ExpectUndoGives(song, ConductorListId::Tempo, before);
  }
}

TEST(ConductorEdit, CopyDragChecksTheRoomFirst) {
  test::EditRig rig;
  Song& song = *rig.song;
  std::vector<Entry> many;
  for (int i = 0; i < 998; ++i) many.push_back({i, 120});
  SetEntries(song, ConductorListId::Tempo, many, {0, 1});
  test::MessageRecorder messages;
  int depth = song.undo.UndoDepth();
  // 998 entries and 2 copies make 1000, one more than the 999 a tempo lane holds. Moving the same
  // two entries by the same distance needs no extra room and goes through below.
  EXPECT_FALSE(editing::DragConductorEntries(song, ConductorListId::Tempo, 5000, 0, true));
  EXPECT_EQ(messages.Ids(), std::vector<int>{msg::kNotEnoughSpace});
  EXPECT_EQ(song.undo.UndoDepth(), depth);
  EXPECT_EQ(Entries(song, ConductorListId::Tempo).size(), 998u);
  EXPECT_TRUE(editing::DragConductorEntries(song, ConductorListId::Tempo, 5000, 0, false));
}

TEST(ConductorEdit, EraserRemovesTheSelectionButNeverEmptiesALane) {
  test::EditRig rig;
  Song& song = *rig.song;
  SetEntries(song, ConductorListId::TimeSig, {{0, 3}, {768, 1}, {1536, 2}}, {2});
  SetEntries(song, ConductorListId::KeySig, {{0, 0}, {768, 1}}, {1});
  LaneImage before(song.conductor.timeSig);
  // The erased entry 1 was not selected but goes together with the selected entry 2. The selection
  // in the key signature lane is cleared as well, though its entries are not touched by this call.
  ASSERT_TRUE(editing::EraseConductorEntry(song, ConductorListId::TimeSig, 1));
  EXPECT_EQ(Entries(song, ConductorListId::TimeSig), (std::vector<Entry>{{0, 3}}));
  EXPECT_TRUE(Selected(song, ConductorListId::KeySig).empty());
  ExpectUndoGives(song, ConductorListId::TimeSig, before);

  SetEntries(song, ConductorListId::Tempo, {{0, 120}, {50, 90}}, {0, 1});
  ASSERT_TRUE(editing::DeleteConductorSelection(song, ConductorListId::Tempo));
  // Both entries were selected; the first one stays so that the lane keeps a value.
  EXPECT_EQ(Entries(song, ConductorListId::Tempo), (std::vector<Entry>{{0, 120}}));
}

TEST(ConductorEdit, FieldsStepTheOneSelectedEntryWithinItsRange) {
  struct Case {
    ConductorListId lane;
    ConductorField field;
    int delta;
    ConductorPart part;
    std::vector<Entry> expected;
  };
  const std::vector<Entry> start{{0, 240}, {800, 10}};
  // The start value 240 is shared by the lanes, so the limits show in the results: 250 for tempo,
  // 14 for key signatures and 44 for time signatures. One bar adds 768 ticks to the position.
  const Case cases[] = {
      {ConductorListId::Tempo,
       ConductorField::Value,
       20,
       ConductorPart::Tick,
       {{0, 250}, {800, 10}}},
      {ConductorListId::Tempo,
       ConductorField::Position,
       1,
       ConductorPart::Bar,
       {{800, 10}, {768, 240}}},  // before the re-sort of the release
      {ConductorListId::KeySig,
       ConductorField::Value,
       20,
       ConductorPart::Tick,
       {{0, 14}, {800, 10}}},
      {ConductorListId::TimeSig,
       ConductorField::Value,
       100,
       ConductorPart::Tick,
       {{0, 44}, {800, 10}}},
  };
  for (const Case& c : cases) {
    test::EditRig rig;
    Song& song = *rig.song;
    SetEntries(song, c.lane, start, {0});
    LaneImage before(song.conductor.List(c.lane));
    // The begin and end calls enclose the steps, and a single Undo after the end has to bring the
    // lane back to its state before the begin.
    ASSERT_TRUE(editing::BeginFieldStep(song));
    EXPECT_TRUE(editing::StepConductorField(song, c.field, c.delta, c.part));
    if (c.field == ConductorField::Position) {
      std::vector<Entry> got = Entries(song, c.lane);
      // The position case lists the entry at 800 first, so the two entries read from the lane are
      // swapped before the compare.
      std::swap(got[0], got[1]);
      EXPECT_EQ(got, c.expected);
    } else {
      EXPECT_EQ(Entries(song, c.lane), c.expected);
    }
    editing::EndFieldStep(song);
    std::vector<Entry> sorted = Entries(song, c.lane);
    EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end(),
                               [](const Entry& a, const Entry& b) { return a.time < b.time; }));
    ExpectUndoGives(song, c.lane, before);
  }
  // Two selected entries: no field is shown, nothing steps.
  test::EditRig rig;
  SetEntries(*rig.song, ConductorListId::Tempo, start, {0, 1});
  EXPECT_FALSE(editing::BeginFieldStep(*rig.song));
  EXPECT_FALSE(editing::StepConductorField(*rig.song, ConductorField::Value, 1));
}

TEST(ConductorEdit, TimeSignatureChangesRefreshTheBarLengths) {
  test::EditRig rig;
  Song& song = *rig.song;
  song.conductor.conductorOn = true;
  SetEntries(song, ConductorListId::TimeSig, {{0, 3}});
  // SetEntries only writes the arrays, so the bar lengths must be rebuilt by hand before
  // BarToTicks can be asked.
  RebuildBarLengths(song);
  int32_t fourFour = BarToTicks(song, 2).tick;
  // Same entry again, now selected, because a field step needs exactly one selected entry.
  SetEntries(song, ConductorListId::TimeSig, {{0, 3}}, {0});
  ASSERT_TRUE(editing::BeginFieldStep(song));
  ASSERT_TRUE(editing::StepConductorField(song, ConductorField::Value, -1));  // 3/4
  editing::EndFieldStep(song);
  // No rebuild is called here: the field edit itself has to refresh the bar lengths. The start of
  // bar 2 is the length of bar 1, so it shows the change.
  EXPECT_NE(BarToTicks(song, 2).tick, fourFour);
}

}  // namespace
}  // namespace tessera

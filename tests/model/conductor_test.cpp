/*
 * Checks the conductor lists of a song: tempo, time signature and key signature entries, each a
 * time with a value and a selection flag. SplitConductorEntries deals packed entries out to the
 * three lists, and PackConductorEntries merges them back by time. The lists are parallel arrays
 * closed by kConductorEnd, so the tests look at the marker as well as at the entries before it.
 * Selection is held twice, as flags and as a list of indices ending in -1, which
 * RebuildSelectedIndices derives from the flags.
 */
#include "model/conductor.h"

#include <gtest/gtest.h>

#include <vector>

#include "model/song.h"
#include "support/test_support.h"

namespace tessera {
namespace {

struct Entry {
  int32_t time;
  int16_t value;
};

// Every time slot is set to the end marker first, so the list ends right after the given entries
// whatever it held before. The entries must fit the list's capacity. The selection flags are
// cleared but selectedIndices is left alone, so a test that needs the indices calls
// RebuildSelectedIndices after setting its flags.
void SetList(ConductorList& list, const std::vector<Entry>& entries) {
  std::fill(list.times.begin(), list.times.end(), kConductorEnd);
  std::fill(list.selected.begin(), list.selected.end(), uint8_t(0));
  for (size_t i = 0; i < entries.size(); ++i) {
    list.times[i] = entries[i].time;
    list.values[i] = entries[i].value;
  }
}

// Reads up to the count only, since slots from the end marker on may still hold old values.
std::vector<Entry> Entries(const ConductorList& list) {
  std::vector<Entry> out;
  for (int i = 0; i < ConductorCount(list); ++i) out.push_back({list.times[i], list.values[i]});
  return out;
}

bool operator==(const Entry& a, const Entry& b) { return a.time == b.time && a.value == b.value; }

void PrintTo(const Entry& e, std::ostream* os) { *os << "(" << e.time << ", " << e.value << ")"; }

// A packed entry is six bytes, high byte first: four for the time and two for the word. Time
// 0x00123456 with word 0x0064 gives 00 12 34 56 00 64.
void AppendPacked(std::vector<uint8_t>& out, uint32_t time, uint16_t word) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(time >> shift));
  out.push_back(uint8_t(word >> 8));
  out.push_back(uint8_t(word));
}

TEST(TimeSigTable, IndicesMapToSignatures) {
  struct Case {
    int index, numerator, denominator;
  };
  // Index 0 is 2/2, 1 to 14 run from 2/4 to 15/4, 15 to 29 from 1/8 to 15/8, and 30 to 44 from
  // 1/16 to 15/16. So 6/8 lies at 15 + 5 = 20.
  const Case cases[] = {{0, 2, 2},
                        {1, 2, 4},
                        {3, 4, 4},
                        {14, 15, 4},
                        {15, 1, 8},
                        {20, 6, 8},
                        {29, 15, 8},
                        {30, 1, 16},
                        {44, 15, 16},
                        // A damaged index reads as the default rather than past the table.
                        {-1, 4, 4},
                        {45, 4, 4},
                        {32767, 4, 4}};
  for (const Case& c : cases) {
    TimeSignature ts = TimeSigTable(c.index);
    EXPECT_EQ(ts.numerator, c.numerator) << c.index;
    EXPECT_EQ(ts.denominator, c.denominator) << c.index;
  }
  EXPECT_EQ(TimeSigText(20), "6/8");
  EXPECT_EQ(TimeSigText(0), "2/2");
}

TEST(TimeSigTable, HasNoOneFourOneTwoOrThreeTwo) {
  for (int k = 0; k < kTimeSigCount; ++k) {
    TimeSignature ts = TimeSigTable(k);
    EXPECT_FALSE(ts.numerator == 1 && ts.denominator <= 4) << k;
    EXPECT_FALSE(ts.numerator == 3 && ts.denominator == 2) << k;
  }
}

// Indices 0 to 7 count sharps and 8 to 14 count flats from one upwards, so 10 has three flats and
// is Eb. Outside that range the name is an empty string, not a null pointer.
TEST(KeyName, SharpsThenFlats) {
  EXPECT_STREQ(KeyName(0), "C");
  EXPECT_STREQ(KeyName(6), "F#");
  EXPECT_STREQ(KeyName(7), "C#");
  EXPECT_STREQ(KeyName(8), "F");
  EXPECT_STREQ(KeyName(10), "Eb");
  EXPECT_STREQ(KeyName(14), "Cb");
  EXPECT_STREQ(KeyName(15), "");
  EXPECT_STREQ(KeyName(-1), "");
}

TEST(RebuildBarLengths, BarAndBeatLengthsFollowTimebaseAndSignature) {
  struct Case {
    int16_t timebase;
    int16_t timeSig;
    int32_t bar, beat;
  };
  // The timebase is the ticks of a quarter note, so a beat is timebase * 4 / denominator and a bar
  // is numerator beats. For 15/16 at timebase 48 the beat is 48 * 4 / 16 = 12 and the bar 15 * 12
  // = 180. That is also the case where beatTwelfth comes down to 1.
  const Case cases[] = {{192, 20, 576, 96},  // 6/8: the beat is an eighth note
                        {192, 3, 768, 192}, {96, 3, 384, 96},   {720, 0, 2880, 1440},
                        {48, 44, 180, 12},  {480, 2, 1440, 480}};
  auto song = MakeSong();
  for (const Case& c : cases) {
    song->settings.timebase = c.timebase;
    song->settings.timeSig = c.timeSig;
    RebuildBarLengths(*song);
    EXPECT_EQ(song->time.barLength[c.timeSig], c.bar) << c.timebase << " " << c.timeSig;
    EXPECT_EQ(song->time.bar, c.bar);
    EXPECT_EQ(song->time.beat, c.beat);
    EXPECT_EQ(song->time.beatTwelfth, c.beat / 12);
    EXPECT_EQ(song->time.numerator, TimeSigTable(c.timeSig).numerator);
    EXPECT_EQ(song->time.denominator, TimeSigTable(c.timeSig).denominator);
  }
}

TEST(ResetConductor, GivesSingleEntriesMatchingTheSongSettings) {
  for (bool windowOpen : {false, true}) {
    auto song = MakeSong();
    ConductorMap& map = song->conductor;
    SetList(map.tempo, {{0, 90}, {768, 140}});
    SetList(map.timeSig, {{0, 20}, {1536, 2}});
    SetList(map.keySig, {{0, 5}});
    map.tempo.selected[1] = 1;
    RebuildSelectedIndices(map.tempo);
    song->settings.tempo = 90;
    song->settings.tempo100 = 9000;
    song->settings.timeSig = 20;
    song->settings.keySig = 5;
    // The switch starts as the opposite of the window state, so the later check fails if
    // ResetConductor leaves it alone: after a reset the conductor is on exactly when its window is
    // open.
    map.conductorOn = !windowOpen;
    map.conductorWindowOpen = windowOpen;

    ResetConductor(*song);

    EXPECT_EQ(Entries(map.tempo), (std::vector<Entry>{{0, 120}}));
    EXPECT_EQ(Entries(map.timeSig), (std::vector<Entry>{{0, 3}}));
    EXPECT_EQ(Entries(map.keySig), (std::vector<Entry>{{0, 0}}));
    for (auto* list : {&map.tempo, &map.timeSig, &map.keySig}) {
      EXPECT_EQ(list->times[1], kConductorEnd);
      EXPECT_EQ(list->selected[1], 0);
      EXPECT_EQ(list->selectedIndices[0], -1);
    }
    // The song settings must follow the lists back to the defaults. tempo100 holds the tempo in
    // hundredths, so 120 goes with 12000.
    EXPECT_EQ(song->settings.tempo, 120);
    EXPECT_EQ(song->settings.tempo100, 12000);
    EXPECT_EQ(song->settings.timeSig, 3);
    EXPECT_EQ(song->settings.keySig, 0);
    EXPECT_EQ(map.conductorOn, windowOpen);
    EXPECT_EQ(song->time.bar, 768);
  }
}

TEST(SplitConductorEntries, TopBitsChooseTheList) {
  auto song = MakeSong();
  std::vector<uint8_t> packed;
  // The top two bits of the word name the list: none set for tempo, 0x8000 for a time signature,
  // 0x4000 for a key. The rest is the value, so 0x8014 is time signature 20 and 0x400A is key 10.
  AppendPacked(packed, 0, 0x0078);
  AppendPacked(packed, 0, 0x8014);
  AppendPacked(packed, 0, 0x400A);
  AppendPacked(packed, 0x00123456, 0x0064);
  SplitConductorEntries(*song, packed.data(), 4);
  const ConductorMap& map = song->conductor;
  EXPECT_EQ(Entries(map.tempo), (std::vector<Entry>{{0, 120}, {0x00123456, 100}}));
  EXPECT_EQ(Entries(map.timeSig), (std::vector<Entry>{{0, 20}}));
  EXPECT_EQ(Entries(map.keySig), (std::vector<Entry>{{0, 10}}));
  EXPECT_EQ(TimeSigText(map.timeSig.values[0]), "6/8");
  EXPECT_STREQ(KeyName(map.keySig.values[0]), "Eb");
  EXPECT_EQ(map.tempo.times[2], kConductorEnd);
  EXPECT_EQ(map.timeSig.times[1], kConductorEnd);
}

TEST(SplitConductorEntries, EmptyListsGetTheSongsValues) {
  auto song = MakeSong();
  song->settings.tempo = 96;
  song->settings.timeSig = 2;
  song->settings.keySig = 4;
  std::vector<uint8_t> packed;
  // The time signature list gets an entry at 384 and so counts as filled: nothing is added for it
  // at time 0. Only the two lists left empty take the song's setting there.
  AppendPacked(packed, 384, 0x8005);
  SplitConductorEntries(*song, packed.data(), 1);
  EXPECT_EQ(Entries(song->conductor.tempo), (std::vector<Entry>{{0, 96}}));
  EXPECT_EQ(Entries(song->conductor.timeSig), (std::vector<Entry>{{384, 5}}));
  EXPECT_EQ(Entries(song->conductor.keySig), (std::vector<Entry>{{0, 4}}));

  // A null pointer is accepted with a count of 0. The entry at 384 from the first call must be
  // gone, replaced by the song's own time signature.
  SplitConductorEntries(*song, nullptr, 0);
  EXPECT_EQ(Entries(song->conductor.tempo), (std::vector<Entry>{{0, 96}}));
  EXPECT_EQ(Entries(song->conductor.timeSig), (std::vector<Entry>{{0, 2}}));
  EXPECT_EQ(Entries(song->conductor.keySig), (std::vector<Entry>{{0, 4}}));
}

TEST(SplitConductorEntries, ReplacesOldEntriesAndSelections) {
  auto song = MakeSong();
  SetList(song->conductor.tempo, {{0, 100}, {768, 110}, {1536, 120}});
  song->conductor.tempo.selected[2] = 1;
  RebuildSelectedIndices(song->conductor.tempo);
  std::vector<uint8_t> packed;
  AppendPacked(packed, 0, 0x0050);
  SplitConductorEntries(*song, packed.data(), 1);
  EXPECT_EQ(Entries(song->conductor.tempo), (std::vector<Entry>{{0, 80}}));
  EXPECT_EQ(song->conductor.tempo.selected[2], 0);
  EXPECT_EQ(song->conductor.tempo.selectedIndices[0], -1);
}

TEST(SplitConductorEntries, DropsEntriesBeyondCapacity) {
  auto song = MakeSong();
  std::vector<uint8_t> packed;
  const int extra = 50;
  // Fifty entries more than the list has slots. One slot is kept for the end marker, so
  // kSigCapacity - 1 entries stay and the last of them is number kSigCapacity - 2, counted from 0.
  for (int i = 0; i < kSigCapacity + extra; ++i) AppendPacked(packed, uint32_t(i) * 768, 0x8003);
  // This tempo entry comes after the overflow and must still arrive: a full list drops its own
  // entries without ending the split.
  AppendPacked(packed, 0, 0x0078);
  int count = int(packed.size() / kPackedEntrySize);
  // The buffer holds exactly `count` entries, so any read past it is caught.
  SplitConductorEntries(*song, packed.data(), count);
  const ConductorList& list = song->conductor.timeSig;
  EXPECT_EQ(ConductorCount(list), kSigCapacity - 1);
  EXPECT_EQ(list.times[kSigCapacity - 2], (kSigCapacity - 2) * 768);
  EXPECT_EQ(list.times[kSigCapacity - 1], kConductorEnd);
  EXPECT_EQ(list.times.size(), size_t(kSigCapacity));
  EXPECT_EQ(Entries(song->conductor.tempo), (std::vector<Entry>{{0, 120}}));
}

TEST(SplitConductorEntries, DropsTimesThatCannotStandBeforeTheEndMarker) {
  auto song = MakeSong();
  std::vector<uint8_t> packed;
  AppendPacked(packed, 0, 0x0078);
  // 0x7FFFFF is the first time too large to keep, and 0x7FFFFE below it is the last one that fits.
  // 0xFFFFFFFF would turn negative in the signed time field. The entry after the dropped ones is
  // still read.
  AppendPacked(packed, 0x7FFFFF, 0x0050);
  AppendPacked(packed, 0xFFFFFFFF, 0x0060);
  AppendPacked(packed, 0x7FFFFE, 0x0070);
  SplitConductorEntries(*song, packed.data(), 4);
  EXPECT_EQ(Entries(song->conductor.tempo), (std::vector<Entry>{{0, 120}, {0x7FFFFE, 112}}));
}

TEST(PackConductorEntries, MergesListsByTimeTempoFirstOnTies) {
  auto song = MakeSong();
  SetList(song->conductor.tempo, {{0, 120}, {768, 100}});
  SetList(song->conductor.timeSig, {{0, 3}, {768, 20}});
  SetList(song->conductor.keySig, {{0, 0}, {384, 10}});
  ASSERT_EQ(PackedConductorCount(*song), 6);
  std::vector<uint8_t> out(6 * kPackedEntrySize);
  EXPECT_EQ(PackConductorEntries(*song, out.data(), 6), 6);
  std::vector<uint8_t> expected;
  // At time 0 all three lists have an entry, and the order is tempo, time signature, key. At 768
  // the tempo again comes before the time signature.
  AppendPacked(expected, 0, 0x0078);
  AppendPacked(expected, 0, 0x8003);
  AppendPacked(expected, 0, 0x4000);
  AppendPacked(expected, 384, 0x400A);
  AppendPacked(expected, 768, 0x0064);
  AppendPacked(expected, 768, 0x8014);
  EXPECT_EQ(out, expected);
}

TEST(PackConductorEntries, WritesNoMoreThanAsked) {
  auto song = MakeSong();
  SetList(song->conductor.tempo, {{0, 120}, {768, 100}, {1536, 90}});
  std::vector<uint8_t> out(2 * kPackedEntrySize);
  EXPECT_EQ(PackConductorEntries(*song, out.data(), 2), 2);
  // Byte 5 is the low byte of the first word, tempo 120. The second entry starts at byte 6, which
  // puts its word at bytes 10 and 11.
  EXPECT_EQ(out[5], 0x78);
  EXPECT_EQ(out[10], 0x80);  // the time signature at 0 comes second
  EXPECT_EQ(out[11], 0x03);
}

TEST(PackConductorEntries, RoundTripsThroughSplit) {
  auto song = MakeSong();
  // The two tempo entries at 100 must come back in the same order, although a key entry shares
  // their time. The end values 44 and 14 check that the list bits leave room for the largest
  // indices.
  SetList(song->conductor.tempo, {{0, 250}, {100, 8}, {100, 60}, {99999, 133}});
  SetList(song->conductor.timeSig, {{0, 44}, {2000, 0}});
  SetList(song->conductor.keySig, {{0, 14}, {100, 7}, {5000, 3}});
  std::vector<uint8_t> out(size_t(PackedConductorCount(*song)) * kPackedEntrySize);
  int written = PackConductorEntries(*song, out.data(), PackedConductorCount(*song));
  auto copy = MakeSong();
  SplitConductorEntries(*copy, out.data(), written);
  for (auto id : {ConductorListId::Tempo, ConductorListId::TimeSig, ConductorListId::KeySig})
    EXPECT_EQ(Entries(copy->conductor.List(id)), Entries(song->conductor.List(id)));
}

TEST(SortConductorList, SortsByTimeCarryingValuesAndSelection) {
  auto song = MakeSong();
  ConductorList& list = song->conductor.tempo;
  SetList(list, {{768, 1}, {0, 2}, {768, 3}, {384, 4}});
  // The flags belong to the entries, not to the slots: those set on (768, 1) and (384, 4) must end
  // up in slots 2 and 1.
  list.selected[0] = 1;
  list.selected[3] = 1;
  int refinds = 0;
  // Sorting moves entries between slots, so while the song is playing refindConductor has to be
  // called, and just once per sort.
  song->playChange.hooks.isPlaying = [] { return true; };
  song->playChange.hooks.refindConductor = [&] { ++refinds; };

  SortConductorList(*song, ConductorListId::Tempo);

  // The two entries at 768 keep their order.
  EXPECT_EQ(Entries(list), (std::vector<Entry>{{0, 2}, {384, 4}, {768, 1}, {768, 3}}));
  EXPECT_EQ((std::vector<uint8_t>(list.selected.begin(), list.selected.begin() + 4)),
            (std::vector<uint8_t>{0, 1, 1, 0}));
  EXPECT_EQ(list.selectedIndices[0], 1);
  EXPECT_EQ(list.selectedIndices[1], 2);
  EXPECT_EQ(list.selectedIndices[2], -1);
  EXPECT_EQ(list.times[4], kConductorEnd);
  EXPECT_EQ(refinds, 1);
}

TEST(SortConductorList, FullListWithoutEndMarkerStaysInBounds) {
  auto song = MakeSong();
  ConductorList& list = song->conductor.keySig;
  // Every slot is filled with falling times and none holds the end marker, so the capacity alone
  // can stop the sort. The last slot has the smallest time, 1 * 10, which must come first
  // afterwards.
  for (int i = 0; i < list.capacity; ++i) {
    list.times[i] = (list.capacity - i) * 10;
    list.values[i] = int16_t(i % kKeyCount);
  }
  SortConductorList(*song, ConductorListId::KeySig);
  for (int i = 1; i < list.capacity; ++i) EXPECT_LE(list.times[i - 1], list.times[i]);
  EXPECT_EQ(list.times[0], 10);
}

TEST(RebuildSelectedIndices, IgnoresFlagsAfterTheEndMarker) {
  auto song = MakeSong();
  ConductorList& list = song->conductor.timeSig;
  SetList(list, {{0, 3}, {768, 2}});
  list.selected[1] = 1;
  list.selected[5] = 1;  // stale, behind the end marker
  RebuildSelectedIndices(list);
  // Only slot 1 is listed, and the -1 right after it ends the index list.
  EXPECT_EQ(list.selectedIndices[0], 1);
  EXPECT_EQ(list.selectedIndices[1], -1);
}

}  // namespace
}  // namespace tessera

/*
 * Checks the conversions between ticks and bars, beats and ticks within a beat, with one fixed
 * signature and with a list of signature changes. Most tests build a song whose list holds a few
 * entries, convert positions on both sides of a change and compare them with hand-computed values.
 * Bars and beats count from 1 and ticks from 0. The last tests cover the end of the list, where
 * the walk must not take the marker or memory past the arrays for an entry.
 */
#include "model/musical_time.h"

#include <gtest/gtest.h>

#include <vector>

#include "model/conductor.h"
#include "model/song.h"

namespace tessera {
namespace {

// These are the values a list or the settings store for a signature. At timebase 192, k44 gives 4
// beats of 192 (768 ticks a bar), k34 gives 3 of 192 (576) and k68 gives 6 of 96 (576).
constexpr int k44 = 3, k34 = 2, k68 = 20;

struct Entry {
  int32_t time;
  int16_t value;
};

// A song at timebase 192 whose time-signature list holds `entries`.
std::unique_ptr<Song> SongWithSignatures(const std::vector<Entry>& entries, bool conductorOn) {
  auto song = MakeSong();
  ConductorList& list = song->conductor.timeSig;
  // Every slot is first made an end marker, so whichever slot follows the last entry ends the
  // list.
  std::fill(list.times.begin(), list.times.end(), kConductorEnd);
  for (size_t i = 0; i < entries.size(); ++i) {
    list.times[i] = entries[i].time;
    list.values[i] = entries[i].value;
  }
  song->conductor.conductorOn = conductorOn;
  return song;
}

struct BbtCase {
  int32_t ticks, bar, beat, tick;
};

// Also checks beatIndex, which counts from 0 where beat counts from 1.
void ExpectBbt(const Song& song, const BbtCase& c) {
  BarBeatTick r = TicksToBarBeatTick(song, c.ticks);
  EXPECT_EQ(r.bar, c.bar) << "tick " << c.ticks;
  EXPECT_EQ(r.beat, c.beat) << "tick " << c.ticks;
  EXPECT_EQ(r.tick, c.tick) << "tick " << c.ticks;
  EXPECT_EQ(r.beatIndex, c.beat - 1) << "tick " << c.ticks;
}

TEST(TicksToBarBeatTick, FourFourWithConductorOff) {
  // Tick 1000 is one bar of 768, one beat of 192 and 40 ticks, hence 2, 2, 40. A negative position
  // reads as the song's start.
  auto song = MakeSong();
  for (const BbtCase& c :
       {BbtCase{0, 1, 1, 0}, {767, 1, 4, 191}, {768, 2, 1, 0}, {1000, 2, 2, 40}, {-50, 1, 1, 0}})
    ExpectBbt(*song, c);
}

TEST(TicksToBarBeatTick, SixEightCountsEighthNotes) {
  auto song = MakeSong();
  song->settings.timeSig = k68;
  // The bar lengths are derived from the settings, so they have to be rebuilt after timeSig
  // changes and before any conversion.
  RebuildBarLengths(*song);
  for (const BbtCase& c : {BbtCase{575, 1, 6, 95}, {576, 2, 1, 0}, {700, 2, 2, 28}})
    ExpectBbt(*song, c);
}

TEST(TicksToBarBeatTick, FollowsTheTimeSignatureList) {
  // The change falls on a bar line, 2 * 768 = 1536. Tick 2000 is then 464 into bar 3, which is two
  // beats of 192 and 80 ticks.
  auto song = SongWithSignatures({{0, k44}, {1536, k34}}, true);
  for (const BbtCase& c :
       {BbtCase{1535, 2, 4, 191}, {1536, 3, 1, 0}, {2000, 3, 3, 80}, {2112, 4, 1, 0}})
    ExpectBbt(*song, c);
}

TEST(TicksToBarBeatTick, IgnoresTheListWhenTheConductorIsOff) {
  // The list differs from the song's own 4/4 throughout, so using either entry would show: tick
  // 2112 is beat 4 of bar 3 in 4/4, but the start of a bar in 3/4.
  auto song = SongWithSignatures({{0, k68}, {1536, k34}}, false);
  for (const BbtCase& c : {BbtCase{1536, 3, 1, 0}, {2112, 3, 4, 0}}) ExpectBbt(*song, c);
}

TEST(TicksToBarBeatTick, AnEntryInsideABarAppliesAtTheNextBarLine) {
  // Tick 1600 lies inside bar 3, which runs from 1536 to 2303 and keeps its four beats. Bar 4 is
  // the first in 3/4, so bar 5 starts at 2304 + 576 = 2880.
  auto song = SongWithSignatures({{0, k44}, {1600, k34}}, true);
  for (const BbtCase& c :
       {BbtCase{1600, 3, 1, 64}, {2303, 3, 4, 191}, {2304, 4, 1, 0}, {2880, 5, 1, 0}})
    ExpectBbt(*song, c);
  EXPECT_EQ(BarToTicks(*song, 4).tick, 2304);
  EXPECT_EQ(BarToTicks(*song, 5).tick, 2880);
}

TEST(BarToTicks, StartsOfBarsAcrossASignatureChange) {
  auto song = SongWithSignatures({{0, k44}, {1536, k34}}, true);
  BarStart b4 = BarToTicks(*song, 4);
  EXPECT_EQ(b4.tick, 2112);
  EXPECT_EQ(b4.numerator, 3);
  EXPECT_EQ(b4.beatLength, 192);
  EXPECT_EQ(b4.barLength, 576);
  EXPECT_EQ(b4.timeSig, k34);
  // nextEntry is the index of the first entry not yet in force, here the slot just after the two
  // used ones.
  EXPECT_EQ(b4.nextEntry, 2);
  BarStart b2 = BarToTicks(*song, 2);
  EXPECT_EQ(b2.tick, 768);
  EXPECT_EQ(b2.timeSig, k44);
  EXPECT_EQ(b2.nextEntry, 1);
  EXPECT_EQ(BarToTicks(*song, 1).tick, 0);
  // Bars below 1 are taken as the first bar.
  EXPECT_EQ(BarToTicks(*song, -3).tick, 0);
}

TEST(BarToTicks, TheLastEntryAtTimeZeroGivesTheStartingSignature) {
  // Both entries at time 0 are used up before bar 1, and the later one wins. Two bars of 576 lead
  // to 1152, where 4/4 returns, so bar 4 starts at 1920.
  auto song = SongWithSignatures({{0, k44}, {0, k34}, {1152, k44}}, true);
  BarStart b1 = BarToTicks(*song, 1);
  EXPECT_EQ(b1.timeSig, k34);
  EXPECT_EQ(b1.nextEntry, 2);
  EXPECT_EQ(BarToTicks(*song, 3).tick, 1152);
  EXPECT_EQ(BarToTicks(*song, 4).tick, 1920);
}

TEST(BarStartOf, GivesTheBarHoldingTheTick) {
  auto song = SongWithSignatures({{0, k44}, {1536, k34}}, true);
  BarStart a = BarStartOf(*song, 1000);
  EXPECT_EQ(a.tick, 768);
  EXPECT_EQ(a.barLength, 768);
  EXPECT_EQ(a.beatLength, 192);
  BarStart b = BarStartOf(*song, 2000);
  EXPECT_EQ(b.tick, 1536);
  EXPECT_EQ(b.barLength, 576);
}

TEST(TicksToBeatNumber, CountsBeatsFromTheSongStart) {
  auto song = SongWithSignatures({{0, k44}, {768, k68}}, true);
  struct Case {
    int32_t ticks, beat;
  };
  // Beats change length with the signature: four of 192 reach tick 768, then each takes 96, so
  // tick 960 is beat 7. With the conductor off, all beats are 192 long and the same tick is beat
  // 6.
  for (const Case& c :
       {Case{0, 1}, {191, 1}, {192, 2}, {767, 4}, {768, 5}, {863, 5}, {864, 6}, {960, 7}})
    EXPECT_EQ(TicksToBeatNumber(*song, c.ticks), c.beat) << c.ticks;
  song->conductor.conductorOn = false;
  EXPECT_EQ(TicksToBeatNumber(*song, 960), 6);
}

TEST(SongPositionToDisplay, StoresBarBeatAndTick) {
  auto song = MakeSong();
  PositionDisplay display;
  SongPositionToDisplay(*song, 1000, display);
  EXPECT_EQ(display.bar, 2);
  EXPECT_EQ(display.beat, 2);
  EXPECT_EQ(display.tick, 40);
}

// Past 0x7FFFFF the running sum reaches the end marker's time; its value slot
// (here stale 6/8) must never be taken for a signature.
TEST(MusicalTime, TheEndMarkerIsNeverASignature) {
  auto song = SongWithSignatures({{0, k44}}, true);
  song->conductor.timeSig.values[1] = k68;
  // Beyond 0x7FFFFF, which is 8388607. Bar 12000 below starts at 9215232 and so lies past that
  // time as well.
  const int32_t t = 9000001;
  BarBeatTick r = TicksToBarBeatTick(*song, t);
  EXPECT_EQ(r.bar, t / 768 + 1);
  EXPECT_EQ(r.beat, t % 768 / 192 + 1);
  EXPECT_EQ(r.tick, t % 192);
  EXPECT_EQ(TicksToBeatNumber(*song, t), t / 192 + 1);
  BarStart b = BarToTicks(*song, 12000);
  EXPECT_EQ(b.tick, 11999 * 768);
  EXPECT_EQ(b.timeSig, k44);
  EXPECT_EQ(b.nextEntry, 1);
}

// A list filled to capacity has no end marker inside its arrays; the walks
// must stop at the last entry instead of reading past it.
TEST(MusicalTime, AFullListIsNotReadPastItsCapacity) {
  auto song = MakeSong();
  ConductorList& list = song->conductor.timeSig;
  for (int i = 0; i < list.capacity; ++i) {
    list.times[i] = i * 768;
    list.values[i] = k44;
  }
  song->conductor.conductorOn = true;
  const int32_t t = 1000000;
  BarBeatTick r = TicksToBarBeatTick(*song, t);
  EXPECT_EQ(r.bar, t / 768 + 1);
  EXPECT_EQ(r.tick, t % 192);
  EXPECT_EQ(TicksToBeatNumber(*song, t), t / 192 + 1);
  BarStart b = BarToTicks(*song, 2000);
  EXPECT_EQ(b.tick, 1999 * 768);
  // One past the last valid index, so this value must not be used to read the list without a
  // check.
  EXPECT_EQ(b.nextEntry, list.capacity);
}

}  // namespace
}  // namespace tessera

/*
 * Checks the decisions made around playing a song: tick to time, bars to a tick range, when to
 * stop, and which output port a text selects. PlanRange turns bars into a PlayRange, which
 * NothingToPlay, HoldsBeforeTick and CheckStop then read; a stop of -1 means that no last bar was
 * set. The songs and port tables are built in memory. Unless a test changes the timebase, a beat
 * is 192 ticks and a 4/4 bar 768.
 */
#include "play_plan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/engine_fixture.h"
#include "model/song.h"

namespace tessera::cli {
namespace {

using test::AddPattern;
using test::NoteEvent;

class PlayPlanTest : public ::testing::Test {
 protected:
  // Entries go in tick order, and the list needs one slot more than there are entries. The end
  // mark cuts off what a longer, earlier list left behind, so a test may call this again with
  // fewer entries.
  void SetList(ConductorList& list, std::vector<std::pair<int32_t, int16_t>> entries) {
    song->conductor.conductorOn = true;
    for (size_t i = 0; i < entries.size(); ++i) {
      list.times[i] = entries[i].first;
      list.values[i] = entries[i].second;
    }
    list.times[entries.size()] = kConductorEnd;
  }
  std::unique_ptr<Song> song = MakeSong();
};

TEST_F(PlayPlanTest, SongTimeFollowsTheTempoMap) {
  EXPECT_EQ(SongTimeMicros(*song, 192), 500'000);  // conductor off: the song's 120
  song->settings.tempo = 60;
  EXPECT_EQ(SongTimeMicros(*song, 96), 500'000);
  // Each stretch is timed at its own tempo: 384 ticks at 120 take 1 s, the next 384 at 60 take 2
  // s, and 192 at 240 take 0.25 s, which makes 3.25 s at tick 960. A tick before the start counts
  // as 0.
  SetList(song->conductor.tempo, {{0, 120}, {384, 60}, {768, 240}});
  EXPECT_EQ(SongTimeMicros(*song, 0), 0);
  EXPECT_EQ(SongTimeMicros(*song, 384), 1'000'000);
  EXPECT_EQ(SongTimeMicros(*song, 576), 2'000'000);
  EXPECT_EQ(SongTimeMicros(*song, 768 + 192), 3'250'000);
  EXPECT_EQ(SongTimeMicros(*song, -10), 0);
  // Of two entries at tick 0 the later is in force, as play start takes it.
  SetList(song->conductor.tempo, {{0, 60}, {0, 120}});
  EXPECT_EQ(SongTimeMicros(*song, 192), 500'000);
  // With 96 ticks to the beat, 96 ticks at 120 last as long as 192 did before, so the length of a
  // beat must come from the song's settings.
  song->settings.timebase = 96;
  EXPECT_EQ(SongTimeMicros(*song, 96), 500'000);
}

TEST_F(PlayPlanTest, BarsBecomeTicksThroughTheTimeSignatures) {
  AddPattern(*song, 0, 0, 4000, NoteEvent(0, 0x90, 60));
  PlayRange r = PlanRange(*song, 2, 3, false);
  EXPECT_EQ(r.start, 768);
  EXPECT_EQ(r.stop, 3 * 768);  // the first tick of bar 4
  EXPECT_EQ(r.songEnd, 4000);
  EXPECT_FALSE(r.loop);
  EXPECT_EQ(PlanRange(*song, 1, 0, false).stop, -1);
  SetList(song->conductor.timeSig, {{0, 3}, {768, 2}});  // 4/4, then 3/4 from bar 2
  // Bar 1 has 768 ticks and each later one 3 * 192 = 576, so bar 3 runs from 1344 up to, but not
  // including, 1920.
  r = PlanRange(*song, 3, 3, false);
  EXPECT_EQ(r.start, 768 + 576);
  EXPECT_EQ(r.stop, 768 + 2 * 576);
}

struct LoopCase {
  int32_t songEnd;
  int32_t fromBar, toBar;
  int32_t left, right;
};

// Without a last bar the right edge is the bar line at or after the last tick, songEnd - 1, and at
// least one bar past the left edge. An end of 3000 rounds up to 3072, an end of 1 gives 768, and
// starting at bar 5 with an end of 3073 gives 3840.
class LoopRange : public PlayPlanTest, public ::testing::WithParamInterface<LoopCase> {};

TEST_P(LoopRange, EndsAtTheLastBarOrTheBarLineAfterTheLastTick) {
  const LoopCase& c = GetParam();
  AddPattern(*song, 0, 0, c.songEnd, NoteEvent(0, 0x90, 60));
  PlayRange r = PlanRange(*song, c.fromBar, c.toBar, true);
  EXPECT_TRUE(r.loop);
  EXPECT_EQ(r.left, c.left);
  EXPECT_EQ(r.right, c.right);
  EXPECT_FALSE(NothingToPlay(r));
}

// An imported pattern ends one tick after its last event: 3073 loops four bars.
INSTANTIATE_TEST_SUITE_P(
    Table, LoopRange,
    ::testing::Values(LoopCase{3073, 1, 0, 0, 3072}, LoopCase{3072, 1, 0, 0, 3072},
                      LoopCase{3000, 1, 0, 0, 3072}, LoopCase{3073, 2, 3, 768, 2304},
                      LoopCase{1, 1, 0, 0, 768}, LoopCase{3073, 5, 0, 3072, 3840}));

// The pattern fills two bars, 1536 ticks, so bar 2 still has something to play. A default range is
// empty whether it loops or not.
TEST_F(PlayPlanTest, NothingPlaysFromTheSongsEndOnOrInAnEmptyRange) {
  AddPattern(*song, 0, 0, 1536, NoteEvent(0, 0x90, 60));
  EXPECT_FALSE(NothingToPlay(PlanRange(*song, 2, 0, false)));
  EXPECT_TRUE(NothingToPlay(PlanRange(*song, 3, 0, false)));  // bar 3 starts at the end
  EXPECT_TRUE(NothingToPlay(PlanRange(*song, 5, 6, false)));
  PlayRange empty;
  EXPECT_TRUE(NothingToPlay(empty));
  empty.loop = true;
  EXPECT_TRUE(NothingToPlay(empty));
}

struct StopCase {
  bool loop;
  int32_t stop;
  int32_t position;
  bool held, interrupted;
  StopReason expected;
};

// An interruption wins over all else. The song's end counts only once the position has passed it:
// 1000 plays on, 1001 stops. The range's end is reported through the held flag, at 767 for a stop
// of 768, and a looping range ignores both ends.
class StopDecision : public ::testing::TestWithParam<StopCase> {};

TEST_P(StopDecision, AsTheUserInterfaceUpdateDecides) {
  const StopCase& c = GetParam();
  PlayRange r;
  r.songEnd = 1000;
  r.loop = c.loop;
  r.stop = c.stop;
  EXPECT_EQ(CheckStop(r, c.position, c.held, c.interrupted), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, StopDecision,
    ::testing::Values(StopCase{false, -1, 1000, false, false, StopReason::None},
                      StopCase{false, -1, 1001, false, false, StopReason::SongEnd},
                      StopCase{false, -1, 10, false, true, StopReason::Interrupted},
                      StopCase{true, -1, 5000, false, false, StopReason::None},
                      StopCase{true, 768, 767, true, false, StopReason::None},
                      StopCase{true, -1, 5000, false, true, StopReason::Interrupted},
                      StopCase{false, 768, 767, false, false, StopReason::None},
                      StopCase{false, 768, 767, true, false, StopReason::RangeEnd},
                      StopCase{false, 768, 767, true, true, StopReason::Interrupted},
                      StopCase{false, 2000, 1001, false, false, StopReason::SongEnd}));

// The position is the last tick played, so at 767 the next would be 768, the stop itself. With the
// last argument true the tick at the position is still to be played, which moves the limit on by
// one.
TEST(HoldBeforeTick, HoldsOnlyWhenTheNextTickWouldReachTheStop) {
  PlayRange r;
  r.stop = 768;
  EXPECT_FALSE(HoldsBeforeTick(r, 766, false));
  EXPECT_TRUE(HoldsBeforeTick(r, 767, false));
  EXPECT_FALSE(HoldsBeforeTick(r, 767, true));  // the first tick plays 767 itself
  EXPECT_TRUE(HoldsBeforeTick(r, 768, true));
  r.loop = true;
  EXPECT_FALSE(HoldsBeforeTick(r, 767, false));
  r.loop = false;
  r.stop = -1;
  EXPECT_FALSE(HoldsBeforeTick(r, 1 << 20, false));
}

class OutputPortChoice : public ::testing::Test {
 protected:
  // Ports 3 and 4 differ only in case, to show that an exact match goes before a looser one.
  void SetUp() override {
    Name(0, "A: Tessera Synth");
    Name(1, "B: Midi Through Port-0");
    Name(2, "C: tessera-timing-client-with-a");  // cut at the table's 32 bytes
    Name(3, "D: synth");
    Name(4, "E: Synth");
  }
  // Only the characters are copied, with no closing zero, so the name must fit and its slot must
  // still be blank.
  void Name(int k, const char* name) {
    std::string text(name);
    std::copy(text.begin(), text.end(), ports.outputs[size_t(k)].name.begin());
    ports.outputs[size_t(k)].device = int16_t(k);
  }
  engine::PortTables ports;
};

// "Synth" finds port 4 although port 3 comes first, while "SYNTH" has no exact match and takes the
// first that fits, 3. The long timing name finds port 2 because the table holds only its
// beginning.
TEST_F(OutputPortChoice, ByLetterNameOrDeviceName) {
  struct Case {
    const char* spec;
    int16_t port;
  };
  for (const Case& c :
       {Case{"b", 1}, Case{"A", 0}, Case{"B: Midi Through Port-0", 1},
        Case{"Midi Through Port-0", 1}, Case{"midi through PORT-0", 1}, Case{"Synth", 4},
        Case{"synth", 3}, Case{"SYNTH", 3}, Case{"tessera-timing-client-with-a-long-name:in", 2},
        Case{"tessera-timing-client-with-a", 2}}) {
    PortChoice choice = FindOutputPort(ports, c.spec);
    EXPECT_EQ(choice.port, c.port) << c.spec;
    EXPECT_EQ(choice.error, "") << c.spec;
  }
}

// Extra text after a name is forgiven only where the table cut that name; "Midi Through Port-0" is
// stored whole, so a longer text does not match it.
TEST_F(OutputPortChoice, NamesThatMatchNothingAreRefused) {
  PortChoice letter = FindOutputPort(ports, "q");
  EXPECT_EQ(letter.port, -1);
  EXPECT_EQ(letter.error, "there is no output port Q");
  EXPECT_EQ(FindOutputPort(ports, "Tessera").port, -1);                       // no partial names
  EXPECT_EQ(FindOutputPort(ports, "Midi Through Port-0 and more").port, -1);  // not cut short
  EXPECT_EQ(FindOutputPort(ports, "G: Nothing").error, "there is no output port named G: Nothing");
}

}  // namespace
}  // namespace tessera::cli

#include "record_plan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/host/midi.h"
#include "play_options.h"

namespace tessera::cli {
namespace {

// A zero for bars, count-in, punch or cycle stands for an option that was not given.
TEST(RecordArgs, TwoFilesAloneTakeTheDefaults) {
  Parsed<RecordArgs> p = ParseRecordArgs({"-", "take.sng"});
  ASSERT_TRUE(p.Ok()) << p.error;
  EXPECT_EQ(p.args.in, "-");  // the new song, not an option
  EXPECT_EQ(p.args.out, "take.sng");
  EXPECT_EQ(p.args.bars, 0);
  EXPECT_EQ(p.args.countIn, 0);
  EXPECT_FALSE(p.args.overdub);
  EXPECT_EQ(p.args.punch.left, 0);
  EXPECT_EQ(p.args.cycle.left, 0);
  EXPECT_EQ(p.args.input, "");
  EXPECT_EQ(p.args.capture, "");
}

// File names may stand between options, and values may follow a space or an equals sign. The
// upper-case .MID ending is accepted, and punch and cycle may be given together because they name
// the same bars.
TEST(RecordArgs, EveryOptionAndTheBarPairsAsTwoWordsOrWithAComma) {
  Parsed<RecordArgs> p =
      ParseRecordArgs({"in.mid", "--backend=virtual", "--input", "B", "--bars", "4", "--count-in=2",
                       "--overdub", "--cycle", "2", "3", "--punch=2,3", "out.MID", "--clock",
                       "virtual", "--period", "1", "--inject", "notes.txt"});
  ASSERT_TRUE(p.Ok()) << p.error;
  EXPECT_EQ(p.args.in, "in.mid");
  EXPECT_EQ(p.args.out, "out.MID");
  EXPECT_EQ(p.args.backends, std::vector<std::string>{"virtual"});
  EXPECT_EQ(p.args.input, "B");
  EXPECT_EQ(p.args.bars, 4);
  EXPECT_EQ(p.args.countIn, 2);
  EXPECT_TRUE(p.args.overdub);
  EXPECT_EQ(p.args.cycle.left, 2);
  EXPECT_EQ(p.args.cycle.right, 3);
  EXPECT_EQ(p.args.punch.left, 2);
  EXPECT_EQ(p.args.punch.right, 3);
  EXPECT_EQ(p.args.clock, ClockChoice::Virtual);
  EXPECT_EQ(p.args.periodMs, 1);
  EXPECT_EQ(p.args.inject, "notes.txt");
}

TEST(RecordArgs, ACaptureOfTheClicksOnTheVirtualBackend) {
  Parsed<RecordArgs> p =
      ParseRecordArgs({"-", "t.sng", "--backend", "virtual", "--capture=c.tsv", "--count-in", "4"});
  ASSERT_TRUE(p.Ok()) << p.error;
  EXPECT_EQ(p.args.capture, "c.tsv");
  EXPECT_EQ(p.args.countIn, 4);
}

// Pins the ranges and the dependencies between options. A bar pair needs two numbers, so the
// option word after "--cycle 2" is not taken as the second one. A virtual clock needs both the
// virtual backend and a bar limit.
TEST(RecordArgs, Refusals) {
  struct Case {
    std::vector<std::string> words;
    std::string error;
  };
  const std::vector<Case> cases = {
      {{"-"}, "record takes a song to start from (or -) and an output file name"},
      {{"-", "a.sng", "b.sng"}, "record takes a song to start from (or -) and an output file name"},
      {{"-", "take.wav"}, "record writes a .sng or .mid file, not take.wav"},
      {{"-", "take"}, "record writes a .sng or .mid file, not take"},
      {{"-", "t.sng", "--bars", "0"}, "--bars takes a whole number from 1 to 1000000, not 0"},
      {{"-", "t.sng", "--count-in", "-1"}, "--count-in takes a whole number from 0 to 4, not -1"},
      // The engine counts in four bars at most: more would be cut short unheard.
      {{"-", "t.sng", "--count-in", "5"}, "--count-in takes a whole number from 0 to 4, not 5"},
      {{"-", "t.sng", "--punch", "3", "2"}, "--punch ends at bar 2, before bar 3"},
      {{"-", "t.sng", "--cycle", "2"}, "--cycle takes two bar numbers L R from 1 to 1000000"},
      {{"-", "t.sng", "--cycle", "2", "--bars", "1"},
       "--cycle takes two bar numbers L R from 1 to 1000000"},
      {{"-", "t.sng", "--cycle=0,2"}, "--cycle takes two bar numbers L R from 1 to 1000000"},
      {{"-", "t.sng", "--punch", "2", "3", "--cycle", "1", "4"},
       "--punch and --cycle share the locators: give them the same bars"},
      {{"-", "t.sng", "--inject", "n.txt"}, "--inject needs --backend virtual"},
      {{"-", "t.sng", "--backend", "jack", "--capture", "c.tsv"},
       "--capture needs --backend virtual"},
      {{"-", "t.sng", "--backend", "jack", "--clock", "virtual", "--bars", "1"},
       "--clock virtual needs --backend virtual"},
      {{"-", "t.sng", "--backend", "virtual", "--clock", "virtual"},
       "--clock virtual needs --bars"},
      {{"-", "t.sng", "--overdub=yes"}, "--overdub takes no value"},
      {{"-", "t.sng", "--loop"}, "unknown option --loop"},
  };
  for (const Case& c : cases) {
    Parsed<RecordArgs> p = ParseRecordArgs(c.words);
    EXPECT_EQ(p.error, c.error) << ::testing::PrintToString(c.words);
  }
}

// The arguments are the previous position, the new position, whether the cycle is on, and the left
// and right locators.
TEST(TicksRecorded, ForwardStepsCountAndACycleWrapCountsTheRestOfThePass) {
  EXPECT_EQ(TicksRecorded(100, 104, false, 0, 0), 4);
  // Standing still with the cycle on is not a wrap; otherwise it would count a whole pass of 768
  // ticks.
  EXPECT_EQ(TicksRecorded(100, 100, true, 0, 768), 0);
  // From 760 to the right locator 768 is 8 ticks, then 3 past the left at 384.
  EXPECT_EQ(TicksRecorded(760, 387, true, 384, 768), 11);
  // A jump back without cycle is a relocation, not time recorded.
  EXPECT_EQ(TicksRecorded(760, 0, false, 384, 768), 0);
  // Equal locators leave no cycle to wrap around, so the jump back counts nothing.
  EXPECT_EQ(TicksRecorded(760, 0, true, 768, 768), 0);
}

TEST(CheckRecordStop, TheFirstReasonThatHoldsWins) {
  struct Case {
    int64_t recorded, limit;
    bool held, punchedOut, stopped, interrupted;
    RecordStop expected;
  };
  const std::vector<Case> cases = {
      {0, 0, false, false, false, false, RecordStop::None},
      {1'000'000, 0, false, false, false, false, RecordStop::None},  // no limit: until Ctrl+C
      {767, 768, false, false, false, false, RecordStop::None},
      {768, 768, false, false, false, false, RecordStop::BarsDone},
      // Held before the tick that reaches the limit: done one tick short of it.
      {767, 768, true, false, false, false, RecordStop::BarsDone},
      {0, 768, false, true, false, false, RecordStop::PunchedOut},
      {0, 768, false, true, true, false, RecordStop::TransportStopped},
      {768, 768, true, true, true, true, RecordStop::Interrupted},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CheckRecordStop(c.recorded, c.limit, c.held, c.punchedOut, c.stopped, c.interrupted),
              c.expected)
        << c.recorded << " " << c.limit << " " << c.held << c.punchedOut << c.stopped
        << c.interrupted;
}

// Numbers are decimal, so 144 is 0x90 and 128 is 0x80. The sort must be stable: at tick 96 the
// note-off is written before the note-on and has to stay there.
TEST(InjectLines, ParsedInTickOrderSkippingCommentsAndBlankLines) {
  Parsed<std::vector<InjectedMessage>> p =
      ParseInjectLines("# tick status data1 data2\n96 128 60 0\n\n0 144 60 100\n96 144 62 90\n");
  ASSERT_TRUE(p.Ok()) << p.error;
  ASSERT_EQ(p.args.size(), 3u);
  EXPECT_EQ(p.args[0].tick, 0);
  EXPECT_EQ(p.args[0].packed, host::PackShort(0x90, 60, 100));
  // Messages at one tick keep their order.
  EXPECT_EQ(p.args[1].packed, host::PackShort(0x80, 60, 0));
  EXPECT_EQ(p.args[2].packed, host::PackShort(0x90, 62, 90));
}

// The line for -288 stands second in the text but sorts first, so that it can be played during the
// count-in.
TEST(InjectLines, NegativeTicksComeFirstForTheCountIn) {
  Parsed<std::vector<InjectedMessage>> p = ParseInjectLines("0 144 60 100\n-288 144 62 90\n");
  ASSERT_TRUE(p.Ok()) << p.error;
  ASSERT_EQ(p.args.size(), 2u);
  EXPECT_EQ(p.args[0].tick, -288);
  EXPECT_EQ(p.args[0].packed, host::PackShort(0x90, 62, 90));
  EXPECT_EQ(p.args[1].tick, 0);
}

// During a count-in the result is the record start minus the ticks left minus 1. With 768 left
// before 3072 that gives 2303, and with 0 left it is one tick before the start, so a message at
// the start itself is not yet due.
TEST(InjectPosition, TheCountInCountsBackFromTheRecordStart) {
  // Without a count-in the song position is the clock.
  EXPECT_EQ(InjectPosition(0, false, 0), 0);
  // The ticks left are ignored when no count-in is running.
  EXPECT_EQ(InjectPosition(3072, false, 500), 3072);
  // Two bars of 3/4 at 192: before the first count-in tick nothing of the
  // count-in is due; its first tick is 1152 before the start, its last one before.
  EXPECT_EQ(InjectPosition(0, true, 1152), -1153);
  EXPECT_EQ(InjectPosition(0, true, 1151), -1152);
  EXPECT_EQ(InjectPosition(0, true, 0), -1);
  // A count-in before a later record start counts back from there.
  EXPECT_EQ(InjectPosition(3072, true, 768), 3072 - 769);
}

TEST(InjectedPlayedMicros, ATickIsPlayedWhenItIsHeard) {
  // 120 bpm at 192: 2604.1666 us a tick, 85333 in 17.15 fixed ms.
  const int64_t msPerTick = 85333;
  struct Case {
    int64_t tick;
    int32_t position;
    int64_t positionMicros, latency, expected;
  };
  const std::vector<Case> cases = {
      {100, 100, 500'000, 0, 500'000},         // the tick just due
      {97, 100, 500'000, 0, 500'000 - 7'812},  // three ticks back: 7812.5 us
      {101, 100, 500'000, 0, 500'000 + 2'604},
      {97, 100, 500'000, 3'000, 500'000 - 7'812 + 3'000},  // heard the latency later
      {10, 100, -1, 0, -1},                                // no tick due yet: now
  };
  for (const Case& c : cases)
    EXPECT_EQ(InjectedPlayedMicros(c.tick, c.position, c.positionMicros, msPerTick, c.latency),
              c.expected)
        << c.tick << " at " << c.position;
}

TEST(RecordLimit, TheTickThatReachesTheLimitIsHeld) {
  // Two ticks of recording: the record start, then one step; the next is held.
  RecordLimit limit;
  limit.limitTicks = 2;
  EXPECT_FALSE(HoldAtRecordLimit(limit, false, false));  // playing up to a punch in: not counted
  EXPECT_FALSE(HoldAtRecordLimit(limit, true, true));    // the record start plays where it stands
  EXPECT_FALSE(HoldAtRecordLimit(limit, true, false));
  EXPECT_EQ(limit.recordedTicks, 1);
  EXPECT_TRUE(HoldAtRecordLimit(limit, true, false));
  EXPECT_TRUE(limit.held.load());
  EXPECT_TRUE(HoldAtRecordLimit(limit, true, false));  // and stays held
  EXPECT_EQ(limit.recordedTicks, 1);
  RecordLimit none;
  for (int k = 0; k < 1000; ++k) EXPECT_FALSE(HoldAtRecordLimit(none, true, false));
}

// A line needs exactly four numbers, a status from 128 to 239 and data bytes up to 127. The lowest
// 32-bit tick is refused as well. A valid first line shows that the error counts lines from 1 and
// quotes the bad one.
TEST(InjectLines, RefusedLinesAreNamed) {
  for (const char* line : {"0 144 60", "0 144 60 100 7", "-2147483648 144 60 100", "0 127 60 100",
                           "0 240 60 100", "0 144 128 100", "x 144 60 100"}) {
    Parsed<std::vector<InjectedMessage>> p = ParseInjectLines(std::string("0 144 1 1\n") + line);
    EXPECT_EQ(p.error, std::string("line 2 is not TICK STATUS DATA1 DATA2: ") + line);
  }
}

}  // namespace
}  // namespace tessera::cli

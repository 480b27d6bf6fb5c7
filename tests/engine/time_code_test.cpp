#include "engine/time_code.h"

#include <gtest/gtest.h>

#include <vector>

#include "input_rig.h"
#include "model/conductor.h"
#include "model/song.h"

namespace tessera::engine {
namespace {

class TimeCodeTest : public ::testing::Test {
 protected:
  void SetRate(int32_t rate100) {
    song->settings.frameRate100 = int16_t(rate100);
    song->settings.frameRate = int16_t(FramesPerSecond(rate100));
  }
  void SetStart(int16_t h, int16_t m, int16_t s, int16_t f) {
    song->settings.smpteOffset = {h, m, s, f};
  }
  // Tempo entries (tick, bpm), with the conductor on.
  void SetTempoMap(std::vector<std::pair<int32_t, int16_t>> entries) {
    ConductorList& list = song->conductor.tempo;
    song->conductor.conductorOn = true;
    for (size_t i = 0; i < entries.size(); ++i) {
      list.times[i] = entries[i].first;
      list.values[i] = entries[i].second;
    }
    list.times[entries.size()] = kConductorEnd;
  }
  std::unique_ptr<Song> song = MakeSong();
};

TEST_F(TimeCodeTest, OneSecondAfterTheSongStartIsTwoBeatsAt120) {
  SetRate(2500);
  SetStart(1, 0, 0, 0);
  EXPECT_EQ(TimeCodeToTicks(*song, {1, 0, 1, 0}, 120), 384);
  EXPECT_EQ(TicksToTimeCode(*song, 384, 120), (TimeCode{1, 0, 1, 0}));
  // Before the song start the song is at its first tick.
  EXPECT_EQ(TimeCodeToTicks(*song, {0, 59, 59, 24}, 120), 0);
}

TEST_F(TimeCodeTest, FramesConvertAtEachRate) {
  struct Case {
    int32_t rate100;
    TimeCode tc;
    int32_t ticks;
  };
  // Half a second of frames at tempo 120, timebase 192 is 192 ticks.
  const Case cases[] = {{2400, {0, 0, 0, 12}, 192},
                        {2500, {0, 0, 0, 12}, 184},  // 12 of 25 frames: 184.32
                        {3000, {0, 0, 0, 15}, 192},
                        {2997, {0, 0, 0, 15}, 192},
                        {3000, {0, 0, 2, 15}, 960}};
  for (const Case& c : cases) {
    SetRate(c.rate100);
    EXPECT_EQ(TimeCodeToTicks(*song, c.tc, 120), c.ticks) << c.rate100 << " " << c.tc;
  }
}

TEST_F(TimeCodeTest, LongTimesDoNotOverflow) {
  // Five drop-frame minutes: 300 s x 2997 / 3000 x 384 ticks a second.
  SetRate(2997);
  EXPECT_EQ(TimeCodeToTicks(*song, {0, 5, 0, 0}, 120), 115084);
  // 23 hours at 250 bpm, timebase 720: 3,000 ticks a second.
  SetRate(2500);
  song->settings.timebase = 720;
  EXPECT_EQ(TimeCodeToTicks(*song, {23, 0, 0, 0}, 250), 23 * 3600 * 3000);
  // Twenty minutes of song at 30 fps are 144,000 quarter frames.
  song->settings.timebase = 192;
  SetRate(3000);
  EXPECT_EQ(QuarterFramesAt(*song, 384 * 1200, 120), 144000);
}

TEST_F(TimeCodeTest, TimebaseNotDividedBy24KeepsItsFrames) {
  // 12 frames at 24 fps are half a second, one beat at 120: 224 ticks, not
  // the 216 that nine ticks per clock would give.
  SetRate(2400);
  song->settings.timebase = 224;
  EXPECT_EQ(TimeCodeToTicks(*song, {0, 0, 0, 12}, 120), 224);
}

TEST_F(TimeCodeTest, DropFrameLabelsSkipTwoFramesAMinuteExceptEachTenth) {
  SetRate(2997);
  struct Case {
    int32_t seconds;
    TimeCode label;
  };
  const Case cases[] = {{59, {0, 0, 59, 0}}, {60, {0, 1, 0, 2}}, {600, {0, 10, 0, 18}}};
  for (const Case& c : cases)
    EXPECT_EQ(TicksToTimeCode(*song, c.seconds * 384, 120), c.label) << c.seconds << " s";
}

// The hundredths left after the whole seconds become the nearest frame,
// not the one below: (frames per second x remainder + 50) / 100.
TEST_F(TimeCodeTest, ALeftoverPartOfAFrameRoundsToTheNearestFrame) {
  struct Case {
    int32_t rate100;
    int32_t ticks;  // at 120 bpm and timebase 192
    TimeCode label;
  };
  const Case cases[] = {
      {2500, 5, {0, 0, 0, 0}},     // 1/100 s: a quarter frame
      {2500, 10, {0, 0, 0, 1}},    // 2/100 s: half a frame rounds up
      {2400, 10, {0, 0, 0, 0}},    // 0.48 of a frame rounds down
      {3000, 20, {0, 0, 0, 2}},    // 5/100 s: 1.5 frames
      {2500, 380, {0, 0, 1, 0}},   // 98/100 s: 24.5 frames carry into the second
      {2400, 380, {0, 0, 1, 0}},   // 23.52 frames
      {3000, 764, {0, 0, 1, 29}},  // 1.98 s: 29.4 frames
      {2500, 394, {0, 0, 1, 1}},   // 1.02 s
  };
  for (const Case& c : cases) {
    SetRate(c.rate100);
    EXPECT_EQ(TicksToTimeCode(*song, c.ticks, 120), c.label) << c.rate100 << " " << c.ticks;
  }
}

TEST_F(TimeCodeTest, TempoMapSegmentsAddUp) {
  SetRate(2500);
  SetTempoMap({{0, 120}, {768, 60}});
  // Two seconds at 120 for the first bar, then 384 ticks at 60 take two more.
  EXPECT_EQ(TicksToTimeCode(*song, 1152, 120), (TimeCode{0, 0, 4, 0}));
  EXPECT_EQ(TimeCodeToTicks(*song, {0, 0, 4, 0}, 120), 1152);
  EXPECT_EQ(TimeCodeToTicks(*song, {0, 0, 1, 0}, 120), 384);
  // Quarter frames follow the segments: 2 s and 2 s at 100 a second.
  EXPECT_EQ(QuarterFramesAt(*song, 1152, 120), 400);
}

TEST_F(TimeCodeTest, SongStartIsAddedAndWrapsAtTwentyFourHours) {
  SetRate(2500);
  SetStart(23, 59, 59, 0);
  EXPECT_EQ(TicksToTimeCode(*song, 768, 120), (TimeCode{0, 0, 1, 0}));
}

TEST_F(TimeCodeTest, AdvanceTwoFramesCarriesAtEachRate) {
  struct Case {
    int32_t rate100;
    TimeCode before, after;
  };
  const Case cases[] = {
      {2400, {0, 0, 0, 22}, {0, 0, 1, 0}},    {2500, {0, 0, 0, 23}, {0, 0, 1, 0}},
      {3000, {0, 0, 59, 28}, {0, 1, 0, 0}},   {2997, {0, 0, 59, 28}, {0, 1, 0, 2}},
      {2997, {0, 9, 59, 28}, {0, 10, 0, 0}},  {2997, {0, 1, 0, 2}, {0, 1, 0, 4}},
      {3000, {23, 59, 59, 28}, {0, 0, 0, 0}}, {2997, {1, 59, 59, 28}, {2, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    TimeCode tc = c.before;
    AdvanceTwoFrames(tc, c.rate100);
    EXPECT_EQ(tc, c.after) << c.rate100 << " after " << c.before;
  }
}

TEST_F(TimeCodeTest, QuarterFramesCarryEachFieldAndTheRate) {
  TimeCode tc{17, 42, 35, 28};  // hours 0x11, minutes 0x2A, seconds 0x23, frames 0x1C
  const uint8_t expected[8] = {0xC, 0x1, 0x3, 0x2, 0xA, 0x2, 0x1, uint8_t(0x1 | 4)};
  for (int piece = 0; piece < 8; ++piece)
    EXPECT_EQ(QuarterFrameNibble(tc, piece, RateCode(2997)), expected[piece]) << piece;
  EXPECT_EQ(RateCode(2400), 0);
  EXPECT_EQ(RateCode(2500), 2);
  EXPECT_EQ(RateCode(3000), 6);
}

TEST_F(TimeCodeTest, AssemblyCompletesAFrameOnlyFromPieceZeroAtTheSelectedRate) {
  TimeCode sent{17, 42, 35, 28};
  auto feed = [&](QuarterFrameAssembly& a, int from, uint8_t sentRate, uint8_t selected) {
    int complete = 0;
    TimeCode frame;
    for (int piece = from; piece < 8; ++piece) {
      uint8_t data = uint8_t(piece << 4 | QuarterFrameNibble(sent, piece, sentRate));
      if (AssembleQuarterFrame(a, data, selected, frame)) {
        ++complete;
        EXPECT_EQ(frame, sent);
      }
    }
    return complete;
  };
  QuarterFrameAssembly a;
  EXPECT_EQ(feed(a, 0, 2, 2), 1);
  EXPECT_EQ(a.received, 8u);
  QuarterFrameAssembly late;  // joins at piece 1: the first piece 7 completes nothing
  EXPECT_EQ(feed(late, 1, 2, 2), 0);
  EXPECT_EQ(feed(late, 0, 2, 2), 1);
  QuarterFrameAssembly other;  // 25 fps time code while 30 is selected never completes
  EXPECT_EQ(feed(other, 0, 2, 6), 0);
  EXPECT_EQ(feed(other, 0, 2, 6), 0);
}

// A drop-frame song start is a label: bar 1 sends it as typed, and the
// song's time runs on from there; a label drop-frame skips counts as the
// first one sent after it. The follower's conversion undoes it.
TEST_F(TimeCodeTest, DropFrameSongStartIsSentAtBarOne) {
  SetRate(2997);
  struct Case {
    TimeCode start;
    int32_t ticks;  // at 120 bpm, 384 a second
    TimeCode label;
  };
  const Case cases[] = {
      {{1, 0, 0, 0}, 0, {1, 0, 0, 0}},         {{1, 0, 0, 0}, 2 * 384, {1, 0, 2, 0}},
      {{1, 0, 0, 0}, 60 * 384, {1, 1, 0, 2}},  {{0, 10, 0, 0}, 0, {0, 10, 0, 0}},
      {{0, 1, 0, 0}, 0, {0, 1, 0, 2}},         {{0, 1, 0, 2}, 0, {0, 1, 0, 2}},
      {{0, 0, 30, 0}, 30 * 384, {0, 1, 0, 2}},  // as if played from 00:00:00:00
  };
  for (const Case& c : cases) {
    SetStart(int16_t(c.start.hours), int16_t(c.start.minutes), int16_t(c.start.seconds),
             int16_t(c.start.frames));
    TimeCode label = TicksToTimeCode(*song, c.ticks, 120);
    EXPECT_EQ(label, c.label) << c.start << " + " << c.ticks;
  }
  SetStart(1, 0, 0, 0);
  for (int32_t ticks : {0, 384, 22272})
    EXPECT_NEAR(TimeCodeToTicks(*song, TicksToTimeCode(*song, ticks, 120), 120), ticks, 13)
        << ticks;  // within a frame
}

// Wherever the song stands, its drop-frame time code is a label that is
// sent: never frame 0 or 1 of a minute that skips them (at 00:01:59:29
// and a bit, 00:02:00:02 follows, not 00:02:00:00).
TEST_F(TimeCodeTest, DropFrameTimeCodeIsNeverASkippedLabel) {
  SetRate(2997);
  for (TimeCode start : {TimeCode{0, 0, 0, 0}, TimeCode{1, 0, 0, 0}, TimeCode{0, 3, 20, 7}}) {
    SetStart(int16_t(start.hours), int16_t(start.minutes), int16_t(start.seconds),
             int16_t(start.frames));
    int skipped = 0;
    TimeCode previous = TicksToTimeCode(*song, 0, 120);
    for (int32_t tick = 1; tick < 11 * 60 * 384; ++tick) {  // eleven minutes at 120 bpm
      TimeCode tc = TicksToTimeCode(*song, tick, 120);
      if (tc.seconds == 0 && tc.frames < 2 && tc.minutes % 10 != 0) ++skipped;
      // Labels only move on, by at most one frame sent (three labels over a skip).
      int64_t step = TimeCodeFrameCount(tc, 30) - TimeCodeFrameCount(previous, 30);
      EXPECT_TRUE(step >= 0 && step <= 3) << start << " at tick " << tick << ": " << tc;
      previous = tc;
    }
    EXPECT_EQ(skipped, 0) << start;
  }
}

}  // namespace
}  // namespace tessera::engine

#include "engine/tick_timing.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tessera::engine {
namespace {

TEST(TickTiming, MsPerTickFollowsTheTempoAndTimebase) {
  struct Case {
    int tempo, timebase;
  };
  const Case cases[] = {{120, 192}, {8, 48}, {250, 720}, {60, 96}, {133, 224}, {250, 48}};
  for (const Case& c : cases) {
    int64_t fixed = MsPerTick(c.tempo, c.timebase);
    double exact = 60000.0 / (c.tempo * c.timebase);
    // Two integer divisions lose at most one fixed unit each.
    EXPECT_NEAR(double(fixed) / kFixedOneMs, exact, 2.0 / kFixedOneMs)
        << c.tempo << " bpm at " << c.timebase;
  }
  EXPECT_NEAR(double(MsPerTick(120, 192)) / kFixedOneMs, 2.604, 0.001);
}

TEST(TickTiming, DamagedTempoOrTimebaseStillGivesAPositiveLength) {
  EXPECT_GT(MsPerTick(0, 192), 0);
  EXPECT_GT(MsPerTick(-5, 0), 0);
  EXPECT_GT(MsPerTick(32767, 720), 0);
}

TEST(TickTiming, BudgetStartsAtTheLargerOfPeriodAndRoundedTickLength) {
  struct Case {
    int tempo, timebase, period;
    int32_t budget;
  };
  // 8 bpm at 48: 156.25 ms a tick; 250 at 720: 0.33 ms; 60 at 96: 10.42 ms.
  const Case cases[] = {{8, 48, 10, 156}, {250, 720, 10, 10}, {60, 96, 10, 10}, {60, 96, 4, 10}};
  for (const Case& c : cases) {
    TickTiming t;
    t.tempo = c.tempo;
    t.timebase = c.timebase;
    t.periodMs = c.period;
    ComputeTickTiming(t);
    EXPECT_EQ(t.tickBudget, c.budget) << c.tempo << "/" << c.timebase << " P=" << c.period;
    EXPECT_EQ(t.tickAccumulator, 0);
    EXPECT_EQ(t.tickMs, 0);
    EXPECT_EQ(t.tempoProduct, c.tempo * c.timebase);
    EXPECT_EQ(t.ticksPerClock, c.timebase / 24);
  }
}

TEST(TickTiming, WholeMillisecondsNeverDriftFromTheExactSum) {
  TickTiming t;
  ComputeTickTiming(t);
  int64_t handed = 0;
  for (int n = 1; n <= 5000; ++n) {
    int32_t increment = NextTickIncrement(t);
    ASSERT_GE(increment, 2);
    ASSERT_LE(increment, 3);
    handed += increment;
    double exact = double(n) * double(t.msPerTick) / kFixedOneMs;
    ASSERT_LE(std::fabs(double(handed) - exact), 0.5 + 1e-9) << "after " << n << " ticks";
    ASSERT_LE(std::abs(TickFractionMicros(t)), 500);
  }
}

TEST(TickTiming, ATempoChangeKeepsTheBudgetAndTheRemainder) {
  TickTiming t;
  ComputeTickTiming(t);
  const int tempos[] = {133, 61, 250, 8, 97, 120, 211, 45};
  int64_t exact = 0;  // fixed ms
  int64_t handed = 0;
  for (int n = 0; n < 4000; ++n) {
    if (n % 5 == 0) {
      const int32_t budget = t.tickBudget;
      const int64_t fraction = TickFractionMicros(t);
      t.tempo = tempos[(n / 5) % 8];
      ChangeTickLength(t);
      ASSERT_EQ(t.msPerTick, MsPerTick(t.tempo, t.timebase));
      ASSERT_EQ(t.tempoProduct, t.tempo * t.timebase);
      ASSERT_EQ(t.tickBudget, budget) << "the time counted toward the next tick is kept";
      ASSERT_EQ(TickFractionMicros(t), fraction) << "the remainder carries over";
    }
    exact += t.msPerTick;
    handed += NextTickIncrement(t);
    // Across the changes the whole ms stay within half a ms of the exact sum.
    ASSERT_EQ(handed, (exact + 0x4000) >> kFixedShift) << "after " << n << " ticks";
  }
}

// A 32-bit accumulator of fixed ms wraps after 2^31 / 32768 ms, about 65 s;
// then the increments turn hugely negative and the catch-up plays at speed.
TEST(TickTiming, AccumulatorsStayExactPastSixtyFiveSecondsAtOneTempo) {
  TickTiming t;
  ComputeTickTiming(t);
  StartFrameClock(t, 2500);
  const int64_t ticks = 20 * 60 * 384;  // 20 minutes at 120 bpm, timebase 192
  int64_t handed = 0;
  for (int64_t n = 0; n < ticks; ++n) {
    int32_t increment = NextTickIncrement(t);
    ASSERT_GE(increment, 0) << "tick " << n;
    handed += increment;
  }
  EXPECT_EQ(handed, (ticks * t.msPerTick + 0x4000) >> kFixedShift);
  // The fixed tick length is short of the exact one by under one unit.
  EXPECT_NEAR(double(handed), 20 * 60 * 1000.0, double(ticks) / kFixedOneMs + 1);
  const int64_t frames = 20 * 60 * 100;  // quarter frames at 25 fps
  for (int64_t n = 0; n < frames; ++n) ASSERT_EQ(NextQuarterFrameIncrement(t), 10);
  EXPECT_EQ(t.frameMs, 20 * 60 * 1000);
}

TEST(TickTiming, QuarterFrameLengthFollowsTheFrameRate) {
  struct Case {
    int32_t rate100;
    double ms;
  };
  const Case cases[] = {{2400, 10.4167}, {2500, 10.0}, {2997, 8.3417},
                        {3000, 8.3333},  {0, 10.0},    {9999, 10.0}};
  for (const Case& c : cases)
    EXPECT_NEAR(double(MsPerQuarterFrame(c.rate100)) / kFixedOneMs, c.ms, 0.001) << c.rate100;
  TickTiming t;
  t.periodMs = 10;
  StartFrameClock(t, 2500);
  EXPECT_EQ(t.frameBudget, 10);
  EXPECT_EQ(t.frameMs, 0);
  EXPECT_EQ(t.quarterFramePiece, 0);
}

}  // namespace
}  // namespace tessera::engine

/*
 * Moves a simulated clock by hand and checks when its timer callbacks run. Tests arm timers with
 * Record as the callback and the fixture's Log as its context, advance time, then compare the
 * logged ids and times. RunFor and WaitMs deliver a timer at its own deadline, while AdvanceMs
 * jumps ahead and delivers it late. Delays are given in milliseconds but logged in microseconds,
 * so 10 shows up as 10000.
 */
#include "engine/host/virtual_clock.h"

#include <gtest/gtest.h>

#include <vector>

namespace tessera::host {
namespace {

struct Log {
  VirtualClock* clock = nullptr;
  std::vector<std::pair<uint32_t, int64_t>> fired;  // timer id, time
  // Zero switches this off, because SetEvent returns 0 only for a refused timer.
  uint32_t killWhenFired = 0;
  uint32_t rearmDelay = 0;
};

void Record(void* context, uint32_t id) {
  auto* log = static_cast<Log*>(context);
  log->fired.emplace_back(id, log->clock->NowMicros());
  if (log->killWhenFired == id) log->clock->KillEvent(id);
  if (log->rearmDelay) {
    uint32_t delay = log->rearmDelay;
    // Cleared before arming, so the new timer's own callback does not arm yet another one.
    log->rearmDelay = 0;
    log->clock->SetEvent(delay, 1, &Record, log, false);
  }
}

class VirtualClockTest : public ::testing::Test {
 protected:
  VirtualClock clock;
  // The values follow the order of Log's fields, so a field inserted there shifts them.
  Log log{&clock, {}, 0, 0};
  std::vector<int64_t> TimesOf(uint32_t id) const {
    std::vector<int64_t> out;
    for (auto [fid, t] : log.fired)
      if (fid == id) out.push_back(t);
    return out;
  }
};

TEST_F(VirtualClockTest, TimeMovesOnlyWhenTold) {
  EXPECT_EQ(clock.GetTime(), 0u);
  clock.RunFor(25);
  EXPECT_EQ(clock.GetTime(), 25u);
  EXPECT_EQ(clock.NowMicros(), 25000);
  clock.AdvanceMs(5);
  EXPECT_EQ(clock.GetTime(), 30u);
}

TEST_F(VirtualClockTest, PeriodicTimerFiresOnEveryPeriodAtItsDeadline) {
  uint32_t id = clock.SetEvent(10, 5, &Record, &log, true);
  ASSERT_NE(id, 0u);
  clock.RunFor(35);
  EXPECT_EQ(TimesOf(id), (std::vector<int64_t>{10000, 20000, 30000}));
  // The fourth deadline, 40 ms, is exactly where this run ends, so the end of a run is included.
  clock.RunFor(5);
  EXPECT_EQ(TimesOf(id).size(), 4u);
}

TEST_F(VirtualClockTest, TimersFireInDeadlineOrderAcrossTimers) {
  uint32_t fast = clock.SetEvent(4, 1, &Record, &log, true);
  uint32_t once = clock.SetEvent(6, 1, &Record, &log, false);
  uint32_t slow = clock.SetEvent(10, 1, &Record, &log, true);
  clock.RunFor(12);
  std::vector<std::pair<uint32_t, int64_t>> expected{
      {fast, 4000}, {once, 6000}, {fast, 8000}, {slow, 10000}, {fast, 12000}};
  EXPECT_EQ(log.fired, expected);
  EXPECT_EQ(clock.ActiveTimers(), 2);  // the one-shot is gone
}

TEST_F(VirtualClockTest, EqualDeadlinesRunInTheOrderTheTimersWereMade) {
  uint32_t first = clock.SetEvent(5, 1, &Record, &log, false);
  uint32_t second = clock.SetEvent(5, 1, &Record, &log, false);
  clock.RunFor(5);
  ASSERT_EQ(log.fired.size(), 2u);
  EXPECT_EQ(log.fired[0].first, first);
  EXPECT_EQ(log.fired[1].first, second);
}

TEST_F(VirtualClockTest, KilledTimerNeverRunsAgainEvenFromItsOwnCallback) {
  uint32_t id = clock.SetEvent(10, 1, &Record, &log, true);
  // Record logs before it kills, so one entry remains where 100 ms would otherwise give ten.
  log.killWhenFired = id;
  clock.RunFor(100);
  EXPECT_EQ(TimesOf(id).size(), 1u);
  uint32_t other = clock.SetEvent(10, 1, &Record, &log, true);
  clock.KillEvent(other);
  clock.RunFor(100);
  EXPECT_TRUE(TimesOf(other).empty());
  EXPECT_EQ(clock.ActiveTimers(), 0);
}

TEST_F(VirtualClockTest, OneShotCanBeArmedAgainFromItsCallback) {
  clock.SetEvent(3, 1, &Record, &log, false);
  // Record reads this when the timer fires at 3 ms, and the new delay counts from there: 3 + 4 = 7
  // ms.
  log.rearmDelay = 4;
  clock.RunFor(20);
  ASSERT_EQ(log.fired.size(), 2u);
  EXPECT_EQ(log.fired[0].second, 3000);
  EXPECT_EQ(log.fired[1].second, 7000);
}

TEST_F(VirtualClockTest, AdvanceFiresAMissedPeriodicTimerOnceAndKeepsItsPhase) {
  uint32_t id = clock.SetEvent(10, 1, &Record, &log, true);
  clock.AdvanceMs(35);  // three deadlines passed while "busy"
  // The deadlines at 10, 20 and 30 ms collapse into one late call stamped 35 ms. The next comes at
  // 40 ms, not 45, because the period still counts from the original start.
  EXPECT_EQ(TimesOf(id), (std::vector<int64_t>{35000}));
  clock.RunFor(5);
  EXPECT_EQ(TimesOf(id), (std::vector<int64_t>{35000, 40000}));
}

TEST_F(VirtualClockTest, WaitLetsTheTimePassAndFiresWhatFallsDue) {
  uint32_t id = clock.SetEvent(100, 1, &Record, &log, false);
  static_cast<TimerService&>(clock).WaitMs(150);
  EXPECT_EQ(clock.GetTime(), 150u);
  // The callback saw 100 ms, its deadline, although the wait went on to 150 ms.
  EXPECT_EQ(TimesOf(id), (std::vector<int64_t>{100000}));
}

TEST_F(VirtualClockTest, PeriodRequestsAreCountedAndFullTableRefusesTimers) {
  clock.BeginPeriod(5);
  clock.BeginPeriod(5);
  clock.EndPeriod(5);
  // Equal requests are counted rather than merged: two begins less one end leave one.
  EXPECT_EQ(clock.PeriodDepth(), 1);
  for (int i = 0; i < VirtualClock::kMaxTimers; ++i)
    ASSERT_NE(clock.SetEvent(10, 1, &Record, &log, true), 0u);
  EXPECT_EQ(clock.SetEvent(10, 1, &Record, &log, true), 0u);
  EXPECT_EQ(clock.SetEvent(10, 1, nullptr, nullptr, true), 0u);
}

}  // namespace
}  // namespace tessera::host

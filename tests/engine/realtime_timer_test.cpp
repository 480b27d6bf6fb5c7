/*
 * Tests the real-time timer service against the system's monotonic clock, with real sleeps and
 * therefore with bounds where exact counts cannot be promised. Callbacks run on another thread
 * while the test polls atomics that they update. The rules under test are that no call comes
 * early, that a kill waits for a running callback yet may be made from inside it, that an old id
 * cannot hit a newer timer, and that destroying the service ends its timers.
 */
#include "engine/host/realtime_timer.h"

#include <gtest/gtest.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace tessera::host {
namespace {

using namespace std::chrono_literals;

// Polls every millisecond and gives up after the limit, so a timer that never fires fails the test
// instead of hanging it. The condition is tested before the clock, so one that already holds
// succeeds at once.
template <typename Done>
bool WaitFor(Done done, std::chrono::milliseconds limit = 3000ms) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// Receives timer calls through its address, so it has to outlive the timer. Calls beyond kMax are
// still counted, but their time and id are not kept.
struct Fires {
  static constexpr int kMax = 512;
  std::atomic<int> count{0};
  int64_t at[kMax] = {};
  uint32_t id[kMax] = {};
  static void Record(void* context, uint32_t id) {
    auto& fires = *static_cast<Fires*>(context);
    const int n = fires.count.load();
    if (n < kMax) {
      fires.at[n] = MonotonicMicros();
      fires.id[n] = id;
    }
    // Stored last, so that a reader who sees a count of n finds the first n entries filled in, up
    // to kMax. Loading and storing separately instead of incrementing relies on calls for one
    // object not overlapping.
    fires.count.store(n + 1);
  }
};

class RealTimeTimerTest : public ::testing::Test {
 protected:
  std::unique_ptr<TimerService> timers = MakeRealTimeTimers();
};

TEST_F(RealTimeTimerTest, ClockIsMonotonicInMicrosAndMillis) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const int64_t expected = int64_t(now.tv_sec) * 1'000'000 + now.tv_nsec / 1000;
  EXPECT_NEAR(double(timers->NowMicros()), double(expected), 100'000.0);
  const int64_t micros = timers->NowMicros();
  const uint32_t millis = timers->GetTime();
  // The 32-bit millisecond clock wraps after about 49.7 days; the unsigned subtraction still gives
  // the true difference across a wrap. The microseconds are read first, so the difference cannot
  // be negative.
  EXPECT_LE(uint32_t(millis - uint32_t(uint64_t(micros / 1000))), 1000u)
      << "GetTime and NowMicros read one clock";
  int64_t previous = MonotonicMicros();
  for (int i = 0; i < 1000; ++i) {
    const int64_t next = MonotonicMicros();
    ASSERT_GE(next, previous);
    previous = next;
  }
}

TEST_F(RealTimeTimerTest, PeriodicTimerFiresOncePerPeriodNeverEarly) {
  Fires fires;
  // Taken before the timer is set, so that it is a valid lower bound for the timer's start; the
  // end time is likewise read only after the kill.
  const int64_t before = MonotonicMicros();
  const uint32_t id = timers->SetEvent(10, 5, &Fires::Record, &fires, true);
  ASSERT_NE(id, 0u);
  std::this_thread::sleep_for(1000ms);
  timers->KillEvent(id);
  const int64_t after = MonotonicMicros();
  const int count = fires.count.load();
  const int64_t periods = (after - before) / 10'000;
  // About 100 periods fit into the second. The upper bound is strict because no call may be early,
  // while the lower one accepts half to allow for a loaded machine.
  EXPECT_LE(count, periods) << "more calls than periods elapsed";
  EXPECT_GE(count, periods / 2) << "far fewer calls than periods elapsed";
  for (int i = 0; i < std::min(count, Fires::kMax); ++i) {
    // Deadlines are start + (i + 1) periods, never sooner.
    EXPECT_GE(fires.at[i], before + (i + 1) * 10'000) << "call " << i;
    EXPECT_EQ(fires.id[i], id);
  }
}

TEST_F(RealTimeTimerTest, KillEventStopsTheCallbackForGood) {
  Fires fires;
  const uint32_t id = timers->SetEvent(2, 1, &Fires::Record, &fires, true);
  ASSERT_TRUE(WaitFor([&] { return fires.count.load() >= 3; }));
  timers->KillEvent(id);
  // Read after the kill has returned, so any later increase means a call slipped through.
  const int atKill = fires.count.load();
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(fires.count.load(), atKill);
  timers->KillEvent(id);  // twice is harmless
  timers->KillEvent(0);
  timers->KillEvent(0xFFFFFFFFu);
}

TEST_F(RealTimeTimerTest, KillEventWaitsForARunningCallback) {
  // The callback stays inside for 40 ms, long enough for the kill to arrive while it runs. The
  // flag must be down again by the time the kill returns.
  struct Slow {
    std::atomic<bool> inside{false};
    std::atomic<int> calls{0};
  } slow;
  const uint32_t id = timers->SetEvent(
      5, 1,
      [](void* context, uint32_t) {
        auto& s = *static_cast<Slow*>(context);
        s.inside.store(true);
        s.calls.fetch_add(1);
        std::this_thread::sleep_for(40ms);
        s.inside.store(false);
      },
      &slow, true);
  ASSERT_TRUE(WaitFor([&] { return slow.inside.load(); }));
  timers->KillEvent(id);
  EXPECT_FALSE(slow.inside.load()) << "KillEvent returned while the callback ran";
  const int calls = slow.calls.load();
  std::this_thread::sleep_for(60ms);
  EXPECT_EQ(slow.calls.load(), calls);
}

// Kills its timer from inside the callback. The returned flag is set only after the kill comes
// back, so a kill that waited for its own callback would show up as a timeout.
struct SelfKill {
  TimerService* timers = nullptr;
  int killOnCall = 0;
  std::atomic<int> calls{0};
  std::atomic<bool> returned{false};
  static void Callback(void* context, uint32_t id) {
    auto& self = *static_cast<SelfKill*>(context);
    // fetch_add gives the count before this call, so adding 1 makes it this call's number; a
    // periodic timer is killed on call 3, a one-shot on its only call.
    if (self.calls.fetch_add(1) + 1 == self.killOnCall) {
      self.timers->KillEvent(id);
      self.returned.store(true);
    }
  }
};

TEST_F(RealTimeTimerTest, CallbackMayKillItsOwnTimer) {
  for (bool periodic : {true, false}) {
    SelfKill self;
    self.timers = timers.get();
    self.killOnCall = periodic ? 3 : 1;
    ASSERT_NE(timers->SetEvent(2, 1, &SelfKill::Callback, &self, periodic), 0u);
    ASSERT_TRUE(WaitFor([&] { return self.returned.load(); })) << "periodic " << periodic;
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(self.calls.load(), self.killOnCall) << "periodic " << periodic;
  }
}

TEST_F(RealTimeTimerTest, OneShotFiresOnceAfterItsDelay) {
  Fires fires;
  const int64_t before = MonotonicMicros();
  const uint32_t id = timers->SetEvent(20, 1, &Fires::Record, &fires, false);
  ASSERT_NE(id, 0u);
  ASSERT_TRUE(WaitFor([&] { return fires.count.load() == 1; }));
  EXPECT_GE(fires.at[0], before + 20'000);
  std::this_thread::sleep_for(60ms);
  EXPECT_EQ(fires.count.load(), 1);
  timers->KillEvent(id);  // after it fired: harmless
}

TEST_F(RealTimeTimerTest, KilledOneShotNeverFires) {
  Fires fires;
  const uint32_t id = timers->SetEvent(30, 1, &Fires::Record, &fires, false);
  timers->KillEvent(id);
  std::this_thread::sleep_for(60ms);
  EXPECT_EQ(fires.count.load(), 0);
}

TEST_F(RealTimeTimerTest, ZeroDelayOneShotRunsAtOnce) {
  Fires fires;
  ASSERT_NE(timers->SetEvent(0, 1, &Fires::Record, &fires, false), 0u);
  EXPECT_TRUE(WaitFor([&] { return fires.count.load() == 1; }));
}

TEST_F(RealTimeTimerTest, StaleIdDoesNotKillTheTimerThatReusedItsSlot) {
  Fires first;
  const uint32_t stale = timers->SetEvent(1, 1, &Fires::Record, &first, false);
  ASSERT_TRUE(WaitFor([&] { return first.count.load() == 1; }));
  std::this_thread::sleep_for(10ms);  // lets the slot come free
  // Counted apart from the first timer, so that its calls alone show whether the stale kill hit
  // it.
  Fires second;
  const uint32_t id = timers->SetEvent(2, 1, &Fires::Record, &second, true);
  ASSERT_NE(id, 0u);
  EXPECT_NE(id, stale);
  timers->KillEvent(stale);
  EXPECT_TRUE(WaitFor([&] { return second.count.load() >= 5; }));
  timers->KillEvent(id);
}

TEST_F(RealTimeTimerTest, TimersBeyondTheLimitFailUntilOneIsKilled) {
  Fires fires;
  std::vector<uint32_t> ids;
  // Ten-second one-shots stay pending for the length of the test, so they hold their slots without
  // adding to the count.
  for (int i = 0; i < kMaxRealTimeTimers; ++i) {
    ids.push_back(timers->SetEvent(10'000, 1, &Fires::Record, &fires, false));
    ASSERT_NE(ids.back(), 0u);
  }
  EXPECT_EQ(timers->SetEvent(10, 1, &Fires::Record, &fires, false), 0u);
  EXPECT_EQ(timers->SetEvent(10, 1, nullptr, nullptr, false), 0u);
  timers->KillEvent(ids[3]);
  uint32_t again = 0;
  // Retries because the slot need not be free the moment the kill returns. A failed attempt gives
  // 0 and starts nothing, so exactly one call is expected afterwards.
  EXPECT_TRUE(WaitFor([&] {
    again = timers->SetEvent(1, 1, &Fires::Record, &fires, false);
    return again != 0;
  })) << "a killed timer's slot comes free";
  EXPECT_TRUE(WaitFor([&] { return fires.count.load() == 1; }));
  for (uint32_t id : ids) timers->KillEvent(id);
}

TEST(RealTimeTimerShutdown, DestroyingTheServiceStopsRunningTimers) {
  // Declared outside the block so that it outlives the service and can show a call made after its
  // destruction.
  Fires fires;
  {
    auto timers = MakeRealTimeTimers();
    timers->SetEvent(1, 1, &Fires::Record, &fires, true);
    // Still waiting when the service is destroyed, so shutdown is also tried with a timer that has
    // not fired.
    timers->SetEvent(60'000, 1, &Fires::Record, &fires, false);
    ASSERT_TRUE(WaitFor([&] { return fires.count.load() >= 2; }));
  }
  const int count = fires.count.load();
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(fires.count.load(), count);
}

}  // namespace
}  // namespace tessera::host

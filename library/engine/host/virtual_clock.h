// A timer service whose time moves only when told: tests and offline
// rendering run the engine's periodic and one-shot callbacks in deadline
// order, as fast as the machine allows, with exactly reproducible timing.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "engine/host/timer.h"

namespace tessera::host {

class VirtualClock : public TimerService {
 public:
  static constexpr int kMaxTimers = 32;

  uint32_t SetEvent(uint32_t delayMs, uint32_t resolutionMs, TimerCallback callback, void* context,
                    bool periodic) override;
  void KillEvent(uint32_t id) override;
  void BeginPeriod(uint32_t ms) override;
  void EndPeriod(uint32_t ms) override;
  uint32_t GetTime() override;
  int64_t NowMicros() override;
  // Lets the time pass on the caller's thread, firing what falls due.
  void WaitMs(uint32_t ms) override { RunFor(ms); }

  // Steps the time to each deadline in turn up to now + ms and fires the
  // callback due there: every period of a periodic timer runs on time.
  void RunFor(uint32_t ms);
  // Moves the time on by ms at once, as if the machine had been busy, then
  // fires each timer that fell due once, in deadline order; a periodic timer
  // that missed several periods runs once and keeps its phase.
  void AdvanceMs(uint32_t ms);

  int ActiveTimers() const;
  int PeriodDepth() const { return periodDepth_; }  // BeginPeriod minus EndPeriod calls
  uint64_t Fired() const { return fired_; }

 private:
  struct Timer {
    uint32_t id = 0;  // 0: free slot
    int64_t deadlineMicros = 0;
    int64_t periodMicros = 0;  // 0: one-shot
    TimerCallback callback = nullptr;
    void* context = nullptr;
  };
  // The live timer with the earliest deadline at or before `limit`, or -1.
  int NextDue(int64_t limit) const;
  void Fire(int slot);

  std::array<Timer, kMaxTimers> timers_{};
  std::atomic<int64_t> nowMicros_{0};
  uint32_t nextId_ = 1;
  int periodDepth_ = 0;
  uint64_t fired_ = 0;
};

}  // namespace tessera::host

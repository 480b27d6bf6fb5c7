#include "engine/host/realtime_timer.h"

#include <pthread.h>
#include <sched.h>
#include <semaphore.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

namespace tessera::host {

int64_t MonotonicMicros() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t(now.tv_sec) * 1'000'000 + now.tv_nsec / 1000;
}

namespace {

// Waits longer than this are cut into pieces so that a killed timer's slot
// and the service's shutdown are free again soon.
constexpr int64_t kLongestSleepMicros = 50'000;
constexpr int kFifoPriority = 20;
constexpr uint32_t kSlotBits = 5;  // the id's low bits: slot + 1

enum SlotState : int { kFree, kBusy };

struct TimerSlot {
  std::thread thread;
  pthread_t handle{};
  sem_t wake{};
  std::atomic<int> state{kFree};
  std::atomic<uint32_t> armedId{0};    // 0 once killed or finished
  std::atomic<uint32_t> runningId{0};  // the id whose callback runs now
  uint32_t generation = 0;             // changed only by the claimer
  // Written by SetEvent before the wake-up is posted.
  TimerCallback callback = nullptr;
  void* context = nullptr;
  int64_t firstDeadline = 0;
  int64_t periodMicros = 0;
  bool periodic = false;
};

void SleepUntilMicros(int64_t micros) {
  timespec deadline{};
  deadline.tv_sec = time_t(micros / 1'000'000);
  deadline.tv_nsec = long(micros % 1'000'000) * 1000;
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
  }
}

class RealTimeTimers final : public TimerService {
 public:
  RealTimeTimers() {
    for (TimerSlot& slot : slots_) {
      sem_init(&slot.wake, 0, 0);
      slot.thread = std::thread([this, &slot] { SlotThread(slot); });
      slot.handle = slot.thread.native_handle();
    }
  }

  ~RealTimeTimers() override {
    quit_.store(true);
    for (TimerSlot& slot : slots_) {
      slot.armedId.store(0);
      sem_post(&slot.wake);
    }
    for (TimerSlot& slot : slots_) {
      slot.thread.join();
      sem_destroy(&slot.wake);
    }
  }

  uint32_t SetEvent(uint32_t delayMs, uint32_t /*resolutionMs*/, TimerCallback callback,
                    void* context, bool periodic) override {
    if (callback == nullptr || quit_.load()) return 0;
    for (uint32_t index = 0; index < uint32_t(kMaxRealTimeTimers); ++index) {
      TimerSlot& slot = slots_[index];
      int expected = kFree;
      if (!slot.state.compare_exchange_strong(expected, kBusy)) continue;
      slot.generation = (slot.generation + 1) & ((1u << (32 - kSlotBits)) - 1);
      if (slot.generation == 0) slot.generation = 1;
      const uint32_t id = (slot.generation << kSlotBits) | (index + 1);
      const int64_t delayMicros = int64_t(delayMs) * 1000;
      slot.callback = callback;
      slot.context = context;
      slot.periodic = periodic;
      slot.periodMicros = std::max<int64_t>(delayMicros, 1000);
      slot.firstDeadline = MonotonicMicros() + (periodic ? slot.periodMicros : delayMicros);
      slot.armedId.store(id);
      sem_post(&slot.wake);
      return id;
    }
    return 0;
  }

  void KillEvent(uint32_t id) override {
    const uint32_t index = (id & ((1u << kSlotBits) - 1)) - 1;
    if (id == 0 || index >= uint32_t(kMaxRealTimeTimers)) return;
    TimerSlot& slot = slots_[index];
    uint32_t expected = id;
    slot.armedId.compare_exchange_strong(expected, 0);
    // Killed from inside its own callback: the callback returns to a thread
    // that sees the kill and runs it no more.
    if (pthread_equal(pthread_self(), slot.handle)) return;
    for (int spins = 0; slot.runningId.load() == id; ++spins) {
      if (spins < 1000) {
        std::this_thread::yield();
      } else {
        std::this_thread::sleep_for(std::chrono::microseconds(100));
      }
    }
  }

  void BeginPeriod(uint32_t /*ms*/) override {}
  void EndPeriod(uint32_t /*ms*/) override {}
  uint32_t GetTime() override { return uint32_t(uint64_t(MonotonicMicros() / 1000)); }
  int64_t NowMicros() override { return MonotonicMicros(); }

 private:
  void SlotThread(TimerSlot& slot) {
    sched_param param{};
    param.sched_priority = std::min(kFifoPriority, sched_get_priority_max(SCHED_FIFO));
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);  // refused without the right
    while (true) {
      while (sem_wait(&slot.wake) != 0 && errno == EINTR) {
      }
      if (quit_.load()) return;
      RunTimer(slot, slot.armedId.load());
      slot.state.store(kFree);
    }
  }

  // Sleeps to `deadline`; false when the timer was killed meanwhile.
  bool SleepUntil(TimerSlot& slot, uint32_t id, int64_t deadline) {
    while (true) {
      if (id == 0 || slot.armedId.load() != id || quit_.load()) return false;
      const int64_t now = MonotonicMicros();
      if (now >= deadline) return true;
      SleepUntilMicros(std::min(deadline, now + kLongestSleepMicros));
    }
  }

  void RunTimer(TimerSlot& slot, uint32_t id) {
    int64_t deadline = slot.firstDeadline;
    const int64_t period = slot.periodMicros;
    while (SleepUntil(slot, id, deadline)) {
      // Dekker-style handshake with KillEvent: either it sees us running and
      // waits, or we see its kill and do not call.
      slot.runningId.store(id);
      if (slot.armedId.load() != id) {
        slot.runningId.store(0);
        return;
      }
      slot.callback(slot.context, id);
      slot.runningId.store(0);
      if (!slot.periodic) {
        uint32_t expected = id;
        slot.armedId.compare_exchange_strong(expected, 0);
        return;
      }
      // Deadlines advance from the previous deadline, so the period never
      // drifts; after a long stall the missed periods are skipped, not
      // replayed in a burst (the engine catches up from the clock).
      deadline += period;
      const int64_t now = MonotonicMicros();
      if (now - deadline > period) deadline += (now - deadline) / period * period;
    }
  }

  TimerSlot slots_[kMaxRealTimeTimers];
  std::atomic<bool> quit_{false};
};

}  // namespace

std::unique_ptr<TimerService> MakeRealTimeTimers() { return std::make_unique<RealTimeTimers>(); }

}  // namespace tessera::host

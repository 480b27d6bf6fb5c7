// Time for the engine: periodic and one-shot timer callbacks, the timer
// resolution, and a millisecond clock. The real-time implementation runs each
// timer on its own thread sleeping to absolute monotonic deadlines; the
// virtual clock runs the same callbacks as fast as the machine allows, for
// tests and rendering.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>

namespace tessera::host {

using TimerCallback = void (*)(void* context, uint32_t timerId);

class TimerService {
 public:
  virtual ~TimerService() = default;
  // Returns a non-zero id, or 0 when the timer cannot be made.
  virtual uint32_t SetEvent(uint32_t delayMs, uint32_t resolutionMs, TimerCallback callback,
                            void* context, bool periodic) = 0;
  // After KillEvent returns, the callback is not running and will not run again.
  virtual void KillEvent(uint32_t id) = 0;
  virtual void BeginPeriod(uint32_t ms) = 0;
  virtual void EndPeriod(uint32_t ms) = 0;
  // Milliseconds since the service's clock started (wraps like a 32-bit
  // counter). The real-time service's clock is CLOCK_MONOTONIC, which starts
  // at boot.
  virtual uint32_t GetTime() = 0;
  // Microseconds on the same clock: the engine clock that the MIDI backends'
  // `idealMicros` and input time stamps use.
  virtual int64_t NowMicros() = 0;
  // Waits on the UI thread until `ms` milliseconds of this clock have passed
  // (the pause after a reset message, an audition's note). The virtual clock
  // lets its time pass instead of waiting.
  virtual void WaitMs(uint32_t ms) {
    uint32_t start = GetTime();
    while (GetTime() - start < ms) std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
};

std::unique_ptr<TimerService> MakeRealTimeTimers();

// The real-time engine clock: CLOCK_MONOTONIC in microseconds. Backends stamp
// input with it and place output by it; MakeRealTimeTimers() reads the same.
int64_t MonotonicMicros();

}  // namespace tessera::host

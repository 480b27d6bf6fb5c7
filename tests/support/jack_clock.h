// JACK's clock against the engine's (CLOCK_MONOTONIC), for the JACK client
// programs of the tests and the timing harness, which link only libjack.
#pragma once

#include <jack/jack.h>
#include <time.h>

#include <cstdint>

namespace tessera::test {

inline int64_t MonotonicMicros() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t(now.tv_sec) * 1'000'000 + now.tv_nsec / 1000;
}

// JACK's clock minus CLOCK_MONOTONIC, from the narrowest of several readings.
inline int64_t JackAhead() {
  int64_t best = 0;
  int64_t narrowest = INT64_MAX;
  for (int i = 0; i < 50; ++i) {
    const int64_t before = MonotonicMicros();
    const int64_t jack = int64_t(jack_get_time());
    const int64_t after = MonotonicMicros();
    if (after - before < narrowest) {
      narrowest = after - before;
      best = jack - (before + after) / 2;
    }
  }
  return best;
}

}  // namespace tessera::test

// The real-time timer service: each timer runs on its own thread, sleeping
// to absolute CLOCK_MONOTONIC deadlines, at SCHED_FIFO priority when the
// system allows it. The threads are made once, when the service is made, so
// that setting and killing timers from a real-time callback never allocates.
#pragma once

#include "engine/host/timer.h"

namespace tessera::host {

// How many timers may be set at once; SetEvent returns 0 beyond that.
inline constexpr int kMaxRealTimeTimers = 16;

}  // namespace tessera::host

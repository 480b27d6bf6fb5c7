/*
 * Timers live in a fixed table of slots, and their callbacks run on whichever thread moves the
 * time. RunFor and AdvanceMs move it and pick the slots that are due; Fire updates a slot before
 * calling out, so a callback can set or kill timers itself. Times are kept in microseconds and
 * handed out in milliseconds where the interface asks for them.
 */
#include "engine/host/virtual_clock.h"

namespace tessera::host {

uint32_t VirtualClock::SetEvent(uint32_t delayMs, uint32_t /*resolutionMs*/, TimerCallback callback,
                                void* context, bool periodic) {
  if (!callback) return 0;
  for (Timer& t : timers_) {
    if (t.id != 0) continue;
    t.id = nextId_++;
    // Zero marks a free slot and a failed call, so the counter skips it when it wraps.
    if (nextId_ == 0) nextId_ = 1;
    // A delay of 0 becomes 1 ms; a period of 0 would turn a periodic timer into a one-shot.
    int64_t delay = int64_t(delayMs == 0 ? 1 : delayMs) * 1000;
    t.deadlineMicros = nowMicros_.load() + delay;
    t.periodMicros = periodic ? delay : 0;
    t.callback = callback;
    t.context = context;
    return t.id;
  }
  return 0;
}

void VirtualClock::KillEvent(uint32_t id) {
  if (id == 0) return;
  for (Timer& t : timers_)
    if (t.id == id) t = Timer{};
}

void VirtualClock::BeginPeriod(uint32_t) { ++periodDepth_; }
void VirtualClock::EndPeriod(uint32_t) { --periodDepth_; }

uint32_t VirtualClock::GetTime() { return uint32_t(nowMicros_.load() / 1000); }
int64_t VirtualClock::NowMicros() { return nowMicros_.load(); }

int VirtualClock::ActiveTimers() const {
  int n = 0;
  for (const Timer& t : timers_) n += t.id != 0;
  return n;
}

int VirtualClock::NextDue(int64_t limit) const {
  int best = -1;
  for (int i = 0; i < kMaxTimers; ++i) {
    const Timer& t = timers_[i];
    if (t.id == 0 || t.deadlineMicros > limit) continue;
    // Equal deadlines run in the order the timers were made.
    if (best < 0 || t.deadlineMicros < timers_[best].deadlineMicros ||
        (t.deadlineMicros == timers_[best].deadlineMicros && t.id < timers_[best].id))
      best = i;
  }
  return best;
}

void VirtualClock::Fire(int slot) {
  Timer& t = timers_[slot];
  uint32_t id = t.id;
  TimerCallback callback = t.callback;
  void* context = t.context;
  int64_t now = nowMicros_.load();
  // Periods are added to the old deadline, not to the present time, which keeps the phase:
  // deadline 10 ms, period 10 ms and time 35 ms give 40 ms next.
  if (t.periodMicros > 0) {
    while (t.deadlineMicros <= now) t.deadlineMicros += t.periodMicros;
  } else {
    t = Timer{};  // a one-shot may be re-armed from its own callback
  }
  ++fired_;
  callback(context, id);
}

void VirtualClock::RunFor(uint32_t ms) {
  int64_t target = nowMicros_.load() + int64_t(ms) * 1000;
  // The search starts afresh after each callback, so a timer set by a callback still fires in this
  // run if it falls due by the target.
  for (int slot = NextDue(target); slot >= 0; slot = NextDue(target)) {
    nowMicros_.store(timers_[slot].deadlineMicros);
    Fire(slot);
  }
  nowMicros_.store(target);
}

void VirtualClock::AdvanceMs(uint32_t ms) {
  int64_t target = nowMicros_.load() + int64_t(ms) * 1000;
  // The time jumps before anything fires: after a jump from 0 to 20 ms, timers due at 5 and 8 ms
  // both read 20.
  nowMicros_.store(target);
  // Each timer that was due fires once; its next deadline lies after now.
  std::array<bool, kMaxTimers> done{};
  for (;;) {
    int best = -1;
    for (int i = 0; i < kMaxTimers; ++i) {
      const Timer& t = timers_[i];
      if (done[i] || t.id == 0 || t.deadlineMicros > target) continue;
      if (best < 0 || t.deadlineMicros < timers_[best].deadlineMicros) best = i;
    }
    if (best < 0) break;
    done[best] = true;
    Fire(best);
  }
}

}  // namespace tessera::host

/*
 * Turns an external master's start, continue, stop, clock and song position messages into engine
 * ticks. Each clock plays what the previous one left over, works out the tick length and arms a
 * one-shot timer, whose callback plays the following ticks but leaves the last for the next clock.
 * Both work on the same ClockSlave counters and so need the engine lock. A start resets those
 * counters; ClockSlaveHalt drops the timer and its resolution.
 */
#include "engine/midi_clock.h"

#include <algorithm>

#include "engine/host/midi.h"
#include "engine/scheduler.h"
#include "engine/sync.h"

namespace tessera::engine {
namespace {

void CancelOneShot(Sync& sync) {
  if (sync.clock.oneShot == 0) return;
  sync.engine->timers->KillEvent(sync.clock.oneShot);
  sync.clock.oneShot = 0;
}

// Aims at the next tick's due time rather than adding up whole-ms delays,
// so the spread keeps to the master's time line.
void ArmOneShot(Sync& sync) {
  Engine& e = *sync.engine;
  int64_t wait = sync.clock.nextTickMicros - e.timers->NowMicros();
  // Rounds to the nearest millisecond: a tick due in 5208 microseconds gets 5 ms, and one already
  // late gets the minimum.
  int64_t delay = std::max<int64_t>({(wait + 500) / 1000, e.timing.resolutionMs, 1});
  sync.clock.delayMs = uint32_t(std::min<int64_t>(delay, 1000));
  sync.clock.oneShot = e.timers->SetEvent(sync.clock.delayMs, uint32_t(e.timing.resolutionMs),
                                          &ClockSpreadCallback, &sync, false);
}

void PlayTickDueAt(Sync& sync, int64_t dueMicros) {
  Engine& e = *sync.engine;
  // The due time holds for this one tick; -1 afterwards keeps a later tick from taking it for its
  // own.
  e.tickIdealMicros = dueMicros;
  e.tickMicros = sync.clock.tickMicros;
  ProcessOneTick(e);
  e.tickIdealMicros = -1;
}

void ForgetClockTimes(ClockSlave& clock) {
  clock.lastClockMicros = -1;
  clock.lastClockTicks = 0;
}

}  // namespace

int32_t SixteenthTicks(int32_t timebase) { return std::max(timebase / 4, 1); }

int32_t SongPositionTicks(uint8_t low, uint8_t high, int32_t timebase) {
  int32_t count = (low & 0x7F) + (high & 0x7F) * 128;
  // Multiplying first keeps the fraction: 3 sixteenths at timebase 90 are 270 / 4 = 67 ticks, not
  // 3 x 22 = 66.
  return count * std::max(timebase, 1) / 4;
}

uint32_t ClockSpreadDelayMs(int32_t tempo, int32_t timebase, int32_t resolutionMs) {
  int64_t t100 = int64_t(std::max(tempo, 1)) * 100;
  // Tempo 120 at timebase 96: 96000000 / 12000 = 8000, / 96 = 83, (83 + 8) / 16 = 5 ms.
  int64_t delay = ((96000000 / t100) / std::max(timebase, 1) + 8) / 16;
  return uint32_t(std::max<int64_t>({delay, resolutionMs, 1}));
}

int64_t MeasuredTickMicros(int64_t previousMicros, int64_t clockMicros, int32_t ticks) {
  int64_t gap = clockMicros - previousMicros;
  // Clocks 20833 microseconds apart with 4 ticks between them give 5208; a refused pair gives 0,
  // and the caller falls back to the song's tempo.
  if (ticks < 1 || gap <= 0 || gap >= 1'000'000) return 0;
  return std::max<int64_t>(gap / ticks, 1);
}

void ClockSlaveStart(Sync& sync, bool fromStart) {
  Engine& e = *sync.engine;
  ActiveState armed = ArmedState(sync);
  if (e.active != ActiveState::Stopped || armed == ActiveState::Stopped) return;
  if (fromStart && e.pos.songPosition != 0) {
    SetSongPosition(e, 0);
    Relocate(e);
  }
  if (e.options.metronome && e.pos.tickInBeat == 0 && e.hooks.click) {
    void* context = e.hooks.transportContext ? e.hooks.transportContext : e.hooks.context;
    e.hooks.click(context, e, e.pos.beatInBar == 1);
  }
  e.active = armed;
  if (e.options.timeCodeOutput) {
    SetSendTimeFromPosition(sync);
    StartTimeCodeTimer(sync);
  }
  // One tick is due already, so the first clock plays the tick at the start position at once.
  sync.clock.remaining = 1;
  sync.clock.clockIndex = 0;
  ForgetClockTimes(sync.clock);
  RequestStart(sync);
  // The flag pairs each BeginPeriod with one EndPeriod, however many starts come before a halt.
  if (!sync.clock.resolutionHeld) {
    e.timers->BeginPeriod(uint32_t(e.timing.resolutionMs));
    sync.clock.resolutionHeld = true;
  }
}

void ClockSlaveClock(Sync& sync, int64_t clockMicros) {
  Engine& e = *sync.engine;
  if (e.active == ActiveState::Stopped) return;
  // The timer goes first, since the loop below plays the ticks it was waiting for.
  CancelOneShot(sync);
  ClockSlave& c = sync.clock;
  int32_t timebase = e.song->settings.timebase;
  if (clockMicros < 0) clockMicros = e.timers->NowMicros();
  int64_t measured = c.lastClockMicros < 0
                         ? 0
                         : MeasuredTickMicros(c.lastClockMicros, clockMicros, c.lastClockTicks);
  c.tickMicros =
      measured > 0
          ? measured
          : int64_t(ClockSpreadDelayMs(e.timing.tempo, timebase, e.timing.resolutionMs)) * 1000;
  // A master faster than the spread finds ticks still due: they play now.
  for (; c.remaining > 0; --c.remaining) PlayTickDueAt(sync, clockMicros);
  c.remaining = TicksToNextClock(timebase, c.clockIndex);
  c.clockIndex = (c.clockIndex + 1) % 24;
  c.lastClockMicros = clockMicros;
  c.lastClockTicks = c.remaining;
  c.nextTickMicros = clockMicros + c.tickMicros;
  ArmOneShot(sync);
}

void ClockSlaveStop(Sync& sync) {
  Engine& e = *sync.engine;
  CancelOneShot(sync);
  if (e.active != ActiveState::Stopped) RequestStop(sync);
}

void ClockSlaveSongPosition(Sync& sync, uint8_t low, uint8_t high) {
  Engine& e = *sync.engine;
  SetSongPosition(e, SongPositionTicks(low, high, e.song->settings.timebase));
  Relocate(e);
  sync.clock.clockIndex = 0;  // a sixteenth starts a fresh run of clocks
  // The time across a jump says nothing about the tempo, so measuring begins again with the next
  // two clocks.
  ForgetClockTimes(sync.clock);
}

void ClockSlaveHalt(Sync& sync) {
  CancelOneShot(sync);
  sync.clock.remaining = 0;
  ForgetClockTimes(sync.clock);
  if (sync.clock.resolutionHeld) {
    sync.engine->timers->EndPeriod(uint32_t(sync.engine->timing.resolutionMs));
    sync.clock.resolutionHeld = false;
  }
}

void ClockSpreadCallback(void* context, uint32_t timerId) {
  Sync& sync = *static_cast<Sync*>(context);
  Engine& e = *sync.engine;
  EngineLock& lock = e.song->playChange.lock;
  // When the lock is busy the next clock byte plays what is still due.
  if (!lock.TryLock()) return;
  // A clock may have cancelled or replaced this timer before the lock was won; the ids then differ
  // and no tick is played.
  if (sync.clock.oneShot == timerId) {
    sync.clock.oneShot = 0;
    ClockSlave& c = sync.clock;
    // With 4 ticks to a clock, three play here, at 4, 3 and 2 remaining; the fourth waits for the
    // clock byte, so the song cannot run ahead of the master.
    if (c.remaining >= 2 && e.active != ActiveState::Stopped) {
      PlayTickDueAt(sync, c.nextTickMicros);
      c.nextTickMicros += c.tickMicros;
      if (--c.remaining >= 2) ArmOneShot(sync);
    }
  }
  FlushSyncQueue(sync);
  lock.Unlock();
}

}  // namespace tessera::engine

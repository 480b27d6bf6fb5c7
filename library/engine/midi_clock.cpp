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

void ArmOneShot(Sync& sync) {
  Engine& e = *sync.engine;
  sync.clock.oneShot = e.timers->SetEvent(sync.clock.delayMs, uint32_t(e.timing.resolutionMs),
                                          &ClockSpreadCallback, &sync, false);
}

}  // namespace

int32_t SixteenthTicks(int32_t timebase) { return std::max(timebase / 4, 1); }

int32_t SongPositionTicks(uint8_t low, uint8_t high, int32_t timebase) {
  int32_t count = (low & 0x7F) + (high & 0x7F) * 128;
  return count * std::max(timebase, 1) / 4;
}

uint32_t ClockSpreadDelayMs(int32_t tempo, int32_t timebase, int32_t resolutionMs) {
  int64_t t100 = int64_t(std::max(tempo, 1)) * 100;
  int64_t delay = ((96000000 / t100) / std::max(timebase, 1) + 8) / 16;
  return uint32_t(std::max<int64_t>({delay, resolutionMs, 1}));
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
  sync.clock.remaining = 1;
  sync.clock.clockIndex = 0;
  RequestStart(sync);
  if (!sync.clock.resolutionHeld) {
    e.timers->BeginPeriod(uint32_t(e.timing.resolutionMs));
    sync.clock.resolutionHeld = true;
  }
}

void ClockSlaveClock(Sync& sync) {
  Engine& e = *sync.engine;
  if (e.active == ActiveState::Stopped) return;
  CancelOneShot(sync);
  // A master faster than the song's tempo finds ticks still due: they play now.
  for (; sync.clock.remaining > 0; --sync.clock.remaining) ProcessOneTick(e);
  sync.clock.remaining = TicksToNextClock(e.song->settings.timebase, sync.clock.clockIndex);
  sync.clock.clockIndex = (sync.clock.clockIndex + 1) % 24;
  sync.clock.delayMs =
      ClockSpreadDelayMs(e.timing.tempo, e.song->settings.timebase, e.timing.resolutionMs);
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
}

void ClockSlaveHalt(Sync& sync) {
  CancelOneShot(sync);
  sync.clock.remaining = 0;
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
  if (sync.clock.oneShot == timerId) {
    sync.clock.oneShot = 0;
    if (sync.clock.remaining >= 2 && e.active != ActiveState::Stopped) {
      ProcessOneTick(e);
      if (--sync.clock.remaining >= 2) ArmOneShot(sync);
    }
  }
  FlushSyncQueue(sync);
  lock.Unlock();
}

}  // namespace tessera::engine

/*
 * Sets up and takes down the engine's shared record and gives other threads small reads of it. The
 * constructor takes its timing from the song and installs hooks through which song edits reach the
 * play cursors.
 */
#include "engine/play_state.h"

#include "engine/scheduler.h"

namespace tessera::engine {

Engine::Engine(Song& s, host::MidiHost& m, host::TimerService& t) : song(&s), midi(&m), timers(&t) {
  ports.host = &m;
  mixerChannelOn.fill(true);
  timing.timebase = s.settings.timebase;
  timing.tempo = s.settings.tempo;
  timing.tempo100 = s.settings.tempo * 100;
  ComputeTickTiming(timing);
  m.SetTimerPeriod(uint32_t(timing.periodMs));  // the backends start at the engine's period
  PlayerHooks& hooks = s.playChange.hooks;
  // These hooks capture this engine, so the destructor has to empty them before the song can be
  // edited without it.
  hooks.isPlaying = [this] { return active != ActiveState::Stopped; };
  hooks.invalidateTrack = [this](int16_t track) {
    if (track >= 0 && track < kTrackCount) tracks[size_t(track)].valid = false;
  };
  hooks.refindTrack = [this](int16_t track) { RefindTrack(*this, track); };
  hooks.refindConductor = [this] { RefindConductor(*this); };
}

Engine::~Engine() {
  StopTimer(*this);
  song->playChange.hooks = PlayerHooks{};
}

PositionSnapshot ReadPosition(Engine& engine) {
  InterruptsOff off(*engine.song);
  PositionSnapshot s;
  s.songPosition = engine.pos.songPosition;
  s.bar = engine.pos.bar;
  s.beat = engine.pos.beatInBar;
  s.tick = engine.pos.tickInBeat;
  s.tempo = engine.timing.tempo;
  s.tempo100 = engine.timing.tempo100;
  s.timeSig = engine.pos.timeSig;
  return s;
}

uint32_t TakeActivity(Engine& engine, int16_t track) {
  if (track < 0 || track >= kTrackCount) return 0;
  // Reading and zeroing in one atomic step keeps activity that arrives meanwhile for the next
  // call.
  return engine.tracks[size_t(track)].activity.exchange(0, std::memory_order_relaxed);
}

}  // namespace tessera::engine

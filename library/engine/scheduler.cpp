/*
 * Turns callbacks of a periodic timer into song ticks and MIDI output. Each callback tries for the
 * song's engine lock, then spends one period, and more when late, from two budgets in TickTiming:
 * one for time code quarter frames, one for ticks. A due tick moves the position, handles cycle
 * and conductor, ends notes and plays the tracks. The conductor indexes, beat counters and track
 * cursors go forward step by step, so a jump must find them again: SetSongPosition comes first,
 * then Relocate, then StartTimer, as StartPlaying does it.
 */
#include "engine/scheduler.h"

#include <algorithm>

#include "engine/host/midi.h"
#include "engine/track_player.h"
#include "engine/transforms.h"
#include "model/tracks.h"

namespace tessera::engine {
namespace {

// A callback that finds itself far behind catches up over several periods
// rather than holding the lock for long; no tick is dropped.
constexpr int kMaxCatchUpPasses = 100;

void SendSync(Engine& e, uint8_t status) {
  SendToHandle(e.ports, e.ports.syncOutput.handle, host::PackShort(status), e.tickIdealMicros);
}

// When this is false, RunPeriod runs no ticks from the budget and conductor tempos are not
// applied, though the conductor indexes still move on.
bool TempoDrives(const Engine& e) { return e.sync.internalClock || e.sync.timeCodeChase; }

// The click, count-in and punch hooks get this context; without one of their own they share the
// general hook context.
void* TransportContext(const Engine& e) {
  return e.hooks.transportContext ? e.hooks.transportContext : e.hooks.context;
}

// Used by starts and relocations, where the count toward the next tick may begin afresh; tempo
// changes go through RetimeTicks.
void RecomputeTiming(Engine& e) {
  e.timing.timebase = e.song->settings.timebase;
  ComputeTickTiming(e.timing);
}

// A tempo change keeps the time the budget has counted toward the next tick:
// restarting it would make that tick up to one period late at every change.
void RetimeTicks(Engine& e) {
  e.timing.timebase = e.song->settings.timebase;
  ChangeTickLength(e.timing);
}

void ApplyTempo(Engine& e, int32_t tempo) {
  if (tempo == e.timing.tempo) return;
  e.timing.tempo = tempo;
  e.timing.tempo100 = tempo * 100;
  RetimeTicks(e);
}

// Sets the next-entry indexes for a position reached by a jump. StepOverEntriesAt compares for
// equality only, so an index left behind the position would stay stuck there and block the later
// entries.
void RefindConductorAt(Engine& e, int32_t position) {
  ConductorState c = FindConductorState(*e.song, position);
  e.pos.nextTempoEntry = c.nextTempoEntry;
  e.pos.nextTimeSigEntry = c.nextTimeSigEntry;
  ApplyTimeSignature(e.pos, *e.song, c.timeSig);
  if (TempoDrives(e)) ApplyTempo(e, c.tempo);
}

// The entries of a list at the position: steps the index over them and
// returns the last one's index, or -1 when none lies there.
int StepOverEntriesAt(const ConductorList& list, int& next, int32_t position) {
  // With next at 3, entries 3 and 4 both at time 96 and position 96, next becomes 5 and 4 is
  // returned: of several entries at one time the last wins. Entry 0 never matches.
  int i = next;
  auto at = [&](int k) {
    return k >= 1 && k < list.capacity && list.times[size_t(k)] != kConductorEnd &&
           list.times[size_t(k)] == position;
  };
  if (!at(i)) return -1;
  while (at(i)) ++i;
  next = i;
  return i - 1;
}

void ApplyConductorEntries(Engine& e) {
  const ConductorMap& map = e.song->conductor;
  int32_t position = e.pos.songPosition;
  // The index is stepped even when the tempo is not ours to set; otherwise the tempo list would
  // stall at this entry.
  int tempo = StepOverEntriesAt(map.tempo, e.pos.nextTempoEntry, position);
  if (tempo >= 0 && TempoDrives(e)) ApplyTempo(e, map.tempo.values[size_t(tempo)]);
  int timeSig = StepOverEntriesAt(map.timeSig, e.pos.nextTimeSigEntry, position);
  if (timeSig >= 0) ApplyTimeSignature(e.pos, *e.song, map.timeSig.values[size_t(timeSig)]);
}

void CycleToLeftLocator(Engine& e, int32_t left) {
  PositionState& pos = e.pos;
  pos.songPosition = left;
  RefindConductorAt(e, left);
  ComputeBarBeatTick(pos, *e.song, left);
  // On a beat the tick steps into it at once, so the beat still clicks.
  if (pos.tickInBeat == 0) {
    // AdvanceBeat follows in the same tick and undoes both changes: a beat of 1 becomes 0 here,
    // then 1 again with tick 0, and the bar stays as computed.
    pos.tickInBeat = pos.ticksPerBeat;
    pos.beatInBar -= 1;
  }
  SeekAllTracks(e, left);
  e.cycleJump = true;
}

void AdvanceBeat(Engine& e) {
  PositionState& pos = e.pos;
  // Beats count from 1 and ticks within a beat from 0. In a bar of four beats, stepping on from
  // beat 4 gives 5, which exceeds 4 and becomes beat 1 of the next bar.
  if (pos.tickInBeat < pos.ticksPerBeat) return;
  pos.tickInBeat = 0;
  if (++pos.beatInBar > pos.beatsPerBar) {
    pos.beatInBar = 1;
    ++pos.bar;
  }
  if (e.options.metronome && e.hooks.click)
    e.hooks.click(TransportContext(e), e, pos.beatInBar == 1);
}

// The time at which the current period was due, counted in periods and not read from the clock, so
// a late callback does not shift its ticks. Three periods of 5 ms give 15000 microseconds after
// the start.
int64_t NominalMicros(const Engine& e) {
  return e.startMicros + e.periodsRun * int64_t(e.timing.periodMs) * 1000;
}

int64_t ElapsedMs(Engine& e) { return (e.timers->NowMicros() - e.startMicros) / 1000; }

void TimeCodePart(Engine& e) {
  TickTiming& t = e.timing;
  t.frameBudget -= t.periodMs;
  // A quarter frame goes out in the period nearest to its due time. Piece numbers run from 0 to 7
  // and wrap, and they advance even when no hook is set.
  while (t.frameBudget <= t.halfPeriod) {
    if (e.hooks.quarterFrame) e.hooks.quarterFrame(e.hooks.context, e, t.quarterFramePiece);
    t.quarterFramePiece = (t.quarterFramePiece + 1) & 7;
    t.frameBudget += NextQuarterFrameIncrement(t);
  }
}

void TickPart(Engine& e) {
  TickTiming& t = e.timing;
  t.tickBudget -= t.periodMs;
  int64_t nominal = NominalMicros(e);
  // The budget is the time left until the next tick, measured from the nominal time. With a period
  // of 5 and a half period of 2, a budget of 6 falls to 1, so the tick plays now and its ideal
  // time is 1 ms after nominal, plus the fraction. A short tick can come due several times in one
  // period.
  while (t.tickBudget <= t.halfPeriod) {
    e.tickIdealMicros = nominal + int64_t(t.tickBudget) * 1000 + TickFractionMicros(t);
    // Taken anew for each tick, since a conductor tempo in the previous one may have changed the
    // length. Recording divides by it to place input between ticks.
    e.tickMicros = (t.msPerTick * 1000) >> kFixedShift;
    // A skipped or held tick uses up its time without moving the song or the clock divider, while
    // hurry plays two ticks in the time of one. Hold and hurry are cleared below, so each lasts
    // for one tick's time.
    if (e.sync.skipCounter > 0) {
      --e.sync.skipCounter;
    } else if (!e.sync.hold) {
      // The divider counts down even with clock output off, so clocks switched on during play fall
      // on the right ticks.
      if (--t.clockDivider <= 0) {
        if (e.options.clockOutput) SendSync(e, 0xF8);
        ReloadClockDivider(t);
      }
      ProcessOneTick(e);
      if (e.sync.hurry) ProcessOneTick(e);
    }
    t.tickBudget += NextTickIncrement(t);
    e.sync.hold = false;
    e.sync.hurry = false;
  }
  // A negative value means no tick of the budget is being played; ProcessOneTick then reads the
  // clock instead.
  e.tickIdealMicros = -1;
}

void RunPeriod(Engine& e) {
  ++e.periodsRun;
  if (!e.sync.timeCodeChase) TimeCodePart(e);
  if (TempoDrives(e)) TickPart(e);
}

// The tick that plays next: a change while playing must not send again what
// the current tick already sent.
int32_t NextTickToPlay(const Engine& e) {
  // After a relocation to 96, tick 96 is still to come; once it has played, the answer is 97.
  return e.pos.firstTick ? e.pos.songPosition : e.pos.songPosition + 1;
}

}  // namespace

bool StartTimer(Engine& engine) {
  if (engine.timerRunning) return true;
  {
    InterruptsOff off(*engine.song);
    TickTiming& t = engine.timing;
    RecomputeTiming(engine);
    // The first tick counts this down to 0 and so sends a clock at once.
    t.clockDivider = 1;
    t.clockIndex = 0;
    // MIDI Start from the top of the song, Continue from anywhere else.
    if (engine.options.clockOutput) SendSync(engine, engine.pos.songPosition == 0 ? 0xFA : 0xFB);
    t.halfPeriod = t.periodMs / 2;
    StartFrameClock(t, engine.song->settings.frameRate100);
    // Every start, whoever makes it, sends the time code of where the song stands.
    if (engine.hooks.timeCodeStart) engine.hooks.timeCodeStart(engine.hooks.context, engine);
    engine.missedCallbacks.store(0);
    engine.periodsRun = 0;
    engine.catchUpPasses = 0;
    engine.positionMicros = -1;
    engine.timers->BeginPeriod(uint32_t(t.resolutionMs));
    engine.startMicros = engine.timers->NowMicros();
    // The budget starts at a whole period or a whole tick, whichever is longer.
    engine.firstTickMicros = engine.startMicros + int64_t(t.tickBudget) * 1000;
    // Set before the event is created, because a callback that finds it false does nothing.
    engine.timerRunning = true;
  }
  engine.timerId = engine.timers->SetEvent(uint32_t(engine.timing.periodMs),
                                           uint32_t(engine.timing.resolutionMs),
                                           &SequencerTimerCallback, &engine, true);
  // Without an event the timer state is taken back, so that a later call can try again.
  if (engine.timerId == 0) {
    InterruptsOff off(*engine.song);
    engine.timerRunning = false;
    engine.timers->EndPeriod(uint32_t(engine.timing.resolutionMs));
    return false;
  }
  return true;
}

void StopTimer(Engine& engine) {
  if (!engine.timerRunning) return;
  // The event is ended before the flag is cleared; a callback that still gets the lock afterwards
  // finds the flag false and plays nothing.
  engine.timers->KillEvent(engine.timerId);
  engine.timerId = 0;
  engine.timers->EndPeriod(uint32_t(engine.timing.resolutionMs));
  InterruptsOff off(*engine.song);
  engine.timerRunning = false;
  if (engine.options.clockOutput) SendSync(engine, 0xFC);
}

void SequencerTimerCallback(void* context, uint32_t /*timerId*/) {
  Engine& e = *static_cast<Engine*>(context);
  EngineLock& lock = e.song->playChange.lock;
  if (!lock.TryLock()) {
    e.missedCallbacks.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  if (e.timerRunning) {
    if (e.sync.timeCodeChase && e.hooks.timeCodeChase) e.hooks.timeCodeChase(e.hooks.context, e);
    RunPeriod(e);
    // Periods lost to a busy lock or a late callback are made up here until the frame clock is
    // within one period of real time. Under chase RunPeriod does not advance the quarter frames,
    // so this measure is not used.
    if (!e.sync.timeCodeChase) {
      for (int pass = 0;
           pass < kMaxCatchUpPasses && ElapsedMs(e) >= e.timing.frameMs + e.timing.periodMs;
           ++pass) {
        RunPeriod(e);
        ++e.catchUpPasses;
      }
    }
    PostPositionUpdate(e);
  }
  lock.Unlock();
}

void ProcessOneTick(Engine& engine) {
  Engine& e = engine;
  PositionState& pos = e.pos;
  const Song& song = *e.song;
  // A hook that returns true takes the whole tick: the position stays and firstTick remains set,
  // so the song later begins on the tick it was relocated to.
  if (e.hooks.countInTick && e.hooks.countInTick(TransportContext(e), e)) return;
  if (e.hooks.holdTick && e.hooks.holdTick(e.hooks.holdContext, e)) return;
  if (pos.firstTick) {
    pos.firstTick = false;
  } else {
    ++pos.tickInBeat;
    ++pos.songPosition;
  }
  e.positionMicros = e.tickIdealMicros >= 0 ? e.tickIdealMicros : e.timers->NowMicros();
  // Runs before the cycle test, so the hook still sees the right locator as the position.
  if (e.hooks.punch) e.hooks.punch(TransportContext(e), e);
  int32_t left = song.settings.leftLocator;
  int32_t right = song.settings.rightLocator;
  // The right locator's own tick is replaced by the left one's: with locators 0 and 384 a pass
  // plays 0 to 383. Only an exact hit jumps, so a song started beyond the right locator plays on.
  if (e.options.cycle && left < right && pos.songPosition == right) {
    CycleToLeftLocator(e, left);
    // The left locator is reached by the jump, not by stepping onto it: with
    // punch on, each pass punches in there again.
    if (e.hooks.punch) e.hooks.punch(TransportContext(e), e);
  }
  // The beat is stepped under the time signature in force so far; entries at this position take
  // effect after it.
  AdvanceBeat(e);
  if (song.conductor.conductorOn) ApplyConductorEntries(e);
  if (e.options.killNotesOnCycle && e.cycleJump) ReleaseAllPendingNotes(e);
  // Due notes end before new ones start, so a note repeated on this tick is not cut by the end of
  // the one before.
  CountDownNoteOffs(e);
  // While the ports are suspended the position, beats and note ends keep running; only the track
  // streams are left out.
  if (e.ports.suspended.load(std::memory_order_acquire)) return;
  int16_t highest = std::min<int16_t>(e.highestTrack, kTrackCount - 1);
  for (int16_t t = 0; t <= highest; ++t) PlayPrimaryStream(e, t);
  if (e.activeOverlaps > 0)
    for (int16_t t = 0; t <= highest; ++t) PlayOverlapStream(e, t);
}

// Changes the number alone; tracks, conductor and beat follow with Relocate. The negative time
// makes recording place input at the current position until a tick has run.
void SetSongPosition(Engine& engine, int32_t position) {
  engine.pos.songPosition = std::max(position, 0);
  engine.positionMicros = -1;
}

void Relocate(Engine& engine) {
  Engine& e = engine;
  const Song& song = *e.song;
  e.highestTrack = HighestUsedTrack(song);
  // Notes still sounding are ended here: an external song position can
  // arrive while they play.
  ReleaseAllPendingNotes(e);
  if (e.hooks.clearHeldNotes) e.hooks.clearHeldNotes(e.hooks.context, e);
  int32_t position = e.pos.songPosition;
  e.seekPosition = position;
  RefindConductorAt(e, position);
  ComputeBarBeatTick(e.pos, song, position);
  SeekAllTracks(e, position);
  int32_t left = song.settings.leftLocator;
  int32_t right = song.settings.rightLocator;
  // With cycle on and locators 96 and 384, a position of 200 gives a record start of 96, while 50
  // or 400 stay as they are.
  e.recordStart = e.options.cycle && left < position && position < right ? left : position;
  e.activeOverlaps = 0;
  e.sync.skipCounter = 0;
  // The tempo is set directly because the full recomputation below follows in any case.
  if (song.conductor.conductorOn && e.sync.internalClock && position == 0) {
    e.timing.tempo = TempoAtSongStart(song);
    e.timing.tempo100 = e.timing.tempo * 100;
  }
  RecomputeTiming(e);
  e.pos.firstTick = true;
  e.returnPosition = position;
}

// Entries at the current tick are already in force, so the state found
// there is the one the next tick continues from.
void RefindConductor(Engine& engine) { RefindConductorAt(engine, engine.pos.songPosition); }

void RefindTrack(Engine& engine, int16_t track) {
  if (track < 0 || track >= kTrackCount) return;
  // Ticks play tracks only up to highestTrack, so a track newly used above it would stay silent.
  // The mark is only raised here; Relocate computes it afresh.
  if (track > engine.highestTrack && engine.song->tracks[size_t(track)].inUse)
    engine.highestTrack = track;
  SeekTrack(engine, track, NextTickToPlay(engine));
}

void SetTempo(Engine& engine, int32_t tempo) {
  tempo = std::clamp(tempo, 8, 250);
  InterruptsOff off(*engine.song);
  engine.song->settings.tempo = int16_t(tempo);
  engine.song->settings.tempo100 = tempo * 100;
  engine.timing.tempo = tempo;
  engine.timing.tempo100 = tempo * 100;
  // While stopped no retiming is needed, as StartTimer computes the timing itself.
  if (engine.active != ActiveState::Stopped) RetimeTicks(engine);
}

void SetTimerPeriod(Engine& engine, int32_t periodMs, int32_t resolutionMs) {
  {
    InterruptsOff off(*engine.song);
    // At least 1, so that every period takes something from the budgets.
    engine.timing.periodMs = std::max(periodMs, 1);
    engine.timing.resolutionMs = std::max(resolutionMs, 0);
    engine.timing.halfPeriod = engine.timing.periodMs / 2;
  }
  // The backends that place messages at their ideal time delay them by the
  // period: a message sent up to one period late must still be in time.
  if (engine.midi) engine.midi->SetTimerPeriod(uint32_t(engine.timing.periodMs));
}

void ResetControllers(Engine& engine) {
  for (int port = 0; port <= engine.ports.lastOutputPort && port < kPorts; ++port) {
    int handle = PortHandle(engine.ports, port);
    if (handle == 0) continue;
    for (uint8_t ch = 0; ch < 16; ++ch) {
      uint8_t cc = uint8_t(0xB0 | ch);
      for (uint8_t controller : {1, 64, 121, 123})
        SendToHandle(engine.ports, handle, host::PackShort(cc, controller, 0));
      SendToHandle(engine.ports, handle, host::PackShort(uint8_t(0xD0 | ch), 0));
      // Low byte 0 and high byte 0x40 make 8192, the centre of the 14-bit bend range.
      SendToHandle(engine.ports, handle, host::PackShort(uint8_t(0xE0 | ch), 0x00, 0x40));
    }
  }
}

void SendTrackSettings(Engine& engine, int16_t track, TrackSetting which) {
  if (track < 0 || track >= kTrackCount) return;
  const TrackRecord& r = engine.song->tracks[size_t(track)];
  if (r.mute || r.channel < 1 || r.channel > 16) return;
  InterruptsOff off(*engine.song);  // the mixer ring has one writer at a time
  uint8_t ch = uint8_t(r.channel - 1);
  auto controller = [&](uint8_t number, int value) {
    uint32_t packed = host::PackShort(uint8_t(0xB0 | ch), number, uint8_t(value));
    SendToPort(engine.ports, r.port, packed);
    OfferToMixer(engine.mixer, packed);
  };
  auto program = [&] {
    if (SettingSet(r.program))
      SendToPort(engine.ports, r.port, host::PackShort(uint8_t(0xC0 | ch), uint8_t(r.program)));
  };
  bool all = which == TrackSetting::All;
  if ((all || which == TrackSetting::Bank) && SettingSet(r.bank)) controller(0, r.bank);
  // A bank select takes effect with the next program change, so the bank goes first and the
  // program follows it even when only the bank was asked for.
  if (all || which == TrackSetting::Bank || which == TrackSetting::Program) program();
  if ((all || which == TrackSetting::Volume) && SettingSet(r.volume)) controller(7, r.volume);
  // Pan is stored around 0 and sent around 64: -64 becomes 0 and 63 becomes 127.
  if ((all || which == TrackSetting::Pan) && PanSet(r.pan)) controller(10, r.pan + 64);
  if ((all || which == TrackSetting::Reverb) && SettingSet(r.reverb)) controller(91, r.reverb);
  if ((all || which == TrackSetting::Chorus) && SettingSet(r.chorus)) controller(93, r.chorus);
}

bool StartPlaying(Engine& engine, int32_t position) {
  {
    InterruptsOff off(*engine.song);
    TakeTrackCopies(engine);
    SetSongPosition(engine, position);
    Relocate(engine);
    // Position and state are complete before the timer starts, since the first tick may come at
    // once.
    engine.active = ActiveState::Playing;
  }
  if (StartTimer(engine)) return true;
  InterruptsOff off(*engine.song);
  engine.active = ActiveState::Stopped;
  return false;
}

void StopPlaying(Engine& engine) {
  // The timer ends first, so no further timer tick can start a note after the pending ones are
  // released.
  StopTimer(engine);
  InterruptsOff off(*engine.song);
  if (engine.active != ActiveState::Stopped) {
    if (engine.options.resetControllersOnStop) ResetControllers(engine);
    ReleaseAllPendingNotes(engine);
  }
  engine.active = ActiveState::Stopped;
}

void PostPositionUpdate(Engine& engine) { engine.update.Post(engine.timers->GetTime()); }

}  // namespace tessera::engine

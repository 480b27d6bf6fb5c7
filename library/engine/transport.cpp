/*
 * Carries out the transport commands as transitions between two states: the transport's own run
 * state and the scheduler's active state. A run state that is set while the scheduler is still
 * stopped means armed, waiting for an external start. Commands such as locating and the button
 * handlers are built from Stop, PlaceStopped and Play or RecordStart, so a moving song is stopped,
 * placed and started again. Seams installed in the engine's hooks do the count-in, click and punch
 * work from the scheduler's side. Data shared with that side is changed inside InterruptsOff
 * blocks or through atomics, and ServeTransportRequests acts on the requests left in them.
 */
#include "engine/transport.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "engine/conductor_switch.h"
#include "engine/host/midi.h"
#include "engine/instrument_settings.h"
#include "engine/play_state.h"
#include "engine/scheduler.h"
#include "engine/song_position.h"
#include "engine/track_player.h"
#include "model/conductor.h"
#include "model/message_ids.h"
#include "model/messages.h"
#include "model/musical_time.h"
#include "model/play_change.h"
#include "model/tracks.h"

namespace tessera::engine {
namespace {

// The largest position the displays and spinners hand out: the largest
// time an event can carry.
constexpr int32_t kMaxPosition = kMaxScaledPosition;
constexpr uint8_t kSongPositionPointer = 0xF2;
// The pointer message carries its count in two data bytes of seven bits, so 16383 is the largest
// count it can hold.
constexpr int32_t kMaxSixteenths = 0x3FFF;

// The context must be a Transport: the constructor puts itself in the hooks, and StartWinding
// hands the same pointer to the winding timer.
Transport& Of(void* context) { return *static_cast<Transport*>(context); }

// Reads the run state, not the active state. RecordStart stores Record before the timer starts, so
// this already holds during the count-in.
bool RecordEngaged(const Transport& t) {
  return t.run.load(std::memory_order_relaxed) == RunState::Record;
}

// Changes both states inside one lock, so that code holding the engine lock cannot find one
// changed and the other not.
void SetActive(Transport& t, ActiveState active, RunState run) {
  InterruptsOff off(*t.engine->song);
  t.engine->active = active;
  t.run.store(run);
}

bool CountInSeam(void* context, Engine& engine) {
  Transport& t = Of(context);
  return CountInTick(*t.metronome, engine, RecordEngaged(t));
}

void ClickSeam(void* context, Engine& engine, bool accent) {
  Transport& t = Of(context);
  Click(*t.metronome, engine, accent ? ClickKind::Bar : ClickKind::Beat, RecordEngaged(t));
}

// Punch in at the left locator while playing, punch out at the right one
// while recording, and the take of each cycle pass. Locators that enclose
// nothing punch nothing.
void PunchSeam(void* context, Engine& e) {
  // Positions are compared for equality, so a locator acts only when the song stands exactly on
  // it. At the right locator punch takes precedence over cycle: with both on, the take ends and
  // the song goes on playing. The punch switch itself stays on, so reaching the left locator again
  // punches in again.
  Transport& t = Of(context);
  const SongSettings& s = e.song->settings;
  int32_t left = s.leftLocator;
  int32_t right = s.rightLocator;
  if (left >= right) return;
  int32_t position = e.pos.songPosition;
  RecorderLink& r = t.recorder;
  if (e.active == ActiveState::Recording && position == right) {
    if (t.punch) {
      if (r.punchOut) r.punchOut(r.context, e, false);
      e.active = ActiveState::Playing;
      t.run.store(RunState::Play, std::memory_order_relaxed);
    } else if (e.options.cycle) {
      if (r.punchOut) r.punchOut(r.context, e, true);
      e.recordStart = left;
    }
  } else if (t.punch && e.active == ActiveState::Playing && position == left &&
             e.song->selection.recordTrack >= 0) {
    if (r.punchIn) r.punchIn(r.context, e);
    e.active = ActiveState::Recording;
    t.run.store(RunState::Record, std::memory_order_relaxed);
  }
}

// Only counts the update and asks for a redraw. The cue is worked out from the count in
// AdvanceCue, so the timer never touches the winding fields that are not atomic.
void WindTimerCallback(void* context, uint32_t /*timerId*/) {
  Transport& t = Of(context);
  t.windUpdates.fetch_add(1, std::memory_order_relaxed);
  PostPositionUpdate(*t.engine);
}

// Derives the cue from the total count since winding began, not from the last cue, so the
// division's remainder does not add up. With a step of 120 sixteenths, three updates give 360 / 16
// = 22 ticks, where adding 7 three times would give 21. The exchange takes the pending updates and
// clears them in one step, so none is lost or counted twice.
void AdvanceCue(Transport& t) {
  t.windCount += t.windUpdates.exchange(0, std::memory_order_relaxed);
  int64_t moved = t.windCount * t.windStepSixteenths / 16;
  int64_t cue = t.windStart + int64_t(t.windDirection) * moved;
  t.cuePosition = int32_t(std::clamp<int64_t>(cue, 0, kMaxPosition));
}

// The position while the song stands: the conductor state, bar, beat and tick.
void PlaceStopped(Engine& e, int32_t tick) {
  // The order matters: the conductor state is found for the new position, and bar, beat and tick
  // are then computed from both.
  InterruptsOff off(*e.song);
  SetSongPosition(e, std::clamp(tick, 0, kMaxPosition));
  RefindConductor(e);
  ComputeBarBeatTick(e.pos, *e.song, e.pos.songPosition);
}

// The track copies and the relocate that every start begins with.
void PrepareStart(Transport& t) {
  Engine& e = *t.engine;
  InterruptsOff off(*e.song);
  // The song runs on its own timer without sync, or under sync when the override is on. Stop sets
  // this back to true.
  e.sync.internalClock = !t.syncOn || t.internalClockOverride;
  TakeTrackCopies(e);
  Relocate(e);
}

// Starts the song on the sequencer timer in the given state; false (and
// stopped again) when the timer cannot be made.
bool StartInternal(Transport& t, ActiveState state) {
  // The run state is left to the caller: Play stores it only after success, while RecordStart
  // stores it before and takes it back on failure.
  Engine& e = *t.engine;
  t.fileCommandsGrayed = true;
  if (t.sync.setSendTimeFromPosition) t.sync.setSendTimeFromPosition();
  {
    // The state is set before the timer starts, so that the first timer call already finds the
    // song active.
    InterruptsOff off(*e.song);
    e.active = state;
  }
  if (!StartTimer(e)) {
    InterruptsOff off(*e.song);
    e.active = ActiveState::Stopped;
    t.fileCommandsGrayed = false;
    return false;
  }
  InterruptsOff off(*e.song);
  // Gives the click for the start position itself, under the lock because the timer is already
  // running.
  ClickIfOnBeat(*t.metronome, e, state == ActiveState::Recording);
  return true;
}

// With cycle on, a take stopped before the right locator is closed at that locator, not at the
// stop position. Stopped at 500 with the right locator at 1920, it ends at 1920; without cycle it
// ends at 500.
int32_t TakeEnd(Engine& e) {
  InterruptsOff off(*e.song);
  int32_t position = e.pos.songPosition;
  int32_t right = e.song->settings.rightLocator;
  return e.options.cycle && position < right ? right : position;
}

}  // namespace

Transport::Transport(Engine& e, Metronome& m) : engine(&e), metronome(&m) {
  InterruptsOff off(*e.song);
  e.hooks.transportContext = this;
  e.hooks.countInTick = &CountInSeam;
  e.hooks.punch = &PunchSeam;
  e.hooks.click = &ClickSeam;
}

Transport::~Transport() {
  // The winding timer holds a pointer to this object, so it must be gone before the object is.
  if (windTimer != 0) engine->timers->KillEvent(windTimer);
  InterruptsOff off(*engine->song);
  RealTimeHooks& hooks = engine->hooks;
  // Hooks that another transport has since taken over are left alone.
  if (hooks.transportContext != this) return;
  hooks.transportContext = nullptr;
  hooks.countInTick = nullptr;
  hooks.punch = nullptr;
  hooks.click = nullptr;
}

// The sum is made in 64 bits and limited to the int32 range. A pattern ending at 1920 with its own
// adjust of -10 and a track adjust of 30 ends at 1940. A pattern without a valid track gets no
// track adjust, and a song without patterns in use ends at 0.
int32_t SongEnd(const Song& song) {
  int64_t end = 0;
  for (const PatternRecord& p : song.patterns) {
    if (!p.inUse) continue;
    int16_t trackAdjust =
        p.track >= 0 && p.track < kTrackCount ? song.tracks[size_t(p.track)].timeAdjust : 0;
    end = std::max<int64_t>(end, int64_t(p.end) + p.timeAdjust + trackAdjust);
  }
  return int32_t(std::min<int64_t>(end, std::numeric_limits<int32_t>::max()));
}

// False with time code as the source, so Stop stops the sequencer timer in that case but leaves it
// alone under MIDI clock.
bool SlavedToClock(const Transport& t) {
  return t.syncOn && t.sync.source == SyncSource::MidiClock && !t.internalClockOverride;
}

bool TransportEngaged(const Transport& t) { return t.run.load() != RunState::Stopped; }

ActiveState ActiveOf(Engine& e) {
  InterruptsOff off(*e.song);
  return e.active;
}

bool ArmedWaiting(const Transport& t) {
  return TransportEngaged(t) && ActiveOf(*t.engine) == ActiveState::Stopped;
}

bool Play(Transport& t) {
  Engine& e = *t.engine;
  if (TransportEngaged(t)) return false;
  t.songEnd = SongEnd(*e.song);
  // Without sync, Play refuses at or past the song's end, so an empty song does not start. Under
  // sync it may still arm there.
  if (!t.syncOn && ReadPosition(e).songPosition >= t.songEnd) return false;
  t.stopRequest.store(false);
  PrepareStart(t);
  if (t.recorder.attachSysex) t.recorder.attachSysex();
  // Under sync without the override no timer is started here: storing the run state below is what
  // arms the transport.
  if (!t.syncOn || t.internalClockOverride) {
    if (!StartInternal(t, ActiveState::Playing)) {
      if (t.recorder.detachSysex) t.recorder.detachSysex();
      return false;
    }
  }
  t.run.store(RunState::Play);
  return true;
}

void RecordStart(Transport& t) {
  Engine& e = *t.engine;
  RecorderLink& r = t.recorder;
  // A stop request left from before must not end the new take at the next update.
  t.stopRequest.store(false);
  if (r.clearBuffer) r.clearBuffer();
  PrepareStart(t);
  if (!t.syncOn) {
    InterruptsOff off(*e.song);
    StartCountIn(*t.metronome, e);
  }
  if (r.attachSysex) r.attachSysex();
  if (r.beginTake) r.beginTake();
  // Stored before the timer starts, because the count-in and click seams read it to learn whether
  // a recording is under way.
  t.run.store(RunState::Record);
  if (t.syncOn) return;
  // A failed start undoes the count-in, the system exclusive input and the run state, so that the
  // transport can be started again.
  if (!StartInternal(t, ActiveState::Recording)) {
    EndCountIn(*t.metronome);
    if (r.detachSysex) r.detachSysex();
    t.run.store(RunState::Stopped);
  }
}

void StartAgain(Transport& t, bool toRecord) {
  if (toRecord)
    RecordStart(t);
  else
    Play(t);
}

void PlayButton(Transport& t) {
  Engine& e = *t.engine;
  if (CountInRunning(*t.metronome)) return;
  if (!TransportEngaged(t)) {
    // Without this move Play would refuse, because the song already stands at its end.
    if (t.autoReturn == AutoReturn::ToZero && ReadPosition(e).songPosition >= SongEnd(*e.song))
      PlaceStopped(e, 0);
    Play(t);
    return;
  }
  // Play on an armed transport starts at once on the internal clock. The override is set after
  // Stop, since this Stop clears it, and before Play, which reads it. With resumeArmed set, a
  // later plain Stop under sync arms the transport again.
  if (ArmedWaiting(t)) {
    Stop(t, {false, false, false});
    t.internalClockOverride = true;
    Play(t);
    t.resumeArmed = true;
    return;
  }
  if (ActiveOf(e) == ActiveState::Recording) {
    // Playing first, so that no input joins the take while it is merged.
    SetActive(t, ActiveState::Playing, RunState::Play);
    if (t.recorder.endTake) t.recorder.endTake();
  }
}

void RecordButton(Transport& t) {
  Engine& e = *t.engine;
  if (e.song->selection.recordTrack < 0) {
    ShowMessage(msg::kNoTrackSetToRecord, {}, MessageIcon::Warning);
    return;
  }
  if (!TransportEngaged(t) && ActiveOf(e) == ActiveState::Stopped) {
    RecordStart(t);
    return;
  }
  // The stop does not re-arm, so RecordStart finds a stopped transport and arms it for recording
  // instead of playing.
  if (ArmedWaiting(t)) {
    Stop(t, {false, false, false});
    RecordStart(t);
    return;
  }
  // Recording begins without a stop or a count-in. The buffer is cleared and the take prepared
  // before the state changes, so that input does not reach a take that is not ready.
  if (ActiveOf(e) == ActiveState::Playing) {
    RecorderLink& r = t.recorder;
    if (r.clearBuffer) r.clearBuffer();
    if (r.beginTake) r.beginTake();
    SetActive(t, ActiveState::Recording, RunState::Record);
  }
}

void StopButton(Transport& t) {
  if (!TransportEngaged(t) && ActiveOf(*t.engine) == ActiveState::Stopped) {
    if (t.recorder.enterRest) t.recorder.enterRest();
    return;
  }
  // The Stop button does not disarm a waiting transport; switching sync off does.
  if (ArmedWaiting(t)) return;
  Stop(t);
}

void Stop(Transport& t, const StopOptions& options) {
  Engine& e = *t.engine;
  if (!TransportEngaged(t) && ActiveOf(e) == ActiveState::Stopped) return;
  bool overrideOn = t.internalClockOverride;
  if (t.sync.stopTimeCodeTimer) t.sync.stopTimeCodeTimer();
  // The timer stops first, so that the take ends where the song stands and
  // no punch changes the state behind this stop's back.
  if (!SlavedToClock(t)) StopTimer(e);
  ActiveState active;
  RunState run;
  {
    // The states are read and the scheduler's is set to stopped under one lock. What follows works
    // from these copies, since the live values no longer tell what was stopped.
    InterruptsOff off(*e.song);
    active = e.active;
    run = t.run.load();
    e.active = ActiveState::Stopped;
  }
  bool recording = run == RunState::Record || active == ActiveState::Recording;
  bool wasActive = active != ActiveState::Stopped;
  if (recording) {
    // A stop during the count-in closes no take. An armed transport that never became active has
    // none to close either, though its run state says Record.
    if (CountInRunning(*t.metronome))
      EndCountIn(*t.metronome);
    else if (wasActive && t.recorder.closeTake)
      t.recorder.closeTake(options.takeEnd >= 0 ? options.takeEnd : TakeEnd(e));
  }
  if (t.recorder.detachSysex) t.recorder.detachSysex();
  {
    InterruptsOff off(*e.song);
    if (wasActive) {
      if (e.options.resetControllersOnStop) ResetControllers(e);
      ReleaseAllPendingNotes(e);
    }
    e.sync.timeCodeChase = false;
    e.sync.internalClock = true;
  }
  t.internalClockOverride = options.keepOverride && overrideOn;
  t.run.store(RunState::Stopped);
  // After running on an external clock, the last tempo in hundredths is rounded to a whole one and
  // kept: 12049 gives 120 and 12050 gives 121.
  if (t.syncOn && t.sync.source == SyncSource::MidiClock)
    SetTempo(e, (ReadPosition(e).tempo100 + 50) / 100);
  if (options.autoReturn && t.autoReturn != AutoReturn::Off) {
    PlaceStopped(e, t.autoReturn == AutoReturn::ToZero ? 0 : e.returnPosition);
    SendSongPosition(t);
  }
  t.fileCommandsGrayed = false;
  t.forceRedraw = true;
  // Comes last because Play refuses while the run state is engaged, and because arming must use
  // the position after the auto return.
  if (options.rearm && t.syncOn && t.resumeArmed) Play(t);
}

// Stops, places and starts again when the transport is engaged or active, else only places. An
// active recording resumes as playback; only a transport armed for recording goes back to Record.
// The override survives the stop, so a song on its internal clock under sync stays on it.
void Locate(Transport& t, int32_t tick) {
  Engine& e = *t.engine;
  tick = std::clamp(tick, 0, kMaxPosition);
  ActiveState active = ActiveOf(e);
  // An armed transport re-arms at the new place, to play or to record as it
  // was, so that the external start finds the tracks sought there.
  if (active != ActiveState::Stopped || TransportEngaged(t)) {
    // Must be read before Stop, which clears the run state.
    bool armedToRecord = ArmedWaiting(t) && t.run.load() == RunState::Record;
    Stop(t, {false, false, true});
    PlaceStopped(e, tick);
    SendSongPosition(t);
    int32_t delay = std::clamp(t.sync.relocateDelayMs, 0, kMaxRelocateDelayMs);
    // The wait lies between the song position message and the restart, and applies only when the
    // song was moving.
    if (active != ActiveState::Stopped && delay > 0) e.timers->WaitMs(uint32_t(delay));
    StartAgain(t, armedToRecord);
  } else {
    PlaceStopped(e, tick);
    if (e.options.resetControllersOnStop) {
      InterruptsOff off(*e.song);
      ResetControllers(e);
    }
    SendSongPosition(t);
  }
  t.forceRedraw = true;
}

void ReturnToZero(Transport& t) {
  // Ignored only while an external clock is moving the song; when stopped or armed, the locate
  // goes ahead.
  if (SlavedToClock(t) && ActiveOf(*t.engine) != ActiveState::Stopped) return;
  Locate(t, 0);
}

void GoToEnd(Transport& t) {
  if (ActiveOf(*t.engine) != ActiveState::Stopped) return;
  t.songEnd = SongEnd(*t.engine->song);
  Locate(t, t.songEnd);
}

void GoToLeftLocator(Transport& t) { Locate(t, t.engine->song->settings.leftLocator); }
void GoToRightLocator(Transport& t) { Locate(t, t.engine->song->settings.rightLocator); }

// Rounds the position down to a sixteenth and stores it back, so bar, beat and tick must be
// recomputed afterwards. At a timebase of 240 a sixteenth is 60 ticks: position 250 gives count 4
// and becomes 240. Only the count sent is limited, not the stored position. A count of 200 goes
// out as 72 and 1, low seven bits first.
int32_t SendSongPositionPointer(Engine& e, bool always) {
  int32_t position = e.pos.songPosition;
  if (!e.options.clockOutput && !always) return position;
  // A sixteenth is a quarter of the timebase; ticks per clock x 6 falls
  // short of it where the timebase is no multiple of 24.
  int32_t sixteenth = std::max(e.song->settings.timebase / 4, 1);
  int32_t count = position / sixteenth;
  position = count * sixteenth;
  e.pos.songPosition = position;
  count = std::min(count, kMaxSixteenths);
  SendToHandle(e.ports, e.ports.syncOutput.handle,
               host::PackShort(kSongPositionPointer, uint8_t(count & 0x7F), uint8_t(count >> 7)));
  return position;
}

void SendSongPosition(Transport& t) {
  Engine& e = *t.engine;
  {
    // The pointer goes first because it may move the position back; the conductor and the bar
    // display then follow the position that was really sent.
    InterruptsOff off(*e.song);
    SendSongPositionPointer(e, false);
    RefindConductor(e);
    ComputeBarBeatTick(e.pos, *e.song, e.pos.songPosition);
  }
  SendInstrumentState(e, true);
}

bool StartWinding(Transport& t, WindDirection direction, bool rightButton, ChildKind activeChild) {
  Engine& e = *t.engine;
  if (t.winding) return false;
  ActiveState active = ActiveOf(e);
  if ((SlavedToClock(t) && active != ActiveState::Stopped) ||
      (t.syncOn && active == ActiveState::Recording))
    return false;
  // The step is one quarter note, or three with the right button. It is kept in sixteenths of a
  // tick, so with an editor window active an update moves a sixteenth of that step. At a timebase
  // of 480 this is 30 ticks instead of 480.
  int64_t step = int64_t(e.song->settings.timebase) * (rightButton ? 3 : 1);
  t.windStepSixteenths = activeChild == ChildKind::Other ? step * 16 : step;
  t.windDirection = direction;
  t.windStart = ReadPosition(e).songPosition;
  t.windCount = 0;
  t.windUpdates.store(0);
  t.cuePosition = t.windStart;
  // The fields are set before the timer, since its callback may count an update at once. Without a
  // timer, winding stays off and the caller gets false.
  t.windTimer = e.timers->SetEvent(kWindPeriodMs, uint32_t(std::max(e.timing.resolutionMs, 0)),
                                   &WindTimerCallback, &t, true);
  if (t.windTimer == 0) return false;
  t.winding = true;
  t.forceRedraw = true;
  return true;
}

void StopWinding(Transport& t) {
  if (!t.winding) return;
  // The timer is stopped before the last count is taken, so that the cue includes the updates
  // already made and no more arrive.
  t.engine->timers->KillEvent(t.windTimer);
  t.windTimer = 0;
  AdvanceCue(t);
  t.winding = false;
  Locate(t, t.cuePosition);
}

bool ToggleCycle(Transport& t) {
  Engine& e = *t.engine;
  const SongSettings& s = e.song->settings;
  bool on = !e.options.cycle;
  // Only switching on needs a range between the locators; switching off is not refused.
  if (on && s.rightLocator <= s.leftLocator) return false;
  InterruptsOff off(*e.song);
  e.options.cycle = on;
  return true;
}

bool TogglePunch(Transport& t) {
  const Song& song = *t.engine->song;
  // The conditions are checked only when punch is switched on. The track and locators can change
  // later, so PunchSeam tests them again.
  if (!t.punch) {
    if (song.selection.recordTrack < 0) {
      ShowMessage(msg::kNoTrackSetToRecord, {}, MessageIcon::Warning);
      return false;
    }
    if (song.settings.rightLocator <= song.settings.leftLocator) return false;
  }
  InterruptsOff off(*t.engine->song);
  t.punch = !t.punch;
  return true;
}

bool ToggleMetronome(Transport& t) {
  InterruptsOff off(*t.engine->song);
  t.engine->options.metronome = !t.engine->options.metronome;
  return true;
}

bool ToggleEditSolo(Transport& t) {
  InterruptsOff off(*t.engine->song);
  t.engine->options.editSolo = !t.engine->options.editSolo;
  return true;
}

bool ToggleFollow(Transport& t) {
  t.follow = !t.follow;
  return true;
}

bool ToggleOverdub(Transport& t) {
  InterruptsOff off(*t.engine->song);
  t.engine->options.overdub = !t.engine->options.overdub;
  return true;
}

bool ToggleConductor(Transport& t) {
  Engine& e = *t.engine;
  Song& song = *e.song;
  ConductorMap& map = song.conductor;
  // Refuses only to switch the conductor off while its window is open; switching it on is allowed.
  if (map.conductorOn && map.conductorWindowOpen) return false;
  SetConductorOn(song, &e, !map.conductorOn);
  t.repaintAll = true;
  t.forceRedraw = true;
  return true;
}

bool ToggleSync(Transport& t) {
  if (ActiveOf(*t.engine) != ActiveState::Stopped) return false;
  if (t.syncOn) {
    // Both flags are cleared before Stop, so that it neither re-arms nor treats the song as driven
    // by an external clock.
    t.syncOn = false;
    t.resumeArmed = false;
    Stop(t, {true, false, false});
  } else {
    t.syncOn = true;
    t.resumeArmed = true;
    Play(t);
  }
  return true;
}

void StepAutoReturn(Transport& t) { t.autoReturn = AutoReturn((int(t.autoReturn) + 1) % 3); }

// The locators are not kept in order: the left one may be set past the right. Cycle and punch test
// the range themselves.
void SetLeftLocator(Transport& t, int32_t tick) {
  InterruptsOff off(*t.engine->song);
  t.engine->song->settings.leftLocator = std::clamp(tick, 0, kMaxPosition);
}

void SetRightLocator(Transport& t, int32_t tick) {
  InterruptsOff off(*t.engine->song);
  t.engine->song->settings.rightLocator = std::clamp(tick, 0, kMaxPosition);
}

void HoldCue(Transport& t, int32_t tick) {
  t.cueShown = true;
  t.cuePosition = std::clamp(tick, 0, kMaxPosition);
}

void ReleaseCue(Transport& t) {
  if (!t.cueShown) return;
  t.cueShown = false;
  Locate(t, t.cuePosition);
}

void ReleaseTimeCode(Transport& t, const TimeCode& time) {
  if (t.sync.timeCodeToTicks) Locate(t, t.sync.timeCodeToTicks(time));
}

void StepTempo(Transport& t, int delta) {
  SetTempo(*t.engine, std::clamp(ReadPosition(*t.engine).tempo + delta, kMinTempo, kMaxTempo));
}

bool StepTimeSignature(Transport& t, int delta) {
  Engine& e = *t.engine;
  Song& song = *e.song;
  if (song.conductor.conductorOn) return false;
  // The step is through the table of time signatures, so delta moves the index and stops at either
  // end.
  int16_t timeSig = int16_t(std::clamp(song.settings.timeSig + delta, 0, kTimeSigCount - 1));
  BeginConductorChange(song);
  // The first entry is the song's own signature.
  song.settings.timeSig = timeSig;
  song.conductor.timeSig.values[0] = timeSig;
  RebuildBarLengths(song);
  EndConductorChange(song);
  InterruptsOff off(song);
  ApplyTimeSignature(e.pos, song, timeSig);
  ComputeBarBeatTick(e.pos, song, e.pos.songPosition);
  t.forceRedraw = true;
  return true;
}

// Walks the changes in order, measuring from the snapped place of the one before. The first entry
// stays put. With bars of 1920 ticks, a change at 3000 lies 1080 into its bar and moves to 3840;
// one at 2500 moves back to 1920.
void ReleaseTimeSignature(Transport& t) {
  Engine& e = *t.engine;
  Song& song = *e.song;
  ConductorList& list = song.conductor.timeSig;
  int count = ConductorCount(list);
  BeginConductorChange(song);
  int32_t previous = 0;
  int previousSig = list.values[0];
  for (int k = 1; k < count; ++k) {
    // The bar length is that of the signature in force before this change. The lower limit of 1
    // keeps the remainder below from dividing by zero.
    int32_t length = std::max(BarLengthOf(song, previousSig), 1);
    int32_t time = list.times[size_t(k)];
    int32_t into = time - previous;
    // A change that the previous one has moved onto or past lands on the same bar line, so the
    // times never run backwards.
    int32_t snapped = previous;
    if (into > 0) {
      int32_t rest = into % length;
      int32_t lower = time - rest;
      snapped = rest == 0 || 2 * rest < length ? lower : lower + length;
    }
    // Keeps a change that was rounded up below the list's end time.
    snapped = std::min(snapped, kConductorEnd - 1);
    list.times[size_t(k)] = snapped;
    previous = snapped;
    previousSig = list.values[size_t(k)];
  }
  EndConductorChange(song);
  {
    InterruptsOff off(song);
    RefindConductor(e);
    ComputeBarBeatTick(e.pos, song, e.pos.songPosition);
  }
  t.repaintAll = true;
  t.forceRedraw = true;
}

ServedRequests ServeTransportRequests(Transport& t) {
  ServedRequests served;
  Engine& e = *t.engine;
  Song& song = *e.song;
  RecorderLink& r = t.recorder;

  if (r.mergePending) r.mergePending();
  served.countIn = UpdateCountInDisplay(*t.metronome);
  {
    InterruptsOff off(song);
    if (e.active == ActiveState::Playing) {
      t.songEnd = SongEnd(song);
      // The song plays on at its end and stops once past it. Recording is not checked, so a take
      // may run beyond the last pattern.
      if (e.pos.songPosition > t.songEnd) t.stopRequest.store(true);
    }
  }
  // The exchange consumes the request even when nothing is running, so that it cannot stop a later
  // start.
  if (t.stopRequest.exchange(false) &&
      (TransportEngaged(t) || ActiveOf(e) != ActiveState::Stopped)) {
    if (t.syncOn && t.sync.source == SyncSource::MidiClock && t.sync.releaseResolution)
      t.sync.releaseResolution();
    Stop(t);
    served.stopped = true;
  }
  // Handled after the stop, which enables the file commands again; when both requests are pending
  // the commands end up grayed.
  if (t.startRequest.exchange(false)) t.fileCommandsGrayed = true;
  if (r.editorInput) r.editorInput();
  if (r.keyboardDisplay) r.keyboardDisplay();
  if (ActiveOf(e) == ActiveState::Recording && r.overflowed && r.overflowed()) {
    // The take is closed before the message appears, so recording does not go on behind it.
    Stop(t);
    served.stopped = true;
    ShowMessage(msg::kRecordBufferFull, {}, MessageIcon::Error);
  }
  if (t.winding) AdvanceCue(t);
  return served;
}

}  // namespace tessera::engine

// The transport: the state machine that plays, records, stops, winds and
// relocates the song; its toggles, locators and the held spinners' values;
// the song position pointer and the instrument chase after every locate;
// punch in and out at the locators; and the service of the real-time
// side's requests. What the window shows is the transport view's
// (transport_view.h), the spinners' arithmetic transport_spinners.h's.
// Everything here runs on the user-interface thread except the seams the
// scheduler calls (count-in, punch, click) and the winding timer.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "engine/metronome.h"
#include "model/song.h"

namespace tessera::engine {

struct Engine;
enum class ActiveState : uint8_t;

enum class RunState : uint8_t { Stopped = 0, Play = 1, Record = 2 };
enum class AutoReturn : uint8_t { Off = 0, ToZero = 1, ToStart = 2 };
enum class SyncSource : uint8_t { MidiClock = 0, TimeCode = 1 };
enum class WindDirection : int8_t { Rewind = -1, FastForward = 1 };
// The active child window, for the winding step.
enum class ChildKind : uint8_t { Other, PianoRoll, EventList, DrumEditor, ScoreEditor };

inline constexpr uint32_t kWindPeriodMs = 20;
inline constexpr int32_t kMaxRelocateDelayMs = 2000;
inline constexpr int kMinTempo = 8;
inline constexpr int kMaxTempo = 250;

struct TimeCode {
  int hours = 0;
  int minutes = 0;
  int seconds = 0;
  int frames = 0;
  bool operator==(const TimeCode&) const = default;
};

// The recording module's side of the transport. The two punch calls run at
// interrupt time with the engine lock held; the rest on the UI thread.
// Empty members do nothing.
struct MidiSettings;

struct RecorderLink {
  void* context = nullptr;
  // Clear the record buffer and begin a take at the position (punch in).
  void (*punchIn)(void* context, Engine& engine) = nullptr;
  // End the take at the position; a cycle pass then goes on recording from
  // the left locator.
  void (*punchOut)(void* context, Engine& engine, bool cyclePass) = nullptr;

  std::function<void()> clearBuffer;
  // Prepares the take's destination, clears the overflow flag and the wrap
  // mark and sets the record start.
  std::function<void()> beginTake;
  std::function<void()> endTake;  // Play while recording: the take is merged
  // Stop while recording (not during a count-in): the take, unless the
  // buffer is empty, is merged ending at `takeEnd`.
  std::function<void(int32_t takeEnd)> closeTake;
  std::function<void()> attachSysex;
  std::function<void()> detachSysex;
  std::function<bool()> overflowed;
  std::function<void()> mergePending;     // a finished take's merge
  std::function<void()> editorInput;      // step recording and MIDI edit
  std::function<void()> keyboardDisplay;  // notes from the input ring
  // The Stop button while stopped: true when step recording entered a rest.
  std::function<bool()> enterRest;
  // The MIDI Settings' filters and thru switches reach the input (lock held).
  std::function<void(const MidiSettings&)> applyInputSettings;
};

// The synchronisation module's side; empty members do nothing.
struct SyncLink {
  // Read by the input callback as system messages arrive.
  std::atomic<SyncSource> source{SyncSource::MidiClock};
  int32_t relocateDelayMs = 0;
  std::function<void()> setSendTimeFromPosition;
  std::function<void()> stopTimeCodeTimer;
  std::function<void()> releaseResolution;  // asked for by an external start
  std::function<TimeCode(int32_t ticks)> ticksToTimeCode;
  std::function<int32_t(const TimeCode& time)> timeCodeToTicks;
};

struct Transport {
  // Installs the count-in, punch and click seams in the engine.
  Transport(Engine& engine, Metronome& metronome);
  ~Transport();  // stops the winding timer and removes the seams
  Transport(const Transport&) = delete;
  Transport& operator=(const Transport&) = delete;

  Engine* engine;
  Metronome* metronome;
  RecorderLink recorder;
  SyncLink sync;
  // Called after the song's ticks were rescaled: snapshots of the song at
  // the old timebase can no longer be restored.
  std::function<void()> clearUndo;

  std::atomic<RunState> run{RunState::Stopped};
  // Both read by the input callback as system messages arrive.
  std::atomic<bool> internalClockOverride{false};
  bool resumeArmed = false;
  std::atomic<bool> syncOn{false};
  bool punch = false;
  bool follow = true;
  AutoReturn autoReturn = AutoReturn::Off;
  int32_t songEnd = 0;
  bool fileCommandsGrayed = false;  // New, Open..., Merge Song..., Merge MIDI File..., Quit

  // Raised at interrupt time (song end, external start and stop, time code
  // lost); the user-interface update acts on them.
  std::atomic<bool> stopRequest{false};
  std::atomic<bool> startRequest{false};

  // Winding and the held position spinners show the cue position.
  bool winding = false;
  WindDirection windDirection = WindDirection::FastForward;
  int32_t windStart = 0;
  int64_t windStepSixteenths = 0;  // step x 16, so odd timebases wind exactly
  int64_t windCount = 0;           // position updates since winding began
  uint32_t windTimer = 0;
  std::atomic<uint32_t> windUpdates{0};
  bool cueShown = false;
  int32_t cuePosition = 0;

  // Left by the commands for the next user-interface update, beyond what
  // its comparison with the shown texts finds: every display is redrawn,
  // and every window repainted (the conductor or the timebase changed).
  bool forceRedraw = true;
  bool repaintAll = false;
};

// The largest end of the patterns in use, with their time adjusts.
int32_t SongEnd(const Song& song);
bool SlavedToClock(const Transport& transport);
bool TransportEngaged(const Transport& transport);  // run state not stopped
bool ArmedWaiting(const Transport& transport);      // engaged, not yet active
// The scheduler's active state, read under the engine lock.
ActiveState ActiveOf(Engine& engine);

// The commands.
// Play: false when nothing started or armed.
bool Play(Transport& transport);
// Record start from a stopped transport: the count-in, the take's
// destination, and the timer (or, under sync, armed for recording).
void RecordStart(Transport& transport);
// Starts again after a stop that a command made on its own: with Record
// start when `toRecord`, else with Play (under sync, armed as before).
void StartAgain(Transport& transport, bool toRecord);
void PlayButton(Transport& transport);
void RecordButton(Transport& transport);
void StopButton(Transport& transport);
// A stop inside another command leaves out what that command decides
// itself: where the song goes next, whether a transport under sync re-arms,
// and whether the internal-clock override lasts.
struct StopOptions {
  bool autoReturn = true;
  bool rearm = true;
  bool keepOverride = false;
  // Where a take closed by this stop ends, when the caller knows better than
  // the song's position (-1): a stop held before a tick ends there.
  int32_t takeEnd = -1;
};
// Stop (record) when recording, else Stop (play); nothing when not engaged.
void Stop(Transport& transport, const StopOptions& options = {});
void Locate(Transport& transport, int32_t tick);
void ReturnToZero(Transport& transport);
void GoToEnd(Transport& transport);
void GoToLeftLocator(Transport& transport);
void GoToRightLocator(Transport& transport);

// The song position pointer at interrupt time or under the engine lock:
// when clock output is on (or `always`), the position is cut down to a
// sixteenth note and sent on the sync output port. Returns the position.
int32_t SendSongPositionPointer(Engine& engine, bool always);
// After a locate: the pointer, bar, beat and tick, and the instrument chase.
void SendSongPosition(Transport& transport);

// Rewind and fast forward while the mouse holds the button; false when
// ignored in this state.
bool StartWinding(Transport& transport, WindDirection direction, bool rightButton,
                  ChildKind activeChild);
void StopWinding(Transport& transport);

// Toggles; false when the toggle was refused.
bool ToggleCycle(Transport& transport);
bool TogglePunch(Transport& transport);
bool ToggleMetronome(Transport& transport);
bool ToggleEditSolo(Transport& transport);
bool ToggleFollow(Transport& transport);
bool ToggleOverdub(Transport& transport);
bool ToggleConductor(Transport& transport);
bool ToggleSync(Transport& transport);
void StepAutoReturn(Transport& transport);

// Locators (not below 0).
void SetLeftLocator(Transport& transport, int32_t tick);
void SetRightLocator(Transport& transport, int32_t tick);

// Held spinners (their steps are transport_spinners.h's).
// The song position spinner: the cue is shown while it is held, and the
// release locates to it.
void HoldCue(Transport& transport, int32_t tick);
void ReleaseCue(Transport& transport);
void ReleaseTimeCode(Transport& transport, const TimeCode& time);
void StepTempo(Transport& transport, int delta);
// Only while the conductor is off; false when refused.
bool StepTimeSignature(Transport& transport, int delta);
// The release: time-signature changes inside a bar go to the nearer bar
// line (the later one when both are as near).
void ReleaseTimeSignature(Transport& transport);

// The user-interface update's work on the transport, before it looks at
// what to show: a finished take's merge, the count-in display, the stop and
// start the real-time side asked for, the editors' input, a full record
// buffer (stopped with its message) and the winding cue.
struct ServedRequests {
  bool stopped = false;  // a request or the full record buffer stopped the transport
  CountInDisplay countIn;
};
ServedRequests ServeTransportRequests(Transport& transport);

}  // namespace tessera::engine

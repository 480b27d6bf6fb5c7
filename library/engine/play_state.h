// The engine's state in one record: the ports, the tick timing, the song
// position, the per-track play cursors, the note-off table, the mixer feed
// and the position message, allocated once and shared by the user-interface
// thread and the real-time callbacks. Plain fields are guarded by the
// engine lock (the song's play-change lock); the rings and the pending
// flag are atomics.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>

#include "engine/host/midi_host.h"
#include "engine/host/timer.h"
#include "engine/mixer_feed.h"
#include "engine/note_offs.h"
#include "engine/ports.h"
#include "engine/position_update.h"
#include "engine/song_position.h"
#include "engine/tick_timing.h"
#include "model/song.h"

namespace tessera::engine {

enum class ActiveState : uint8_t { Stopped = 0, Playing = 1, Recording = 2 };

// One stream of a track: the primary one, or the overlap stream that plays
// a second pattern sounding at the same time.
enum class StreamMode : uint8_t {
  Pending,  // waits for startTick
  Playing,
  Finished,  // primary: the track has no more entries
  Look,      // overlap: look for an overlapping entry
  None,      // overlap: nothing to look for until the next pattern starts
};

struct StreamState {
  StreamMode mode = StreamMode::Finished;
  int16_t pattern = -1;
  int32_t startTick = 0;  // the pattern's start with both time adjusts
  uint32_t offset = 0;    // of the next event in the pattern's bytes
  bool decoded = false;   // nextEventTime holds the next event's tick
  int32_t nextEventTime = 0;
  bool justStarted = false;
};

struct TrackPlayState {
  // Copies of the track's fields, taken at play start.
  int16_t port = 0;
  uint8_t channel = 255;  // channel - 1, 255: keep each event's channel
  int16_t velocity = 0;
  int16_t transpose = 0;
  int16_t timeAdjust = 0;

  int16_t entryIndex = 0;
  StreamState primary;
  StreamState overlap{StreamMode::None};
  bool valid = false;  // false between a change announcement and the re-find
  std::atomic<uint32_t> activity{0};
};

struct EngineOptions {
  bool cycle = false;
  bool killNotesOnCycle = false;
  bool resetControllersOnStop = true;
  bool chaseEvents = true;
  bool editSolo = false;
  bool overdub = false;
  bool metronome = false;
  bool clockOutput = false;
  bool timeCodeOutput = false;
};

struct SyncState {
  bool internalClock = true;   // the sequencer timer drives the song
  bool timeCodeChase = false;  // following incoming time code
  int32_t skipCounter = 0;
  bool hold = false;
  bool hurry = false;
};

// Seams for the transport, recording, metronome and synchronisation
// modules. They run at interrupt time with the engine lock held and must
// not allocate or block; an empty seam does nothing.
struct RealTimeHooks {
  void* context = nullptr;
  // Called first in every tick; true while a count-in takes the tick.
  bool (*countInTick)(void* context, Engine& engine) = nullptr;
  // After the position advanced: punch in and out at the locators.
  void (*punch)(void* context, Engine& engine) = nullptr;
  // A metronome click on a beat (only while the metronome is on).
  void (*click)(void* context, Engine& engine, bool accent) = nullptr;
  // Each quarter frame of the internal time code clock; the piece is the
  // one to send, 0..7.
  void (*quarterFrame)(void* context, Engine& engine, int piece) = nullptr;
  // Every sequencer timer period while time code chase runs, before the ticks.
  void (*timeCodeChase)(void* context, Engine& engine) = nullptr;
  // Relocate clears the recording's held notes.
  void (*clearHeldNotes)(void* context, Engine& engine) = nullptr;
  // The transport's own context for countInTick, punch and click, so that
  // the transport and the recording and sync modules each keep theirs;
  // when it is not set those hooks get `context` too.
  void* transportContext = nullptr;
  // The sequencer timer starts its quarter-frame clock at piece 0: the time
  // code sent from there is the song position's.
  void (*timeCodeStart)(void* context, Engine& engine) = nullptr;
  // After the count-in's seam: true holds the song before this tick, and
  // nothing of it plays (a front end that stops at a set place).
  bool (*holdTick)(void* context, Engine& engine) = nullptr;
  void* holdContext = nullptr;
};

// User-interface notifications; called on the UI thread only.
struct UiHooks {
  std::function<void()> repaintTrackList;
  std::function<void()> trackColumnsChanged;
  // A mixer message sent while recording, for the take.
  std::function<void(uint32_t packed)> recordMixerMove;
};

struct Engine {
  Engine(Song& song, host::MidiHost& midi, host::TimerService& timers);
  ~Engine();  // detaches from the song's play-change hooks
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  Song* song;
  host::MidiHost* midi;
  host::TimerService* timers;

  PortTables ports;
  EngineOptions options;
  TickTiming timing;
  PositionState pos;
  SyncState sync;
  ActiveState active = ActiveState::Stopped;

  std::array<TrackPlayState, kTrackCount> tracks;
  int16_t highestTrack = 0;
  int activeOverlaps = 0;
  NoteOffTable noteOffs;
  MixerFeed mixer;
  PositionUpdate update;
  RealTimeHooks hooks;
  UiHooks ui;

  // Mixer channel switches and the drum editor's drum muting.
  std::array<bool, 16> mixerChannelOn;
  bool drumMuting = false;
  std::array<std::array<bool, 128>, 16> drumMuted{};

  bool cycleJump = false;
  int32_t seekPosition = 0;
  int32_t returnPosition = 0;
  int32_t recordStart = 0;

  // The sequencer timer.
  uint32_t timerId = 0;
  bool timerRunning = false;
  int64_t startMicros = 0;
  int64_t firstTickMicros = 0;               // when the first tick after the start is due
  int64_t periodsRun = 0;                    // periods processed since the start
  std::atomic<uint32_t> missedCallbacks{0};  // periods skipped: the lock was busy
  uint64_t catchUpPasses = 0;
  int64_t tickIdealMicros = -1;  // due time of the tick in progress, -1: now
  // When the tick at the song position was due and how long a tick lasts,
  // both on the engine clock, so that input can be placed between ticks.
  // Whatever drives the ticks sets the length; -1: not known (stopped,
  // just relocated, counting in).
  int64_t positionMicros = -1;
  int64_t tickMicros = 0;
};

// A consistent copy of what the displays show, read under the engine lock.
struct PositionSnapshot {
  int32_t songPosition = 0;
  int32_t bar = 1;
  int32_t beat = 1;
  int32_t tick = 0;
  int32_t tempo = 120;
  int32_t tempo100 = 12000;
  int16_t timeSig = 3;
};
PositionSnapshot ReadPosition(Engine& engine);
// Takes and clears a track's activity counter (the track window's light).
uint32_t TakeActivity(Engine& engine, int16_t track);

}  // namespace tessera::engine

// Synchronisation: the settings of the Synchronization dialog, time code
// output (quarter frames from the sequencer timer, or from a 5 ms timer
// while slaved to MIDI clock), the sync output queue that keeps two
// callbacks from talking to the output driver at once, the time code slave
// (lock, start, chase, loss) and the dispatch of incoming system messages.
// Work that may allocate or wait (the instrument chase after a lock) is only
// requested here and served on the user-interface thread.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "engine/midi_clock.h"
#include "engine/play_state.h"
#include "engine/tick_timing.h"
#include "engine/time_code.h"
#include "engine/transport.h"

namespace tessera::engine {

inline constexpr int kSyncQueueSize = 32;
inline constexpr uint32_t kTimeCodeTimerMs = 5;
// A follower loses its master after this long without a complete frame.
// Counted in time, not in timer periods: 100 periods of 1 ms are barely more
// than the 80 ms between complete frames at 25 fps, and a single frame held
// up on its way would end the follow.
inline constexpr int64_t kTimeCodeLossMs = 1000;
inline constexpr int32_t kLockLeadFrames = 16;      // the lock target lies this far ahead
inline constexpr int32_t kExpectedLeadFrames = 14;  // the start comes this far ahead

struct SyncOutputQueue {
  struct Entry {
    int handle = 0;
    uint32_t packed = 0;
  };
  std::array<Entry, kSyncQueueSize> entries{};
  int count = 0;
  uint32_t dropped = 0;
};

struct TimeCodeSlave {
  QuarterFrameAssembly assembly;
  TimeCode lockedAt;  // the frame the lock was taken from
  TimeCode lockTarget;
  TimeCode expectedLock;
  bool located = false;
  uint32_t callbackCount = 0;   // sequencer timer periods while chasing
  uint32_t lastFrameCount = 0;  // the count at the last complete frame
  int64_t receivedQuarterFrames = 0;
};

struct Sync {
  explicit Sync(Engine& engine) : engine(&engine) {}
  ~Sync();
  Sync(const Sync&) = delete;
  Sync& operator=(const Sync&) = delete;

  Engine* engine;
  // When linked, the transport's sync switch, source, override and run state
  // are the ones in force, and its request flags are raised too.
  Transport* transport = nullptr;

  // Settings (the send switches are the engine's clockOutput and timeCodeOutput).
  bool syncOn = false;
  SyncSource source = SyncSource::MidiClock;
  bool internalOverride = false;  // Play pressed while armed: the internal clock runs
  int32_t relocateDelayMs = 0;
  // The transport's run state while it waits armed for an external start.
  ActiveState armed = ActiveState::Stopped;

  // Time code output.
  TimeCode sendTime;
  TickTiming timeCodeClock;  // the 5 ms timer's quarter-frame budget
  uint32_t timeCodeTimer = 0;
  std::atomic<uint32_t> timeCodeMissed{0};

  TimeCodeSlave timeCode;
  ClockSlave clock;
  SyncOutputQueue queue;

  // Requests for the user-interface update.
  std::atomic<bool> startRequest{false};
  std::atomic<bool> stopRequest{false};
  std::atomic<bool> syncLost{false};
  std::atomic<bool> chaseRequest{false};
};

// Sync on or off, the receive source and the override decide whether the
// sequencer timer drives the song (the engine's internal clock flag).
void UpdateClockSource(Sync& sync);
// Whether incoming system messages go to the slave logic.
bool SlaveListening(const Sync& sync);
SyncSource SourceOf(const Sync& sync);
// The run state that an external start makes the active state.
ActiveState ArmedState(const Sync& sync);
// Requests for the user-interface update (also the linked transport's).
void RequestStart(Sync& sync);
void RequestStop(Sync& sync);

// The sync output queue; the caller holds the engine lock. A full queue
// drops the message (counted).
void QueueSyncMessage(Sync& sync, int handle, uint32_t packed);
void FlushSyncQueue(Sync& sync);

// Play, record and external start: the send time becomes the time code of
// the song position.
void SetSendTimeFromPosition(Sync& sync);
// Queues quarter-frame piece 0..7 of the send time on the sync output port
// when time code output is on; after piece 7 the send time moves on two frames.
void QueueQuarterFrame(Sync& sync, int piece);

// The 5 ms time code timer used while slaved to MIDI clock: it only queues.
bool StartTimeCodeTimer(Sync& sync);
void StopTimeCodeTimer(Sync& sync);
void TimeCodeTimerCallback(void* context, uint32_t timerId);

// An incoming system message from the sync input port (lock held), with
// its time stamp on the engine clock (-1: now).
void HandleSyncMessage(Sync& sync, uint32_t packed, int64_t timeMicros = -1);
// Every sequencer timer period while the time code chase runs: loss after
// more than a second's worth of periods without a complete frame; one tick
// more or less to keep the song in step with the received quarter frames.
void ChaseTimeCode(Sync& sync);

// The transport stopped: slaves halt, the time code timer stops, the chase
// and the lock are cleared.
void SyncStopped(Sync& sync);
// User-interface thread: serves a chase requested at interrupt time (the
// instrument state at the song position). Returns true when it ran.
bool ServiceChaseRequest(Sync& sync);

}  // namespace tessera::engine

/*
 * Follows an external master and produces time code for others. Incoming messages enter through
 * HandleSyncMessage, which passes quarter frames to the time code slave and clock messages to the
 * clock slave. The time code slave first locates the song ahead of the master, then starts the
 * sequencer timer when the expected frame arrives, and from then on ChaseTimeCode compares the
 * song with the received count in each period. Outgoing quarter frames are built from sendTime and
 * wait in the queue until FlushSyncQueue. Start, stop and instrument work is left as atomic
 * request flags for another thread to collect.
 */
#include "engine/sync.h"

#include <algorithm>

#include "engine/host/midi.h"
#include "engine/instrument_settings.h"
#include "engine/scheduler.h"
#include "model/song.h"

namespace tessera::engine {
namespace {

constexpr uint8_t kQuarterFrame = 0xF1;

int32_t Rate100(const Sync& sync) { return sync.engine->song->settings.frameRate100; }

// With a transport linked, its atomics replace the local fields, so callers go through these
// helpers and do not read the fields directly.
bool SyncOn(const Sync& sync) {
  return sync.transport ? sync.transport->syncOn.load() : sync.syncOn;
}
bool Overridden(const Sync& sync) {
  return sync.transport ? sync.transport->internalClockOverride.load() : sync.internalOverride;
}

TimeCode AddFrames(const TimeCode& tc, int64_t frames, int32_t fps) {
  return TimeCodeFromFrameCount(TimeCodeFrameCount(tc, fps) + frames, fps);
}

// The first complete frame while not located: relocate to a target ahead
// of it, rounded to a sixteenth, and wait there for the expected time.
void LockToFrame(Sync& sync, TimeCode received) {
  Engine& e = *sync.engine;
  const Song& song = *e.song;
  int32_t rate100 = Rate100(sync);
  int32_t fps = FramesPerSecond(rate100);
  TimeCode start = SongStart(song);
  // Stored before the clamp to the song start, so a master that is still ahead of the song's
  // beginning is measured against the frame it really sent, and its next frames do not look like a
  // jump.
  sync.timeCode.lockedAt = received;
  if (TimeCodeFrameCount(received, fps) < TimeCodeFrameCount(start, fps)) received = start;
  TimeCode target = AddFrames(received, kLockLeadFrames, fps);
  TimeCode expected = AddFrames(received, kExpectedLeadFrames, fps);
  if (IsDropFrame(rate100)) {
    // Labels that drop-frame skips, or that lie just before a skip, move.
    if (target.seconds == 59 && target.frames >= 28) {
      int32_t back = target.frames - 26;
      target.frames = 26;
      expected = AddFrames(expected, -back, fps);
    } else if (target.seconds == 0 && target.frames < 2) {
      int32_t on = 2 - target.frames;
      target.frames = 2;
      // Frames 0 and 1 exist only at every tenth minute. Elsewhere they take
      // no time: frame 2 follows 59:29 at once, so the expected time stays,
      // and moving it on would wait for a label the master never sends.
      if (target.minutes % 10 == 0) expected = AddFrames(expected, on, fps);
    }
  }
  int32_t timebase = song.settings.timebase;
  int32_t ticks = TimeCodeToTicks(song, target, e.timing.tempo);
  int32_t sixteenth = SixteenthTicks(timebase);
  // With timebase 192 and a sixteenth of 48 ticks, tick 100 becomes (100 + 48) / 48 x 48 = 144,
  // and skipCounter receives the 44 ticks added. The sum is 64-bit because ticks can be as large
  // as INT32_MAX.
  int64_t rounded = (int64_t(ticks) + timebase / 4) / sixteenth * sixteenth;
  SetSongPosition(e, int32_t(std::min<int64_t>(rounded, INT32_MAX)));
  SendSongPositionPointer(e, true);
  Relocate(e);
  e.sync.skipCounter = int32_t(std::max<int64_t>(rounded - ticks, 0));
  sync.timeCode.lockTarget = target;
  sync.timeCode.expectedLock = expected;
  sync.timeCode.located = true;
  sync.syncLost.store(false, std::memory_order_release);
  sync.chaseRequest.store(true, std::memory_order_release);
}

// The quarter frames from the song start to the lock target, minus 1.
int64_t QuarterFramesToTarget(const Sync& sync) {
  int32_t rate100 = Rate100(sync);
  int32_t fps = FramesPerSecond(rate100);
  const TimeCode& target = sync.timeCode.lockTarget;
  int64_t frames =
      TimeCodeFrameCount(target, fps) - TimeCodeFrameCount(SongStart(*sync.engine->song), fps);
  frames = std::max<int64_t>(frames, 0);
  if (IsDropFrame(rate100)) {
    TimeCode span = TimeCodeFromFrameCount(frames, fps);
    // Frame counts include the labels that drop-frame skips, so they are taken out here: two per
    // minute except each tenth. A span of 12 minutes loses (12 - 1) x 2 = 22 frames, and an hour
    // loses 54 x 2 = 108.
    frames -= int64_t(span.minutes - span.minutes / 10) * 2 + int64_t(span.hours) * 108;
  }
  return std::max<int64_t>(frames * 4 - 1, 0);
}

// `lateFrames`: the frame that started the chase came that many frames after
// the expected one, and the master is as much further on.
void StartChase(Sync& sync, int64_t lateFrames) {
  Engine& e = *sync.engine;
  ActiveState armed = ArmedState(sync);
  if (armed == ActiveState::Stopped) return;
  e.active = armed;
  e.sync.timeCodeChase = true;
  sync.timeCode.receivedQuarterFrames = QuarterFramesToTarget(sync) + 4 * lateFrames;
  sync.timeCode.callbackCount = 0;
  sync.timeCode.lastFrameCount = 0;
  RequestStart(sync);
  if (!StartTimer(e)) {
    e.active = ActiveState::Stopped;
    e.sync.timeCodeChase = false;
  }
}

void CompleteFrame(Sync& sync, const TimeCode& frame) {
  Engine& e = *sync.engine;
  TimeCodeSlave& tc = sync.timeCode;
  // ChaseTimeCode measures the silence since this count, so it is refreshed before any of the
  // returns below.
  if (e.active != ActiveState::Stopped) tc.lastFrameCount = tc.callbackCount;
  if (!tc.located) {
    LockToFrame(sync, frame);
    return;
  }
  if (e.active != ActiveState::Stopped) return;
  // Complete frames come every second frame, and at 25 fps (or after a
  // drop-frame correction) they can step over the expected time by one.
  int32_t fps = FramesPerSecond(Rate100(sync));
  int64_t late = TimeCodeFrameCount(frame, fps) - TimeCodeFrameCount(tc.expectedLock, fps);
  if (late == 0 || late == 1) {
    StartChase(sync, late);
  } else if (late > 1 || TimeCodeFrameCount(frame, fps) < TimeCodeFrameCount(tc.lockedAt, fps)) {
    LockToFrame(sync, frame);  // the master jumped: lock again from here
  }
}

void ReceiveQuarterFrame(Sync& sync, uint8_t data) {
  TimeCodeSlave& tc = sync.timeCode;
  TimeCode frame;
  bool complete = AssembleQuarterFrame(tc.assembly, data, RateCode(Rate100(sync)), frame);
  // Counted before the frame is handled, because StartChase replaces the count with its own
  // starting value; counting afterwards would put the song one quarter frame behind.
  ++tc.receivedQuarterFrames;
  if (complete) CompleteFrame(sync, frame);
}

}  // namespace

// The time code timer holds a pointer to this object, so it has to be stopped before the object
// goes.
Sync::~Sync() {
  StopTimeCodeTimer(*this);
  ClockSlaveHalt(*this);
}

// The flag is the exact opposite of SlaveListening, and must be refreshed whenever the sync switch
// or the override changes.
void UpdateClockSource(Sync& sync) {
  sync.engine->sync.internalClock = !SyncOn(sync) || Overridden(sync);
}

bool SlaveListening(const Sync& sync) { return SyncOn(sync) && !Overridden(sync); }

SyncSource SourceOf(const Sync& sync) {
  return sync.transport ? sync.transport->sync.source.load() : sync.source;
}

ActiveState ArmedState(const Sync& sync) {
  if (!sync.transport) return sync.armed;
  switch (sync.transport->run.load(std::memory_order_acquire)) {
    case RunState::Play:
      return ActiveState::Playing;
    case RunState::Record:
      return ActiveState::Recording;
    // Any other run state counts as not armed, which makes StartChase return without starting.
    default:
      return ActiveState::Stopped;
  }
}

void RequestStart(Sync& sync) {
  sync.startRequest.store(true, std::memory_order_release);
  if (sync.transport) sync.transport->startRequest.store(true, std::memory_order_release);
}

void RequestStop(Sync& sync) {
  sync.stopRequest.store(true, std::memory_order_release);
  if (sync.transport) sync.transport->stopRequest.store(true, std::memory_order_release);
}

void QueueSyncMessage(Sync& sync, int handle, uint32_t packed) {
  SyncOutputQueue& q = sync.queue;
  // When full, the new message is the one lost; those already queued keep their order.
  if (q.count >= kSyncQueueSize) {
    ++q.dropped;
    return;
  }
  q.entries[size_t(q.count++)] = {handle, packed};
}

void FlushSyncQueue(Sync& sync) {
  SyncOutputQueue& q = sync.queue;
  for (int i = 0; i < q.count; ++i)
    SendToHandle(sync.engine->ports, q.entries[size_t(i)].handle, q.entries[size_t(i)].packed);
  q.count = 0;
}

void SetSendTimeFromPosition(Sync& sync) {
  Engine& e = *sync.engine;
  sync.sendTime = TicksToTimeCode(*e.song, e.pos.songPosition, e.timing.tempo);
}

void QueueQuarterFrame(Sync& sync, int piece) {
  Engine& e = *sync.engine;
  int32_t rate100 = Rate100(sync);
  if (e.options.timeCodeOutput) {
    uint8_t nibble = QuarterFrameNibble(sync.sendTime, piece, RateCode(rate100));
    QueueSyncMessage(sync, e.ports.syncOutput.handle,
                     host::PackShort(kQuarterFrame, uint8_t(((piece & 7) << 4) | nibble)));
  }
  // Moves on even with output switched off, so the send time stays right if it is switched on
  // later. It waits for piece 7 because all eight pieces must describe the same time, and eight
  // quarter frames last two frames.
  if ((piece & 7) == 7) AdvanceTwoFrames(sync.sendTime, rate100);
}

bool StartTimeCodeTimer(Sync& sync) {
  if (sync.timeCodeTimer != 0) return true;
  Engine& e = *sync.engine;
  TickTiming& t = sync.timeCodeClock;
  // The period has to be set before StartFrameClock, which takes its first budget from it.
  t.periodMs = int32_t(kTimeCodeTimerMs);
  t.halfPeriod = t.periodMs / 2;
  StartFrameClock(t, Rate100(sync));
  sync.timeCodeMissed.store(0);
  sync.timeCodeTimer = e.timers->SetEvent(kTimeCodeTimerMs, uint32_t(e.timing.resolutionMs),
                                          &TimeCodeTimerCallback, &sync, true);
  return sync.timeCodeTimer != 0;
}

void StopTimeCodeTimer(Sync& sync) {
  if (sync.timeCodeTimer == 0) return;
  sync.engine->timers->KillEvent(sync.timeCodeTimer);
  sync.timeCodeTimer = 0;
}

void TimeCodeTimerCallback(void* context, uint32_t /*timerId*/) {
  Sync& sync = *static_cast<Sync*>(context);
  EngineLock& lock = sync.engine->song->playChange.lock;
  // The callback never waits for the lock; it counts the missed period and leaves it to the next
  // callback that gets in.
  if (!lock.TryLock()) {
    sync.timeCodeMissed.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  // Periods missed while the lock was busy are made up now.
  uint32_t periods = 1 + sync.timeCodeMissed.exchange(0, std::memory_order_relaxed);
  TickTiming& t = sync.timeCodeClock;
  for (uint32_t p = 0; p < periods; ++p) {
    t.frameBudget -= t.periodMs;
    // At 25 fps a quarter frame lasts 10 ms. The budget starts at 5, falls to 0 in the first
    // period and sends piece 0, then rises to 10, so a piece goes out in every second period. The
    // loop lets one period send several pieces if they are due.
    while (t.frameBudget <= t.halfPeriod) {
      QueueQuarterFrame(sync, t.quarterFramePiece);
      t.quarterFramePiece = (t.quarterFramePiece + 1) & 7;
      t.frameBudget += NextQuarterFrameIncrement(t);
    }
  }
  lock.Unlock();
}

void HandleSyncMessage(Sync& sync, uint32_t packed, int64_t timeMicros) {
  uint8_t status = uint8_t(packed);
  uint8_t data1 = uint8_t(packed >> 8) & 0x7F;
  uint8_t data2 = uint8_t(packed >> 16) & 0x7F;
  switch (status) {
    case kQuarterFrame:
      if (SourceOf(sync) == SyncSource::TimeCode) ReceiveQuarterFrame(sync, data1);
      break;
    // Following time code, a master's clock must not drive the song as well.
    case kMidiStart:
    case kMidiContinue:
      if (SourceOf(sync) == SyncSource::MidiClock) ClockSlaveStart(sync, status == kMidiStart);
      break;
    case kMidiClock:
      if (SourceOf(sync) == SyncSource::MidiClock) ClockSlaveClock(sync, timeMicros);
      break;
    // Stop and song position are passed on whichever source is chosen.
    case kMidiStop:
      ClockSlaveStop(sync);
      break;
    case kSongPositionPointer:
      ClockSlaveSongPosition(sync, data1, data2);
      break;
    default:
      break;
  }
}

void ChaseTimeCode(Sync& sync) {
  Engine& e = *sync.engine;
  TimeCodeSlave& tc = sync.timeCode;
  ++tc.callbackCount;
  int64_t sinceFrameMs =
      int64_t(tc.callbackCount - tc.lastFrameCount) * std::max(e.timing.periodMs, 1);
  // The exchange lets the stop be requested once per loss; the flag stays up until the next lock
  // or stop clears it. With a 5 ms period the 201st callback without a frame (1005 ms) is the
  // first over the limit.
  if (sinceFrameMs > kTimeCodeLossMs && !sync.syncLost.exchange(true, std::memory_order_acq_rel))
    RequestStop(sync);
  // Both sides are quarter frames from the song start. A song that is behind hurries, one that is
  // ahead holds, and an equal count leaves the flags alone.
  int64_t song = QuarterFramesAt(*e.song, e.pos.songPosition, e.timing.tempo);
  if (song < tc.receivedQuarterFrames)
    e.sync.hurry = true;
  else if (song > tc.receivedQuarterFrames)
    e.sync.hold = true;
}

void SyncStopped(Sync& sync) {
  StopTimeCodeTimer(sync);
  InterruptsOff off(*sync.engine->song);
  ClockSlaveHalt(sync);
  sync.engine->sync.timeCodeChase = false;
  sync.timeCode.located = false;
  // A half-built frame is dropped, so the next lock needs a full set of pieces beginning with
  // piece 0.
  sync.timeCode.assembly = QuarterFrameAssembly{};
  sync.syncLost.store(false, std::memory_order_release);
  FlushSyncQueue(sync);
}

bool ServiceChaseRequest(Sync& sync) {
  // Cleared before the work, so a lock made while the state is being sent leaves a new request for
  // the next call.
  if (!sync.chaseRequest.exchange(false, std::memory_order_acq_rel)) return false;
  SendInstrumentState(*sync.engine, true);
  return true;
}

}  // namespace tessera::engine

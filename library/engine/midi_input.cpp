/*
 * Takes every incoming MIDI message from the ports' callback to the engine's consumers, with the
 * engine lock guarding all shared state. A short message goes straight through HandleShort when
 * the callback gets the lock and otherwise waits in its port's ring. System exclusive is assembled
 * without the lock, which is tried only once a message is complete. Whoever holds the lock next
 * drains what waits: a later callback, the quarter frame hook, the lock's release hook or a
 * user-interface update. InstallMidiInput sets the callback and the engine's hooks, while
 * LinkTransport gives the transport closures over the same recorder and sync.
 */
#include "engine/midi_input.h"

#include <algorithm>

#include "engine/host/midi_host.h"
#include "model/events.h"
#include "model/song.h"

namespace tessera::engine {
namespace {

constexpr uint8_t kActiveSensing = 0xFE;

// Runs before the lock is taken, hence the atomic reads. Handle 0 is refused up front so that it
// cannot match a slot that holds 0.
int PortOfHandle(const MidiInput& in, int handle) {
  if (handle == 0) return -1;
  for (int k = 0; k < kPorts; ++k)
    if (in.engine->ports.liveInputHandles[size_t(k)].load(std::memory_order_acquire) == handle)
      return k;
  return -1;
}

// Note-offs (0x80) and note-ons (0x90) share the default case. 0xF0 would land there too, so
// system messages must be sorted out before this is asked.
int FilterOf(uint8_t type) {
  switch (type) {
    case 0xA0:
      return kFilterAftertouch;
    case 0xB0:
      return kFilterControllers;
    case 0xC0:
      return kFilterProgramChange;
    case 0xD0:
      return kFilterChannelPressure;
    case 0xE0:
      return kFilterPitchBend;
    default:
      return kFilterNotes;
  }
}

bool Filtered(const MidiInput& in, uint8_t status) {
  uint8_t channel = status & 0x0F;
  if (in.options.messageFilters[size_t(FilterOf(status & 0xF0))]) return true;
  if (in.options.channelFilters[channel]) return true;
  // In multitrack recording a channel without a track is dropped altogether: it is neither
  // recorded nor heard through thru.
  return in.recorder.multitrack && ChannelTrack(in.recorder, channel) < 0;
}

// Thru is due when it was played: a backend that places messages then
// sends it at once instead of its latency later.
int64_t ThruDueMicros(const Engine& e, int16_t port, int64_t playedMicros) {
  // Without a usable time stamp or a host there is nothing to compute from, and -1 is passed on in
  // place of a due time.
  if (playedMicros <= 0 || !e.ports.host) return -1;
  // Played at 50000 with a latency of 20000 gives 30000. Played at 5000 gives 0 instead of -15000,
  // so a computed time is never negative and cannot be taken for -1.
  return std::max<int64_t>(
      playedMicros - e.ports.host->OutputLatencyMicros(PortHandle(e.ports, port)), 0);
}

void Thru(MidiInput& in, uint32_t packed, int64_t playedMicros) {
  Engine& e = *in.engine;
  const SelectionState& sel = e.song->selection;
  if (!in.options.thruChannel || sel.recordTrack < 0) return;
  uint8_t status = uint8_t(packed);
  if (sel.recordChannel != 255 && !in.recorder.multitrack) {
    // Only the channel nibble changes: 0x403C93 with record channel 5 is sent as 0x403C95.
    uint32_t mapped = (packed & ~uint32_t(0x0F)) | (sel.recordChannel & 0x0F);
    SendToPort(e.ports, sel.recordPort, mapped, ThruDueMicros(e, sel.recordPort, playedMicros));
    return;
  }
  // A channel no track records is heard through the record track's port.
  int16_t track = ChannelTrack(in.recorder, status & 0x0F);
  // The fallback port serves only when multitrack is off and the record channel is 255, because
  // Filtered has already dropped trackless channels in multitrack recording.
  int16_t port = track >= 0 ? e.song->tracks[size_t(track)].port : sel.recordPort;
  SendToPort(e.ports, port, packed, ThruDueMicros(e, port, playedMicros));
}

void CountActivity(MidiInput& in, uint8_t channel) {
  Engine& e = *in.engine;
  int16_t track = e.song->selection.recordTrack;
  // Without a record track nothing is counted, even in multitrack recording, where the channel
  // would choose another track.
  if (track < 0) return;
  if (in.recorder.multitrack) track = ChannelTrack(in.recorder, channel);
  if (track >= 0 && track < kTrackCount)
    e.tracks[size_t(track)].activity.fetch_add(1, std::memory_order_relaxed);
}

void MixerByMidi(MidiInput& in, uint8_t status, uint8_t data1, uint8_t data2) {
  if (!in.engine->mixer.midiInputToMixer) return;
  MixerFeed& feed = in.engine->mixer;
  for (int i = 0; i < kMixerControls; ++i) {
    const MixerControlMatch& c = feed.controls[size_t(i)];
    if (c.statusType == kNoStatus || c.statusType != (status & 0xF0)) continue;
    // A control that accepts any first data byte takes that byte as its value; otherwise the first
    // byte selects the controller and the second is the value. So B0 07 64 on {0xB0, 7} moves the
    // control to 100, and D0 50 on {0xD0, any} moves it to 80. The first match ends the search, so
    // a message moves one control at most.
    bool any = c.data1 == kAnyController;
    if (!any && c.data1 != data1) continue;
    PushMixerEntry(feed, {uint8_t(status & 0x0F), any ? data1 : data2, uint8_t(i)});
    return;
  }
}

void EchoSystem(MidiInput& in, uint32_t packed) {
  Engine& e = *in.engine;
  uint8_t status = uint8_t(packed);
  // The thru switch passes whatever system message reaches this point, not just real-time ones.
  // The other two cases keep a running clock output or a chased time code output supplied while
  // that switch is off.
  bool echo = in.options.thruRealTime ||
              (status >= 0xF8 && e.options.clockOutput && e.active != ActiveState::Stopped) ||
              (status == 0xF1 && e.options.timeCodeOutput && e.sync.timeCodeChase);
  if (echo) SendToHandle(e.ports, e.ports.syncOutput.handle, packed);
}

// Note-ons with a velocity and note-offs (as velocity 0) go to the step queue.
void EditorInput(MidiInput& in, uint8_t status, uint8_t data1, uint8_t data2) {
  Engine& e = *in.engine;
  if (e.active != ActiveState::Stopped || e.song->selection.openPattern < 0) return;
  // MIDI edit wins when both modes are on. It takes channel messages of every kind, step entry
  // only notes.
  if (in.midiEdit.load(std::memory_order_acquire)) {
    in.midiEdits.Push(host::PackShort(status, data1, data2));
  } else if (in.stepRecord.load(std::memory_order_acquire) && (status & 0xF0) == 0x90) {
    in.steps.Push({status, data1, data2});
  }
}

// The caller holds the engine lock, which the recorder, the queues and the sync state rely on.
// System messages leave early and bypass the input filters.
void HandleShort(MidiInput& in, int handle, uint32_t packed, int64_t timeMicros) {
  Engine& e = *in.engine;
  uint8_t status = uint8_t(packed);
  uint8_t data1 = uint8_t(packed >> 8) & 0x7F;
  uint8_t data2 = uint8_t(packed >> 16) & 0x7F;
  if (status < 0x80) return;  // a data byte on its own is no message
  if (status != kMidiClock) in.inputCount.fetch_add(1, std::memory_order_relaxed);
  // Active sensing is counted as input but reaches neither synchronisation nor the echo.
  if (status == kActiveSensing) return;
  if (status > kSysex) {
    if (handle == e.ports.syncInput.handle && SlaveListening(in.sync))
      HandleSyncMessage(in.sync, packed, timeMicros);
    EchoSystem(in, packed);
    return;
  }
  // The 0xF0 test comes first because Filtered would read that status as a note on channel 0.
  if (status == kSysex || Filtered(in, status)) return;
  uint8_t type = status & 0xF0;
  uint8_t channel = status & 0x0F;
  uint8_t note = status;
  uint8_t velocity = data2;
  // Consumers other than thru see one form of release: 0x83 with velocity 64 becomes 0x93 with
  // velocity 0.
  if (type == 0x80) {
    note = uint8_t(0x90 | channel);
    velocity = 0;
  }
  if (Recording(in.recorder, e))
    RecordChannelInput(in.recorder, e, note, data1, velocity, timeMicros);
  // Thru gets the untouched message, so a real note-off keeps its release velocity on the way out.
  Thru(in, packed, timeMicros);
  EditorInput(in, note, data1, velocity);
  if ((note & 0xF0) == 0x90) in.keyboard.Push({data1, velocity});
  CountActivity(in, channel);
  MixerByMidi(in, note, data1, velocity);
}

// A message is recorded where its first byte was played.
void HandleSysex(MidiInput& in, const uint8_t* data, uint32_t size, int64_t startMicros) {
  Engine& e = *in.engine;
  if (in.options.messageFilters[kFilterSysex]) return;
  // Set for each message that passes the filter, whether or not anything is being recorded.
  e.update.sysexHoldOff.store(kSysexHoldOff, std::memory_order_relaxed);
  if (!Recording(in.recorder, e)) return;
  RecordTime t = TimeNow(in.recorder, e, startMicros);
  // A message outside the take, or one the buffer does not accept, does not count as track
  // activity.
  if (t.outside || !RecordSysex(in.recorder.buffer, t, data, size)) return;
  int16_t track = e.song->selection.recordTrack;
  if (track >= 0 && track < kTrackCount)
    e.tracks[size_t(track)].activity.fetch_add(1, std::memory_order_relaxed);
}

void DrainPendingSysex(MidiInput& in) {
  for (SysexInput& sx : in.sysex) {
    if (!sx.pending.load(std::memory_order_acquire)) continue;
    HandleSysex(in, sx.bytes.get(), sx.pendingSize, sx.pendingMicros);
    // Cleared only after the bytes have been used: once the port's callback reads false it may
    // overwrite the buffer.
    sx.pending.store(false, std::memory_order_release);
  }
}

// A complete message: handled now, or left pending when the lock is busy.
// Returns false when it is left pending.
bool DeliverSysex(MidiInput& in, SysexInput& sx) {
  EngineLock& lock = in.engine->song->playChange.lock;
  if (lock.TryLock()) {
    // Whatever waited arrived earlier, so it is handled before this message.
    DrainDeferredInput(in);
    HandleSysex(in, sx.bytes.get(), sx.size, sx.startMicros);
    lock.Unlock();
    return true;
  }
  sx.pendingSize = sx.size;
  sx.pendingMicros = sx.startMicros;
  // The release store comes last so that a drainer that sees the flag also sees the size, the time
  // and the bytes.
  sx.pending.store(true, std::memory_order_release);
  return false;
}

// The assembly state outlives the call, so a message may span chunks: F0 01 02 followed by F8 03
// F7 is delivered as F0 01 02 03 F7, with the first chunk's time stamp.
void AssembleSysex(MidiInput& in, int port, const uint8_t* data, uint32_t size,
                   int64_t timeMicros) {
  if (port < 0 || !data) {
    in.droppedInput.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  SysexInput& sx = in.sysex[size_t(port)];
  if (!sx.attached.load(std::memory_order_acquire)) return;
  // Leaving the message state here makes the rest of a message that lost its start be skipped up
  // to the next 0xF0, even after the buffer is free again.
  if (sx.pending.load(std::memory_order_acquire)) {
    // The port's last message still waits: what follows cannot be held.
    sx.inMessage = false;
    sx.dropped.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  for (uint32_t i = 0; i < size; ++i) {
    uint8_t b = data[i];
    if (b == kSysex) {
      sx.size = 0;
      sx.inMessage = true;
      sx.tooLong = false;
      sx.startMicros = timeMicros;
    }
    if (!sx.inMessage || b >= 0xF8) continue;  // real-time bytes are not part of it
    if (b >= 0x80 && b != kSysex && b != kSysexEnd) {
      sx.inMessage = false;  // another status ends an unfinished message
      sx.dropped.fetch_add(1, std::memory_order_relaxed);
      continue;
    }
    // The limit includes the 0xF0 and 0xF7 bytes: 16384 bytes fit, and one more marks the message
    // too long. It is still read to its end byte and then dropped whole, never cut short.
    if (sx.size < kSysexInputSize)
      sx.bytes[sx.size++] = b;
    else
      sx.tooLong = true;
    if (b != kSysexEnd) continue;
    sx.inMessage = false;
    if (sx.tooLong) {
      sx.dropped.fetch_add(1, std::memory_order_relaxed);
      sx.size = 0;
      continue;
    }
    // From here the buffer belongs to whoever drains it, so the loop must stop writing. The rest
    // of the chunk, if any, counts as one drop.
    if (!DeliverSysex(in, sx)) {
      if (i + 1 < size) sx.dropped.fetch_add(1, std::memory_order_relaxed);
      return;
    }
    sx.size = 0;
  }
}

void PunchIn(void* context, Engine& engine) {
  PrepareTake(static_cast<MidiInput*>(context)->recorder, engine);
}

void PunchOut(void* context, Engine& engine, bool cyclePass) {
  EndTake(static_cast<MidiInput*>(context)->recorder, engine, engine.pos.songPosition, cyclePass);
}

// Every quarter frame of the internal clock, so input that waited for the
// lock is handled within a few milliseconds even when no more arrives.
void QuarterFrameSeam(void* context, Engine&, int piece) {
  auto& in = *static_cast<MidiInput*>(context);
  // Draining needs the lock, so the engine must hold it when it calls this hook.
  DrainDeferredInput(in);
  QueueQuarterFrame(in.sync, piece);
  FlushSyncQueue(in.sync);
}

void TimeCodeStartSeam(void* context, Engine&) {
  SetSendTimeFromPosition(static_cast<MidiInput*>(context)->sync);
}

void ChaseSeam(void* context, Engine&) { ChaseTimeCode(static_cast<MidiInput*>(context)->sync); }

void HeldNotesSeam(void* context, Engine&) {
  ClearHeldNotes(static_cast<MidiInput*>(context)->recorder.buffer);
}

bool InputWaiting(const MidiInput& in) {
  for (const auto& ring : in.deferred)
    if (!ring.Empty()) return true;
  for (const SysexInput& sx : in.sysex)
    if (sx.pending.load(std::memory_order_acquire)) return true;
  return false;
}

// A clock byte that found the lock held by the user interface must not
// wait for the next clock: it is served as the lock is let go.
void ServeWaitingInput(void* context) {
  auto& in = *static_cast<MidiInput*>(context);
  // The hook runs at lock releases, so an idle one costs just these flag and index reads.
  if (!InputWaiting(in)) return;
  DrainDeferredInput(in);
  FlushSyncQueue(in.sync);
}

}  // namespace

// The recorder keeps a pointer into this object's sync, which stays valid because the object
// cannot be copied or moved.
MidiInput::MidiInput(Engine& e) : engine(&e), sync(e) { recorder.syncLost = &sync.syncLost; }

MidiInput::~MidiInput() {
  if (!installed) return;
  // The hook is cleared under the lock, so a release cannot enter ServeWaitingInput with this
  // object while it is being taken down.
  InterruptsOff off(*engine->song);
  engine->song->playChange.lock.SetReleaseHook(nullptr, nullptr);
}

void InstallMidiInput(MidiInput& input) {
  Engine& e = *input.engine;
  // Held to the end of the function, so nobody who takes the lock sees a callback without its
  // context.
  InterruptsOff off(*e.song);
  e.ports.inputCallback = &MidiInputCallback;
  e.ports.inputContext = &input;
  e.hooks.context = &input;
  e.hooks.timeCodeStart = &TimeCodeStartSeam;
  e.hooks.quarterFrame = &QuarterFrameSeam;
  e.hooks.timeCodeChase = &ChaseSeam;
  e.hooks.clearHeldNotes = &HeldNotesSeam;
  // The closure holds a reference, so the input must stay alive for as long as this hook can be
  // called.
  e.ui.recordMixerMove = [&input](uint32_t packed) {
    RecordMixerMove(input.recorder, *input.engine, packed);
  };
  e.song->playChange.lock.SetReleaseHook(&ServeWaitingInput, &input);
  input.installed = true;
}

void LinkTransport(MidiInput& input, Transport& transport) {
  Engine& e = *input.engine;
  Recorder& recorder = input.recorder;
  Sync& sync = input.sync;
  {
    InterruptsOff off(*e.song);
    // Sync and recorder both keep pointers into the transport, which must therefore outlive their
    // use of it.
    sync.transport = &transport;
    recorder.transportPunch = &transport.punch;
  }
  RecorderLink& r = transport.recorder;
  r.context = &input;
  r.punchIn = &PunchIn;
  r.punchOut = &PunchOut;
  r.clearBuffer = [&input] {
    InterruptsOff off(*input.engine->song);
    StartTake(input.recorder.buffer);
  };
  r.beginTake = [&input] {
    InterruptsOff off(*input.engine->song);
    PrepareTake(input.recorder, *input.engine);
  };
  r.endTake = [&input] {
    {
      // The inner scope lets the lock go before the finished takes are merged, so input is not
      // held up by this guard during the merge.
      InterruptsOff off(*input.engine->song);
      EndTake(input.recorder, *input.engine, input.engine->pos.songPosition, false);
    }
    MergeFinishedTakes(input.recorder, *input.engine);
  };
  // Like endTake, except that the caller names the take's end instead of the current song position
  // being used.
  r.closeTake = [&input](int32_t takeEnd) {
    {
      InterruptsOff off(*input.engine->song);
      CloseTake(input.recorder, *input.engine, takeEnd);
    }
    MergeFinishedTakes(input.recorder, *input.engine);
  };
  r.attachSysex = [&input] { AttachSysexBuffers(input); };
  r.detachSysex = [&input] { DetachSysexBuffers(input); };
  r.overflowed = [&input] { return input.recorder.buffer.overflow.load(); };
  // Waiting input is handled first, so that late messages can reach the recorder before finished
  // takes are merged.
  r.mergePending = [&input] {
    ServiceMidiInput(input);
    ServiceChaseRequest(input.sync);
    MergeFinishedTakes(input.recorder, *input.engine);
  };
  // Takes no lock itself. The callback reads these options with the lock held, so the caller has
  // to hold it here.
  r.applyInputSettings = [&input](const MidiSettings& settings) {
    InputOptions& o = input.options;
    o.messageFilters = settings.messageFilters;
    o.channelFilters = settings.channelFilters;
    o.thruChannel = settings.thruChannelMessages;
    o.thruRealTime = settings.thruRealTimeMessages;
  };
  r.enterRest = [&input] {
    if (!input.stepRecord.load() || input.engine->song->selection.openPattern < 0) return false;
    // The input callback pushes into the same queue, and the lock keeps it to one producer at a
    // time. A full queue makes the result false.
    InterruptsOff off(*input.engine->song);
    return input.steps.Push({kStepRest, 0, 0});
  };
  SyncLink& s = transport.sync;
  s.setSendTimeFromPosition = [&sync] {
    InterruptsOff off(*sync.engine->song);
    SetSendTimeFromPosition(sync);
  };
  s.stopTimeCodeTimer = [&sync] { SyncStopped(sync); };
  s.releaseResolution = [&sync] {
    InterruptsOff off(*sync.engine->song);
    ClockSlaveHalt(sync);
  };
  s.ticksToTimeCode = [&sync](int32_t ticks) {
    return TicksToTimeCode(*sync.engine->song, ticks, ReadPosition(*sync.engine).tempo);
  };
  s.timeCodeToTicks = [&sync](const TimeCode& time) {
    return TimeCodeToTicks(*sync.engine->song, time, ReadPosition(*sync.engine).tempo);
  };
}

void MidiInputCallback(void* context, int inputHandle, const host::MidiInputEvent& event) {
  auto& in = *static_cast<MidiInput*>(context);
  int port = PortOfHandle(in, inputHandle);
  if (event.kind == host::MidiInputEvent::Kind::Sysex) {
    AssembleSysex(in, port, event.data, event.size, event.timeMicros);
    return;
  }
  EngineLock& lock = in.engine->song->playChange.lock;
  // The callback never waits for the lock. A message from an unknown port, or one that finds its
  // port's 64 places taken, is counted as dropped.
  if (!lock.TryLock()) {
    if (port < 0 || !in.deferred[size_t(port)].Push({inputHandle, event.packed, event.timeMicros}))
      in.droppedInput.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  FlushSyncQueue(in.sync);
  // Older messages go first, so a port's short messages keep their order of arrival.
  DrainDeferredInput(in);
  HandleShort(in, inputHandle, event.packed, event.timeMicros);
  FlushSyncQueue(in.sync);
  lock.Unlock();
}

void AttachSysexBuffers(MidiInput& input) {
  for (int k = 0; k < kPorts; ++k) {
    if (input.engine->ports.inputs[size_t(k)].device == kNoDevice) continue;
    input.sysex[size_t(k)].attached.store(true, std::memory_order_release);
  }
}

// Stops new chunks only: a completed message still pending is handled by the next drain.
void DetachSysexBuffers(MidiInput& input) {
  for (SysexInput& sx : input.sysex) sx.attached.store(false, std::memory_order_release);
}

// Order is kept within a port but not between ports, and pending system exclusive follows all the
// short messages. Each message keeps its original time stamp, so the wait does not change the time
// handed to the recorder.
void DrainDeferredInput(MidiInput& input) {
  for (auto& ring : input.deferred) {
    DeferredMessage m;
    while (ring.Pop(m)) HandleShort(input, m.handle, m.packed, m.timeMicros);
  }
  DrainPendingSysex(input);
}

void ServiceMidiInput(MidiInput& input) {
  InterruptsOff off(*input.engine->song);
  DrainDeferredInput(input);
  FlushSyncQueue(input.sync);
}

void DrumKeyInput(MidiInput& input, uint8_t status, uint8_t note, uint8_t velocity,
                  uint32_t length) {
  Engine& e = *input.engine;
  InterruptsOff off(*e.song);
  uint8_t s = uint8_t(0x90 | (status & 0x0F));
  if (Recording(input.recorder, e)) {
    // The length comes with the note, so a release has nothing to add while recording and is
    // ignored.
    if (velocity > 0) RecordDrumNote(input.recorder, e, s, note, velocity, length);
    return;
  }
  EditorInput(input, s, note & 0x7F, velocity & 0x7F);
}

}  // namespace tessera::engine

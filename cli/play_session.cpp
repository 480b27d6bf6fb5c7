/*
 * Builds an engine with its timers and MIDI backends around one song, and plays a range of that
 * song from the caller's thread. The rig comes first, then its ports are enumerated and opened,
 * and then a Playback is begun and stepped until Step returns false. The engine calls HoldAtStop
 * during play, and that hook tells Step through the atomic held_ that the range's end is reached.
 * With a slave, Begin only arms the transport, and incoming sync starts it later.
 */
#include "play_session.h"

#include <array>
#include <chrono>
#include <thread>

#include "engine/host/synth_midi.h"
#include "engine/instrument_settings.h"
#include "engine/ports.h"
#include "engine/scheduler.h"
#include "engine/track_player.h"
#include "engine/transport.h"
#include "model/play_change.h"

namespace tessera::cli {
namespace {

// How often the real-time loop looks at the position: the program's own
// update runs on every period's position message, so a few ms is as prompt.
constexpr auto kRealTimePoll = std::chrono::milliseconds(5);

// Matches the plain callback form of SetTickSource: the context is the engine, passed as an
// untyped pointer.
int32_t SongPositionOf(void* context) {
  return static_cast<engine::Engine*>(context)->pos.songPosition;
}

void PrintTable(std::FILE* out, const char* title,
                const std::array<engine::Port, engine::kPorts>& table,
                host::MidiBackend* (*backendOf)(const host::MidiHost&, int),
                const host::MidiHost& midi) {
  std::fprintf(out, "%s\n", title);
  int listed = 0;
  for (const engine::Port& p : table) {
    // The first empty name ends the listing, so ports must fill the table from the front without
    // gaps.
    if (p.name[0] == 0) break;
    host::MidiBackend* backend = backendOf(midi, p.device);
    std::fprintf(out, "  %-34s %s\n", engine::PortName(p).c_str(), backend ? backend->Name() : "?");
    ++listed;
  }
  if (listed == 0) std::fprintf(out, "  none\n");
}

}  // namespace

void PrintPortTables(std::FILE* out, const engine::PortTables& ports, const host::MidiHost& midi) {
  // The lambdas capture nothing, which lets them convert to the plain function pointer that
  // PrintTable takes.
  PrintTable(
      out, "Output ports:", ports.outputs,
      [](const host::MidiHost& m, int device) { return m.OutputBackend(device); }, midi);
  PrintTable(
      out, "Input ports:", ports.inputs,
      [](const host::MidiHost& m, int device) { return m.InputBackend(device); }, midi);
  std::vector<std::string> problems = midi.Problems();
  if (problems.empty()) return;
  std::fprintf(out, "Backends without devices:\n");
  for (const std::string& line : problems) std::fprintf(out, "  %s\n", line.c_str());
}

PlayRig::PlayRig(Song& song, const RigOptions& options) : song_(song), periodMs_(options.periodMs) {
  if (options.clock == ClockChoice::Virtual) {
    auto clock = std::make_unique<host::VirtualClock>();
    // A borrowed pointer, taken before ownership moves to timers_. It is set only for the virtual
    // clock, and Step relies on that to choose between running the clock and sleeping.
    virtualClock_ = clock.get();
    timers_ = std::move(clock);
  } else {
    timers_ = host::MakeRealTimeTimers();
  }
  for (const std::string& name : options.backends) {
    if (name == "virtual") {
      // The backend is given the timers, so they have to exist before this loop runs.
      auto backend = host::MakeVirtualBackend(options.virtualDevices, timers_.get());
      virtualBackend_ = backend.get();
      midi_.AddBackend(std::move(backend));
    } else if (name == "synth") {
      midi_.AddBackend(host::MakeSynthBackend(options.soundFont));
    } else {
      midi_.AddBackend(host::MakeMidiBackend(name));
    }
  }
  // The engine is built on the song, the MIDI host and the timers, so it comes after them and has
  // to be destroyed before them.
  engine_ = std::make_unique<engine::Engine>(song_, midi_, *timers_);
  // The Preferences pair a period with half of it as the resolution; the
  // backends get the period from here.
  engine::SetTimerPeriod(*engine_, periodMs_, periodMs_ / 2);
  // Has to wait for the engine, whose position the virtual backend reads.
  if (virtualBackend_) virtualBackend_->SetTickSource(&SongPositionOf, engine_.get());
}

PlayRig::~PlayRig() {
  // No input callback may reach the input once it is gone.
  if (input_) engine::CloseAllPorts(engine_->ports);
  // The input was built on the engine, so it goes first; resetting both by hand keeps this order
  // whatever the order of the members.
  input_.reset();
  engine_.reset();
}

// Created on the first call; later calls return the same input and do not install it again.
engine::MidiInput& PlayRig::InstallInput() {
  if (!input_) {
    input_ = std::make_unique<engine::MidiInput>(*engine_);
    engine::InstallMidiInput(*input_);
  }
  return *input_;
}

void PlayRig::EnumeratePorts() {
  engine::ProbeMapper(engine_->ports);
  engine::EnumerateDevices(engine_->ports);
}

// A negative number means no choice. For input it disables every input port, since no index
// matches; for chosen it leaves the output flags as they are and the tracks on their own ports.
bool PlayRig::OpenPorts(int16_t chosen, int16_t input) {
  engine::PortTables& ports = engine_->ports;
  for (int k = 0; k < engine::kPorts; ++k) ports.inputs[size_t(k)].enabled = k == input;
  if (chosen >= 0) {
    for (int k = 0; k < engine::kPorts; ++k) ports.outputs[size_t(k)].enabled = k == chosen;
    ports.firstOpen = false;  // the one port asked for says why it cannot open
  }
  engine::OpenAllPorts(ports, song_);
  // Without a chosen port, one open output is enough for success.
  if (chosen < 0) return ports.lastOutputPort >= 0;
  if (ports.outputs[size_t(chosen)].handle == 0) return false;
  // This changes the song itself: its tracks now point at the chosen port.
  for (TrackRecord& t : song_.tracks) t.port = chosen;
  return true;
}

// Keeps only references and pointers, so the rig and the interrupt flag must outlive this object.
// A null slave means play runs on the rig's own timers.
Playback::Playback(PlayRig& rig, const PlayRange& range, const std::atomic<bool>* interrupted,
                   engine::Sync* slave)
    : rig_(rig), range_(range), interrupted_(interrupted), slave_(slave) {}

Playback::~Playback() {
  // Play has to end before the hooks are cleared and this object goes away, because the hook's
  // context is a pointer to it.
  if (running_) Stop();
  // The input's own seams stay; only the hold at the stop was ours.
  engine::RealTimeHooks& hooks = rig_.engine().hooks;
  hooks.countInTick = nullptr;
  hooks.transportContext = nullptr;
}

bool Playback::HoldAtStop(void* context, engine::Engine& engine) {
  auto* self = static_cast<Playback*>(context);
  if (!HoldsBeforeTick(self->range_, engine.pos.songPosition, engine.pos.firstTick)) return false;
  // Pairs with the acquire load in Step, which runs on the caller's thread.
  self->held_.store(true, std::memory_order_release);
  return true;
}

Playback::Start Playback::Begin() {
  // Returns before any hook, option or locator is touched.
  if (NothingToPlay(range_)) return Start::NothingToPlay;
  engine::Engine& e = rig_.engine();
  Song& song = rig_.song();
  held_.store(false);
  // The context is set before the hook, so HoldAtStop cannot be called with a context that is null
  // or left over.
  e.hooks.transportContext = this;
  e.hooks.countInTick = &Playback::HoldAtStop;
  e.options.cycle = range_.loop;
  if (range_.loop) {
    song.settings.leftLocator = range_.left;
    song.settings.rightLocator = range_.right;
  }
  {
    InterruptsOff off(song);
    engine::SetSongPosition(e, range_.start);
    // StartPlaying is not called when there is a slave, so the track copies and the relocation to
    // the start position are done here.
    if (slave_) {
      engine::TakeTrackCopies(e);
      engine::Relocate(e);
    }
  }
  if (!engine::SendInstrumentState(e, true)) return Start::OutOfMemory;
  if (slave_) {
    InterruptsOff off(song);
    slave_->syncOn = true;
    slave_->armed = engine::ActiveState::Playing;
    engine::UpdateClockSource(*slave_);
  } else {
    // A start at tick 0 needs no position pointer.
    if (range_.start != 0 && e.options.clockOutput) {
      // A slave learns where the Continue picks up.
      InterruptsOff off(song);
      engine::SendSongPositionPointer(e, false);
    }
    if (!engine::StartPlaying(e, range_.start)) return Start::NoTimer;
  }
  // Set only after a successful start. After an early return, Step gives false at once and the
  // destructor skips Stop.
  running_ = true;
  position_ = engine::ReadPosition(e);
  return Start::Started;
}

bool Playback::Step() {
  if (!running_) return false;
  engine::Engine& e = rig_.engine();
  // The virtual clock advances by one period without waiting: at 10 ms, 100 steps make one second
  // of its time, however long they really take.
  if (host::VirtualClock* clock = rig_.virtualClock()) {
    clock->RunFor(uint32_t(rig_.periodMs()));
  } else {
    std::this_thread::sleep_for(kRealTimePoll);
  }
  e.update.Take();
  e.update.Done();
  position_ = engine::ReadPosition(e);
  // Read once, so that the decisions below all see the same answer. A null pointer counts as not
  // interrupted.
  bool interrupted = interrupted_ && interrupted_->load();
  if (slave_) {
    engine::ServiceChaseRequest(*slave_);
    slave_->startRequest.store(false);
    if (slave_->stopRequest.exchange(false) && !interrupted) {
      reason_ = StopReason::MasterStopped;
      Stop();
      return false;
    }
    // While the transport still waits for its master, the range is not checked, and only an
    // interrupt ends the wait.
    if (WaitingForMaster()) {
      reason_ = interrupted ? StopReason::Interrupted : StopReason::None;
      if (interrupted) Stop();
      return !interrupted;
    }
  }
  reason_ =
      CheckStop(range_, position_.songPosition, held_.load(std::memory_order_acquire), interrupted);
  if (reason_ == StopReason::None) return true;
  Stop();
  return false;
}

bool Playback::WaitingForMaster() const {
  // Returns without taking the lock when there is no slave.
  if (!slave_) return false;
  // The input callback starts the slave: read its state under the engine lock.
  InterruptsOff off(rig_.song());
  return rig_.engine().active == engine::ActiveState::Stopped;
}

void Playback::Stop() {
  engine::Engine& e = rig_.engine();
  // Disarmed under the lock before the transport stops, so that sync arriving in between does not
  // find the slave still armed for play.
  if (slave_) {
    InterruptsOff off(rig_.song());
    slave_->armed = engine::ActiveState::Stopped;
  }
  engine::StopPlaying(e);
  if (slave_) engine::SyncStopped(*slave_);
  running_ = false;
  // Read again after stopping, so the stored position is the one where play came to rest.
  position_ = engine::ReadPosition(e);
}

}  // namespace tessera::cli

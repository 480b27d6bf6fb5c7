/*
 * Builds the engine with its clock and MIDI backends, then runs play on it in steps. A caller
 * constructs the PlayRig, enumerates and opens ports, then calls Begin on a Playback and repeats
 * Step until it returns false. The engine asks HoldAtStop before a tick; that hook raises `held_`,
 * which Step reads to learn that the range is finished. Playback keeps a reference to the rig, and
 * the engine's hooks point back to the Playback, so the rig must outlive it.
 */
#include "play_session.h"

#include <array>
#include <chrono>
#include <thread>

#include "engine/host/synth_midi.h"
#include "engine/instrument_settings.h"
#include "engine/ports.h"
#include "engine/scheduler.h"
#include "model/play_change.h"

namespace tessera::cli {
namespace {

// How often the real-time loop looks at the position: the program's own
// update runs on every period's position message, so a few ms is as prompt.
constexpr auto kRealTimePoll = std::chrono::milliseconds(5);

// Has the plain function form the virtual backend takes as its tick source; the context must be
// the Engine.
int32_t SongPositionOf(void* context) {
  return static_cast<engine::Engine*>(context)->pos.songPosition;
}

// Rows end at the first empty name, so the table has to be filled without gaps. A port whose
// device has no backend shows "?".
void PrintTable(std::FILE* out, const char* title,
                const std::array<engine::Port, engine::kPorts>& table,
                host::MidiBackend* (*backendOf)(const host::MidiHost&, int),
                const host::MidiHost& midi) {
  std::fprintf(out, "%s\n", title);
  int listed = 0;
  for (const engine::Port& p : table) {
    if (p.name[0] == 0) break;
    host::MidiBackend* backend = backendOf(midi, p.device);
    std::fprintf(out, "  %-34s %s\n", engine::PortName(p).c_str(), backend ? backend->Name() : "?");
    ++listed;
  }
  if (listed == 0) std::fprintf(out, "  none\n");
}

}  // namespace

void PrintPortTables(std::FILE* out, const engine::PortTables& ports, const host::MidiHost& midi) {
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

// The order follows the dependencies: the virtual backend takes the timers, the engine takes the
// MIDI host and the timers, and the tick source needs the engine.
PlayRig::PlayRig(Song& song, const RigOptions& options) : song_(song), periodMs_(options.periodMs) {
  if (options.clock == ClockChoice::Virtual) {
    auto clock = std::make_unique<host::VirtualClock>();
    // The raw pointer is taken before ownership moves to `timers_`; it stays valid because the
    // clock object itself does not move.
    virtualClock_ = clock.get();
    timers_ = std::move(clock);
  } else {
    timers_ = host::MakeRealTimeTimers();
  }
  for (const std::string& name : options.backends) {
    if (name == "virtual") {
      auto backend = host::MakeVirtualBackend(options.virtualDevices, timers_.get());
      virtualBackend_ = backend.get();
      midi_.AddBackend(std::move(backend));
    } else if (name == "synth") {
      midi_.AddBackend(host::MakeSynthBackend(options.soundFont));
    } else {
      midi_.AddBackend(host::MakeMidiBackend(name));
    }
  }
  for (int i = 0; i < midi_.BackendCount(); ++i)
    midi_.Backend(i)->SetTimerPeriod(uint32_t(periodMs_));
  engine_ = std::make_unique<engine::Engine>(song_, midi_, *timers_);
  // The Preferences pair a period with half of it as the resolution.
  engine::SetTimerPeriod(*engine_, periodMs_, periodMs_ / 2);
  if (virtualBackend_) virtualBackend_->SetTickSource(&SongPositionOf, engine_.get());
}

// The engine goes first, while the MIDI host and timers it refers to still exist.
PlayRig::~PlayRig() { engine_.reset(); }

void PlayRig::EnumeratePorts() {
  engine::ProbeMapper(engine_->ports);
  engine::EnumerateDevices(engine_->ports);
}

// `chosen` is -1 or an index into the output table. A handle of 0 after opening means the port did
// not open.
bool PlayRig::OpenPorts(int16_t chosen) {
  engine::PortTables& ports = engine_->ports;
  for (engine::Port& p : ports.inputs) p.enabled = 0;
  if (chosen >= 0) {
    for (int k = 0; k < engine::kPorts; ++k) ports.outputs[size_t(k)].enabled = k == chosen;
    ports.firstOpen = false;  // the one port asked for says why it cannot open
  }
  engine::OpenAllPorts(ports, song_);
  if (chosen < 0) return ports.lastOutputPort >= 0;
  if (ports.outputs[size_t(chosen)].handle == 0) return false;
  // The tracks are redirected only once the port is open, so a failure leaves their own ports in
  // the song.
  for (TrackRecord& t : song_.tracks) t.port = chosen;
  return true;
}

Playback::Playback(PlayRig& rig, const PlayRange& range, const std::atomic<bool>* interrupted)
    : rig_(rig), range_(range), interrupted_(interrupted) {}

// Play stops before the hooks are cleared, so the range's hold applies until the end. Clearing
// them matters because the engine outlives this object and would keep a pointer to it.
Playback::~Playback() {
  if (running_) Stop();
  rig_.engine().hooks = engine::RealTimeHooks{};
}

// Called by the engine with the `this` stored in Begin. The release store pairs with the acquire
// load in Step, as the two may run on different threads.
bool Playback::HoldAtStop(void* context, engine::Engine& engine) {
  auto* self = static_cast<Playback*>(context);
  if (!HoldsBeforeTick(self->range_, engine.pos.songPosition, engine.pos.firstTick)) return false;
  self->held_.store(true, std::memory_order_release);
  return true;
}

// An empty range returns before the engine or song is touched. The hook is in place before the
// timer starts, so even the first tick can be held. A loop overwrites the song's own locators.
Playback::Start Playback::Begin() {
  if (NothingToPlay(range_)) return Start::NothingToPlay;
  engine::Engine& e = rig_.engine();
  Song& song = rig_.song();
  held_.store(false);
  e.hooks = engine::RealTimeHooks{};
  e.hooks.context = this;
  e.hooks.countInTick = &Playback::HoldAtStop;
  e.options.cycle = range_.loop;
  if (range_.loop) {
    song.settings.leftLocator = range_.left;
    song.settings.rightLocator = range_.right;
  }
  {
    InterruptsOff off(song);
    engine::SetSongPosition(e, range_.start);
  }
  // Comes after the position is set, because the instruments are chased to that place, and before
  // the timer starts, so that the notes find them ready.
  if (!engine::SendInstrumentState(e, true)) return Start::OutOfMemory;
  if (!engine::StartPlaying(e, range_.start)) return Start::NoTimer;
  // Set only after the timer has started, so the destructor does not stop play that never began.
  running_ = true;
  position_ = engine::ReadPosition(e);
  return Start::Started;
}

bool Playback::Step() {
  if (!running_) return false;
  engine::Engine& e = rig_.engine();
  if (host::VirtualClock* clock = rig_.virtualClock()) {
    // Virtual time moves one period per step without waiting for the wall clock: at the default 10
    // ms, 100 steps cover one second.
    clock->RunFor(uint32_t(rig_.periodMs()));
  } else {
    std::this_thread::sleep_for(kRealTimePoll);
  }
  e.update.Take();
  e.update.Done();
  position_ = engine::ReadPosition(e);
  // A null flag means the run cannot be interrupted.
  bool interrupted = interrupted_ && interrupted_->load();
  reason_ =
      CheckStop(range_, position_.songPosition, held_.load(std::memory_order_acquire), interrupted);
  if (reason_ == StopReason::None) return true;
  // The reason is stored before stopping and is kept, so later calls return false and reason()
  // still answers.
  Stop();
  return false;
}

void Playback::Stop() {
  engine::Engine& e = rig_.engine();
  engine::StopPlaying(e);
  running_ = false;
  // Read again after stopping, so position() reports where play ended.
  position_ = engine::ReadPosition(e);
}

}  // namespace tessera::cli

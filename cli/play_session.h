// One run of the engine for `play` and `render`: the clock (real time or
// virtual), the MIDI host with the backends asked for, the engine with its
// output ports, and play stepped from its start to its stop one
// user-interface update at a time, as the transport runs it.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/host/midi_host.h"
#include "engine/host/virtual_clock.h"
#include "engine/host/virtual_midi.h"
#include "engine/play_state.h"
#include "play_options.h"
#include "play_plan.h"

namespace tessera::cli {

struct RigOptions {
  ClockChoice clock = ClockChoice::RealTime;
  std::vector<std::string> backends;  // in order; names no backend knows are skipped
  std::string soundFont;              // for the synth backend
  int32_t periodMs = kDefaultPeriodMs;
  host::VirtualMidiConfig virtualDevices;  // for the virtual backend
};

class PlayRig {
 public:
  PlayRig(Song& song, const RigOptions& options);
  ~PlayRig();
  PlayRig(const PlayRig&) = delete;
  PlayRig& operator=(const PlayRig&) = delete;

  Song& song() { return song_; }
  host::TimerService& timers() { return *timers_; }
  host::VirtualClock* virtualClock() { return virtualClock_; }  // null in real time
  host::MidiHost& midi() { return midi_; }
  host::VirtualMidiBackend* virtualBackend() { return virtualBackend_; }
  engine::Engine& engine() { return *engine_; }
  int32_t periodMs() const { return periodMs_; }

  // Lists the devices as the port tables name them; nothing opens yet.
  void EnumeratePorts();
  // Opens `chosen` only (every track then plays through it), or every
  // output port as at the program's start when it is -1; no input opens.
  // False when no output port opened.
  bool OpenPorts(int16_t chosen);

 private:
  Song& song_;
  std::unique_ptr<host::TimerService> timers_;
  host::VirtualClock* virtualClock_ = nullptr;
  host::MidiHost midi_;
  host::VirtualMidiBackend* virtualBackend_ = nullptr;
  std::unique_ptr<engine::Engine> engine_;
  int32_t periodMs_;
};

// The output and input port tables with each port's backend, then the
// problem line of each backend that lists no devices.
void PrintPortTables(std::FILE* out, const engine::PortTables& ports, const host::MidiHost& midi);

class Playback {
 public:
  enum class Start { Started, NothingToPlay, OutOfMemory, NoTimer };

  // `interrupted` is read at every step (the Ctrl+C flag).
  Playback(PlayRig& rig, const PlayRange& range, const std::atomic<bool>* interrupted);
  ~Playback();  // stops play if it still runs
  Playback(const Playback&) = delete;
  Playback& operator=(const Playback&) = delete;

  // As the transport's Play: the position, the chase of the instruments
  // there, the locators of a loop, and the sequencer timer.
  Start Begin();
  // One user-interface update: lets a timer period pass on the virtual
  // clock (a few ms pass in real time), then decides whether play stops.
  // When it does, play is stopped (pending notes ended, controllers reset
  // when that option is on) and Step returns false.
  bool Step();

  bool Running() const { return running_; }
  StopReason reason() const { return reason_; }
  const engine::PositionSnapshot& position() const { return position_; }

 private:
  static bool HoldAtStop(void* context, engine::Engine& engine);
  void Stop();

  PlayRig& rig_;
  PlayRange range_;
  const std::atomic<bool>* interrupted_;
  std::atomic<bool> held_{false};
  bool running_ = false;
  StopReason reason_ = StopReason::None;
  engine::PositionSnapshot position_;
};

}  // namespace tessera::cli

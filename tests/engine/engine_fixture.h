// Shared set-up of the engine tests: a song, the virtual clock, a MIDI host
// with one virtual backend, and an engine with its ports open; builders for
// patterns; and a count of the allocations made on the calling thread.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/host/midi_host.h"
#include "engine/host/virtual_clock.h"
#include "engine/host/virtual_midi.h"
#include "engine/play_state.h"
#include "model/song.h"
#include "support/event_bytes.h"
#include "support/pattern_builder.h"

namespace tessera::test {

using host::CapturedMessage;

host::VirtualMidiConfig TwoOutputsOneInput();

struct EngineRig {
  explicit EngineRig(host::VirtualMidiConfig config = TwoOutputsOneInput(), bool openPorts = true);
  ~EngineRig();

  std::vector<CapturedMessage> Sent() const { return backend->Capture(); }
  // Note-ons with a velocity / note-offs (note-ons with velocity 0).
  std::vector<CapturedMessage> NoteOns() const;
  std::vector<CapturedMessage> NoteOffs() const;
  // Messages whose status has this high nibble (0xB0 ...), or this status (0xF8 ...).
  std::vector<CapturedMessage> OfType(uint8_t type) const;
  // Runs n ticks at once under the engine lock, as an external clock would.
  void Tick(int n = 1);
  // Takes the track copies and relocates to the position, as play start does.
  void Locate(int32_t position);

  host::VirtualClock clock;
  host::MidiHost midi;
  host::VirtualMidiBackend* backend = nullptr;
  std::unique_ptr<Song> song;
  std::unique_ptr<engine::Engine> engine;
};

// Counts operator new calls made on this thread while it lives.
class AllocationCount {
 public:
  AllocationCount();
  ~AllocationCount();
  uint64_t Count() const;

 private:
  uint64_t start_;
  bool wasCounting_;
};

}  // namespace tessera::test

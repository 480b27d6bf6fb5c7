// The settings dialogs' tests drive a dialog against an engine of their own:
// a virtual clock, a MIDI host with one virtual backend of the devices the
// test names, a song, the engine with its ports open, and the metronome and
// transport made as start-up makes them.
#pragma once

#include <QDialog>
#include <QPushButton>
#include <cstring>
#include <memory>

#include "engine/host/midi_host.h"
#include "engine/host/virtual_clock.h"
#include "engine/host/virtual_midi.h"
#include "engine/metronome.h"
#include "engine/play_state.h"
#include "engine/ports.h"
#include "engine/scheduler.h"
#include "engine/transport.h"
#include "frame/resources.h"
#include "model/memory.h"
#include "model/patterns.h"
#include "model/song.h"
#include "model/tracks.h"
#include "support/event_bytes.h"
#include "support/pattern_builder.h"

namespace tessera::test {

struct DialogRig {
  explicit DialogRig(host::VirtualMidiConfig config = {}) {
    auto made = host::MakeVirtualBackend(std::move(config), &clock);
    backend = made.get();
    midi.AddBackend(std::move(made));
    song = MakeSong();
    engine = std::make_unique<engine::Engine>(*song, midi, clock);
    engine::StartPorts(engine->ports, *song);
    transport = std::make_unique<engine::Transport>(*engine, metronome);
  }
  ~DialogRig() {
    engine::StopTimer(*engine);
    transport.reset();
    engine.reset();
  }

  host::VirtualClock clock;
  host::MidiHost midi;
  host::VirtualMidiBackend* backend = nullptr;
  std::unique_ptr<Song> song;
  std::unique_ptr<engine::Engine> engine;
  engine::Metronome metronome;
  std::unique_ptr<engine::Transport> transport;
};

// Presses a dialog's button by its id; false when the dialog has no such button.
inline bool Press(QDialog* dialog, int id) {
  auto* button = FindControlAs<QPushButton>(dialog, id);
  if (!button) return false;
  button->click();
  return true;
}

}  // namespace tessera::test

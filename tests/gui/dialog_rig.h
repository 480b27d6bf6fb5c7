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

// A parent pattern on a track holding `events` (the end marker is added).
inline int16_t AddPattern(Song& song, int16_t track, int32_t start, int32_t end,
                          const Bytes& events = {}) {
  Bytes all = Cat({events, End()});
  int16_t index = FindFreePattern(song);
  if (index < 0) return -1;
  BlockHandle handle = AllocBlock(uint32_t(all.size()));
  if (!handle) return -1;
  uint8_t* block = BlockAddress(handle);
  std::memcpy(block, all.data(), all.size());
  InitPatternRecord(song, index, 0, 1, handle, block);
  PatternRecord& p = song.patterns[size_t(index)];
  p.start = start;
  p.end = end;
  p.dataSize = int32_t(all.size());
  p.track = track;
  InsertPatternByTime(song, track, index);
  return index;
}

// Presses a dialog's button by its id; false when the dialog has no such button.
inline bool Press(QDialog* dialog, int id) {
  auto* button = FindControlAs<QPushButton>(dialog, id);
  if (!button) return false;
  button->click();
  return true;
}

}  // namespace tessera::test

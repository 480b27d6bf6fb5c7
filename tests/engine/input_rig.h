// Shared set-up of the recording, input and synchronisation tests: an
// engine rig whose ports call the MIDI input, helpers to play input into it
// and to read back the patterns a take became.
#pragma once

#include <ostream>
#include <vector>

#include "engine/host/midi.h"
#include "engine/midi_input.h"
#include "engine/ports.h"
#include "engine/scheduler.h"
#include "engine/time_code.h"
#include "engine/track_player.h"
#include "engine_fixture.h"
#include "model/events.h"
#include "model/pattern_memory.h"

namespace tessera::engine {

inline std::ostream& operator<<(std::ostream& os, const TimeCode& tc) {
  return os << tc.hours << ":" << tc.minutes << ":" << tc.seconds << ":" << tc.frames;
}

}  // namespace tessera::engine

namespace tessera::test {

struct InputRig {
  explicit InputRig(host::VirtualMidiConfig config = TwoOutputsOneInput())
      : rig(std::move(config), false), input(*rig.engine) {
    engine::InstallMidiInput(input);
    engine::StartPorts(rig.engine->ports, *rig.song);
  }

  void Send(uint8_t status, uint8_t data1 = 0, uint8_t data2 = 0) {
    rig.backend->InjectShort(0, host::PackShort(status, data1, data2));
  }
  void SendSysex(const std::vector<uint8_t>& bytes) {
    rig.backend->InjectSysex(0, bytes.data(), uint32_t(bytes.size()));
  }
  // Relocates to the position with the track copies taken, as play start does.
  void Relocate(int32_t position) {
    InterruptsOff off(*rig.song);
    engine::TakeTrackCopies(e);
    engine::SetSongPosition(e, position);
    engine::Relocate(e);
  }
  // Record start at a position: relocate and begin a take.
  void RecordFrom(int32_t position) {
    Relocate(position);
    InterruptsOff off(*rig.song);
    engine::BeginTake(input.recorder, e);
  }
  // Ticks until the song position reaches `position` (at most `limit` ticks).
  void TickTo(int32_t position, int limit = 100000) {
    for (int i = 0; i < limit && e.pos.songPosition != position; ++i) rig.Tick();
  }
  int Merge() { return engine::MergeFinishedTakes(input.recorder, e); }

  EngineRig rig;
  engine::MidiInput input;
  engine::Engine& e = *rig.engine;
  Song& song = *rig.song;
};

struct EventView {
  uint32_t time;
  uint8_t status;
  uint8_t data1;
  uint8_t data2;
  uint16_t length;  // notes only
  bool operator==(const EventView&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const EventView& v) {
  return os << "{" << v.time << ", 0x" << std::hex << int(v.status) << std::dec << ", "
            << int(v.data1) << ", " << int(v.data2) << ", " << v.length << "}";
}

// The events of a pattern as (time, status, data, length), sysex as its first byte.
inline std::vector<EventView> EventsOf(const Song& song, int16_t pattern) {
  std::vector<EventView> out;
  const uint8_t* events = PatternEvents(song, pattern);
  uint32_t size = PatternEventsSize(song, pattern);
  for (uint32_t offset = 0; events && offset < size;) {
    const uint8_t* x = events + offset;
    uint32_t n = EventSize(x, size - offset);
    if (n == 0 || x[3] == kEndMarker) break;
    EventView v{EventTime(x), x[3], n > 4 ? x[4] : uint8_t(0), n > 5 ? x[5] : uint8_t(0), 0};
    if (IsNote(x[3])) v.length = NoteLength(x);
    out.push_back(v);
    offset += n;
  }
  return out;
}

// The patterns of a track in list order.
inline std::vector<int16_t> PatternsOf(const Song& song, int16_t track) {
  std::vector<int16_t> out;
  for (int16_t p : song.tracks[size_t(track)].patterns) {
    if (p == -1) break;
    out.push_back(p);
  }
  return out;
}

}  // namespace tessera::test

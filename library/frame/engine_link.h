// The engine as the windows reach it, through the frame services: made at
// start-up with the MIDI host and the real-time timers, its ports opened
// and its position message watched by the frame; closed again at shutdown.
#pragma once

#include <cstdint>

namespace tessera::engine {
struct Engine;
struct Metronome;
struct MidiInput;
struct MidiSettings;
struct Transport;
}  // namespace tessera::engine

namespace tessera {

// nullptr before start-up has opened it and after shutdown.
engine::Engine* TheEngine();
// The transport and the metronome on that engine; nullptr when it is not open.
engine::Transport* TheTransport();
engine::Metronome* TheMetronome();
// The song position the real-time side reports; 0 without an engine.
int32_t SongPositionNow();
// The MIDI input (recording, thru and the sync slave) on that engine.
engine::MidiInput* TheMidiInput();
// Multitrack recording switched, or the tracks that record changed: the
// input's channel-to-track table follows the song.
void RecordRoutingChanged(bool multitrack);
// A track's output port changed during play: the engine's track, which the
// timer reads, takes the new port under the engine lock.
void TrackPortChanged(int16_t track, int16_t port);
// The MIDI Settings' options and input filters, made with the engine.
engine::MidiSettings* TheMidiSettings();

}  // namespace tessera

// The engine as the windows reach it: made at start-up with the MIDI host
// (its backends chosen by TESSERA_MIDI_BACKENDS or the default list) and
// the real-time timers, its ports opened, the speaker's sound output opened,
// and its position message watched by the frame; closed again at shutdown.
#pragma once

namespace tessera::engine {
struct Engine;
struct Metronome;
struct MidiSettings;
struct Transport;
}

namespace tessera {

// nullptr before start-up has opened it and after shutdown.
engine::Engine* TheEngine();
// Made with the engine and gone with it: the transport, the metronome it
// clicks with, and the MIDI Settings' options and input filters.
engine::Transport* TheTransport();
engine::Metronome* TheMetronome();
engine::MidiSettings* TheMidiSettings();

}  // namespace tessera

// The JACK backend: our own client "Tessera Pro". Output devices are the
// other clients' MIDI input ports, input devices their MIDI output ports.
// Every output message is written at the frame of its ideal time plus one
// constant latency (the engine's timer period plus one JACK period), so the
// timer's jitter never reaches the music; input carries frame-accurate times.
#pragma once

#include <memory>

#include "engine/host/midi.h"

namespace tessera::host {

inline constexpr const char* kJackClientName = "Tessera Pro";

// Never starts a JACK server: without one the backend lists no devices and
// Problem() says so.
std::unique_ptr<MidiBackend> MakeJackBackend();

}  // namespace tessera::host

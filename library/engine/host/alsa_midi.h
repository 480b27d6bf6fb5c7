// The ALSA sequencer backend, through RtMidi. Devices are the sequencer's
// ports as RtMidi names them. Output goes through a per-device queue and one
// sender thread, so no caller ever waits for the sequencer; input is stamped
// on the engine clock.
#pragma once

#include <memory>

#include "engine/host/midi.h"

namespace tessera::host {

inline constexpr const char* kAlsaClientName = "Tessera Pro";

// Without an ALSA sequencer (no /dev/snd/seq) the backend lists no devices
// and Problem() says so.
std::unique_ptr<MidiBackend> MakeAlsaBackend();

}  // namespace tessera::host

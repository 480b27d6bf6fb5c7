// The ALSA sequencer backend, through RtMidi. Devices are the sequencer's
// ports as RtMidi names them. Output goes through a per-device queue and one
// sender thread, so no caller ever waits for the sequencer; input is stamped
// on the engine clock.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/host/midi.h"

namespace tessera::host {

inline constexpr const char* kAlsaClientName = "Tessera Pro";

// Without an ALSA sequencer (no /dev/snd/seq) the backend lists no devices
// and Problem() says so.
std::unique_ptr<MidiBackend> MakeAlsaBackend();

// The engine-clock stamp of an input message from RtMidi's time since the
// previous message (`previousMicros` -1: the first one). Sums of deltas keep
// the spacing the sequencer measured; a sum that runs ahead of the clock or
// falls 20 ms behind it is replaced by the clock.
int64_t StampFromDelta(int64_t previousMicros, double deltaSeconds, int64_t nowMicros);

}  // namespace tessera::host

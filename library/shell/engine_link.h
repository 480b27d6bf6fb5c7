// The engine as the windows reach it: made at start-up with the MIDI host
// (its backends chosen by TESSERA_MIDI_BACKENDS or the default list) and
// the real-time timers, its ports opened, the speaker's sound output opened,
// and its position message watched by the frame; closed again at shutdown.
#pragma once

namespace tessera::engine {
struct Engine;
}

namespace tessera {

// nullptr before start-up has opened it and after shutdown.
engine::Engine* TheEngine();

}  // namespace tessera

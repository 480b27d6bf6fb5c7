// The engine's share of a definitions record: synchronisation, MIDI
// settings and input filters, metronome and count-in, timer period, the
// mixer feed's options and controls, and the enabled and role ports by
// name. The song's share is the files module's (ApplyDefinitionsToSong).
#pragma once

#include "model/definitions.h"

namespace tessera::engine {

struct MidiSettings;
struct Transport;

// Copies every engine-owned setting of the transport's engine, its
// metronome and `settings` into `definitions`; the mixer's display-only
// options, knob types and control ranges and names are left as they are.
void GatherEngineDefinitions(const Transport& transport, const MidiSettings& settings,
                             Definitions& definitions);

// Sets the engine from `definitions` through the dialogs' own apply
// operations, so their limits hold: ports first (the metronome port is one
// of them), then synchronisation, MIDI settings, metronome, mixer feed and
// the timer period. An engaged transport is stopped and restarted by the
// period change. The song's timebase is not changed here.
void ApplyEngineDefinitions(Transport& transport, MidiSettings& settings,
                            const Definitions& definitions);

}  // namespace tessera::engine

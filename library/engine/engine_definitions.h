// The engine's share of a definitions record: synchronisation, MIDI
// settings and input filters, metronome and count-in, timer period, the
// mixer feed's options and controls, and the enabled and role ports by
// name, matched here against the current ports. The song's share is the
// files module's (ApplyDefinitionsToSong).
#pragma once

#include <array>
#include <cstdint>

#include "model/definitions.h"

namespace tessera::engine {

struct Engine;
struct MidiSettings;
struct PortTables;
struct Transport;

// Which current ports a definitions record's stored names enable, and the
// role ports. An output port is found by its device name (the name after
// "A: "), so a device that moved to another letter is still found, and each
// stored entry takes a port of its own, so two devices of one name both come
// back; an input port by its whole name, the letter included. A stored list
// ends at its first empty name; each stored name without a match shows
// message 41 (outputs) or 42 (inputs). A role port goes where the stored
// entry of its name was found (so it follows a device to its new letter and
// stays on the one of two devices of one name it was saved on); a role name
// not found in the list takes the enabled port of its device name, else the
// first enabled port (0 when none).
struct DefinitionPortMatch {
  std::array<bool, kPortCount> outputEnabled{};
  std::array<bool, kPortCount> inputEnabled{};
  int16_t metronomePort = 0;
  int16_t mixerPort = 0;
  int16_t syncOutputPort = 0;
  int16_t syncInputPort = 0;
  bool AnyOutput() const;
  bool AnyInput() const;
};
DefinitionPortMatch MatchDefinitionPorts(const Definitions& stored, const PortTables& ports);

// Closes the ports, enables those MatchDefinitionPorts finds, sets the role
// ports and opens them again, with output suspended meanwhile. When no
// stored name of a direction matches, that direction's ports and roles stay
// as they are, so a file from another machine never leaves the program
// without a port.
void ApplyStoredPortNames(Engine& engine, const Definitions& stored);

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

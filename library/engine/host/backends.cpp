// Chooses a MIDI backend by its name.
#include "engine/host/alsa_midi.h"
#include "engine/host/jack_midi.h"
#include "engine/host/midi.h"
#include "engine/host/synth_midi.h"
#include "engine/host/virtual_midi.h"

namespace tessera::host {

// Names must match exactly, in lower case; any other gives null. A backend that finds no ALSA
// sequencer or JACK server is still returned, and explains itself through Problem().
std::unique_ptr<MidiBackend> MakeMidiBackend(const std::string& name) {
  if (name == "alsa") return MakeAlsaBackend();
  if (name == "jack") return MakeJackBackend();
  if (name == "synth") return MakeSynthBackend();
  if (name == "virtual") return MakeVirtualBackend();
  return nullptr;
}

}  // namespace tessera::host

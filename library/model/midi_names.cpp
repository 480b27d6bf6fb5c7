// PLACEHOLDER: replaced by the MIDI names module's real implementation.
#include "model/midi_names.h"

namespace tessera {

int ParsePitchName(std::string&) { return 0; }
std::string PitchName(int) { return {}; }

}  // namespace tessera

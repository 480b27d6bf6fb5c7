// The MIDI vocabularies: pitch names and their parser, controller names and
// the names of system exclusive makers.
#pragma once

#include <cstdint>
#include <string>

namespace tessera {

// Reads a pitch field (at most four characters), rewrites `text` in its
// canonical four-character form and returns the pitch 0..127.
int ParsePitchName(std::string& text);
// The canonical name and octave text of a pitch: "C  3" for 60, "C -2" for 0.
std::string PitchName(int pitch);

// The controller's name, or nullptr when it has none.
const char* ControllerName(int number);
// A controller choice list entry: the name, else "Controller " + number.
std::string ControllerChoiceName(int number);

// The maker of a system exclusive message; `bytes` starts at 0xF0.
std::string MakerName(const uint8_t* bytes, uint32_t length);

}  // namespace tessera

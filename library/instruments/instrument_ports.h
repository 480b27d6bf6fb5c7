// The output ports the patch list dialogs offer, as their callers name them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tessera {

struct InstrumentPort {
  int16_t port = 0;
  std::string name;  // "A: Synth"
};
using InstrumentPorts = std::vector<InstrumentPort>;

}  // namespace tessera

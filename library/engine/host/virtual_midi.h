// The in-process virtual loopback backend.
#pragma once

#include <memory>

#include "engine/host/midi.h"

namespace tessera::host {

std::unique_ptr<MidiBackend> MakeVirtualBackend();

}  // namespace tessera::host

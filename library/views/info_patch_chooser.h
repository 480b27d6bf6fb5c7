// How the settings dialogs' patch button chooses a program: the patch list
// dialog (ChoosePatch) unless a test puts its own chooser in.
#pragma once

#include <cstdint>
#include <functional>

namespace tessera {

// (port, channel 0..15, program or -1) -> program, -1 for OFF, or kPatchCancelled.
using InfoPatchChooserFn = std::function<int(int16_t port, int channel, int program)>;
InfoPatchChooserFn& InfoPatchChooser();

}  // namespace tessera

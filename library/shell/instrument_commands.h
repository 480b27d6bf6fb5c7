// The frame's "Patch Lists..." command and what the patch list dialogs are
// given by the program: its directories, the open output ports, the patch
// list file dialog, and the track window repainted when names change.
#pragma once

#include "files/patchlist_file.h"

namespace tessera {

void RegisterInstrumentCommands(const ProgramDirectories& dirs);

// Command 46 for the current track: message 64 without a channel; else the
// chosen program (or OFF) becomes the track's. False when nothing changed.
bool RunPatchListsCommand();

}  // namespace tessera

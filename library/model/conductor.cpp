// PLACEHOLDER: replaced by the conductor module's real implementation.
#include "model/conductor.h"

#include "model/song.h"

namespace tessera {

void RebuildBarLengths(Song&) {}
void ResetConductor(Song& song) { RebuildBarLengths(song); }

}  // namespace tessera

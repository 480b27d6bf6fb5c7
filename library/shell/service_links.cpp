#include "shell/service_links.h"

namespace tessera {

void OpenSoundAndMidi() {}

void CloseSoundAndMidi() {}

bool LoadFileQuietly(DefaultFileKind, const std::string&) { return false; }

bool LoadDefaultPatchLists(const std::vector<std::filesystem::path>&) { return true; }

bool SaveFileQuietly(DefaultFileKind, const std::string&) { return false; }

void ClearUndoAndRedo() {}

bool UndoSnapshotExists() { return false; }

void UndoLastEdit() {}

}  // namespace tessera

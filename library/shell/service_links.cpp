#include "shell/service_links.h"

#include "shell/file_commands.h"

namespace tessera {
namespace {

int16_t TypeOfKind(DefaultFileKind kind) {
  switch (kind) {
    case DefaultFileKind::Definitions: return kDefinitionsType;
    case DefaultFileKind::WindowLayout: return kLayoutType;
    case DefaultFileKind::PatchList: return kPatchListType;
    case DefaultFileKind::DrumKit: return kDrumKitType;
    case DefaultFileKind::Song: return kSongType;
    case DefaultFileKind::MidiFile: return kMidiType;
  }
  return kSongType;
}

}  // namespace

void RegisterViewsAndCommands() { RegisterFileCommands(); }

void OpenSoundAndMidi() {}

void CloseSoundAndMidi() {}

bool LoadFileQuietly(DefaultFileKind kind, const std::string& path) {
  return LoadFileOfTypeQuietly(TypeOfKind(kind), path);
}

bool LoadDefaultPatchLists(const std::vector<std::filesystem::path>& directories) {
  return LoadPatchListsFrom(directories);
}

bool SaveFileQuietly(DefaultFileKind kind, const std::string& path) {
  return SaveFileOfTypeQuietly(TypeOfKind(kind), path);
}

void ClearUndoAndRedo() {}

bool UndoSnapshotExists() { return false; }

void UndoLastEdit() {}

}  // namespace tessera

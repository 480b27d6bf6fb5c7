/*
 * Carries out the patch list dialog's commands on a table of slots the caller owns. Commands that
 * add a list first ask for a free slot and give up with -1 if there is none; filling it is left to
 * the loader or to a plain copy. Saves go through one path builder, so a list is written under its
 * bare name in the configuration directory.
 */
#include "files/patch_list_commands.h"

#include <filesystem>
#include <system_error>

#include "files/file_io.h"
#include "model/message_ids.h"
#include "model/messages.h"

namespace tessera {
namespace {

constexpr int kAllEntriesInUse = 65;
constexpr int kLeaveOneInstalled = 71;

}  // namespace

std::string PatchListSavePath(const ProgramDirectories& dirs, const std::string& name) {
  namespace fs = std::filesystem;
  // The error is dropped here: if the directory is still missing, the write that follows fails and
  // reports it.
  std::error_code ec;
  fs::create_directories(dirs.config, ec);
  return (fs::path(dirs.config) / name).string();
}

int16_t FreeSlotForNewList(const PatchListTable& table) {
  int16_t slot = FirstFreeSlot(table);
  if (slot < 0) ShowMessage(kAllEntriesInUse, {}, MessageIcon::Warning);
  return slot;
}

int16_t NewPatchListSlot(PatchListTable& table) {
  int16_t slot = FreeSlotForNewList(table);
  if (slot >= 0) InitNewPatchList(table.slots[size_t(slot)]);
  return slot;
}

int16_t CopyPatchListSlot(PatchListTable& table, int slot, const ProgramDirectories& dirs) {
  if (!SlotInUse(table, slot)) return -1;
  int16_t copy = FreeSlotForNewList(table);
  if (copy < 0) return -1;
  std::string name = PatchListFileName(table.slots[size_t(slot)]);
  // A name that is not bare is never looked up; the empty path selects the copy from memory.
  std::string path = IsBarePatchListName(name) ? FindProgramFile(dirs, name) : std::string();
  if (path.empty()) {
    table.slots[size_t(copy)] = table.slots[size_t(slot)];
  } else if (!LoadPatchListFile(path, table, copy)) {
    // The loader fills the slot only after a complete parse, so a failure leaves it free.
    return -1;
  }
  // Must come after the load, which overwrites the instrument name.
  MarkCopiedInstrumentName(table.slots[size_t(copy)]);
  return copy;
}

int16_t AddPatchListFile(PatchListTable& table, const std::string& path) {
  int16_t slot = FreeSlotForNewList(table);
  if (slot < 0) return -1;
  return LoadPatchListFile(path, table, slot, true) ? slot : int16_t(-1);
}

bool SavePatchListSlotAs(PatchListTable& table, int slot, const std::string& chosenPath,
                         const ProgramDirectories& dirs) {
  if (!SlotInUse(table, slot)) return false;
  std::string name = FileNameOf(chosenPath);
  if (!IsBarePatchListName(name)) {
    ShowMessage(msg::kCannotCreateFile, {}, MessageIcon::Warning, {name});
    return false;
  }
  int16_t holder = FindPatchListSlot(table, name);
  // Saving a list under its own name passes, since the holder is then the slot itself.
  if (holder >= 0 && holder != slot) {
    ShowMessage(msg::kPatchListInUse, {}, MessageIcon::Warning, {name});
    return false;
  }
  return SavePatchListFile(PatchListSavePath(dirs, name), table, slot);
}

void DropUnsavedSlot(PatchListTable& table, int slot) {
  // Copies and new lists take the first free slot, which is the last in use:
  // removing it moves nothing and leaves the routing as it was.
  if (SlotInUse(table, slot)) RemovePatchListSlot(table, slot);
}

int16_t RemovePatchListFromDialog(PatchListTable& table, int slot) {
  if (!SlotInUse(table, slot)) return -1;
  if (CountUsedSlots(table) <= 1) {
    ShowMessage(kLeaveOneInstalled, {}, MessageIcon::Warning);
    return -1;
  }
  RemovePatchListSlot(table, slot);
  // Removing slot 3 returns 2; removing slot 0 returns 0.
  return int16_t(slot > 0 ? slot - 1 : 0);
}

bool UpdatePatchListFiles(PatchListTable& table, const ProgramDirectories& dirs) {
  bool all = true;
  for (int slot = 0; slot < kPatchListSlotCount; ++slot) {
    if (!SlotInUse(table, slot)) continue;
    std::string name = PatchListFileName(table.slots[size_t(slot)]);
    if (!IsBarePatchListName(name)) {
      ShowMessage(msg::kCannotCreateFile, {}, MessageIcon::Warning, {name});
      all = false;
      continue;
    }
    // The save stands left of && so that it still runs once `all` is false.
    all = SavePatchListFile(PatchListSavePath(dirs, name), table, slot) && all;
  }
  return all;
}

}  // namespace tessera

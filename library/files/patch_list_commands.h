// What the patch list dialog does to the installed lists: a new list, a copy
// of one, a list added from a file, one removed, and every list saved to its
// file. A slot's file is always a bare ".PLS" name (IsBarePatchListName) in
// the program's patch list directory: it is written in the configuration
// directory and found there or in the data directory, as start-up finds it,
// so no name a dialog or a definitions file supplies can reach another path.
#pragma once

#include <cstdint>
#include <string>

#include "files/patchlist_file.h"

namespace tessera {

// The first free slot; message 65 when all 16 are in use (-1).
int16_t FreeSlotForNewList(const PatchListTable& table);

// "NEW.PLS", "Unnamed", prefix "???", programs "0".."127" in the first free
// slot; -1 (message 65) when none is free.
int16_t NewPatchListSlot(PatchListTable& table);
// The list of `slot` as its file holds it (as it is in memory when it has no
// file yet) in the first free slot, its instrument name marked with "*".
// -1 with message 65 when no slot is free, or the loader's message.
int16_t CopyPatchListSlot(PatchListTable& table, int slot, const ProgramDirectories& dirs);
// Loads the file at `path` into the first free slot; message 65 when none is
// free, 46 "Patch List %s is already in use" (the name as its argument) when
// a slot holds that name, 24 for a name that is not a bare patch list name.
int16_t AddPatchListFile(PatchListTable& table, const std::string& path);
// Saves `slot` under the bare file name of `chosenPath` in the patch list
// directory; the slot then carries that name. Message 25 for any other
// name, 46 when another slot holds it.
bool SavePatchListSlotAs(PatchListTable& table, int slot, const std::string& chosenPath,
                         const ProgramDirectories& dirs);
// Frees a slot that a copy or a new list took and that was not saved.
void DropUnsavedSlot(PatchListTable& table, int slot);
// The dialog's "Remove": message 71 (and -1) when it is the only list;
// otherwise the slot is removed with the routing following the lists, and
// the slot to show next (the one before it, or 0) is returned.
int16_t RemovePatchListFromDialog(PatchListTable& table, int slot);
// Every slot in use saved to its file in the patch list directory; false
// when one could not be written (its message shown; the others are saved).
bool UpdatePatchListFiles(PatchListTable& table, const ProgramDirectories& dirs);
// Where a slot's file is written.
std::string PatchListSavePath(const ProgramDirectories& dirs, const std::string& name);

}  // namespace tessera

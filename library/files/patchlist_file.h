// Patch list files (.PLS): a text image of lines ended by CR LF - the tag
// "patc", the instrument name, the prefix, then the 128 program names - and
// loading and saving them into the program's patch list slots.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/patch_list.h"

namespace tessera {

inline constexpr size_t kPatchListImageMax = 6 + 130 * 21;  // every line at its longest

// Where the program's files live: the per-user configuration directory
// (written) and the program's read-only data directory.
struct ProgramDirectories {
  std::string config;
  std::string data;
};

// The image of one list; its size is at most kPatchListImageMax.
std::vector<uint8_t> BuildPatchListImage(const PatchList& list);
// Reads an image into `list` (file name untouched). A wrong tag shows
// message 45 with `name` and leaves `list` as it was. Long lines are cut,
// missing lines read as empty names.
bool ParsePatchListImage(std::span<const uint8_t> image, PatchList& list, std::string_view name);

// A name a slot can hold and a definitions file may name: a bare file name
// of at most 12 characters ending in ".PLS" (any case), no directory part,
// no "..".
bool IsBarePatchListName(std::string_view name);
// The path of `name` in the configuration directory, else in the data
// directory, matched without case; empty when neither holds it.
std::string FindProgramFile(const ProgramDirectories& dirs, std::string_view name);

// Loads the file at `path` into `slot`, which then carries its file name.
// With `refuseInstalled`, a name that another slot already holds is refused
// with message 46 (the patch list dialog's rule). Reports 24 for a missing,
// short or unusable name, 45 for a wrong tag; on failure nothing changes.
bool LoadPatchListFile(const std::string& path, PatchListTable& table, int slot,
                       bool refuseInstalled = false);
// Saves `slot` to `path`; on success the slot carries the saved file name.
// Message 25 when the file cannot be written (the old file is kept).
bool SavePatchListFile(const std::string& path, PatchListTable& table, int slot);

// Loads every slot by its file name from the program's directories. A slot
// whose name is not a bare patch list name or whose file does not load is
// emptied; then the empty slots are removed (routing follows the lists).
void LoadPatchListSlots(PatchListTable& table, const ProgramDirectories& dirs);

}  // namespace tessera

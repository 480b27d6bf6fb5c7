// Definitions files (.DEF, 1,895 bytes, tag "defi"): the MIDI set-up. The
// parser limits every value to what its dialog could have produced; the
// song's share (timebase, song start, frame rate, locators, copy-as-parents)
// is applied to the song, the patch list names and routing to the slots.
// The stored port names stay in the record as read: matching them against
// the current ports is the engine's (MatchDefinitionPorts).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "files/patchlist_file.h"
#include "model/definitions.h"
#include "model/patch_list.h"
#include "model/song.h"

namespace tessera {

inline constexpr size_t kDefinitionsFileSize = 1895;

std::vector<uint8_t> BuildDefinitionsImage(const Definitions& definitions);
// A short image or a wrong tag shows message 28 with `name` and leaves
// `definitions` as it was.
bool ParseDefinitionsImage(std::span<const uint8_t> image, Definitions& definitions,
                           std::string_view name);
// Brings every value into the range its dialog allows.
void LimitDefinitions(Definitions& definitions);

// The song's values and the slots' names and routing, copied into the
// definitions before they are saved. The port names are the engine's to fill.
void GatherDefinitions(const Song& song, const PatchListTable& patchLists,
                       Definitions& definitions);
// Sets the song's timebase (without rescaling the song) and rebuilds the bar
// lengths; also the song start, frame rate, locators and copy-as-parents.
void ApplyDefinitionsToSong(Song& song, const Definitions& definitions);
// Installs the named patch lists with the stored routing, loading each from
// the program's directories; slots that do not load are dropped.
void ApplyDefinitionPatchLists(PatchListTable& patchLists, const Definitions& definitions,
                               const ProgramDirectories& dirs);

// Loads a file into `definitions`, then applies it to the song and the slots.
// Reports 24 (cannot open), 20 (too large) or 28; on failure nothing changes.
bool LoadDefinitionsFile(const std::string& path, Song& song, Definitions& definitions,
                         PatchListTable& patchLists, const ProgramDirectories& dirs);
// Saves `definitions` with the song's values and the slots gathered into
// it. Message 25 when the file cannot be written; the old file is kept.
bool SaveDefinitionsFile(const std::string& path, const Song& song, Definitions& definitions,
                         const PatchListTable& patchLists);

}  // namespace tessera

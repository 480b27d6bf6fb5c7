// Definitions files (.DEF, 1,895 bytes, tag "defi"): the MIDI set-up. The
// parser limits every value to what its dialog could have produced; the
// song's share (timebase, song start, frame rate, locators, copy-as-parents)
// is applied to the song, the patch list names and routing to the slots,
// and the port names are matched against the current ports by the engine.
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

// Which of the current ports (names "A: device", empty after the last) the
// stored names enable, and the role ports. Output ports match by device
// name (so a port that moved to another letter is found), input ports by
// their whole name; message 41 or 42 once per stored name without a match.
// A role port without a match becomes the first enabled port (0 when none).
struct PortSelection {
  std::array<bool, kPortCount> outputEnabled{};
  std::array<bool, kPortCount> inputEnabled{};
  int16_t metronomePort = 0;
  int16_t mixerPort = 0;
  int16_t syncOutputPort = 0;
  int16_t syncInputPort = 0;
};
PortSelection MatchDefinitionPorts(const Definitions& definitions,
                                   std::span<const std::string> outputNames,
                                   std::span<const std::string> inputNames);

// Loads a file into `definitions`, then applies it to the song and the slots.
// Reports 24 (cannot open), 20 (too large) or 28; on failure nothing changes.
bool LoadDefinitionsFile(const std::string& path, Song& song, Definitions& definitions,
                         PatchListTable& patchLists, const ProgramDirectories& dirs);
// Saves `definitions` with the song's values and the slots gathered into
// it. Message 25 when the file cannot be written; the old file is kept.
bool SaveDefinitionsFile(const std::string& path, const Song& song, Definitions& definitions,
                         const PatchListTable& patchLists);

}  // namespace tessera

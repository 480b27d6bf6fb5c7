// The program's files that hold no song - patterns, drum kits, patch lists,
// definitions and window layouts - read by the same readers as the file
// commands, for `info` (a readable summary) and `dump` (JSON, one form per
// kind). Nothing is applied: no port is opened, no patch list installed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "files/layout_file.h"
#include "forms.h"
#include "load.h"
#include "model/definitions.h"
#include "model/drum_kit.h"
#include "model/patch_list.h"
#include "model/song.h"

namespace tessera::cli {

bool IsProgramFileKind(FileKind kind);

struct ProgramFile {
  FileKind kind = FileKind::Unsupported;
  // A pattern file loads as a new parent into a song of its own.
  std::unique_ptr<Song> song;
  int16_t pattern = -1;
  DrumKit drumKit{};
  PatchList patchList{};
  Definitions definitions;
  WindowLayout layout;
};

// Reads the file as the file command of its kind does; the exit code is
// kExitDone when `file` holds it, else the core's message was reported.
int LoadProgramFile(const std::string& path, const CollectingSink& messages, ProgramFile& file);

// The summary lines of `info` after the file's name, for each kind.
std::string PatternFileSummary(const Song& song, int16_t pattern);
std::string DrumKitFileSummary(const DrumKit& kit);
std::string PatchListFileSummary(const PatchList& list);
std::string DefinitionsFileSummary(const Definitions& definitions);
std::string LayoutFileSummary(const WindowLayout& layout);
std::string ProgramFileSummary(const ProgramFile& file);

// The JSON form of each kind, opening with its "kind"; `dump` adds "messages".
Json PatternFileJson(const Song& song, int16_t pattern);
Json DrumKitFileJson(const DrumKit& kit);
Json PatchListFileJson(const PatchList& list);
Json DefinitionsFileJson(const Definitions& definitions);
Json LayoutFileJson(const WindowLayout& layout);
Json ProgramFileJson(const ProgramFile& file);

int RunProgramFileInfo(const std::string& path, CollectingSink& messages);
int RunProgramFileDump(const std::string& path, CollectingSink& messages);

}  // namespace tessera::cli

/*
 * Turns a path into the parsed contents of one of five file kinds and writes them out as text or
 * JSON. LoadProgramFile picks the kind from the path, reads the whole file into memory and passes
 * the bytes to that kind's parser, which fills only the matching members of ProgramFile. From then
 * on `kind` tells the summary and JSON functions which members to use. The message sink is
 * searched after a failed parse, so it must already be collecting when the load starts.
 */
#include "program_file.h"

#include <cstdio>
#include <vector>

#include "commands.h"
#include "files/definitions_file.h"
#include "files/drumkit_file.h"
#include "files/file_io.h"
#include "files/patchlist_file.h"
#include "files/pattern_file.h"
#include "model/message_ids.h"
#include "model/messages.h"

namespace tessera::cli {
namespace {

// The file commands' read, with its messages, telling apart what the exit
// codes tell apart.
int ReadImage(const std::string& path, std::vector<uint8_t>& image) {
  constexpr size_t kSmallestFile = 14;  // as the file commands: shorter is none of ours
  std::string name = FileNameOf(path);
  FileResult read = ReadWholeFile(path, image);
  // Tested before the general failure, which would report a file too large to hold as an input
  // error instead of a shortage of memory.
  if (read == FileResult::TooLarge) {
    ShowMessage(msg::kUnableToAllocate, {}, MessageIcon::Warning, {name});
    return kExitOutOfMemory;
  }
  if (read != FileResult::Ok) {
    ShowMessage(msg::kCannotOpenFile, {}, MessageIcon::Warning, {name});
    return kExitInputOutput;
  }
  // An empty or 13-byte file was read without error, so it ends as refused, not as an input error;
  // 14 bytes go on to the parser.
  if (image.size() < kSmallestFile) {
    ShowMessage(msg::kCannotOpenFile, {}, MessageIcon::Warning, {name});
    return kExitRefused;
  }
  return kExitDone;
}

// The parsers only say that they failed, so the cause is looked up by message id. The whole sink
// is searched, including messages from before this load.
bool ReportedShortOfMemory(const CollectingSink& messages) {
  for (const CollectedMessage& m : messages.messages)
    if (m.id == msg::kRunningShortOfMemory) return true;
  return false;
}

// The reader of each kind over the whole image; false after its message.
bool ParseImage(std::span<const uint8_t> image, const std::string& name, ProgramFile& file) {
  switch (file.kind) {
    case FileKind::PatternFile:
      // The parser takes the song by reference, so it has to exist first.
      file.song = MakeSong();
      file.pattern = ParsePatternImage(*file.song, image, name);
      // Index 0 is a valid pattern; only a negative one means failure.
      return file.pattern >= 0;
    case FileKind::DrumKitFile:
      InitDrumKit(file.drumKit);
      return ParseDrumImage(image, file.drumKit, name);
    case FileKind::PatchListFile:
      // The slot's 8.3 name rule is the installing's, not the reading's:
      // any file name can be looked at.
      return ParsePatchListImage(image, file.patchList, name);
    case FileKind::DefinitionsFile:
      return ParseDefinitionsImage(image, file.definitions, name);
    case FileKind::LayoutFile:
      return ParseLayoutImage(image, file.layout, name);
    default:
      return false;
  }
}

}  // namespace

// Keep this list in step with the switches in ParseImage, ProgramFileSummary and ProgramFileJson:
// a kind added here alone would pass the check and then fail in ParseImage.
bool IsProgramFileKind(FileKind kind) {
  return kind == FileKind::PatternFile || kind == FileKind::DrumKitFile ||
         kind == FileKind::PatchListFile || kind == FileKind::DefinitionsFile ||
         kind == FileKind::LayoutFile;
}

int LoadProgramFile(const std::string& path, const CollectingSink& messages, ProgramFile& file) {
  file.kind = KindOfFile(path);
  // No message is shown for this case; the caller has only the exit code to go by.
  if (!IsProgramFileKind(file.kind)) return kExitBadArguments;
  std::vector<uint8_t> image;
  int read = ReadImage(path, image);
  if (read != kExitDone) return read;
  if (ParseImage(image, FileNameOf(path), file)) return kExitDone;
  return ReportedShortOfMemory(messages) ? kExitOutOfMemory : kExitRefused;
}

// Needs a file that LoadProgramFile filled with kExitDone. The kind is set before the reading
// starts, so after a failed read a pattern file has its kind but still a null song.
std::string ProgramFileSummary(const ProgramFile& file) {
  switch (file.kind) {
    case FileKind::PatternFile:
      return PatternFileSummary(*file.song, file.pattern);
    case FileKind::DrumKitFile:
      return DrumKitFileSummary(file.drumKit);
    case FileKind::PatchListFile:
      return PatchListFileSummary(file.patchList);
    case FileKind::DefinitionsFile:
      return DefinitionsFileSummary(file.definitions);
    case FileKind::LayoutFile:
      return LayoutFileSummary(file.layout);
    default:
      return {};
  }
}

Json ProgramFileJson(const ProgramFile& file) {
  switch (file.kind) {
    case FileKind::PatternFile:
      return PatternFileJson(*file.song, file.pattern);
    case FileKind::DrumKitFile:
      return DrumKitFileJson(file.drumKit);
    case FileKind::PatchListFile:
      return PatchListFileJson(file.patchList);
    case FileKind::DefinitionsFile:
      return DefinitionsFileJson(file.definitions);
    case FileKind::LayoutFile:
      return LayoutFileJson(file.layout);
    default:
      return Json::object();
  }
}

int RunProgramFileInfo(const std::string& path, CollectingSink& messages) {
  ProgramFile file;
  int loaded = LoadProgramFile(path, messages, file);
  // Nothing has been printed yet, so a failed load leaves no partial summary on stdout.
  if (loaded != kExitDone) return loaded;
  std::printf("File:        %s\n", path.c_str());
  std::fputs(ProgramFileSummary(file).c_str(), stdout);
  std::printf("Warnings: %zu\n", messages.messages.size());
  for (const auto& m : messages.messages) std::printf("  %s\n", m.text.c_str());
  return FinishText();
}

int RunProgramFileDump(const std::string& path, CollectingSink& messages) {
  ProgramFile file;
  int loaded = LoadProgramFile(path, messages, file);
  if (loaded != kExitDone) return loaded;
  Json root = ProgramFileJson(file);
  root["messages"] = MessagesJson(messages);
  return PrintJson(root);
}

}  // namespace tessera::cli

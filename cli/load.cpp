/*
 * Turns a file on disk into a LoadedFile and maps the loaders' results to the tool's exit codes.
 * The extension alone picks the loader: LoadSongFromFile hands song and MIDI files to their own
 * loaders and refuses the other kinds as bad arguments. Callers go by exitCode, not by whether
 * song is set: it is null when the kind is refused or a MIDI file cannot be read, yet it is set
 * after a refused import. The helpers for events and tracks then read a loaded song without
 * changing it.
 */
#include "load.h"

#include <cstdio>
#include <string_view>

#include "commands.h"
#include "files/file_io.h"
#include "files/song_file.h"
#include "model/events.h"
#include "model/message_ids.h"
#include "model/pattern_memory.h"

namespace tessera::cli {
namespace {

// Leaves song null and midi empty, so only exitCode and kind may be used from the result.
LoadedFile Failed(int exitCode, FileKind kind) {
  LoadedFile loaded;
  loaded.exitCode = exitCode;
  loaded.kind = kind;
  return loaded;
}

// Results without a case of their own, such as NotEnoughTracks and NotEnoughPatterns, count as a
// refusal.
int ExitCodeOf(ImportResult result) {
  switch (result) {
    case ImportResult::Done:
      return kExitDone;
    case ImportResult::OutOfMemory:
      return kExitOutOfMemory;
    default:
      return kExitRefused;
  }
}

int ExitCodeOf(LoadOutcome outcome) {
  switch (outcome) {
    case LoadOutcome::Done:
      return kExitDone;
    case LoadOutcome::OutOfMemory:
      return kExitOutOfMemory;
    case LoadOutcome::InputOutput:
      return kExitInputOutput;
    default:
      return kExitRefused;
  }
}

LoadedFile LoadMidiFile(const std::string& path) {
  std::string name = FileNameOf(path);
  std::vector<uint8_t> image;
  LoadOutcome read = LoadOutcome::Done;
  // Returns before a song is made, with the reader's own outcome deciding the exit code.
  if (!ReadFileForCommand(path, image, &read)) return Failed(ExitCodeOf(read), FileKind::MidiFile);
  LoadedFile loaded;
  loaded.kind = FileKind::MidiFile;
  loaded.song = MakeSong();
  MidiImportReport report = ImportMidiFile(*loaded.song, image, true);
  if (report.result == ImportResult::NotEnoughTracks)
    ShowMessage(msg::kNotEnoughTracksToLoad, {}, MessageIcon::Warning, {name});
  if (report.result == ImportResult::NotEnoughPatterns)
    ShowMessage(msg::kNotEnoughPatternsToLoad, {}, MessageIcon::Warning, {name});
  loaded.exitCode = ExitCodeOf(report.result);
  // Whatever the import left in the count is cleared, so a song just loaded starts from zero.
  loaded.song->selection.modifiedCount = 0;
  loaded.midi = report;
  return loaded;
}

LoadedFile LoadSongFileImage(const std::string& path) {
  LoadedFile loaded;
  loaded.kind = FileKind::SongFile;
  loaded.song = MakeSong();
  // Starts as Refused, so the exit code is a failure unless the loader writes another outcome.
  LoadOutcome outcome = LoadOutcome::Refused;
  // No engine runs here, so track ports and stored port names are kept as stored.
  LoadSongFile(*loaded.song, path, false, {}, &outcome);
  loaded.exitCode = ExitCodeOf(outcome);
  return loaded;
}

}  // namespace

void CollectingSink::Show(const MessageReport& report) {
  messages.push_back({report.id, report.text});
  std::fprintf(stderr, "%s\n", report.text.c_str());
}

bool CollectingSink::Ask(const MessageReport& report) {
  messages.push_back({report.id, report.text});
  std::fprintf(stderr, "%s (answered No)\n", report.text.c_str());
  return false;
}

// The views point into the bytes that PatternEvents returned and copy nothing, so they hold only
// while that storage stays in place and unchanged.
std::vector<EventView> PatternEventViews(const Song& song, int16_t pattern) {
  std::vector<EventView> views;
  const uint8_t* events = PatternEvents(song, pattern);
  uint32_t limit = PatternEventsSize(song, pattern);
  // Advances by each event's own size: after events of 8 and 12 bytes, at goes 0, 8, 20. A null
  // events pointer gives an empty list.
  for (uint32_t at = 0; events && at < limit;) {
    uint32_t size = EventSize(events + at, limit - at);
    // A size of zero would never advance the loop, so it ends the walk just as the end marker
    // does.
    if (size == 0 || events[at + 3] == kEndMarker) break;
    views.push_back({events + at, size});
    at += size;
  }
  return views;
}

std::vector<int16_t> UsedTracks(const Song& song) {
  std::vector<int16_t> rows;
  for (int16_t i = 0; i < kTrackCount; ++i)
    if (song.tracks[i].inUse) rows.push_back(i);
  return rows;
}

void Complain(const std::string& text) { std::fprintf(stderr, "tessera-cli: %s\n", text.c_str()); }

FileKind KindOfFile(const std::string& path) {
  struct ExtensionKind {
    std::string_view extension;
    FileKind kind;
  };
  // Every file the program opens, by its upper-case extension.
  static constexpr ExtensionKind kKinds[] = {
      {"SNG", FileKind::SongFile},      {"MID", FileKind::MidiFile},
      {"MIDI", FileKind::MidiFile},     {"RMI", FileKind::MidiFile},
      {"PAT", FileKind::PatternFile},   {"DRM", FileKind::DrumKitFile},
      {"PLS", FileKind::PatchListFile}, {"DEF", FileKind::DefinitionsFile},
      {"WND", FileKind::LayoutFile}};
  // The comparison below is exact, so the table must stay in upper case: "tune.mid" gives "MID"
  // and matches its row.
  std::string ext = UpperExtension(path);
  for (const ExtensionKind& k : kKinds)
    if (ext == k.extension) return k.kind;
  return FileKind::Unsupported;
}

const char* KindName(FileKind kind) {
  // There is no default case, so a compiler that warns about unhandled enumerators will point here
  // when a kind is added.
  switch (kind) {
    case FileKind::MidiFile:
    case FileKind::SongFile:
      return "song";
    case FileKind::PatternFile:
      return "pattern";
    case FileKind::DrumKitFile:
      return "drumKit";
    case FileKind::PatchListFile:
      return "patchList";
    case FileKind::DefinitionsFile:
      return "definitions";
    case FileKind::LayoutFile:
      return "layout";
    case FileKind::Unsupported:
      break;
  }
  return "";
}

LoadedFile LoadSongFromFile(const std::string& path) {
  FileKind kind = KindOfFile(path);
  switch (kind) {
    case FileKind::MidiFile:
      return LoadMidiFile(path);
    case FileKind::SongFile:
      return LoadSongFileImage(path);
    case FileKind::Unsupported:
      Complain("unsupported file type: " + path);
      break;
    default:
      // The program's other files hold no song to play, render or convert.
      Complain("not a song or MIDI file: " + path);
      break;
  }
  // The kind is passed on, so the caller can still tell a pattern file from an unknown extension.
  return Failed(kExitBadArguments, kind);
}

}  // namespace tessera::cli

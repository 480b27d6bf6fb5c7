// Loading a file for the commands by its extension, and the message sink
// that collects what the core reports while printing each text to stderr.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "files/midi_import.h"
#include "model/messages.h"
#include "model/song.h"

namespace tessera::cli {

struct CollectedMessage {
  int id;
  std::string text;
};

// Questions are answered No: the tool never changes anything it was not asked to.
class CollectingSink : public MessageSink {
 public:
  void Show(const MessageReport& report) override;
  bool Ask(const MessageReport& report) override;
  std::vector<CollectedMessage> messages;
};

enum class FileKind {
  MidiFile,
  SongFile,
  PatternFile,
  DrumKitFile,
  PatchListFile,
  DefinitionsFile,
  LayoutFile,
  Unsupported
};
FileKind KindOfFile(const std::string& path);  // by extension, any case
// The "kind" of dump's JSON form: "song" (song and MIDI files), "pattern",
// "drumKit", "patchList", "definitions", "layout"; "" when unsupported.
const char* KindName(FileKind kind);

struct LoadedFile {
  int exitCode = 0;  // kExitDone when `song` holds the file
  FileKind kind = FileKind::Unsupported;
  std::unique_ptr<Song> song;
  std::optional<MidiImportReport> midi;  // for MIDI files
};

// Loads a song or MIDI file into a new song as Open does; other kinds are
// refused as bad arguments.
LoadedFile LoadSongFromFile(const std::string& path);

// One stored event of a pattern (the end marker is not listed).
struct EventView {
  const uint8_t* bytes;
  uint32_t size;
};
std::vector<EventView> PatternEventViews(const Song& song, int16_t pattern);

// The used tracks' rows, in order.
std::vector<int16_t> UsedTracks(const Song& song);

// Prints a complaint of the tool itself (not a message of the core) to stderr.
void Complain(const std::string& text);

}  // namespace tessera::cli

#include "shell/service_links.h"

#include <cstdint>
#include <vector>

#include "files/file_io.h"
#include "files/midi_import.h"
#include "model/message_ids.h"
#include "model/messages.h"
#include "shell/child_window.h"
#include "shell/shell_state.h"
#include "views/track_window.h"

namespace tessera {
namespace {

// The smallest file any of the loaders accepts is 14 bytes.
constexpr size_t kSmallestFile = 14;

// Opens a Standard MIDI File as the song: the song is named after it with
// ".SNG", so that Save Song writes beside it.
bool OpenMidiFile(const std::string& path) {
  std::string name = FileNameOf(path);
  std::vector<uint8_t> image;
  if (ReadWholeFile(path, image) != FileResult::Ok || image.size() < kSmallestFile) {
    ShowMessage(msg::kCannotOpenFile, {}, MessageIcon::Warning, {name});
    return false;
  }
  if (!CloseEventEditors()) return false;
  Song& song = TheSong();
  MidiImportReport report = ImportMidiFile(song, image, true);
  if (report.result == ImportResult::NotEnoughTracks)
    ShowMessage(msg::kNotEnoughTracksToLoad, {}, MessageIcon::Warning, {name});
  else if (report.result == ImportResult::NotEnoughPatterns)
    ShowMessage(msg::kNotEnoughPatternsToLoad, {}, MessageIcon::Warning, {name});
  if (report.result != ImportResult::Done) return false;
  ShellState& shell = Shell();
  shell.midiFileName = name;
  size_t dot = name.rfind('.');
  shell.songFileName = (dot == std::string::npos ? name : name.substr(0, dot)) + ".SNG";
  song.selection.modifiedCount = 0;
  if (TrackWindowView* trackWindow = TrackWindow()) trackWindow->FitZoomToLength(report.songLength);
  RetitleSongWindows();
  RepaintAllWindows();
  return true;
}

}  // namespace

void RegisterViewsAndCommands() { RegisterTrackWindow(); }

void OpenSoundAndMidi() {}

void CloseSoundAndMidi() {}

bool LoadFileQuietly(DefaultFileKind kind, const std::string& path) {
  if (kind == DefaultFileKind::MidiFile) return OpenMidiFile(path);
  return false;
}

bool LoadDefaultPatchLists(const std::vector<std::filesystem::path>&) { return true; }

bool SaveFileQuietly(DefaultFileKind, const std::string&) { return false; }

void ClearUndoAndRedo() {}

bool UndoSnapshotExists() { return false; }

void UndoLastEdit() {}

}  // namespace tessera

// The file commands' flow without their windows: the save-changes question,
// and the generic load and save that move a whole file of any type through
// its format module, choosing it through the file dialog's model. The shell
// fills the hooks (dialog, question, editors, busy window, repaints).
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "files/file_dialog_model.h"
#include "files/layout_file.h"
#include "files/song_file.h"
#include "model/definitions.h"
#include "model/drum_kit.h"
#include "model/patch_list.h"
#include "model/song.h"

namespace tessera {

// A song counts as changed while ModifiedCount is not 0: an Undo after a
// save takes it below 0.
bool SongChanged(const Song& song);
// The name the save-changes question shows: the MIDI file's, else the song
// file's, else "(Untitled)".
std::string SaveChangesName(const CurrentNames& names);
enum class SaveChangesAnswer { Yes, No, Cancel };

struct FileCommandHooks {
  std::function<std::optional<FileDialogChoice>(const FileDialogRequest&)> chooseFile;
  std::function<SaveChangesAnswer(const std::string& name)> askSaveChanges;
  // Writes the open pattern back and closes the event editors; false when
  // it could not be stored (nothing is loaded then).
  std::function<bool()> closeEditors;
  std::function<void()> clearUndo;
  std::function<void()> resetSongPosition;
  std::function<void(const std::string& text)> openBusy;
  std::function<void()> closeBusy;
  std::function<void(bool on)> waitCursor;
  // After a type's file was loaded: the windows that show it are updated.
  std::function<void(int16_t type)> loaded;
  // Before New empties the song: the notepad window closes.
  std::function<void()> closeNotepad;
  // The current names changed: the windows that show them are retitled.
  std::function<void()> namesChanged;
  std::function<PortNameList()> portNames;
  // Before the layout is saved: the windows' places and options.
  std::function<void(WindowLayout& layout)> gatherLayout;
  // Before the definitions are saved: the engine's settings and ports.
  std::function<void(Definitions& definitions)> gatherDefinitions;
};

struct FileSession {
  Song* song = nullptr;
  DrumKit* drumKit = nullptr;
  Definitions* definitions = nullptr;
  PatchListTable* patchLists = nullptr;
  WindowLayout* layout = nullptr;
  // The program's directories: the per-user configuration (written) and
  // the read-only data; patch lists are looked up in both, in that order.
  std::string configDirectory;
  std::string dataDirectory;
  CurrentNames names;
  int16_t currentType = kSongType;  // shared by the dialog and the routines
  int16_t patchListSlot = 0;        // the slot a .PLS load or save concerns
  bool songOpen = true;             // 0 while Merge Song runs
  bool midiOpen = true;             // 0 while Merge MIDI File runs
  int midiFormat = 1;
  FileCommandHooks hooks;
};

enum class SaveKind { CurrentName = 3, Preset = 4, SaveAs = 5 };

// Loads a file of the current type; with the dialog the user chooses it
// (and may be asked to save changes first), without it the current name is
// loaded. True when the file was loaded.
bool LoadFile(FileSession& session, bool withDialog);
// Saves the current type's data under the current name (kind 3), through the
// dialog preset with it (4) or with the wildcard (5).
bool SaveFile(FileSession& session, bool withDialog, SaveKind kind);
// The load and save of one named file, without dialog or question.
bool LoadFileOfType(FileSession& session, int16_t type, const std::string& path);
bool SaveFileOfType(FileSession& session, int16_t type, const std::string& path);
// Continue (true) or not: asks while the song is changed; Yes saves the MIDI
// file through Save... when there is one, else the song through Save Song.
bool AskToSaveChanges(FileSession& session);
// Loads every patch list slot by its file name from the program's
// directories; a slot that does not load is dropped.
void LoadSessionPatchLists(FileSession& session);

// The File menu's commands.
bool NewSongCommand(FileSession& session);
bool OpenCommand(FileSession& session);
// A song or MIDI file named from outside the program (a second start hands
// it over): what Open does once its dialog chose the file - nothing while
// the song plays or a merge runs, the save-changes question while the song
// is changed, then the load.
bool OpenNamedFile(FileSession& session, int16_t type, const std::string& path);
bool SaveSongCommand(FileSession& session);
// Save... (Preset) and Save As... (SaveAs) of the current type.
bool SaveCommand(FileSession& session, SaveKind kind);
bool MergeCommand(FileSession& session, int16_t type);  // kSongType or kMidiType
bool DeleteFileCommand(FileSession& session);

}  // namespace tessera

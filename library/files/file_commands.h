// The file commands without their windows: the seven file types with their
// wildcards and default extensions, the current file names (kept with their
// full paths), the types each dialog mode offers, how the file dialog reads a
// typed name, the save-changes question, and the generic load and save that
// move a whole file of any type through its format module. The shell fills
// the hooks (dialog, question, editors, busy window, repaints).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/layout_file.h"
#include "files/song_file.h"
#include "model/definitions.h"
#include "model/drum_kit.h"
#include "model/patch_list.h"
#include "model/song.h"

namespace tessera {

// The type codes double as the dialog's radio button ids.
enum FileType : int16_t {
  kSongType = 411,
  kPatternType = 412,
  kDrumKitType = 413,
  kPatchListType = 414,
  kMidiType = 415,
  kDefinitionsType = 416,
  kLayoutType = 417,
};
inline constexpr int16_t kFirstFileType = kSongType;
inline constexpr int kFileTypeCount = 7;

struct FileTypeInfo {
  int16_t type;
  const char* radioText;  // ".&SNG (Song)"
  const char* wildcard;   // "*.SNG"
  const char* extension;  // "SNG", the default extension
};
bool IsFileType(int type);
// The song's entry for a code that is not a type.
const FileTypeInfo& TypeInfo(int type);
const std::array<FileTypeInfo, kFileTypeCount>& FileTypes();

enum class DialogMode { Open, MergeSong, MergeMidi, PatchList, Delete, Save, SavePatchList };
// Which of the seven radios are enabled, in type order.
using TypeSet = std::array<bool, kFileTypeCount>;
TypeSet EnabledTypes(DialogMode mode);
bool TypeEnabled(const TypeSet& enabled, int type);
bool IsSaveMode(DialogMode mode);
bool IsMergeMode(DialogMode mode);
const char* DialogCaption(DialogMode mode);  // "Open File", "Merge File", ...
const char* DialogOkText(DialogMode mode);   // "Open", "Merge", ...
inline constexpr int kDialogNameLength = 80;

// The current name of each type, a full path once a file was loaded or saved
// (the defaults are bare names). Titles show only the file name.
struct CurrentNames {
  std::string song;
  std::string midi;
  std::string notepad;
  std::string pattern;
  std::string drumKit = "GM.DRM";
  std::string patchList;
  std::string definitions = "DEFAULT.DEF";
  std::string layout = "DEFAULT.WND";
};
std::string& NameOfType(CurrentNames& names, int type);
const std::string& NameOfType(const CurrentNames& names, int type);
// The file name part of a kept path; "" for "".
std::string DisplayName(const std::string& path);
// A MIDI file's song name: the same directory and name with ".SNG" in place
// of its extension ("tune.mid" gives "tune.SNG").
std::string SongNameForMidiFile(const std::string& midiPath);

// A song counts as changed while ModifiedCount is not 0: an Undo after a
// save takes it below 0.
bool SongChanged(const Song& song);
// The name the save-changes question shows: the MIDI file's, else the song
// file's, else "(Untitled)".
std::string SaveChangesName(const CurrentNames& names);
enum class SaveChangesAnswer { Yes, No, Cancel };

// Case-insensitive, with * and ?.
bool MatchesWildcard(std::string_view name, std::string_view pattern);
// The regular files of `directory` matching `pattern`, by name without case.
std::vector<std::string> ListMatchingFiles(const std::string& directory,
                                           const std::string& pattern);
// The files a dialog of `type` lists for `wildcard`: those matching it, and
// with the MIDI type's own wildcard also the other MIDI file names (.MIDI,
// .RMI), which open as MIDI files too.
std::vector<std::string> ListDialogFiles(const std::string& directory, const std::string& wildcard,
                                         int16_t type);
// ".." (unless at the root), then the subdirectories, visible ones first.
std::vector<std::string> ListSubdirectories(const std::string& directory);

// What the dialog's OK makes of the typed text, relative to its directory.
enum class DialogEntryKind { Wildcard, Directory, File, Invalid };
struct DialogEntry {
  DialogEntryKind kind = DialogEntryKind::Invalid;
  std::string directory;  // Wildcard and Directory: the new directory
  std::string pattern;    // Wildcard: the new wildcard
  std::string path;       // File: the full path as typed
};
// A text ending in "/" gets the wildcard appended; a text with * or ? is a
// directory and wildcard (Invalid when that directory does not exist); a
// directory's name changes to it; anything else names a file.
DialogEntry InterpretDialogText(const std::string& directory, const std::string& text,
                                const std::string& wildcard);
// Open modes: the file as typed, else with the type's extension appended
// (found without regard to case); empty when neither exists.
std::string ResolveOpenFile(const std::string& path, const std::string& extension);
// Save mode: the type's extension in place of the name's own (kept as typed
// when it already is that extension in another case).
std::string WithTypeExtension(const std::string& path, const std::string& extension);
bool CanCreateFile(const std::string& path);

struct FileDialogRequest {
  DialogMode mode = DialogMode::Open;
  int16_t type = kSongType;
  TypeSet enabled{};
  std::string preset;  // a kept path (its directory and name) or a wildcard
};
struct FileDialogChoice {
  std::string path;  // absolute
  int16_t type = kSongType;
  bool exists = false;  // save mode: the chosen file is there already
};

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

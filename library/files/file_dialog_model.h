// The file dialog's model, without its window: the seven file types with
// their wildcards and default extensions, the current file names (kept with
// their full paths), the types each dialog mode offers, the directory
// listings, and how the dialog reads a typed name. The load and save flow
// that asks it for a file is file_session.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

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
// The absolute path without "." and ".." parts, as the dialog shows it.
std::string NormalPath(const std::filesystem::path& path);
bool IsDirectory(const std::filesystem::path& path);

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

}  // namespace tessera

/*
 * Carries out the file commands on a FileSession, which holds the song and other data, the current
 * names, the shared current type and the hooks to the windows. A command settles the type, lets
 * LoadFile or SaveFile pick the path, with or without the dialog, and these hand it to
 * LoadFileOfType or SaveFileOfType, which call the format's module and then update names and
 * windows. Questions about unsaved changes and replaced files are asked before that last step,
 * since the two routines ask nothing. The songOpen and midiOpen flags turn a load into a merge
 * while they are false.
 */
#include "files/file_commands.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "files/definitions_file.h"
#include "files/drumkit_file.h"
#include "files/file_io.h"
#include "files/midi_export.h"
#include "files/midi_import.h"
#include "files/patchlist_file.h"
#include "files/pattern_file.h"
#include "model/definitions.h"
#include "model/message_ids.h"
#include "model/messages.h"
#include "model/play_change.h"

namespace tessera {
namespace fs = std::filesystem;
namespace {

// The rows must stay in the order of the type codes: TypeInfo finds a row by subtracting 411, so
// code 415 reads row 4, the MIDI entry.
constexpr std::array<FileTypeInfo, kFileTypeCount> kTypes{{
    {kSongType, ".&SNG (Song)", "*.SNG", "SNG"},
    {kPatternType, ".&PAT (Pattern)", "*.PAT", "PAT"},
    {kDrumKitType, ".D&RM (Drum Kit)", "*.DRM", "DRM"},
    {kPatchListType, ".P&LS (Patch List)", "*.PLS", "PLS"},
    {kMidiType, ".&MID (MIDI File)", "*.MID", "MID"},
    {kDefinitionsType, ".D&EF (Definitions)", "*.DEF", "DEF"},
    {kLayoutType, ".&WND (Window Layout)", "*.WND", "WND"},
}};

// The smallest file any format accepts is 14 bytes.
constexpr size_t kSmallestFile = 14;

std::string Upper(std::string_view text) {
  std::string out(text);
  // The cast matters because toupper is undefined for negative values, which a plain char can hold
  // for bytes above 127.
  for (char& c : out) c = char(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// The error_code overload makes an unreadable or missing path count as "no" instead of throwing;
// IsDirectory below does the same.
bool IsRegularFile(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

bool IsDirectory(const fs::path& path) {
  std::error_code error;
  return !path.empty() && fs::is_directory(path, error);
}

// Normal form without a trailing separator (the root keeps its own).
std::string NormalPath(const fs::path& path) {
  // Normalizing works on the text alone and can leave a final separator: "/a/b/../c/" becomes
  // "/a/c/" and then "/a/c".
  std::string text = path.lexically_normal().string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

// The entry of `directory` named `name` without regard to case; the exact
// spelling first, then the first in name order.
fs::path FindIgnoringCase(const fs::path& directory, const std::string& name) {
  if (IsRegularFile(directory / name)) return directory / name;
  std::string wanted = Upper(name);
  fs::path found;
  std::error_code error;
  for (fs::directory_iterator it(directory, error), end; !error && it != end; it.increment(error)) {
    std::string candidate = it->path().filename().string();
    if (Upper(candidate) != wanted || !IsRegularFile(it->path())) continue;
    // Directory order is unspecified, so the smallest name wins to make the result repeatable. For
    // "tune.sng" with "Tune.SNG" and "TUNE.SNG" present, "TUNE.SNG" is taken, since 'U' sorts
    // before 'u'.
    if (found.empty() || candidate < found.filename().string()) found = it->path();
  }
  return found;
}

// Names that differ only in case fall back to a byte comparison, which gives them a fixed order in
// the lists.
bool LessIgnoringCase(const std::string& a, const std::string& b) {
  std::string ua = Upper(a), ub = Upper(b);
  return ua != ub ? ua < ub : a < b;
}

template <typename Hook, typename... Args>
void Call(const Hook& hook, Args&&... args) {
  // Hooks are optional, and calling an empty std::function would throw. Hooks whose answer decides
  // whether a command goes on are tested by the callers instead.
  if (hook) hook(std::forward<Args>(args)...);
}

PortNameList PortNames(const FileSession& session) {
  return session.hooks.portNames ? session.hooks.portNames() : PortNameList{};
}

// These types put patterns into the song, so loading one requires closed editors, a cleared undo
// list and a reset song position.
bool ChangesPatterns(int16_t type) {
  return type == kSongType || type == kPatternType || type == kMidiType;
}

// The pattern a .PAT save writes: the current pattern when it is selected
// and in use, else the first selected one; -1 without a selection.
int16_t PatternToSave(const Song& song) {
  const SelectionState& sel = song.selection;
  if (sel.selectedPatterns[0] < 0) return -1;
  int16_t current = sel.currentPattern;
  if (current >= 0 && current < kPatternCount && song.patterns[size_t(current)].inUse &&
      song.patterns[size_t(current)].selected)
    return current;
  return sel.selectedPatterns[0];
}

// True means the save must stop, and the user has already been told why.
bool RefuseWithoutPattern(const Song& song) {
  if (PatternToSave(song) >= 0) return false;
  ShowMessage(msg::kSelectPattern, "Save Pattern", MessageIcon::Warning);
  return true;
}

bool SamePath(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return false;
  std::error_code error;
  // This catches two spellings or links that lead to one file. It fails when a file does not
  // exist, and the normalized absolute paths are compared instead.
  if (fs::equivalent(a, b, error)) return true;
  return NormalPath(fs::absolute(a, error)) == NormalPath(fs::absolute(b, error));
}

// With midiOpen set the import replaces the song and takes over the names; with it cleared the
// file is merged and the names stay.
bool ImportMidi(FileSession& session, const std::string& path) {
  std::vector<std::string> name{DisplayName(path)};
  std::vector<uint8_t> image;
  FileResult read = ReadWholeFile(path, image);
  if (read == FileResult::TooLarge) {
    ShowMessage(msg::kUnableToAllocate, {}, MessageIcon::Warning, name);
    return false;
  }
  // A file under 14 bytes is reported like one that cannot be opened, before the importer sees it.
  if (read != FileResult::Ok || image.size() < kSmallestFile) {
    ShowMessage(msg::kCannotOpenFile, {}, MessageIcon::Warning, name);
    return false;
  }
  Song& song = *session.song;
  MidiImportReport report = ImportMidiFile(song, image, session.midiOpen);
  if (report.result == ImportResult::NotEnoughTracks)
    ShowMessage(msg::kNotEnoughTracksToLoad, {}, MessageIcon::Warning, name);
  else if (report.result == ImportResult::NotEnoughPatterns)
    ShowMessage(msg::kNotEnoughPatternsToLoad, {}, MessageIcon::Warning, name);
  if (report.result != ImportResult::Done) return false;
  // After a plain open the song matches its file, so it counts as unchanged. A merge alters the
  // song in memory and adds a change, while the names still point to the files used before.
  if (session.midiOpen) {
    session.names.midi = path;
    session.names.song = SongNameForMidiFile(path);
    session.names.notepad = session.names.song;
    song.selection.modifiedCount = 0;
  } else {
    ++song.selection.modifiedCount;
  }
  return true;
}

// A default's bare name is saved in the configuration directory, never
// wherever the process happens to run.
std::string PlaceOfBareName(const FileSession& session, int16_t type, const std::string& name) {
  // Absolute paths and empty names pass through. With "/cfg" as the configuration directory,
  // "GM.DRM" becomes "/cfg/GM.DRM". A bare name of another type, or a missing configuration
  // directory, yields an empty path, which SaveFileOfType refuses.
  if (name.empty() || fs::path(name).is_absolute()) return name;
  bool programFile = type == kDrumKitType || type == kPatchListType || type == kDefinitionsType ||
                     type == kLayoutType;
  if (!programFile || session.configDirectory.empty()) return {};
  return (fs::path(session.configDirectory) / name).string();
}

}  // namespace

bool IsFileType(int type) {
  return type >= kFirstFileType && type < kFirstFileType + kFileTypeCount;
}

const FileTypeInfo& TypeInfo(int type) {
  // Unknown codes fall back to row 0, so the returned reference is valid for any argument.
  return kTypes[IsFileType(type) ? size_t(type - kFirstFileType) : 0];
}

const std::array<FileTypeInfo, kFileTypeCount>& FileTypes() { return kTypes; }

TypeSet EnabledTypes(DialogMode mode) {
  TypeSet set{};
  auto enable = [&set](int16_t type) { set[size_t(type - kFirstFileType)] = true; };
  switch (mode) {
    case DialogMode::Open:
    case DialogMode::Save:
      // Patch lists are left out here because they have dialog modes of their own for loading and
      // saving.
      for (const FileTypeInfo& t : kTypes)
        if (t.type != kPatchListType) enable(t.type);
      break;
    case DialogMode::MergeSong:
      enable(kSongType);
      break;
    case DialogMode::MergeMidi:
      enable(kMidiType);
      break;
    case DialogMode::PatchList:
    case DialogMode::SavePatchList:
      enable(kPatchListType);
      break;
    case DialogMode::Delete:
      set.fill(true);
      break;
  }
  return set;
}

bool TypeEnabled(const TypeSet& enabled, int type) {
  // The range test guards the index, so a code that is no file type is simply not enabled.
  return IsFileType(type) && enabled[size_t(type - kFirstFileType)];
}

bool IsSaveMode(DialogMode mode) {
  return mode == DialogMode::Save || mode == DialogMode::SavePatchList;
}

bool IsMergeMode(DialogMode mode) {
  return mode == DialogMode::MergeSong || mode == DialogMode::MergeMidi;
}

const char* DialogCaption(DialogMode mode) {
  if (IsSaveMode(mode)) return "Save File";
  if (IsMergeMode(mode)) return "Merge File";
  return mode == DialogMode::Delete ? "Delete File" : "Open File";
}

const char* DialogOkText(DialogMode mode) {
  if (IsSaveMode(mode)) return "Save";
  if (IsMergeMode(mode)) return "Merge";
  return mode == DialogMode::Delete ? "Delete" : "Open";
}

// The returned reference lets callers read or replace a name in place. Codes without a case share
// the song's name, and the notepad's name cannot be reached through here.
std::string& NameOfType(CurrentNames& names, int type) {
  switch (type) {
    case kPatternType:
      return names.pattern;
    case kDrumKitType:
      return names.drumKit;
    case kPatchListType:
      return names.patchList;
    case kMidiType:
      return names.midi;
    case kDefinitionsType:
      return names.definitions;
    case kLayoutType:
      return names.layout;
    default:
      return names.song;
  }
}

const std::string& NameOfType(const CurrentNames& names, int type) {
  // The cast lets both overloads share one switch; nothing is written, and the result is const
  // again.
  return NameOfType(const_cast<CurrentNames&>(names), type);
}

std::string DisplayName(const std::string& path) { return fs::path(path).filename().string(); }

std::string SongNameForMidiFile(const std::string& midiPath) {
  fs::path path(midiPath);
  std::string name = path.filename().string();
  size_t dot = name.rfind('.');
  // A dot at the very start is part of the name, not an extension: "a.b.mid" gives "a.b.SNG", but
  // ".mid" gives ".mid.SNG".
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  name += ".SNG";
  return path.has_parent_path() ? (path.parent_path() / name).string() : name;
}

bool SongChanged(const Song& song) { return song.selection.modifiedCount != 0; }

// The MIDI name goes first because an imported song has both names set. AskToSaveChanges tests in
// the same order, so the question names the file that Yes will save.
std::string SaveChangesName(const CurrentNames& names) {
  if (!names.midi.empty()) return DisplayName(names.midi);
  if (!names.song.empty()) return DisplayName(names.song);
  return "(Untitled)";
}

bool MatchesWildcard(std::string_view name, std::string_view pattern) {
  // Greedy match with one backtrack point: the last star seen.
  size_t n = 0, p = 0, starAt = std::string_view::npos, resume = 0;
  auto same = [](char a, char b) {
    return std::toupper(static_cast<unsigned char>(a)) ==
           std::toupper(static_cast<unsigned char>(b));
  };
  // Traced with "AAB" and "*AB": the star first stands for nothing, 'A' matches, then 'B' meets
  // the second 'A' and fails. The star now takes one character, matching resumes at the second
  // 'A', and "AB" fits.
  while (n < name.size()) {
    if (p < pattern.size() &&
        (pattern[p] == '?' || (pattern[p] != '*' && same(pattern[p], name[n])))) {
      ++n;
      ++p;
    } else if (p < pattern.size() && pattern[p] == '*') {
      // A star starts out empty; where it stands and where the name was are remembered for a later
      // retry. A newer star replaces an older one, which need not be tried again.
      starAt = p++;
      resume = n;
    } else if (starAt != std::string_view::npos) {
      p = starAt + 1;
      // The star swallows one more character, and the pattern restarts just after it.
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // The name is used up, so whatever pattern remains after trailing stars must be empty: "AB" does
  // not match "AB?".
  return p == pattern.size();
}

std::vector<std::string> ListMatchingFiles(const std::string& directory,
                                           const std::string& pattern) {
  std::vector<std::string> names;
  std::error_code error;
  // A directory that cannot be opened gives an empty list, and an error on the way ends the list
  // with the names found so far.
  for (fs::directory_iterator it(directory, error), end; !error && it != end; it.increment(error)) {
    std::string name = it->path().filename().string();
    if (MatchesWildcard(name, pattern) && IsRegularFile(it->path())) names.push_back(name);
  }
  std::sort(names.begin(), names.end(), LessIgnoringCase);
  return names;
}

std::vector<std::string> ListDialogFiles(const std::string& directory, const std::string& wildcard,
                                         int16_t type) {
  std::vector<std::string> names = ListMatchingFiles(directory, wildcard);
  // The comparison ignores case, so a typed "*.mid" also brings in the other endings, while
  // "A*.MID" lists just its own matches. The three wildcards cannot match the same name, so no
  // file is listed twice.
  if (type != kMidiType || Upper(wildcard) != TypeInfo(kMidiType).wildcard) return names;
  for (const char* other : {"*.MIDI", "*.RMI"})
    for (std::string& name : ListMatchingFiles(directory, other)) names.push_back(std::move(name));
  std::sort(names.begin(), names.end(), LessIgnoringCase);
  return names;
}

std::vector<std::string> ListSubdirectories(const std::string& directory) {
  std::vector<std::string> visible, hidden;
  std::error_code error;
  for (fs::directory_iterator it(directory, error), end; !error && it != end; it.increment(error)) {
    if (!IsDirectory(it->path())) continue;
    std::string name = it->path().filename().string();
    (name[0] == '.' ? hidden : visible).push_back(name);
  }
  std::sort(visible.begin(), visible.end(), LessIgnoringCase);
  std::sort(hidden.begin(), hidden.end(), LessIgnoringCase);
  std::vector<std::string> all;
  // The iterator does not deliver "..", so it is added by hand; the root has no parent to go to.
  if (NormalPath(directory) != "/") all.push_back("..");
  all.insert(all.end(), visible.begin(), visible.end());
  all.insert(all.end(), hidden.begin(), hidden.end());
  return all;
}

// The typed text is first turned into a full path, then tried as a wildcard, as a directory and
// finally as a file. The entry starts out Invalid, so an early return without a kind rejects the
// text.
DialogEntry InterpretDialogText(const std::string& directory, const std::string& text,
                                const std::string& wildcard) {
  size_t first = text.find_first_not_of(" \t");
  size_t last = text.find_last_not_of(" \t");
  std::string typed =
      first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
  DialogEntry entry;
  // Blank text keeps the present directory and lists it again with the given wildcard.
  if (typed.empty()) {
    entry.kind = IsDirectory(directory) ? DialogEntryKind::Wildcard : DialogEntryKind::Invalid;
    entry.directory = NormalPath(directory);
    entry.pattern = wildcard;
    return entry;
  }
  fs::path path;
  const char* home = std::getenv("HOME");
  if (typed[0] == '/') {
    path = typed;
  } else if ((typed == "~" || typed.rfind("~/", 0) == 0) && home && *home) {
    // The "~/" is cut off whole, because appending a path that begins with "/" would replace the
    // home directory. With home "/h", "~/x" gives "/h/x". Without HOME the tilde is taken as an
    // ordinary name in the directory.
    path = fs::path(home) / typed.substr(typed.size() > 1 ? 2 : 1);
  } else {
    path = fs::path(directory) / typed;
  }
  if (typed.back() == '/') path /= wildcard;
  std::string name = path.filename().string();
  if (name.find_first_of("*?") != std::string::npos) {
    fs::path parent = path.parent_path();
    if (!IsDirectory(parent)) return entry;
    entry.kind = DialogEntryKind::Wildcard;
    entry.directory = NormalPath(parent);
    entry.pattern = name;
    return entry;
  }
  // This comes after the wildcard test, so a directory whose name holds * or ? is not entered by
  // typing that name.
  if (IsDirectory(path)) {
    entry.kind = DialogEntryKind::Directory;
    entry.directory = NormalPath(path);
    return entry;
  }
  // Existence is not checked here; a name for a new file must get through when saving.
  entry.kind = DialogEntryKind::File;
  entry.path = NormalPath(path);
  return entry;
}

std::string ResolveOpenFile(const std::string& path, const std::string& extension) {
  fs::path typed(path);
  fs::path directory = typed.parent_path();
  std::string name = typed.filename().string();
  if (name.empty()) return {};
  // For "tune" and "SNG" the candidates are "tune" and then "tune.SNG". Both are looked up without
  // regard to case, so a file without extension wins over one with it.
  for (const std::string& candidate : {name, name + "." + extension}) {
    fs::path found = FindIgnoringCase(directory, candidate);
    if (!found.empty()) return found.string();
  }
  return {};
}

std::string WithTypeExtension(const std::string& path, const std::string& extension) {
  fs::path typed(path);
  std::string name = typed.filename().string();
  size_t dot = name.rfind('.');
  // With "SNG", "tune.mid" and "tune" both become "tune.SNG", while "tune.sng" comes back
  // unchanged.
  if (dot != std::string::npos && dot > 0) {
    if (Upper(name.substr(dot + 1)) == Upper(extension)) return path;
    name.erase(dot);
  }
  name += "." + extension;
  return typed.has_parent_path() ? (typed.parent_path() / name).string() : name;
}

bool CanCreateFile(const std::string& path) {
  fs::path target(path);
  // A path ending in a separator has no file name, and a directory cannot be replaced by a file.
  if (target.filename().empty() || IsDirectory(target)) return false;
  fs::path directory = target.has_parent_path() ? target.parent_path() : fs::path(".");
  // Adding an entry to a directory takes both write and search permission on it.
  return IsDirectory(directory) && ::access(directory.c_str(), W_OK | X_OK) == 0;
}

// The steps keep a fixed order: close the editors, show the busy window, load, take over the name,
// then tell the windows. Names and follow-up hooks are touched just when the load succeeded, while
// the busy window and wait cursor are ended either way.
bool LoadFileOfType(FileSession& session, int16_t type, const std::string& path) {
  if (!IsFileType(type) || path.empty()) return false;
  Song& song = *session.song;
  FileCommandHooks& hooks = session.hooks;
  // The open pattern is written back first: a load must not replace the
  // patterns under an editor's working copy.
  if (ChangesPatterns(type) && hooks.closeEditors && !hooks.closeEditors()) return false;
  Call(hooks.openBusy, FormatMessage(msg::kReadingFile, {DisplayName(path)}));
  if (ChangesPatterns(type)) Call(hooks.waitCursor, true);
  bool loaded = false;
  switch (type) {
    case kSongType:
      loaded = LoadSongFile(song, path, !session.songOpen, PortNames(session));
      // A merged song file does not become the current file. A song that was opened does, and the
      // MIDI name is cleared so that later saves and questions refer to the song file.
      if (loaded && session.songOpen) {
        session.names.song = path;
        session.names.midi.clear();
        session.names.notepad = path;
      }
      break;
    case kPatternType:
      // A negative result means that no pattern was loaded.
      loaded = LoadPatternFile(path, song) >= 0;
      if (loaded) session.names.pattern = path;
      break;
    case kDrumKitType:
      loaded = LoadDrumKitFile(path, *session.drumKit);
      if (loaded) session.names.drumKit = path;
      break;
    case kPatchListType:
      loaded = LoadPatchListFile(path, *session.patchLists, session.patchListSlot, true);
      if (loaded) session.names.patchList = path;
      break;
    case kMidiType:
      loaded = ImportMidi(session, path);
      break;
    case kDefinitionsType:
      loaded = LoadDefinitionsFile(path, song, *session.definitions, *session.patchLists,
                                   {session.configDirectory, session.dataDirectory});
      if (loaded) session.names.definitions = path;
      break;
    case kLayoutType:
      loaded = LoadLayoutFile(path, *session.layout);
      if (loaded) session.names.layout = path;
      break;
  }
  if (ChangesPatterns(type)) Call(hooks.waitCursor, false);
  if (loaded) {
    // Undo snapshots name patterns of the song that was there before.
    if (ChangesPatterns(type)) Call(hooks.clearUndo);
    if (ChangesPatterns(type) || type == kDefinitionsType) Call(hooks.resetSongPosition);
    // Titles are refreshed before the windows are told about the new data, so a handler of
    // `loaded` already finds the new names.
    Call(hooks.namesChanged);
    Call(hooks.loaded, type);
  }
  Call(hooks.closeBusy);
  return loaded;
}

// The name is taken over after a successful write, so a failed save leaves the session pointing at
// the former file.
bool SaveFileOfType(FileSession& session, int16_t type, const std::string& path) {
  if (!IsFileType(type) || path.empty()) return false;
  Song& song = *session.song;
  // Refusing before the busy window opens means there is none to close on this path.
  if (type == kPatternType && RefuseWithoutPattern(song)) return false;
  FileCommandHooks& hooks = session.hooks;
  Call(hooks.openBusy, FormatMessage(msg::kWritingFile, {DisplayName(path)}));
  bool saved = false;
  switch (type) {
    case kSongType:
      saved = SaveSongFile(song, path, PortNames(session));
      if (saved) session.names.song = session.names.notepad = path;
      break;
    case kPatternType:
      saved = SavePatternFile(path, song, PatternToSave(song));
      break;
    case kDrumKitType:
      saved = SaveDrumKitFile(path, *session.drumKit);
      break;
    case kPatchListType:
      saved = SavePatchListFile(path, *session.patchLists, session.patchListSlot);
      break;
    case kMidiType: {
      // A MIDI file is saved as a Standard MIDI File, never into a RIFF one's name.
      std::string target = UpperExtension(path) == "RMI" ? WithTypeExtension(path, "MID") : path;
      // Saving to "a.rmi" writes "a.MID", and the names record that target rather than the path
      // passed in.
      saved = SaveMidiFile(song, target, session.midiFormat);
      if (saved) session.names.midi = session.names.notepad = target;
      break;
    }
    case kDefinitionsType:
      // The hook fills in the live settings right before the write; without it the values already
      // in the session are saved. The layout below works the same way.
      Call(hooks.gatherDefinitions, *session.definitions);
      saved = SaveDefinitionsFile(path, song, *session.definitions, *session.patchLists);
      break;
    case kLayoutType:
      Call(hooks.gatherLayout, *session.layout);
      saved = SaveLayoutFile(path, *session.layout);
      break;
  }
  if (saved) {
    // Song and MIDI names were set in their cases, together with the notepad's. The MIDI one must
    // not be overwritten here, as its target can differ from `path`.
    if (type != kSongType && type != kMidiType) NameOfType(session.names, type) = path;
    Call(hooks.namesChanged);
  }
  Call(hooks.closeBusy);
  return saved;
}

bool LoadFile(FileSession& session, bool withDialog) {
  int16_t type = session.currentType;
  if (!withDialog) return LoadFileOfType(session, type, NameOfType(session.names, type));
  // The merge flags are tested before the type, so a running merge decides the dialog mode
  // whatever the current type is.
  DialogMode mode = !session.songOpen        ? DialogMode::MergeSong
                    : !session.midiOpen      ? DialogMode::MergeMidi
                    : type == kPatchListType ? DialogMode::PatchList
                                             : DialogMode::Open;
  if (!session.hooks.chooseFile) return false;
  FileDialogRequest request{mode, type, EnabledTypes(mode), TypeInfo(type).wildcard};
  std::optional<FileDialogChoice> choice = session.hooks.chooseFile(request);
  // The hook's answer is checked against the types offered, so a song merge cannot come back with
  // a MIDI file.
  if (!choice || !TypeEnabled(request.enabled, choice->type)) return false;
  // Merging adds to the song instead of discarding it, so it needs no save-changes question.
  bool replacesSong = (choice->type == kSongType && session.songOpen) ||
                      (choice->type == kMidiType && session.midiOpen);
  if (replacesSong && SongChanged(*session.song) && !AskToSaveChanges(session)) return false;
  // The type is stored after the question, so cancelling leaves the shared type as it was.
  session.currentType = choice->type;
  return LoadFileOfType(session, choice->type, choice->path);
}

// A full path can be saved to directly, while a missing or bare name leads to the dialog when one
// is allowed. Without the dialog, a bare name is placed in the configuration directory where its
// type permits.
bool SaveFile(FileSession& session, bool withDialog, SaveKind kind) {
  int16_t type = session.currentType;
  if (type == kPatternType && RefuseWithoutPattern(*session.song)) return false;
  std::string current = NameOfType(session.names, type);
  bool kept = !current.empty() && fs::path(current).is_absolute();
  if (!withDialog)
    return SaveFileOfType(session, type, kept ? current : PlaceOfBareName(session, type, current));
  if (kind == SaveKind::CurrentName && kept) return SaveFileOfType(session, type, current);

  DialogMode mode = type == kPatchListType ? DialogMode::SavePatchList : DialogMode::Save;
  // A song without a name is treated as Save As even for the other kinds, since there is nothing
  // to preset. A bare default such as "GM.DRM" still serves as the preset.
  bool asSaveAs = kind == SaveKind::SaveAs || current.empty();
  if (!session.hooks.chooseFile) return false;
  FileDialogRequest request{mode, type, EnabledTypes(mode),
                            asSaveAs ? TypeInfo(type).wildcard : current};
  std::optional<FileDialogChoice> choice = session.hooks.chooseFile(request);
  if (!choice || !TypeEnabled(request.enabled, choice->type)) return false;
  type = session.currentType = choice->type;
  // The dialog can switch to the pattern type, so the selection is checked again for the type
  // finally chosen.
  if (type == kPatternType && RefuseWithoutPattern(*session.song)) return false;
  // Save... onto its own file asks nothing; onto any other existing file it
  // asks as Save As... does, so no file is replaced unasked.
  if (choice->exists && (asSaveAs || !SamePath(choice->path, NameOfType(session.names, type))) &&
      !AskYesNo(msg::kReplaceExisting, {}, {DisplayName(choice->path)}))
    return false;
  return SaveFileOfType(session, type, choice->path);
}

bool AskToSaveChanges(FileSession& session) {
  // Yes leads back to this test. If the save fails or its dialog is cancelled and the song still
  // counts as changed, the question is asked again, so the caller does not go on with unsaved
  // changes unless the user answers No.
  while (SongChanged(*session.song)) {
    // Without a way to ask, the changes are kept: nothing goes on.
    if (!session.hooks.askSaveChanges) return false;
    switch (session.hooks.askSaveChanges(SaveChangesName(session.names))) {
      case SaveChangesAnswer::Cancel:
        return false;
      case SaveChangesAnswer::No:
        return true;
      case SaveChangesAnswer::Yes:
        break;
    }
    // The save is a side trip: the shared type stays what the command chose.
    int16_t type = session.currentType;
    // An imported song is saved through the dialog, preset with its MIDI name. Otherwise the song
    // goes straight to its file when it has a full path, and through the dialog when it has none.
    if (!session.names.midi.empty()) {
      session.currentType = kMidiType;
      SaveFile(session, true, SaveKind::Preset);
    } else {
      session.currentType = kSongType;
      SaveFile(session, true, SaveKind::CurrentName);
    }
    session.currentType = type;
  }
  return true;
}

void LoadSessionPatchLists(FileSession& session) {
  LoadPatchListSlots(*session.patchLists, {session.configDirectory, session.dataDirectory});
}

bool NewSongCommand(FileSession& session) {
  Song& song = *session.song;
  // Playing is tested first, so no question appears for a command that would be refused anyway.
  // Nothing is emptied until the question and the editors have both agreed.
  if (SequencerPlaying(song) || !AskToSaveChanges(session)) return false;
  if (session.hooks.closeEditors && !session.hooks.closeEditors()) return false;
  Call(session.hooks.closeNotepad);
  Call(session.hooks.clearUndo);
  BeginBatchChange(song);
  NewSong(song);
  EndBatchChange(song);
  // With the names gone, the next Save Song finds no path and opens the dialog instead of writing
  // over the former file.
  session.names.song.clear();
  session.names.midi.clear();
  session.names.notepad.clear();
  Call(session.hooks.resetSongPosition);
  Call(session.hooks.namesChanged);
  // An emptied song is announced as a loaded one, so the same windows update.
  Call(session.hooks.loaded, int16_t(kSongType));
  return true;
}

bool OpenCommand(FileSession& session) {
  if (SequencerPlaying(*session.song)) return false;
  // The patch list type would send LoadFile to the patch list dialog, so the Open command falls
  // back to songs.
  if (session.currentType == kPatchListType) session.currentType = kSongType;
  return LoadFile(session, true);
}

bool OpenNamedFile(FileSession& session, int16_t type, const std::string& path) {
  if (type != kSongType && type != kMidiType) return false;
  // While a merge flag is down, the load would add to the song instead of replacing it, so the
  // request is turned away.
  if (SequencerPlaying(*session.song) || !session.songOpen || !session.midiOpen) return false;
  if (SongChanged(*session.song) && !AskToSaveChanges(session)) return false;
  session.currentType = type;
  return LoadFileOfType(session, type, path);
}

bool SaveSongCommand(FileSession& session) {
  // The shared type stays on songs afterwards, so the next dialog starts there.
  session.currentType = kSongType;
  return SaveFile(session, true, SaveKind::CurrentName);
}

bool SaveCommand(FileSession& session, SaveKind kind) {
  if (session.currentType == kPatchListType) session.currentType = kSongType;
  return SaveFile(session, true, kind);
}

bool MergeCommand(FileSession& session, int16_t type) {
  if (SequencerPlaying(*session.song) || (type != kSongType && type != kMidiType)) return false;
  session.currentType = type;
  bool& flag = type == kSongType ? session.songOpen : session.midiOpen;
  // LoadFile reads the lowered flag to choose the merge dialog, and the loader reads it to add
  // instead of replace. It is raised again whether the merge succeeded, failed or was cancelled;
  // left down, the next Open would merge too.
  flag = false;
  bool merged = LoadFile(session, true);
  flag = true;
  return merged;
}

bool DeleteFileCommand(FileSession& session) {
  if (!session.hooks.chooseFile) return false;
  int16_t type = session.currentType;
  FileDialogRequest request{DialogMode::Delete, type, EnabledTypes(DialogMode::Delete),
                            TypeInfo(type).wildcard};
  std::optional<FileDialogChoice> choice = session.hooks.chooseFile(request);
  if (!choice) return false;
  session.currentType = choice->type;
  std::vector<std::string> name{DisplayName(choice->path)};
  if (!AskYesNo(msg::kConfirmDelete, "Delete File", name)) return false;
  std::error_code error;
  // Directories are excluded because fs::remove would delete an empty one. For a file that is
  // already gone it returns false without an error, and this too is reported as a failure.
  bool removed = !IsDirectory(choice->path) && fs::remove(choice->path, error) && !error;
  if (!removed) {
    ShowMessage(msg::kCannotDeleteFile, {}, MessageIcon::Warning, name);
    return false;
  }
  Call(session.hooks.openBusy, FormatMessage(msg::kDeletingFile, name));
  Call(session.hooks.closeBusy);
  return true;
}

}  // namespace tessera

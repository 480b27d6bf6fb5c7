/*
 * Answers the file dialog's questions without drawing anything: which types a mode offers, which
 * names a directory shows, and what a typed text means. InterpretDialogText turns the text into a
 * wildcard, a directory or a path; ResolveOpenFile then finds a path to open, while
 * WithTypeExtension and CanCreateFile prepare one to save. A type's code minus kFirstFileType
 * indexes both the type table and a TypeSet. Directory checks and listings use error codes, so an
 * unreadable directory gives an empty or shorter list instead of an exception.
 */
#include "files/file_dialog_model.h"

#include <algorithm>
#include <cctype>
#include <system_error>

#include "files/file_io.h"
#include "model/message_ids.h"
#include "model/string_table.h"

namespace tessera {
namespace fs = std::filesystem;
namespace {
// The button texts come from the string table, so the table is built on first use.
const std::array<FileTypeInfo, kFileTypeCount>& Types() {
  // Rows must stay in the order of the type codes, because TypeInfo finds a row by subtraction:
  // kMidiType is 415, 415 - 411 = 4, and row 4 is MID.
  static const std::array<FileTypeInfo, kFileTypeCount> types{{
      {kSongType, StringText(msg::kSongTypeButton), "*.SNG", "SNG"},
      {kPatternType, StringText(msg::kPatternTypeButton), "*.PAT", "PAT"},
      {kDrumKitType, StringText(msg::kDrumKitTypeButton), "*.DRM", "DRM"},
      {kPatchListType, StringText(msg::kPatchListTypeButton), "*.PLS", "PLS"},
      {kMidiType, StringText(msg::kMidiTypeButton), "*.MID", "MID"},
      {kDefinitionsType, StringText(msg::kDefinitionsTypeButton), "*.DEF", "DEF"},
      {kLayoutType, StringText(msg::kLayoutTypeButton), "*.WND", "WND"},
  }};
  return types;
}

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = char(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

bool IsRegularFile(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

fs::path FindIgnoringCase(const fs::path& directory, const std::string& name) {
  if (IsRegularFile(directory / name)) return directory / name;
  std::string wanted = Upper(name);
  fs::path found;
  std::error_code error;
  for (fs::directory_iterator it(directory, error), end; !error && it != end; it.increment(error)) {
    std::string candidate = it->path().filename().string();
    if (Upper(candidate) != wanted || !IsRegularFile(it->path())) continue;
    // Several entries can differ just in case, and directory order is unspecified, so the smallest
    // in byte order is kept: for "tune.sng", "TUNE.SNG" beats "Tune.sng" because 'U' sorts before
    // 'u'.
    if (found.empty() || candidate < found.filename().string()) found = it->path();
  }
  return found;
}

bool LessIgnoringCase(const std::string& a, const std::string& b) {
  std::string ua = Upper(a), ub = Upper(b);
  // Names equal without case are ordered by their bytes, so the list comes out the same each time
  // although std::sort is not stable.
  return ua != ub ? ua < ub : a < b;
}

}  // namespace

bool IsDirectory(const fs::path& path) {
  std::error_code error;
  return !path.empty() && fs::is_directory(path, error);
}

std::string NormalPath(const fs::path& path) {
  // This works on the text alone: links are not followed, and a relative path stays relative.
  // "/a/./b/../c/" becomes "/a/c/", and the loop then drops the last slash but leaves a lone "/".
  std::string text = path.lexically_normal().string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

bool IsFileType(int type) {
  return type >= kFirstFileType && type < kFirstFileType + kFileTypeCount;
}

const FileTypeInfo& TypeInfo(int type) {
  return Types()[IsFileType(type) ? size_t(type - kFirstFileType) : 0];
}

const std::array<FileTypeInfo, kFileTypeCount>& FileTypes() { return Types(); }

TypeSet EnabledTypes(DialogMode mode) {
  TypeSet set{};
  auto enable = [&set](int16_t type) { set[size_t(type - kFirstFileType)] = true; };
  switch (mode) {
    case DialogMode::Open:
    case DialogMode::Save:
      for (const FileTypeInfo& t : Types())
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
  // The range test must come first, since the subtraction could otherwise leave the set: 410 - 411
  // wraps to a huge size_t.
  return IsFileType(type) && enabled[size_t(type - kFirstFileType)];
}

bool IsSaveMode(DialogMode mode) {
  return mode == DialogMode::Save || mode == DialogMode::SavePatchList;
}

bool IsMergeMode(DialogMode mode) {
  return mode == DialogMode::MergeSong || mode == DialogMode::MergeMidi;
}

const char* DialogCaption(DialogMode mode) {
  if (IsSaveMode(mode)) return StringText(msg::kSaveFileCaption);
  if (IsMergeMode(mode)) return StringText(msg::kMergeFileCaption);
  return StringText(mode == DialogMode::Delete ? msg::kDeleteFileCaption : msg::kOpenFileCaption);
}

const char* DialogOkText(DialogMode mode) {
  if (IsSaveMode(mode)) return StringText(msg::kSaveButton);
  if (IsMergeMode(mode)) return StringText(msg::kMergeButton);
  return StringText(mode == DialogMode::Delete ? msg::kDeleteButton : msg::kOpenButton);
}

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
    // Song codes land here, and so does a code that is not a type, so the reference is always
    // valid. The notepad name cannot be reached this way.
    default:
      return names.song;
  }
}

const std::string& NameOfType(const CurrentNames& names, int type) {
  return NameOfType(const_cast<CurrentNames&>(names), type);
}

std::string DisplayName(const std::string& path) { return fs::path(path).filename().string(); }

std::string SongNameForMidiFile(const std::string& midiPath) {
  fs::path path(midiPath);
  std::string name = path.filename().string();
  size_t dot = name.rfind('.');
  // A dot in first place belongs to the name and starts no extension: "a.b.mid" gives "a.b.SNG",
  // but ".mid" gives ".mid.SNG".
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  name += ".SNG";
  return path.has_parent_path() ? (path.parent_path() / name).string() : name;
}

bool MatchesWildcard(std::string_view name, std::string_view pattern) {
  // Greedy match with one backtrack point: the last star seen.
  size_t n = 0, p = 0, starAt = std::string_view::npos, resume = 0;
  auto same = [](char a, char b) {
    return std::toupper(static_cast<unsigned char>(a)) ==
           std::toupper(static_cast<unsigned char>(b));
  };
  while (n < name.size()) {
    if (p < pattern.size() &&
        (pattern[p] == '?' || (pattern[p] != '*' && same(pattern[p], name[n])))) {
      ++n;
      ++p;
    } else if (p < pattern.size() && pattern[p] == '*') {
      starAt = p++;
      resume = n;
    } else if (starAt != std::string_view::npos) {
      // On a mismatch the last star swallows one more character and matching restarts behind it.
      // With "*.SNG" and "a.b.sng" the first dot matches but 'b' is not 'S', so the star grows
      // step by step from "a" to "a.b", and the rest fits.
      p = starAt + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

std::vector<std::string> ListMatchingFiles(const std::string& directory,
                                           const std::string& pattern) {
  std::vector<std::string> names;
  std::error_code error;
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
  // Just the type's own wildcard, in either case, widens the list; a typed "a*.mid" shows what it
  // says.
  if (type != kMidiType || Upper(wildcard) != TypeInfo(kMidiType).wildcard) return names;
  for (const char* other : {"*.MIDI", "*.RMI"})
    for (std::string& name : ListMatchingFiles(directory, other)) names.push_back(std::move(name));
  // The three patterns end in different extensions, so no name appears twice, but the appended
  // names must be sorted in with the rest.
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
  if (NormalPath(directory) != "/") all.push_back("..");
  all.insert(all.end(), visible.begin(), visible.end());
  all.insert(all.end(), hidden.begin(), hidden.end());
  return all;
}

DialogEntry InterpretDialogText(const std::string& directory, const std::string& text,
                                const std::string& wildcard) {
  size_t first = text.find_first_not_of(" \t");
  size_t last = text.find_last_not_of(" \t");
  std::string typed =
      first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
  DialogEntry entry;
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
    // The slash after "~" is cut off too ("~/songs" leaves "songs"), because joining a path that
    // starts with "/" would replace the home directory. Without HOME, "~" is an ordinary name in
    // the directory.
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
  if (IsDirectory(path)) {
    entry.kind = DialogEntryKind::Directory;
    entry.directory = NormalPath(path);
    return entry;
  }
  // The file need not exist: a save may name a new one, and ResolveOpenFile does the looking when
  // a file is opened.
  entry.kind = DialogEntryKind::File;
  entry.path = NormalPath(path);
  return entry;
}

std::string ResolveOpenFile(const std::string& path, const std::string& extension) {
  fs::path typed(path);
  fs::path directory = typed.parent_path();
  std::string name = typed.filename().string();
  if (name.empty()) return {};
  // The name as typed has precedence: for "tune" and SNG, a file "Tune" is taken before
  // "tune.sng". The result carries the spelling on disk.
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
  if (dot != std::string::npos && dot > 0) {
    // Whatever follows the last dot counts as the extension, so "v1.2" becomes "v1.SNG", while
    // "tune.sng" comes back unchanged.
    if (Upper(name.substr(dot + 1)) == Upper(extension)) return path;
    name.erase(dot);
  }
  name += "." + extension;
  return typed.has_parent_path() ? (typed.parent_path() / name).string() : name;
}

bool CanCreateFile(const std::string& path) {
  fs::path target(path);
  // A path ending in "/" has no file name, and a directory's name is taken. An existing file
  // passes.
  if (target.filename().empty() || IsDirectory(target)) return false;
  return DirectoryWritable(path);
}

}  // namespace tessera

/*
 * Locates the configuration and data directories from environment variables and the program's own
 * place, and finds files in them. DefaultDirectories sets the search order and FindDefaultFile
 * takes the first hit, so a file in the configuration directory hides one of the same name in the
 * data directory. File system errors turn into empty or fallback results instead of exceptions.
 */
#include "shell/startup_files.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <system_error>

namespace tessera {
namespace fs = std::filesystem;
namespace {

std::string Upper(std::string text) {
  // toupper is undefined for negative values other than EOF, hence the unsigned char.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return char(std::toupper(c)); });
  return text;
}

bool IsDirectory(const fs::path& path) {
  std::error_code error;
  return !path.empty() && fs::is_directory(path, error);
}

}  // namespace

fs::path ProgramDirectory() {
  std::error_code error;
  fs::path program = fs::read_symlink("/proc/self/exe", error);
  // When the link cannot be read, the current directory stands in.
  return error ? fs::current_path(error) : program.parent_path();
}

std::vector<fs::path> DefaultDirectories() {
  // Listed even if it does not exist, so the first element is always the configuration directory.
  std::vector<fs::path> directories{ConfigDirectory()};
  fs::path data = DataDirectory(ProgramDirectory());
  if (!data.empty()) directories.push_back(data);
  return directories;
}

fs::path ConfigDirectory() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // A relative value is ignored and the home directory used instead.
  if (config && *config == '/') return fs::path(config) / "tessera-pro";
  const char* home = std::getenv("HOME");
  return fs::path(home && *home ? home : "/tmp") / ".config" / "tessera-pro";
}

fs::path DataDirectory(const fs::path& programDirectory) {
  const char* data = std::getenv("TESSERA_DATA_DIR");
  // The override is taken as given, without a check that the directory exists.
  if (data && *data) return fs::path(data);
  for (fs::path candidate :
       {programDirectory / ".." / "share" / "tessera-pro", programDirectory / "data"})
    if (IsDirectory(candidate)) return candidate.lexically_normal();
  // The installer puts everything into one folder: the program's own folder
  // is its data directory when it holds the program's drum kit.
  if (!FindFileIgnoringCase(programDirectory, kDefaultDrumKit).empty()) return programDirectory;
  return {};
}

fs::path FindFileIgnoringCase(const fs::path& directory, const std::string& name) {
  if (!IsDirectory(directory) || name.empty()) return {};
  std::error_code error;
  fs::path exact = directory / name;
  if (fs::is_regular_file(exact, error)) return exact;
  std::string wanted = Upper(name);
  fs::path found;
  // A failed step ends the scan and keeps the match found so far. With "Gm.drm" and "gm.drm"
  // present, a search for "GM.DRM" gives "Gm.drm", since 'G' sorts before 'g'.
  for (fs::directory_iterator it(directory, error), end; !error && it != end; it.increment(error)) {
    if (!it->is_regular_file(error)) continue;
    std::string candidate = it->path().filename().string();
    // Of several spellings, the first in name order wins, so the choice is stable.
    if (Upper(candidate) == wanted && (found.empty() || candidate < found.filename().string()))
      found = it->path();
  }
  return found;
}

fs::path FindDefaultFile(const std::vector<fs::path>& directories, const std::string& name) {
  for (const fs::path& directory : directories) {
    fs::path found = FindFileIgnoringCase(directory, name);
    if (!found.empty()) return found;
  }
  return {};
}

CommandLineKind ClassifyCommandLineFile(const std::string& path) {
  std::string name = fs::path(path).filename().string();
  // The last dot counts: "a.mid.sng" is a song, and so is a file named just ".sng".
  size_t dot = name.rfind('.');
  if (dot == std::string::npos) return CommandLineKind::None;
  std::string extension = Upper(name.substr(dot));
  if (extension == ".SNG") return CommandLineKind::Song;
  if (extension == ".MID" || extension == ".MIDI" || extension == ".RMI")
    return CommandLineKind::MidiFile;
  return CommandLineKind::None;
}

std::string AbsoluteCommandLinePath(const std::string& path) {
  if (path.empty()) return {};
  std::error_code error;
  // The file need not exist: from /home/u, "a/../b.sng" becomes "/home/u/b.sng".
  fs::path absolute = fs::absolute(path, error);
  return error ? path : absolute.lexically_normal().string();
}

}  // namespace tessera

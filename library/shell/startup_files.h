// Where the program finds and keeps its files: the per-user configuration
// directory for the defaults it writes back, the read-only data directory
// for the drum kit and patch lists, names looked up without regard to case,
// and the command-line file's kind.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tessera {

inline constexpr const char* kDefaultDefinitions = "DEFAULT.DEF";
inline constexpr const char* kDefaultWindowLayout = "DEFAULT.WND";
inline constexpr const char* kDefaultDrumKit = "GM.DRM";

// The directory of the running program.
std::filesystem::path ProgramDirectory();
// $XDG_CONFIG_HOME/tessera-pro, else ~/.config/tessera-pro.
std::filesystem::path ConfigDirectory();
// $TESSERA_DATA_DIR, else the first of <program>/../share/tessera-pro and
// <program>/data that exists, else <program> itself when it holds GM.DRM
// (in any case; the installer's one-folder layout); empty when none does.
// Names in it are looked up without regard to case, so the files are
// installed under the upper-case names the program asks for and any
// spelling of them is found.
std::filesystem::path DataDirectory(const std::filesystem::path& programDirectory);
// The configuration directory, then the data directory when there is one.
std::vector<std::filesystem::path> DefaultDirectories();
// The file `name` in `directory`, matched exactly or else without regard to
// case; empty when there is none.
std::filesystem::path FindFileIgnoringCase(const std::filesystem::path& directory,
                                           const std::string& name);
// The first directory of `directories` that holds `name`; empty when none.
std::filesystem::path FindDefaultFile(const std::vector<std::filesystem::path>& directories,
                                      const std::string& name);

enum class CommandLineKind { None, Song, MidiFile };
// ".sng" is a song, ".mid", ".midi" and ".rmi" a MIDI file, compared
// without regard to case; a name without an extension is neither.
CommandLineKind ClassifyCommandLineFile(const std::string& path);
// The command-line name made absolute against the current directory.
std::string AbsoluteCommandLinePath(const std::string& path);

}  // namespace tessera

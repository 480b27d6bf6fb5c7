/*
 * Checks how start-up finds its default files and directories, and how a file named on the command
 * line is classified and made absolute. The file tests build small directory trees in a temporary
 * directory of their own, and the environment variables they change apply to the whole process.
 */
#include "shell/startup_files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace tessera {
namespace {
namespace fs = std::filesystem;

class StartupFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name together keep test runs at the same time out of each other's files.
    dir = fs::temp_directory_path() /
          ("tessera-startup-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an aborted run with the same process id may have left.
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  void Touch(const fs::path& path) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "x";
  }
  fs::path dir;
};

TEST_F(StartupFilesTest, DefaultNamesAreFoundWithoutRegardToCase) {
  Touch(dir / "default.def");
  Touch(dir / "Gm.Drm");
  EXPECT_EQ(FindFileIgnoringCase(dir, "DEFAULT.DEF"), dir / "default.def");
  EXPECT_EQ(FindFileIgnoringCase(dir, "GM.DRM"), dir / "Gm.Drm");
  EXPECT_TRUE(FindFileIgnoringCase(dir, "DEFAULT.WND").empty());
  EXPECT_TRUE(FindFileIgnoringCase(dir / "missing", "GM.DRM").empty());
  // Where the file system tells case apart, two candidates now exist, and the exact spelling wins.
  Touch(dir / "DEFAULT.DEF");
  EXPECT_EQ(FindFileIgnoringCase(dir, "DEFAULT.DEF"), dir / "DEFAULT.DEF");
}

TEST_F(StartupFilesTest, TheConfigurationDirectoryComesBeforeTheDataDirectory) {
  fs::path config = dir / "config";
  fs::path data = dir / "data";
  Touch(data / "GM.DRM");
  Touch(data / "DEFAULT.DEF");
  Touch(config / "default.def");
  // The order of directories outweighs the spelling: data has the exact name, yet the lower-case
  // file in config is taken.
  EXPECT_EQ(FindDefaultFile({config, data}, "DEFAULT.DEF"), config / "default.def");
  EXPECT_EQ(FindDefaultFile({config, data}, "GM.DRM"), data / "GM.DRM");
  EXPECT_TRUE(FindDefaultFile({config, data}, "DEFAULT.WND").empty());
}

TEST_F(StartupFilesTest, DirectoriesFollowTheEnvironment) {
  const char* oldConfig = std::getenv("XDG_CONFIG_HOME");
  // The value is copied because setenv may invalidate the pointer from getenv; afterwards
  // oldConfig only tells whether the variable was set.
  std::string saved = oldConfig ? oldConfig : "";
  setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
  EXPECT_EQ(ConfigDirectory(), dir / "tessera-pro");
  setenv("XDG_CONFIG_HOME", "relative/dir", 1);  // not absolute: ignored
  EXPECT_EQ(ConfigDirectory().filename(), "tessera-pro");
  EXPECT_NE(ConfigDirectory().parent_path(), fs::path("relative/dir"));
  if (oldConfig)
    setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  else
    unsetenv("XDG_CONFIG_HOME");

  unsetenv("TESSERA_DATA_DIR");
  fs::path program = dir / "prefix" / "bin";
  fs::create_directories(program);
  // From prefix/bin the lookup goes to prefix/share/tessera-pro, and gives an empty path until
  // that directory exists.
  EXPECT_TRUE(DataDirectory(program).empty());
  fs::create_directories(dir / "prefix" / "share" / "tessera-pro");
  EXPECT_EQ(DataDirectory(program), dir / "prefix" / "share" / "tessera-pro");
  // The one-folder layout of the installer: the program's folder with the drum kit.
  fs::path flat = dir / "flat";
  fs::create_directories(flat);
  EXPECT_TRUE(DataDirectory(flat).empty());
  Touch(flat / "gm.drm");
  EXPECT_EQ(DataDirectory(flat), flat);
  EXPECT_EQ(FindDefaultFile({dir / "config", DataDirectory(flat)}, "GM.DRM"), flat / "gm.drm");
  setenv("TESSERA_DATA_DIR", "/opt/data", 1);
  // The variable wins even though the share directory beside the program exists by now.
  EXPECT_EQ(DataDirectory(program), fs::path("/opt/data"));
  unsetenv("TESSERA_DATA_DIR");
}

TEST(CommandLineTest, TheExtensionDecidesAndCaseDoesNotMatter) {
  // Only the last extension of the file name counts: a dot in a directory name does not, and
  // song.sng.bak ends in .bak.
  const std::pair<const char*, CommandLineKind> cases[] = {
      {"song.sng", CommandLineKind::Song},
      {"/a/b/SONG.SNG", CommandLineKind::Song},
      {"Song.Sng", CommandLineKind::Song},
      {"tune.mid", CommandLineKind::MidiFile},
      {"TUNE.MID", CommandLineKind::MidiFile},
      {"tune.midi", CommandLineKind::MidiFile},
      {"tune.rmi", CommandLineKind::MidiFile},
      {"/a/TUNE.RMI", CommandLineKind::MidiFile},
      {"tune.Rmi", CommandLineKind::MidiFile},
      {"notes.txt", CommandLineKind::None},
      {"song", CommandLineKind::None},
      {"/home/v1.sng/song", CommandLineKind::None},
      {"song.sng.bak", CommandLineKind::None},
      {"", CommandLineKind::None},
  };
  for (auto [path, kind] : cases) EXPECT_EQ(ClassifyCommandLineFile(path), kind) << path;
}

TEST(CommandLineTest, ANameIsMadeAbsoluteFirst) {
  std::string absolute = AbsoluteCommandLinePath("songs/../tune.mid");
  EXPECT_EQ(fs::path(absolute), (fs::current_path() / "tune.mid").lexically_normal());
  EXPECT_EQ(AbsoluteCommandLinePath("/x/y.sng"), "/x/y.sng");
  // An empty name stays empty and does not turn into the current directory.
  EXPECT_EQ(AbsoluteCommandLinePath(""), "");
}

}  // namespace
}  // namespace tessera

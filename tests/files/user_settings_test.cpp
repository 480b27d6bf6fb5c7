#include "files/user_settings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace tessera {
namespace {

TEST(UserSettings, ReadingGivesEachValueOrItsDefault) {
  const struct {
    const char* text;
    int undoLevels;
    int displaySize;
  } cases[] = {
      {"", 1, 100},
      {"undo-levels = 20\ndisplay-size = 150\n", 20, 150},
      {"display-size=200\r\nundo-levels=100\r\n", 100, 200},
      {"# a comment\n\n  undo-levels   =  7  \n", 7, 100},
      {"undo-levels = 0\ndisplay-size = 0\n", 1, 100},         // out of range
      {"undo-levels = 101\ndisplay-size = 137\n", 1, 100},     // out of range
      {"undo-levels = 5x\ndisplay-size = -125\n", 1, 100},     // not whole numbers
      {"undo-levels\ndisplay-size 150\n=3\n", 1, 100},         // no value
      {"colour = blue\nundo-levels = 99999999999\n", 1, 100},  // unknown, too long
      {"undo-levels = 3\nundo-levels = 4\n", 4, 100},          // the last one counts
      {"\x01\xff\xfe garbage = \x01\nundo-levels=\xff", 1, 100},
  };
  for (const auto& c : cases) {
    UserSettings s = ParseUserSettings(c.text);
    EXPECT_EQ(s.undoLevels, c.undoLevels) << c.text;
    EXPECT_EQ(s.displaySize, c.displaySize) << c.text;
  }
}

TEST(UserSettings, WrittenSettingsReadBackAndAFailedWriteKeepsTheOldFile) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("tessera-settings-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string path = (dir / kUserSettingsFile).string();
  for (int levels : {1, 2, 64, 100})
    for (int size : {100, 125, 150, 200}) {
      ASSERT_TRUE(WriteUserSettings(path, {levels, size}));
      UserSettings back = ReadUserSettings(path);
      EXPECT_EQ(back.undoLevels, levels);
      EXPECT_EQ(back.displaySize, size);
    }
  // A missing file reads as the defaults.
  UserSettings missing = ReadUserSettings((dir / "NONE.TXT").string());
  EXPECT_EQ(missing.undoLevels, 1);
  EXPECT_EQ(missing.displaySize, 100);
  // A directory in the file's place cannot be replaced: the write fails and
  // reading it gives the defaults, never a failure of its own.
  const std::string blocked = (dir / "BLOCKED").string();
  std::filesystem::create_directories(std::filesystem::path(blocked) / "inside");
  EXPECT_FALSE(WriteUserSettings(blocked, {5, 125}));
  EXPECT_EQ(ReadUserSettings(blocked).undoLevels, 1);
  EXPECT_EQ(ReadUserSettings(path).undoLevels, 100);  // the last good write
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace tessera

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

TEST(UserSettings, TheFramePlaceCountsOnlyWhenWholeAndInRange) {
  const FramePlace none;
  const struct {
    const char* text;
    FramePlace frame;
  } cases[] = {
      {"", none},
      {"frame-left = 10\nframe-top = 20\nframe-width = 800\nframe-height = 600\n"
       "frame-maximised = 0\n",
       {10, 20, 800, 600, false}},
      {"frame-left=-5\nframe-top=0\nframe-width=1280\nframe-height=1000\nframe-maximised=1\n",
       {-5, 0, 1280, 1000, true}},
      // No maximised line: the stored place shows normally.
      {"frame-left=1\nframe-top=2\nframe-width=300\nframe-height=400\n", {1, 2, 300, 400, false}},
      // One number missing or out of range: no place at all.
      {"frame-left=1\nframe-top=2\nframe-width=300\n", none},
      {"frame-left=1\nframe-top=2\nframe-width=300\nframe-height=199\n", none},
      {"frame-left=1\nframe-top=2\nframe-width=40000\nframe-height=400\n", none},
      {"frame-left=-40000\nframe-top=2\nframe-width=300\nframe-height=400\n", none},
      {"frame-left=1\nframe-top=x\nframe-width=300\nframe-height=400\n", none},
      // A bad maximised value is not a choice: the place shows normally.
      {"frame-left=1\nframe-top=2\nframe-width=300\nframe-height=400\nframe-maximised=2\n",
       {1, 2, 300, 400, false}},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseUserSettings(c.text).frame, c.frame) << c.text;
  for (FramePlace place :
       {none, FramePlace{-8, 30, 1024, 700, false}, FramePlace{0, 0, 640, 480, true}}) {
    UserSettings settings{12, 150, place};
    UserSettings back = ParseUserSettings(FormatUserSettings(settings));
    EXPECT_EQ(back.frame, place);
    EXPECT_EQ(back.undoLevels, 12);
    EXPECT_EQ(back.displaySize, 150);
  }
}

TEST(UserSettings, WrittenSettingsReadBackAndAFailedWriteKeepsTheOldFile) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("tessera-settings-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string path = (dir / kUserSettingsFile).string();
  for (int levels : {1, 2, 64, 100})
    for (int size : {100, 125, 150, 200}) {
      ASSERT_TRUE(WriteUserSettings(path, {levels, size, {}}));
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
  EXPECT_FALSE(WriteUserSettings(blocked, {5, 125, {}}));
  EXPECT_EQ(ReadUserSettings(blocked).undoLevels, 1);
  EXPECT_EQ(ReadUserSettings(path).undoLevels, 100);  // the last good write
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace tessera

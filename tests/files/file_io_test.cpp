/*
 * Saves byte vectors to disk through SaveFileAtomically and reads them back with ReadWholeFile,
 * checking the bytes, the FileResult of each failure and what remains in the directory. The
 * fixture gives each file test a scratch directory that is removed afterwards, so entry counts
 * reveal a leftover temporary file. The file name helpers are tested on plain strings without the
 * fixture.
 */
#include "files/file_io.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

namespace tessera {
namespace {

namespace fs = std::filesystem;

class FileIoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's
    // directories.
    dir = fs::temp_directory_path() / ("tessera_file_io_" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  // Counts direct entries without descending, so a subdirectory counts as one whatever it holds.
  int EntriesInDir() { return int(std::distance(fs::directory_iterator(dir), fs::directory_iterator())); }
  fs::path dir;
};

TEST_F(FileIoTest, SaveThenReadGivesTheSameBytes) {
  std::vector<uint8_t> image = {0, 1, 2, 0xFF, 0x80};
  std::string path = (dir / "song.sng").string();
  ASSERT_EQ(SaveFileAtomically(path, image), FileResult::Ok);
  std::vector<uint8_t> back;
  ASSERT_EQ(ReadWholeFile(path, back), FileResult::Ok);
  EXPECT_EQ(back, image);
  EXPECT_EQ(EntriesInDir(), 1);  // no temporary file left behind
}

TEST_F(FileIoTest, FailedSaveLeavesTargetAndNoTemporaryFile) {
  std::string path = (dir / "keep.sng").string();
  ASSERT_EQ(SaveFileAtomically(path, std::vector<uint8_t>{1, 2, 3}), FileResult::Ok);
  // A directory in the way of the rename makes the save fail after writing.
  std::string blocked = (dir / "blocked").string();
  fs::create_directories(fs::path(blocked) / "inner");
  EXPECT_EQ(SaveFileAtomically(blocked, std::vector<uint8_t>{9}), FileResult::WriteError);
  EXPECT_TRUE(fs::is_directory(blocked));
  std::vector<uint8_t> back;
  ASSERT_EQ(ReadWholeFile(path, back), FileResult::Ok);
  EXPECT_EQ(back, (std::vector<uint8_t>{1, 2, 3}));
  // The two entries are keep.sng and blocked; inner lies a level deeper and is not counted.
  EXPECT_EQ(EntriesInDir(), 2);
}

TEST_F(FileIoTest, SaveIntoMissingDirectoryFails) {
  EXPECT_EQ(SaveFileAtomically((dir / "no" / "such.sng").string(), std::vector<uint8_t>{1}),
            FileResult::WriteError);
}

TEST_F(FileIoTest, ReadReportsMissingTooLargeAndDirectories) {
  std::vector<uint8_t> image;
  EXPECT_EQ(ReadWholeFile((dir / "absent").string(), image), FileResult::NotFound);
  EXPECT_EQ(ReadWholeFile(dir.string(), image), FileResult::ReadError);
  std::string path = (dir / "big").string();
  ASSERT_EQ(SaveFileAtomically(path, std::vector<uint8_t>(100, 7)), FileResult::Ok);
  // The limit is inclusive: 100 bytes fail at 99 and pass at 100.
  EXPECT_EQ(ReadWholeFile(path, image, 99), FileResult::TooLarge);
  EXPECT_EQ(ReadWholeFile(path, image, 100), FileResult::Ok);
}

TEST(FileNames, ExtensionsCompareWithoutCase) {
  EXPECT_EQ(UpperExtension("/a/b/Song.Mid"), "MID");
  EXPECT_EQ(UpperExtension("x.midi"), "MIDI");
  EXPECT_EQ(UpperExtension("noext"), "");
  EXPECT_EQ(FileNameOf("/a/b/DEFAULT.DEF"), "DEFAULT.DEF");
}

}  // namespace
}  // namespace tessera

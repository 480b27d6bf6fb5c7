/*
 * Tests reading and saving whole files against a real temporary directory, including saves that
 * fail half way. The main rule is that a save either replaces the target completely or leaves it
 * as it was, with no temporary file left over; the tests prove this by reading the target back and
 * counting directory entries. The rest pins down how failures become result codes, load outcomes
 * and user messages.
 */
#include "files/file_io.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <fstream>

#include "model/message_ids.h"
#include "support/test_support.h"

namespace tessera {
namespace {

namespace fs = std::filesystem;

// The directory name holds only the process id, so the tests of one process reuse the same path.
// They depend on TearDown emptying it, or the entry counts would be wrong.
class FileIoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("tessera_file_io_" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  int EntriesInDir() {
    // Counts only the top level: a subdirectory is one entry, whatever it holds.
    return int(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
  }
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
  // A directory in the way of the rename: the file cannot take its place.
  std::string blocked = (dir / "blocked").string();
  fs::create_directories(fs::path(blocked) / "inner");
  EXPECT_EQ(SaveFileAtomically(blocked, std::vector<uint8_t>{9}), FileResult::CreateError);
  EXPECT_TRUE(fs::is_directory(blocked));
  std::vector<uint8_t> back;
  ASSERT_EQ(ReadWholeFile(path, back), FileResult::Ok);
  EXPECT_EQ(back, (std::vector<uint8_t>{1, 2, 3}));
  // The two entries are keep.sng and blocked; a third would be the temporary file of the failed
  // save.
  EXPECT_EQ(EntriesInDir(), 2);
}

TEST_F(FileIoTest, SaveIntoMissingDirectoryFails) {
  EXPECT_EQ(SaveFileAtomically((dir / "no" / "such.sng").string(), std::vector<uint8_t>{1}),
            FileResult::CreateError);
}

// Files may not grow past 64 bytes while `save` runs: a made file whose
// bytes do not all reach the disk.
FileResult SaveUnderSizeLimit(const std::string& path, size_t bytes) {
  rlimit limit{};
  if (getrlimit(RLIMIT_FSIZE, &limit) != 0) return FileResult::Ok;
  rlimit small = limit;
  // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
  // again afterwards without special rights.
  small.rlim_cur = 64;
  // Growing a file past the limit raises SIGXFSZ, which by default ends the process. With the
  // signal ignored, the write fails with an error that the save can report.
  auto previous = signal(SIGXFSZ, SIG_IGN);
  FileResult result = FileResult::Ok;
  if (setrlimit(RLIMIT_FSIZE, &small) == 0) {
    result = SaveFileAtomically(path, std::vector<uint8_t>(bytes, 5));
    // The limit holds for the whole process, so it is put back before anything else writes a file.
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  signal(SIGXFSZ, previous);
  return result;
}

TEST_F(FileIoTest, AShortWriteIsAWriteErrorAndLeavesNoTemporaryFile) {
  std::string path = (dir / "big.pat").string();
  // 32 bytes fit under the limit of 64 and become the old file; the 4096 bytes of the next save do
  // not fit and must leave those 32 in place.
  EXPECT_EQ(SaveUnderSizeLimit(path, 32), FileResult::Ok);
  EXPECT_EQ(SaveUnderSizeLimit(path, 4096), FileResult::WriteError);
  std::vector<uint8_t> back;
  ASSERT_EQ(ReadWholeFile(path, back), FileResult::Ok);
  EXPECT_EQ(back.size(), 32u) << "the old file stays";
  EXPECT_EQ(EntriesInDir(), 1);
}

// One rule for every format: a file that cannot be made is message 25, one
// whose bytes cannot be written is message 26.
TEST_F(FileIoTest, ASaveFailureIsReportedByWhatFailed) {
  struct Case {
    FileResult result;
    int message;
  };
  const Case cases[] = {{FileResult::CreateError, msg::kCannotCreateFile},
                        {FileResult::WriteError, msg::kCannotWriteFile}};
  for (const Case& c : cases) {
    test::MessageRecorder messages;
    ReportSaveFailure(c.result, (dir / "KIT.DRM").string());
    ASSERT_EQ(messages.Ids(), std::vector<int>{c.message});
    // The message names the file without its directory.
    EXPECT_EQ(messages.reports[0].args, std::vector<std::string>{"KIT.DRM"});
  }
}

TEST_F(FileIoTest, TheReadOfAFileCommandTellsItsFailuresApart) {
  std::string shortFile = (dir / "short.sng").string();
  ASSERT_EQ(SaveFileAtomically(shortFile, std::vector<uint8_t>(13, 1)), FileResult::Ok);
  std::string enough = (dir / "enough.sng").string();
  ASSERT_EQ(SaveFileAtomically(enough, std::vector<uint8_t>(14, 1)), FileResult::Ok);
  struct Case {
    std::string path;
    bool read;
    LoadOutcome outcome;
    std::vector<int> messages;
  };
  // 14 bytes is the shortest file a command accepts, so 13 is refused. The short and the absent
  // file show the same message; only the outcome tells the caller whether the content or the
  // access was at fault.
  const Case cases[] = {
      {enough, true, LoadOutcome::Done, {}},
      {shortFile, false, LoadOutcome::Refused, {msg::kCannotOpenFile}},
      {(dir / "absent.sng").string(), false, LoadOutcome::InputOutput, {msg::kCannotOpenFile}},
  };
  for (const Case& c : cases) {
    test::MessageRecorder messages;
    std::vector<uint8_t> image;
    LoadOutcome outcome = LoadOutcome::Done;
    EXPECT_EQ(ReadFileForCommand(c.path, image, &outcome), c.read) << c.path;
    EXPECT_EQ(outcome, c.outcome) << c.path;
    EXPECT_EQ(messages.Ids(), c.messages) << c.path;
  }
}

TEST_F(FileIoTest, ADirectoryIsWritableOnlyWhenItExists) {
  // The path names a file that does not exist yet: the question is about its directory, not about
  // the file.
  EXPECT_TRUE(DirectoryWritable((dir / "NEW.SNG").string()));
  EXPECT_FALSE(DirectoryWritable((dir / "none" / "NEW.SNG").string()));
}

TEST_F(FileIoTest, ReadReportsMissingTooLargeAndDirectories) {
  std::vector<uint8_t> image;
  EXPECT_EQ(ReadWholeFile((dir / "absent").string(), image), FileResult::NotFound);
  EXPECT_EQ(ReadWholeFile(dir.string(), image), FileResult::ReadError);
  std::string path = (dir / "big").string();
  ASSERT_EQ(SaveFileAtomically(path, std::vector<uint8_t>(100, 7)), FileResult::Ok);
  // The size limit is inclusive: a file of 100 bytes is too large for 99 but is read with 100.
  EXPECT_EQ(ReadWholeFile(path, image, 99), FileResult::TooLarge);
  EXPECT_EQ(ReadWholeFile(path, image, 100), FileResult::Ok);
}

TEST(FileNames, ExtensionsCompareWithoutCase) {
  // The extension comes back in upper case without its dot and at full length, so "MIDI" is not
  // the same as "MID". A name without a dot gives an empty string.
  EXPECT_EQ(UpperExtension("/a/b/Song.Mid"), "MID");
  EXPECT_EQ(UpperExtension("x.midi"), "MIDI");
  EXPECT_EQ(UpperExtension("noext"), "");
  EXPECT_EQ(FileNameOf("/a/b/DEFAULT.DEF"), "DEFAULT.DEF");
}

}  // namespace
}  // namespace tessera

/*
 * Tests building and parsing of the patch list image, the rule for file names, and loading, saving
 * and start-up filling of a table of slots. The image tests work in memory: text goes through
 * ParsePatchListImage, and BuildPatchListImage turns the list back into bytes for comparison. The
 * file tests share a fixture that makes a fresh directory tree, a table with its initial contents
 * and a message recorder, so each can check both the slot left behind and the messages reported.
 * Failure cases compare state from before the call with state after it, since a refused load must
 * leave the slot as it was.
 */
#include "files/patchlist_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "files/file_io.h"
#include "model/message_ids.h"
#include "support/test_support.h"

namespace tessera {
namespace {

namespace fs = std::filesystem;

// Zero bytes inside the text survive when the argument is a std::string. A plain literal converts
// to a view that stops at its first zero.
std::vector<uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

// Gives each program a different name, so an entry shifted by one place shows up in a comparison.
// The prefix tells lists apart when several are loaded.
PatchList MakeList(std::string_view prefix) {
  PatchList list;
  SetInstrumentName(list, "Synth One");
  SetPatchPrefix(list, prefix);
  for (int program = 0; program < kProgramCount; ++program)
    SetPatchName(list, program, "Patch " + std::to_string(program));
  return list;
}

class PatchListFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's files. The
    // removal that follows clears leftovers from an earlier run that had the same id.
    dir = fs::temp_directory_path() / ("tessera_pls_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "config");
    fs::create_directories(dir / "data");
    // The order matters: config comes first and is searched before data.
    dirs = {(dir / "config").string(), (dir / "data").string()};
    // The initial table already has GM.PLS in slot 0, which the tests for a list in use and for a
    // failed save rely on.
    InitPatchListTable(table);
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string Write(const fs::path& path, const std::vector<uint8_t>& bytes) {
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // file is complete before its path is returned.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path.string();
  }
  fs::path dir;
  ProgramDirectories dirs;
  PatchListTable table;
  test::MessageRecorder messages;
};

TEST(PatchListImage, IsLinesEndedByCrLf) {
  PatchList list = MakeList("GM");
  std::vector<uint8_t> image = BuildPatchListImage(list);
  std::string text(image.begin(), image.end());
  EXPECT_EQ(text.substr(0, 25), "patc\r\nSynth One\r\nGM\r\nPatc");
  EXPECT_EQ(text.substr(text.size() - 13), "\r\nPatch 127\r\n");
  // Tag, name and prefix, then 128 names.
  size_t lines = 0;
  // Testing i + 1 < size keeps the look-ahead inside the string and avoids the unsigned wrap that
  // size() - 1 would give for an empty one.
  for (size_t i = 0; i + 1 < text.size(); ++i) lines += text[i] == '\r' && text[i + 1] == '\n';
  EXPECT_EQ(lines, 131u);
  // Saving twice gives the same bytes.
  EXPECT_EQ(BuildPatchListImage(list), image);
}

TEST(PatchListImage, LongestListFitsTheImageArea) {
  PatchList list;
  SetFieldText(list.instrumentName, std::string(19, 'i'));
  // The 30 characters are cut to the 18 an entry holds, so each line takes 20 bytes with its CR LF
  // and the whole image 6 + 21 + 2580 = 2607. The prefix is one of the 129 entries and is written
  // at full width here, although PatchPrefix gives 7 characters for a long prefix read from a
  // file.
  for (PatchEntry& entry : list.entries) SetFieldText(entry, std::string(30, 'n'));
  // The tag line, a 19-character instrument name, 129 entries of 18.
  EXPECT_EQ(BuildPatchListImage(list).size(), 6u + 21u + 129u * 20u);
  EXPECT_LE(BuildPatchListImage(list).size(), kPatchListImageMax);
}

TEST(PatchListImage, BuildThenParseGivesTheSameList) {
  PatchList list = MakeList("JV");
  SetFieldText(list.instrumentName, "Nineteen characters");  // a copy's name with its star
  PatchList back;
  ASSERT_TRUE(ParsePatchListImage(BuildPatchListImage(list), back, "X.PLS"));
  EXPECT_EQ(back, list);
}

TEST(PatchListImage, LongLinesAreCutNotWrapped) {
  // The prefix line has 9 characters and is read as 7; the first name has 25 and is read as 18.
  // The surplus is dropped up to the line end, so "second" stays program 1 instead of being pushed
  // down by "stuvwxy".
  std::string text = "patc\r\nInstrument\r\nABCDEFGHI\r\nabcdefghijklmnopqrstuvwxy\r\nsecond\r\n";
  PatchList list;
  ASSERT_TRUE(ParsePatchListImage(Bytes(text), list, "X.PLS"));
  EXPECT_EQ(PatchPrefix(list), "ABCDEFG");
  EXPECT_EQ(PatchName(list, 0), "abcdefghijklmnopqr");
  EXPECT_EQ(PatchName(list, 1), "second");
}

TEST(PatchListImage, MissingLinesReadAsEmptyNames) {
  std::string text = "patc\r\nTen\r\nT\r\n";
  for (int i = 0; i < 10; ++i) text += "name" + std::to_string(i) + "\r\n";
  // The list starts with all 128 names filled, so the parser has to clear programs 10 to 127
  // rather than merely leave them alone.
  PatchList list = MakeList("old");
  ASSERT_TRUE(ParsePatchListImage(Bytes(text), list, "X.PLS"));
  EXPECT_EQ(PatchName(list, 9), "name9");
  for (int program = 10; program < kProgramCount; ++program)
    EXPECT_EQ(PatchName(list, program), "");
}

TEST(PatchListImage, AcceptsBareLineFeeds) {
  PatchList crlf, lf;
  ASSERT_TRUE(ParsePatchListImage(Bytes("patc\r\nName\r\nPre\r\nOne\r\nTwo\r\n"), crlf, "A.PLS"));
  ASSERT_TRUE(ParsePatchListImage(Bytes("patc\nName\nPre\nOne\nTwo\n"), lf, "B.PLS"));
  EXPECT_EQ(lf, crlf);
  EXPECT_EQ(InstrumentName(lf), "Name");
  EXPECT_EQ(PatchName(lf, 1), "Two");
}

TEST(PatchListImage, AZeroByteEndsANameAndNothingAfterItIsKept) {
  // The explicit length is needed because construction from a bare literal would stop at the first
  // zero. The visible text is 19 bytes and the twentieth is the literal's own terminator, so the
  // last line is "x" followed by a zero byte with no line end.
  std::string text("patc\r\nAB\0CD\r\nP\0Q\r\nx", 20);
  PatchList list;
  ASSERT_TRUE(ParsePatchListImage(Bytes(text), list, "Z.PLS"));
  EXPECT_EQ(InstrumentName(list), "AB");
  // In the file, index 3 of this line holds the 'C' after the zero byte. The field must hold zero
  // there, not the leftover character.
  EXPECT_EQ(list.instrumentName[3], 0);
  EXPECT_EQ(PatchPrefix(list), "P");
  EXPECT_EQ(PatchName(list, 0), "x");
  PatchList back;
  ASSERT_TRUE(ParsePatchListImage(BuildPatchListImage(list), back, "Z.PLS"));
  EXPECT_EQ(back, list);
}

TEST(PatchListImage, FuzzFoundZeroBytesSurviveASaveAndLoad) {
  std::vector<uint8_t> image;
  // The path is joined to the macro by literal concatenation, so TESSERA_TEST_DATA must expand to
  // a string literal.
  ASSERT_EQ(ReadWholeFile(TESSERA_TEST_DATA "/patchlist/zero_in_line.pls", image), FileResult::Ok);
  PatchList list, back;
  ASSERT_TRUE(ParsePatchListImage(image, list, "Z.PLS"));
  ASSERT_TRUE(ParsePatchListImage(BuildPatchListImage(list), back, "Z.PLS"));
  EXPECT_EQ(back, list);
}

TEST(PatchListImage, WrongTagIsRefusedWithTheNameAsArgument) {
  // The recorder must exist before the parse whose message it captures; nothing else connects the
  // two.
  test::MessageRecorder messages;
  PatchList list = MakeList("keep");
  PatchList before = list;
  // The percent signs must come out unchanged in the message text, which shows that the name is
  // inserted as data and not read as a format.
  EXPECT_FALSE(ParsePatchListImage(Bytes("patx\r\nName\r\n"), list, "%s%d.PLS"));
  EXPECT_EQ(list, before);
  ASSERT_EQ(messages.Ids(), std::vector<int>{msg::kNotAPatchListFile});
  EXPECT_EQ(messages.reports[0].args, std::vector<std::string>{"%s%d.PLS"});
  EXPECT_EQ(messages.reports[0].text, "%s%d.PLS is not a Tessera Patch List File");
}

TEST(PatchListNames, OnlyBarePatchListNamesAreAccepted) {
  struct Case {
    const char* name;
    bool ok;
  };
  // The stem before the final .PLS may have up to 8 characters, in either case: PROTEUS1 passes
  // and the 9 of ABCDEFGHI do not. An inner dot is allowed, as in GM.PLS.PLS, but a stem that is
  // empty or just a dot is refused, as are path separators of both kinds and control characters
  // such as a tab.
  const Case cases[] = {
      {"GM.PLS", true},
      {"gmdrums.pls", true},
      {"PROTEUS1.PLS", true},
      {"ABCDEFGHI.PLS", false},
      {"GM.DRM", false},
      {".PLS", false},
      {"", false},
      {"/etc/GM.PLS", false},
      {"../GM.PLS", false},
      {"A/GM.PLS", false},
      {"..PLS", false},
      {"A\\B.PLS", false},
      {"GM.PLS.PLS", true},
      {"A\tB.PLS", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsBarePatchListName(c.name), c.ok) << c.name;
}

TEST_F(PatchListFileTest, FindsFilesInConfigThenDataWithoutCase) {
  Write(dir / "data" / "gm.pls", Bytes("patc\r\n"));
  EXPECT_EQ(FindProgramFile(dirs, "GM.PLS"), (dir / "data" / "gm.pls").string());
  Write(dir / "config" / "Gm.Pls", Bytes("patc\r\n"));
  // Once both directories hold a match, the one in config wins. The result carries the spelling
  // found on disk, not the one asked for.
  EXPECT_EQ(FindProgramFile(dirs, "GM.PLS"), (dir / "config" / "Gm.Pls").string());
  EXPECT_EQ(FindProgramFile(dirs, "NONE.PLS"), "");
  // A directory with a matching name does not count as a program file.
  fs::create_directories(dir / "data" / "DIR.PLS");
  EXPECT_EQ(FindProgramFile(dirs, "DIR.PLS"), "");
}

TEST_F(PatchListFileTest, LoadsIntoASlotUnderItsFileName) {
  std::string path = Write(dir / "SYNTH.PLS", BuildPatchListImage(MakeList("SY")));
  ASSERT_TRUE(LoadPatchListFile(path, table, 3));
  EXPECT_EQ(PatchListFileName(table.slots[3]), "SYNTH.PLS");
  EXPECT_EQ(PatchPrefix(table.slots[3]), "SY");
  EXPECT_EQ(PatchName(table.slots[3], 64), "Patch 64");
  EXPECT_TRUE(messages.Ids().empty());
}

TEST_F(PatchListFileTest, FailedLoadsLeaveTheSlotAndReportTheName) {
  PatchList before = table.slots[0];
  struct Case {
    std::string file;
    std::vector<uint8_t> bytes;
    int message;
  };
  // The short file has the right tag but just 13 bytes, and it is reported as unopenable rather
  // than as the wrong type. The last case has valid contents and fails on its 10-character stem
  // alone.
  const Case cases[] = {
      {"SHORT.PLS", Bytes("patc\r\n1234567"), msg::kCannotOpenFile},
      {"WRONG.PLS", Bytes("song\r\nabcdefghijkl\r\n"), msg::kNotAPatchListFile},
      {"LONGERNAME.PLS", BuildPatchListImage(MakeList("L")), msg::kCannotOpenFile},
  };
  for (const Case& c : cases) {
    // Clearing here lets each pass expect exactly one message of its own.
    messages.reports.clear();
    std::string path = Write(dir / c.file, c.bytes);
    EXPECT_FALSE(LoadPatchListFile(path, table, 0)) << c.file;
    EXPECT_EQ(messages.Ids(), std::vector<int>{c.message}) << c.file;
    ASSERT_FALSE(messages.reports.empty());
    EXPECT_EQ(messages.reports[0].args, std::vector<std::string>{c.file});
    EXPECT_EQ(table.slots[0], before);
  }
  messages.reports.clear();
  EXPECT_FALSE(LoadPatchListFile((dir / "ABSENT.PLS").string(), table, 0));
  EXPECT_EQ(messages.Ids(), std::vector<int>{msg::kCannotOpenFile});
}

TEST_F(PatchListFileTest, AListInstalledInAnotherSlotIsRefused) {
  std::string path = Write(dir / "gm.pls", BuildPatchListImage(MakeList("GM")));
  // Slot 0 already holds GM.PLS, and the match ignores case. The check depends on the last
  // argument: the same load into slot 4 succeeds below when it is left out.
  EXPECT_FALSE(LoadPatchListFile(path, table, 4, true));
  ASSERT_EQ(messages.Ids(), std::vector<int>{msg::kPatchListInUse});
  EXPECT_EQ(messages.reports[0].text, "Patch List gm.pls is already in use");
  // Reloading a slot's own file is not a second installation.
  EXPECT_TRUE(LoadPatchListFile(path, table, 0, true));
  EXPECT_TRUE(LoadPatchListFile(path, table, 4));
}

TEST_F(PatchListFileTest, SlotsPastTheFirstFreeOneAreNotLoaded) {
  // Leaves slots 0 and 1 in use, so 2 is the first free slot and the highest that can be loaded.
  // The successful load comes last because filling slot 2 would move that limit.
  for (int slot = 2; slot < kPatchListSlotCount; ++slot) ClearPatchList(table.slots[slot]);
  std::string path = Write(dir / "A.PLS", BuildPatchListImage(MakeList("A")));
  EXPECT_FALSE(LoadPatchListFile(path, table, 3));
  EXPECT_FALSE(LoadPatchListFile(path, table, 16));
  EXPECT_TRUE(LoadPatchListFile(path, table, 2));
}

TEST_F(PatchListFileTest, SavesAndTakesTheSavedName) {
  table.slots[1] = MakeList("DR");
  std::string path = (dir / "COPY.PLS").string();
  ASSERT_TRUE(SavePatchListFile(path, table, 1));
  EXPECT_EQ(PatchListFileName(table.slots[1]), "COPY.PLS");
  std::vector<uint8_t> saved;
  ASSERT_EQ(ReadWholeFile(path, saved), FileResult::Ok);
  // The image does not contain the file name, so building it after the slot was renamed still
  // gives the saved bytes.
  EXPECT_EQ(saved, BuildPatchListImage(table.slots[1]));
}

TEST_F(PatchListFileTest, FailedSaveKeepsTheOldFileAndName) {
  // The parent directory does not exist, so the file cannot be created. The second save fails on
  // its 11-character stem although its directory is there.
  std::string bad = (dir / "nodir" / "X.PLS").string();
  EXPECT_FALSE(SavePatchListFile(bad, table, 0));
  EXPECT_FALSE(SavePatchListFile((dir / "TOOLONGNAME.PLS").string(), table, 0));
  EXPECT_EQ(messages.Ids(), (std::vector<int>{msg::kCannotCreateFile, msg::kCannotCreateFile}));
  EXPECT_EQ(messages.reports[0].args, std::vector<std::string>{"X.PLS"});
  EXPECT_EQ(PatchListFileName(table.slots[0]), "GM.PLS");
}

TEST_F(PatchListFileTest, StartUpLoadDropsSlotsThatFailAndRoutingFollows) {
  Write(dir / "data" / "GM.PLS", BuildPatchListImage(MakeList("GM")));
  Write(dir / "config" / "drums.pls", BuildPatchListImage(MakeList("DR")));
  Write(dir / "data" / "SYNTH.PLS", BuildPatchListImage(MakeList("SY")));
  // This file really exists one level above config and data, so "../s.PLS" would be found if the
  // name were simply joined to a directory. It has to be refused as a name that is not bare.
  Write(dir / "s.PLS", BuildPatchListImage(MakeList("NO")));
  const char* names[] = {"GM.PLS", "MISSING.PLS", "../s.PLS", "DRUMS.PLS", "", "SYNTH.PLS"};
  for (int slot = 0; slot < kPatchListSlotCount; ++slot) {
    ClearPatchList(table.slots[slot]);
    if (slot < 6) SetFieldText(table.slots[slot].fileName, names[slot]);
  }
  table.routing[0][0] = 3;  // DRUMS
  table.routing[0][1] = 5;  // SYNTH
  table.routing[0][2] = 1;  // MISSING: the list before it takes over
  // Slots 0, 3 and 5 load and close up to 0, 1 and 2, and routing is renumbered to match: 3
  // becomes 1, 5 becomes 2, and the failed 1 falls back to 0. The empty slot 4 is dropped without
  // a message, while slots 1 and 2 report theirs in slot order.
  LoadPatchListSlots(table, dirs);
  ASSERT_EQ(CountUsedSlots(table), 3);
  EXPECT_EQ(PatchListFileName(table.slots[0]), "GM.PLS");
  // The slot keeps the name it was configured with, although the file on disk is drums.pls.
  EXPECT_EQ(PatchListFileName(table.slots[1]), "DRUMS.PLS");
  EXPECT_EQ(PatchPrefix(table.slots[1]), "DR");
  EXPECT_EQ(PatchListFileName(table.slots[2]), "SYNTH.PLS");
  EXPECT_EQ(table.routing[0][0], 1);
  EXPECT_EQ(table.routing[0][1], 2);
  EXPECT_EQ(table.routing[0][2], 0);
  ASSERT_EQ(messages.Ids(), (std::vector<int>{msg::kCannotOpenFile, msg::kCannotOpenFile}));
  EXPECT_EQ(messages.reports[0].args, std::vector<std::string>{"MISSING.PLS"});
  EXPECT_EQ(messages.reports[1].args, std::vector<std::string>{"../s.PLS"});
}

}  // namespace
}  // namespace tessera

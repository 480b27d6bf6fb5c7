/*
 * Runs the patch list commands (new, copy, add, save as, remove, update) on a table of slots and
 * checks the slot each returns, the slot contents and the ids of the messages reported. The
 * fixture gives each test an empty table and a scratch directory tree with real list files, since
 * copying, adding and updating go through the disk. Tests fill slots from 0 upward with Install,
 * then act on known slot numbers. The table's routing entries hold slot numbers, so some tests
 * also check how these follow when slots move.
 */
#include "files/patch_list_commands.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "model/message_ids.h"
#include "support/test_support.h"

namespace tessera {
namespace {

namespace fs = std::filesystem;

class PatchListCommandsTest : public ::testing::Test {
 protected:
  // The process id keeps runs at the same time apart, and the first remove_all clears what an
  // earlier run with the same id left behind. The "config" directory is named in dirs but not made
  // here, so a save that lands there has to create it. Clearing the slots after InitPatchListTable
  // leaves them all free, which lets Install count on slot 0 being the first one filled.
  void SetUp() override {
    dir = fs::temp_directory_path() / ("tessera_plc_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "data");
    fs::create_directories(dir / "elsewhere");
    dirs = {(dir / "config").string(), (dir / "data").string()};
    InitPatchListTable(table);
    for (int slot = 0; slot < kPatchListSlotCount; ++slot) ClearPatchList(table.slots[slot]);
  }
  void TearDown() override { fs::remove_all(dir); }
  // A list file named `name` in `where` with the instrument and prefix given.
  std::string WriteList(const fs::path& where, const std::string& name,
                        const std::string& instrument, const std::string& prefix = "X") {
    PatchList list;
    SetInstrumentName(list, instrument);
    SetPatchPrefix(list, prefix);
    // Each program name carries the instrument and the number, such as "Instrument 1 3", so a
    // check can tell which list and which program a name came from.
    for (int program = 0; program < kProgramCount; ++program)
      SetPatchName(list, program, instrument + " " + std::to_string(program));
    std::vector<uint8_t> image = BuildPatchListImage(list);
    fs::path path = where / name;
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // file is complete before its path is returned.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
    return path.string();
  }
  void Install(int count) {
    for (int slot = 0; slot < count; ++slot)
      ASSERT_EQ(AddPatchListFile(table, WriteList(dir / "data", "L" + std::to_string(slot) + ".PLS",
                                                  "Instrument " + std::to_string(slot))),
                slot);
  }

  fs::path dir;
  ProgramDirectories dirs;
  PatchListTable table;
  test::MessageRecorder messages;
};

TEST_F(PatchListCommandsTest, EveryNewListNeedsAFreeSlot) {
  // Lists 0 to 14 leave one slot free. The new list takes it, and the next three calls each return
  // -1 and report message 65.
  Install(15);
  EXPECT_EQ(NewPatchListSlot(table), 15);
  EXPECT_EQ(PatchListFileName(table.slots[15]), "NEW.PLS");
  EXPECT_EQ(InstrumentName(table.slots[15]), "Unnamed");
  EXPECT_EQ(PatchPrefix(table.slots[15]), "???");
  EXPECT_EQ(PatchName(table.slots[15], 127), "127");
  EXPECT_TRUE(messages.Ids().empty());
  EXPECT_EQ(NewPatchListSlot(table), -1);
  EXPECT_EQ(CopyPatchListSlot(table, 0, dirs), -1);
  EXPECT_EQ(AddPatchListFile(table, WriteList(dir / "data", "MORE.PLS", "More")), -1);
  EXPECT_EQ(messages.Ids(), (std::vector<int>{65, 65, 65}));
}

TEST_F(PatchListCommandsTest, ACopyIsTheFileAgainWithAMarkedName) {
  Install(2);
  // This edit stays in memory. The copy reads the file of slot 1 again, so its program 3 has the
  // name that WriteList stored.
  SetPatchName(table.slots[1], 3, "edited, not saved");
  EXPECT_EQ(CopyPatchListSlot(table, 1, dirs), 2);
  EXPECT_EQ(InstrumentName(table.slots[2]), "Instrument 1*");
  EXPECT_EQ(PatchName(table.slots[2], 3), "Instrument 1 3");
  // A list that has no file yet is copied as it is.
  EXPECT_EQ(NewPatchListSlot(table), 3);
  SetPatchName(table.slots[3], 0, "First");
  EXPECT_EQ(CopyPatchListSlot(table, 3, dirs), 4);
  EXPECT_EQ(PatchName(table.slots[4], 0), "First");
  EXPECT_EQ(InstrumentName(table.slots[4]), "Unnamed*");
  // Not saved: the copy's slot is freed and the routing stays.
  table.routing[2][9] = 1;
  DropUnsavedSlot(table, 4);
  EXPECT_FALSE(SlotInUse(table, 4));
  EXPECT_EQ(table.routing[2][9], 1);
}

TEST_F(PatchListCommandsTest, AddRefusesANameInUseWithTheNameAsArgument) {
  Install(1);
  // A name holding a format directive is shown, never used as the format.
  std::string path = WriteList(dir / "elsewhere", "%s%n.PLS", "Odd");
  // A list from outside the program's directories is accepted once; the second add finds its name
  // taken.
  EXPECT_EQ(AddPatchListFile(table, path), 1);
  EXPECT_EQ(AddPatchListFile(table, path), -1);
  ASSERT_EQ(messages.Ids(), std::vector<int>{msg::kPatchListInUse});
  EXPECT_EQ(messages.reports[0].args, std::vector<std::string>{"%s%n.PLS"});
  EXPECT_EQ(messages.reports[0].text, "Patch List %s%n.PLS is already in use");
  EXPECT_EQ(AddPatchListFile(table, WriteList(dir / "data", "l0.pls", "Again")), -1);
  EXPECT_EQ(messages.Ids().back(), msg::kPatchListInUse);
}

TEST_F(PatchListCommandsTest, SaveAsTakesOnlyABareNameInThePatchListDirectory) {
  Install(2);
  struct Case {
    // The path or bare name handed to the command; a message of 0 means the reported ids are not
    // compared.
    std::string chosen;
    bool saved;
    int message;
  };
  const Case cases[] = {
      {(dir / "elsewhere" / "MINE.PLS").string(), true, 0},  // the bare name is kept
      {"TOOLONGNAME.PLS", false, msg::kCannotCreateFile},
      {"MINE.TXT", false, msg::kCannotCreateFile},
      {"..", false, msg::kCannotCreateFile},
      {"L0.PLS", false, msg::kPatchListInUse},
  };
  // The cases share slot 1 and run in order: the first renames it to MINE.PLS, and the check after
  // the loop shows that the four refusals left that name alone.
  for (const Case& c : cases) {
    messages.reports.clear();
    EXPECT_EQ(SavePatchListSlotAs(table, 1, c.chosen, dirs), c.saved) << c.chosen;
    if (c.message) {
      EXPECT_EQ(messages.Ids(), std::vector<int>{c.message}) << c.chosen;
    }
  }
  EXPECT_EQ(PatchListFileName(table.slots[1]), "MINE.PLS");
  EXPECT_TRUE(fs::is_regular_file(dir / "config" / "MINE.PLS"));
  EXPECT_FALSE(fs::exists(dir / "elsewhere" / "MINE.PLS"));
  // The lookup ignores case and returns the name as it is spelled on disk.
  EXPECT_EQ(FindProgramFile(dirs, "mine.pls"), (dir / "config" / "MINE.PLS").string());
}

TEST_F(PatchListCommandsTest, RemovingRoutesTheRemovedListsChannelsToTheOneBefore) {
  Install(4);
  table.routing[0][0] = 2;
  table.routing[5][9] = 3;
  table.routing[1][1] = 1;
  PatchList third = table.slots[3];
  // Removing slot 2 closes the gap: routing 2 falls back to 1, routing 3 follows its list down to
  // 2, and routing 1 stays.
  EXPECT_EQ(RemovePatchListFromDialog(table, 2), 1);
  EXPECT_EQ(table.routing[0][0], 1);
  EXPECT_EQ(table.routing[5][9], 2);
  EXPECT_EQ(table.routing[1][1], 1);
  EXPECT_EQ(table.slots[2], third);
  EXPECT_EQ(RemovePatchListFromDialog(table, 0), 0);
  EXPECT_EQ(RemovePatchListFromDialog(table, 0), 0);
  EXPECT_TRUE(messages.Ids().empty());
  // Three removals from four lists leave one, and the last list cannot be removed.
  EXPECT_EQ(RemovePatchListFromDialog(table, 0), -1);
  EXPECT_EQ(messages.Ids(), std::vector<int>{71});
  EXPECT_EQ(CountUsedSlots(table), 1);
}

TEST_F(PatchListCommandsTest, UpdateFilesWritesEveryListWhereStartUpFindsIt) {
  Install(2);
  SetPatchName(table.slots[0], 5, "Renamed");
  ASSERT_TRUE(UpdatePatchListFiles(table, dirs));
  // A second table with nothing but file names set, so whatever it holds after loading came from
  // the disk.
  PatchListTable again;
  InitPatchListTable(again);
  for (int slot = 0; slot < kPatchListSlotCount; ++slot) ClearPatchList(again.slots[slot]);
  SetFieldText(again.slots[0].fileName, "L0.PLS");
  SetFieldText(again.slots[1].fileName, "L1.PLS");
  LoadPatchListSlots(again, dirs);
  EXPECT_EQ(PatchName(again.slots[0], 5), "Renamed");
  EXPECT_EQ(again.slots[1], table.slots[1]);
  // A slot whose name could reach another directory is not written.
  SetFieldText(table.slots[1].fileName, "../X.PLS");
  messages.reports.clear();
  EXPECT_FALSE(UpdatePatchListFiles(table, dirs));
  EXPECT_EQ(messages.Ids(), std::vector<int>{msg::kCannotCreateFile});
  // From either program directory "../X.PLS" leads to the scratch directory itself, so a stray
  // write would show up here.
  EXPECT_FALSE(fs::exists(dir / "X.PLS"));
}

}  // namespace
}  // namespace tessera

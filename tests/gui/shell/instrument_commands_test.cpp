/*
 * Runs the patch list command on the current track and checks the track's program, the text of its
 * cells and the modified count. The dialog is modal, so each test arms its clicks with OnDialog
 * before starting the command.
 */
#include "shell/instrument_commands.h"

#include <gtest/gtest.h>

#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "frame/resources.h"
#include "frame/shell_state.h"
#include "gui/gui_fixture.h"
#include "instruments/patch_dialog.h"
#include "model/message_ids.h"
#include "model/tracks.h"
#include "shell/commands.h"
#include "support/test_support.h"
#include "views/track_columns.h"

namespace tessera {
namespace {

class PatchListsCommandTest : public test::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    PatchListTable& table = ThePatchLists();
    for (int slot = 0; slot < kPatchListSlotCount; ++slot) ClearPatchList(table.slots[slot]);
    SetFieldText(table.slots[0].fileName, "GM.PLS");
    SetInstrumentName(table.slots[0], "General");
    SetPatchPrefix(table.slots[0], "GM");
    for (int program = 0; program < kProgramCount; ++program)
      SetPatchName(table.slots[0], program, "Sound " + std::to_string(program));
    SetDefaultRouting(table.routing);
  }
  // Presses a button of the patch list dialog once it shows, after
  // clicking line `row` of its list when row >= 0.
  void OnDialog(int button, int row = -1) {
    test::OnNextModal([button, row](QWidget* modal) {
      auto* list = FindControlAs<QListWidget>(modal, kPatchList);
      if (list && row >= 0) {
        // The item's rectangle is in viewport coordinates, so the line has to be scrolled into
        // view or the click would miss it.
        list->scrollToItem(list->item(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(row)).center());
      }
      // Pressed after the line is chosen, since the button acts on the choice.
      if (auto* b = FindControlAs<QPushButton>(modal, button)) QTest::mouseClick(b, Qt::LeftButton);
    });
  }
};

TEST_F(PatchListsCommandTest, TheChosenProgramBecomesTheCurrentTracksByName) {
  Song& song = TheSong();
  SetCurrentTrack(song, 2);
  int32_t modified = song.selection.modifiedCount;
  OnDialog(kPatchOk, 9);
  frame().DispatchCommand(kCmdPatchLists);
  EXPECT_EQ(song.tracks[2].program, 9);
  EXPECT_EQ(TrackCellText(kColumnPatch, song.tracks[2], &ThePatchLists()), "GM Sound 9");
  EXPECT_EQ(song.selection.modifiedCount, modified + 1);
  // No line is clicked this time; the button alone sets the program to -1, which the cell shows as
  // OFF.
  OnDialog(kPatchSetOff);
  frame().DispatchCommand(kCmdPatchLists);
  EXPECT_EQ(song.tracks[2].program, -1);
  EXPECT_EQ(TrackCellText(kColumnProg, song.tracks[2], nullptr), "OFF");
}

TEST_F(PatchListsCommandTest, ATrackWithoutAChannelIsRefused) {
  test::MessageRecorder messages;
  Song& song = TheSong();
  SetCurrentTrack(song, 0);
  // Channel 0 stands for no channel. The command then reports message 64, returns false and leaves
  // program 4 as it was.
  song.tracks[0].channel = 0;
  song.tracks[0].program = 4;
  EXPECT_FALSE(RunPatchListsCommand());
  EXPECT_EQ(messages.Ids(), std::vector<int>{64});
  EXPECT_EQ(song.tracks[0].program, 4);
}

}  // namespace
}  // namespace tessera

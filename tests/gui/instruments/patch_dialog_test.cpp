/*
 * Drives the patch dialog with mouse and key events on a table of two patch lists, then checks the
 * controls, the table, the files on disk and the dialog's answer. SetUp writes the lists as files
 * under a temporary directory and loads them into slots 0 and 1, and Open shows a dialog for one
 * port, channel and program. The dialog works on the fixture's own table, so a test reads an edit
 * straight from there. File choosing is answered from a queue and messages are recorded, so no
 * test waits for a user.
 */
#include "instruments/patch_dialog.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>

#include "files/patch_list_commands.h"
#include "frame/resources.h"
#include "model/message_ids.h"
#include "support/test_support.h"

namespace tessera {
namespace {

namespace fs = std::filesystem;

class PatchDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(files.isValid());
    root = fs::path(files.path().toStdString());
    // Only data is made here. The tests that look for files under config rely on the code under
    // test to create that directory.
    fs::create_directories(root / "data");
    services.dirs = {(root / "config").string(), (root / "data").string()};
    services.ports = {{0, "A: Synth"}, {3, "D: Rack"}};
    // Logs each request, then hands out the queued answers in order. With the queue empty it
    // returns nullopt, which stands for a cancelled file dialog.
    services.chooseFile = [this](bool save,
                                 const std::string& preset) -> std::optional<std::string> {
      asked.push_back({save, preset});
      if (answers.empty()) return std::nullopt;
      std::string next = answers.front();
      answers.pop_front();
      return next;
    };
    services.listsChanged = [this] { ++changes; };
    InitPatchListTable(table);
    for (int slot = 0; slot < kPatchListSlotCount; ++slot) ClearPatchList(table.slots[slot]);
    // The returned slots are asserted because the tests name them by number: 0 is General, 1 is
    // Drum Kits.
    ASSERT_EQ(AddPatchListFile(table, WriteList("GM.PLS", "General", "GM")), 0);
    ASSERT_EQ(AddPatchListFile(table, WriteList("DRUMS.PLS", "Drum Kits", "DR")), 1);
    // The tests count on channel index 9 going to slot 1 and the other channels they open going to
    // slot 0.
    SetDefaultRouting(table.routing);
  }
  // The recorder and the queues are declared after the dialog and would be destroyed before it, so
  // the dialog is dropped here while they still exist.
  void TearDown() override { dialog.reset(); }
  std::string WriteList(const std::string& name, const std::string& instrument,
                        const std::string& prefix) {
    PatchList list;
    SetInstrumentName(list, instrument);
    SetPatchPrefix(list, prefix);
    // A name is the first five characters of the instrument, a space and the number. "General"
    // gives "Gener 12", while "Drum Kits" keeps its own space and gives "Drum  40" with two.
    for (int program = 0; program < kProgramCount; ++program)
      SetPatchName(list, program, instrument.substr(0, 5) + " " + std::to_string(program));
    std::vector<uint8_t> image = BuildPatchListImage(list);
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before its path is returned.
    std::ofstream(root / "data" / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
    return (root / "data" / name).string();
  }
  // Port and channel are zero-based, and program -1 means none. The previous dialog goes first, so
  // one test can open several in turn.
  void Open(int16_t port, int channel, int program) {
    dialog.reset();
    patch = PatchDialog::Make(table, port, channel, program, services);
    ASSERT_NE(patch, nullptr);
    dialog.reset(patch->Dialog());
    dialog->show();
    // Fields store their text when they lose the focus, and Qt moves the focus properly only in an
    // active window.
    QApplication::setActiveWindow(dialog.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
  }
  QLineEdit* Field(int id) { return FindControlAs<QLineEdit>(dialog.get(), id); }
  QComboBox* Instruments() { return FindControlAs<QComboBox>(dialog.get(), kPatchInstrument); }
  QListWidget* List() { return FindControlAs<QListWidget>(dialog.get(), kPatchList); }
  void Click(int id) {
    QTest::mouseClick(FindControlAs<QPushButton>(dialog.get(), id), Qt::LeftButton);
  }
  // Ctrl+A selects the old text so that the typing replaces it. The keys pass through the field's
  // length limit, so less may be stored than was given.
  void TypeInto(QLineEdit* field, const QString& text) {
    QTest::mouseClick(field, Qt::LeftButton);
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Tab);  // leaving the field stores it
  }
  // The item's rectangle is in viewport coordinates, so the row is scrolled into view first;
  // otherwise the click could fall outside the visible list.
  void ClickLine(int row, bool twice = false) {
    QListWidget* list = List();
    list->scrollToItem(list->item(row));
    QPoint at = list->visualItemRect(list->item(row)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    if (twice) QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
  }

  QTemporaryDir files;
  fs::path root;
  PatchDialogServices services;
  PatchListTable table;
  // Not owned. It is read after the dialog has closed, but before dialog is reset.
  PatchDialog* patch = nullptr;
  std::unique_ptr<QDialog> dialog;
  // One entry for each chooser request: the save flag and the preset name.
  std::vector<std::pair<bool, std::string>> asked;
  std::deque<std::string> answers;
  int changes = 0;
  test::MessageRecorder messages;
};

TEST_F(PatchDialogTest, OpensOnTheRoutedListAtTheProgram) {
  Open(3, 9, 40);  // channel 10: the drum list
  EXPECT_EQ(dialog->windowTitle(), "Patch Lists");
  ASSERT_EQ(Instruments()->count(), 2);
  EXPECT_EQ(Instruments()->currentText(), "Drum Kits");
  EXPECT_EQ(Field(kPatchInstrumentName)->text(), "Drum Kits");
  EXPECT_EQ(Field(kPatchPrefix)->text(), "DR");
  EXPECT_EQ(Field(kPatchName)->text(), "Drum  40");
  EXPECT_EQ(Field(kPatchNumber)->text(), "40");
  ASSERT_EQ(List()->count(), 128);
  EXPECT_EQ(List()->currentRow(), 40);
  EXPECT_EQ(Field(kPatchInstrumentName)->maxLength(), 18);
  EXPECT_EQ(Field(kPatchPrefix)->maxLength(), 7);
  EXPECT_EQ(Field(kPatchName)->maxLength(), 18);
}

TEST_F(PatchDialogTest, AnswersTheChosenProgramOffOrCancel) {
  // Opening with -1 is the same value that Set Off answers further down.
  Open(0, 0, -1);
  ClickLine(12);
  EXPECT_EQ(Field(kPatchNumber)->text(), "12");
  EXPECT_EQ(Field(kPatchName)->text(), "Gener 12");
  Click(kPatchOk);
  EXPECT_EQ(patch->Answer(), 12);
  Open(0, 0, 5);
  ClickLine(7, true);  // a double click acts as OK
  EXPECT_EQ(patch->Answer(), 7);
  EXPECT_EQ(dialog->result(), QDialog::Accepted);
  Open(0, 0, 5);
  // 300 lies above the last program, so leaving the field brings it down to 127 and the list row
  // follows.
  TypeInto(Field(kPatchNumber), "300");
  EXPECT_EQ(Field(kPatchNumber)->text(), "127");
  EXPECT_EQ(List()->currentRow(), 127);
  Click(kPatchSetOff);
  EXPECT_EQ(patch->Answer(), -1);
  Open(0, 0, 5);
  QTest::keyClick(dialog.get(), Qt::Key_Escape);
  EXPECT_EQ(patch->Answer(), kPatchCancelled);
}

// No OK is pressed: each field goes into slot 0 as it is left. "XPREFIX99" has nine characters and
// the prefix field takes seven, which leaves "XPREFIX".
TEST_F(PatchDialogTest, EditedNamesGoIntoTheList) {
  Open(0, 0, 3);
  TypeInto(Field(kPatchName), "Bright Piano");
  TypeInto(Field(kPatchPrefix), "XPREFIX99");
  TypeInto(Field(kPatchInstrumentName), "My Synth");
  EXPECT_EQ(PatchName(table.slots[0], 3), "Bright Piano");
  EXPECT_EQ(List()->item(3)->text(), "Bright Piano");
  EXPECT_EQ(PatchPrefix(table.slots[0]), "XPREFIX");
  EXPECT_EQ(InstrumentName(table.slots[0]), "My Synth");
  EXPECT_EQ(Instruments()->itemText(0), "My Synth");
}

TEST_F(PatchDialogTest, ChoosingAnotherInstrumentRoutesItHere) {
  Open(3, 4, 0);
  QTest::mouseClick(Instruments(), Qt::LeftButton);
  // The open popup starts on the current row, 0, so one Down reaches Drum Kits. The keys go to the
  // popup's view, not to the closed box.
  QTest::keyClick(Instruments()->view(), Qt::Key_Down);
  QTest::keyClick(Instruments()->view(), Qt::Key_Return);
  EXPECT_EQ(table.routing[3][4], 1);
  // The neighbouring channel shows that only the channel the dialog was opened for is rerouted.
  EXPECT_EQ(table.routing[3][5], 0);
  EXPECT_EQ(Field(kPatchPrefix)->text(), "DR");
  EXPECT_GT(changes, 0);
}

TEST_F(PatchDialogTest, NewIsKeptOnlyWhenSavedUnderANewName) {
  Open(0, 0, 0);
  // The directory "elsewhere" does not exist. Only the file name of the answer counts, and the
  // list is saved under config.
  answers.push_back((root / "elsewhere" / "MYSYNTH.PLS").string());
  Click(kPatchNew);
  EXPECT_EQ(messages.Ids(), (std::vector<int>{72, 73}));
  EXPECT_EQ(messages.reports[0].icon, MessageIcon::Information);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_TRUE(asked[0].first);
  // Slots 0 and 1 are taken, so the new list lands in 2.
  EXPECT_EQ(patch->ShownSlot(), 2);
  EXPECT_EQ(Field(kPatchInstrumentName)->text(), "Unnamed");
  EXPECT_EQ(PatchListFileName(table.slots[2]), "MYSYNTH.PLS");
  EXPECT_TRUE(fs::exists(root / "config" / "MYSYNTH.PLS"));
  // Not saved: the slot is freed and the list shown before comes back.
  messages.reports.clear();
  // The only queued answer is used up, so the chooser returns nothing. Message 72 comes alone this
  // time, as 73 follows a completed save.
  Click(kPatchCopy);
  EXPECT_EQ(messages.Ids(), std::vector<int>{72});
  EXPECT_FALSE(SlotInUse(table, 3));
  EXPECT_EQ(patch->ShownSlot(), 2);
}

// Channel index 9 opens the dialog on the drum list in slot 1, so that is the list the first
// Remove takes.
TEST_F(PatchDialogTest, AddRefusesAListInUseAndRemoveKeepsOne) {
  Open(0, 9, 0);
  answers.push_back((root / "data" / "GM.PLS").string());
  Click(kPatchAdd);
  EXPECT_EQ(messages.Ids(), std::vector<int>{msg::kPatchListInUse});
  EXPECT_EQ(messages.reports[0].text, "Patch List GM.PLS is already in use");
  EXPECT_EQ(CountUsedSlots(table), 2);
  // Removing the drum list routes channel 10 to the list before it.
  messages.reports.clear();
  Click(kPatchRemove);
  EXPECT_EQ(CountUsedSlots(table), 1);
  EXPECT_EQ(table.routing[0][9], 0);
  EXPECT_EQ(Instruments()->count(), 1);
  EXPECT_EQ(Field(kPatchPrefix)->text(), "GM");
  Click(kPatchRemove);
  // Finding 71 alone also shows that the first Remove reported nothing.
  EXPECT_EQ(messages.Ids(), std::vector<int>{71});
  EXPECT_EQ(CountUsedSlots(table), 1);
}

TEST_F(PatchDialogTest, UpdateFilesWritesEveryList) {
  Open(0, 0, 0);
  TypeInto(Field(kPatchName), "Changed");
  Click(kPatchUpdateFiles);
  EXPECT_TRUE(messages.Ids().empty());
  // Reading the file back into a fresh table tests the bytes on disk, not the edited list in
  // memory. The lists were loaded from data, so files found under config must come from this
  // update.
  PatchListTable again;
  InitPatchListTable(again);
  for (int slot = 0; slot < kPatchListSlotCount; ++slot) ClearPatchList(again.slots[slot]);
  ASSERT_TRUE(LoadPatchListFile((root / "config" / "GM.PLS").string(), again, 0));
  EXPECT_EQ(PatchName(again.slots[0], 0), "Changed");
  EXPECT_TRUE(fs::exists(root / "config" / "DRUMS.PLS"));
}

}  // namespace
}  // namespace tessera

/*
 * Opens the track, pattern and drum settings dialogs, works them with simulated clicks and keys,
 * and checks what the fields show and what reaches the song or the drum kit. A test first sets up
 * the record, then opens a dialog on it, types, presses a button and reads the record back. The
 * fixture holds the song, the patch lists and the ports, and puts its own function in place of the
 * patch chooser, which logs its arguments and returns a preset answer. That replacement is global,
 * so it is undone after each test.
 */
#include "views/info_dialogs.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "frame/resources.h"
#include "instruments/patch_dialog.h"
#include "model/drum_kit.h"
#include "model/patch_list.h"
#include "model/patterns.h"
#include "model/song.h"
#include "model/tracks.h"
#include "views/info_patch_chooser.h"
#include "views/track_columns.h"

namespace tessera {
namespace {

// Two lists: slot 0 names its programs "Piano 0".."Piano 127" with prefix
// "GM", slot 1 (channel 10) "Kit 0".. with prefix "DR".
PatchListTable TwoLists() {
  PatchListTable table;
  InitPatchListTable(table);
  // Emptied first, so that only the two lists filled below can name a program.
  for (int slot = 0; slot < kPatchListSlotCount; ++slot) ClearPatchList(table.slots[slot]);
  const char* names[2] = {"Piano", "Kit"};
  const char* prefixes[2] = {"GM", "DR"};
  for (int slot = 0; slot < 2; ++slot) {
    PatchList& list = table.slots[size_t(slot)];
    SetFieldText(list.fileName, std::string(names[slot]) + ".PLS");
    SetInstrumentName(list, names[slot]);
    SetPatchPrefix(list, prefixes[slot]);
    for (int program = 0; program < kProgramCount; ++program)
      SetPatchName(list, program, std::string(names[slot]) + " " + std::to_string(program));
  }
  return table;
}

// Types `text` into a field as a user does: a click into it, select all, the keys.
void TypeInto(QLineEdit* field, const QString& text) {
  // The click also takes the focus from the field edited before, which runs that field's leaving
  // step. Selecting all makes the keys replace the old text, and real key events are cut off at
  // the field's maximum length.
  QTest::mouseClick(field, Qt::LeftButton);
  QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(field, text);
}

class InfoDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    song = MakeSong();
    lists = TwoLists();
    // The port numbers leave a gap: port 2 is the second entry, so a test can tell a stored port
    // number from a list position.
    ports = {{0, "A: Synth"}, {2, "C: Drums"}};
    // The function captures this fixture, so it must not outlive it; TearDown puts the real
    // chooser back.
    InfoPatchChooser() = [this](int16_t port, int channel, int program) {
      asked.push_back({port, channel, program});
      return chooserAnswer;
    };
  }
  void TearDown() override {
    dialog.reset();
    InfoPatchChooser() = [](int16_t port, int channel, int program) {
      return ChoosePatch(port, channel, program);
    };
  }
  // `field` is the id of the control that gets the focus. Opening replaces the earlier dialog, so
  // pointers from Field or Button must be fetched again. An ASSERT that fails here ends this
  // helper only, not the calling test.
  void OpenTrack(int16_t track, int field = 0) {
    dialog.reset(MakeTrackInfoDialog(*song, track, ports, &lists, {field, false, {}}));
    ASSERT_NE(dialog, nullptr);
    Show();
  }
  void OpenPattern(int16_t pattern, int field = 0) {
    dialog.reset(MakePatternInfoDialog(*song, pattern, &lists, {field, false, {}}));
    ASSERT_NE(dialog, nullptr);
    Show();
  }
  // A widget reports the focus only in an active window, so the focus checks depend on this wait.
  void Show() {
    dialog->show();
    QApplication::setActiveWindow(dialog.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
  }
  QLineEdit* Field(int id) { return FindControlAs<QLineEdit>(dialog.get(), id); }
  QPushButton* Button(int id) { return FindControlAs<QPushButton>(dialog.get(), id); }
  void Click(int id) { QTest::mouseClick(Button(id), Qt::LeftButton); }

  // One call of the patch chooser. The channel counts from 0 here, so a track on channel 10 is
  // logged as 9.
  struct Asked {
    int16_t port;
    int channel;
    int program;
  };
  std::unique_ptr<Song> song;
  PatchListTable lists;
  std::vector<PortChoice> ports;
  std::unique_ptr<QDialog> dialog;
  std::vector<Asked> asked;
  // A program number, -1 for OFF, or kPatchCancelled to keep the program as it is.
  int chooserAnswer = kPatchCancelled;
};

TEST_F(InfoDialogTest, TrackDialogShowsTheTrackByTheDisplayRules) {
  TrackRecord& t = song->tracks[2];
  SetName(t.name, "Strings");
  t.program = 48;
  t.channel = 3;
  t.port = 2;
  // -1 stands for OFF in the volume, -65 in the pan.
  t.volume = -1;
  t.pan = -65;
  t.timeAdjust = -20;
  OpenTrack(2, kTrackInfoVolume);
  EXPECT_EQ(dialog->windowTitle(), "Track Settings");
  EXPECT_EQ(Field(kTrackInfoName)->text(), "Strings");
  EXPECT_EQ(Field(kTrackInfoName)->maxLength(), 20);
  EXPECT_EQ(Field(kTrackInfoProgram)->text(), "48");
  EXPECT_EQ(Field(kTrackInfoVolume)->text(), "OFF");
  EXPECT_EQ(Field(457)->text(), "OFF");
  EXPECT_EQ(Field(kTrackInfoTimeAdjust)->text(), "-20");
  EXPECT_EQ(Field(kTrackInfoTimeAdjust)->maxLength(), 4);
  auto* portBox = FindControlAs<QComboBox>(dialog.get(), kTrackInfoPort);
  ASSERT_EQ(portBox->count(), 2);
  EXPECT_EQ(portBox->currentText(), "C: Drums");
  // The clicked field has the focus with its text selected.
  EXPECT_TRUE(Field(kTrackInfoVolume)->hasFocus());
  EXPECT_EQ(Field(kTrackInfoVolume)->selectedText(), "OFF");
  EXPECT_EQ(Button(kTrackInfoPatch)->text(), "GM Piano 48");
}

TEST_F(InfoDialogTest, TrackOkStoresTypedValuesWithinTheirRanges) {
  struct Case {
    int id;
    const char* typed;
    int column;
    const char* shown;  // the track window's cell afterwards
  };
  // Numbers out of range are pulled to the nearest limit, not refused: pan 70 becomes 63, time
  // 1500 becomes 999, channel 99 becomes 16.
  const Case cases[] = {
      {kTrackInfoVolume, "off", kColumnVol, "OFF"},
      {kTrackInfoVolume, "300", kColumnVol, "127"},
      {457, "70", kColumnPan, "63"},
      {457, "OFF", kColumnPan, "OFF"},
      {kTrackInfoTimeAdjust, "1500", kColumnTime, "999"},
      {461, "-200", kColumnTran, "-127"},
      {kTrackInfoProgram, "off", kColumnProg, "OFF"},
      {kTrackInfoChannel, "99", kColumnCh, "16"},
  };
  for (const Case& c : cases) {
    OpenTrack(0);
    TypeInto(Field(c.id), c.typed);
    Click(kTrackInfoOk);
    EXPECT_EQ(dialog->result(), QDialog::Accepted) << c.typed;
    // Comparing the cell's text lets one table cover all these columns, although OFF is stored as
    // different numbers. Earlier cases stay in track 0, but each case checks only the column it
    // typed.
    EXPECT_EQ(TrackCellText(c.column, song->tracks[0], nullptr), c.shown) << c.id << " " << c.typed;
  }
}

TEST_F(InfoDialogTest, TrackOkStoresTheNameAndTheChosenPort) {
  OpenTrack(1);
  TypeInto(Field(kTrackInfoName), "Lead line with a very long name");
  auto* portBox = FindControlAs<QComboBox>(dialog.get(), kTrackInfoPort);
  // The click opens the list, and from then on the keys must go to its view, not to the box.
  QTest::mouseClick(portBox, Qt::LeftButton);
  QTest::keyClick(portBox->view(), Qt::Key_Down);
  QTest::keyClick(portBox->view(), Qt::Key_Return);
  EXPECT_EQ(portBox->currentText(), "C: Drums");
  // Read before OK: the new name and the new port together count as one modification.
  int32_t modified = song->selection.modifiedCount;
  Click(kTrackInfoOk);
  EXPECT_EQ(NameText(song->tracks[1].name), "Lead line with a ver");
  EXPECT_EQ(song->tracks[1].port, 2);
  EXPECT_EQ(song->selection.modifiedCount, modified + 1);
}

TEST_F(InfoDialogTest, CancelAndEscapeChangeNothing) {
  TrackRecord before = song->tracks[0];
  for (bool escape : {false, true}) {
    OpenTrack(0);
    TypeInto(Field(kTrackInfoVolume), "off");
    // Clicking into the name takes the focus off the volume, so a field left before the dialog is
    // cancelled must not reach the track either.
    TypeInto(Field(kTrackInfoName), "Changed");
    if (escape)
      QTest::keyClick(dialog.get(), Qt::Key_Escape);
    else
      Click(kTrackInfoCancel);
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_EQ(song->tracks[0].volume, before.volume);
    EXPECT_EQ(NameText(song->tracks[0].name), NameText(before.name));
  }
}

// Leaving the field, not OK, rewrites its text to the limited value and looks up the patch name
// again: 200 becomes 127 and the button follows. Channel 0 picks no list, so the button is empty.
TEST_F(InfoDialogTest, LeavingProgramOrChannelShowsWhatIsStoredAndTheNewPatch) {
  song->tracks[0].channel = 1;
  song->tracks[0].program = 0;
  OpenTrack(0, kTrackInfoProgram);
  EXPECT_EQ(Button(kTrackInfoPatch)->text(), "GM Piano 0");
  TypeInto(Field(kTrackInfoProgram), "200");
  QTest::keyClick(Field(kTrackInfoProgram), Qt::Key_Tab);
  EXPECT_EQ(Field(kTrackInfoProgram)->text(), "127");
  EXPECT_EQ(Button(kTrackInfoPatch)->text(), "GM Piano 127");
  // Channel 10 is routed to the drum list.
  TypeInto(Field(kTrackInfoChannel), "10");
  QTest::keyClick(Field(kTrackInfoChannel), Qt::Key_Tab);
  EXPECT_EQ(Button(kTrackInfoPatch)->text(), "DR Kit 127");
  TypeInto(Field(kTrackInfoChannel), "0");
  QTest::keyClick(Field(kTrackInfoChannel), Qt::Key_Tab);
  EXPECT_EQ(Button(kTrackInfoPatch)->text(), "");
}

TEST_F(InfoDialogTest, ThePatchButtonChoosesAProgramForThePortAndChannel) {
  song->tracks[0].channel = 10;
  song->tracks[0].port = 2;
  song->tracks[0].program = 5;
  OpenTrack(0);
  chooserAnswer = 36;
  Click(kTrackInfoPatch);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].port, 2);
  EXPECT_EQ(asked[0].channel, 9);
  EXPECT_EQ(asked[0].program, 5);
  EXPECT_EQ(Field(kTrackInfoProgram)->text(), "36");
  EXPECT_EQ(Button(kTrackInfoPatch)->text(), "DR Kit 36");
  chooserAnswer = -1;  // "Set to OFF"
  Click(kTrackInfoPatch);
  EXPECT_EQ(Field(kTrackInfoProgram)->text(), "OFF");
  // A cancelled choice must leave the field alone, here at the OFF from the answer before.
  chooserAnswer = kPatchCancelled;
  Click(kTrackInfoPatch);
  EXPECT_EQ(Field(kTrackInfoProgram)->text(), "OFF");
  Click(kTrackInfoOk);
  EXPECT_EQ(song->tracks[0].program, -1);
  // Without a channel the button does nothing.
  song->tracks[0].channel = 0;
  OpenTrack(0);
  Click(kTrackInfoPatch);
  EXPECT_EQ(asked.size(), 3u);
}

// Makes a small pattern on `track` and returns its number. NewPattern takes no track, so
// SetRecordTrack has to come first. `created` starts at -1, which lets the caller's check for 0 or
// more catch a pattern that was not made.
int16_t AddParent(Song& song, int16_t track) {
  uint8_t events[] = {0, 0, 0, 0xFC};
  int16_t created = -1;
  SetRecordTrack(song, track);
  uint8_t* block = NewPattern(song, sizeof events, 0, 96, false, &created);
  if (block) std::copy(std::begin(events), std::end(events), block);
  return created;
}

TEST_F(InfoDialogTest, PatternOkRenamesItsLinkedCopiesAndUsesTheTracksChannel) {
  int16_t parent = AddParent(*song, 0);
  ASSERT_GE(parent, 0);
  // A linked copy: the name typed for it below must reach the parent as well.
  int16_t copy = CopyPattern(*song, parent, false);
  ASSERT_GE(copy, 0);
  song->tracks[0].channel = 10;
  song->patterns[size_t(copy)].program = 2;
  OpenPattern(copy, 1706);
  EXPECT_EQ(dialog->windowTitle(), "Pattern Settings");
  EXPECT_TRUE(Field(1706)->hasFocus());
  // Channel 0: the track's channel 10 names the program.
  EXPECT_EQ(Button(kPatternInfoPatch)->text(), "DR Kit 2");
  TypeInto(Field(kPatternInfoName), "Fill");
  TypeInto(Field(1706), "off");
  TypeInto(Field(1711), "9999");  // four characters at most
  Click(kPatternInfoOk);
  EXPECT_EQ(NameText(song->patterns[size_t(parent)].name), "Fill");
  EXPECT_EQ(NameText(song->patterns[size_t(copy)].name), "Fill");
  EXPECT_EQ(song->patterns[size_t(copy)].pan, -65);
  EXPECT_EQ(song->patterns[size_t(copy)].timeAdjust, 999);
}

// Note names count octaves from -2, so a key is (octave + 2) * 12 plus the step: "eb-1" is 12 + 3
// = 15. Lower case is accepted. Velocity 0 becomes 1 and length 5000 becomes 999.
TEST_F(InfoDialogTest, DrumDialogReadsTheKeyAsANoteName) {
  DrumKit kit;
  InitDrumKit(kit);
  dialog.reset(MakeDrumInfoDialog(kit, 3, {kDrumInfoKey, false, {}}));
  ASSERT_NE(dialog, nullptr);
  Show();
  EXPECT_EQ(dialog->windowTitle(), "Drum Settings");
  EXPECT_EQ(Field(kDrumInfoChannel)->text(), "10");
  EXPECT_EQ(Field(kDrumInfoKey)->text(), "Eb 0");
  EXPECT_TRUE(Field(kDrumInfoKey)->hasFocus());
  TypeInto(Field(kDrumInfoKey), "eb-1");
  TypeInto(Field(kDrumInfoVelocity), "0");
  TypeInto(Field(kDrumInfoLength), "5000");
  TypeInto(Field(kDrumInfoDrumName), "Snare");
  Click(kDrumInfoOk);
  EXPECT_EQ(kit.drums[3].key, 15);
  EXPECT_EQ(kit.drums[3].velocity, 1);
  EXPECT_EQ(kit.drums[3].length, 999);
  EXPECT_EQ(NameText(kit.drums[3].name), "Snare");
  // Cancel leaves the kit as it is.
  dialog.reset(MakeDrumInfoDialog(kit, 3, {0, false, {}}));
  Show();
  // "C 3" would be 60, so a key still at 15 shows that nothing was stored.
  TypeInto(Field(kDrumInfoKey), "C 3");
  Click(kDrumInfoCancel);
  EXPECT_EQ(kit.drums[3].key, 15);
}

TEST_F(InfoDialogTest, TheDialogOpensWithTheClickedFieldUnderThePointerInsideTheScreen) {
  OpenTrack(0);
  QWidget* field = Field(kTrackInfoVolume);
  const QRect screen(0, 0, 1280, 1024);
  PlaceDialogAtField(dialog.get(), field, QPoint(600, 500), screen);
  EXPECT_EQ(dialog->pos() + field->mapTo(dialog.get(), field->rect().center()), QPoint(600, 500));
  // Near the corner it is pulled back inside.
  PlaceDialogAtField(dialog.get(), field, QPoint(1275, 1020), screen);
  // QRect::right() is the last pixel inside, 1279 here, so the dialog's own last pixel, x + width
  // - 1, is compared with it.
  EXPECT_LE(dialog->pos().x() + dialog->width() - 1, screen.right());
  EXPECT_LE(dialog->pos().y() + dialog->height() - 1, screen.bottom());
  PlaceDialogAtField(dialog.get(), field, QPoint(2, 2), screen);
  EXPECT_GE(dialog->pos().x(), 0);
  EXPECT_GE(dialog->pos().y(), 0);
}

}  // namespace
}  // namespace tessera

// The track window's edit commands as the user reaches them: the clipboard
// keys, Select All, the header popup's commands and the Pattern Dimensions
// dialog, each with its undo step.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <vector>

#include "frame/busy_window.h"
#include "frame/child_view.h"
#include "frame/frame_services.h"
#include "frame/resources.h"
#include "frame/shell_state.h"
#include "frame/window_descriptor.h"
#include "gui/dialog_rig.h"
#include "gui/gui_fixture.h"
#include "model/message_ids.h"
#include "model/patterns.h"
#include "model/song.h"
#include "shell/commands.h"
#include "shell/edit_commands.h"
#include "support/event_bytes.h"
#include "support/test_support.h"
#include "views/pattern_dimensions_dialog.h"
#include "views/track_window.h"

namespace tessera {
namespace {

using test::Cat;
using test::NoteEvent;

// Gives each test a visible frame and three tracks in use. Commands go in through keys, the frame
// or the track window, and results are read back from the song, the clipboard and the menu state.
class TrackEditCommandsTest : public test::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    // The tests put their patterns on the first two of these tracks.
    for (int t = 0; t < 3; ++t) TheSong().tracks[size_t(t)].inUse = 1;
    ShowActiveFrame();
  }
  // The frame is made the active window before each key, because Qt matches window shortcuts only
  // in the active window.
  void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QApplication::setActiveWindow(&frame());
    QTest::keyClick(&frame(), key, modifiers);
  }
  int UsedPatterns() const { return CountUsedPatterns(TheSong()); }
  // The selection is a fixed list ended by a negative entry. Its order is kept, and the paste test
  // relies on that to tell the earlier pattern from the later one.
  std::vector<int16_t> Selected() const {
    std::vector<int16_t> list;
    for (int16_t p : TheSong().selection.selectedPatterns) {
      if (p < 0) break;
      list.push_back(p);
    }
    return list;
  }
  bool Enabled(int command) { return frame().MenuAction(command)->isEnabled(); }
  // On the box itself: a check box stretched by its layout takes no click past its text.
  static void ClickBox(QCheckBox* box) {
    // A failed assertion leaves only this helper, not the test that called it.
    ASSERT_NE(box, nullptr);
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(6, box->height() / 2));
  }
};

TEST_F(TrackEditCommandsTest, CopyAndPasteKeysPlacePatternsAtTheSongPositionAsOneUndoStep) {
  Song& song = TheSong();
  // A bar is 768 ticks here, so the two patterns start four bars apart, at 3072 and 6144.
  int16_t a = test::AddPattern(song, 0, 4 * 768, 5 * 768, NoteEvent(0, 0x90, 60));
  int16_t b = test::AddPattern(song, 1, 8 * 768, 9 * 768, NoteEvent(0, 0x90, 64));
  // Ctrl+A selects every pattern on a track.
  Key(Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(Selected(), (std::vector<int16_t>{a, b}));
  Key(Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(TheClipboard().count, 2);
  // Copying fills the clipboard and leaves the number of patterns in the song as it was.
  EXPECT_EQ(UsedPatterns(), 2);
  // Pasted at the song position 0: the earliest lands there, the other keeps its distance.
  Key(Qt::Key_V, Qt::ControlModifier);
  ASSERT_EQ(UsedPatterns(), 4);
  // The pasted patterns become the selection, which is how the test finds them without knowing
  // their numbers.
  std::vector<int16_t> pasted = Selected();
  ASSERT_EQ(pasted.size(), 2u);
  EXPECT_EQ(song.patterns[size_t(pasted[0])].start, 0);
  EXPECT_EQ(song.patterns[size_t(pasted[1])].start, 4 * 768);
  EXPECT_TRUE(Enabled(kCmdUndo));
  // One Undo removes both pasted patterns and one Redo returns both, so a paste counts as a single
  // step.
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(UsedPatterns(), 2);
  Key(Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(UsedPatterns(), 4);

  // Cut removes the selection (Ctrl+X), Undo brings it back.
  Key(Qt::Key_X, Qt::ControlModifier);
  // The count drops from 4 to 2, which also shows that Redo had left two patterns selected for the
  // cut.
  EXPECT_EQ(UsedPatterns(), 2);
  EXPECT_TRUE(Selected().empty());
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(UsedPatterns(), 4);
}

TEST_F(TrackEditCommandsTest, DescribeClipboardNamesWhatWasCopied) {
  Song& song = TheSong();
  test::AddPattern(song, 0, 0, 768, NoteEvent(0, 0x90, 60));
  test::AddPattern(song, 1, 0, 768, NoteEvent(0, 0x90, 62));
  // Dispatches the command and returns the text of its message box. The watch is set up first,
  // because the box holds up the dispatch until its OK button is clicked from inside the watch.
  auto describe = [&] {
    QString caption, text;
    test::OnNextModal([&](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      ASSERT_NE(box, nullptr);
      caption = box->windowTitle();
      text = box->text();
      box->button(QMessageBox::Ok)->click();
    });
    frame().DispatchCommand(kCmdDescribeClipboard);
    // Drops a watch that never fired, so that it cannot catch the box of a later call. The caption
    // is then still empty and the next check fails.
    test::CancelModalWatches();
    EXPECT_EQ(caption, "Clipboard Contents");
    return text;
  };
  EXPECT_EQ(describe(), "The Clipboard is Empty");
  Key(Qt::Key_A, Qt::ControlModifier);
  // Ctrl+Insert is the second key for Copy.
  Key(Qt::Key_Insert, Qt::ControlModifier);
  EXPECT_EQ(describe(), "The Clipboard Contains 2 Patterns");
}

TEST_F(TrackEditCommandsTest, MergeMakesOneTrackUnderTheBusyWindowAndUndoTakesItAway) {
  Song& song = TheSong();
  test::AddPattern(song, 0, 0, 768, NoteEvent(0, 0x90, 60));
  test::AddPattern(song, 1, 768, 1536, NoteEvent(0, 0x90, 62));
  Key(Qt::Key_A, Qt::ControlModifier);
  const int patterns = UsedPatterns();
  frame().DispatchCommand(kCmdMergePatterns);
  // The two source patterns stay in the song and the merged one is added.
  EXPECT_EQ(UsedPatterns(), patterns + 1);
  // The merged track is found by its name, as its number is not known beforehand. The assertion
  // after the loop keeps -1 from being used as an index.
  int merged = -1;
  for (int t = 0; t < kTrackCount; ++t)
    if (song.tracks[size_t(t)].inUse && NameText(song.tracks[size_t(t)].name) == "Merged")
      merged = t;
  ASSERT_GE(merged, 0);
  EXPECT_EQ(CurrentBusyWindow(), nullptr);  // closed again
  EXPECT_TRUE(Enabled(kCmdUndo));
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(UsedPatterns(), patterns);
  // Undo frees the new track as well as removing its pattern.
  EXPECT_FALSE(song.tracks[size_t(merged)].inUse);
}

TEST_F(TrackEditCommandsTest, PastingAnEmptyClipboardSaysSoAndChangesNothing) {
  // Has to exist before the key press, since it collects the messages raised during its lifetime.
  test::MessageRecorder messages;
  Key(Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(messages.Ids(), std::vector<int>{msg::kClipboardEmpty});
  // A paste that places nothing must leave no undo step behind.
  EXPECT_FALSE(Enabled(kCmdUndo));
}

TEST_F(TrackEditCommandsTest, TheMenuButtonPopsUpTheTrackCommandsWhichAreUndoSteps) {
  TrackWindowView* window = TrackWindow();
  ASSERT_NE(window, nullptr);
  // The button's rectangle is read from the laid-out controls, so the layout must have run.
  window->LayOut();
  QRect button;
  for (const ControlRecord& c : window->OwnDescriptor().laidOut)
    if (c.kind == kControlMenuButton) button = QRect(c.x, c.y, c.width, c.height);
  // An empty rectangle means the loop met no menu button; clicking its centre would prove nothing.
  ASSERT_FALSE(button.isEmpty());
  QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, button.center());
  QMenu* popup = window->HeaderPopup();
  ASSERT_NE(popup, nullptr);
  EXPECT_TRUE(popup->isVisible());
  QStringList texts;
  for (QAction* a : popup->actions()) texts << a->text();
  // Texts are compared with their mnemonic marks and in order. The trigger of entry 0 below
  // depends on Add Track being first.
  EXPECT_EQ(texts, (QStringList{"&Add Track", "&Copy Track", "&Delete Track", "D&elete All Tracks",
                                "&Pattern Dimensions...", "&Insert Between Locators",
                                "Delete &Between Locators"}));
  Song& song = TheSong();
  int before = 0;
  for (const TrackRecord& t : song.tracks) before += t.inUse;
  popup->actions()[0]->trigger();  // Add Track
  // Triggering an action from code does not close its menu, so the popup is hidden by hand.
  popup->hide();
  int after = 0;
  for (const TrackRecord& t : song.tracks) after += t.inUse;
  EXPECT_EQ(after, before + 1);
  EXPECT_TRUE(Enabled(kCmdUndo));

  // Delete Between Locators closes the gap: a pattern after R moves back by R - L.
  int16_t late = test::AddPattern(song, 0, 6 * 768, 7 * 768, NoteEvent(0, 0x90, 60));
  // The locators enclose two bars, from 768 to 2304, so the pattern at bar offset 6 moves back to
  // 4.
  song.settings.leftLocator = 768;
  song.settings.rightLocator = 3 * 768;
  window->Command(kCmdDeleteBetweenLocators);
  EXPECT_EQ(song.patterns[size_t(late)].start, 4 * 768);
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(song.patterns[size_t(late)].start, 6 * 768);
}

TEST_F(TrackEditCommandsTest, PatternDimensionsKeepsTheDialogOpenForAnEndBeforeTheStart) {
  Song& song = TheSong();
  int16_t p = test::AddPattern(song, 0, 2 * 768, 4 * 768, NoteEvent(0, 0x90, 60));
  SelectPattern(song, p);
  song.selection.currentPattern = p;
  // Bars and beats are written from 1, ticks from 0. Two full bars therefore read as bar 3, and
  // "0003:02:010" is 1536 + 192 + 10 = 1738 ticks.
  EXPECT_EQ(FormatBarBeatTick(song, 2 * 768), "0003:01:000");
  EXPECT_EQ(ParseBarBeatTick(song, "0003:02:010"), 2 * 768 + 192 + 10);

  test::MessageRecorder messages;
  bool stillOpen = false;
  // Runs while the dialog is open, because the command further down returns only after the dialog
  // closes. Both OK clicks therefore happen in here: the first is refused, the second ends the
  // dialog.
  test::OnNextModal([&](QWidget* d) {
    EXPECT_EQ(FindControlAs<QLineEdit>(d, kDimensionsStart)->text(), "0003:01:000");
    EXPECT_EQ(FindControlAs<QLineEdit>(d, kDimensionsEnd)->text(), "0005:01:000");
    EXPECT_TRUE(FindControlAs<QCheckBox>(d, kDimensionsKeepSize)->isChecked());
    ClickBox(FindControlAs<QCheckBox>(d, kDimensionsKeepSize));
    auto* end = FindControlAs<QLineEdit>(d, kDimensionsEnd);
    end->selectAll();
    // Bar 2 is tick 768, before the start at 1536, so OK must refuse it.
    QTest::keyClicks(end, "0002:01:000");
    QTest::mouseClick(FindControlAs<QPushButton>(d, kDimensionsOk), Qt::LeftButton);
    stillOpen = d->isVisible();
    // Keep Same Size again: the length stays whatever End says.
    ClickBox(FindControlAs<QCheckBox>(d, kDimensionsKeepSize));
    auto* start = FindControlAs<QLineEdit>(d, kDimensionsStart);
    start->selectAll();
    // The start moves to 0 and the two-bar length is kept, which puts the end at 1536 although the
    // End field was typed over earlier.
    QTest::keyClicks(start, "0001:01:000");
    QTest::mouseClick(FindControlAs<QPushButton>(d, kDimensionsOk), Qt::LeftButton);
  });
  TrackWindow()->Command(kCmdPatternDimensions);
  test::CancelModalWatches();
  EXPECT_TRUE(stillOpen);
  // Exactly one message is expected, from the first OK. Being an assertion, it also guards the
  // access to the first report.
  ASSERT_EQ(messages.Ids(), std::vector<int>{msg::kEndBeforeStart});
  EXPECT_EQ(messages.reports[0].caption, "Change Pattern Dimensions");
  EXPECT_EQ(song.patterns[size_t(p)].start, 0);
  EXPECT_EQ(song.patterns[size_t(p)].end, 2 * 768);
  EXPECT_TRUE(Enabled(kCmdUndo));
}

}  // namespace
}  // namespace tessera

/*
 * Drives the edit dialogs and the editing keys through the frame and checks the bytes they leave
 * in the song. A test puts a pattern into the song, sends a menu command or key press, answers the
 * dialog from a callback that runs while the command is still in progress, then reads the events
 * back. Results are read from the stored pattern while it is closed and from the song's edit
 * buffer while it is open. The tests also look at values remembered between runs, menu greying and
 * refusal messages.
 */
#include "views/edit_dialogs.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <cstring>
#include <string>
#include <vector>

#include "frame/child_view.h"
#include "frame/editor_selection.h"
#include "frame/frame_services.h"
#include "frame/resources.h"
#include "frame/shell_state.h"
#include "frame/window_descriptor.h"
#include "gui/dialog_rig.h"
#include "gui/gui_fixture.h"
#include "model/message_ids.h"
#include "model/pattern_memory.h"
#include "model/patterns.h"
#include "model/song.h"
#include "model/tracks.h"
#include "shell/commands.h"
#include "shell/edit_commands.h"
#include "support/event_bytes.h"
#include "support/test_support.h"
#include "views/edit_settings.h"
#include "views/piano_roll_window.h"
#include "shell/window_manager.h"

namespace tessera {
namespace {

using test::Bytes;
using test::Cat;
using test::NoteEvent;

// Fixture whose helpers change the song directly and go through the frame for commands and keys.
// Changes made directly do not pass through a command, so tests that rely on menu greying
// afterwards call RefreshMenuGreying themselves.
class EditDialogsTest : public test::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    Song& song = TheSong();
    song.tracks[0].inUse = 1;
  }
  void TearDown() override {
    Song& song = TheSong();
    // Some tests end with a pattern still open for editing. Its event selection is cleared and the
    // edit closed while the song is still set up, before the base class tears down.
    if (song.selection.openPattern >= 0) {
      ClearEventSelection(TheEventIndex());
      ClosePatternEdit(song, song.selection.openPattern, false);
    }
    ShellTest::TearDown();
  }

  // A selected pattern on track 0 holding `events`.
  int16_t SelectedPattern(const Bytes& events, int32_t start = 0, int32_t end = 768,
                          const char* name = "Verse") {
    Song& song = TheSong();
    int16_t p = test::AddPattern(song, 0, start, end, events);
    EXPECT_GE(p, 0);
    SetName(song.patterns[size_t(p)].name, name);
    // Selecting adds to the selection, so a pattern from an earlier call stays selected until it
    // is deselected. The current pattern is a separate field and is set here as well.
    SelectPattern(song, p);
    song.selection.currentPattern = p;
    return p;
  }
  Bytes EventsOf(int16_t pattern) const {
    const Song& song = TheSong();
    // The bytes are copied, so a result taken before a command can be compared with one taken
    // after it. This reads the stored pattern; edits to an open pattern are checked in
    // song.edit.buffer instead.
    const uint8_t* e = PatternEvents(song, pattern);
    return Bytes(e, e + PatternEventsSize(song, pattern));
  }
  // Replaces a field's text by typing, as the user does.
  static void Type(QWidget* dialog, int id, const char* text) {
    auto* field = FindControlAs<QLineEdit>(dialog, id);
    ASSERT_NE(field, nullptr) << id;
    field->setFocus();
    // Without selecting the old text first, the typed characters would be added to it: "100" and
    // "250" would not give "250".
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, QString::fromLatin1(text));
  }
  static QString Text(QWidget* dialog, int id) {
    // The gtest ASSERT macros need a function returning void, so a missing field is reported as a
    // text that matches no expected value.
    auto* field = FindControlAs<QLineEdit>(dialog, id);
    return field ? field->text() : QStringLiteral("(missing)");
  }
  static void Click(QWidget* dialog, int id) {
    // The cast is to the common button base, so the same helper presses OK and Cancel as well as
    // the radio buttons.
    auto* button = qobject_cast<QAbstractButton*>(FindControl(dialog, id));
    ASSERT_NE(button, nullptr) << id;
    QTest::mouseClick(button, Qt::LeftButton);
  }
  // Runs a menu command whose dialog `answer` fills in and closes.
  void RunDialog(int command, std::function<void(QWidget*)> answer) {
    bool seen = false;
    // The watch has to be set before the command is dispatched, because a modal dialog holds up
    // DispatchCommand until it closes. The answer must therefore close the dialog, or the command
    // does not return.
    test::OnNextModal([&](QWidget* modal) {
      seen = true;
      answer(modal);
    });
    frame().DispatchCommand(command);
    // The watch refers to local variables of this function. If no dialog came up it would still be
    // waiting, so it is removed before they go out of scope.
    test::CancelModalWatches();
    EXPECT_TRUE(seen) << command;
  }
  // A closed dialog leaves no active window behind on the offscreen
  // platform; the frame gets it back as it would on a desktop.
  void Key(QWidget* to, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QApplication::setActiveWindow(&frame());
    QTest::keyClick(to, key, modifiers);
  }
  bool Enabled(int command) { return frame().MenuAction(command)->isEnabled(); }
};

TEST_F(EditDialogsTest, VelocityMaximumBelowMinimumLowersTheMinimumAndIsRemembered) {
  int16_t p = SelectedPattern(Cat(
      {NoteEvent(0, 0x90, 60, 100), NoteEvent(10, 0x90, 62, 20), test::Event(20, 0xA0, {60, 9})}));
  QString shownMinimum, shownMaximum;
  RunDialog(21, [&](QWidget* d) {
    EXPECT_EQ(d->windowTitle(), "Change Velocity");
    Type(d, kVelocityMinimum, "80");
    Type(d, kVelocityMaximum, "50");
    Click(d, kVelocityOk);
    // The fields can still be read after OK, because this callback runs inside the command and the
    // dialog object still exists.
    shownMinimum = Text(d, kVelocityMinimum);
    shownMaximum = Text(d, kVelocityMaximum);
  });
  EXPECT_EQ(shownMinimum, "50");
  EXPECT_EQ(shownMaximum, "50");
  // A note takes eight bytes: its time in bytes 0 to 2, high byte first, the key in byte 4, the
  // velocity in byte 5 and the length in bytes 6 and 7. The second event starts at 8, so its
  // velocity is byte 13.
  Bytes events = EventsOf(p);
  EXPECT_EQ(events[5], 50);   // 100 limited to the maximum
  EXPECT_EQ(events[13], 50);  // 20 raised to the minimum, then limited
  EXPECT_EQ(events[21], 9);   // key pressure is not a velocity
  RunDialog(21, [&](QWidget* d) {
    shownMinimum = Text(d, kVelocityMinimum);
    shownMaximum = Text(d, kVelocityMaximum);
    Click(d, kVelocityCancel);
  });
  EXPECT_EQ(shownMinimum, "50");
  EXPECT_EQ(shownMaximum, "50");
}

TEST_F(EditDialogsTest, TimingAbove200RunsAt200AndShowsTheCorrectedValueNextTime) {
  int16_t p = SelectedPattern(Cat({NoteEvent(100, 0x90, 60, 100, 30), NoteEvent(384, 0x90, 62)}));
  RunDialog(25, [&](QWidget* d) {
    EXPECT_EQ(Text(d, kTimingPercentage), "100");
    // At 250 % the second note would go from 384 to 960, beyond the pattern's end at 768. At 200 %
    // it lands on 768 exactly, and the first note's length goes from 30 to 60.
    Type(d, kTimingPercentage, "250");
    Click(d, kTimingOk);
  });
  Bytes events = EventsOf(p);
  EXPECT_EQ(events[2], 200);  // 100 at 200 %
  EXPECT_EQ((events[6] << 8) | events[7], 60);
  EXPECT_EQ((events[8] << 16) | (events[9] << 8) | events[10], 768);  // the pattern end is allowed
  QString shown;
  RunDialog(25, [&](QWidget* d) {
    shown = Text(d, kTimingPercentage);
    Click(d, kTimingCancel);
  });
  EXPECT_EQ(shown, "200");
}

TEST_F(EditDialogsTest, WithEventsSelectedInTheOpenPatternTheScopeControlsAreGreyed) {
  // No event editor exists yet: the pattern is opened for editing as an
  // editor opens it, and two of its events are put in the editors' shared
  // selection, which is the selection the frame hands to the driver.
  Song& song = TheSong();
  int16_t p = SelectedPattern(
      Cat({NoteEvent(0, 0x90, 10), NoteEvent(10, 0x90, 120), NoteEvent(20, 0x90, 64)}));
  struct ScopeIds {
    int command, from, to, all, range, cancel;
  };
  const ScopeIds dialogs[] = {
      {20, kTransposeFrom, kTransposeTo, kTransposeAll, kTransposeRange, kTransposeCancel},
      {21, kVelocityFrom, kVelocityTo, kVelocityAll, kVelocityRange, kVelocityCancel},
      {22, kLengthsFrom, kLengthsTo, kLengthsAll, kLengthsRange, kLengthsCancel},
      {23, kQuantizeFrom, kQuantizeTo, kQuantizeAll, kQuantizeRange, kQuantizeCancel},
      {26, kDeleteFrom, kDeleteTo, kDeleteAll, kDeleteRange, kDeleteCancel},
  };
  auto enabledStates = [&](const ScopeIds& ids) {
    std::vector<bool> states;
    RunDialog(ids.command, [&](QWidget* d) {
      for (int id : {ids.from, ids.to, ids.all, ids.range}) {
        QWidget* control = FindControl(d, id);
        // A missing control counts as disabled, so the all-enabled check further down also proves
        // that the four controls exist in each listed dialog.
        states.push_back(control && control->isEnabled());
      }
      // Cancelling keeps the events as they were, so every dialog in the table is tried on the
      // same pattern.
      Click(d, ids.cancel);
    });
    return states;
  };
  // Open with nothing selected: the pitch range still decides.
  ASSERT_TRUE(OpenPatternForEdit(song, p));
  ClearEventSelection(TheEventIndex());
  for (const ScopeIds& ids : dialogs)
    EXPECT_EQ(enabledStates(ids), std::vector<bool>(4, true)) << ids.command;

  // Entries are byte offsets into the edit buffer, not event numbers. With eight bytes to a note,
  // 0 and 16 are the first and third notes, and 8 is left out.
  OpenPatternSelection() = {0, 16};
  for (const ScopeIds& ids : dialogs)
    EXPECT_EQ(enabledStates(ids), std::vector<bool>(4, false)) << ids.command;

  // The selection, not the range, decides: C -2..C -2 would take none of them.
  RunDialog(20, [&](QWidget* d) {
    Type(d, kTransposeSemitones, "2");
    Click(d, kTransposeOk);
  });
  const uint8_t* buffer = song.edit.buffer.get();
  EXPECT_EQ(buffer[4], 12);
  EXPECT_EQ(buffer[12], 120);  // not selected
  EXPECT_EQ(buffer[20], 66);
  // Transposing rewrites the key bytes in place, so the offsets still point at the same notes
  // afterwards.
  EXPECT_EQ(OpenPatternSelection(), (std::vector<uint32_t>{0, 16}));
}

TEST_F(EditDialogsTest, TransposeFromTheMenuTakesTheNotesSelectedInThePianoRoll) {
  SelectedPattern(Cat({NoteEvent(0, 0x90, 60, 100, 96), NoteEvent(192, 0x90, 64, 100, 96)}));
  ShowActiveFrame();
  ASSERT_EQ(OpenWindow(kPianoRollWindow), OpenResult::Opened);
  auto* roll = qobject_cast<PianoRollWindow*>(OpenView(kPianoRollWindow));
  ASSERT_NE(roll, nullptr);
  roll->SubWindow()->resize(760, 560);
  // The resize has to take effect before the note's rectangle is used to place the click.
  test::ProcessQueuedEvents();
  roll->Panel()->tool = PianoTool::Arrow;
  // NoteBar takes the event's byte offset, so 8 is the second note, key 64 at time 192.
  QTest::mouseClick(roll->Panel(), Qt::LeftButton, {}, roll->Panel()->NoteBar(8).center());
  RunDialog(20, [&](QWidget* d) {
    // A selection in the editor greys the scope controls.
    EXPECT_FALSE(FindControl(d, kTransposeAll)->isEnabled());
    Type(d, kTransposeSemitones, "3");
    Click(d, kTransposeOk);
  });
  const uint8_t* buffer = TheSong().edit.buffer.get();
  EXPECT_EQ(buffer[4], 60);  // not selected
  EXPECT_EQ(buffer[12], 67);
  EXPECT_EQ(roll->Panel()->selection, (editing::EventSelection{8}));
  // The piano roll draws the note on its new key.
  EXPECT_EQ(roll->Panel()->PitchAtY(roll->Panel()->NoteBar(8).center().y()), 67);
}

TEST_F(EditDialogsTest, MoveForwardPastThePatternStartIsRefusedCaptionedWithThePatternsName) {
  int16_t p =
      SelectedPattern(Cat({NoteEvent(5, 0x90, 60), NoteEvent(300, 0x90, 62)}), 0, 768, "Chorus B");
  const Bytes before = EventsOf(p);
  test::MessageRecorder messages;
  RunDialog(24, [&](QWidget* d) {
    EXPECT_EQ(d->windowTitle(), "Move Events");
    EXPECT_TRUE(FindControlAs<QRadioButton>(d, kMoveForward)->isChecked());
    // Forward means earlier: 5 - 10 is before the pattern's start. The note at 300 would fit at
    // 290, but the command is refused as a whole and neither note moves.
    Type(d, kMoveAmount, "10");
    Click(d, kMoveOk);
  });
  ASSERT_EQ(messages.Ids(), std::vector<int>{msg::kEventsOutOfPattern});
  EXPECT_EQ(messages.reports[0].caption, "Chorus B");
  EXPECT_EQ(messages.reports[0].icon, MessageIcon::Error);
  EXPECT_EQ(EventsOf(p), before);
  EXPECT_FALSE(Enabled(kCmdUndo));  // nothing changed, nothing to undo
  // Back 10 fits: every event moves later.
  RunDialog(24, [&](QWidget* d) {
    // The amount is remembered even though the move was refused, so just the direction needs
    // changing.
    EXPECT_EQ(Text(d, kMoveAmount), "10");
    Click(d, kMoveBack);
    Click(d, kMoveOk);
  });
  EXPECT_EQ(EventsOf(p)[2], 15);
  // Still the one message from the refused move; the second run reported nothing.
  EXPECT_EQ(messages.reports.size(), 1u);
}

TEST_F(EditDialogsTest, CtrlTWithNothingSelectedAsksForAPatternOrTrackCaptionedTranspose) {
  // The message asks for a pattern or a track, so both must be unset (-1) for it to appear.
  TheSong().selection.currentTrack = -1;
  TheSong().selection.currentPattern = -1;
  ShowActiveFrame();
  test::MessageRecorder messages;
  bool dialogOpened = false;
  // RunDialog would fail here, as it expects a dialog. This watch closes one that opens by
  // mistake, so the test fails instead of hanging.
  test::OnNextModal([&](QWidget* modal) {
    dialogOpened = true;
    modal->close();
  });
  Key(&frame(), Qt::Key_T, Qt::ControlModifier);
  test::ProcessQueuedEvents();
  test::CancelModalWatches();
  ASSERT_EQ(messages.Ids(), std::vector<int>{msg::kSelectPatternOrTrack});
  EXPECT_EQ(messages.reports[0].caption, "Transpose");
  EXPECT_EQ(messages.reports[0].icon, MessageIcon::Warning);
  EXPECT_EQ(messages.reports[0].text, "Please Select a Pattern or Track");
  EXPECT_FALSE(dialogOpened);
}

TEST_F(EditDialogsTest, UndoAndRedoGreyingFollowsEveryCommandAndTheDesktopKeysWork) {
  Song& song = TheSong();
  int16_t p = SelectedPattern(Cat({NoteEvent(0, 0x90, 60)}));
  ShowActiveFrame();
  frame().RefreshMenuGreying();
  EXPECT_FALSE(Enabled(kCmdUndo));
  EXPECT_FALSE(Enabled(kCmdRedo));

  auto transposeUp = [&](const char* semitones) {
    RunDialog(20, [&](QWidget* d) {
      Type(d, kTransposeSemitones, semitones);
      Click(d, kTransposeOk);
    });
  };
  transposeUp("12");
  EXPECT_EQ(EventsOf(p)[4], 72);
  EXPECT_TRUE(Enabled(kCmdUndo));
  EXPECT_FALSE(Enabled(kCmdRedo));

  // The rows depend on their order: each key starts from the state the row before it left, so the
  // pitch swings between 60 and 72 as undo and redo alternate.
  const struct {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int pitch;
    bool undo, redo;
  } keys[] = {
      {Qt::Key_Z, Qt::ControlModifier, 60, false, true},
      {Qt::Key_Y, Qt::ControlModifier, 72, true, false},
      {Qt::Key_Backspace, Qt::AltModifier, 60, false, true},
      {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, 72, true, false},
  };
  for (const auto& k : keys) {
    SCOPED_TRACE(QKeySequence(k.key | k.modifiers).toString().toStdString());
    Key(&frame(), k.key, k.modifiers);
    EXPECT_EQ(EventsOf(p)[4], k.pitch);
    EXPECT_EQ(Enabled(kCmdUndo), k.undo);
    EXPECT_EQ(Enabled(kCmdRedo), k.redo);
  }

  // A new change after an undo clears Redo.
  Key(&frame(), Qt::Key_Z, Qt::ControlModifier);
  // Redo must be available here, or finding it greyed after the next change would prove nothing.
  ASSERT_TRUE(Enabled(kCmdRedo));
  transposeUp("1");
  EXPECT_EQ(EventsOf(p)[4], 61);
  EXPECT_TRUE(Enabled(kCmdUndo));
  EXPECT_FALSE(Enabled(kCmdRedo));

  // A header command of the track window is one undo step too.
  ASSERT_TRUE(frame().MenuAction(kCmdUndo));
  Key(&frame(), Qt::Key_Z, Qt::ControlModifier);
  // Undo has to be empty at this point, so that finding it enabled after Add Track shows that the
  // command made its own step.
  ASSERT_FALSE(Enabled(kCmdUndo));
  int usedBefore = 0;
  for (const TrackRecord& t : song.tracks) usedBefore += t.inUse ? 1 : 0;
  OpenView(kTrackWindow)->Command(2);  // Add Track
  int usedAfter = 0;
  for (const TrackRecord& t : song.tracks) usedAfter += t.inUse ? 1 : 0;
  EXPECT_EQ(usedAfter, usedBefore + 1);
  EXPECT_TRUE(Enabled(kCmdUndo));
  EXPECT_FALSE(Enabled(kCmdRedo));
  Key(&frame(), Qt::Key_Z, Qt::ControlModifier);
  int usedUndone = 0;
  for (const TrackRecord& t : song.tracks) usedUndone += t.inUse ? 1 : 0;
  EXPECT_EQ(usedUndone, usedBefore);

  // With a pattern open the track window's song-level undo is greyed even
  // though a snapshot exists, and the keys do nothing.
  transposeUp("2");
  ASSERT_TRUE(Enabled(kCmdUndo));
  ASSERT_TRUE(OpenPatternForEdit(song, p));
  // The pattern was opened directly and not by a command, so the greying is brought up to date by
  // hand, and again after the close below.
  frame().RefreshMenuGreying();
  EXPECT_FALSE(Enabled(kCmdUndo));
  Key(&frame(), Qt::Key_Z, Qt::ControlModifier);
  // The note was back at 60 before the last transpose, so 62 shows that Ctrl+Z did not undo it.
  EXPECT_EQ(song.edit.buffer[4], 62);  // still transposed
  ClosePatternEdit(song, p, false);
  frame().RefreshMenuGreying();
  EXPECT_TRUE(Enabled(kCmdUndo));

  // New clears both (the song changed: its question is answered No).
  test::OnNextModal([](QWidget* modal) {
    if (auto* box = qobject_cast<QMessageBox*>(modal)) box->button(QMessageBox::No)->click();
  });
  frame().DispatchCommand(kCmdNew);
  test::CancelModalWatches();
  EXPECT_FALSE(Enabled(kCmdUndo));
  EXPECT_FALSE(Enabled(kCmdRedo));
}

TEST_F(EditDialogsTest, TheQKeyQuantizesWithTheRememberedSettingsAndIgnoresAutoRepeat) {
  // Timebase 192, " 16" at 100 %: 23 goes to 0, 25 to 48.
  Song& song = TheSong();
  // The expected times rest on these two values. The grid step is 48 ticks and its midpoint 24, so
  // 23 and 25 lie just either side of it.
  ASSERT_EQ(song.settings.timebase, 192);
  ASSERT_EQ(RememberedEditSettings().quantize.percentage, "100");
  int16_t p = SelectedPattern(Cat({NoteEvent(23, 0x90, 60), NoteEvent(25, 0x90, 62)}));
  ShowActiveFrame();
  // A repeated press is not a new press.
  QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : &frame();
  // simulateEvent is used because its last argument marks the event as auto-repeat, which keyClick
  // cannot do.
  QTest::simulateEvent(focus, true, Qt::Key_Q, Qt::NoModifier, QStringLiteral("q"), true);
  QTest::simulateEvent(focus, false, Qt::Key_Q, Qt::NoModifier, QStringLiteral("q"), true);
  EXPECT_EQ(EventsOf(p)[2], 23);
  Key(focus, Qt::Key_Q);
  Bytes events = EventsOf(p);
  EXPECT_EQ(events[2], 0);
  EXPECT_EQ(events[10], 48);
  EXPECT_TRUE(Enabled(kCmdUndo));
  // The dialog's settings are the key's: at 50 % a note at 30 goes to 39.
  RememberedEditSettings().quantize.percentage = "50";
  // The nearest grid line to 30 is 48, 18 ticks away, and half of that is 9, giving 39. Event
  // times count from the pattern's start, so the pattern's position at 768 does not enter into it.
  int16_t q = SelectedPattern(Cat({NoteEvent(30, 0x90, 60)}), 768, 1536, "Q");
  // The first pattern is still selected from the earlier call and is taken out, leaving the new
  // one for the key to work on.
  DeselectPattern(song, p);
  song.selection.currentPattern = q;
  Key(focus, Qt::Key_Q);
  EXPECT_EQ(EventsOf(q)[2], 39);
}

}  // namespace
}  // namespace tessera

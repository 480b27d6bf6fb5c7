/*
 * Checks the preferences dialog in two ways: on its own against a rig's transport, and through the
 * menu command of the running program. Opening copies the engine's timer period, the song's copy
 * flag, the display size and the undo levels into controls; OK writes them back and Cancel drops
 * them. The timer bar holds a table position from 0 to 10, and the label beside it shows that
 * position's period in milliseconds. The command tests queue a handler for the next modal window
 * before they dispatch, since the dialog is filled in and closed while the command runs.
 */
#include "views/preferences_dialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QScrollBar>
#include <QSpinBox>
#include <filesystem>
#include <memory>

#include "engine/midi_settings.h"
#include "files/user_settings.h"
#include "frame/display_size.h"
#include "frame/drawing_objects.h"
#include "frame/engine_link.h"
#include "frame/frame_services.h"
#include "frame/shell_state.h"
#include "frame/window_descriptor.h"
#include "gui/dialog_rig.h"
#include "gui/gui_fixture.h"
#include "shell/commands.h"
#include "shell/dll_entry.h"
#include "support/test_support.h"

namespace tessera {
namespace {

// Drives a dialog directly on the rig's transport, without the frame or the menus. A test sets up
// the engine and song first and then calls Open, because the controls are filled when the dialog
// is made.
class PreferencesDialogTest : public ::testing::Test {
 protected:
  // May be called repeatedly in one test: each call replaces the dialog and looks the controls up
  // again, since the old pointers belong to the dialog that reset destroys. The ASSERT leaves this
  // method alone, not the calling test.
  void Open() {
    dialog.reset(MakePreferencesDialog(*rig.transport));
    ASSERT_NE(dialog, nullptr);
    bar = FindControlAs<QScrollBar>(dialog.get(), kPreferencesTimerBar);
    period = FindControlAs<QLabel>(dialog.get(), kPreferencesPeriodText);
    copyAsParents = FindControlAs<QCheckBox>(dialog.get(), kPreferencesCopyAsParents);
    dialog->show();
  }
  engine::Engine& e() { return *rig.engine; }

  // Declared before the dialog so that it is destroyed after it; the dialog was made on this rig's
  // transport.
  test::DialogRig rig;
  std::unique_ptr<QDialog> dialog;
  QScrollBar* bar = nullptr;
  QLabel* period = nullptr;
  QCheckBox* copyAsParents = nullptr;
};

TEST_F(PreferencesDialogTest, OpensAtThePeriodInUse) {
  struct Case {
    int32_t periodMs;
    bool copy;
    int position;
    const char* shown;
  };
  // The start-up pair (10 ms, 5 ms) is not a table pair: its period picks position 5.
  const Case cases[] = {
      {10, false, 5, "10"}, {16, true, 8, "16"}, {1, false, 0, "1"}, {20, true, 10, "20"}};
  // Each pass writes the state first and then builds a new dialog. With a period of 16 ms the bar
  // must open at 8, and the label must already read 16 before anything has moved.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.periodMs);
    e().timing.periodMs = c.periodMs;
    rig.song->prefs.copyPatternsAsParents = c.copy;
    Open();
    EXPECT_EQ(dialog->windowTitle(), "Preferences");
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), 10);
    EXPECT_EQ(bar->value(), c.position);
    EXPECT_EQ(period->text(), c.shown);
    EXPECT_EQ(copyAsParents->isChecked(), c.copy);
  }
}

TEST_F(PreferencesDialogTest, ScrollBarActionsMoveByTheirStepsWithinTheTable) {
  struct Case {
    int from;
    QAbstractSlider::SliderAction action;
    int to;
    const char* shown;
  };
  // A page step covers at least five positions and stops at the ends of the table: 5 goes to 10, 8
  // also goes to 10, and 4 goes back to 0. Single steps at 0 and 10 stay where they are.
  const Case cases[] = {
      {5, QAbstractSlider::SliderSingleStepAdd, 6, "12"},
      {5, QAbstractSlider::SliderSingleStepSub, 4, "8"},
      {5, QAbstractSlider::SliderPageStepAdd, 10, "20"},
      {4, QAbstractSlider::SliderPageStepSub, 0, "1"},
      {8, QAbstractSlider::SliderPageStepAdd, 10, "20"},
      {0, QAbstractSlider::SliderSingleStepSub, 0, "1"},
      {10, QAbstractSlider::SliderSingleStepAdd, 10, "20"},
      {7, QAbstractSlider::SliderToMinimum, 0, "1"},
      {2, QAbstractSlider::SliderToMaximum, 10, "20"},
  };
  Open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    bar->setValue(c.from);
    bar->triggerAction(c.action);
    EXPECT_EQ(bar->value(), c.to);
    EXPECT_EQ(period->text(), c.shown);
  }
  // A drag reaches the bar as a slider position plus SliderMove, which makes that position the
  // value. The label has to follow this path too: position 3 reads 6.
  bar->setSliderPosition(3);
  bar->triggerAction(QAbstractSlider::SliderMove);
  EXPECT_EQ(bar->value(), 3);
  EXPECT_EQ(period->text(), "6");
}

TEST_F(PreferencesDialogTest, OkStoresThePairOfThePositionAndTheCopyBox) {
  struct Case {
    int position;
    int32_t periodMs;
    int32_t resolutionMs;
  };
  // OK stores two numbers per position. Position 5 gives 10 and 10, unlike the start-up pair of 10
  // and 5, and position 0 pairs a period of 1 with a resolution of 0.
  const Case cases[] = {{0, 1, 0}, {5, 10, 10}, {10, 20, 20}, {3, 6, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    Open();
    bar->setValue(c.position);
    // Odd positions tick the box, so the cases 0, 5, 10, 3 store false, true, false, true and each
    // later pass has to flip the flag left by the one before.
    copyAsParents->setChecked(c.position % 2 == 1);
    ASSERT_TRUE(test::Press(dialog.get(), kPreferencesOk));
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(e().timing.periodMs, c.periodMs);
    EXPECT_EQ(e().timing.resolutionMs, c.resolutionMs);
    EXPECT_EQ(rig.song->prefs.copyPatternsAsParents, c.position % 2 == 1);
  }
}

TEST_F(PreferencesDialogTest, OkWhileRecordingResumesPlaying) {
  // With no count-in bars the transport is in Record as soon as RecordStart returns, which the
  // ASSERT below relies on.
  rig.metronome.settings.countInBars = 0;
  rig.song->selection.recordTrack = 0;
  ASSERT_GE(test::AddPattern(*rig.song, 0, 0, 7680), 0);
  engine::RecordStart(*rig.transport);
  ASSERT_EQ(rig.transport->run.load(), engine::RunState::Record);
  Open();
  bar->setValue(2);
  ASSERT_TRUE(test::Press(dialog.get(), kPreferencesOk));
  // OK ends the recording but not the run: the state falls back to Play, the engine is still
  // playing, and the new period of position 2, 4 ms, is in force.
  EXPECT_EQ(rig.transport->run.load(), engine::RunState::Play);
  EXPECT_EQ(e().active, engine::ActiveState::Playing);
  EXPECT_EQ(e().timing.periodMs, 4);
  // Playback is still running at this point, so it is stopped before the rig goes away.
  engine::Stop(*rig.transport);
}

TEST_F(PreferencesDialogTest, CancelChangesNothing) {
  Open();
  bar->setValue(0);
  copyAsParents->setChecked(true);
  ASSERT_TRUE(test::Press(dialog.get(), kPreferencesCancel));
  EXPECT_EQ(dialog->result(), QDialog::Rejected);
  // The resolution of 5 is the telling value: storing position 0 would leave 1 and 0, and even
  // storing position 5 would turn the resolution into 10.
  EXPECT_EQ(e().timing.periodMs, 10);
  EXPECT_EQ(e().timing.resolutionMs, 5);
  EXPECT_FALSE(rig.song->prefs.copyPatternsAsParents);
}

// Works on the program's own frame, engine and song instead of a rig, so results are read through
// TheEngine() and TheSong().
class PreferencesCommandTest : public test::ShellTest {};

TEST_F(PreferencesCommandTest, CommandOpensTheDialogOnTheProgramsTransport) {
  ASSERT_TRUE(frame().MenuAction(kCmdPreferences)->isEnabled());
  QString title;
  // Has to be set before the dispatch. The handler runs while the command is under way and closes
  // the dialog itself; the title it captures is compared once the command has returned.
  test::OnNextModal([&](QWidget* modal) {
    title = modal->windowTitle();
    FindControlAs<QScrollBar>(modal, kPreferencesTimerBar)->setValue(10);
    test::Press(qobject_cast<QDialog*>(modal), kPreferencesOk);
  });
  frame().DispatchCommand(kCmdPreferences);
  EXPECT_EQ(title, "Preferences");
  EXPECT_EQ(TheEngine()->timing.periodMs, 20);
}

TEST_F(PreferencesCommandTest, TheDisplaySizeIsKeptInTheSettingsFileAndRedrawsTheWindows) {
  // Both baselines are taken at the starting size of 100 %, before the first case changes it.
  const int unitAt100 = MetricsOf(0).charWidth;
  const int transportWidthAt100 = DescriptorRect(kTransportWindow).width;
  // The order goes up, down, up and ends at 100 %, so the last pass also proves that the original
  // metrics come back and leaves the size as it was found.
  const struct {
    int index;
    int percent;
  } cases[] = {{3, 200}, {1, 125}, {2, 150}, {0, 100}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.percent);
    int shownIndex = -1;
    QStringList items;
    test::OnNextModal([&](QWidget* modal) {
      auto* choice = FindControlAs<QComboBox>(modal, kPreferencesDisplaySize);
      ASSERT_NE(choice, nullptr);
      shownIndex = choice->currentIndex();
      for (int i = 0; i < choice->count(); ++i) items << choice->itemText(i);
      choice->setCurrentIndex(c.index);
      test::Press(qobject_cast<QDialog*>(modal), kPreferencesOk);
    });
    // Read before the command changes it. In the second pass this is 200, so the dialog must have
    // opened at index 3.
    const int before = DisplaySize();
    frame().DispatchCommand(kCmdPreferences);
    EXPECT_EQ(items, (QStringList{"100 %", "125 %", "150 %", "200 %"}));
    // The dialog opens at the size in use.
    EXPECT_EQ(kDisplaySizes[size_t(shownIndex)], before);
    EXPECT_EQ(DisplaySize(), c.percent);
    EXPECT_EQ(ReadUserSettings(Shell().userSettingsPath).displaySize, c.percent);
    // Larger sizes need only exceed the baselines, but the return to 100 % must match them
    // exactly.
    if (c.percent == 100) {
      EXPECT_EQ(MetricsOf(0).charWidth, unitAt100);
      EXPECT_EQ(DescriptorRect(kTransportWindow).width, transportWidthAt100);
    } else {
      EXPECT_GT(MetricsOf(0).charWidth, unitAt100);
      EXPECT_GT(DescriptorRect(kTransportWindow).width, transportWidthAt100);
    }
  }
}

TEST_F(PreferencesCommandTest, CancelKeepsTheDisplaySizeAndTheUndoLevels) {
  // Index 3 would mean 200 % and the levels would become 40, so both differ from the values
  // expected after Cancel.
  test::OnNextModal([&](QWidget* modal) {
    FindControlAs<QComboBox>(modal, kPreferencesDisplaySize)->setCurrentIndex(3);
    FindControlAs<QSpinBox>(modal, kPreferencesUndoLevels)->setValue(40);
    test::Press(qobject_cast<QDialog*>(modal), kPreferencesCancel);
  });
  frame().DispatchCommand(kCmdPreferences);
  EXPECT_EQ(DisplaySize(), 100);
  EXPECT_EQ(TheSong().undo.Levels(), 1);
  // Nothing was written.
  EXPECT_FALSE(std::filesystem::exists(Shell().userSettingsPath));
}

TEST_F(PreferencesCommandTest, UndoLevelsAndTheDisplaySizeSurviveARestart) {
  // Zero lies below the spin box's minimum of 1, so it cannot be mistaken for a value read from
  // the dialog.
  int shownLevels = 0;
  test::OnNextModal([&](QWidget* modal) {
    auto* levels = FindControlAs<QSpinBox>(modal, kPreferencesUndoLevels);
    ASSERT_NE(levels, nullptr);
    shownLevels = levels->value();
    EXPECT_EQ(levels->minimum(), 1);
    EXPECT_EQ(levels->maximum(), 100);
    levels->setValue(25);
    FindControlAs<QComboBox>(modal, kPreferencesDisplaySize)->setCurrentIndex(2);
    test::Press(qobject_cast<QDialog*>(modal), kPreferencesOk);
  });
  frame().DispatchCommand(kCmdPreferences);
  EXPECT_EQ(shownLevels, 1);  // the default
  EXPECT_EQ(TheSong().undo.Levels(), 25);
  ASSERT_EQ(DisplaySize(), 150);
  const std::string path = Shell().userSettingsPath;
  EXPECT_EQ(std::filesystem::path(path).parent_path(),
            std::filesystem::path(config_.path().toStdString()) / "tessera-pro");

  // The same configuration directory on the next start brings both back.
  ReleaseApplication();
  ASSERT_EQ(DisplaySize(), 150);  // nothing resets the fonts by itself
  // The size outlives the released application, so it is put back to the default by hand.
  // Otherwise the 150 expected after the restart could be a leftover instead of the value read
  // from the settings file.
  SetDisplaySize(kDefaultDisplaySize);
  StartupOptions options;
  options.greeting = false;
  ASSERT_EQ(StartApplication(options), StartupResult::Ready);
  EXPECT_EQ(DisplaySize(), 150);
  EXPECT_EQ(TheSong().undo.Levels(), 25);
  int reopened = 0;
  test::OnNextModal([&](QWidget* modal) {
    reopened = FindControlAs<QSpinBox>(modal, kPreferencesUndoLevels)->value();
    test::Press(qobject_cast<QDialog*>(modal), kPreferencesCancel);
  });
  frame().DispatchCommand(kCmdPreferences);
  EXPECT_EQ(reopened, 25);
  // Restores the default for later tests in the same process, since releasing the application does
  // not.
  ApplyDisplaySize(kDefaultDisplaySize);
}

}  // namespace
}  // namespace tessera

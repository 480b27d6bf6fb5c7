/*
 * Runs the MIDI settings dialog against a test rig and checks what OK and Cancel leave in the
 * settings, the engine options and the song. The fixture's dialog works on the fixture's
 * MidiSettings and the rig's transport, so a test prepares both before it calls Open, then changes
 * controls found by id and presses a button. A changed timebase raises a question whose answer
 * decides whether event times are rescaled. The command test goes through the frame instead and
 * reaches the program's own settings.
 */
#include "views/definition_dialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QRadioButton>
#include <memory>

#include "engine/midi_settings.h"
#include "frame/engine_link.h"
#include "gui/dialog_rig.h"
#include "gui/gui_fixture.h"
#include "model/events.h"
#include "model/message_ids.h"
#include "shell/commands.h"
#include "support/test_support.h"

namespace tessera {
namespace {

// Answers the timebase question and notes whether the dialog was still on screen.
class QuestionWatch : public test::MessageRecorder {
 public:
  bool Ask(const MessageReport& report) override {
    dialogShownAtQuestion = dialog && dialog->isVisible();
    return MessageRecorder::Ask(report);
  }
  QDialog* dialog = nullptr;
  // Starts as true, so a question that is never asked fails the check for false as well.
  bool dialogShownAtQuestion = true;
};

class DefinitionDialogTest : public ::testing::Test {
 protected:
  void Open() {
    // The dialog writes its results into this settings object on OK, so the tests read them back
    // from the fixture.
    dialog.reset(MakeDefinitionDialog(*rig.transport, settings));
    ASSERT_NE(dialog, nullptr);
    dialog->show();
  }
  QCheckBox* Box(int id) { return FindControlAs<QCheckBox>(dialog.get(), id); }
  QRadioButton* Timebase(int timebase) {
    return FindControlAs<QRadioButton>(dialog.get(), engine::TimebaseControl(timebase));
  }
  // Collects every checked button rather than stopping at the first, so comparing with a
  // one-element list also proves that no second timebase is checked.
  std::vector<int> CheckedTimebases() {
    std::vector<int> checked;
    for (int16_t timebase : engine::kTimebases)
      if (Timebase(timebase)->isChecked()) checked.push_back(timebase);
    return checked;
  }

  // The rig and the settings are declared before the dialog that works on them, so the dialog is
  // destroyed first.
  test::DialogRig rig;
  engine::MidiSettings settings;
  std::unique_ptr<QDialog> dialog;
};

TEST_F(DefinitionDialogTest, OpensWithTheTimebaseOptionsAndFilters) {
  EXPECT_TRUE(settings.messageFilters[engine::kFilterSysex]);  // the one filter on at start-up
  settings.thruChannelMessages = false;
  settings.thruRealTimeMessages = true;
  settings.resetControllersOnStop = false;
  settings.killNotesOnCycle = true;
  settings.chaseEvents = false;
  // The uneven pattern makes a box tied to the wrong index show up.
  settings.messageFilters = {true, false, true, false, false, true, false};
  settings.channelFilters[0] = settings.channelFilters[9] = settings.channelFilters[15] = true;
  rig.song->settings.timebase = 96;
  Open();
  EXPECT_EQ(dialog->windowTitle(), "MIDI Settings");
  EXPECT_EQ(CheckedTimebases(), std::vector<int>{96});
  EXPECT_FALSE(Box(kSettingsThruChannel)->isChecked());
  EXPECT_TRUE(Box(kSettingsThruRealTime)->isChecked());
  EXPECT_FALSE(Box(kSettingsResetOnStop)->isChecked());
  EXPECT_TRUE(Box(kSettingsKillOnCycle)->isChecked());
  EXPECT_FALSE(Box(kSettingsChaseEvents)->isChecked());
  for (int i = 0; i < engine::kMessageFilterCount; ++i)
    EXPECT_EQ(Box(kSettingsFirstMessageFilter + i)->isChecked(), settings.messageFilters[size_t(i)])
        << i;
  for (int ch = 0; ch < 16; ++ch)
    EXPECT_EQ(Box(kSettingsFirstChannelFilter + ch)->isChecked(), ch == 0 || ch == 9 || ch == 15)
        << ch;
}

TEST_F(DefinitionDialogTest, OkStoresTheOptionsAndFiltersForTheEngine) {
  test::MessageRecorder messages;
  Open();
  Box(kSettingsThruChannel)->setChecked(false);
  Box(kSettingsResetOnStop)->setChecked(false);
  Box(kSettingsKillOnCycle)->setChecked(true);
  Box(kSettingsChaseEvents)->setChecked(false);
  Box(kSettingsFirstMessageFilter + engine::kFilterNotes)->setChecked(true);
  Box(kSettingsFirstMessageFilter + engine::kFilterSysex)->setChecked(false);
  Box(kSettingsFirstChannelFilter + 4)->setChecked(true);
  ASSERT_TRUE(test::Press(dialog.get(), kSettingsOk));
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_FALSE(settings.thruChannelMessages);
  EXPECT_FALSE(settings.resetControllersOnStop);
  EXPECT_TRUE(settings.killNotesOnCycle);
  EXPECT_FALSE(settings.chaseEvents);
  EXPECT_FALSE(rig.engine->options.resetControllersOnStop);
  EXPECT_TRUE(rig.engine->options.killNotesOnCycle);
  EXPECT_FALSE(rig.engine->options.chaseEvents);
  // The Notes box drops note-offs as well as note-ons; system exclusive now passes.
  EXPECT_TRUE(engine::FilteredOut(settings, 0x83));
  EXPECT_TRUE(engine::FilteredOut(settings, 0x93));
  EXPECT_FALSE(engine::FilteredOut(settings, 0xF0));
  // Status 0xB4 is a controller message on channel index 4, which the ticked channel box drops.
  // 0xB3 is the same message on index 3 and passes.
  EXPECT_TRUE(engine::FilteredOut(settings, 0xB4));
  EXPECT_FALSE(engine::FilteredOut(settings, 0xB3));
  // The same timebase asks nothing.
  EXPECT_EQ(rig.song->settings.timebase, 192);
  EXPECT_TRUE(messages.Ids().empty());
}

TEST_F(DefinitionDialogTest, AnotherTimebaseRescalesThePositionsAndTheSongIfTheUserAgrees) {
  struct Case {
    bool answer;
    int16_t timebase;
    uint32_t noteTime;
  };
  // 192 to 96 with Yes: the note keeps its musical place; with No it keeps its ticks.
  const Case cases[] = {{true, 96, 384}, {false, 96, 768}, {true, 224, 896}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.timebase);
    // Pressing OK changes the song, so each case starts from a fresh rig at timebase 192.
    test::DialogRig fresh;
    int16_t pattern =
        test::AddPattern(*fresh.song, 0, 0, 3072, test::NoteEvent(768, 0x90, 60, 100, 192));
    ASSERT_GE(pattern, 0);
    fresh.song->settings.leftLocator = 1536;
    dialog.reset(MakeDefinitionDialog(*fresh.transport, settings));
    dialog->show();
    QuestionWatch messages;
    messages.answer = c.answer;
    messages.dialog = dialog.get();
    Timebase(c.timebase)->setChecked(true);
    ASSERT_TRUE(test::Press(dialog.get(), kSettingsOk));
    EXPECT_EQ(messages.Ids(), std::vector<int>{msg::kTimebaseChanged});
    EXPECT_FALSE(messages.dialogShownAtQuestion);
    EXPECT_EQ(fresh.song->settings.timebase, c.timebase);
    // The locator is rescaled under either answer: 1536 * 12 / 24 = 768 for 96, and 1536 * 28 / 24
    // = 1792 for 224. The 24 is the old timebase 192 divided by 8, and both new timebases divide
    // by 8 without a remainder.
    EXPECT_EQ(fresh.song->settings.leftLocator, 1536 * (c.timebase / 8) / 24);
    EXPECT_EQ(EventTime(fresh.song->patterns[size_t(pattern)].events), c.noteTime);
    // The fixture's dialog outlives the loop body, so it has to go before the rig it was built on.
    dialog.reset();
  }
}

TEST_F(DefinitionDialogTest, CancelChangesNothing) {
  test::MessageRecorder messages;
  // A nonzero locator would betray a rescale: at timebase 480 it would move to 3840.
  rig.song->settings.leftLocator = 1536;
  Open();
  Timebase(480)->setChecked(true);
  Box(kSettingsThruRealTime)->setChecked(true);
  Box(kSettingsFirstChannelFilter)->setChecked(true);
  ASSERT_TRUE(test::Press(dialog.get(), kSettingsCancel));
  EXPECT_EQ(dialog->result(), QDialog::Rejected);
  EXPECT_EQ(rig.song->settings.timebase, 192);
  EXPECT_EQ(rig.song->settings.leftLocator, 1536);
  EXPECT_FALSE(settings.thruRealTimeMessages);
  EXPECT_FALSE(settings.channelFilters[0]);
  EXPECT_TRUE(messages.Ids().empty());
}

class DefinitionCommandTest : public test::ShellTest {};

TEST_F(DefinitionCommandTest, CommandOpensTheDialogOnTheProgramsSettings) {
  ASSERT_TRUE(frame().MenuAction(kCmdMidiSettings)->isEnabled());
  ASSERT_NE(TheMidiSettings(), nullptr);
  QString title;
  // Registered before the command is dispatched, because the dialog runs modally inside
  // DispatchCommand. The title is copied out for the check that follows once the dialog has
  // closed.
  test::OnNextModal([&](QWidget* modal) {
    title = modal->windowTitle();
    FindControlAs<QCheckBox>(modal, kSettingsThruRealTime)->setChecked(true);
    test::Press(qobject_cast<QDialog*>(modal), kSettingsOk);
  });
  frame().DispatchCommand(kCmdMidiSettings);
  EXPECT_EQ(title, "MIDI Settings");
  EXPECT_TRUE(TheMidiSettings()->thruRealTimeMessages);
}

}  // namespace
}  // namespace tessera

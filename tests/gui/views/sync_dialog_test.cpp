/*
 * Checks the synchronization dialog with virtual MIDI ports, the text fields' parsing by itself,
 * and the menu command that opens the dialog. Opening reads the song's start offset and frame rate
 * and the transport's and engine's sync settings into controls. OK limits the typed values, stores
 * them, switches the sync ports and sends the song position; Cancel does none of this. The virtual
 * backend records outgoing messages, which lets the tests see whether a position was sent.
 */
#include "views/sync_dialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <memory>

#include "frame/engine_link.h"
#include "gui/dialog_rig.h"
#include "gui/gui_fixture.h"
#include "shell/commands.h"
#include "support/test_support.h"

namespace tessera {
namespace {

// The third output is set up as in use, so it does not open. That leaves two outputs to offer, and
// gives index 2 as a port that exists but must be refused.
host::VirtualMidiConfig TwoOfEach() {
  host::VirtualMidiConfig config;
  config.outputs = {{"Synth"}, {"Clock Out"}, {"Busy", host::kMidiInUse}};
  config.inputs = {{"Keys"}, {"Clock In"}};
  return config;
}

// Builds the rig with the ports above. Settings a test wants to see in the dialog must be made
// before Open, which fills the controls anew.
class SyncDialogTest : public ::testing::Test {
 protected:
  SyncDialogTest() : rig(TwoOfEach()) {}
  void Open() {
    dialog.reset(MakeSyncDialog(*rig.transport));
    ASSERT_NE(dialog, nullptr);
    dialog->show();
  }
  QLineEdit* Field(int id) { return FindControlAs<QLineEdit>(dialog.get(), id); }
  QCheckBox* Box(int id) { return FindControlAs<QCheckBox>(dialog.get(), id); }
  QRadioButton* Radio(int id) { return FindControlAs<QRadioButton>(dialog.get(), id); }
  QComboBox* List(int id) { return FindControlAs<QComboBox>(dialog.get(), id); }
  // Counts short messages with status 0xF2, the MIDI song position pointer. The count covers the
  // whole capture since the rig was made, not just what OK sent.
  size_t PointersSent() const {
    size_t count = 0;
    for (const host::CapturedMessage& m : rig.backend->Capture())
      if (!m.isLong && m.Status() == 0xF2) ++count;
    return count;
  }
  SongSettings& song() { return rig.song->settings; }
  engine::Engine& e() { return *rig.engine; }

  // Declared first so that it outlives the dialog made on its transport.
  test::DialogRig rig;
  std::unique_ptr<QDialog> dialog;
};

TEST_F(SyncDialogTest, OpensWithTheCurrentSettings) {
  song().smpteOffset = {1, 2, 3, 4};
  // These three fields describe one rate and are set together. 30 alone is ambiguous, since both
  // 29.97 (2997) and 30 (3000) use it; 905 is also the id of the radio button to be checked.
  song().frameRate = 30;
  song().frameRate100 = 3000;
  song().frameRateControl = 905;
  rig.transport->sync.source = engine::SyncSource::TimeCode;
  rig.transport->sync.relocateDelayMs = 500;
  e().options.clockOutput = true;
  // Ports are held as indexes from 0 and listed with a letter, so index 1 shows as "B:".
  e().ports.syncInput.port = 1;
  e().ports.syncOutput.port = 1;
  Open();
  EXPECT_EQ(dialog->windowTitle(), "Synchronization");
  EXPECT_EQ(Field(kSyncSongStart)->text(), "01:02:03:04");
  EXPECT_TRUE(Radio(905)->isChecked());
  EXPECT_TRUE(Radio(kSyncFollowTimeCode)->isChecked());
  EXPECT_FALSE(Radio(kSyncFollowClock)->isChecked());
  EXPECT_TRUE(Box(kSyncSendClock)->isChecked());
  EXPECT_FALSE(Box(kSyncSendTimeCode)->isChecked());
  EXPECT_EQ(Field(kSyncRelocateDelay)->text(), "500");
  EXPECT_EQ(List(kSyncReceivePort)->currentText(), "B: Clock In");
  // Only the ports that opened are offered.
  ASSERT_EQ(List(kSyncSendPort)->count(), 2);
  EXPECT_EQ(List(kSyncSendPort)->currentText(), "B: Clock Out");
}

TEST_F(SyncDialogTest, OkLimitsTheSongStartToTheChosenRateAndTheDelay) {
  struct Case {
    const char* typed;
    int rateControl;
    const char* delay;
    const char* stored;
    std::array<int16_t, 4> offset;
    int16_t fps;
    int16_t rate100;
    int32_t delayMs;
  };
  // Each start field is limited by itself with no carry: 99:99:99:99 at 24 frames becomes
  // 23:59:59:23. Missing or empty fields count as 0. The delay is kept within 0 to 2000, so 5000
  // becomes 2000, -5 becomes 0, and text that is no number becomes 0.
  const Case cases[] = {
      {"99:99:99:99", 902, "5000", "23:59:59:23", {23, 59, 59, 23}, 24, 2400, 2000},
      {"01:00:00:29", 903, "-5", "01:00:00:24", {1, 0, 0, 24}, 25, 2500, 0},
      {"10:20:30:29", 904, "250", "10:20:30:29", {10, 20, 30, 29}, 30, 2997, 250},
      {"12:34", 905, "x", "12:34:00:00", {12, 34, 0, 0}, 30, 3000, 0},
      {"", 903, "2000", "00:00:00:00", {0, 0, 0, 0}, 25, 2500, 2000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Open();
    Field(kSyncSongStart)->setText(c.typed);
    // The frame limit follows the rate chosen here, not the one the song had: in the first case
    // the song is still at 25, yet the highest frame is 23.
    Radio(c.rateControl)->setChecked(true);
    Field(kSyncRelocateDelay)->setText(c.delay);
    ASSERT_TRUE(test::Press(dialog.get(), kSyncOk));
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(song().smpteOffset, c.offset);
    EXPECT_EQ(song().smpteText, c.stored);
    EXPECT_EQ(song().frameRate, c.fps);
    EXPECT_EQ(song().frameRate100, c.rate100);
    EXPECT_EQ(song().frameRateControl, c.rateControl);
    EXPECT_EQ(rig.transport->sync.relocateDelayMs, c.delayMs);
  }
}

TEST_F(SyncDialogTest, OkStoresTheSourceTheSendSwitchesAndThePorts) {
  Open();
  Radio(kSyncFollowTimeCode)->setChecked(true);
  Box(kSyncSendClock)->setChecked(true);
  Box(kSyncSendTimeCode)->setChecked(true);
  List(kSyncReceivePort)->setCurrentIndex(1);
  List(kSyncSendPort)->setCurrentIndex(1);
  ASSERT_TRUE(test::Press(dialog.get(), kSyncOk));
  EXPECT_EQ(rig.transport->sync.source, engine::SyncSource::TimeCode);
  EXPECT_TRUE(e().options.clockOutput);
  EXPECT_TRUE(e().options.timeCodeOutput);
  EXPECT_EQ(e().ports.syncInput.port, 1);
  // The port number and its handle must change together, so the handle is compared with the one of
  // input 1 and must not be 0.
  EXPECT_EQ(e().ports.syncInput.handle, e().ports.inputs[1].handle);
  EXPECT_NE(e().ports.syncInput.handle, 0);
  EXPECT_EQ(e().ports.syncOutput.port, 1);
  EXPECT_EQ(e().ports.syncOutput.handle, engine::PortHandle(e().ports, 1));
  // Stopped: the song position goes out on the new sync port at once.
  EXPECT_EQ(PointersSent(), 1u);
}

TEST_F(SyncDialogTest, APortThatIsNotOpenDoesNotBecomeASyncPort) {
  // Calls the apply step directly, because the dialog's lists would not offer these ports. Both
  // choices end at port 0, and the passed struct is corrected as well, so the caller sees what is
  // really in use.
  SyncDialog d = SyncDialogOf(*rig.transport);
  d.sendPort = 2;     // in use elsewhere: it did not open
  d.receivePort = 7;  // no such input
  ApplySyncDialog(*rig.transport, d);
  EXPECT_EQ(e().ports.syncOutput.port, 0);
  EXPECT_EQ(e().ports.syncInput.port, 0);
  EXPECT_EQ(d.sendPort, 0);
  EXPECT_EQ(d.receivePort, 0);
}

TEST_F(SyncDialogTest, AnArmedTransportStaysArmedWithTheNewSettings) {
  ASSERT_GE(test::AddPattern(*rig.song, 0, 0, 7680), 0);
  ASSERT_TRUE(engine::ToggleSync(*rig.transport));
  // Armed means that the run state is already Play while the engine itself is still Stopped,
  // waiting for the outside source. OK must keep both halves of that state.
  ASSERT_TRUE(engine::ArmedWaiting(*rig.transport));
  Open();
  Box(kSyncSendClock)->setChecked(true);
  Radio(kSyncFollowTimeCode)->setChecked(true);
  ASSERT_TRUE(test::Press(dialog.get(), kSyncOk));
  EXPECT_TRUE(engine::ArmedWaiting(*rig.transport));
  EXPECT_EQ(rig.transport->run.load(), engine::RunState::Play);
  EXPECT_EQ(e().active, engine::ActiveState::Stopped);
  // A lower bound, because the capture also holds whatever was sent while arming.
  EXPECT_GE(PointersSent(), 1u);
}

TEST_F(SyncDialogTest, CancelChangesNothing) {
  Open();
  // Each control gets a value that differs from the starting state, so any setting stored by
  // mistake would show below.
  Field(kSyncSongStart)->setText("05:00:00:00");
  Radio(902)->setChecked(true);
  Radio(kSyncFollowTimeCode)->setChecked(true);
  Box(kSyncSendClock)->setChecked(true);
  List(kSyncSendPort)->setCurrentIndex(1);
  Field(kSyncRelocateDelay)->setText("100");
  ASSERT_TRUE(test::Press(dialog.get(), kSyncCancel));
  EXPECT_EQ(dialog->result(), QDialog::Rejected);
  EXPECT_EQ(song().smpteOffset, (std::array<int16_t, 4>{0, 0, 0, 0}));
  EXPECT_EQ(song().frameRate100, 2500);
  EXPECT_EQ(rig.transport->sync.source, engine::SyncSource::MidiClock);
  EXPECT_FALSE(e().options.clockOutput);
  EXPECT_EQ(e().ports.syncOutput.port, 0);
  EXPECT_EQ(rig.transport->sync.relocateDelayMs, 0);
  // OK on a stopped transport sends one pointer, so a count of 0 shows that the settings were not
  // applied at all.
  EXPECT_EQ(PointersSent(), 0u);
}

TEST(SyncDialogFields, SongStartFieldsAreLimitedAndWrittenBack) {
  struct Case {
    const char* text;
    int fps;
    std::array<int16_t, 4> start;
  };
  // The text is read from the left, so "7" means hour 7. A bad field does not spoil its
  // neighbours: "-1:05:00:00" gives hour 0 but keeps minute 5. The last frame depends on the rate:
  // frame 24 at 24 frames per second becomes 23.
  const Case cases[] = {
      {"00:00:00:00", 25, {0, 0, 0, 0}},     {"23:59:59:29", 30, {23, 59, 59, 29}},
      {"24:60:60:30", 30, {23, 59, 59, 29}}, {"01:02:03:24", 24, {1, 2, 3, 23}},
      {"-1:05:00:00", 25, {0, 5, 0, 0}},     {"7", 25, {7, 0, 0, 0}},
      {"ab:cd", 25, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseSongStart(c.text, c.fps), c.start) << c.text;
  EXPECT_EQ(FormatSongStart({1, 2, 3, 4}), "01:02:03:04");
  // Rows are found by rate times 100 or by control id. An id without a row, such as 906, gives -1.
  EXPECT_EQ(FrameRateRowOfRate(2997), 2);
  EXPECT_EQ(FrameRateRowOfControl(905), 3);
  EXPECT_EQ(FrameRateRowOfControl(906), -1);
}

class SyncCommandTest : public test::ShellTest {};

TEST_F(SyncCommandTest, CommandOpensTheDialogOnTheProgramsTransport) {
  ASSERT_TRUE(frame().MenuAction(kCmdSynchronization)->isEnabled());
  QString title;
  // Set before the dispatch, since the handler fills in and closes the dialog while the command
  // runs. The delay of 300 lies within the limits, so it must reach the program's transport
  // unchanged.
  test::OnNextModal([&](QWidget* modal) {
    title = modal->windowTitle();
    FindControlAs<QLineEdit>(modal, kSyncRelocateDelay)->setText("300");
    test::Press(qobject_cast<QDialog*>(modal), kSyncOk);
  });
  frame().DispatchCommand(kCmdSynchronization);
  EXPECT_EQ(title, "Synchronization");
  EXPECT_EQ(TheTransport()->sync.relocateDelayMs, 300);
}

}  // namespace
}  // namespace tessera

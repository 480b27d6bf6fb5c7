/*
 * Tests the metronome dialog in two settings: built directly on a test rig's metronome and engine,
 * and opened as a modal dialog by the program's menu command. What a test puts in the settings
 * before opening must show in the fields; what it enters must come back into the settings on OK,
 * limited to the valid range, and must be dropped on Cancel. The chosen port is kept in the engine
 * and not in the settings, so it is checked there.
 */
#include "views/metronome_dialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <memory>

#include "frame/engine_link.h"
#include "gui/dialog_rig.h"
#include "gui/gui_fixture.h"
#include "shell/commands.h"
#include "support/test_support.h"

namespace tessera {
namespace {

// The middle output refuses to open, which leaves ports 0 and 2: list positions and port numbers
// differ from the second entry on.
host::VirtualMidiConfig ThreeOutputs() {
  host::VirtualMidiConfig config;
  config.outputs = {{"Synth"}, {"Busy", host::kMidiInUse}, {"Drums"}};
  config.inputs = {{"Keys"}};
  return config;
}

class MetronomeDialogTest : public ::testing::Test {
 protected:
  MetronomeDialogTest() : rig(ThreeOutputs()) {}
  // The fields are filled from the rig when the dialog is made, so a test has to change the
  // settings before this call.
  void Open() {
    dialog.reset(MakeMetronomeDialog(rig.metronome, *rig.engine));
    ASSERT_NE(dialog, nullptr);
    dialog->show();
  }
  QLineEdit* Field(int id) { return FindControlAs<QLineEdit>(dialog.get(), id); }
  QCheckBox* Box(int id) { return FindControlAs<QCheckBox>(dialog.get(), id); }
  QComboBox* Ports() { return FindControlAs<QComboBox>(dialog.get(), kMetronomePort); }
  const engine::MetronomeSettings& settings() const { return rig.metronome.settings; }

  // Declared before the dialog, so it is destroyed after it: the dialog is built on the rig's
  // metronome and engine.
  test::DialogRig rig;
  std::unique_ptr<QDialog> dialog;
};

TEST_F(MetronomeDialogTest, OpensWithTheCurrentSettingsAndTheEnabledPorts) {
  engine::MetronomeSettings& s = rig.metronome.settings;
  s.speaker = true;
  s.midi = false;
  s.recordOnly = false;
  // Stored from 0 and shown from 1, so 3 reads "4". Pitches count octaves from -2: 60 / 12 - 2 = 3
  // gives "C  3", and 0 gives "C -2".
  s.channel = 3;
  s.barPitch = 60;
  s.beatPitch = 0;
  s.barVelocity = 90;
  s.beatVelocity = 40;
  s.countInBars = 3;
  rig.engine->ports.metronome.port = 2;
  Open();
  EXPECT_EQ(dialog->windowTitle(), "Metronome");
  EXPECT_TRUE(Box(kMetronomeSpeaker)->isChecked());
  EXPECT_FALSE(Box(kMetronomeMidi)->isChecked());
  EXPECT_FALSE(Box(kMetronomeRecordOnly)->isChecked());
  EXPECT_EQ(Field(kMetronomeChannel)->text(), "4");
  EXPECT_EQ(Field(kMetronomeBarPitch)->text(), "C  3");
  EXPECT_EQ(Field(kMetronomeBeatPitch)->text(), "C -2");
  EXPECT_EQ(Field(kMetronomeBarPitch)->maxLength(), 5);
  EXPECT_EQ(Field(kMetronomeBarVelocity)->text(), "90");
  EXPECT_EQ(Field(kMetronomeBeatVelocity)->text(), "40");
  EXPECT_EQ(Field(kMetronomeCountIn)->text(), "3");
  // The port in use did not open, so it is not offered.
  ASSERT_EQ(Ports()->count(), 2);
  EXPECT_EQ(Ports()->itemText(0), "A: Synth");
  EXPECT_EQ(Ports()->itemText(1), "C: Drums");
  EXPECT_EQ(Ports()->currentText(), "C: Drums");
}

TEST_F(MetronomeDialogTest, OkStoresTheFieldsWithinTheirLimits) {
  struct Case {
    const char* channel;
    const char* pitch;
    const char* velocity;
    const char* countIn;
    uint8_t storedChannel;
    uint8_t storedPitch;
    uint8_t storedVelocity;
    int16_t storedCountIn;
  };
  // Channel text is lowered by one and then limited: "20" gives 19 and is stored as 15. "G 8" is
  // (8 + 2) * 12 + 7 = 127, and an empty pitch gives 24. Velocity 0 becomes 1, a count-in of 9
  // becomes 4, and text that is no number counts as 0.
  const Case cases[] = {
      {"0", "c3", "0", "-1", 0, 60, 1, 0},
      {"20", "G 8", "200", "9", 15, 127, 127, 4},
      {"abc", "", "", "", 0, 24, 1, 0},
      {"16", "C# 1", "127", "4", 15, 37, 127, 4},
      {" 7", "D#-1", "64", "2", 6, 15, 64, 2},
      {"99999999999", "A 0", "1", "99999999999", 15, 33, 1, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.channel);
    Open();
    Field(kMetronomeChannel)->setText(c.channel);
    Field(kMetronomeBarPitch)->setText(c.pitch);
    Field(kMetronomeBeatPitch)->setText(c.pitch);
    Field(kMetronomeBarVelocity)->setText(c.velocity);
    Field(kMetronomeBeatVelocity)->setText(c.velocity);
    Field(kMetronomeCountIn)->setText(c.countIn);
    ASSERT_TRUE(test::Press(dialog.get(), kMetronomeOk));
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(settings().channel, c.storedChannel);
    EXPECT_EQ(settings().barPitch, c.storedPitch);
    EXPECT_EQ(settings().beatPitch, c.storedPitch);
    EXPECT_EQ(settings().barVelocity, c.storedVelocity);
    EXPECT_EQ(settings().beatVelocity, c.storedVelocity);
    EXPECT_EQ(settings().countInBars, c.storedCountIn);
  }
}

TEST_F(MetronomeDialogTest, OkStoresTheSwitchesAndTheChosenPort) {
  Open();
  Box(kMetronomeSpeaker)->setChecked(true);
  Box(kMetronomeMidi)->setChecked(false);
  Box(kMetronomeRecordOnly)->setChecked(false);
  Ports()->setCurrentIndex(1);
  ASSERT_TRUE(test::Press(dialog.get(), kMetronomeOk));
  EXPECT_TRUE(settings().speaker);
  EXPECT_FALSE(settings().midi);
  EXPECT_FALSE(settings().recordOnly);
  EXPECT_EQ(rig.engine->ports.metronome.port, 2);
  // The handle has to change along with the port number. The check against 0 rules out that both
  // sides agree only because the port is not open.
  EXPECT_EQ(rig.engine->ports.metronome.handle, engine::PortHandle(rig.engine->ports, 2));
  EXPECT_NE(rig.engine->ports.metronome.handle, 0);
}

TEST_F(MetronomeDialogTest, CancelChangesNothing) {
  Open();
  // A copy, since settings() returns a reference to the live values.
  engine::MetronomeSettings before = settings();
  Box(kMetronomeSpeaker)->setChecked(true);
  Field(kMetronomeChannel)->setText("3");
  Field(kMetronomeBarVelocity)->setText("12");
  Field(kMetronomeCountIn)->setText("4");
  Ports()->setCurrentIndex(1);
  ASSERT_TRUE(test::Press(dialog.get(), kMetronomeCancel));
  EXPECT_EQ(dialog->result(), QDialog::Rejected);
  EXPECT_EQ(settings().speaker, before.speaker);
  EXPECT_EQ(settings().channel, before.channel);
  EXPECT_EQ(settings().barVelocity, before.barVelocity);
  EXPECT_EQ(settings().countInBars, before.countInBars);
  EXPECT_EQ(rig.engine->ports.metronome.port, 0);
}

TEST(MetronomeDialogFields, NumbersReadAsTypedAndAnythingElseAsZero) {
  struct Case {
    const char* text;
    int value;
  };
  // Leading spaces and one sign are accepted, reading stops at the first other character, and the
  // result is held within 16 signed bits: "7x" gives 7, "99999999999" gives 32767.
  const Case cases[] = {{"12", 12},
                        {"  5", 5},
                        {"+3", 3},
                        {"-4", -4},
                        {"7x", 7},
                        {"x7", 0},
                        {"", 0},
                        {"   ", 0},
                        {"-", 0},
                        {"99999999999", 32767},
                        {"-99999999999", -32768}};
  for (const Case& c : cases) EXPECT_EQ(NumberField(c.text), c.value) << '"' << c.text << '"';
}

class MetronomeCommandTest : public test::ShellTest {};

TEST_F(MetronomeCommandTest, CommandOpensTheDialogOnTheProgramsMetronome) {
  ASSERT_TRUE(frame().MenuAction(kCmdMetronome)->isEnabled());
  ASSERT_NE(TheMetronome(), nullptr);
  QString title, channel;
  // Set up before the command, because a modal dialog does not return until it is closed, and the
  // OK press below closes it. The texts are copied out since the dialog may be gone afterwards.
  test::OnNextModal([&](QWidget* modal) {
    title = modal->windowTitle();
    channel = FindControlAs<QLineEdit>(modal, kMetronomeChannel)->text();
    FindControlAs<QLineEdit>(modal, kMetronomeChannel)->setText("2");
    test::Press(qobject_cast<QDialog*>(modal), kMetronomeOk);
  });
  frame().DispatchCommand(kCmdMetronome);
  EXPECT_EQ(title, "Metronome");
  EXPECT_EQ(channel, "10");
  EXPECT_EQ(TheMetronome()->settings.channel, 1);
}

}  // namespace
}  // namespace tessera

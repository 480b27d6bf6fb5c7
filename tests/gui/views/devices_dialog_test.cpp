/*
 * Checks the device selection dialog against an engine with virtual MIDI ports. The rig opens the
 * ports, the dialog lists them with the enabled ones selected, and OK carries the selections back
 * by closing and reopening ports, which the tests observe in the engine's port tables. A port that
 * fails to open is reported by name, while an empty list is refused before the tables change. The
 * two conversion helpers, from ports to lines and from selections to flags, are tested without a
 * dialog, and a last test opens it through the frame's command.
 */
#include "views/devices_dialog.h"

#include <gtest/gtest.h>

#include <QListWidget>
#include <memory>

#include "gui/dialog_rig.h"
#include "gui/gui_fixture.h"
#include "model/message_ids.h"
#include "shell/commands.h"
#include "support/test_support.h"

namespace tessera {
namespace {

// The middle output is marked as in use, so it fails to open while its neighbours work.
host::VirtualMidiConfig ThreeOutputsTwoInputs() {
  host::VirtualMidiConfig config;
  config.outputs = {{"Synth"}, {"Busy", host::kMidiInUse}, {"Sampler"}};
  config.inputs = {{"Keys"}, {"Pads"}};
  return config;
}

std::vector<bool> Selected(QListWidget* list) {
  std::vector<bool> selected;
  for (int row = 0; row < list->count(); ++row) selected.push_back(list->item(row)->isSelected());
  return selected;
}

std::vector<std::string> Texts(QListWidget* list) {
  std::vector<std::string> texts;
  for (int row = 0; row < list->count(); ++row)
    texts.push_back(list->item(row)->text().toStdString());
  return texts;
}

class DevicesDialogTest : public ::testing::Test {
 protected:
  // The rig has to come first: its engine opens the ports, and the dialog takes its initial
  // selections from the result.
  DevicesDialogTest() : rig(ThreeOutputsTwoInputs()) {
    dialog.reset(MakeDevicesDialog(*rig.engine));
    inputs = FindControlAs<QListWidget>(dialog.get(), kDevicesInputList);
    outputs = FindControlAs<QListWidget>(dialog.get(), kDevicesOutputList);
    dialog->show();
  }
  const engine::PortTables& ports() const { return rig.engine->ports; }
  void Select(QListWidget* list, int row, bool on) { list->item(row)->setSelected(on); }

  test::DialogRig rig;
  std::unique_ptr<QDialog> dialog;
  QListWidget* inputs = nullptr;
  QListWidget* outputs = nullptr;
};

TEST_F(DevicesDialogTest, OpensWithEveryPortByNameSelectedWhileEnabled) {
  ASSERT_NE(outputs, nullptr);
  ASSERT_NE(inputs, nullptr);
  EXPECT_EQ(dialog->windowTitle(), "Select Devices");
  EXPECT_EQ(Texts(outputs), (std::vector<std::string>{"A: Synth", "B: Busy", "C: Sampler"}));
  EXPECT_EQ(Texts(inputs), (std::vector<std::string>{"A: Keys", "B: Pads"}));
  // The device in use did not open at start-up, so its line is not selected.
  EXPECT_EQ(Selected(outputs), (std::vector<bool>{true, false, true}));
  EXPECT_EQ(Selected(inputs), (std::vector<bool>{true, true}));
  EXPECT_EQ(outputs->selectionMode(), QAbstractItemView::MultiSelection);
}

TEST_F(DevicesDialogTest, OkReopensThePortsWithTheSelectionsAndCloses) {
  test::MessageRecorder messages;
  Select(outputs, 0, false);
  Select(inputs, 1, false);
  ASSERT_TRUE(test::Press(dialog.get(), kDevicesOk));
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_EQ(dialog->result(), QDialog::Accepted);
  EXPECT_EQ(ports().outputs[0].enabled, 0);
  // A deselected port ends with a zero handle as well as a cleared flag.
  EXPECT_EQ(ports().outputs[0].handle, 0);
  EXPECT_EQ(ports().outputs[1].enabled, 0);
  EXPECT_EQ(ports().outputs[2].enabled, 1);
  EXPECT_NE(ports().outputs[2].handle, 0);
  EXPECT_EQ(ports().inputs[0].enabled, 1);
  EXPECT_EQ(ports().inputs[1].enabled, 0);
  // Output 0 was switched off and output 1 is in use, so index 2 is the one left to be the
  // default.
  EXPECT_EQ(ports().defaultOutput, 2);
  EXPECT_FALSE(ports().suspended.load());
  EXPECT_TRUE(messages.Ids().empty());
}

TEST_F(DevicesDialogTest, ADeviceInUseThatIsChosenAgainIsReportedByName) {
  test::MessageRecorder messages;
  // Selecting the busy line makes OK try to open it. The failure is reported, yet the dialog still
  // closes.
  Select(outputs, 1, true);
  ASSERT_TRUE(test::Press(dialog.get(), kDevicesOk));
  ASSERT_EQ(messages.Ids(), std::vector<int>{msg::kDeviceInUse});
  EXPECT_EQ(messages.reports[0].args, std::vector<std::string>{"Busy"});
  EXPECT_EQ(ports().outputs[1].enabled, 0);
  EXPECT_FALSE(dialog->isVisible());
}

TEST_F(DevicesDialogTest, AnEmptyListIsRefusedWithMessage48AndTheDialogStays) {
  for (bool emptyOutputs : {true, false}) {
    SCOPED_TRACE(emptyOutputs ? "no output" : "no input");
    test::MessageRecorder messages;
    QListWidget* list = emptyOutputs ? outputs : inputs;
    std::vector<bool> before = Selected(list);
    list->clearSelection();
    // An unchanged handle after the press shows that the refusal comes before any port is closed.
    int handle = ports().outputs[0].handle;
    ASSERT_TRUE(test::Press(dialog.get(), kDevicesOk));
    ASSERT_EQ(messages.Ids(), std::vector<int>{msg::kOpenInputAndOutput});
    EXPECT_EQ(messages.reports[0].icon, MessageIcon::Error);
    EXPECT_TRUE(dialog->isVisible());
    // Nothing was closed or reopened.
    EXPECT_EQ(ports().outputs[0].handle, handle);
    EXPECT_EQ(ports().outputs[0].enabled, 1);
    EXPECT_EQ(ports().inputs[0].enabled, 1);
    // The second pass uses the same dialog, so the cleared list gets its old selection back.
    // Otherwise the outputs would still be empty when the inputs are tested.
    for (size_t row = 0; row < before.size(); ++row) Select(list, int(row), before[row]);
  }
}

TEST_F(DevicesDialogTest, CancelChangesNothing) {
  test::MessageRecorder messages;
  int handle = ports().outputs[0].handle;
  Select(outputs, 0, false);
  Select(outputs, 1, true);
  // OK would refuse an empty input list, but Cancel closes without a message.
  inputs->clearSelection();
  ASSERT_TRUE(test::Press(dialog.get(), kDevicesCancel));
  EXPECT_EQ(dialog->result(), QDialog::Rejected);
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_EQ(ports().outputs[0].enabled, 1);
  EXPECT_EQ(ports().outputs[0].handle, handle);
  EXPECT_EQ(ports().outputs[1].enabled, 0);
  EXPECT_EQ(ports().inputs[0].enabled, 1);
  EXPECT_TRUE(messages.Ids().empty());
}

TEST(DevicesDialogLines, ListsEndAtTheFirstEmptyNameAndFlagsFollowTheLines) {
  std::array<engine::Port, engine::kPorts> ports{};
  std::snprintf(ports[0].name.data(), engine::kPortName, "A: One");
  std::snprintf(ports[1].name.data(), engine::kPortName, "B: Two");
  ports[1].enabled = 0;
  // Port 2 has no name, so the list stops there and this named port is not reached.
  std::snprintf(ports[3].name.data(), engine::kPortName, "D: Behind the end");
  std::vector<DeviceLine> lines = DeviceLines(ports);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].name, "A: One");
  // Port 0 keeps the enabled value that a new Port starts with, which counts as selected.
  EXPECT_TRUE(lines[0].selected);
  EXPECT_FALSE(lines[1].selected);

  // Three lines set the first three flags and leave the next one false. A list of twenty is
  // accepted too.
  std::array<bool, engine::kPorts> flags = SelectionFlags({false, true, true});
  EXPECT_FALSE(flags[0]);
  EXPECT_TRUE(flags[1]);
  EXPECT_TRUE(flags[2]);
  EXPECT_FALSE(flags[3]);
  EXPECT_EQ(SelectionFlags(std::vector<bool>(20, true))[15], true);
}

class DevicesCommandTest : public test::ShellTest {};

TEST_F(DevicesCommandTest, CommandOpensTheDialogOnTheFramesPorts) {
  ASSERT_TRUE(frame().MenuAction(kCmdDevices)->isEnabled());
  std::vector<std::string> shown;
  QString title;
  // Runs while the command's modal dialog is open, so it copies out the title and the lines for
  // the later checks. Its Cancel then ends the dialog and lets DispatchCommand return.
  test::OnNextModal([&](QWidget* modal) {
    title = modal->windowTitle();
    shown = Texts(FindControlAs<QListWidget>(modal, kDevicesOutputList));
    test::Press(qobject_cast<QDialog*>(modal), kDevicesCancel);
  });
  frame().DispatchCommand(kCmdDevices);
  EXPECT_EQ(title, "Select Devices");
  EXPECT_EQ(shown, std::vector<std::string>{"A: Virtual Out"});
}

}  // namespace
}  // namespace tessera

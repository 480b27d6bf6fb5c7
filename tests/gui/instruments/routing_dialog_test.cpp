/*
 * Picks lists in the routing dialog's combo boxes and compares them with table.routing, indexed by
 * port and then by zero-based channel. The dialog writes to the fixture's table when the port
 * changes, on OK and on closing, so the tests look there after each of these.
 */
#include "instruments/routing_dialog.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "frame/resources.h"

namespace tessera {
namespace {

// Fills slots 0 to 2 and leaves the rest cleared. With no gap before them, a list's slot equals
// its row in the boxes, so picking row 2 should store 2.
PatchListTable ThreeLists() {
  PatchListTable table;
  InitPatchListTable(table);
  const char* names[] = {"General", "Drums", "Strings"};
  for (int slot = 0; slot < kPatchListSlotCount; ++slot) {
    ClearPatchList(table.slots[slot]);
    if (slot < 3) {
      SetFieldText(table.slots[slot].fileName, "L" + std::to_string(slot) + ".PLS");
      SetInstrumentName(table.slots[slot], names[slot]);
    }
  }
  return table;
}

// Picks an item of a combo box with the keyboard, as a user would.
void Pick(QComboBox* box, int index) {
  QTest::mouseClick(box, Qt::LeftButton);
  // Moving through the popup leaves currentIndex alone until Return, so the distance is taken
  // once: from 0 to 2 is two Downs, from 2 to 1 one Up, and 0 steps just confirms the current row.
  int steps = index - box->currentIndex();
  for (int i = 0; i < std::abs(steps); ++i)
    QTest::keyClick(box->view(), steps > 0 ? Qt::Key_Down : Qt::Key_Up);
  QTest::keyClick(box->view(), Qt::Key_Return);
}

class RoutingDialogTest : public ::testing::Test {
 protected:
  void Open(int16_t port) {
    routing.reset();
    RoutingDialog* d = RoutingDialog::Make(table, ports, port);
    ASSERT_NE(d, nullptr);
    routing.reset(d->Dialog());
    routing->show();
    QApplication::setActiveWindow(routing.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(routing.get()));
  }
  QComboBox* Box(int id) { return FindControlAs<QComboBox>(routing.get(), id); }
  // Takes the channel as the user counts it, from 1. The ids run on from the first, so channel 16
  // is the first id plus 15 and matches routing index 15.
  QComboBox* Channel(int channel) { return Box(kRoutingFirstChannel + channel - 1); }
  void Click(int id) {
    QTest::mouseClick(FindControlAs<QPushButton>(routing.get(), id), Qt::LeftButton);
  }

  // Declared before the dialog, so it is destroyed after the dialog that writes to it.
  PatchListTable table = ThreeLists();
  InstrumentPorts ports = {{0, "A: Synth"}, {1, "B: Module"}};
  std::unique_ptr<QDialog> routing;
};

TEST_F(RoutingDialogTest, ShowsTheRoutingOfThePortItOpensFor) {
  table.routing[1][2] = 2;
  Open(1);
  EXPECT_EQ(routing->windowTitle(), "Device Routings");
  EXPECT_EQ(Box(kRoutingPort)->currentText(), "B: Module");
  ASSERT_EQ(Channel(1)->count(), 3);
  EXPECT_EQ(Channel(1)->itemText(2), "Strings");
  EXPECT_EQ(Channel(3)->currentText(), "Strings");
  EXPECT_EQ(Channel(10)->currentText(), "Drums");
  EXPECT_EQ(Channel(1)->currentText(), "General");
}

TEST_F(RoutingDialogTest, ChoicesAreStoredOnOkAndWhenThePortChanges) {
  Open(0);
  Pick(Channel(5), 2);
  // Choosing the other port keeps port A's choice and shows port B's.
  Pick(Box(kRoutingPort), 1);
  EXPECT_EQ(table.routing[0][4], 2);
  // Port A's box showed Strings, so General proves that the boxes were reloaded for port B.
  EXPECT_EQ(Channel(5)->currentText(), "General");
  Pick(Channel(16), 1);
  Click(kRoutingOk);
  EXPECT_EQ(routing->result(), QDialog::Accepted);
  EXPECT_EQ(table.routing[1][15], 1);
  // OK stores port B, the one shown, and must leave port A's earlier choice as it was.
  EXPECT_EQ(table.routing[0][4], 2);
}

TEST_F(RoutingDialogTest, SetAllRoutesEveryChannelAndItsChoiceIsRemembered) {
  Open(1);
  Pick(Box(kRoutingSetAllChoice), 2);
  Click(kRoutingSetAll);
  for (int channel = 1; channel <= 16; ++channel)
    EXPECT_EQ(Channel(channel)->currentText(), "Strings") << channel;
  // Closing keeps them too.
  routing->close();
  for (int channel = 0; channel < 16; ++channel) EXPECT_EQ(table.routing[1][channel], 2);
  // Set All reaches only the port shown; port 0 keeps its routing.
  EXPECT_EQ(table.routing[0][0], 0);
  // Open destroys the first dialog before making the next, so the remembered choice has to live
  // outside the dialog object.
  Open(0);
  EXPECT_EQ(Box(kRoutingSetAllChoice)->currentText(), "Strings");
}

}  // namespace
}  // namespace tessera

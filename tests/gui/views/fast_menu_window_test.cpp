/*
 * Tests the fast menu, a column of command buttons inside the main frame that can shrink to an
 * icon, together with the dialog that configures it. The window layout is the shared state: tests
 * write button commands and placement into it and call RestoreFastMenuFromLayout to rebuild the
 * column, or act on the column and read back what it stored. The menu starts as an icon, so most
 * tests go through Menu, which opens it first. Modal dialogs are answered by a handler that has to
 * be registered before the action that opens them.
 */
#include "views/fast_menu_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QListWidget>
#include <QMdiArea>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "frame/drawing_objects.h"
#include "frame/resources.h"
#include "frame/shell_state.h"
#include "gui/gui_fixture.h"
#include "model/message_ids.h"
#include "shell/commands.h"
#include "shell/main_frame.h"
#include "shell/window_layout.h"
#include "support/test_support.h"
#include "views/fast_menu_dialog.h"

namespace tessera {
namespace {

class FastMenuTest : public test::ShellTest {
 protected:
  // Always brings the menu back from its icon, so a test of the starting state has to look at
  // TheFastMenu before calling this.
  FastMenuWindow& Menu() {
    FastMenuWindow* menu = TheFastMenu();
    EXPECT_NE(menu, nullptr);
    menu->SetMinimised(false);
    menu->show();
    return *menu;
  }
  static std::vector<std::string> ButtonTexts(const FastMenuWindow& menu) {
    std::vector<std::string> texts;
    for (int n = 0; n < menu.ButtonCount(); ++n)
      texts.push_back(menu.Button(n)->text().toStdString());
    return texts;
  }
  SystemMetrics Metrics() { return ReadSystemMetrics(&frame(), 0, 0); }
};

TEST_F(FastMenuTest, StartsAsAnIconWithTheTenBuiltInButtonsInOrderAndSizedToThem) {
  // Read directly, because Menu would already have opened the icon.
  FastMenuWindow* start = TheFastMenu();
  ASSERT_NE(start, nullptr);
  EXPECT_TRUE(start->Minimised());
  EXPECT_EQ(start->parentWidget(), frame().ClientViewport());
  FastMenuWindow& menu = Menu();
  EXPECT_EQ(ButtonTexts(menu),
            (std::vector<std::string>{"Transpose...", "Change Velocity...", "Quantize...",
                                      "Change Lengths...", "Delete Events...", "Copy", "Cut",
                                      "Paste", "Open...", "Save..."}));
  SystemMetrics system = Metrics();
  // The buttons are stacked below the caption with one pixel between them. With a caption of 18
  // and buttons 20 high they start at 19, 40 and 61, and the ten of them take 10 * 21 pixels of
  // the total height.
  const int top = system.captionHeight;
  const QRect first = menu.Button(0)->geometry();
  for (int n = 0; n < menu.ButtonCount(); ++n) {
    QRect g = menu.Button(n)->geometry();
    EXPECT_EQ(g.size(), first.size()) << n;
    EXPECT_EQ(g.x(), system.borderWidth + 1) << n;
    EXPECT_EQ(g.y(), top + n * (first.height() + 1) + 1) << n;
  }
  EXPECT_EQ(menu.width(), first.width() + 2 + 2 * system.borderWidth);
  EXPECT_EQ(menu.height(), 10 * (first.height() + 1) + system.borderHeight + 1 + top);
  // The button face fits its widest text with room to spare.
  QFontMetrics fm(menu.Button(1)->font());
  EXPECT_GT(first.width(), fm.horizontalAdvance("Change Velocity..."));
}

TEST_F(FastMenuTest, AClickedButtonSendsItsMenuCommandThroughTheFrame) {
  std::vector<int> ran;
  // Replaces the real handlers with ones that only note the command, so no dialog opens and the
  // order of the clicks can be compared.
  for (int command : {kCmdOpen, kCmdSave, kCmdTranspose})
    RegisterCommand(command, [&ran, command](const CommandContext&) { ran.push_back(command); });
  FastMenuWindow& menu = Menu();
  QTest::mouseClick(menu.Button(8), Qt::LeftButton);
  QTest::mouseClick(menu.Button(9), Qt::LeftButton);
  QTest::mouseClick(menu.Button(0), Qt::LeftButton);
  EXPECT_EQ(ran, (std::vector<int>{kCmdOpen, kCmdSave, kCmdTranspose}));
}

TEST_F(FastMenuTest, AQuitButtonAsksLikeTheMenuItem) {
  // 0xFFFF ends the stored list, so the column gets a single button. The layout has no effect
  // until RestoreFastMenuFromLayout reads it.
  TheWindowLayout().fastMenu = {kCmdQuit, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
                                0xFFFF,   0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
  RestoreFastMenuFromLayout();
  FastMenuWindow& menu = Menu();
  ASSERT_EQ(ButtonTexts(menu), std::vector<std::string>{"Quit"});
  test::MessageRecorder recorder;
  QTest::mouseClick(menu.Button(0), Qt::LeftButton);
  EXPECT_EQ(recorder.Ids(), std::vector<int>{msg::kReallyQuit});
  // The click brings up the question first, and the frame must still be there after it.
  EXPECT_FALSE(frame().Destroyed());
}

TEST_F(FastMenuTest, AnEmptyColumnIsExactlyItsBorderAndCaptionHigh) {
  FastMenuWindow& menu = Menu();
  SystemMetrics system = Metrics();
  for (bool caption : {true, false}) {
    menu.SetCaption(caption);
    menu.SetItems({});
    EXPECT_EQ(menu.ButtonCount(), 0);
    // Without a title bar a single pixel takes the caption's place. With a border of 1 and a
    // caption of 18 the empty column is 20 high, or 3 without the caption.
    EXPECT_EQ(menu.height(), system.borderHeight + 1 + (caption ? system.captionHeight : 1))
        << caption;
    // SetItems and SetCaption write to the layout at once; no separate save is needed.
    EXPECT_EQ(TheWindowLayout().fastMenu[0], kFastMenuEndWord);
    EXPECT_EQ(TheWindowLayout().Placement(LayoutWindow::FastMenu).titleBar, caption ? 1 : 0);
  }
}

TEST_F(FastMenuTest, ALayoutKeepsOnlyMenuCommandsAndTheStoredTitleBarAndState) {
  WindowLayout& layout = TheWindowLayout();
  // 41 and 18 are gaps in the menu's numbering, 100 a window-list entry.
  layout.fastMenu = {41, 9, 18, 100, 27, 12, 0xFFFF, 20, 21, 22};
  WindowPlacement& p = layout.Placement(LayoutWindow::FastMenu);
  p.titleBar = 0;
  p.minimised = 1;
  RestoreFastMenuFromLayout();
  FastMenuWindow* menu = TheFastMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(menu->Minimised());
  EXPECT_FALSE(menu->CaptionShown());
  menu->SetMinimised(false);
  EXPECT_EQ(ButtonTexts(*menu),
            (std::vector<std::string>{"Quit", "Thin Out Continuous Events...", "Copy"}));
  // The layout itself is rewritten: the accepted commands move up without gaps and the remaining
  // slots are filled with the end mark.
  EXPECT_EQ(layout.fastMenu,
            (std::array<uint16_t, kFastMenuSlotCount>{9, 27, 12, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
                                                      0xFFFF, 0xFFFF, 0xFFFF}));
  // The long text widens the whole column.
  QFontMetrics fm(menu->Button(0)->font());
  for (int n = 0; n < menu->ButtonCount(); ++n)
    EXPECT_GT(menu->Button(n)->width(), fm.horizontalAdvance("Thin Out Continuous Events..."));
  EXPECT_EQ(menu->Button(0)->y(), 1 + 1);  // a thin top edge without a title bar
}

TEST_F(FastMenuTest, ALoadedLayoutPlacesTheColumnAtItsStoredCornerInItsOwnSize) {
  FastMenuWindow* menu = TheFastMenu();
  ASSERT_TRUE(menu->Minimised());
  // Taken while the menu is an icon: ColumnSize gives the size of the opened column whatever is
  // shown at the moment.
  const QSize column = menu->ColumnSize();
  for (bool minimised : {false, true}) {
    WindowLayout& layout = TheWindowLayout();
    WindowPlacement& p = layout.Placement(LayoutWindow::FastMenu);
    // A stored size that is not the column's: the buttons decide it.
    p = {};
    // The stored corner is honoured, but the stored size of 40 by 500 is replaced by the one the
    // buttons need.
    p.left = 200;
    p.top = 150;
    p.width = 40;
    p.height = 500;
    p.open = 1;
    p.minimised = minimised ? 1 : 0;
    // As the file command does after a layout file is read.
    ApplyWindowLayout(layout);
    RestoreFastMenuFromLayout();
    EXPECT_EQ(menu->Minimised(), minimised);
    // The descriptor describes the opened column in both states, so the place is not lost while
    // only the icon is shown.
    EXPECT_EQ(DescriptorRect(kFastMenuWindow), (Rect16{200, 150, column.width(), column.height()}));
    if (minimised) {
      // The icon in the client's bottom right corner, the column's place kept.
      EXPECT_LT(menu->height(), column.height());
      const QSize client = menu->parentWidget()->size();
      // QRect's bottom right is the last pixel inside it, so minus 3 leaves two pixels free: in a
      // client 900 wide the icon ends at 897, with 898 and 899 beyond it.
      EXPECT_EQ(menu->geometry().bottomRight(), QPoint(client.width() - 3, client.height() - 3));
    } else {
      EXPECT_EQ(menu->pos(), QPoint(200, 150));
      EXPECT_EQ(menu->size(), column);
    }
    EXPECT_EQ(layout.Placement(LayoutWindow::FastMenu).minimised, minimised ? 1 : 0);
  }
  menu->SetMinimised(false);
  // The last pass left the menu as an icon, so this also shows that opening it brings back the
  // stored corner and the column's size.
  EXPECT_EQ(menu->geometry(), QRect(QPoint(200, 150), column));
}

// The icon covers no window's title bar: it keeps to the client's bottom
// right corner as the client changes size, and the column comes back at its
// own place.
TEST_F(FastMenuTest, TheIconKeepsToTheClientsCornerAndTheColumnToItsPlace) {
  FastMenuWindow& menu = Menu();
  // Moved while open, because this is the place the descriptor must keep once the icon has taken
  // over.
  menu.move(120, 40);
  const QRect column = menu.geometry();
  menu.SetMinimised(true);
  QWidget* client = menu.parentWidget();
  ASSERT_NE(client, nullptr);
  for (QSize size : {QSize(900, 600), QSize(640, 420)}) {
    frame().Client()->resize(size);
    test::ProcessQueuedEvents();
    // The viewport may be smaller than the size asked for, so the corner is worked out from its
    // actual size.
    const QSize now = client->size();
    EXPECT_LE(now.width(), size.width());
    EXPECT_EQ(menu.geometry().bottomRight(), QPoint(now.width() - 3, now.height() - 3));
    EXPECT_EQ(DescriptorRect(kFastMenuWindow),
              (Rect16{column.x(), column.y(), column.width(), column.height()}));
  }
  menu.SetMinimised(false);
  EXPECT_EQ(menu.geometry(), column);
}

// What Quit writes: the column's icon state and title bar as the user left
// them, its place and its own size, and open.
TEST_F(FastMenuTest, TheGatheredLayoutKeepsTheColumnsStateTitleBarAndPlace) {
  const struct {
    bool minimised;
    bool caption;
  } cases[] = {{true, true}, {false, true}, {true, false}, {false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "minimised " << c.minimised << " caption " << c.caption);
    FastMenuWindow& menu = Menu();
    menu.SetCaption(c.caption);
    menu.move(300, 210);
    // Read after SetCaption, since the title bar is part of the column's height, and before
    // SetMinimised, after which the widget itself has the icon's size.
    const QSize column = menu.ColumnSize();
    menu.SetMinimised(c.minimised);
    // A fresh layout, so the values checked below come from GatherWindowLayout and not from what
    // the menu stored earlier.
    WindowLayout layout;
    GatherWindowLayout(layout);
    const WindowPlacement& p = layout.Placement(LayoutWindow::FastMenu);
    EXPECT_EQ(p.minimised, c.minimised ? 1 : 0);
    EXPECT_EQ(p.titleBar, c.caption ? 1 : 0);
    EXPECT_EQ(p.open, 1);
    EXPECT_EQ(p.maximised, 0);
    EXPECT_EQ((QRect(p.left, p.top, p.width, p.height)), QRect(QPoint(300, 210), column));
  }
}

TEST_F(FastMenuTest, DraggingTheTitleBarMovesTheColumnAndItsStoredPlace) {
  FastMenuWindow& menu = Menu();
  menu.move(100, 120);
  QPoint grip = menu.CaptionRect().center();
  QTest::mousePress(&menu, Qt::LeftButton, {}, grip);
  QTest::mouseMove(&menu, grip + QPoint(-30, 40));
  QTest::mouseRelease(&menu, Qt::LeftButton, {}, grip + QPoint(-30, 40));
  // The column follows the pointer's movement of -30 and 40 from the point gripped: 100 becomes 70
  // and 120 becomes 160.
  EXPECT_EQ(menu.pos(), QPoint(70, 160));
  const WindowPlacement& p = TheWindowLayout().Placement(LayoutWindow::FastMenu);
  EXPECT_EQ(QPoint(p.left, p.top), QPoint(70, 160));
  EXPECT_EQ(QSize(p.width, p.height), menu.size());
  // Shown as an icon the column's place and size stay stored.
  menu.SetMinimised(true);
  EXPECT_EQ(TheWindowLayout().Placement(LayoutWindow::FastMenu).minimised, 1);
  // p refers to the live layout, and its width and height still have to be the column's now that
  // the icon is shown.
  EXPECT_EQ(DescriptorRect(kFastMenuWindow), (Rect16{70, 160, p.width, p.height}));
  // A double click on the icon opens the column again at the place it was dragged to.
  QTest::mouseDClick(&menu, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_FALSE(menu.Minimised());
  EXPECT_EQ(menu.geometry(), QRect(70, 160, p.width, p.height));
}

TEST_F(FastMenuTest, ConfigureAddsUpToTenAndDeletingOneEnablesAddAgain) {
  FastMenuWindow& menu = Menu();
  // Starts from the menu's current ten items, so the selection list is full when the dialog opens.
  FastMenuConfig config(MainMenuFunctions(), menu.Items());
  ASSERT_EQ(config.Functions().size(), 47u);
  std::unique_ptr<QDialog> dialog(MakeConfigureFastMenuDialog(config));
  ASSERT_NE(dialog, nullptr);
  // Shown without a modal loop, so the test can go on and work the controls itself.
  dialog->show();
  auto* functions = FindControlAs<QListWidget>(dialog.get(), kConfigureFunctions);
  auto* selections = FindControlAs<QListWidget>(dialog.get(), kConfigureSelections);
  auto* add = FindControlAs<QPushButton>(dialog.get(), kConfigureAdd);
  auto* remove = FindControlAs<QPushButton>(dialog.get(), kConfigureDelete);
  auto* empty = FindControlAs<QPushButton>(dialog.get(), kConfigureEmpty);
  EXPECT_EQ(functions->item(0)->text(), "New");
  EXPECT_EQ(functions->item(46)->text(), "Memory Check...");
  // Opened on ten buttons, "&Add" is off at once.
  EXPECT_EQ(selections->count(), 10);
  EXPECT_FALSE(add->isEnabled());
  QTest::mouseClick(empty, Qt::LeftButton);
  EXPECT_EQ(selections->count(), 0);
  EXPECT_TRUE(add->isEnabled());
  // Adds functions 0 to 8, nine in all, which leaves exactly one free place and Add still enabled.
  for (int i = 0; i < 9; ++i) {
    functions->setCurrentRow(i);
    QTest::mouseClick(add, Qt::LeftButton);
  }
  EXPECT_TRUE(add->isEnabled());
  // A double click on a function adds it as "&Add" does.
  QListWidgetItem* quit = functions->item(8);
  ASSERT_EQ(quit->text(), "Quit");
  // The item has to be scrolled into view first, because its rectangle is in viewport coordinates
  // and the clicks below must land on a visible row.
  functions->scrollToItem(quit);
  QRect row = functions->visualItemRect(quit);
  QTest::mouseClick(functions->viewport(), Qt::LeftButton, {}, row.center());
  EXPECT_EQ(selections->count(), 9);  // a single click only chooses
  QTest::mouseDClick(functions->viewport(), Qt::LeftButton, {}, row.center());
  ASSERT_EQ(selections->count(), 10);
  // Quit is function 8 and was already added by the loop, so the same function may stand in the
  // selection twice.
  EXPECT_EQ(selections->item(9)->text(), "Quit");
  EXPECT_FALSE(add->isEnabled());
  selections->setCurrentRow(3);
  QTest::mouseClick(remove, Qt::LeftButton);
  EXPECT_EQ(selections->count(), 9);
  // The entry after the deleted one moves up into row 3 and becomes the current one, so Delete can
  // be pressed repeatedly.
  EXPECT_EQ(selections->currentRow(), 3);
  EXPECT_TRUE(add->isEnabled());
}

TEST_F(FastMenuTest, OkOnTheConfigureDialogRebuildsTheColumnCancelKeepsIt) {
  FastMenuWindow& menu = Menu();
  const std::vector<std::string> before = ButtonTexts(menu);
  // Cancel runs first, so the column can still be compared with the buttons it had before; the OK
  // pass then changes it for good.
  for (bool accept : {false, true}) {
    test::OnNextModal([accept](QWidget* modal) {
      QTest::mouseClick(FindControlAs<QPushButton>(modal, kConfigureEmpty), Qt::LeftButton);
      auto* functions = FindControlAs<QListWidget>(modal, kConfigureFunctions);
      functions->setCurrentRow(2);  // "Save Song"
      QTest::mouseClick(FindControlAs<QPushButton>(modal, kConfigureAdd), Qt::LeftButton);
      QTest::mouseClick(FindControlAs<QPushButton>(modal, accept ? kConfigureOk : kConfigureCancel),
                        Qt::LeftButton);
    });
    // Returns only after the handler has closed the dialog, so the column can be checked straight
    // away.
    frame().DispatchCommand(kCmdConfigureFastMenu);
    EXPECT_EQ(ButtonTexts(menu), accept ? std::vector<std::string>{"Save Song"} : before);
    EXPECT_EQ(menu.ButtonCount(), accept ? 1 : 10);
  }
  EXPECT_EQ(TheWindowLayout().fastMenu[0], kCmdSaveSong);
  EXPECT_EQ(TheWindowLayout().fastMenu[1], kFastMenuEndWord);
  EXPECT_TRUE(menu.isVisible());
}

TEST_F(FastMenuTest, AConfigureButtonCanRebuildItsOwnColumn) {
  TheWindowLayout().fastMenu = {kCmdConfigureFastMenu,
                                kCmdCopy,
                                0xFFFF,
                                0xFFFF,
                                0xFFFF,
                                0xFFFF,
                                0xFFFF,
                                0xFFFF,
                                0xFFFF,
                                0xFFFF};
  RestoreFastMenuFromLayout();
  FastMenuWindow& menu = Menu();
  ASSERT_EQ(ButtonTexts(menu), (std::vector<std::string>{"Configure Fast Menu...", "Copy"}));
  // A QPointer turns null when its button is destroyed, which lets the test tell a hidden button
  // from a deleted one.
  QPointer<QPushButton> pressed = menu.Button(0);
  test::OnNextModal([](QWidget* modal) {
    // Row 1 is Copy. Deleting it changes the list, and OK then rebuilds the column while the click
    // on the old button is still being handled.
    FindControlAs<QListWidget>(modal, kConfigureSelections)->setCurrentRow(1);
    QTest::mouseClick(FindControlAs<QPushButton>(modal, kConfigureDelete), Qt::LeftButton);
    QTest::mouseClick(FindControlAs<QPushButton>(modal, kConfigureOk), Qt::LeftButton);
  });
  QTest::mouseClick(pressed, Qt::LeftButton);
  EXPECT_EQ(ButtonTexts(menu), std::vector<std::string>{"Configure Fast Menu..."});
  // Not deleted under its own click, but hidden at once and gone afterwards.
  ASSERT_FALSE(pressed.isNull());
  EXPECT_FALSE(pressed->isVisible());
  // Runs the deferred deletion. Destroying the button any earlier would pull it away from under
  // its own click handler.
  test::ProcessQueuedEvents();
  EXPECT_TRUE(pressed.isNull());  // the old button went once its click returned
}

TEST_F(FastMenuTest, TheHelpMenusAboutItemOpensTheAboutBox) {
  QString title;
  test::OnNextModal([&title](QWidget* modal) {
    title = modal->windowTitle();
    // The control with id 101 closes the box. Without this click trigger would not return, since
    // the box runs its own event loop.
    QTest::mouseClick(FindControlAs<QPushButton>(modal, 101), Qt::LeftButton);
  });
  ASSERT_NE(frame().MenuAction(kCmdAbout), nullptr);
  frame().MenuAction(kCmdAbout)->trigger();
  EXPECT_EQ(title, "About Tessera Pro");
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

}  // namespace
}  // namespace tessera

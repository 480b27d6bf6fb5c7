/*
 * Tests the main window as a whole: its menus and keys, when commands are greyed, how they are
 * routed, quitting, help, the window list, position messages and the frame's stored place. Tests
 * send commands through DispatchCommand or real events, and steer the program by replacing hooks
 * in Shell() or registering their own actions. Message boxes are either recorded by a
 * MessageRecorder or answered by a watch that must be armed before the command runs.
 */
#include "shell/main_frame.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <set>
#include <string>
#include <vector>

#include "engine/play_state.h"
#include "engine/position_update.h"
#include "engine/transport.h"
#include "frame/child_view.h"
#include "frame/shell_state.h"
#include "gui/gui_fixture.h"
#include "model/message_ids.h"
#include "shell/dll_entry.h"
#include "shell/help_window.h"
#include "shell/window_manager.h"
#include "support/test_support.h"

namespace tessera {
namespace {

using test::ShellTest;

struct ExpectedItem {
  int command;  // 0 for a separator
  const char* text;
};

struct ExpectedPopup {
  const char* text;
  std::vector<ExpectedItem> items;
};

// The whole menu in order. Texts are compared exactly, with the ampersand before the access key
// and a tab before the shortcut shown at the right. Changing an item means changing this table
// too.
const std::vector<ExpectedPopup> kMainMenu = {
    {"&File",
     {{1, "&New"},
      {0, ""},
      {2, "&Open...\tCtrl+O"},
      {3, "&Save Song\tCtrl+S"},
      {4, "Sa&ve..."},
      {5, "Save &As..."},
      {0, ""},
      {6, "&Merge Song..."},
      {7, "M&erge MIDI File..."},
      {0, ""},
      {8, "&Delete..."},
      {0, ""},
      {9, "&Quit\tAlt+F4"}}},
    {"&Edit",
     {{10, "&Undo\tAlt+BkSp"},
      {11, "&Redo\tShift+Alt+BkSp"},
      {0, ""},
      {12, "&Copy\tCtrl+Ins"},
      {13, "Cu&t\tShift+Del"},
      {14, "&Paste\tShift+Ins"},
      {15, "C&lear\tDel"},
      {0, ""},
      {16, "&Select All"},
      {17, "&Describe Clipboard..."}}},
    {"&Options",
     {{20, "&Transpose...\tCtrl+T"},
      {21, "Change &Velocity...\tCtrl+H"},
      {22, "Change &Lengths...\tCtrl+L"},
      {0, ""},
      {23, "&Quantize...\tCtrl+U"},
      {24, "&Move Events...\tCtrl+J"},
      {25, "&Change Timing...\tCtrl+I"},
      {0, ""},
      {26, "&Delete Events...\tCtrl+D"},
      {27, "Thin &Out Continuous Events...\tCtrl+N"}}},
    {"&Procedures",
     {{30, "&Delete Identical Events"},
      {31, "&Reverse Notes"},
      {32, "&Extract Pattern"},
      {33, "&Merge Patterns"}}},
    {"&MIDI",
     {{40, "&Synchronization..."},
      {42, "S&ettings..."},
      {43, "&Preferences..."},
      {44, "&Metronome..."},
      {45, "&Devices..."},
      {46, "Patch &Lists..."}}},
    {"&Windows",
     {{50, "&Cascade Windows\tShift+F5"},
      {51, "&Tile Windows\tShift+F4"},
      {52, "Arrange &Icons"},
      {53, "Close &All"},
      {54, "Configure &Fast Menu..."}}},
    {"&Help",
     {{60, "&Contents\tF1"},
      {0, ""},
      {61, "&Menus"},
      {62, "&Windows"},
      {63, "&Keyboard Shortcuts"},
      {64, "&How to Use Help"},
      {0, ""},
      {65, "&About Tessera Pro..."},
      {66, "M&emory Check..."}}},
};

using MainFrameTest = ShellTest;

TEST_F(MainFrameTest, MenuBarHoldsTheSevenPopupsWithEveryItem) {
  std::vector<QAction*> popupActions;
  int separatorsInBar = 0;
  for (QAction* a : frame().menuBar()->actions()) {
    // The bar holds more than popups, so popups and separators are sorted out before the order is
    // compared.
    if (a->menu()) popupActions.push_back(a);
    if (a->isSeparator()) ++separatorsInBar;
  }
  ASSERT_EQ(popupActions.size(), kMainMenu.size());
  // Help sits at the right end: the bar's one separator comes just before it.
  EXPECT_EQ(separatorsInBar, 1);
  QList<QAction*> bar = frame().menuBar()->actions();
  EXPECT_TRUE(bar.at(bar.indexOf(popupActions.back()) - 1)->isSeparator());

  for (size_t p = 0; p < kMainMenu.size(); ++p) {
    SCOPED_TRACE(kMainMenu[p].text);
    EXPECT_EQ(popupActions[p]->text().toStdString(), kMainMenu[p].text);
    QList<QAction*> items = popupActions[p]->menu()->actions();
    ASSERT_EQ(size_t(items.size()), kMainMenu[p].items.size());
    for (size_t i = 0; i < size_t(items.size()); ++i) {
      const ExpectedItem& want = kMainMenu[p].items[i];
      if (want.command == 0) {
        EXPECT_TRUE(items[int(i)]->isSeparator()) << "item " << i;
        continue;
      }
      EXPECT_EQ(items[int(i)]->text().toStdString(), want.text);
      // It has to be the same action object, not just an equal text, so that greying through
      // MenuAction reaches the item in the menu.
      EXPECT_EQ(frame().MenuAction(want.command), items[int(i)]) << want.text;
    }
  }
  // Index 5 counts from File as 0 and is the Windows popup.
  EXPECT_EQ(frame().WindowListMenu(), popupActions[5]->menu());
}

TEST_F(MainFrameTest, AcceleratorsMapEveryKeyToItsCommand) {
  // Several commands have more than one key: Shift+Del and Ctrl+X both give 13. Command 10023 has
  // a key but no menu item.
  const std::vector<std::pair<const char*, int>> keys = {
      {"Ctrl+O", 2},        {"Ctrl+S", 3},         {"Shift+Del", 13}, {"Ctrl+X", 13},
      {"Ctrl+Ins", 12},     {"Ctrl+C", 12},        {"Shift+Ins", 14}, {"Ctrl+V", 14},
      {"Del", 15},          {"Alt+Backspace", 10}, {"Ctrl+Z", 10},    {"Alt+Shift+Backspace", 11},
      {"Ctrl+T", 20},       {"Ctrl+H", 21},        {"Ctrl+L", 22},    {"Ctrl+U", 23},
      {"Ctrl+J", 24},       {"Ctrl+I", 25},        {"Ctrl+D", 26},    {"Ctrl+N", 27},
      {"Shift+F5", 50},     {"Shift+F4", 51},      {"F1", 60},        {"Ctrl+Y", 11},
      {"Ctrl+Shift+Z", 11}, {"Ctrl+A", 16},        {"Q", 10023},
  };
  // A multiset keeps duplicates, so a key bound twice to the same command fails the comparison
  // instead of vanishing.
  std::multiset<std::pair<std::string, int>> actual;
  for (QAction* a : frame().AcceleratorActions())
    for (const QKeySequence& k : a->shortcuts())
      actual.insert({k.toString(QKeySequence::PortableText).toStdString(),
                     a->property("tesseraCommand").toInt()});
  std::multiset<std::pair<std::string, int>> expected;
  // The expected keys take the same way through QKeySequence as the real ones, so spelling and
  // modifier order cannot cause a difference.
  for (auto& [key, command] : keys)
    expected.insert({QKeySequence::fromString(QString::fromLatin1(key))
                         .toString(QKeySequence::PortableText)
                         .toStdString(),
                     command});
  EXPECT_EQ(actual, expected);
}

TEST_F(MainFrameTest, OnlyTheCommandsThatAreBuiltAreEnabledAtStart) {
  // Undo and Redo stay grey until a command takes a snapshot.
  const std::set<int> enabled = {1,  2,  3,  4,  5,  6,  7,  8,  9,  12, 13, 14, 15, 16,   17, 20,
                                 21, 22, 23, 24, 25, 26, 27, 30, 31, 32, 33, 40, 42, 43,   44, 45,
                                 46, 50, 51, 52, 53, 54, 60, 61, 62, 63, 64, 65, 66, 10023};
  // Each item is checked in both directions: a command missing from the set, such as 10 for Undo,
  // must be grey.
  for (const ExpectedPopup& popup : kMainMenu)
    for (const ExpectedItem& item : popup.items) {
      if (item.command == 0) continue;
      EXPECT_EQ(frame().MenuAction(item.command)->isEnabled(), enabled.count(item.command) > 0)
          << item.text;
    }
  // The key actions must agree with the menu; Ctrl+Z and Ctrl+Y carry 10 and 11 and are therefore
  // disabled as well.
  for (QAction* a : frame().AcceleratorActions())
    EXPECT_EQ(a->isEnabled(), enabled.count(a->property("tesseraCommand").toInt()) > 0)
        << a->property("tesseraCommand").toInt();
}

TEST_F(MainFrameTest, CommandsGreyedWhileTheTransportRunsComeBackWhenItStops) {
  // Registered without a condition of their own, so only the transport's state can grey them.
  for (int command : {kCmdNew, kCmdOpen, kCmdMergeSong, kCmdMergeMidi})
    RegisterCommand(command, [](const CommandContext&) {});
  TransportStates states{engine::ActiveState::Playing, engine::RunState::Play};
  // The hook reads the local variable by reference: a later change to states is seen at the next
  // refresh. It has to be cleared before the variable goes out of scope.
  Shell().transportStates = [&] { return states; };
  frame().RefreshMenuGreying();
  for (int command : {kCmdNew, kCmdOpen, kCmdMergeSong, kCmdMergeMidi, kCmdQuit})
    EXPECT_FALSE(frame().MenuAction(command)->isEnabled()) << command;
  // Arranging windows does not touch the song, so Cascade stays available during play.
  EXPECT_TRUE(frame().MenuAction(kCmdCascade)->isEnabled());
  // The default value stands for a stopped transport. Nothing changes in the menu until the
  // refresh below.
  states = {};
  frame().RefreshMenuGreying();
  for (int command : {kCmdNew, kCmdOpen, kCmdMergeSong, kCmdMergeMidi, kCmdQuit})
    EXPECT_TRUE(frame().MenuAction(command)->isEnabled()) << command;
  Shell().transportStates = nullptr;
}

// F1 on a highlighted item explains it: the help window is asked for the
// item's context and the command does not run.
class HelpModeTest : public ShellTest, public ::testing::WithParamInterface<bool> {};

TEST_P(HelpModeTest, F1OverQuantizeAsksForContext503AndOpensNothing) {
  int runs = 0;
  // Quantize has its own action now: the greyed case greys it.
  const bool on = GetParam();
  // The parameter decides whether Quantize is enabled; help has to work on a grey item as well.
  CommandPredicate enabled = [on](const CommandContext&) { return on; };
  RegisterCommand(
      kCmdQuantize, [&](const CommandContext&) { ++runs; }, enabled);
  frame().RefreshMenuGreying();
  QMenu* options = frame().Popups()[2];
  // Unlike exec(), popup() returns at once, so the test can go on and send the key.
  options->popup(QPoint(10, 10));
  // Highlights the item as the mouse or arrow keys would; F1 takes its context from the
  // highlighted one.
  options->setActiveAction(frame().MenuAction(kCmdQuantize));
  ASSERT_EQ(options->activeAction(), frame().MenuAction(kCmdQuantize));
  QTest::keyClick(options, Qt::Key_F1);
  // Lets posted events finish before the results are read.
  test::ProcessQueuedEvents();

  ASSERT_NE(ExistingHelpWindow(), nullptr);
  EXPECT_EQ(ExistingHelpWindow()->RequestedContext(), 503);
  EXPECT_TRUE(ExistingHelpWindow()->CurrentPage().endsWith("#ctx-503"))
      << ExistingHelpWindow()->CurrentPage().toStdString();
  // The key must have asked for help only: no action run, menu closed, no dialog open, help mode
  // off.
  EXPECT_EQ(runs, 0);
  EXPECT_FALSE(options->isVisible());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_FALSE(frame().HelpMode());
  // Help mode ended with that command: the next one runs.
  frame().DispatchCommand(kCmdQuantize);
  // Enabled, the second dispatch runs the action once; greyed, the count stays 0. A help mode left
  // on would give 0 in both cases.
  EXPECT_EQ(runs, GetParam() ? 1 : 0);
}

// Bool() supplies false and true, the greyed and the enabled run.
INSTANTIATE_TEST_SUITE_P(GreyedAndEnabled, HelpModeTest, ::testing::Bool());

TEST_F(MainFrameTest, CloseRequestWhilePlayingDoesNothing) {
  test::MessageRecorder recorder;
  TransportStates states{engine::ActiveState::Playing, engine::RunState::Play};
  Shell().transportStates = [&] { return states; };
  frame().close();
  // While playing, the request is dropped without even a question, and the frame stays.
  EXPECT_TRUE(recorder.reports.empty());
  EXPECT_FALSE(frame().Destroyed());
  Shell().transportStates = nullptr;
}

TEST_F(MainFrameTest, CloseRequestAfterStopAsksToQuitWithNoPreselected) {
  TransportStates states{engine::ActiveState::Playing, engine::RunState::Play};
  Shell().transportStates = [&] { return states; };
  // The same hook now reports a stopped transport, so the close request gets as far as the
  // question.
  states = {};
  QString text;
  bool noIsDefault = false;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  test::OnNextModal([&](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    // A failed ASSERT here leaves only this function, not the test, so the checks after close()
    // still run.
    ASSERT_NE(box, nullptr);
    text = box->text();
    icon = box->icon();
    // With No as the default button, pressing Enter by habit does not quit.
    noIsDefault = box->defaultButton() == box->button(QMessageBox::No);
    box->button(QMessageBox::No)->click();
  });
  frame().close();
  EXPECT_EQ(text.toStdString(), "Are you really sure you want to Quit?");
  EXPECT_EQ(icon, QMessageBox::Question);
  EXPECT_TRUE(noIsDefault);
  EXPECT_FALSE(frame().Destroyed());
  Shell().transportStates = nullptr;
}

TEST_F(MainFrameTest, QuitYesDestroysTheFrameOfAnUnchangedSong) {
  test::MessageRecorder recorder;
  // The recorder answers yes to the question, so no box is shown.
  recorder.answer = true;
  TheSong().selection.modifiedCount = 0;
  frame().DispatchCommand(kCmdQuit);
  // Comparing the whole list also proves that nothing was asked about saving, as the song is
  // unchanged.
  EXPECT_EQ(recorder.Ids(), std::vector<int>{msg::kReallyQuit});
  EXPECT_TRUE(frame().Destroyed());
  EXPECT_FALSE(frame().isVisible());
}

TEST_F(MainFrameTest, QuitOffersToSaveAChangedSongAndCancelStays) {
  TheSong().selection.modifiedCount = 3;
  // Each answer in turn: Cancel keeps the program, No quits without saving.
  for (QMessageBox::StandardButton answer : {QMessageBox::Cancel, QMessageBox::No}) {
    QString text;
    test::OnNextModal([&](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      ASSERT_NE(box, nullptr);
      text = box->text();
      box->button(answer)->click();
    });
    frame().DispatchCommand(kCmdQuit);
    // The watch refers to variables of this round. If no box came, it must not live on into the
    // next one.
    test::CancelModalWatches();
    EXPECT_EQ(text.toStdString(), "(Untitled) has changed. Do you want to save it?");
    EXPECT_EQ(frame().Destroyed(), answer == QMessageBox::No);
  }
  EXPECT_EQ(TheSong().selection.modifiedCount, 3);  // nothing was saved
}

TEST_F(MainFrameTest, CommandsRouteByTheActiveWindow) {
  // A number no window has an action for yet (Copy has the track window's own now).
  constexpr int kTestCommand = 10999;
  std::vector<std::string> ran;
  RegisterCommand(kTestCommand, [&](const CommandContext&) { ran.push_back("any"); });
  // An action for one window only. The track window is active here, so the general action has to
  // run and this one must not.
  RegisterWindowCommand(kTestCommand, kNotepadWindow,
                        [&](const CommandContext&) { ran.push_back("notepad"); });
  frame().DispatchCommand(kTestCommand);
  EXPECT_EQ(ran, std::vector<std::string>{"any"});
  EXPECT_EQ(frame().CurrentContext().activeWindow, kTrackWindow);
}

TEST_F(MainFrameTest, AGreyedAcceleratorDoesNothing) {
  int runs = 0;
  RegisterCommand(
      kCmdUndo, [&](const CommandContext&) { ++runs; },
      [](const CommandContext&) { return false; });
  frame().RefreshMenuGreying();
  // The dispatch itself has to refuse, since a command can arrive here without passing through the
  // grey menu item.
  frame().DispatchCommand(kCmdUndo);
  EXPECT_EQ(runs, 0);
  EXPECT_FALSE(frame().MenuAction(kCmdUndo)->isEnabled());
}

TEST_F(MainFrameTest, HelpCommandsShowTheirContexts) {
  const std::vector<std::pair<int, int>> cases = {
      {kCmdHelpMenus, 40}, {kCmdHelpWindows, 41}, {kCmdHelpKeyboard, 42}};
  // Each request is answered by the same help window, so the context must change from one command
  // to the next.
  for (auto [command, context] : cases) {
    frame().DispatchCommand(command);
    ASSERT_NE(ExistingHelpWindow(), nullptr);
    EXPECT_EQ(ExistingHelpWindow()->RequestedContext(), context);
  }
  frame().DispatchCommand(kCmdHelpContents);
  // Contents opens the page without an anchor, so the address ends with the file name.
  EXPECT_TRUE(ExistingHelpWindow()->CurrentPage().endsWith("index.html"));
  frame().DispatchCommand(kCmdHelpOnHelp);
  EXPECT_TRUE(ExistingHelpWindow()->CurrentPage().endsWith("usinghelp.html"));
}

TEST_F(MainFrameTest, MemoryCheckShowsTheFreeKilobytes) {
  QString caption, text;
  test::OnNextModal([&](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    ASSERT_NE(box, nullptr);
    caption = box->windowTitle();
    text = box->text();
    box->accept();
  });
  frame().DispatchCommand(kCmdMemoryCheck);
  EXPECT_EQ(caption.toStdString(), "Memory Check");
  // The number depends on the machine, so only the words after it are compared.
  EXPECT_TRUE(text.endsWith(" K free")) << text.toStdString();
}

TEST_F(MainFrameTest, WindowListNamesTheEditorsAndActivatesOne) {
  RegisterViewFactory(kMixerWindow, [] { return new ChildView(kMixerWindow); });
  ASSERT_EQ(OpenWindow(kMixerWindow), OpenResult::Opened);
  QMenu* windows = frame().WindowListMenu();
  // The window entries are brought up to date when the menu is about to show, so the signal is
  // sent by hand instead of opening it.
  Q_EMIT windows->aboutToShow();
  std::vector<std::string> entries;
  // Commands from kFirstWindowListCommand on belong to the window list; the fixed items above it
  // have smaller numbers or none.
  for (QAction* a : windows->actions())
    if (a->property("tesseraCommand").toInt() >= kFirstWindowListCommand)
      entries.push_back(a->text().toStdString());
  EXPECT_EQ(entries, (std::vector<std::string>{"&1 Track - (Untitled)", "&2 Mixer - (Untitled)"}));
  // The first number belongs to entry 1, the track window. The mixer was opened last, so the
  // change of active window can be seen.
  frame().DispatchCommand(kFirstWindowListCommand);
  EXPECT_EQ(ActiveWindowType(), kTrackWindow);
}

TEST_F(MainFrameTest, PositionMessagesRunTheUpdateOncePerOutstandingPost) {
  engine::PositionUpdate position;
  int fromPosition = 0;
  bool pendingDuringUpdate = false;
  // The same update also runs for other reasons, with false; only the calls caused by a position
  // message are counted.
  frame().SetUserInterfaceUpdate([&](bool positionMessage) {
    if (!positionMessage) return;
    ++fromPosition;
    pendingDuringUpdate = position.Pending();
  });
  // The frame watches the descriptor, takes the message, runs the update and only then calls Done.
  // That is why the message still counts as pending inside the update.
  frame().WatchPositionMessages(
      position.Fd(), [&] { return position.Take(); }, [&] { position.Done(); });
  // Post says whether it sent a new message. The second one is absorbed by the first, so a slow
  // window is not flooded with updates.
  EXPECT_TRUE(position.Post(1));
  EXPECT_FALSE(position.Post(2));  // one message is outstanding
  // Ends as soon as the update has run; the limit of 100 passes keeps a lost message from hanging
  // the test.
  for (int i = 0; i < 100 && fromPosition == 0; ++i)
    QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  // Gives a wrongly sent second message the chance to arrive before the count is checked.
  test::ProcessQueuedEvents();
  EXPECT_EQ(fromPosition, 1);
  EXPECT_TRUE(pendingDuringUpdate);
  EXPECT_FALSE(position.Pending());
  // Done cleared the pending state, so a post is accepted and delivered again.
  EXPECT_TRUE(position.Post(3));
  for (int i = 0; i < 100 && fromPosition == 1; ++i)
    QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  EXPECT_EQ(fromPosition, 2);
}

// A place stored on a larger screen, or partly off this one, is moved and
// cut so that the whole frame, title bar first, is on the available area.
TEST(FramePlaceTest, AStoredPlaceIsBroughtInsideTheAvailableArea) {
  const QRect available(0, 30, 1280, 994);  // a panel along the top
  // The area spans 0 to 1280 across and 30 to 1024 down. A 900 by 700 frame can therefore start at
  // most at 1280 - 900 = 380 and 1024 - 700 = 324. A larger one is first cut to 1280 by 994, then
  // placed at the top left corner.
  const struct {
    FramePlace place;
    QRect expected;
  } cases[] = {
      {{100, 80, 900, 700, false}, QRect(100, 80, 900, 700)},
      {{100, 10, 900, 700, false}, QRect(100, 30, 900, 700)},    // above the panel's edge
      {{-300, 80, 900, 700, false}, QRect(0, 80, 900, 700)},     // left of the screen
      {{900, 600, 900, 700, false}, QRect(380, 324, 900, 700)},  // past the bottom right
      {{50, 50, 2560, 1440, true}, QRect(0, 30, 1280, 994)},     // from a larger screen
      {{5000, 5000, 300, 200, false}, QRect(980, 824, 300, 200)},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FrameRectInside(c.place, available), c.expected)
        << c.place.left << "," << c.place.top << " " << c.place.width << "x" << c.place.height;
}

using FramePlacementTest = test::ShellTest;

TEST_F(FramePlacementTest, TheFrameKeepsItsPlaceForTheSettingsFile) {
  MainFrame& f = frame();
  // The first start asks for a maximised frame over the available area.
  EXPECT_TRUE(f.isMaximized());
  EXPECT_TRUE(f.Place().maximised);
  // A maximised frame has no free place, so it is made normal before it is moved and sized.
  f.showNormal();
  f.resize(700, 500);
  f.move(20, 40);
  // Window state and geometry changes reach the frame as events, which have to be handled before
  // the place is read.
  test::ProcessQueuedEvents();
  FramePlace normal = f.Place();
  EXPECT_EQ(normal, (FramePlace{20, 40, 700, 500, false}));
  // Destroy hides the frame; the place is the one it had.
  f.Destroy();
  EXPECT_EQ(f.Place(), normal);
  // Saved after Destroy, as at a real end of the program; the settings must still get the place
  // from before.
  SaveDefaults();
  EXPECT_EQ(ReadUserSettings(Shell().userSettingsPath).frame, normal);
}

}  // namespace
}  // namespace tessera

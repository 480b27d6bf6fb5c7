/*
 * Checks the rules that decide whether a menu command may run and which action answers it. The
 * registry tests install actions, fill a CommandContext with the active window and the transport
 * states, and ask CommandEnabled or RunCommand for the outcome. The registry is shared by the
 * whole process, so the fixture empties it around each of those tests. The remaining tests need no
 * registry: they cover help contexts, the quit and close rules, the track window rules and the
 * free memory text.
 */
#include "shell/commands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/play_state.h"
#include "engine/transport.h"

namespace tessera {
namespace {

using engine::ActiveState;
using engine::RunState;

// SetUp drops whatever ran before; TearDown drops lambdas that hold references to locals of the
// finished test body, before anything could call them.
class CommandsTest : public ::testing::Test {
 protected:
  void SetUp() override { ClearCommandRegistry(); }
  void TearDown() override { ClearCommandRegistry(); }
};

TEST(HelpContextTest, EveryCommandHasItsContext) {
  const std::vector<std::pair<int, int>> cases = {
      {1, 300},  {5, 304},  {9, 308},  {10, 400}, {17, 407}, {20, 500}, {23, 503}, {27, 507},
      {30, 600}, {33, 603}, {40, 700}, {42, 701}, {46, 705}, {50, 800}, {54, 804}, {60, 8},
      {61, 40},  {62, 41},  {63, 42},  {64, 900}, {65, 901}, {66, 902},
  };
  for (auto [command, context] : cases) EXPECT_EQ(HelpContextOf(command), context) << command;
  int withContext = 0;
  // Counting over 0 to 199 also catches a context given to a command that the table above does not
  // list.
  for (int command = 0; command < 200; ++command)
    withContext += HelpContextOf(command) >= 0 ? 1 : 0;
  EXPECT_EQ(withContext, 47);
  for (int command : {0, 18, 19, 28, 34, 41, 47, 55, 67, 100})
    EXPECT_EQ(HelpContextOf(command), -1) << command;
}

TEST_F(CommandsTest, ACommandWithoutAnActionIsGreyedAndDoesNotRun) {
  CommandContext context;
  EXPECT_FALSE(CommandEnabled(kCmdQuantize, context));
  EXPECT_FALSE(RunCommand(kCmdQuantize, context));
}

TEST_F(CommandsTest, TheActiveWindowsActionComesBeforeTheGeneralOne) {
  std::vector<std::string> ran;
  RegisterCommand(kCmdPaste, [&](const CommandContext&) { ran.push_back("any"); });
  RegisterWindowCommand(kCmdPaste, 5, [&](const CommandContext&) { ran.push_back("notepad"); });
  CommandContext context;
  // Window 5 has an action of its own; 0 and -1 have none, so both fall back to the general one.
  for (int16_t window : {int16_t(5), int16_t(0), int16_t(-1)}) {
    context.activeWindow = window;
    EXPECT_TRUE(RunCommand(kCmdPaste, context));
  }
  EXPECT_EQ(ran, (std::vector<std::string>{"notepad", "any", "any"}));
}

TEST_F(CommandsTest, AWindowOnlyActionIsGreyedForOtherWindows) {
  RegisterWindowCommand(kCmdSelectAll, 2, [](const CommandContext&) {});
  CommandContext context;
  context.activeWindow = 2;
  EXPECT_TRUE(CommandEnabled(kCmdSelectAll, context));
  context.activeWindow = 0;
  EXPECT_FALSE(CommandEnabled(kCmdSelectAll, context));
}

TEST_F(CommandsTest, ThePredicateGreysTheCommand) {
  // The predicate reads this variable by reference and is asked again at each attempt. The refused
  // attempt must not reach the action, so runs ends at 1 and not 2.
  bool available = false;
  int runs = 0;
  RegisterCommand(
      kCmdUndo, [&](const CommandContext&) { ++runs; },
      [&](const CommandContext&) { return available; });
  CommandContext context;
  EXPECT_FALSE(RunCommand(kCmdUndo, context));
  available = true;
  EXPECT_TRUE(RunCommand(kCmdUndo, context));
  EXPECT_EQ(runs, 1);
}

TEST_F(CommandsTest, FileCommandsAndQuitAreGreyedWhileTheTransportRuns) {
  // Each number gets an action, so a command found greyed below owes it to the transport rule and
  // not to a missing action.
  for (int command = 1; command <= 66; ++command)
    RegisterCommand(command, [](const CommandContext&) {});
  CommandContext running;
  running.transport = {ActiveState::Recording, RunState::Record};
  for (int command = 1; command <= 66; ++command) {
    bool greyed = command == 1 || command == 2 || command == 6 || command == 7 || command == 9;
    EXPECT_EQ(GreyedWhileTransportRuns(command), greyed) << command;
    EXPECT_EQ(CommandEnabled(command, running), !greyed) << command;
  }
}

TEST_F(CommandsTest, AnActionMayReplaceTheRegistryWhileItRuns) {
  int runs = 0;
  RegisterCommand(kCmdCascade, [&](const CommandContext&) {
    ++runs;
    // This removes the entry whose action is still executing. RunCommand has to keep the callable
    // alive until it returns, and still report true.
    ClearCommandRegistry();
  });
  EXPECT_TRUE(RunCommand(kCmdCascade, CommandContext{}));
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(CommandEnabled(kCmdCascade, CommandContext{}));
}

TEST(FrameRulesTest, QuitAndTheCloseRequestOnlyWhileStopped) {
  // The active state decides. With it Stopped, quitting is allowed even when the run state says
  // Play or Record.
  const std::vector<std::pair<TransportStates, bool>> cases = {
      {{ActiveState::Stopped, RunState::Stopped}, true},
      {{ActiveState::Stopped, RunState::Play}, true},
      {{ActiveState::Stopped, RunState::Record}, true},
      {{ActiveState::Playing, RunState::Play}, false},
      {{ActiveState::Recording, RunState::Record}, false}};
  for (auto [states, allowed] : cases) {
    EXPECT_EQ(QuitAllowed(states), allowed) << int(states.activeState) << int(states.runState);
    EXPECT_EQ(CloseRequestActsAsQuit(states), allowed);
  }
}

TEST(FrameRulesTest, TheTrackWindowIsFreeWhenActiveWithNoPatternOpen) {
  EXPECT_TRUE(TrackWindowFree({0, {}, false}));
  EXPECT_FALSE(TrackWindowFree({0, {}, true}));
  EXPECT_FALSE(TrackWindowFree({1, {}, false}));
  for (int16_t type : {int16_t(1), int16_t(2), int16_t(4), int16_t(7)})
    EXPECT_TRUE(IsEventEditorType(type));
  for (int16_t type : {int16_t(0), int16_t(3), int16_t(5), int16_t(6), int16_t(-1)})
    EXPECT_FALSE(IsEventEditorType(type));
}

TEST(MemoryCheckTest, ShowsWholeKilobytesSevenWide) {
  EXPECT_EQ(FormatMemoryCheck(0), "      0 K free");
  EXPECT_EQ(FormatMemoryCheck(1023), "      0 K free");
  EXPECT_EQ(FormatMemoryCheck(2048 * 1024 + 1023), "   2048 K free");
  // Seven is a minimum width: nine digits are printed in full, without padding.
  EXPECT_EQ(FormatMemoryCheck(uint64_t(123456789) * 1024), "123456789 K free");
  // Dividing by 1024 leaves 2^54 - 1, more than 32 bits hold; the text expected is the largest
  // 32-bit number.
  EXPECT_EQ(FormatMemoryCheck(~uint64_t(0)), "4294967295 K free");
  EXPECT_GT(FreeMemoryBytes(), 0u);
}

}  // namespace
}  // namespace tessera

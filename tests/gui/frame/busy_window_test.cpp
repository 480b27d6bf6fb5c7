/*
 * Checks the window shown during long work: how long its closing waits, its text and place, and
 * that quiet mode suppresses it.
 */
#include "frame/busy_window.h"

#include <gtest/gtest.h>

#include "frame/shell_state.h"
#include "frame/window_descriptor.h"
#include "gui/gui_fixture.h"

namespace tessera {
namespace {

TEST(BusyWaitTest, ACloseWaitsOnlyForWhatIsLeftOfTheMinimum) {
  // Each row is time shown, minimum and remaining wait. After 120 ms of 500 there are 380 left;
  // after 900 the wait is 0, never negative.
  const std::tuple<int64_t, int, int64_t> cases[] = {{0, 500, 500}, {120, 500, 380}, {500, 500, 0},
                                                     {900, 500, 0}, {30, 100, 70},   {0, 0, 0}};
  for (auto [elapsed, minimum, wait] : cases)
    EXPECT_EQ(BusyWaitRemaining(elapsed, minimum), wait) << elapsed;
}

using BusyWindowTest = test::ShellTest;

TEST_F(BusyWindowTest, ShowsTheCallersTextAtTheWorkingPlace) {
  // With no minimum, the close below returns without waiting.
  Shell().minimumBusyMs = 0;
  OpenBusyWindow("Reading TUNE.MID");
  ASSERT_NE(CurrentBusyWindow(), nullptr);
  EXPECT_EQ(CurrentBusyWindow()->Title().toStdString(), "Reading TUNE.MID");
  Rect16 place = DescriptorRect(kWorkingWindow);
  EXPECT_EQ(CurrentBusyWindow()->geometry(), QRect(place.x, place.y, place.width, place.height));
  EXPECT_TRUE(CurrentBusyWindow()->isVisible());
  CloseBusyWindow();
  EXPECT_EQ(CurrentBusyWindow(), nullptr);
}

TEST_F(BusyWindowTest, NothingOpensWhileQuiet) {
  Shell().quiet = true;
  OpenBusyWindow("Reading DEFAULT.DEF");
  EXPECT_EQ(CurrentBusyWindow(), nullptr);
  // Quiet mode is shell-wide state, so it is switched off again before the fixture tears down.
  Shell().quiet = false;
}

TEST_F(BusyWindowTest, StartUpLeavesTheInteractiveMinimum) {
  EXPECT_EQ(Shell().minimumBusyMs, 500);
  EXPECT_FALSE(Shell().quiet);
  EXPECT_EQ(CurrentBusyWindow(), nullptr);
}

}  // namespace
}  // namespace tessera

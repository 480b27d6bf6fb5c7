/*
 * Drives the count-in window through ShowCountIn and looks it up with OpenCountInWindow, following
 * the path from an engine display record to a child of the frame's viewport. The first record with
 * beats opens the window and later ones update the same object. A beat count of 0 or a record
 * marked closed takes it away again.
 */
#include "views/count_in_window.h"

#include <gtest/gtest.h>

#include "gui/gui_fixture.h"

namespace tessera {
namespace {

using CountInWindowTest = test::ShellTest;

engine::CountInDisplay Showing(int beats) {
  engine::CountInDisplay display;
  display.shown = true;
  display.beats = beats;
  display.repaint = true;
  return display;
}

TEST_F(CountInWindowTest, OpensRightOfTheTransportCountsDownAndClosesAtZero) {
  EXPECT_EQ(OpenCountInWindow(), nullptr);
  ShowCountIn(Showing(6));
  CountInWindow* window = OpenCountInWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->Beats(), 6);
  EXPECT_EQ(window->parentWidget(), frame().ClientViewport());
  Rect16 r = DescriptorRect(kCountInWindow);
  EXPECT_EQ(window->geometry(), QRect(r.x, r.y, r.width, r.height));
  EXPECT_EQ(r.x, DescriptorRect(kTransportWindow).width);
  EXPECT_TRUE(Descriptor(kCountInWindow).open);
  for (int beats : {5, 4, 1}) {
    ShowCountIn(Showing(beats));
    EXPECT_EQ(OpenCountInWindow(), window);
    EXPECT_EQ(window->Beats(), beats);
  }
  ShowCountIn(Showing(0));
  EXPECT_EQ(OpenCountInWindow(), nullptr);
  EXPECT_FALSE(Descriptor(kCountInWindow).open);
}

TEST_F(CountInWindowTest, AStoppedCountInClosesTheWindowAndMovesDoNotStoreItsPlace) {
  ShowCountIn(Showing(4));
  ASSERT_NE(OpenCountInWindow(), nullptr);
  Rect16 before = DescriptorRect(kCountInWindow);
  // The descriptor keeps its rectangle although the widget moves 30 right and 5 down, so a drag
  // leaves no trace in the stored layout.
  OpenCountInWindow()->move(before.x + 30, before.y + 5);
  EXPECT_EQ(DescriptorRect(kCountInWindow), before);
  engine::CountInDisplay stopped;
  stopped.closed = true;
  ShowCountIn(stopped);
  EXPECT_EQ(OpenCountInWindow(), nullptr);
}

}  // namespace
}  // namespace tessera

#include "views/port_list.h"

#include <gtest/gtest.h>


namespace tessera {
namespace {

TEST(PortListTest, TheListSitsAtTheClickAndMovesUpToFitTheWindow) {
  const CharMetrics metrics{6, 12};
  struct Case {
    int clickY, ports, windowHeight;
    int wantY;
  };
  const Case cases[] = {
      {40, 3, 300, 40},    // fits below the click
      {280, 3, 300, 264},  // moved up: 36 pixels high
      {10, 30, 300, 0},    // taller than the window: from the top
  };
  for (const Case& c : cases) {
    Rect16 r = PortListPlace(75, c.clickY, 90, c.ports, metrics, c.windowHeight);
    EXPECT_EQ(r.x, 75);
    EXPECT_EQ(r.y, c.wantY) << c.clickY;
    EXPECT_EQ(r.width, 90 + 4 * 6);
    EXPECT_EQ(r.height, c.ports * 12);
  }
}

}  // namespace
}  // namespace tessera

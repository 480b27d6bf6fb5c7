/*
 * Checks the process-wide display size and the code that scales by it: pixel values, laid-out
 * dialog controls and tool palette cells. Each test sets a percentage with SetDisplaySize and then
 * reads results that depend on it through ScaledPixels, LayoutControls or the palette geometry.
 * The fixture puts the default back afterwards, since the setting outlives a test.
 */
#include "frame/display_size.h"

#include <gtest/gtest.h>

#include "frame/window_descriptor.h"
#include "frame/window_geometry.h"

namespace tessera {
namespace {

class DisplaySizeTest : public ::testing::Test {
 protected:
  void TearDown() override { SetDisplaySize(kDefaultDisplaySize); }
};

TEST_F(DisplaySizeTest, OnlyTheFourSizesAreTakenAndPixelsScaleRoundedBothWays) {
  // Halves round away from zero, so the sign does not change the magnitude: -3 at 150 is -4.5 and
  // gives -5, and 7 at 125 is 8.75 and gives 9. The sizes 175, 0 and -200 are not accepted and end
  // up as 100.
  const struct {
    int asked, kept, pixels, scaled;
  } cases[] = {
      {100, 100, 37, 37}, {125, 125, 7, 9},   {125, 125, -7, -9}, {150, 150, 18, 27},
      {150, 150, -3, -5}, {200, 200, 20, 40}, {200, 200, -1, -2}, {175, 100, 20, 20},
      {0, 100, 9, 9},     {-200, 100, 5, 5},
  };
  for (const auto& c : cases) {
    SetDisplaySize(c.asked);
    EXPECT_EQ(DisplaySize(), c.kept) << c.asked;
    EXPECT_EQ(ScaledPixels(c.pixels), c.scaled) << c.asked << " " << c.pixels;
  }
}

TEST_F(DisplaySizeTest, PixelPlacedControlsScaleAndUnitPlacedOnesFollowTheirMetrics) {
  WindowDescriptor d;
  ControlRecord pixels;
  pixels.kind = kControlMenuButton;  // a header button: pixel-placed
  pixels.x = 18;
  pixels.y = -1;
  pixels.width = 20;
  pixels.height = 18;
  ControlRecord units;
  units.kind = kControlText;
  units.x = 3;
  units.y = 1;
  units.width = 10;
  // A negative extent is already in pixels, so it follows the display size: 14 at 100 percent and
  // 28 at 200, whatever the metrics say.
  units.height = -14;  // a pixel magnitude
  d.controls = {pixels, units};
  const CharMetrics metrics{7, 15};
  // Whole multiples of 100 keep f exact in the integer division below.
  for (int percent : {100, 200}) {
    SetDisplaySize(percent);
    LayoutControls(d, metrics);
    const int f = percent / 100;
    EXPECT_EQ(d.laidOut[0].x, 18 * f);
    EXPECT_EQ(d.laidOut[0].y, -1 * f);
    EXPECT_EQ(d.laidOut[0].width, 20 * f);
    EXPECT_EQ(d.laidOut[0].bitmapHeight, 18 * f);
    EXPECT_EQ(d.laidOut[1].x, 3 * 7);  // the metrics already carry the size
    EXPECT_EQ(d.laidOut[1].width, 10 * 7);
    EXPECT_EQ(d.laidOut[1].y, 15);
    EXPECT_EQ(d.laidOut[1].height, 14 * f);
  }
}

TEST_F(DisplaySizeTest, TheToolPaletteHitsTheSameToolAtEverySize) {
  const ToolSet tools = ToolsOf(kTrackWindow);
  ASSERT_GT(tools.count, 1);
  for (int percent : {100, 125, 150, 200}) {
    SetDisplaySize(percent);
    for (int tool = 0; tool < tools.count; ++tool) {
      Rect16 cell = ToolCellRect(tools, tool);
      EXPECT_EQ(cell.width, ScaledPixels(kToolPicture)) << percent;
      // Probing the centre of the cell that ToolCellRect returns ties drawing and hit testing to
      // the same scale.
      EXPECT_EQ(ToolAtPoint(tools, cell.x + cell.width / 2, cell.y + cell.height / 2), tool)
          << percent << " " << tool;
    }
  }
}

}  // namespace
}  // namespace tessera

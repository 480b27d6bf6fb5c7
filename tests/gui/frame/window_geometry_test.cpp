/*
 * Checks the window arithmetic that needs no widgets: scroll bars, zoom steps, window arrangement,
 * the editors bar and the tool palette. Scroll tests set a range with SetScrollBar and then apply
 * scroll codes to the same state, which carries the position and, for thumb dragging, a pending
 * one between calls. The arrangement and palette functions are given an area or a tool set and
 * return rectangles.
 */
#include "frame/window_geometry.h"

#include <gtest/gtest.h>

namespace tessera {
namespace {

TEST(ScrollBarTest, RangeIsTotalLessVisibleAndThePositionStaysInside) {
  struct Case {
    int position, visible, total;
    int wantPosition, wantMaximum;
  };
  // The maximum is total less visible, but not below 0: 50 - 10 = 40, while 4 - 10 gives 0. The
  // position is then held within it, so 45 becomes 40.
  const Case cases[] = {
      {0, 10, 50, 0, 40},   {25, 10, 50, 25, 40},
      {45, 10, 50, 40, 40},  // the last visible item would pass the total
      {5, 10, 4, 0, 0},      // everything fits
      {3, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    ScrollBarState bar;
    bar.position = c.position;
    SetScrollBar(bar, c.visible, c.total);
    EXPECT_EQ(bar.position, c.wantPosition) << c.position << " " << c.visible << " " << c.total;
    EXPECT_EQ(bar.maximum, c.wantMaximum);
    EXPECT_EQ(bar.page, c.visible);
  }
}

TEST(ScrollBarTest, StepsMoveWithinTheRangeAndIgnoreStepsPastTheEnds) {
  struct Case {
    int start, code;
    int wantPosition;
    bool moved, line;
  };
  // The bar below shows 16 of 56, so positions run from 0 to 40. A page moves by 16 and is cut at
  // the ends: 30 goes to 40 and 3 to 0. An eighth of a page is 16 / 8 = 2. A step that cannot
  // change the position reports neither a move nor a line step.
  const Case cases[] = {
      {5, kScrollLineUp, 4, true, true},      {0, kScrollLineUp, 0, false, false},
      {5, kScrollLineDown, 6, true, true},    {40, kScrollLineDown, 40, false, false},
      {25, kScrollPageUp, 9, true, false},    {3, kScrollPageUp, 0, true, false},
      {0, kScrollPageUp, 0, false, false},    {5, kScrollPageDown, 21, true, false},
      {30, kScrollPageDown, 40, true, false}, {40, kScrollPageDown, 40, false, false},
      {20, kScrollEighthUp, 18, true, false}, {20, kScrollEighthDown, 22, true, false},
  };
  for (const Case& c : cases) {
    ScrollBarState bar;
    SetScrollBar(bar, 16, 56);
    // Set after SetScrollBar, which has already fixed the range; the case values lie inside it.
    bar.position = c.start;
    ScrollResult r = ApplyScroll(bar, c.code);
    EXPECT_EQ(bar.position, c.wantPosition) << c.start << " code " << c.code;
    EXPECT_EQ(r.moved, c.moved) << c.start << " code " << c.code;
    EXPECT_EQ(r.lineStep, c.line) << c.start << " code " << c.code;
    if (r.moved) {
      EXPECT_EQ(r.delta, c.wantPosition - c.start);
    }
    EXPECT_EQ(bar.maximum, 40);
  }
}

TEST(ScrollBarTest, EighthPageStepsAreAtLeastOne) {
  ScrollBarState bar;
  // 5 / 8 is 0 in whole numbers, so the step is raised to 1; otherwise the bar would not move.
  SetScrollBar(bar, 5, 50);
  bar.position = 10;
  ApplyScroll(bar, kScrollEighthDown);
  EXPECT_EQ(bar.position, 11);
  ApplyScroll(bar, kScrollEighthUp);
  EXPECT_EQ(bar.position, 10);
}

TEST(ScrollBarTest, PageDownAtTheEndOfTheTrackWindowExtendsTheRangeByAPage) {
  ScrollBarState bar;
  SetScrollBar(bar, 8, 20);
  bar.position = 12;
  // The last argument allows the range to grow. The bar is at its end, 20 - 8 = 12, so a page down
  // adds 8 to the maximum and to the position, giving 20 for both.
  ScrollResult r = ApplyScroll(bar, kScrollPageDown, 0, true);
  EXPECT_TRUE(r.moved);
  EXPECT_EQ(bar.maximum, 20);
  EXPECT_EQ(bar.position, 20);
  // Without the extension the same step is ignored.
  ScrollBarState plain;
  SetScrollBar(plain, 8, 20);
  plain.position = 12;
  EXPECT_FALSE(ApplyScroll(plain, kScrollPageDown).moved);
  EXPECT_EQ(plain.maximum, 12);
}

TEST(ScrollBarTest, ThumbTrackNotesThePositionAndEndScrollSetsIt) {
  ScrollBarState bar;
  SetScrollBar(bar, 10, 100);
  // Tracking only stores 37 as pending; the position changes at kScrollEnd. A second kScrollEnd
  // has nothing left to move.
  EXPECT_FALSE(ApplyScroll(bar, kScrollThumbTrack, 37).moved);
  EXPECT_EQ(bar.position, 0);
  ScrollResult r = ApplyScroll(bar, kScrollEnd);
  EXPECT_TRUE(r.moved);
  EXPECT_EQ(bar.position, 37);
  EXPECT_FALSE(ApplyScroll(bar, kScrollEnd).moved);
  EXPECT_FALSE(ApplyScroll(bar, 4).moved);
}

TEST(ZoomTest, StepsByOneWithinTheBounds) {
  EXPECT_EQ(StepZoom(4, 1, 1, 32), 5);
  EXPECT_EQ(StepZoom(4, -1, 1, 32), 3);
  EXPECT_EQ(StepZoom(32, 1, 1, 32), 32);
  EXPECT_EQ(StepZoom(1, -1, 1, 32), 1);
  // A step of 0 still applies the bounds, so it can pull an outside value back in.
  EXPECT_EQ(StepZoom(40, 0, 1, 32), 32);
}

TEST(ArrangeTest, CascadeStepsDownAndRightAndWrapsInsideTheArea) {
  Rect16 area{0, 70, 800, 400};
  std::vector<Rect16> rects = CascadeRects(12, area, 24);
  ASSERT_EQ(rects.size(), 12u);
  // Each window takes three quarters of the area both ways, 600 of 800 and 300 of 400, and is
  // offset 24 from the one before.
  EXPECT_EQ(rects[0], (Rect16{0, 70, 600, 300}));
  EXPECT_EQ(rects[1], (Rect16{24, 94, 600, 300}));
  for (const Rect16& r : rects) {
    EXPECT_GE(r.y, area.y);
    EXPECT_LE(r.y + r.height, area.y + area.height);
    EXPECT_LE(r.x + r.width, area.x + area.width);
  }
  // The fifth place ends at 70 + 4 * 24 + 300 = 466, inside the area's bottom of 470. A sixth
  // would end at 490, so the sequence starts over.
  EXPECT_EQ(rects[5], rects[0]);  // (400 - 300) / 24 + 1 = 5 places before wrapping
}

TEST(ArrangeTest, TileStacksWindowsAndFillsTheArea) {
  Rect16 area{0, 60, 900, 600};
  std::vector<Rect16> two = TileRects(2, area);
  EXPECT_EQ(two, (std::vector<Rect16>{{0, 60, 900, 300}, {0, 360, 900, 300}}));
  std::vector<Rect16> five = TileRects(5, area);
  ASSERT_EQ(five.size(), 5u);
  int covered = 0;
  for (const Rect16& r : five) covered += r.width * r.height;
  // Equal sums show that no pixels are lost in dividing the area: 2 * 450 * 300 + 3 * 450 * 200 =
  // 540000 = 900 * 600.
  EXPECT_EQ(covered, area.width * area.height);
  EXPECT_EQ(five[0], (Rect16{0, 60, 450, 300}));
  // Five windows make two columns, two on the left and three on the right, so index 2 is the first
  // of the right column at 600 / 3 = 200 high.
  EXPECT_EQ(five[2], (Rect16{450, 60, 450, 200}));
  EXPECT_TRUE(TileRects(0, area).empty());
}

TEST(ArrangeTest, IconsLineUpAlongTheBottom) {
  std::vector<Rect16> icons = ArrangeIconRects(5, {0, 0, 300, 500}, 120, 30);
  // Two icons of 120 fit across 300. The first row sits at 500 - 30 = 470 and further rows go
  // upwards, so the third icon is at 440.
  EXPECT_EQ(icons[0], (Rect16{0, 470, 120, 30}));
  EXPECT_EQ(icons[1], (Rect16{120, 470, 120, 30}));
  EXPECT_EQ(icons[2], (Rect16{0, 440, 120, 30}));
}

TEST(ArrangeTest, NextEditorWrapsToTheFirst) {
  std::vector<int> order{4, 0, 7};
  EXPECT_EQ(NextInOrder(order, 4), 0);
  EXPECT_EQ(NextInOrder(order, 7), 4);
  // A window missing from the list also yields the first entry; an empty list yields -1.
  EXPECT_EQ(NextInOrder(order, 3), 4);
  EXPECT_EQ(NextInOrder({}, 3), -1);
}

TEST(EditorsBarGeometryTest, ButtonsInTwoRowsOfFourOpenTheirWindows) {
  const int types[kEditorsBarButtons] = {kTrackWindow,   kPianoRollWindow, kEventWindow,
                                         kScoreWindow,   kDrumWindow,      kConductorWindow,
                                         kNotepadWindow, kMixerWindow};
  for (int i = 0; i < kEditorsBarButtons; ++i)
    EXPECT_EQ(EditorsBarButtonAt(i).windowType, types[i]) << i;
  EXPECT_STREQ(EditorsBarButtonAt(3).normalPicture, "SCORE_BUT");
  EXPECT_STREQ(EditorsBarButtonAt(7).pressedPicture, "MIXER_PRESSED");
  // Buttons repeat every 33 pixels after a 1-pixel edge. Button 3 is at 1 + 3 * 33 = 100, and
  // button 5 is second in the lower row, at 1 + 33 = 34 both ways. The client size follows as 1 +
  // 4 * 33 = 133 by 1 + 2 * 33 = 67.
  EXPECT_EQ(EditorsBarButtonRect(0, 32, 32), (Rect16{1, 1, 32, 32}));
  EXPECT_EQ(EditorsBarButtonRect(3, 32, 32), (Rect16{100, 1, 32, 32}));
  EXPECT_EQ(EditorsBarButtonRect(5, 32, 32), (Rect16{34, 34, 32, 32}));
  EXPECT_EQ(EditorsBarClientSize(32, 32), (Rect16{0, 0, 133, 67}));
}

TEST(ToolPaletteGeometryTest, CellsFillColumnByColumnInsideADarkBoxAtThePointer) {
  ToolSet track = ToolsOf(kTrackWindow);
  ASSERT_EQ(track.count, 6);
  EXPECT_STREQ(track.pictures[3], "CUR_MUTE_BM");
  // The box is 5 + 35 per cell, so three columns give 110 and two rows 75. It starts 17 pixels
  // before the pointer.
  EXPECT_EQ(ToolPaletteBox(track, 100, 50), (Rect16{83, 33, 110, 75}));
  EXPECT_EQ(ToolCellRect(track, 0), (Rect16{3, 3, 32, 32}));
  EXPECT_EQ(ToolCellRect(track, 1), (Rect16{3, 38, 32, 32}));
  EXPECT_EQ(ToolCellRect(track, 2), (Rect16{38, 3, 32, 32}));
  // Tool 5 is in column 5 / 2 = 2 and row 5 % 2 = 1, hence x 3 + 2 * 35 = 73 and y 3 + 35 = 38.
  EXPECT_EQ(ToolCellRect(track, 5), (Rect16{73, 38, 32, 32}));
  // The pointer starts over tool 0.
  EXPECT_EQ(ToolAtPoint(track, 17, 17), 0);
  EXPECT_EQ(ToolAtPoint(track, 80, 45), 5);
  // A point on the border, outside the cells, hits no tool.
  EXPECT_EQ(ToolAtPoint(track, 1, 1), -1);

  ToolSet conductor = ToolsOf(kConductorWindow);
  EXPECT_EQ(conductor.count, 3);
  EXPECT_EQ(ToolPaletteBox(conductor, 0, 0).height, 40);
  // With a single row the columns advance for each tool, so tool 2 is already in the third column.
  EXPECT_EQ(ToolCellRect(conductor, 2), (Rect16{73, 3, 32, 32}));
  EXPECT_STREQ(ToolsOf(kDrumWindow).pictures[1], "CUR_DRUM1_BM");
  EXPECT_STREQ(ToolsOf(kScoreWindow).pictures[5], "CUR_FLAT_BM");
  EXPECT_STREQ(ToolsOf(kPianoRollWindow).pictures[3], "CUR_MODIFY_BM");
  EXPECT_EQ(ToolsOf(kMixerWindow).count, 0);
}

}  // namespace
}  // namespace tessera

#include "editing/piano_roll_geometry.h"

#include <gtest/gtest.h>

#include "editing/edit_operations.h"

namespace tessera::editing {
namespace {

TEST(PianoRollGeometry, KeyHeightsAndOctavesAtEachZoomStep) {
  struct Case {
    int step, white, octave;
  };
  const Case cases[] = {{0, 6, 63},   {1, 8, 84},  {2, 10, 105}, {3, 12, 126},
                        {4, 14, 147}, {-1, 6, 63}, {5, 14, 147}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    EXPECT_EQ(WhiteKeyHeight(c.step), c.white);
    EXPECT_EQ(OctaveHeight(c.step), c.octave);
    // Each octave's rows run from its C's bottom to its B's top, gap-free.
    EXPECT_EQ(KeyRowOf(12, c.step).bottom, c.octave);
    EXPECT_EQ(KeyRowOf(11, c.step).top, c.octave - 1);
  }
}

TEST(PianoRollGeometry, RowsFollowTheKeyboardAndBlackKeysWinTheOverlap) {
  // Step 1: w = 8; key 60 is the C of octave 5 (5 x 84 = 420).
  EXPECT_EQ(KeyRowOf(60, 1).bottom, 420);
  EXPECT_EQ(KeyRowOf(60, 1).top, 431);     // 1.5 w - 1
  EXPECT_EQ(KeyRowOf(61, 1).bottom, 428);  // C# from 1 w to 2 w
  EXPECT_EQ(KeyRowOf(61, 1).top, 435);
  EXPECT_EQ(PitchAtHeight(420, 1), 60);
  EXPECT_EQ(PitchAtHeight(429, 1), 61);
  EXPECT_EQ(PitchAtHeight(436, 1), 62);
  EXPECT_EQ(PitchAtHeight(-1, 1), -1);
  EXPECT_EQ(PitchAtHeight(KeyRowOf(127, 1).top + 1, 1), -1);
  // Every pixel of the keyboard belongs to one key at every step.
  for (int step = 0; step < kVerticalZoomSteps; ++step)
    for (int h = 0; h <= KeyRowOf(127, step).top; ++h) {
      int pitch = PitchAtHeight(h, step);
      ASSERT_GE(pitch, 0) << "step " << step << " h " << h;
      KeyRow row = KeyRowOf(pitch, step);
      ASSERT_TRUE(h >= row.bottom && h <= row.top);
    }
}

TEST(PianoRollGeometry, ScrollStepsMakeOneOctavePerTwelveKeys) {
  for (int step = 0; step < kVerticalZoomSteps; ++step) {
    int sum = 0;
    for (int pc = 0; pc < 12; ++pc) sum += KeyScrollStep(step, pc);
    EXPECT_EQ(sum, OctaveHeight(step)) << step;
  }
  EXPECT_EQ(NoteBarPlaceOf(61, 4).height, 11);
  EXPECT_EQ(NoteBarPlaceOf(60, 4).offset, 16);
}

TEST(PianoRollGeometry, HorizontalZoomStepsAndTickConversion) {
  const int perQuarter[] = {6, 8, 12, 16, 24, 32, 48, 64, 96, 192};
  for (size_t i = 0; i < kHorizontalZooms.size(); ++i) {
    int z = kHorizontalZooms[i];
    EXPECT_EQ(PixelsPerQuarter(z), perQuarter[i]);
    EXPECT_EQ(TicksToPixels(192, 192, z), perQuarter[i]);
    EXPECT_EQ(PixelsToTicks(perQuarter[i], 192, z), 192);
  }
  EXPECT_EQ(ZoomIn(32), 32);
  EXPECT_EQ(ZoomOut(1), 1);
  EXPECT_EQ(ZoomIn(21), 25);
  EXPECT_EQ(ZoomOut(21), 17);
  // A timebase under 8 must not divide by zero.
  EXPECT_GE(TicksToPixels(4, 4, 25), 0);
  EXPECT_GE(PixelsToTicks(10, 4, 25), 0);
}

TEST(PianoRollGeometry, GridSnapNeverDividesByZero) {
  // " OFF" at timebase 96 is 1 x 96 / 192 = 0 ticks: it counts as 1.
  EXPECT_EQ(NoteLengthTicks(kNoteLengthOff, 96), 1);
  EXPECT_EQ(SnapToGrid(37, NoteLengthTicks(kNoteLengthOff, 96)), 37);
  EXPECT_EQ(SnapToGrid(37, 0), 37);
  EXPECT_EQ(SnapToGrid(100, 48), 96);
  EXPECT_EQ(SnapToGrid(-1, 48), -48);
}

TEST(PianoRollGeometry, DrawnGridMovesOnWhileLinesCrowd) {
  const int kSixteenth = 8, kQuarter = 14;
  // 6 pixels per quarter: 16ths 1.5 px apart, 8ths 3 px: drawn as quarters.
  EXPECT_EQ(DrawnGridChoice(kSixteenth, 192, 1, 4, 192), kQuarter);
  EXPECT_EQ(DrawnGridChoice(kSixteenth, 192, 25, 4, 192), kSixteenth);
  EXPECT_EQ(DrawnGridChoice(kNoteLengthOff, 192, 1, 4, 192), kNoteLengthOff);
  // Never past the table's end, even when whole notes crowd.
  EXPECT_LT(DrawnGridChoice(20, 960, 1, 4, 960), kNoteLengthCount);
}

TEST(PianoRollGeometry, InitialScrollStaysInTheScrollRange) {
  struct Case {
    int high, low, screen, visible, expected;
  };
  const Case cases[] = {
      {72, 48, 768, 40, 96 - 48 + (25 - 24) / 2},
      {127, 120, 768, 40, 0},  // very high notes: would be -15
      {5, 0, 768, 40, 88},     // very low notes: would be 106, past 128 - 40
      {127, 0, 100, 130, 0},   // more visible keys than there are
  };
  for (const Case& c : cases)
    EXPECT_EQ(InitialKeyScroll(c.high, c.low, c.screen, c.visible), c.expected) << c.high;
}

TEST(PianoRollGeometry, LaneValuesStayInDataByteRange) {
  struct Case {
    int h;
    bool velocity;
    int value;
  };
  const Case cases[] = {{-30, false, 0},   {0, false, 0},  {24, false, 63}, {48, false, 127},
                        {500, false, 127}, {-30, true, 1}, {0, true, 1},    {500, true, 127}};
  for (const Case& c : cases) EXPECT_EQ(LaneValueFromHeight(c.h, c.velocity), c.value) << c.h;
}

}  // namespace
}  // namespace tessera::editing

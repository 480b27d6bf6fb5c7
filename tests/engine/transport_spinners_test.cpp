/*
 * Checks the arithmetic behind the transport's spinners through three pure functions: SpinnerStep
 * turns the mouse buttons into a signed step, and StepPosition and StepTimeCode apply such a step
 * to one field of a position or a time code. The tables cover the borders where a field carries,
 * wraps, stops at zero or meets a time code label that does not exist.
 */
#include "engine/transport_spinners.h"

#include <gtest/gtest.h>

#include "engine/transport_view.h"
#include "model/song.h"

namespace tessera::engine {
namespace {

TEST(TransportSpinners, AStepIsTenWithShiftOrBothButtons) {
  EXPECT_EQ(SpinnerStep(false, false), -1);
  EXPECT_EQ(SpinnerStep(true, false), 1);
  EXPECT_EQ(SpinnerStep(true, true), 10);
  EXPECT_EQ(SpinnerStep(false, true), -10);
}

// In 4/4 at 192 ticks a quarter a bar is 768 ticks. Stepping bars back keeps the offset inside the
// bar, so 100 less three bars stays 100, while a beat or tick step that would pass zero ends at 0.
TEST(TransportSpinners, PositionStepsByBarBeatOrTickAndNeverBelowZero) {
  auto song = MakeSong();
  struct Case {
    int32_t ticks;
    PositionField field;
    int delta;
    int32_t expected;
  };
  const Case cases[] = {
      {0, PositionField::Bar, 1, 768},      {100, PositionField::Bar, 2, 1636},
      {900, PositionField::Bar, -1, 132},   {100, PositionField::Bar, -3, 100},
      {100, PositionField::Beat, 10, 2020}, {100, PositionField::Beat, -1, 0},
      {100, PositionField::Tick, -10, 90},  {5, PositionField::Tick, -10, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(StepPosition(*song, c.ticks, c.field, c.delta), c.expected) << c.ticks;
}

// The rate is in hundredths of a frame per second. At 2997 the labels 00 and 01 are skipped at the
// start of a minute except each tenth, so 0:00:59:29 steps to 0:01:00:02 but 0:09:59:29 to
// 0:10:00:00. A seconds step that lands on the missing 0:01:00:01 moves on to frame 2.
TEST(TransportSpinners, TimeCodeCarriesWrapsAndSkipsDropFrameLabels) {
  struct Case {
    TimeCode from;
    TimeCodeField field;
    int delta;
    int32_t rate100;
    TimeCode expected;
  };
  using F = TimeCodeField;
  const Case cases[] = {
      {{0, 0, 59, 24}, F::Frames, 1, 2500, {0, 1, 0, 0}},
      {{23, 59, 59, 24}, F::Frames, 1, 2500, {0, 0, 0, 0}},
      {{23, 10, 0, 0}, F::Hours, 1, 2500, {0, 10, 0, 0}},
      {{0, 0, 0, 3}, F::Frames, -10, 2500, {0, 0, 0, 0}},
      {{0, 0, 1, 0}, F::Frames, -1, 2400, {0, 0, 0, 23}},
      {{0, 5, 0, 0}, F::Minutes, -10, 3000, {0, 0, 0, 0}},
      {{0, 0, 59, 29}, F::Frames, 1, 2997, {0, 1, 0, 2}},
      {{0, 9, 59, 29}, F::Frames, 1, 2997, {0, 10, 0, 0}},
      {{0, 1, 0, 2}, F::Frames, -1, 2997, {0, 0, 59, 29}},
      {{0, 1, 1, 1}, F::Seconds, -1, 2997, {0, 1, 0, 2}},
      {{0, 0, 59, 29}, F::Frames, 1, 3000, {0, 1, 0, 0}},
  };
  for (const Case& c : cases) {
    TimeCode got = StepTimeCode(c.from, c.field, c.delta, c.rate100);
    EXPECT_EQ(got, c.expected) << FormatTimeCode(c.from) << " -> " << FormatTimeCode(got);
  }
}

}  // namespace
}  // namespace tessera::engine

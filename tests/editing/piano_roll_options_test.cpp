/*
 * Pins down how the piano roll's view options are stored as a short byte block and how its lane
 * choice maps to combo box items. Options are written and read back, then read from blocks with
 * bad bytes.
 */
#include "editing/piano_roll_options.h"

#include <gtest/gtest.h>

namespace tessera::editing {
namespace {

TEST(PianoRollOptions, LayoutBytesRoundTripAndTheBuiltInBlockGivesTheDefaults) {
  // The built-in layout's block has never been written: the defaults.
  EXPECT_EQ(ReadPianoRollOptions(PianoRollLayoutBytes{1, 0, 0, 0, 0, 0, 0}), PianoRollOptions{});
  const PianoRollOptions cases[] = {
      {1, 0, {LaneKind::Velocity, 7}, 0},
      {32, 21, {LaneKind::Controller, 10}, 4},
      {27, 13, {LaneKind::PitchBend, 7}, 2},
      {9, 5, {LaneKind::Controller, 127}, 3},
  };
  for (const PianoRollOptions& o : cases) {
    // A fresh zeroed block per case keeps bytes of the previous case from hiding one the writer
    // left out.
    PianoRollLayoutBytes bytes{};
    WritePianoRollOptions(o, bytes);
    EXPECT_EQ(ReadPianoRollOptions(bytes), o) << "zoom " << o.zoom << " grid " << o.gridChoice;
  }
  // Bytes out of range fall back one by one.
  PianoRollOptions read = ReadPianoRollOptions(PianoRollLayoutBytes{2, 22, 9, 200, 5, 0, 1});
  EXPECT_EQ(read, PianoRollOptions{});
  // Grid 30 and vertical zoom 9 are refused, while zoom 29 and controller 11 beside them survive.
  read = ReadPianoRollOptions(PianoRollLayoutBytes{29, 30, 4, 11, 9, 0, 1});
  EXPECT_EQ(read.zoom, 29);
  EXPECT_EQ(read.gridChoice, PianoRollOptions{}.gridChoice);
  EXPECT_EQ(read.display.kind, LaneKind::Controller);
  EXPECT_EQ(read.display.controller, 11);
  EXPECT_EQ(read.verticalZoom, 1);
}

TEST(PianoRollOptions, DisplayItemsMatchTheComboBoxOrder) {
  for (int item = 0; item < kDisplayItemCount; ++item)
    EXPECT_EQ(DisplayItemOf(DisplayOfItem(item)), item);
  // The round trip would also pass if both mappings shared a wrong order, so two items are fixed:
  // controllers start at item 4.
  EXPECT_EQ(DisplayOfItem(2).kind, LaneKind::ChannelPressure);
  EXPECT_EQ(DisplayOfItem(4 + 10).controller, 10);
}

}  // namespace
}  // namespace tessera::editing

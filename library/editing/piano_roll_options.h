// The piano roll's view options as they are kept in the window layout's
// seven piano-roll bytes.
#pragma once

#include <array>
#include <cstdint>

#include "editing/lane_strokes.h"

namespace tessera::editing {

// Bytes of the layout's piano-roll block:
//   [0] horizontal zoom value (1..32, one of kHorizontalZooms)
//   [1] grid choice (a NoteLengthTable index)
//   [2] display kind: 0 velocity, 1 aftertouch, 2 channel pressure,
//       3 pitch bend, 4 controller
//   [3] controller number of the controller display
//   [4] vertical zoom step 0..4
//   [5] zero
//   [6] 1 once the piano roll has written the block; a block still 0 there
//       (the built-in layout) gives the piano roll's own defaults
using PianoRollLayoutBytes = std::array<uint8_t, 7>;

struct PianoRollOptions {
  int zoom = 25;
  int gridChoice = 8;  // " 16"
  LaneDisplay display;
  int verticalZoom = 1;
  bool operator==(const PianoRollOptions&) const = default;
};

// Out-of-range bytes fall back to the defaults one by one.
PianoRollOptions ReadPianoRollOptions(const PianoRollLayoutBytes& bytes);
void WritePianoRollOptions(const PianoRollOptions& options, PianoRollLayoutBytes& bytes);

// The display combo box's item for a display and back: "Velocity",
// "Aftertouch", "Chan Pressure", "Pitch Bend", then controllers 0..127.
inline constexpr int kDisplayItemCount = 4 + 128;
int DisplayItemOf(const LaneDisplay& display);
LaneDisplay DisplayOfItem(int item);

}  // namespace tessera::editing

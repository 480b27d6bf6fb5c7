/*
 * Converts the piano roll's view options to and from their stored bytes, and lane displays to and
 * from combo box items. Reading checks each byte and keeps the default for a bad one; writing
 * brings values into range first, so what is written here reads back as valid. Both conversions
 * depend on the same order of lane kinds, which therefore has to change in all places together.
 */
#include "editing/piano_roll_options.h"

#include <algorithm>

#include "editing/edit_operations.h"
#include "editing/piano_roll_geometry.h"

namespace tessera::editing {
namespace {

constexpr uint8_t kWrittenMark = 1;

bool IsZoomValue(int z) {
  return std::find(kHorizontalZooms.begin(), kHorizontalZooms.end(), z) != kHorizontalZooms.end();
}

}  // namespace

// Byte 6 is tested first, since without the mark the zeros of an unwritten block would pass for
// real choices. The controller number is kept for the other lane kinds too, so it survives a
// switch of display.
PianoRollOptions ReadPianoRollOptions(const PianoRollLayoutBytes& b) {
  PianoRollOptions options;
  if (b[6] != kWrittenMark) return options;
  if (IsZoomValue(b[0])) options.zoom = b[0];
  if (b[1] < kNoteLengthCount) options.gridChoice = b[1];
  if (b[2] <= 4) {
    static const LaneKind kinds[] = {LaneKind::Velocity, LaneKind::Aftertouch,
                                     LaneKind::ChannelPressure, LaneKind::PitchBend,
                                     LaneKind::Controller};
    options.display.kind = kinds[b[2]];
    if (b[3] < 128) options.display.controller = b[3];
  }
  if (b[4] < kVerticalZoomSteps) options.verticalZoom = b[4];
  return options;
}

void WritePianoRollOptions(const PianoRollOptions& o, PianoRollLayoutBytes& b) {
  b[0] = uint8_t(IsZoomValue(o.zoom) ? o.zoom : kDefaultHorizontalZoom);
  b[1] = uint8_t(std::clamp(o.gridChoice, 0, kNoteLengthCount - 1));
  int item = DisplayItemOf(o.display);
  // All controller items share kind 4, and the number goes in the next byte: controller 7 is item
  // 11 and is stored as 4 and 7.
  b[2] = uint8_t(std::min(item, 4));
  b[3] = uint8_t(std::clamp(o.display.controller, 0, 127));
  b[4] = uint8_t(ClampVerticalZoom(o.verticalZoom));
  b[5] = 0;
  b[6] = kWrittenMark;
}

int DisplayItemOf(const LaneDisplay& display) {
  switch (display.kind) {
    case LaneKind::Velocity:
      return 0;
    case LaneKind::Aftertouch:
      return 1;
    case LaneKind::ChannelPressure:
      return 2;
    case LaneKind::PitchBend:
      return 3;
    case LaneKind::Controller:
      break;
  }
  return 4 + std::clamp(display.controller, 0, 127);
}

LaneDisplay DisplayOfItem(int item) {
  static const LaneKind kinds[] = {LaneKind::Velocity, LaneKind::Aftertouch,
                                   LaneKind::ChannelPressure, LaneKind::PitchBend};
  // Out-of-range items go to the nearest end: 200 becomes 131, which is controller 127.
  item = std::clamp(item, 0, kDisplayItemCount - 1);
  LaneDisplay display;
  if (item < 4) {
    display.kind = kinds[item];
  } else {
    display.kind = LaneKind::Controller;
    display.controller = item - 4;
  }
  return display;
}

}  // namespace tessera::editing

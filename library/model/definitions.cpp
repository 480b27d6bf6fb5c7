/*
 * Supplies the mixer controls' default definitions and forces a definition's range into valid
 * order.
 */
#include "model/definitions.h"

#include <algorithm>

namespace tessera {

std::array<MixerControlDefinition, kMixerControlCount> DefaultMixerControls() {
  struct Row {
    const char* name;
    int16_t initial;
    uint8_t status;
    uint8_t controller;
  };
  // Mute and Solo send controller 7, channel volume, just as Volume does. The last row has no name
  // and no controller.
  static constexpr Row kRows[kMixerControlCount] = {{"Volume", 127, kMixerStatusController, 7},
                                                    {"Mute", 127, kMixerStatusController, 7},
                                                    {"Solo", 127, kMixerStatusController, 7},
                                                    {"Pan", 64, kMixerStatusController, 10},
                                                    {"Reverb", 0, kMixerStatusController, 91},
                                                    {"Chorus", 0, kMixerStatusController, 93},
                                                    {"", 100, kMixerStatusNone, 0}};
  // Fields the rows do not give, such as the minimum and maximum, keep the struct's own defaults.
  std::array<MixerControlDefinition, kMixerControlCount> controls{};
  for (int i = 0; i < kMixerControlCount; ++i) {
    controls[i].initial = kRows[i].initial;
    controls[i].status = kRows[i].status;
    controls[i].controller = kRows[i].controller;
    SetFieldText(controls[i].name, kRows[i].name);
  }
  return controls;
}

// The order matters, as each limit builds on the one before. The minimum stops at 126 to leave
// room for a larger maximum: 130, 50 and initial 20 become 126, 127 and 126.
void LimitMixerRange(MixerControlDefinition& c) {
  c.minimum = std::clamp<int16_t>(c.minimum, 0, 126);
  c.maximum = std::clamp<int16_t>(c.maximum, int16_t(c.minimum + 1), 127);
  c.initial = std::clamp(c.initial, c.minimum, c.maximum);
}

}  // namespace tessera

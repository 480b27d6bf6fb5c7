#include "editing/score_hit.h"

#include <cmath>

namespace tessera {

namespace {
constexpr int kStaffBase = 135;  // as the layout: F5 on the top line of a treble staff
constexpr int kNaturalPitch[7] = {0, 2, 4, 5, 7, 9, 11};
}  // namespace

ScoreHit HitTestScore(const ScoreLayout& layout, int position, int staff, int column,
                      int32_t barOffset, int32_t patternLength) {
  ScoreHit hit;
  bool lower = staff == 1 && layout.clef == Clef::TrebleAndBass;
  int offset =
      lower ? ClefPitchOffset(Clef::Bass) - kLowerStaffOffset : ClefPitchOffset(layout.clef);
  // The staff value of the point: step + octave x 21, in 1/3 steps; the
  // nearest whole step is the natural note under the point.
  int value = kStaffBase - offset - position;
  int steps = int(std::lround(value / 3.0));
  int octave = steps >= 0 ? steps / 7 : -((-steps + 6) / 7);
  int letter = steps - octave * 7;
  int key = octave * 12 + kNaturalPitch[letter];
  if (key < 0 || key > 127) return hit;
  int64_t tick = int64_t(column) * layout.resolution - barOffset;
  // The pattern's last tick is its length less one, counted from its start.
  if (tick < 0 || tick > int64_t(patternLength) - 1) return hit;
  hit.found = true;
  hit.key = key;
  hit.tick = int32_t(tick);
  return hit;
}

}  // namespace tessera

#include "editing/score_hit.h"

#include <algorithm>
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
  int64_t tick = int64_t(column) * layout.resolution - barOffset;
  // The pattern's last tick is its length less one, counted from its start.
  if (tick < 0 || tick > int64_t(patternLength) - 1) return hit;
  hit.hasTick = true;
  hit.tick = int32_t(tick);
  if (key < 0 || key > 127) return hit;
  hit.found = true;
  hit.key = key;
  return hit;
}

ScoreBox ScoreDragRect(const std::vector<ScoreBox>& boxes, int grabbedRow, int rowWidth,
                       int rowSpacing) {
  ScoreBox out;
  bool first = true;
  for (const ScoreBox& b : boxes) {
    int rows = b.row - grabbedRow;
    int dx = rows * rowWidth, dy = -rows * rowSpacing;
    ScoreBox moved{b.left + dx, b.top + dy, b.right + dx, b.bottom + dy, grabbedRow};
    if (first) {
      out = moved;
      first = false;
      continue;
    }
    out.left = std::min(out.left, moved.left);
    out.top = std::min(out.top, moved.top);
    out.right = std::max(out.right, moved.right);
    out.bottom = std::max(out.bottom, moved.bottom);
  }
  out.row = grabbedRow;
  return out;
}

}  // namespace tessera

// The score's hit test: a staff position and a column of the layout turned
// into the note number and the pattern tick a score gesture acts on.
#pragma once

#include <cstdint>

#include "editing/score_layout.h"

namespace tessera {

struct ScoreHit {
  bool found = false;
  int key = -1;      // the natural note on the nearest staff step
  int32_t tick = 0;  // from the pattern's start
};

// `position` is measured as the layout's positions (0 the top line of the
// upper staff, the lower staff of "Treble and Bass" 60 further down);
// `barOffset` is the pattern start's offset into its first bar and
// `patternLength` its end minus its start. A tick is inside the pattern from
// 0 to patternLength - 1; outside it, or above note 127, nothing is hit.
ScoreHit HitTestScore(const ScoreLayout& layout, int position, int staff, int column,
                      int32_t barOffset, int32_t patternLength);

}  // namespace tessera

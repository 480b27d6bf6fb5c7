// The score's hit test: a staff position and a column of the layout turned
// into the note number and the pattern tick a score gesture acts on.
#pragma once

#include <cstdint>
#include <vector>

#include "editing/score_layout.h"

namespace tessera {

struct ScoreHit {
  bool found = false;    // a note and a tick: both inside their ranges
  bool hasTick = false;  // the column lies inside the pattern (whatever the pitch)
  int key = -1;          // the natural note on the nearest staff step
  int32_t tick = 0;      // from the pattern's start
};

// `position` is measured as the layout's positions (0 the top line of the
// upper staff, the lower staff of "Treble and Bass" 60 further down);
// `barOffset` is the pattern start's offset into its first bar and
// `patternLength` its end minus its start. A tick is inside the pattern from
// 0 to patternLength - 1; outside it, or above note 127, nothing is hit.
ScoreHit HitTestScore(const ScoreLayout& layout, int position, int staff, int column,
                      int32_t barOffset, int32_t patternLength);

// The focus rectangle of a note drag: the union of the selected notes' hit
// boxes, where a note on a later row than the grabbed one counts as if the
// grabbed note's row went on to the right (x + one row width, y - one row
// spacing for each row further down) and one on an earlier row the other way.
struct ScoreBox {
  int left = 0, top = 0, right = 0, bottom = 0;  // inclusive
  int row = 0;
};
ScoreBox ScoreDragRect(const std::vector<ScoreBox>& boxes, int grabbedRow, int rowWidth,
                       int rowSpacing);

}  // namespace tessera

// The song-position line of an event editor that draws time across a grid
// (piano roll, drum editor): at the transport's update rate only the strips
// the old and the new line cover are painted again, and with Follow on the
// grid turns to the bar that holds the line once it leaves the grid.
#pragma once

#include <QRect>
#include <cstdint>
#include <functional>

class QWidget;

namespace tessera {

struct SongPositionLine {
  QWidget* panel = nullptr;
  std::function<int(int32_t)> xOfTime;  // panel x of a song time
  QRect grid;                           // where the line must stay visible
  int top = 0;                          // the line runs from here to the grid's bottom
  int32_t patternStart = 0;
};

// Moves the line from `shown` (updated) to `position`. Returns the bar,
// counted from the pattern's start, that the view must scroll to (Follow on
// and the line outside the grid), else -1 after repainting the two strips.
int MoveSongPositionLine(const SongPositionLine& line, int32_t& shown, int32_t position,
                         bool follow);

}  // namespace tessera

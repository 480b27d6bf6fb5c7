/*
 * Decides for one move of the line between turning the page and repainting; the caller keeps
 * `shown` between calls and does the scrolling itself.
 */
#include "views/song_position_line.h"

#include <QWidget>
#include <algorithm>

#include "frame/shell_state.h"
#include "model/conductor.h"
#include "model/song.h"

namespace tessera {

int MoveSongPositionLine(const SongPositionLine& line, int32_t& shown, int32_t position,
                         bool follow) {
  if (follow) {
    int x = line.xOfTime(position);
    if (x < line.grid.left() || x > line.grid.right()) {
      const Song& song = TheSong();
      // At least 1 keeps the division below valid. With bars of 480, a pattern start of 960 and
      // position 2000, the result is 1040 / 480 = bar 2; a position before the pattern gives 0.
      int32_t bar = std::max(BarLengthOf(song, song.settings.timeSig), 1);
      shown = position;
      return std::max((position - line.patternStart) / bar, 0);
    }
  }
  int oldX = line.xOfTime(shown), newX = line.xOfTime(position);
  shown = position;
  int height = line.grid.bottom() - line.top + 1;
  line.panel->update(QRect(oldX - 1, line.top, 3, height));
  line.panel->update(QRect(newX - 1, line.top, 3, height));
  return -1;
}

}  // namespace tessera

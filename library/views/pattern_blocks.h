// Where the track window puts its rows and pattern blocks: each drawn
// track row's place in the track record and each pattern's rectangle in
// its record, the rectangles the gestures hit-test. Plain functions; the
// widget draws from what they store.
#pragma once

#include <cstdint>

#include "views/track_ruler.h"

namespace tessera {

struct Song;

struct TrackArea {
  int rowsTop = 0;    // the first track row's y, below the headings
  int rowHeight = 1;  // one character row
  int areaLeft = 0;   // the pattern area's left edge (the column area's width)
  int areaTop = 0;
  int32_t viewStart = 0;
  TrackScale scale;
};

// Writes rowLeft, rowTop, rowPatternLeft and rowHeight of the tracks in use
// from `firstTrack` on, numbering their rows from the first one.
void StoreTrackRows(Song& song, int16_t firstTrack, const TrackArea& area);

enum class BlockResult { Placed, TooWide };
// Stores the box and track of every entry of one track drawn on `row`;
// stops at the first block wider than 32,767 pixels when `allowTooWide` is
// false (the caller then lowers the zoom and repaints), otherwise keeps
// that block at the widest drawable width.
BlockResult PlaceTrackBlocks(Song& song, int16_t track, int row, const TrackArea& area,
                             bool allowTooWide);

}  // namespace tessera

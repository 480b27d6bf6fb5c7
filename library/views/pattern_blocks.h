// Where the track window puts its rows and pattern blocks: each drawn
// track row's place in the track record and each pattern's rectangle in
// its record, the rectangles the gestures hit-test. Plain functions; the
// widget draws from what they store, and the miniature of each block's
// events from the cache kept here.
#pragma once

#include <cstdint>

#include "views/track_ruler.h"

class QPainter;
class QRect;

namespace tessera {
namespace editing {
class PatternMiniatureCache;
}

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

// The track window's miniatures, kept across paints until their events change.
editing::PatternMiniatureCache& BlockMiniatures();
// Starts a paint of the blocks: each miniature's events are compared with
// what it was built from once in the paint, however many blocks show it.
void BeginBlockMiniatures();
// Draws the pattern's miniature inside its block `box` (the frame included)
// where it meets `visible`, in a colour that suits the block's fill (muted
// blocks are grey).
void DrawBlockMiniature(QPainter& painter, const Song& song, int16_t pattern, const QRect& box,
                        const QRect& visible);

}  // namespace tessera

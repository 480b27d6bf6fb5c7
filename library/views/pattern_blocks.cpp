/*
 * Computes where track rows and their pattern blocks lie on screen and stores the results in the
 * song's records. StoreTrackRows covers the tracks from a first one down; PlaceTrackBlocks covers
 * the patterns of a single track. Arithmetic is done in 64 bits and clamped into 16-bit fields at
 * the end.
 */
#include "views/pattern_blocks.h"

#include <algorithm>

#include "model/song.h"

namespace tessera {
namespace {

// Clamping before the cast keeps far-off positions on their side: 40000 becomes 32767 instead of
// wrapping negative.
int16_t Clamp16(int64_t value) { return int16_t(std::clamp<int64_t>(value, -32768, 32767)); }

}  // namespace

void StoreTrackRows(Song& song, int16_t firstTrack, const TrackArea& area) {
  // A negative firstTrack shifts rows down: with -2, track 0 lands in row 2.
  for (int track = std::max<int>(firstTrack, 0); track < kTrackCount; ++track) {
    TrackRecord& t = song.tracks[size_t(track)];
    if (!t.inUse) continue;
    int row = track - firstTrack;
    t.rowLeft = 0;
    t.rowTop = Clamp16(area.rowsTop + int64_t(row) * area.rowHeight);
    t.rowPatternLeft = Clamp16(area.areaLeft);
    t.rowHeight = Clamp16(area.rowHeight);
  }
}

BlockResult PlaceTrackBlocks(Song& song, int16_t track, int row, const TrackArea& area,
                             bool allowTooWide) {
  TrackRecord& t = song.tracks[size_t(track)];
  // With areaTop 100 and rowHeight 16, row 1 spans 118 to 133.
  const int64_t top = area.areaTop + int64_t(row) * area.rowHeight + 2;
  const int64_t bottom = area.areaTop + int64_t(row + 1) * area.rowHeight + 1;
  for (int slot = 0; slot < kTrackEntries; ++slot) {
    int16_t index = t.patterns[size_t(slot)];
    if (index < 0 || index >= kPatternCount) break;
    PatternRecord& p = song.patterns[size_t(index)];
    int64_t left = area.areaLeft + TicksToPixels(int64_t(p.start) - area.viewStart, area.scale);
    int64_t width = TicksToPixels(int64_t(p.end) - p.start, area.scale) + 1;
    if (width > kWidestBlock) {
      // Blocks placed before this one keep their new boxes.
      if (!allowTooWide) return BlockResult::TooWide;
      width = kWidestBlock;
    }
    p.track = track;
    p.box = {Clamp16(left), Clamp16(top), Clamp16(left + width), Clamp16(bottom)};
  }
  return BlockResult::Placed;
}

}  // namespace tessera

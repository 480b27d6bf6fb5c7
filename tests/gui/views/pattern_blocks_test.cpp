#include "views/pattern_blocks.h"

#include <gtest/gtest.h>

#include "model/patterns.h"
#include "model/song.h"
#include "model/tracks.h"

namespace tessera {
namespace {

int16_t AddPattern(Song& song, int16_t track, int32_t start, int32_t end) {
  SetRecordTrack(song, track);
  int16_t created = -1;
  uint8_t* block = NewPattern(song, 4, start, end, false, &created);
  if (!block) return -1;
  block[0] = block[1] = block[2] = 0;
  block[3] = 0xFC;
  return created;
}

TrackArea AreaAt(const Song& song, int zoom) {
  TrackArea area;
  area.rowsTop = 28;
  area.rowHeight = 12;
  area.areaLeft = 150;
  area.areaTop = 28;
  area.scale = MakeTrackScale(song, 6, zoom);  // 3 x zoom pixels a bar
  return area;
}

TEST(PatternBlocksTest, BlocksStandOnTheirRowFromStartToEnd) {
  auto song = MakeSong();
  int16_t a = AddPattern(*song, 2, 0, 768);
  int16_t b = AddPattern(*song, 2, 1536, 1536 + 384);
  TrackArea area = AreaAt(*song, 8);  // 24 pixels a bar
  ASSERT_EQ(PlaceTrackBlocks(*song, 2, 1, area, false), BlockResult::Placed);
  EXPECT_EQ(song->patterns[size_t(a)].box,
            (std::array<int16_t, 4>{150, 28 + 12 + 2, 150 + 24 + 1, 28 + 24 + 1}));
  EXPECT_EQ(song->patterns[size_t(b)].box, (std::array<int16_t, 4>{198, 42, 198 + 12 + 1, 53}));
  EXPECT_EQ(song->patterns[size_t(b)].track, 2);

  area.viewStart = 768;  // the view starts at bar 2: the first block lies left of the area
  PlaceTrackBlocks(*song, 2, 0, area, false);
  EXPECT_EQ(song->patterns[size_t(a)].box[0], 150 - 24);
  EXPECT_EQ(song->patterns[size_t(b)].box[0], 150 + 24);
}

TEST(PatternBlocksTest, ABlockWiderThanTheWidestDrawableIsReportedOrKeptAtThatWidth) {
  auto song = MakeSong();
  int16_t wide = AddPattern(*song, 0, 0, 768 * 2000);  // 2000 bars of 96 pixels
  int16_t after = AddPattern(*song, 0, 768 * 2000, 768 * 2001);
  TrackArea area = AreaAt(*song, 32);
  song->patterns[size_t(after)].box = {-1, 0, 0, 0};
  EXPECT_EQ(PlaceTrackBlocks(*song, 0, 0, area, false), BlockResult::TooWide);
  EXPECT_EQ(song->patterns[size_t(after)].box[0], -1);  // the row stopped there

  ASSERT_EQ(PlaceTrackBlocks(*song, 0, 0, area, true), BlockResult::Placed);
  EXPECT_EQ(song->patterns[size_t(wide)].box[0], 150);
  EXPECT_EQ(song->patterns[size_t(wide)].box[2], 32767);
  // Far beyond the window the rectangle is held at the edge of the range, not wrapped.
  EXPECT_EQ(song->patterns[size_t(after)].box[0], 32767);
  EXPECT_EQ(song->patterns[size_t(after)].box[2], 32767);
}

TEST(PatternBlocksTest, RowsAreNumberedFromTheFirstTrackShown) {
  auto song = MakeSong();
  TrackArea area = AreaAt(*song, 8);
  song->tracks[1].rowTop = 777;
  StoreTrackRows(*song, 2, area);
  EXPECT_EQ(song->tracks[2].rowTop, 28);
  EXPECT_EQ(song->tracks[5].rowTop, 28 + 3 * 12);
  EXPECT_EQ(song->tracks[5].rowHeight, 12);
  EXPECT_EQ(song->tracks[5].rowPatternLeft, 150);
  EXPECT_EQ(song->tracks[5].rowLeft, 0);
  EXPECT_EQ(song->tracks[1].rowTop, 777);  // above the first shown: untouched
  EXPECT_EQ(song->tracks[20].rowTop, 0);   // not in use
}

}  // namespace
}  // namespace tessera

#include "views/track_ruler.h"

#include <gtest/gtest.h>

#include "model/conductor.h"
#include "model/patterns.h"
#include "model/song.h"
#include "model/tracks.h"

namespace tessera {
namespace {

constexpr int kCharWidth = 6;  // a whole note is 3 pixels per zoom step

// 4/4 from the start, 3/4 from tick 1536, 3/8 from tick 2300 (first at the bar line after it).
std::unique_ptr<Song> SongWithSignatureChanges() {
  auto song = MakeSong();
  ConductorList& sigs = song->conductor.timeSig;
  sigs.times[1] = 1536;
  sigs.values[1] = 2;
  sigs.times[2] = 2300;
  sigs.values[2] = 17;
  song->conductor.conductorOn = true;
  return song;
}

void AddPatternEnding(Song& song, int32_t end) {
  SetRecordTrack(song, 0);
  int16_t created = -1;
  uint8_t* block = NewPattern(song, 4, 0, end, false, &created);
  ASSERT_NE(block, nullptr);
  block[0] = block[1] = block[2] = 0;
  block[3] = 0xFC;
}

TEST(TrackRulerTest, AWholeNoteIsHalfACharacterPerZoomStep) {
  auto song = MakeSong();
  TrackScale scale = MakeTrackScale(*song, kCharWidth, 8);
  EXPECT_EQ(scale.wholeNote, 24);
  EXPECT_EQ(TicksToPixels(768, scale), 24);
  EXPECT_EQ(TicksToPixels(100, scale), 100 * 256 * 24 / 768 / 256);
  EXPECT_EQ(TicksToPixels(-768, scale), -24);
  EXPECT_EQ(PixelsToTicks(24, scale), 768);
  EXPECT_EQ(MakeTrackScale(*song, 1, 3).wholeNote, 3);  // never below one pixel per step
}

TEST(TrackRulerTest, LongSongsAtHighZoomDoNotOverflowTheScale) {
  auto song = MakeSong();
  TrackScale scale = MakeTrackScale(*song, kCharWidth, 32);
  // 2,000,000 x 256 x 96 passes 32 bits; the pixels are still right.
  EXPECT_EQ(TicksToPixels(2'000'000, scale), 250'000);
  EXPECT_EQ(TicksToPixels(int64_t(kConductorEnd), scale), int64_t(kConductorEnd) * 96 / 768);
}

TEST(TrackRulerTest, TheZoomRisesUntilNoBarIsNarrowerThanTwoPixels) {
  auto song = MakeSong();
  EXPECT_EQ(ZoomForReadableBars(*song, kCharWidth, 1), 1);  // 4/4: 3 pixels
  song->settings.timeSig = 30;                              // 1/16: 3 x zoom / 16 pixels
  EXPECT_EQ(ZoomForReadableBars(*song, kCharWidth, 1), 11);
  EXPECT_EQ(ZoomForReadableBars(*song, kCharWidth, 20), 20);
  song->settings.timeSig = 3;
  song->conductor.timeSig.times[1] = 768;
  song->conductor.timeSig.values[1] = 30;
  EXPECT_EQ(ZoomForReadableBars(*song, kCharWidth, 1), 1);  // the map is not in force
  song->conductor.conductorOn = true;
  EXPECT_EQ(ZoomForReadableBars(*song, kCharWidth, 1), 11);
  EXPECT_EQ(ZoomForReadableBars(*song, 0, 1), 32);  // no width to measure: as far as it goes
}

TEST(TrackRulerTest, TheSongZoomDefaultsAndStaysInRange) {
  auto song = MakeSong();
  song->settings.trackZoom = 0;
  EXPECT_EQ(TrackZoom(*song), kDefaultTrackZoom);
  song->settings.trackZoom = 200;
  EXPECT_EQ(TrackZoom(*song), kMaxTrackZoom);
  song->settings.trackZoom = 5;
  EXPECT_EQ(TrackZoom(*song), 5);
}

TEST(TrackRulerTest, TheBarWalkerFindsTheBarsThatBarToTicksFinds) {
  auto song = SongWithSignatureChanges();
  for (int32_t first : {1, 3, 4, 7}) {
    BarWalker walker(*song, first);
    for (int32_t bar = first; bar < first + 12; ++bar, walker.Next()) {
      BarStart want = BarToTicks(*song, bar);
      ASSERT_EQ(walker.Bar(), bar);
      EXPECT_EQ(walker.Tick(), want.tick) << "bar " << bar;
      EXPECT_EQ(walker.Length(), want.barLength) << "bar " << bar;
    }
  }
}

TEST(TrackRulerTest, RulerMarksStandOnTheBarLinesAndNumberEveryFourthBar) {
  auto song = SongWithSignatureChanges();
  TrackScale scale = MakeTrackScale(*song, kCharWidth, 8);
  std::vector<RulerMark> marks;
  BarRulerMarks(*song, scale, 1, 100, 300, kCharWidth, marks);
  ASSERT_FALSE(marks.empty());
  for (const RulerMark& m : marks) {
    EXPECT_EQ(m.x, 100 + TicksToPixels(BarToTicks(*song, m.bar).tick, scale)) << m.bar;
    EXPECT_EQ(m.full, (m.bar - 1) % 4 == 0) << m.bar;
    EXPECT_LE(m.x, 400);
  }
  EXPECT_EQ(marks.front().bar, 1);
  EXPECT_GT(TicksToPixels(BarToTicks(*song, marks.back().bar + 1).tick, scale), 300);

  BarRulerMarks(*song, scale, 5, 100, 300, kCharWidth, marks);
  EXPECT_EQ(marks.front().bar, 5);
  EXPECT_EQ(marks.front().x, 100);
  EXPECT_TRUE(marks.front().full);
}

TEST(TrackRulerTest, NarrowBarsAreNumberedEveryEighthOrSixteenthBar) {
  auto song = MakeSong();
  struct Case {
    int timeSig, zoom, step;
  };
  const Case cases[] = {
      {3, 2, 4},   // 6 pixels: a character
      {3, 1, 8},   // 3 pixels: below a character
      {1, 1, 16},  // 2/4, 1 pixel: below half a character
  };
  for (const Case& c : cases) {
    song->settings.timeSig = int16_t(c.timeSig);
    RebuildBarLengths(*song);
    std::vector<RulerMark> marks;
    BarRulerMarks(*song, MakeTrackScale(*song, kCharWidth, c.zoom), 1, 0, 200, kCharWidth, marks);
    ASSERT_GT(marks.size(), size_t(2 * c.step));
    for (const RulerMark& m : marks)
      EXPECT_EQ(m.full, (m.bar - 1) % c.step == 0) << c.timeSig << " bar " << m.bar;
  }
}

TEST(TrackRulerTest, TheHorizontalRangeReachesPastTheLaterOfSongEndAndPosition) {
  auto song = MakeSong();
  AddPatternEnding(*song, 768);                                         // a song of one bar
  TrackScale scale = MakeTrackScale(*song, kCharWidth, kMaxTrackZoom);  // 96 pixels a bar
  struct Case {
    int first;
    int32_t position;
    int visible, total;
  };
  const Case cases[] = {
      {0, 0, 10, 12},        // 10 bars + 1 + bar index 1 of the song end
      {2, 0, 10, 13},        // the last position shown: one more
      {0, 768 * 5, 10, 16},  // the song position lies later
      {12, 0, 10, 23},       // paged past the end: the range keeps the view
  };
  for (const Case& c : cases) {
    HorizontalRange r = TrackHorizontalRange(*song, scale, c.first, 965, c.position);
    EXPECT_EQ(r.visible, c.visible) << c.first;
    EXPECT_EQ(r.total, c.total) << c.first;
  }
  // At least one screen beyond the end of a one-bar song at the highest zoom.
  HorizontalRange r = TrackHorizontalRange(*song, scale, 0, 965, 0);
  EXPECT_GE(r.total - r.visible, 2);
  EXPECT_EQ(SongEnd(*song), 768);
  EXPECT_EQ(BarsThatFit(*song, scale, 0, 50), 1);
}

TEST(TrackRulerTest, ViewStartAndMarkersFollowTheFirstBarShown) {
  auto song = SongWithSignatureChanges();
  TrackScale scale = MakeTrackScale(*song, kCharWidth, 8);
  int32_t viewStart = ViewStartTick(*song, 3);
  EXPECT_EQ(viewStart, BarToTicks(*song, 4).tick);
  EXPECT_EQ(MarkerX(viewStart, viewStart, 120, scale), 120);
  EXPECT_EQ(MarkerX(viewStart + 768, viewStart, 120, scale), 144);
  EXPECT_EQ(MarkerX(viewStart - 1, viewStart, 120, scale), kOffArea);
}

TEST(TrackRulerTest, ZoomToFitPicksTheLargestZoomThatShowsTheWholeLength) {
  auto song = MakeSong();
  EXPECT_EQ(ZoomToFit(*song, 768 * 20, 600, kCharWidth), 10);  // 20 bars of 3 x zoom pixels
  EXPECT_EQ(ZoomToFit(*song, 0, 600, kCharWidth), kMaxTrackZoom);
  EXPECT_EQ(ZoomToFit(*song, 768 * 5000, 600, kCharWidth), 1);
  song->settings.timeSig = 30;
  RebuildBarLengths(*song);
  EXPECT_EQ(ZoomToFit(*song, 48 * 5000, 600, kCharWidth), 11);  // but never unreadable bars
}

}  // namespace
}  // namespace tessera

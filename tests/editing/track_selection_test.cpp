/*
 * Checks how a pointer position becomes a pattern or track, how presses and select-all change the
 * selection, and how the current track moves. Each test builds patterns in a new song, calls the
 * selection functions directly and reads the result back from the song. The selection is held in
 * more than one place: the list in `selection.selectedPatterns`, a `selected` flag on each
 * pattern, and `currentPattern`. The tests compare these after a change, because they have to
 * agree.
 */
#include "editing/track_selection.h"

#include <gtest/gtest.h>

#include "model/patterns.h"
#include "model/song.h"
#include "model/tracks.h"

namespace tessera::editing {
namespace {

class TrackSelectionTest : public ::testing::Test {
 protected:
  // A pattern whose stored box is the given rectangle, as the window drew it.
  int16_t Place(int16_t track, int32_t start, std::array<int16_t, 4> box) {
    // `NewPattern` is given no track, so the record track has to be set first to decide where the
    // pattern goes. It stays on that track afterwards.
    SetRecordTrack(*song_, track);
    int16_t created = -1;
    uint8_t* block = NewPattern(*song_, 4, start, start + 768, false, &created);
    if (!block) return -1;
    block[0] = block[1] = block[2] = 0;
    block[3] = 0xFC;
    song_->patterns[size_t(created)].box = box;
    return created;
  }
  std::vector<int16_t> Selected() const {
    std::vector<int16_t> list;
    // Negative entries are empty slots. The others keep their stored order, so the comparisons
    // check order as well as membership.
    for (int16_t p : song_->selection.selectedPatterns)
      if (p >= 0) list.push_back(p);
    return list;
  }
  std::unique_ptr<Song> song_ = MakeSong();
};

TEST_F(TrackSelectionTest, ThePatternUnderThePointerIsTheLaterOfOverlappingBoxes) {
  int16_t first = Place(0, 0, {100, 30, 200, 40});
  int16_t second = Place(0, 384, {150, 30, 250, 40});
  Place(1, 0, {100, 42, 200, 52});
  // Boxes are left, top, right, bottom. At x 160 both of the first two boxes match and the later
  // one wins; at x 200 the first has already ended, because its right edge is exclusive.
  EXPECT_EQ(PatternAtPoint(*song_, 0, 120, 35), first);
  EXPECT_EQ(PatternAtPoint(*song_, 0, 160, 35), second);
  EXPECT_EQ(PatternAtPoint(*song_, 0, 200, 35), second);
  EXPECT_EQ(PatternAtPoint(*song_, 0, 250, 35), -1);  // right and bottom lie outside
  EXPECT_EQ(PatternAtPoint(*song_, 0, 120, 40), -1);
  EXPECT_EQ(PatternAtPoint(*song_, 0, 120, 41), -1);
}

TEST_F(TrackSelectionTest, BoxesLeftAboveTheFirstTrackShownAreNotHit) {
  // Track 0 was drawn on the first row before the view scrolled down by one.
  Place(0, 0, {100, 30, 200, 40});
  int16_t shown = Place(1, 0, {100, 30, 140, 40});
  // With track 1 as the first shown, x 160 lies only in the old box of track 0 (100 to 200), so
  // the answer is -1, not that pattern.
  EXPECT_EQ(PatternAtPoint(*song_, 1, 120, 35), shown);
  EXPECT_EQ(PatternAtPoint(*song_, 1, 160, 35), -1);
}

TEST_F(TrackSelectionTest, TheTrackUnderThePointerIsFoundFromItsStoredRow) {
  for (int16_t t = 0; t < 16; ++t) {
    // Track 2 starts at y 30, track 3 covers 42 to 53 and track 4 starts at 54. Track 15, the last
    // one placed, ends before 198.
    song_->tracks[size_t(t)].rowTop = int16_t(30 + (t - 2) * 12);
    song_->tracks[size_t(t)].rowHeight = 12;
  }
  EXPECT_EQ(TrackAtRow(*song_, 2, 30), 2);
  EXPECT_EQ(TrackAtRow(*song_, 2, 53), 3);
  EXPECT_EQ(TrackAtRow(*song_, 2, 54), 4);
  EXPECT_EQ(TrackAtRow(*song_, 2, 18), -1);            // track 1, above the first shown
  EXPECT_EQ(TrackAtRow(*song_, 2, 30 + 14 * 12), -1);  // below the last track in use
}

TEST_F(TrackSelectionTest, ShiftSelectsInPatternIndexOrderNotClickOrder) {
  int16_t a = Place(0, 0, {});
  int16_t b = Place(1, 0, {});
  int16_t c = Place(2, 0, {});
  for (int16_t p : {c, a, b}) EXPECT_TRUE(PressOnArrangement(*song_, p, true));
  EXPECT_EQ(Selected(), (std::vector<int16_t>{a, b, c}));
  // The current pattern is the first in the list, not the last one pressed, so it passes to b once
  // a is taken out.
  EXPECT_EQ(song_->selection.currentPattern, a);
  // Shift on a selected pattern takes it out again.
  PressOnArrangement(*song_, a, true);
  EXPECT_EQ(Selected(), (std::vector<int16_t>{b, c}));
  EXPECT_EQ(song_->patterns[size_t(a)].selected, 0);
  EXPECT_EQ(song_->selection.currentPattern, b);
}

TEST_F(TrackSelectionTest, APlainPressSelectsAloneButKeepsASelectionItIsPartOf) {
  int16_t a = Place(0, 0, {});
  int16_t b = Place(1, 0, {});
  int16_t c = Place(2, 0, {});
  SelectPattern(*song_, a, true);
  SelectPattern(*song_, b, true);
  // The result tells whether the selection changed, so it is false here and also for a press on
  // empty space with nothing selected.
  EXPECT_FALSE(PressOnArrangement(*song_, b, false));  // the start of a drag of both
  EXPECT_EQ(Selected(), (std::vector<int16_t>{a, b}));
  EXPECT_TRUE(PressOnArrangement(*song_, c, false));
  EXPECT_EQ(Selected(), std::vector<int16_t>{c});
  EXPECT_EQ(song_->patterns[size_t(a)].selected + song_->patterns[size_t(b)].selected, 0);
  EXPECT_TRUE(PressOnArrangement(*song_, -1, false));  // empty space
  EXPECT_TRUE(Selected().empty());
  EXPECT_EQ(song_->selection.currentPattern, -1);
  EXPECT_FALSE(PressOnArrangement(*song_, -1, false));
}

TEST_F(TrackSelectionTest, NothingChangesWhileAPatternIsOpenInAnEditor) {
  int16_t a = Place(0, 0, {});
  int16_t b = Place(1, 0, {});
  SelectPattern(*song_, a, false);
  // An open pattern blocks both kinds of press: the one on another pattern and the one on empty
  // space that would otherwise clear the selection.
  song_->selection.openPattern = a;
  EXPECT_FALSE(PressOnArrangement(*song_, b, false));
  EXPECT_FALSE(PressOnArrangement(*song_, -1, false));
  EXPECT_EQ(Selected(), std::vector<int16_t>{a});
}

TEST_F(TrackSelectionTest, MakeCurrentTrackMovesTheMarkAndTellsWhereItWas) {
  SetCurrentTrack(*song_, 0);
  EXPECT_EQ(MakeCurrentTrack(*song_, 5), 0);
  EXPECT_EQ(song_->selection.currentTrack, 5);
  EXPECT_EQ(song_->tracks[5].current, 1);
  EXPECT_EQ(song_->tracks[0].current, 0);
  // When the track is already current, the returned previous track is that same track.
  EXPECT_EQ(MakeCurrentTrack(*song_, 5), 5);
}

}  // namespace
}  // namespace tessera::editing

namespace tessera::editing {
namespace {

TEST_F(TrackSelectionTest, SelectAllTakesEveryPatternOnAUsedTrackInIndexOrder) {
  // The pattern on track 2 is made first, so index order differs from both track order and start
  // time.
  int16_t a = Place(2, 0, {0, 0, 10, 10});
  int16_t b = Place(0, 768, {0, 0, 10, 10});
  int16_t c = Place(1, 0, {0, 0, 10, 10});
  // A record in use that lies on no used track is left out.
  song_->tracks[1].inUse = 0;
  SelectAllPatterns(*song_);
  EXPECT_EQ(Selected(), (std::vector<int16_t>{a, b}));
  EXPECT_EQ(song_->selection.currentPattern, a);
  EXPECT_FALSE(song_->patterns[size_t(c)].selected);
  // Again after a partial selection: the same list, nothing doubled.
  DeselectAllPatterns(*song_);
  // Starting with only b selected shows that the list is put in index order, not extended behind
  // b.
  SelectPattern(*song_, b, false);
  SelectAllPatterns(*song_);
  EXPECT_EQ(Selected(), (std::vector<int16_t>{a, b}));
}

}  // namespace
}  // namespace tessera::editing

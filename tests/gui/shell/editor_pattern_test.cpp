/*
 * Checks which pattern an editor would show, given what is selected in a song. Each test builds
 * patterns on a new song, sets the selection or the current track and calls
 * ChoosePatternForEditor. That call returns a pattern index or -1 and also changes the selection,
 * so the tests look at both the result and the song.
 */
#include "shell/editor_pattern.h"

#include <gtest/gtest.h>

#include "model/patterns.h"
#include "model/song.h"
#include "model/tracks.h"
#include "support/event_bytes.h"

namespace tessera {
namespace {

class EditorPatternTest : public ::testing::Test {
 protected:
  // NewPattern is given no track, so the record track has to be set first. The end event at 48
  // matches the length passed to it.
  int16_t Add(int16_t track, int32_t start) {
    SetRecordTrack(*song, track);
    test::Bytes events = test::End(48);
    int16_t created = -1;
    uint8_t* block = NewPattern(*song, uint32_t(events.size()), start, start + 48, false, &created);
    std::copy(events.begin(), events.end(), block);
    return created;
  }
  std::unique_ptr<Song> song = MakeSong();
};

TEST_F(EditorPatternTest, OfSeveralSelectedTheEarliestStaysAndBecomesCurrent) {
  struct Case {
    const char* why;
    std::vector<std::pair<int16_t, int32_t>> patterns;  // track, start, in selection order
    // Index into patterns, not a pattern number; made turns it into one.
    size_t chosen;
  };
  const Case cases[] = {
      {"smallest start", {{0, 768}, {4, 96}, {1, 192}}, 1},
      {"equal starts: the smaller track", {{3, 96}, {1, 96}, {2, 96}}, 1},
      {"equal in both: the earlier in the list", {{2, 0}, {2, 0}}, 0},
  };
  for (const Case& c : cases) {
    // A new song for each case, so patterns selected in an earlier one cannot take part.
    song = MakeSong();
    std::vector<int16_t> made;
    for (auto [track, start] : c.patterns) made.push_back(Add(track, start));
    for (int16_t p : made) SelectPattern(*song, p);
    std::vector<int16_t> deselected;
    int16_t chosen = ChoosePatternForEditor(*song, &deselected);
    EXPECT_EQ(chosen, made[c.chosen]) << c.why;
    EXPECT_EQ(song->selection.currentPattern, chosen) << c.why;
    EXPECT_EQ(ListLength(song->selection.selectedPatterns), 1) << c.why;
    EXPECT_EQ(deselected.size(), made.size() - 1) << c.why;
    for (int16_t p : made)
      EXPECT_EQ(song->patterns[size_t(p)].selected, p == chosen ? 1 : 0) << c.why;
  }
}

TEST_F(EditorPatternTest, WithNothingSelectedTheCurrentTracksFirstPatternIsChosen) {
  // The later pattern is created first, so creation order alone would give the wrong answer.
  int16_t second = Add(2, 384);
  int16_t first = Add(2, 0);
  (void)second;
  ClearPatternSelection(*song);
  SetCurrentTrack(*song, 2);
  EXPECT_EQ(ChoosePatternForEditor(*song), first);
  EXPECT_EQ(song->patterns[size_t(first)].selected, 1);
}

TEST_F(EditorPatternTest, NoPatternWhenTheTrackIsEmptyOrNoneIsCurrent) {
  // Track 0 has a pattern, so -1 cannot simply mean an empty song.
  Add(0, 0);
  ClearPatternSelection(*song);
  SetCurrentTrack(*song, 6);
  EXPECT_EQ(ChoosePatternForEditor(*song), -1);
  SetCurrentTrack(*song, -1);
  EXPECT_EQ(ChoosePatternForEditor(*song), -1);
  EXPECT_EQ(ListLength(song->selection.selectedPatterns), 0);
}

}  // namespace
}  // namespace tessera

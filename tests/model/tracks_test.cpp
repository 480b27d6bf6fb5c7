/*
 * Checks what MakeSong hands out: tracks in use, channels, default names, and the first track
 * selected as both current and record track.
 */
#include "model/tracks.h"

#include <gtest/gtest.h>

#include "model/patterns.h"
#include "model/song.h"
#include "support/test_support.h"

namespace tessera {
namespace {

TEST(NewSong, SixteenTracksOnChannelsOneToSixteen) {
  auto song = MakeSong();
  for (int i = 0; i < kTrackCount; ++i) {
    const TrackRecord& t = song->tracks[i];
    EXPECT_EQ(t.inUse, i < 16 ? 1 : 0) << i;
    // Channels repeat every 17 slots, 1 to 16 and then 0, so index 16 gets 0 and index 17 starts
    // again at 1.
    EXPECT_EQ(t.channel, i % 17 == 16 ? 0 : (i % 17) + 1) << i;
    EXPECT_EQ(NameText(t.name), "Track " + std::to_string(i + 1));
    EXPECT_EQ(t.patterns[0], -1);
  }
  EXPECT_EQ(song->tracks[16].channel, 0);
  EXPECT_EQ(song->tracks[17].channel, 1);
  EXPECT_EQ(song->selection.currentTrack, 0);
  EXPECT_EQ(song->selection.recordTrack, 0);
  EXPECT_EQ(song->tracks[0].record, 1);
  EXPECT_EQ(song->tracks[0].current, 1);
  EXPECT_EQ(CountUsedTracks(*song), 16);
  EXPECT_EQ(HighestUsedTrack(*song), 15);
}

}  // namespace
}  // namespace tessera

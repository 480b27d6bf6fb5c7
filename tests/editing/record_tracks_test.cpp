/*
 * Checks that the selection's recording track, channel and port follow the track set to record,
 * and that edits to other tracks leave them alone. BracketWatch samples a value as a track bracket
 * opens and closes; the old value at the start and the new one at the end show that the change
 * happens inside it, with the lock held at the end.
 */
#include "editing/record_tracks.h"

#include <gtest/gtest.h>

#include "model/song.h"
#include "model/tracks.h"
#include "support/bracket_watch.h"

namespace tessera::editing {
namespace {

TEST(RecordTracksTest, AChosenPortGoesToTheTrackAndTheRecordPortFollowsOnTheRecordTrack) {
  auto song = MakeSong();
  SetRecordTrack(*song, 2);
  AssignTrackPort(*song, 5, 3);
  EXPECT_EQ(song->tracks[5].port, 3);
  EXPECT_EQ(song->selection.recordPort, 0);
  AssignTrackPort(*song, 2, 4);
  EXPECT_EQ(song->tracks[2].port, 4);
  EXPECT_EQ(song->selection.recordPort, 4);
  // Ports run from 0 to kPortCount - 1; this call and the one for track -1 must change nothing, so
  // port 4 stays.
  AssignTrackPort(*song, 2, kPortCount);  // no such port
  AssignTrackPort(*song, -1, 1);
  EXPECT_EQ(song->tracks[2].port, 4);
}

TEST(RecordTracksTest, ThePortChangeOfTheRecordTrackIsMadeInsideTheTrackBracket) {
  auto song = MakeSong();
  SetRecordTrack(*song, 2);
  test::BracketWatch watch(*song, [&] { return int(song->selection.recordPort); });
  AssignTrackPort(*song, 2, 4);
  EXPECT_EQ(watch.tracks, std::vector<int16_t>{2});
  EXPECT_EQ(watch.atBegin, std::vector<int>{0});
  EXPECT_EQ(watch.atEnd, std::vector<int>{4});
  EXPECT_EQ(watch.lockedAtEnd, std::vector<bool>{true});
}

TEST(RecordTracksTest, OnlyTheFirstRecordingTrackKeepsItsFlagInsideTheBracket) {
  struct Case {
    std::vector<int16_t> recording;
    int16_t kept;
    std::vector<int16_t> cleared;
  };
  const Case cases[] = {
      {{2, 5, 7}, 2, {5, 7}},
      {{9}, 9, {}},
      {{}, -1, {}},
  };
  for (const Case& c : cases) {
    auto song = MakeSong();
    SetRecordTrack(*song, -1);
    // Flags are set directly, leaving selection.recordTrack at -1, so KeepFirstRecordTrack has to
    // find the track and select it by itself.
    for (int16_t t : c.recording) song->tracks[size_t(t)].record = 1;
    auto flags = [&] {
      int n = 0;
      for (const TrackRecord& t : song->tracks) n += t.record;
      return n;
    };
    test::BracketWatch watch(*song, flags);
    EXPECT_EQ(KeepFirstRecordTrack(*song), c.cleared);
    EXPECT_EQ(song->selection.recordTrack, c.kept);
    EXPECT_EQ(flags(), c.kept >= 0 ? 1 : 0);
    if (c.kept < 0) continue;  // no track to announce
    // Tracks count channels from 1, the selection from 0.
    EXPECT_EQ(song->selection.recordChannel, song->tracks[size_t(c.kept)].channel - 1);
    EXPECT_EQ(watch.atBegin, std::vector<int>{int(c.recording.size())}) << "flags still set";
    EXPECT_EQ(watch.atEnd, std::vector<int>{1}) << "cleared before the bracket ends";
    EXPECT_EQ(watch.lockedAtEnd, std::vector<bool>{true});
  }
}

TEST(RecordTracksTest, OnlyTheRecordTracksSettingsBecomeTheRecordingChannelAndPort) {
  auto song = MakeSong();
  // Channel 5 must be set before SetRecordTrack, which copies it as 4. The later direct writes
  // leave the selection stale until FollowRecordTrack runs.
  song->tracks[2].channel = 5;
  SetRecordTrack(*song, 2);
  song->tracks[2].channel = 11;
  song->tracks[2].port = 3;
  song->tracks[6].channel = 1;
  song->tracks[6].port = 7;
  test::BracketWatch watch(*song, [&] { return int(song->selection.recordChannel); });
  FollowRecordTrack(*song, 6);  // not the record track
  FollowRecordTrack(*song, -1);
  FollowRecordTrack(*song, kTrackCount);
  EXPECT_TRUE(watch.tracks.empty());
  EXPECT_EQ(song->selection.recordChannel, 4);
  FollowRecordTrack(*song, 2);
  EXPECT_EQ(song->selection.recordChannel, 10);
  EXPECT_EQ(song->selection.recordPort, 3);
  // One entry only: the three ignored calls opened no bracket.
  EXPECT_EQ(watch.atBegin, std::vector<int>{4});
  EXPECT_EQ(watch.atEnd, std::vector<int>{10});
  EXPECT_EQ(watch.lockedAtEnd, std::vector<bool>{true});
  // A channel of 0 keeps each event's own channel: the recorder takes any.
  song->tracks[2].channel = 0;
  FollowRecordTrack(*song, 2);
  EXPECT_EQ(song->selection.recordChannel, 255);
}

}  // namespace
}  // namespace tessera::editing

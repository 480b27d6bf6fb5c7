/*
 * Checks the bracket around changes to data the player reads: begin takes a lock, end makes the
 * player find its place again and releases it. Fake hooks log what the player is told, and a
 * second thread probes whether the lock is held. Begin and end calls must be paired, and nested or
 * batched ones act only when the outermost one ends.
 */
#include "model/play_change.h"

#include <gtest/gtest.h>

#include <thread>

#include "model/patterns.h"
#include "model/song.h"
#include "model/tracks.h"

namespace tessera {
namespace {

struct PlayerLog {
  std::vector<int> invalidated, refound;
  int conductorRefinds = 0;
};

class PlayChangeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The hooks read the fixture's members when called, so a test can change playing after this.
    auto& hooks = song->playChange.hooks;
    hooks.isPlaying = [this] { return playing; };
    hooks.invalidateTrack = [this](int16_t t) { log.invalidated.push_back(t); };
    hooks.refindTrack = [this](int16_t t) { log.refound.push_back(t); };
    hooks.refindConductor = [this] { ++log.conductorRefinds; };
  }
  // Nested begins on the test thread do not block, so only another thread can tell whether the
  // lock is held. A lock won by the probe is released on that same thread, and the join makes
  // taken ready to read.
  bool LockTakenElsewhere() {
    bool taken = false;
    std::thread([&] {
      taken = !song->playChange.lock.TryLock();
      if (!taken) song->playChange.lock.Unlock();
    }).join();
    return taken;
  }

  std::unique_ptr<Song> song = MakeSong();
  PlayerLog log;
  bool playing = true;
};

TEST_F(PlayChangeTest, TrackChangeHoldsTheLockAndRefindsWhilePlaying) {
  BeginTrackChange(*song, 5);
  EXPECT_TRUE(LockTakenElsewhere());
  EXPECT_EQ(song->playChange.playSyncTrack, 5);
  EndTrackChange(*song);
  EXPECT_FALSE(LockTakenElsewhere());
  EXPECT_EQ(log.invalidated, std::vector<int>{5});
  EXPECT_EQ(log.refound, std::vector<int>{5});
  EXPECT_EQ(song->playChange.playSyncTrack, -1);
}

// playing is cleared before the change begins, so the end finds a stopped player.
TEST_F(PlayChangeTest, StoppedSequencerIsNotAskedToRefind) {
  playing = false;
  BeginTrackChange(*song, 2);
  EndTrackChange(*song);
  EXPECT_TRUE(log.refound.empty());
}

// The inner end must keep the lock, and the inner track 2 is never refound.
TEST_F(PlayChangeTest, NestedChangeKeepsTheFirstTrack) {
  BeginTrackChange(*song, 1);
  BeginTrackChange(*song, 2);
  EndTrackChange(*song);
  EXPECT_TRUE(LockTakenElsewhere());
  EndTrackChange(*song);
  EXPECT_FALSE(LockTakenElsewhere());
  EXPECT_EQ(log.refound, std::vector<int>{1});
}

TEST_F(PlayChangeTest, BatchRefindsEveryUsedTrackOnce) {
  // A new song uses tracks 0 to 15, so marking 40 gives 17 expected refinds in rising order.
  song->tracks[40].inUse = 1;
  BeginBatchChange(*song);
  BeginTrackChange(*song, 3);  // suspended by the batch
  EndTrackChange(*song);
  EXPECT_TRUE(log.refound.empty());
  EXPECT_TRUE(LockTakenElsewhere());
  EndBatchChange(*song);
  std::vector<int> expected;
  for (int t = 0; t < 16; ++t) expected.push_back(t);
  expected.push_back(40);
  EXPECT_EQ(log.refound, expected);
  EXPECT_FALSE(LockTakenElsewhere());
}

TEST_F(PlayChangeTest, ConductorChangeRefindsTheTempoPosition) {
  BeginConductorChange(*song);
  EXPECT_TRUE(LockTakenElsewhere());
  EndConductorChange(*song);
  EXPECT_EQ(log.conductorRefinds, 1);
  EXPECT_FALSE(LockTakenElsewhere());
}

TEST_F(PlayChangeTest, PatternOperationsAnnounceTheirTrack) {
  SetRecordTrack(*song, 7);
  int16_t p = -1;
  ASSERT_NE(NewPattern(*song, 4, 0, 10, false, &p), nullptr);
  EXPECT_EQ(log.refound, std::vector<int>{7});
  DeletePattern(*song, p);
  // Creation and deletion add one entry each; choosing the record track adds none.
  EXPECT_EQ(log.refound, (std::vector<int>{7, 7}));
  EXPECT_FALSE(LockTakenElsewhere());
}

}  // namespace
}  // namespace tessera

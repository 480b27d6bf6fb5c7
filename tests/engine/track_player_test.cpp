/*
 * Builds patterns event by event, plays them through the scheduler one tick at a time and compares
 * what reaches the capturing MIDI backend with the messages and song positions expected. Tests
 * fill in the rig's song, then call Play(), which locates first and tags new captures with the
 * engine's position after each tick. NoteTicks() narrows that list where timing alone matters.
 * Because whole lists are compared, the order of messages within one tick counts as well. A few
 * tests also read what playing leaves behind in the engine: the activity count, the mixer ring and
 * the number of active overlaps.
 */
#include "engine/track_player.h"

#include <gtest/gtest.h>

#include "engine/host/midi.h"
#include "engine/scheduler.h"
#include "engine_fixture.h"
#include "model/patterns.h"
#include "model/tracks.h"

namespace tessera::engine {
namespace {

using host::PackShort;
using test::Event;
using test::NoteEvent;

// One captured message with the song position read after the tick that sent it. The defaulted
// equality lets whole vectors be compared, so a message that is extra, missing or out of order
// fails the test.
struct Heard {
  int32_t tick;
  uint32_t packed;
  bool operator==(const Heard&) const = default;
};
// Prints the message in hexadecimal so that a failure shows the status byte, which sits in the low
// byte. The stream is set back to decimal for what is printed next.
std::ostream& operator<<(std::ostream& os, const Heard& h) {
  return os << "{" << h.tick << ", " << std::hex << h.packed << std::dec << "}";
}

class TrackPlayerTest : public ::testing::Test {
 protected:
  // Plays from `from` for `ticks` ticks and lists what was sent at each tick
  // (note-offs left out unless asked for).
  std::vector<Heard> Play(int32_t from, int ticks, bool withOffs = false) {
    // Locating first lets a test call Play() more than once, each run starting afresh at its own
    // position.
    rig.Locate(from);
    std::vector<Heard> heard;
    for (int i = 0; i < ticks; ++i) {
      // The capture list keeps growing, so the count taken before the tick separates this tick's
      // messages from earlier ones.
      size_t before = rig.backend->CaptureCount();
      rig.Tick();
      for (size_t k = before; k < rig.backend->CaptureCount(); ++k) {
        const auto& m = rig.backend->Captured(k);
        // A note-on with velocity 0 is a note-off. A message with status 0x80 would not be caught
        // by this check and would be listed.
        bool off = (m.Status() & 0xF0) == 0x90 && m.Data2() == 0;
        if (!off || withOffs) heard.push_back({e.pos.songPosition, m.packed});
      }
    }
    return heard;
  }
  // Keeps messages with status 0x90 on whatever channel, so program changes and controllers drop
  // out. Note-offs would be counted too if the list came from Play() with withOffs set.
  std::vector<int32_t> NoteTicks(const std::vector<Heard>& heard) {
    std::vector<int32_t> ticks;
    for (const Heard& h : heard)
      if ((h.packed & 0xF0) == 0x90) ticks.push_back(h.tick);
    return ticks;
  }

  // The rig must be declared first: members are built in order, and the two references below point
  // into it.
  test::EngineRig rig;
  Engine& e = *rig.engine;
  Song& song = *rig.song;
};

// Channel 3 is sent as 2 in the low half of the status byte, so the note stored as 0x90 leaves as
// 0x92 and the settings go to the same channel.
TEST_F(TrackPlayerTest, APatternStartSendsItsSetValuesBeforeItsFirstEvent) {
  song.tracks[0].channel = 3;
  int16_t p = test::AddPattern(song, 0, 10, 200, NoteEvent(0, 0x90, 60, 90, 10));
  PatternRecord& r = song.patterns[size_t(p)];
  r.bank = 2;
  r.program = 5;
  r.volume = 100;
  r.pan = -64;
  r.reverb = 40;
  r.chorus = 30;
  // The bank must precede the program, since a receiver applies a bank select at the next program
  // change. Pan is stored around 0 and sent with 64 added, so -64 becomes 0.
  std::vector<Heard> expected{{10, PackShort(0xB2, 0, 2)},   {10, PackShort(0xC2, 5)},
                              {10, PackShort(0xB2, 7, 100)}, {10, PackShort(0xB2, 10, 0)},
                              {10, PackShort(0xB2, 91, 40)}, {10, PackShort(0xB2, 93, 30)},
                              {10, PackShort(0x92, 60, 90)}};
  EXPECT_EQ(Play(0, 20), expected);
}

TEST_F(TrackPlayerTest, NoSettingsWhenTheChannelIsKeptOrTheStreamIsMuted) {
  struct Case {
    int16_t trackChannel, patternChannel, patternMute;
    size_t messages;
  };
  // With both channels 0 there is no channel to send settings on, so the note goes alone. Pattern
  // channel 4 adds the program change, making two messages. The muted pattern sends neither.
  const Case cases[] = {{0, 0, 0, 1}, {0, 4, 0, 2}, {2, 0, 1, 0}};
  for (const Case& c : cases) {
    rig.backend->ClearCapture();
    song.tracks[0].channel = c.trackChannel;
    // Takes the previous case's pattern off the track, which would otherwise play along and spoil
    // the count.
    song.tracks[0].patterns.fill(-1);
    int16_t p = test::AddPattern(song, 0, 0, 100, NoteEvent(0, 0x95, 60));
    song.patterns[size_t(p)].program = 7;
    song.patterns[size_t(p)].channel = c.patternChannel;
    song.patterns[size_t(p)].mute = c.patternMute;
    EXPECT_EQ(Play(0, 5).size(), c.messages) << c.trackChannel << "/" << c.patternChannel;
  }
}

// The end tick itself still plays: with a length of 100 the event at 100 is heard and the one at
// 101 is not.
TEST_F(TrackPlayerTest, EventsPastThePatternEndDoNotPlay) {
  song.tracks[0].channel = 1;
  test::AddPattern(
      song, 0, 0, 100,
      test::Cat({NoteEvent(50, 0x90, 60), NoteEvent(100, 0x90, 61), NoteEvent(101, 0x90, 62)}));
  EXPECT_EQ(NoteTicks(Play(0, 300)), (std::vector<int32_t>{50, 100}));
}

// The adjustments add up with the pattern start and the event's own time: 100 + 10 - 5 + 20 = 125.
TEST_F(TrackPlayerTest, TrackAndPatternTimeAdjustsMoveEveryEvent) {
  song.tracks[0].channel = 1;
  song.tracks[0].timeAdjust = 10;
  int16_t p = test::AddPattern(song, 0, 100, 400, NoteEvent(20, 0x90, 60));
  song.patterns[size_t(p)].timeAdjust = -5;
  EXPECT_EQ(NoteTicks(Play(0, 300)), (std::vector<int32_t>{125}));
}

// Adjusted starts of -1 and -2 are ticks before the song start, not markers
// for "playing" or "no more entries".
TEST_F(TrackPlayerTest, PatternsAdjustedToStartBeforeTheSongStillPlay) {
  // Track 0 starts at 0 - 2 = -2, so its note at 5 sounds at 3. Track 1 starts at -1, and its note
  // sounds at 4.
  song.tracks[0].channel = 1;
  song.tracks[0].timeAdjust = -2;
  int16_t p = test::AddPattern(song, 0, 0, 400, NoteEvent(5, 0x90, 60));
  song.patterns[size_t(p)].program = 9;
  song.tracks[1].channel = 2;
  song.tracks[1].timeAdjust = -1;
  test::AddPattern(song, 1, 0, 400, NoteEvent(5, 0x91, 61));
  auto heard = Play(0, 10);
  std::vector<Heard> expected{{3, PackShort(0x90, 60, 0x64)}, {4, PackShort(0x91, 61, 0x64)}};
  EXPECT_EQ(heard, expected);  // seeking into them, their settings are not sent
}

// The status byte 0xF0 and the closing 0xF7 belong to the one long message; the bytes are not
// split into short ones.
TEST_F(TrackPlayerTest, SystemExclusiveIsSentWholeAndCountsAsActivity) {
  test::AddPattern(song, 0, 0, 100, Event(3, 0xF0, {0x43, 0x10, 0x4C, 0xF7}));
  Play(0, 10);
  auto sent = rig.Sent();
  ASSERT_EQ(sent.size(), 1u);
  ASSERT_TRUE(sent[0].isLong);
  EXPECT_EQ(rig.backend->LongBytes(sent[0]), (std::vector<uint8_t>{0xF0, 0x43, 0x10, 0x4C, 0xF7}));
  // Taking the activity count also clears it, so the second call finds 0.
  EXPECT_EQ(TakeActivity(e, 0), 1u);
  EXPECT_EQ(TakeActivity(e, 0), 0u);
}

TEST_F(TrackPlayerTest, ControllersReachTheMixerAndNotesDoNot) {
  song.tracks[0].channel = 2;
  test::AddPattern(
      song, 0, 0, 100,
      test::Cat({NoteEvent(0, 0x90, 60), Event(1, 0xB0, {7, 99}), Event(2, 0xB0, {1, 5})}));
  Play(0, 5);
  MixerEntry entry;
  ASSERT_TRUE(PopMixerEntry(e.mixer, entry));
  // The mixer counts channels from 0, so track channel 2 arrives as 1 although the event was
  // stored with status 0xB0. The entry therefore carries the channel after it was mapped.
  EXPECT_EQ(entry.channel, 1);
  EXPECT_EQ(entry.value, 99);
  EXPECT_EQ(entry.control, 0);                  // the volume fader
  EXPECT_FALSE(PopMixerEntry(e.mixer, entry));  // controller 1 matches no control
}

TEST_F(TrackPlayerTest, MixerSwitchAndDrumMutingSilenceNotesOnly) {
  song.tracks[0].channel = 10;
  test::AddPattern(
      song, 0, 0, 100,
      test::Cat({NoteEvent(0, 0x99, 36), NoteEvent(1, 0x99, 38), Event(2, 0xB9, {7, 50})}));
  e.drumMuting = true;
  // Drum muting is indexed by channel from 0 and by key, so this silences key 38 on channel 10.
  // Key 36 and the volume controller remain, two messages in all.
  e.drumMuted[9][38] = true;
  auto heard = Play(0, 5);
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_EQ(heard[0].packed, PackShort(0x99, 36, 0x64));
  // Switching the channel off in the mixer drops key 36 too, but the controller still goes out and
  // keeps the device's settings up to date.
  e.mixerChannelOn[9] = false;
  heard = Play(0, 5);
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].packed & 0xF0, 0xB0u);
}

// An event exactly at the seek position plays, while the one at 100 is passed over. The program
// belongs to the start at 0, which the seek has already passed, so it is not sent.
TEST_F(TrackPlayerTest, SeekingIntoAPatternSkipsEarlierEventsAndItsSettings) {
  song.tracks[0].channel = 1;
  int16_t p = test::AddPattern(
      song, 0, 0, 400,
      test::Cat({NoteEvent(100, 0x90, 60), NoteEvent(150, 0x90, 61), NoteEvent(200, 0x90, 62)}));
  song.patterns[size_t(p)].program = 3;
  auto heard = Play(150, 100);
  std::vector<Heard> expected{{150, PackShort(0x90, 61, 0x64)}, {200, PackShort(0x90, 62, 0x64)}};
  EXPECT_EQ(heard, expected);
}

// The counterpart of the test above: here the seek position equals the pattern start, so the start
// still counts as reached and the program goes out ahead of the note.
TEST_F(TrackPlayerTest, SeekingToAPatternStartSendsItsSettingsOnTheFirstTick) {
  song.tracks[0].channel = 1;
  int16_t p = test::AddPattern(song, 0, 150, 400, NoteEvent(0, 0x90, 61));
  song.patterns[size_t(p)].program = 3;
  auto heard = Play(150, 1);
  std::vector<Heard> expected{{150, PackShort(0xC0, 3)}, {150, PackShort(0x90, 61, 0x64)}};
  EXPECT_EQ(heard, expected);
}

TEST_F(TrackPlayerTest, NextPatternTakenByThePrimaryStreamPlaysItsDueEventsAtOnce) {
  song.tracks[0].channel = 1;
  // A [0, 300) and B [100, 500) overlap; C [120, 800) overlaps both and is
  // taken when A, the primary, reaches its end marker after its tick 250.
  test::AddPattern(song, 0, 0, 300, test::Cat({NoteEvent(0, 0x90, 10), NoteEvent(250, 0x90, 11)}));
  test::AddPattern(song, 0, 100, 500,
                   test::Cat({NoteEvent(0, 0x90, 20), NoteEvent(350, 0x90, 21)}));
  test::AddPattern(song, 0, 120, 800,
                   test::Cat({NoteEvent(10, 0x90, 30), NoteEvent(280, 0x90, 31)}));
  auto heard = Play(0, 500);
  // The first note of C, at 120 + 10 = 130, is overdue when C is taken at 250 and goes out in that
  // same tick, after the last note of A. The rest keep their places: 120 + 280 = 400 and 100 + 350
  // = 450.
  std::vector<Heard> expected{
      {0, PackShort(0x90, 10, 0x64)},   {100, PackShort(0x90, 20, 0x64)},
      {250, PackShort(0x90, 11, 0x64)}, {250, PackShort(0x90, 30, 0x64)},
      {400, PackShort(0x90, 31, 0x64)}, {450, PackShort(0x90, 21, 0x64)},
  };
  EXPECT_EQ(heard, expected);
}

TEST_F(TrackPlayerTest, NextPatternTakenByTheOverlapStreamSkipsWhatIsAlreadyDue) {
  song.tracks[0].channel = 1;
  // A [0, 1000) plays on; B [100, 300) overlaps and ends after its tick 250;
  // C [120, 800) is then taken by the overlap stream: its event at 130 is late.
  test::AddPattern(song, 0, 0, 1000, test::Cat({NoteEvent(0, 0x90, 10), NoteEvent(500, 0x90, 11)}));
  test::AddPattern(song, 0, 100, 300,
                   test::Cat({NoteEvent(0, 0x90, 20), NoteEvent(150, 0x90, 21)}));
  test::AddPattern(song, 0, 120, 800,
                   test::Cat({NoteEvent(10, 0x90, 30), NoteEvent(280, 0x90, 31)}));
  auto heard = Play(0, 600);
  // Nothing is heard for 130, in contrast to the primary stream above. The note of C at 120 + 280
  // = 400 still lies ahead at the takeover and plays on time.
  std::vector<Heard> expected{
      {0, PackShort(0x90, 10, 0x64)},   {100, PackShort(0x90, 20, 0x64)},
      {250, PackShort(0x90, 21, 0x64)}, {400, PackShort(0x90, 31, 0x64)},
      {500, PackShort(0x90, 11, 0x64)},
  };
  EXPECT_EQ(heard, expected);
  EXPECT_EQ(e.activeOverlaps, 0);  // C ended and nothing follows
}

// The child holds no note of its own here; the parent's event at 10 is placed from the child's
// start, 100 + 10 = 110.
TEST_F(TrackPlayerTest, AChildPlaysItsParentsEventsAtItsOwnPlace) {
  song.tracks[0].channel = 1;
  song.selection.recordTrack = 0;
  int16_t parent = test::AddPattern(song, 0, 0, 50, NoteEvent(10, 0x90, 60));
  int16_t child = CopyPattern(song, parent, false);
  ASSERT_GE(child, 0);
  song.patterns[size_t(child)].start = 100;
  song.patterns[size_t(child)].end = 150;
  // The child's times were changed after it was made, so the list is emptied and both are inserted
  // again in time order.
  song.tracks[0].patterns.fill(-1);
  InsertPatternByTime(song, 0, parent);
  InsertPatternByTime(song, 0, child);
  EXPECT_EQ(NoteTicks(Play(0, 200)), (std::vector<int32_t>{10, 110}));
}

// Reading must stop at the block's size, not run on in search of an end byte or end marker. Just
// the intact note before the damage is heard, and track 1 sends nothing.
TEST_F(TrackPlayerTest, DamagedEventBytesEndThePatternInsideItsBlock) {
  song.tracks[0].channel = 1;
  // A system exclusive message without its end byte runs to the block's end.
  test::Bytes bytes = test::Cat({NoteEvent(0, 0x90, 60), Event(5, 0xF0, {0x43, 0x10})});
  int16_t p = test::AddPattern(song, 0, 0, 100, bytes);
  song.patterns[size_t(p)].dataSize = int32_t(bytes.size());        // the end marker is cut off
  test::AddPattern(song, 1, 0, 100, Event(2, 0x45, {1, 2, 3, 4}));  // a data byte as status
  auto heard = Play(0, 50);
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0], (Heard{0, PackShort(0x90, 60, 0x64)}));
}

// A bad entry must not end the walk through the track: the usable one in slot 2 is still found.
// The pattern at 0 is no longer listed, so nothing sounds there.
TEST_F(TrackPlayerTest, EntriesNamingNoUsablePatternAreSkipped) {
  song.tracks[0].channel = 1;
  test::AddPattern(song, 0, 0, 50, NoteEvent(0, 0x90, 60));
  int16_t later = test::AddPattern(song, 0, 100, 150, NoteEvent(0, 0x90, 61));
  song.tracks[0].patterns.fill(-1);
  song.tracks[0].patterns[0] = 700;  // damaged
  song.tracks[0].patterns[1] = 499;  // free
  song.tracks[0].patterns[2] = later;
  EXPECT_EQ(NoteTicks(Play(0, 200)), (std::vector<int32_t>{100}));
}

}  // namespace
}  // namespace tessera::engine

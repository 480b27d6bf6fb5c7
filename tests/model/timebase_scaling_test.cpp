/*
 * Checks that rescaling a song, or one pattern, moves event times, note lengths, positions, time
 * adjusts and conductor times by one ratio, or refuses and leaves them as they were. The tests
 * build encoded events with the byte helpers, store them through AddPattern, scale, and compare
 * the result byte for byte. Children share their root's block, while an open pattern points at the
 * editing buffer instead. Stored and Working therefore read two different copies, and many tests
 * turn on which of them was scaled.
 */
#include "model/timebase_scaling.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "model/conductor.h"
#include "model/memory.h"
#include "model/message_ids.h"
#include "model/patterns.h"
#include "model/song.h"
#include "support/test_support.h"

namespace tessera {
namespace {

using Bytes = std::vector<uint8_t>;

// Eight bytes: a 24-bit time with the highest byte first, status 0x90, key, a fixed velocity of
// 100 and a 16-bit length. Time 768 is stored as 00 03 00. Only the low 24 bits of the time are
// kept.
Bytes Note(uint32_t time, uint8_t key, uint16_t length) {
  return {uint8_t(time >> 16),  uint8_t(time >> 8), uint8_t(time), 0x90, key, 100,
          uint8_t(length >> 8), uint8_t(length)};
}
Bytes Control(uint32_t time, uint8_t number, uint8_t value) {
  return {uint8_t(time >> 16), uint8_t(time >> 8), uint8_t(time), 0xB0, number, value};
}
// Four bytes that close an event list. Most tests give it time 0 because scaling does not touch
// that time.
Bytes EndMark(uint32_t time) {
  return {uint8_t(time >> 16), uint8_t(time >> 8), uint8_t(time), 0xFC};
}
Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// A parent pattern on the record track holding `events`.
int16_t AddPattern(Song& song, const Bytes& events, int32_t start, int32_t end) {
  int16_t created = -1;
  uint8_t* block = NewPattern(song, uint32_t(events.size()), start, end, false, &created);
  EXPECT_NE(block, nullptr);
  // NewPattern only reserves the block, so the events are copied in here. The check stays because
  // EXPECT_NE lets the test run on after a null block.
  if (block) std::memcpy(block, events.data(), events.size());
  return created;
}

int16_t AddChild(Song& song, int16_t parent, int32_t start, int32_t end) {
  int16_t child = CopyPattern(song, parent, false);
  EXPECT_GE(child, 0);
  // The copy's positions are replaced, so a family can be spread over the song while its members
  // still share one block.
  song.patterns[child].start = start;
  song.patterns[child].end = end;
  return child;
}

// Goes through the root parent, so a child yields the same bytes as its parent. It reads the block
// by handle and not through `events`, which for an open pattern points at the editing buffer.
Bytes Stored(const Song& song, int16_t pattern) {
  const PatternRecord& p = song.patterns[RootParent(song, pattern)];
  const uint8_t* block = BlockAddress(p.memHandle);
  return Bytes(block, block + p.dataSize);
}

// Takes the bytes up to endOffset, which OpenByHand sets to include the end mark.
Bytes Working(const Song& song) {
  return Bytes(song.edit.buffer.get(), song.edit.buffer.get() + song.edit.endOffset);
}

// The state an event editor leaves while it has the pattern open.
void OpenByHand(Song& song, int16_t pattern, const Bytes& working) {
  std::memcpy(song.edit.buffer.get(), working.data(), working.size());
  song.edit.endOffset = uint32_t(working.size());
  // Must be saved before the next line redirects `events`, or the former pointer would be lost
  // from the record.
  song.edit.formerEvents = song.patterns[pattern].events;
  song.patterns[pattern].events = song.edit.buffer.get();
  song.selection.openPattern = pattern;
}

void SetTimes(ConductorList& list, std::initializer_list<int32_t> times) {
  // Filling the whole list with end markers first keeps older entries from following a shorter new
  // list.
  std::fill(list.times.begin(), list.times.end(), kConductorEnd);
  int i = 0;
  for (int32_t t : times) list.times[i++] = t;
}

// Stops at the count, so the trailing end markers stay out of the comparisons.
std::vector<int32_t> Times(const ConductorList& list) {
  return std::vector<int32_t>(list.times.begin(), list.times.begin() + ConductorCount(list));
}

// Holds copies of the values a rescale may write. The defaulted == compares them all, so one
// changed byte or position makes two snapshots differ.
struct Snapshot {
  std::vector<Bytes> blocks;
  std::vector<int32_t> positions;
  std::vector<int16_t> adjusts;
  std::vector<int32_t> conductor;
  Bytes working;
  bool operator==(const Snapshot&) const = default;
};

Snapshot Take(const Song& song) {
  Snapshot s;
  for (int16_t i = 0; i < kPatternCount; ++i) {
    const PatternRecord& p = song.patterns[i];
    // Only a record with a handle has a block to read. Positions and adjusts are taken from every
    // slot, because free records are scaled too.
    if (p.memHandle > 0) s.blocks.push_back(Stored(song, i));
    s.positions.push_back(p.start);
    s.positions.push_back(p.end);
    s.adjusts.push_back(p.timeAdjust);
  }
  for (const TrackRecord& t : song.tracks) s.adjusts.push_back(t.timeAdjust);
  for (auto id : {ConductorListId::Tempo, ConductorListId::TimeSig, ConductorListId::KeySig}) {
    const auto& times = song.conductor.List(id).times;
    // The whole array goes in, end markers included, so a scaled marker would also show as a
    // difference.
    s.conductor.insert(s.conductor.end(), times.begin(), times.end());
  }
  s.working = Working(song);
  return s;
}

TEST(RescaleSongToTimebase, From192To96HalvesEverything) {
  test::MessageRecorder messages;
  auto song = MakeSong();
  // Halving drops the fraction: the control at 1001 lands on 500. A control event has no length,
  // so its last byte, 100, must come through unchanged.
  int16_t p = AddPattern(
      *song, Join({Note(0, 60, 192), Note(768, 64, 1), Control(1001, 7, 100), EndMark(1536)}), 1536,
      3072);
  song->patterns[p].timeAdjust = 10;
  song->tracks[0].timeAdjust = 20;
  SetTimes(song->conductor.tempo, {0, 3840});
  SetTimes(song->conductor.timeSig, {0, 1536});
  SetTimes(song->conductor.keySig, {0, 769});

  // The new timebase comes first and the old one second, so this is a ratio of 1/2.
  ASSERT_TRUE(RescaleSongToTimebase(*song, 96, 192));

  // A note of one tick becomes 0 ticks long; the end marker's time is left alone.
  EXPECT_EQ(Stored(*song, p),
            Join({Note(0, 60, 96), Note(384, 64, 0), Control(500, 7, 100), EndMark(1536)}));
  EXPECT_EQ(song->patterns[p].start, 768);
  EXPECT_EQ(song->patterns[p].end, 1536);
  EXPECT_EQ(song->patterns[p].timeAdjust, 5);
  EXPECT_EQ(song->tracks[0].timeAdjust, 10);
  EXPECT_EQ(Times(song->conductor.tempo), (std::vector<int32_t>{0, 1920}));
  EXPECT_EQ(Times(song->conductor.timeSig), (std::vector<int32_t>{0, 768}));
  EXPECT_EQ(Times(song->conductor.keySig), (std::vector<int32_t>{0, 384}));
  EXPECT_TRUE(messages.Ids().empty());
}

TEST(RescaleSongToTimebase, From192To720TruncatesEachProduct) {
  auto song = MakeSong();
  // The ratio is 3.75: time 5 gives 18.75 and is stored as 18, and end 1001 gives 3753.75 and is
  // stored as 3753.
  int16_t p = AddPattern(*song, Join({Note(1, 60, 1), Note(5, 62, 5), EndMark(0)}), 1, 1001);
  ASSERT_TRUE(RescaleSongToTimebase(*song, 720, 192));
  EXPECT_EQ(Stored(*song, p), Join({Note(3, 60, 3), Note(18, 62, 18), EndMark(0)}));
  EXPECT_EQ(song->patterns[p].start, 3);
  EXPECT_EQ(song->patterns[p].end, 3753);
}

TEST(RescaleSongToTimebase, TimeAdjustTruncatesTowardZero) {
  auto song = MakeSong();
  int16_t p = AddPattern(*song, EndMark(0), 0, 768);
  // -7 halves to -3.5 and must become -3. Rounding down, as a right shift does, would give -4.
  song->patterns[p].timeAdjust = -7;
  song->patterns[kPatternCount - 1].timeAdjust = 7;  // a free record is scaled too
  song->tracks[3].timeAdjust = -7;
  ASSERT_TRUE(RescaleSongToTimebase(*song, 96, 192));
  EXPECT_EQ(song->patterns[p].timeAdjust, -3);
  EXPECT_EQ(song->patterns[kPatternCount - 1].timeAdjust, 3);
  EXPECT_EQ(song->tracks[3].timeAdjust, -3);
}

TEST(RescaleSongToTimebase, ConductorEndMarkersAreNeverScaled) {
  auto song = MakeSong();
  SetTimes(song->conductor.tempo, {0, 1000, 4000});
  ASSERT_TRUE(RescaleSongToTimebase(*song, 384, 192));
  EXPECT_EQ(Times(song->conductor.tempo), (std::vector<int32_t>{0, 2000, 8000}));
  EXPECT_EQ(song->conductor.tempo.times[3], kConductorEnd);
  // The other two lists of a new song hold a single entry, so index 1 is already their first end
  // marker.
  EXPECT_EQ(song->conductor.timeSig.times[1], kConductorEnd);
  EXPECT_EQ(song->conductor.keySig.times[1], kConductorEnd);
}

TEST(RescaleSongToTimebase, ScalesASharedBlockOnceAndMovesEveryChild) {
  auto song = MakeSong();
  // If each of the three records scaled the shared block, the note would be halved three times and
  // land on 96 instead of 384.
  int16_t parent = AddPattern(*song, Join({Note(768, 60, 192), EndMark(0)}), 768, 1536);
  int16_t first = AddChild(*song, parent, 3072, 3840);
  int16_t second = AddChild(*song, parent, 6144, 6912);
  ASSERT_TRUE(RescaleSongToTimebase(*song, 96, 192));
  EXPECT_EQ(Stored(*song, parent), Join({Note(384, 60, 96), EndMark(0)}));
  EXPECT_EQ(song->patterns[first].events, song->patterns[parent].events);
  EXPECT_EQ(song->patterns[first].start, 1536);
  EXPECT_EQ(song->patterns[first].end, 1920);
  EXPECT_EQ(song->patterns[second].start, 3072);
  EXPECT_EQ(song->patterns[second].end, 3456);
}

// The open pattern's working copy and the stored block are separate copies:
// each is scaled exactly once, whether the open pattern is a child or a parent.
TEST(RescaleSongToTimebase, ScalesTheWorkingCopyAndTheStoredBlockOnceEach) {
  for (bool openChild : {true, false}) {
    SCOPED_TRACE(openChild ? "open child" : "open parent");
    auto song = MakeSong();
    int16_t parent = AddPattern(*song, Join({Note(768, 60, 192), EndMark(0)}), 0, 1536);
    int16_t child = AddChild(*song, parent, 3072, 4608);
    int16_t open = openChild ? child : parent;
    // The working copy has one note more than the stored block, so copying either over the other
    // would fail the comparisons below.
    OpenByHand(*song, open, Join({Note(768, 60, 192), Note(1536, 62, 96), EndMark(0)}));

    ASSERT_TRUE(RescaleSongToTimebase(*song, 96, 192));

    EXPECT_EQ(Stored(*song, parent), Join({Note(384, 60, 96), EndMark(0)}));
    EXPECT_EQ(Working(*song), Join({Note(384, 60, 96), Note(768, 62, 48), EndMark(0)}));
    EXPECT_EQ(song->selection.openPattern, open);
    // Only the buffer's contents change. The record must still point into it, because the pattern
    // stays open.
    EXPECT_EQ(song->patterns[open].events, song->edit.buffer.get());
    EXPECT_EQ(song->patterns[child].start, 1536);
  }
}

TEST(RescaleSongToTimebase, ThePlayerRefindsEveryTrackAndTheTempo) {
  auto song = MakeSong();
  AddPattern(*song, Join({Note(768, 60, 192), EndMark(0)}), 0, 1536);
  int tracks = 0, tempo = 0;
  song->playChange.hooks.isPlaying = [] { return true; };
  song->playChange.hooks.refindTrack = [&](int16_t) { ++tracks; };
  song->playChange.hooks.refindConductor = [&] { ++tempo; };
  ASSERT_TRUE(RescaleSongToTimebase(*song, 96, 192));
  // A new song has sixteen tracks in use, and the conductor is found again once for the whole
  // song.
  EXPECT_EQ(tracks, 16);
  EXPECT_EQ(tempo, 1);
}

TEST(RescaleSongToTimebase, InvalidTimebasesChangeNothing) {
  auto song = MakeSong();
  AddPattern(*song, Join({Note(768, 60, 192), EndMark(0)}), 0, 1536);
  Snapshot before = Take(*song);
  // Both arguments are checked: 0 is refused as the new timebase here, and 4 as the old one below.
  EXPECT_FALSE(RescaleSongToTimebase(*song, 0, 192));
  EXPECT_FALSE(RescaleSongToTimebase(*song, 192, 4));
  EXPECT_TRUE(Take(*song) == before);
}

// 192 -> 720 multiplies by 90/24. Each case puts one value at or just past
// what its field holds after scaling; the song also holds an ordinary pattern
// (scaled first when changes are written as they are found) and conductor
// entries, all of which must stay as they were when the rescale is refused.
TEST(RescaleSongToTimebase, RefusesOverflowBeforeChangingAnything) {
  // `setup` runs after the ordinary pattern is in place as pattern 0 and puts one value at the
  // edge. `refused` tells which side of the limit it falls on.
  struct Case {
    const char* what;
    std::function<void(Song&)> setup;
    bool refused;
  };
  // With a ratio of 3.75, a time adjust of 266 becomes 997 and fits, while 267 becomes 1001 and
  // does not.
  const Case cases[] = {
      {"event time reaching 0xFFFFFF",
       [](Song& s) {
         // 4,473,924 x 90 / 24 is exactly 16,777,215, the largest 24-bit time. One tick more gives
         // 16,777,218.
         AddPattern(s, Join({Note(4473924, 60, 1), EndMark(0)}), 0, 768);
       },
       false},
      {"event time past 0xFFFFFF",
       [](Song& s) {
         AddPattern(s, Join({Note(4473925, 60, 1), EndMark(0)}), 0, 768);
       },
       true},
      {"note length reaching 65,535",
       [](Song& s) {
         // 17,476 scales to exactly 65,535 and 17,477 to 65,538. A rescale refuses the longer
         // note, whereas ScalePatternTiming holds it at the largest length.
         AddPattern(s, Join({Note(0, 60, 17476), EndMark(0)}), 0, 768);
       },
       false},
      {"note length past 65,535",
       [](Song& s) {
         AddPattern(s, Join({Note(0, 60, 17477), EndMark(0)}), 0, 768);
       },
       true},
      {"start and end reaching the limit",
       [](Song& s) { AddPattern(s, EndMark(0), 4473924, 4473924); }, false},
      {"start past the limit", [](Song& s) { AddPattern(s, EndMark(0), 4473925, 4473924); }, true},
      {"end past the limit", [](Song& s) { AddPattern(s, EndMark(0), 0, 4473925); }, true},
      // 47,721,859 * 90 wraps in 32 bits to 14, which would pass as a start at tick 0.
      {"start whose product passes 32 bits",
       [](Song& s) { AddPattern(s, EndMark(0), 47721859, 47721859); }, true},
      {"child end past the limit", [](Song& s) { AddChild(s, 0, 0, 4473925); }, true},
      {"working copy event past 0xFFFFFF",
       [](Song& s) {
         // Only the editing buffer overflows here. Pattern 0's stored block still fits, so the
         // check has to look at both copies.
         OpenByHand(s, 0, Join({Note(4473925, 60, 1), EndMark(0)}));
       },
       true},
      {"pattern time adjust 266", [](Song& s) { s.patterns[0].timeAdjust = 266; }, false},
      {"pattern time adjust 267", [](Song& s) { s.patterns[0].timeAdjust = 267; }, true},
      {"pattern time adjust -267", [](Song& s) { s.patterns[0].timeAdjust = -267; }, true},
      {"track time adjust 267", [](Song& s) { s.tracks[kTrackCount - 1].timeAdjust = 267; }, true},
      {"conductor time below the end marker",
       [](Song& s) {
         // Scales to 8,388,603, a few ticks short of the marker.
         SetTimes(s.conductor.keySig, {0, 2236961});
       },
       false},
      {"conductor time reaching the end marker",
       [](Song& s) {
         // Scales to 8,388,607. An entry equal to the marker would read as the end of the list, so
         // reaching it is already too far.
         SetTimes(s.conductor.keySig, {0, 2236962});
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::MessageRecorder messages;
    auto song = MakeSong();
    // The index must be 0, because several setups address pattern 0 directly.
    ASSERT_EQ(AddPattern(*song, Join({Note(768, 60, 192), EndMark(0)}), 768, 3072), 0);
    song->tracks[0].timeAdjust = 8;
    SetTimes(song->conductor.tempo, {0, 1536});
    c.setup(*song);
    // Taken after setup, so the comparison also covers the value that overflows.
    Snapshot before = Take(*song);

    bool done = RescaleSongToTimebase(*song, 720, 192);

    EXPECT_EQ(done, !c.refused);
    if (c.refused) {
      // ASSERT and not EXPECT, since the next lines read reports[0] and need it to exist.
      ASSERT_EQ(messages.Ids(), std::vector<int>{msg::kTooMuchData});
      EXPECT_EQ(messages.reports[0].icon, MessageIcon::Warning);
      EXPECT_EQ(messages.reports[0].caption, kAppTitle);
      EXPECT_TRUE(Take(*song) == before);
    } else {
      EXPECT_TRUE(messages.Ids().empty());
      // An accepted case must really have scaled: 768 x 3.75 is 2880.
      EXPECT_EQ(song->patterns[0].start, 2880);
    }
  }
}

TEST(ScalePatternTiming, ModeTwoMovesTheFamilyAndModeZeroDoesNot) {
  auto song = MakeSong();
  int16_t parent = AddPattern(*song, Join({Note(768, 60, 192), EndMark(0)}), 768, 1536);
  int16_t child = AddChild(*song, parent, 3072, 3840);

  // The numbers after the pattern are numerator, denominator and mode. Mode 0 scales the events
  // and leaves every position alone.
  ASSERT_TRUE(ScalePatternTiming(*song, parent, 1, 2, 0));
  EXPECT_EQ(Stored(*song, parent), Join({Note(384, 60, 96), EndMark(0)}));
  EXPECT_EQ(song->patterns[parent].start, 768);
  EXPECT_EQ(song->patterns[child].start, 3072);

  // Works on events that are already halved, so the note goes from 384 to 192, while the positions
  // are halved for the first time.
  ASSERT_TRUE(ScalePatternTiming(*song, parent, 1, 2, 2));
  EXPECT_EQ(Stored(*song, parent), Join({Note(192, 60, 48), EndMark(0)}));
  EXPECT_EQ(song->patterns[parent].start, 384);
  EXPECT_EQ(song->patterns[parent].end, 768);
  EXPECT_EQ(song->patterns[child].start, 1536);
  EXPECT_EQ(song->patterns[child].end, 1920);
}

// A child of a child shares the root's block just the same, so it moves with it.
TEST(ScalePatternTiming, ModeTwoMovesChildrenOfChildren) {
  auto song = MakeSong();
  int16_t parent = AddPattern(*song, Join({Note(0, 60, 192), EndMark(0)}), 0, 768);
  int16_t child = AddChild(*song, parent, 768, 1536);
  int16_t grandchild = AddChild(*song, parent, 1536, 2304);
  // Both copies were made from the root, so the three-level chain is linked by hand.
  song->patterns[grandchild].parent = child;

  ASSERT_TRUE(ScalePatternTiming(*song, parent, 2, 1, 2));
  EXPECT_EQ(song->patterns[grandchild].start, 3072);
  EXPECT_EQ(song->patterns[grandchild].end, 4608);

  // Asked of a child, mode 2 scales the whole family its block belongs to.
  ASSERT_TRUE(ScalePatternTiming(*song, child, 1, 2, 2));
  EXPECT_EQ(song->patterns[parent].end, 768);
  EXPECT_EQ(song->patterns[child].start, 768);
  EXPECT_EQ(song->patterns[grandchild].start, 1536);
  EXPECT_EQ(Stored(*song, parent), Join({Note(0, 60, 192), EndMark(0)}));
}

TEST(ScalePatternTiming, NoteLengthsHoldAtTheLargestInsteadOfWrapping) {
  auto song = MakeSong();
  int16_t p =
      AddPattern(*song, Join({Note(0, 60, 40000), Note(10, 62, 30000), EndMark(0)}), 0, 768);
  // 40,000 doubled is 80,000, which would wrap to 14,464 in 16 bits. It is held at 65,535, and the
  // call still succeeds.
  ASSERT_TRUE(ScalePatternTiming(*song, p, 2, 1, 0));
  EXPECT_EQ(Stored(*song, p), Join({Note(0, 60, 65535), Note(20, 62, 60000), EndMark(0)}));
}

TEST(ScalePatternTiming, AnchoredScalingNeverGoesBelowZero) {
  auto song = MakeSong();
  int16_t p = AddPattern(
      *song, Join({Note(100, 60, 3), Note(400, 62, 3), Note(600, 64, 3), EndMark(0)}), 0, 1536);
  // The last argument is an anchor: distance from tick 400 is doubled, so 600 moves to 800, while
  // 100 would reach -200 and stops at 0. Lengths ignore the anchor.
  ASSERT_TRUE(ScalePatternTiming(*song, p, 200, 100, 0, 400));
  EXPECT_EQ(Stored(*song, p),
            Join({Note(0, 60, 6), Note(400, 62, 6), Note(800, 64, 6), EndMark(0)}));

  // Not an exact undo: the first note was held at 0, so it returns to 200 and not to 100.
  ASSERT_TRUE(ScalePatternTiming(*song, p, 50, 100, 0, 400));
  EXPECT_EQ(Stored(*song, p),
            Join({Note(200, 60, 3), Note(400, 62, 3), Note(600, 64, 3), EndMark(0)}));
  // Halves the distances again. A length of 3 becomes 1, as 1.5 is cut.
  ASSERT_TRUE(ScalePatternTiming(*song, p, 50, 100, 0, 400));
  EXPECT_EQ(Stored(*song, p),
            Join({Note(300, 60, 1), Note(400, 62, 1), Note(500, 64, 1), EndMark(0)}));
}

// 12,000,000 * 200 passes 32 bits; a wrapped product would slip under the limit.
TEST(ScalePatternTiming, RefusesEventTimesPastTwentyFourBits) {
  auto song = MakeSong();
  Bytes events = Join({Note(12000000, 60, 10), EndMark(0)});
  int16_t p = AddPattern(*song, events, 0, 768);
  // The true result is 24,000,000, above the 24-bit limit of 16,777,215.
  EXPECT_FALSE(ScalePatternTiming(*song, p, 200, 100, 0));
  EXPECT_EQ(Stored(*song, p), events);

  int16_t q = AddPattern(*song, Join({Note(8388607, 60, 10), EndMark(0)}), 0, 768);
  EXPECT_TRUE(ScalePatternTiming(*song, q, 200, 100, 0));
  EXPECT_EQ(Stored(*song, q), Join({Note(16777214, 60, 20), EndMark(0)}));
}

TEST(ScalePatternTiming, RefusesPositionsPastTheLimitInModeTwo) {
  auto song = MakeSong();
  Bytes events = Join({Note(0, 60, 10), EndMark(0)});
  int16_t p = AddPattern(*song, events, 0, 768);
  // Only the child passes the limit, at 18,000,000. The parent's own values would fit, so the
  // whole family must be checked before anything is written.
  int16_t child = AddChild(*song, p, 9000000, 9000768);
  EXPECT_FALSE(ScalePatternTiming(*song, p, 2, 1, 2));
  EXPECT_EQ(Stored(*song, p), events);
  EXPECT_EQ(song->patterns[p].end, 768);
  EXPECT_EQ(song->patterns[child].start, 9000000);
}

TEST(ScalePatternTiming, RejectsInvalidArguments) {
  auto song = MakeSong();
  Bytes events = Join({Note(768, 60, 10), EndMark(0)});
  int16_t p = AddPattern(*song, events, 0, 768);
  struct Case {
    int16_t pattern;
    int32_t n, d;
    int mode;
  };
  // In order: zero numerator, zero denominator, negative numerator, an unaccepted mode, an index
  // below and one past the range, and a slot within range that holds no pattern.
  for (const Case& c : {Case{p, 0, 2, 0},
                        {p, 1, 0, 0},
                        {p, -1, 2, 0},
                        {p, 1, 2, 1},
                        {-1, 1, 2, 0},
                        {kPatternCount, 1, 2, 0},
                        {int16_t(p + 1), 1, 2, 0}})
    EXPECT_FALSE(ScalePatternTiming(*song, c.pattern, c.n, c.d, c.mode))
        << c.pattern << " " << c.n << "/" << c.d << " mode " << c.mode;
  EXPECT_EQ(Stored(*song, p), events);
}

TEST(ScalePatternTiming, ScalesTheOpenPatternsWorkingCopyOnly) {
  auto song = MakeSong();
  Bytes stored = Join({Note(768, 60, 192), EndMark(0)});
  int16_t p = AddPattern(*song, stored, 0, 1536);
  OpenByHand(*song, p, Join({Note(768, 60, 192), Note(1000, 61, 2), EndMark(0)}));
  // Unlike a song rescale, this scales only the copy the open pattern points at.
  ASSERT_TRUE(ScalePatternTiming(*song, p, 1, 2, 0));
  EXPECT_EQ(Working(*song), Join({Note(384, 60, 96), Note(500, 61, 1), EndMark(0)}));
  EXPECT_EQ(Stored(*song, p), stored);
}

}  // namespace
}  // namespace tessera

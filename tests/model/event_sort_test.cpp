/*
 * Checks SortPatternEvents on patterns built byte by byte: which event goes first at equal times,
 * how playback changes that, how selected offsets follow their events, and what stays untouched
 * when the sort fails. A test joins encoded events into one stream, copies it into a new pattern
 * of the song, sorts it and compares the stored bytes with the expected stream. The fixture owns
 * the song and records reported messages and refound tracks. Hand-written cases pin the tie rules,
 * and a plain insertion sort serves as reference for random patterns.
 */
#include "model/event_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include "model/events.h"
#include "model/memory.h"
#include "model/message_ids.h"
#include "model/pattern_memory.h"
#include "model/patterns.h"
#include "model/song.h"
#include "support/event_bytes.h"
#include "support/test_support.h"

namespace tessera {
namespace {

using test::Bytes;
using test::Cat;
using test::End;
using test::Event;
Bytes Note(uint32_t time, uint8_t status, uint8_t key) { return test::NoteEvent(time, status, key); }

// Copies the stream in unchecked, into a block of exactly its size. That lets a test store a
// pattern without an end marker or with an unfinished event.
int16_t AddPattern(Song& song, const Bytes& events) {
  int16_t pattern = -1;
  uint8_t* block = NewPattern(song, uint32_t(events.size()), 0, 1920, false, &pattern);
  std::memcpy(block, events.data(), events.size());
  return pattern;
}

// Returns a copy of the bytes, so the result can be compared after the pattern has been changed or
// moved.
Bytes Stored(const Song& song, int16_t pattern) {
  const uint8_t* e = PatternEvents(song, pattern);
  return Bytes(e, e + PatternEventsSize(song, pattern));
}

class SortTest : public ::testing::Test {
 protected:
  std::unique_ptr<Song> song = MakeSong();
  test::MessageRecorder messages;
  std::vector<int16_t> refound;

  // Makes the song look as if it were playing and records each refound track in call order. Call
  // it after the pattern has been set up, so that only the sort's own calls are recorded.
  void Play() {
    song->playChange.hooks.isPlaying = [] { return true; };
    song->playChange.hooks.refindTrack = [this](int16_t t) { refound.push_back(t); };
  }
};

// The name becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores, as GoogleTest requires.
struct SortCase {
  std::string name;
  Bytes stored;
  Bytes sorted;
};
// GoogleTest finds this by overload and prints the case's name on a failure instead of a dump of
// the object's bytes.
void PrintTo(const SortCase& c, std::ostream* os) { *os << c.name; }

class SortOrderTest : public SortTest, public ::testing::WithParamInterface<SortCase> {};

TEST_P(SortOrderTest, PutsEventsInOrder) {
  int16_t p = AddPattern(*song, GetParam().stored);
  ASSERT_TRUE(SortPatternEvents(*song, p));
  EXPECT_EQ(Stored(*song, p), GetParam().sorted);
  EXPECT_TRUE(messages.reports.empty());
}

// Each case pins one rule. The first stores its end marker with time 99 and expects it back as a
// plain End(). Notes on different channels stay in stored order even when the second key is lower,
// because keys are compared only between equal status bytes. A program change stays behind a
// controller even when their channels differ. The sysex cases show that an event of variable
// length moves with all its data.
INSTANTIATE_TEST_SUITE_P(
    Cases, SortOrderTest,
    ::testing::Values(
        SortCase{"ByTimeWithEndMarkerTimeZero",
                 Cat({Note(20, 0x90, 60), Event(10, 0xB0, {7, 100}), Event(0, 0xC0, {5}), End(99)}),
                 Cat({Event(0, 0xC0, {5}), Event(10, 0xB0, {7, 100}), Note(20, 0x90, 60), End()})},
        SortCase{"ControllerThenProgramThenNote",
                 Cat({Note(5, 0x90, 60), Event(5, 0xC0, {5}), Event(5, 0xB0, {7, 100}), End()}),
                 Cat({Event(5, 0xB0, {7, 100}), Event(5, 0xC0, {5}), Note(5, 0x90, 60), End()})},
        SortCase{"SameChannelNotesLowestKeyFirst",
                 Cat({Note(0, 0x90, 64), Note(0, 0x90, 60), Note(0, 0x90, 62), End()}),
                 Cat({Note(0, 0x90, 60), Note(0, 0x90, 62), Note(0, 0x90, 64), End()})},
        SortCase{"NotesOfDifferentChannelsKeepOrder",
                 Cat({Note(0, 0x91, 64), Note(0, 0x90, 60), End()}),
                 Cat({Note(0, 0x91, 64), Note(0, 0x90, 60), End()})},
        SortCase{"ProgramDoesNotPassController",
                 Cat({Event(0, 0xB0, {7, 100}), Event(0, 0xC1, {5}), End()}),
                 Cat({Event(0, 0xB0, {7, 100}), Event(0, 0xC1, {5}), End()})},
        SortCase{"ProgramPassesPitchBendAndSysex",
                 Cat({Event(3, 0xE0, {0, 64}), Event(3, 0xF0, {1, 2, 0xF7}), Event(3, 0xC0, {9}),
                      End()}),
                 Cat({Event(3, 0xC0, {9}), Event(3, 0xE0, {0, 64}), Event(3, 0xF0, {1, 2, 0xF7}),
                      End()})},
        SortCase{"NothingPassesASmallerTime",
                 Cat({Event(0, 0xE0, {0, 64}), Note(5, 0x90, 60), Event(5, 0xB0, {1, 2}), End()}),
                 Cat({Event(0, 0xE0, {0, 64}), Event(5, 0xB0, {1, 2}), Note(5, 0x90, 60), End()})},
        SortCase{"SysexMovesWhole",
                 Cat({Event(10, 0xF0, {0x43, 0x10, 0x4C, 0xF7}), Note(2, 0x92, 40), End()}),
                 Cat({Note(2, 0x92, 40), Event(10, 0xF0, {0x43, 0x10, 0x4C, 0xF7}), End()})}),
    [](const ::testing::TestParamInfo<SortCase>& info) { return info.param.name; });

// The order an insertion sort with the tie rules gives, event by event: the
// reference the faster sort must reproduce exactly.
std::vector<Bytes> InsertionSorted(std::vector<Bytes> events) {
  // Tells whether y, the later event, may step in front of x, the event just before it. Time
  // decides first, and the rules after it apply only to ties.
  auto goesFirst = [](const Bytes& y, const Bytes& x) {
    uint32_t ty = EventTime(y.data()), tx = EventTime(x.data());
    if (ty != tx) return ty < tx;
    // The status byte follows the time at offset 3, and for a note the key follows at offset 4.
    uint8_t sy = y[3], sx = x[3];
    bool cy = (sy & 0xF0) == 0xB0, cx = (sx & 0xF0) == 0xB0;
    bool py = (sy & 0xF0) == 0xC0, px = (sx & 0xF0) == 0xC0;
    // A controller passes everything except another controller, so controllers at one time keep
    // their stored order.
    if (cy && !cx) return true;
    // A program change passes notes, pitch bends and sysex, but neither controllers nor other
    // program changes.
    if (py && !px && !cx) return true;
    // Equal status bytes mean the same channel and kind. The strict comparison leaves notes with
    // equal keys in stored order.
    return sx < 0xA0 && sx == sy && y[4] < x[4];
  };
  // An event moves back one neighbour at a time and stops at the first it may not pass. For key 64
  // on 0x90, key 60 on 0x91 and key 60 on 0x90, all at one time, the last stays put: the 0x91 note
  // blocks it, although it would pass the first. The tie rules are therefore no consistent
  // ordering for std::sort, and the result depends on this walk.
  for (size_t i = 1; i < events.size(); ++i)
    for (size_t j = i; j > 0 && goesFirst(events[j], events[j - 1]); --j) std::swap(events[j], events[j - 1]);
  return events;
}

TEST_F(SortTest, MatchesTheInsertionOrderOnRandomPatternsWithManyTies) {
  // A fixed seed gives the same patterns on every run, so the round number in a failure is enough
  // to reproduce it.
  uint32_t seed = 12345;
  auto next = [&seed](uint32_t range) {
    seed = seed * 1103515245u + 12345u;
    // The upper half is used because the low bits of such a generator repeat after short periods.
    // The unsigned multiplication wraps by definition.
    return (seed >> 16) % range;
  };
  for (int round = 0; round < 200; ++round) {
    std::vector<Bytes> events;
    int count = 1 + int(next(60));
    for (int i = 0; i < count; ++i) {
      uint32_t t = next(6);  // few distinct times: many ties
      // Two channels give ties both between equal status bytes and between different ones.
      uint8_t channel = uint8_t(next(2));
      switch (next(4)) {
        case 0: events.push_back(Note(t, uint8_t(0x90 | channel), uint8_t(next(5) + 60))); break;
        case 1: events.push_back(Event(t, uint8_t(0xB0 | channel), {uint8_t(next(3)), 1})); break;
        case 2: events.push_back(Event(t, uint8_t(0xC0 | channel), {uint8_t(next(3))})); break;
        default: events.push_back(Event(t, uint8_t(0xE0 | channel), {0, 64})); break;
      }
    }
    Bytes stored, expected;
    for (const Bytes& e : events) stored.insert(stored.end(), e.begin(), e.end());
    for (const Bytes& e : InsertionSorted(events)) expected.insert(expected.end(), e.begin(), e.end());
    // The end marker is added after both streams are built, so the reference never treats it as an
    // event to sort.
    stored = Cat({stored, End()});
    expected = Cat({expected, End()});
    // A new song for each round keeps patterns from piling up over the 200 rounds.
    auto fresh = MakeSong();
    int16_t p = AddPattern(*fresh, stored);
    ASSERT_TRUE(SortPatternEvents(*fresh, p));
    ASSERT_EQ(Stored(*fresh, p), expected) << "round " << round;
  }
}

// While playing, the controller and program rules are off: at time 5 the first note, the program
// change and the controller keep their places. Time order and the key rule still hold, so the
// event at time 1 moves to the front and the 0x91 notes swap to 60, 64. The pattern's track is
// refound exactly once.
TEST_F(SortTest, WhilePlayingOnlySameChannelNotesReorderAtOneTime) {
  Bytes stored = Cat({Note(5, 0x90, 62), Event(5, 0xC0, {5}), Event(5, 0xB0, {7, 100}),
                      Note(5, 0x91, 64), Note(5, 0x91, 60), Event(1, 0xB0, {1, 1}), End()});
  int16_t p = AddPattern(*song, stored);
  Play();
  ASSERT_TRUE(SortPatternEvents(*song, p));
  EXPECT_EQ(Stored(*song, p),
            Cat({Event(1, 0xB0, {1, 1}), Note(5, 0x90, 62), Event(5, 0xC0, {5}),
                 Event(5, 0xB0, {7, 100}), Note(5, 0x91, 60), Note(5, 0x91, 64), End()}));
  EXPECT_EQ(refound, std::vector<int16_t>{0});
}

TEST_F(SortTest, WhilePlayingWithASelectionAllRulesApply) {
  int16_t p = AddPattern(*song, Cat({Note(5, 0x90, 60), Event(5, 0xB0, {7, 100}), End()}));
  Play();
  // The selection is empty on purpose. Passing the pointer is enough to bring the controller rule
  // back during playback.
  std::vector<uint32_t> selected;
  ASSERT_TRUE(SortPatternEvents(*song, p, &selected));
  EXPECT_EQ(Stored(*song, p), Cat({Event(5, 0xB0, {7, 100}), Note(5, 0x90, 60), End()}));
}

TEST_F(SortTest, SelectedEventsAreRebuiltAsOffsets) {
  // note @0, controller @8, program @14, pitch bend @19, end @25
  int16_t p = AddPattern(*song, Cat({Note(20, 0x90, 60), Event(10, 0xB0, {7, 1}),
                                     Event(0, 0xC0, {5}), Event(30, 0xE0, {0, 1}), End()}));
  // The program change takes 5 bytes and the controller 6, so the controller moves from 8 to 5 and
  // the note from 0 to 11. The 11 in the result is the note's new place, not the stale input, and
  // the offsets come back in ascending order.
  std::vector<uint32_t> selected{0, 8, 11};  // 11 is no event's start
  ASSERT_TRUE(SortPatternEvents(*song, p, &selected));
  // program @0, controller @5, note @11, pitch bend @19
  EXPECT_EQ(selected, (std::vector<uint32_t>{5, 11}));
}

TEST_F(SortTest, SortsTheEditBufferOfTheOpenPattern) {
  Bytes stored = Cat({Note(20, 0x90, 60), Event(10, 0xB0, {7, 1}), End()});
  int16_t p = AddPattern(*song, stored);
  // Taken before the pattern is opened, to show that the sort changes the edit buffer and leaves
  // the stored block as it was.
  const uint8_t* block = song->patterns[p].events;
  ASSERT_TRUE(OpenPatternForEdit(*song, p));
  ASSERT_TRUE(SortPatternEvents(*song, p));
  EXPECT_EQ(Bytes(song->edit.buffer.get(), song->edit.buffer.get() + song->edit.endOffset),
            Cat({Event(10, 0xB0, {7, 1}), Note(20, 0x90, 60), End()}));
  EXPECT_EQ(Bytes(block, block + stored.size()), stored);
}

// The child made by CopyPattern uses the parent's events from track 2, so sorting the parent must
// refind that track as well as track 0. The order of the calls is left open.
TEST_F(SortTest, SharedEventsOnOtherTracksRefindEveryTrack) {
  int16_t parent = AddPattern(*song, Cat({Note(20, 0x90, 60), Event(10, 0xB0, {7, 1}), End()}));
  int16_t child = CopyPattern(*song, parent, false);
  ASSERT_TRUE(MovePatternToTrack(*song, 2, child));
  Play();
  ASSERT_TRUE(SortPatternEvents(*song, parent));
  EXPECT_NE(std::find(refound.begin(), refound.end(), 2), refound.end());
  EXPECT_NE(std::find(refound.begin(), refound.end(), 0), refound.end());
}

TEST_F(SortTest, ShortMemoryLeavesEventsUnchanged) {
  Bytes stored = Cat({Note(20, 0x90, 60), Event(10, 0xB0, {7, 1}), Event(0, 0xC0, {5}), End()});
  // The last budget of each pass sorts the pattern, so the second pass needs a new unsorted one.
  // The block and byte counts are taken after it is added.
  for (bool withSelection : {false, true}) {
    int16_t p = AddPattern(*song, stored);
    int blocks = LiveBlockCount();
    int64_t bytes = AllocatedBytes();
    bool sorted = false;
    // Every budget short of what the sort needs fails at one of its allocations.
    for (int64_t budget = 0; !sorted && budget < 4096; ++budget) {
      std::vector<uint32_t> selected{8};
      test::AllocBudget limit(budget);
      sorted = SortPatternEvents(*song, p, withSelection ? &selected : nullptr);
      // The failure flag must be clear after the sort whether it succeeded or not, so that a later
      // caller does not see an old failure.
      EXPECT_FALSE(AllocFailed());
      // Working memory has to be released on both the failing and the successful path.
      EXPECT_EQ(LiveBlockCount(), blocks);
      EXPECT_EQ(AllocatedBytes(), bytes);
      if (!sorted) {
        ASSERT_EQ(Stored(*song, p), stored) << budget;
        // A failed sort must not leave offsets half converted: they would point into an order that
        // was never stored.
        ASSERT_EQ(selected, std::vector<uint32_t>{8}) << budget;
      }
    }
    EXPECT_TRUE(sorted);
    EXPECT_NE(Stored(*song, p), stored);
  }
  EXPECT_EQ(messages.Ids().front(), msg::kRunningShortOfMemory);
}

TEST_F(SortTest, DamagedEventsAreLeftAlone) {
  // A system exclusive without its F7 runs to the end of the block.
  Bytes stored = Cat({Note(20, 0x90, 60), Event(10, 0xF0, {0x43, 0x10, 0x00})});
  // The sort has to refuse as a whole. Moving only the readable note would change a pattern whose
  // event boundaries are unknown.
  int16_t p = AddPattern(*song, stored);
  EXPECT_FALSE(SortPatternEvents(*song, p));
  EXPECT_EQ(Stored(*song, p), stored);
}

}  // namespace
}  // namespace tessera

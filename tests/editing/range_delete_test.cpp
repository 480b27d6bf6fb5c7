/*
 * Deletes events by song time from patterns built in memory and reads back what remains. Spans are
 * given in song time while events are stored relative to their pattern's start, so each
 * expectation depends on that conversion. The cases cover a pattern of its own, a parent with a
 * child, a pattern open in the edit buffer, and a failed allocation.
 */
#include "editing/range_delete.h"

#include <gtest/gtest.h>

#include "pattern_rig.h"
#include "support/test_support.h"

namespace tessera {
namespace {

using test::Bytes;
using test::Cat;
using test::Event;
using test::NoteEvent;

// Events of every kind at 0, 100, 200 and 300 from a pattern start of 1000.
Bytes Mixed() {
  return Cat({NoteEvent(0, 0x90, 60), Event(100, 0xB0, {7, 90}), Event(100, 0xC0, {5}),
              Event(200, 0xF0, {0x43, 0xF7}), Event(200, 0xE0, {0, 64}),
              NoteEvent(300, 0x91, 127)});
}

// The span includes its start and excludes its end. With the pattern at 1000, 1100 to 1300 removes
// offsets 100 and 200 but keeps 300, while 1300 to 1301 removes just the note at 300. An emptied
// pattern still holds its end marker, which dataSize counts.
TEST(RangeDelete, RemovesEveryKindInsideTheSpanOnly) {
  struct Case {
    int32_t from, to;
    Bytes kept;
  };
  const Case cases[] = {
      {1100, 1300, Cat({NoteEvent(0, 0x90, 60), NoteEvent(300, 0x91, 127)})},
      {0, 1000, Mixed()},  // ends where the pattern starts: nothing goes
      {1300, 1301,
       Cat({NoteEvent(0, 0x90, 60), Event(100, 0xB0, {7, 90}), Event(100, 0xC0, {5}),
            Event(200, 0xF0, {0x43, 0xF7}), Event(200, 0xE0, {0, 64})})},
      {0, 5000, {}},
  };
  for (const Case& c : cases) {
    auto song = MakeSong();
    int16_t p = test::AddPattern(*song, 0, 1000, 2000, Mixed());
    ASSERT_TRUE(DeleteEventsInTimeRange(*song, p, c.from, c.to));
    EXPECT_EQ(test::EventBytesOf(*song, p), c.kept) << c.from << ".." << c.to;
    EXPECT_EQ(uint32_t(song->patterns[size_t(p)].dataSize), c.kept.size() + kEndMarkerSize);
  }
}

// Offsets 500 to 600 hold no events. The call still succeeds, and the unchanged pointer shows that
// no new block replaced the old one.
TEST(RangeDelete, NothingInTheSpanLeavesTheBlockAlone) {
  auto song = MakeSong();
  int16_t p = test::AddPattern(*song, 0, 1000, 2000, Mixed());
  uint8_t* block = song->patterns[size_t(p)].events;
  ASSERT_TRUE(DeleteEventsInTimeRange(*song, p, 1500, 1600));
  EXPECT_EQ(song->patterns[size_t(p)].events, block);
}

TEST(RangeDelete, ChildrenFollowTheirParentAndAnOpenCopyKeepsItsStoredEvents) {
  auto song = MakeSong();
  int16_t parent = test::AddPattern(*song, 0, 1000, 2000, Mixed());
  int16_t child = test::AddChild(*song, 1, parent, 5000);
  // The span is measured from the child's start at 5000, so it covers offsets 100 to 300. The
  // deletion reaches the parent, and both records must end up pointing at the same events.
  ASSERT_TRUE(DeleteEventsInTimeRange(*song, child, 5100, 5300));
  Bytes kept = Cat({NoteEvent(0, 0x90, 60), NoteEvent(300, 0x91, 127)});
  EXPECT_EQ(test::EventBytesOf(*song, parent), kept);
  EXPECT_EQ(test::EventBytesOf(*song, child), kept);
  EXPECT_EQ(song->patterns[size_t(child)].events, song->patterns[size_t(parent)].events);
}

TEST(RangeDelete, TheOpenPatternIsChangedInTheEditBuffer) {
  auto song = MakeSong();
  int16_t p = test::AddPattern(*song, 0, 1000, 2000, Mixed());
  uint8_t* stored = song->patterns[size_t(p)].events;
  ASSERT_TRUE(OpenPatternForEdit(*song, p));
  ASSERT_TRUE(DeleteEventsInTimeRange(*song, p, 1000, 1250));
  EXPECT_EQ(test::EventBytesOf(*song, p), Cat({NoteEvent(300, 0x91, 127)}));
  // One note and the end marker are left in the buffer.
  EXPECT_EQ(song->edit.endOffset, kNoteEventSize + kEndMarkerSize);
  EXPECT_EQ(song->edit.formerEvents, stored);  // the stored block waits for the close
}

TEST(RangeDelete, ShortMemoryLeavesThePatternUnchanged) {
  auto song = MakeSong();
  int16_t p = test::AddPattern(*song, 0, 1000, 2000, Mixed());
  test::MessageRecorder messages;
  // Set after the pattern is built, so that the shortage hits the deletion and not the set-up.
  test::AllocBudget budget(10);
  EXPECT_FALSE(DeleteEventsInTimeRange(*song, p, 1000, 1250));
  EXPECT_EQ(test::EventBytesOf(*song, p), Mixed());
  // The failure must not stay flagged once the call has returned.
  EXPECT_FALSE(AllocFailed());
}

}  // namespace
}  // namespace tessera

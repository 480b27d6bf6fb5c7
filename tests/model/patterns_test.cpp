/*
 * Exercises the pattern table, the per-track lists ordered by start time, and the selection, which
 * have to agree after each operation. New patterns go to the record track, so tests choose that
 * track first and then create, copy, move or delete. A parent owns a memory block and has parent
 * -1; a child has handle 0 and borrows its root's block, so deleting or copying has to settle who
 * owns it. Failure tests fill a track, the table or memory and then check that the refusal changed
 * nothing. Unused list entries and missing patterns are written as -1.
 */
#include "model/patterns.h"

#include <gtest/gtest.h>

#include <cstring>

#include "model/events.h"
#include "model/message_ids.h"
#include "model/tracks.h"
#include "support/test_support.h"

namespace tessera {
namespace {

class PatternsTest : public ::testing::Test {
 protected:
  // A parent on the record track holding one note, or -1.
  int16_t MakeParent(int32_t start, int32_t end = -1) {
    int16_t index = -1;
    // Without an explicit end the pattern lasts 768 ticks. The 12 bytes are room for one 8-byte
    // note and a 4-byte end marker.
    uint8_t* events = NewPattern(*song, 12, start, end < 0 ? start + 768 : end, false, &index);
    if (!events) return -1;
    const uint8_t bytes[12] = {0, 0, 0, 0x90, 60, 100, 0, 96, 0, 0, 0, kEndMarker};
    std::memcpy(events, bytes, sizeof bytes);
    return index;
  }
  // Leaves out the -1 entries, so tests can compare just the patterns and their order.
  std::vector<int16_t> TrackList(int16_t track) {
    std::vector<int16_t> list;
    for (int16_t p : song->tracks[track].patterns)
      if (p != -1) list.push_back(p);
    return list;
  }
  // Fills the record track's list to `count` entries.
  void FillTrack(int count) {
    // Starts rise by 10, so each new pattern goes behind the ones already there.
    for (int i = 0; i < count; ++i) ASSERT_GE(MakeParent(i * 10), 0);
  }

  std::unique_ptr<Song> song = MakeSong();
  test::MessageRecorder messages;
};

TEST_F(PatternsTest, NewPatternIsAParentOnTheRecordTrack) {
  SetRecordTrack(*song, 3);
  int16_t p = MakeParent(384);
  // The first free slot of an empty table is 0.
  ASSERT_EQ(p, 0);
  const PatternRecord& r = song->patterns[p];
  EXPECT_EQ(r.parent, -1);
  EXPECT_GT(r.memHandle, 0);
  EXPECT_EQ(r.inUse, 1);
  EXPECT_EQ(r.track, 3);
  EXPECT_EQ(r.start, 384);
  EXPECT_EQ(r.dataSize, 12);
  // Track indexes count from 0 but the default name counts from 1.
  EXPECT_EQ(NameText(r.name), "Track 4");
  EXPECT_EQ(TrackList(3), std::vector<int16_t>{0});
  EXPECT_TRUE(messages.reports.empty());
}

// Insertion gives a, then b a, then b a c, because c starts at 100 like a and goes behind it.
// Finally d at 0 goes in front.
TEST_F(PatternsTest, TimeOrderedInsertionPutsEqualStartsAfter) {
  int16_t a = MakeParent(100);
  int16_t b = MakeParent(50);
  int16_t c = MakeParent(100);
  int16_t d = MakeParent(0);
  EXPECT_EQ(TrackList(0), (std::vector<int16_t>{d, b, a, c}));
}

TEST_F(PatternsTest, NewPatternSelectAfterMakesItTheSelection) {
  int16_t a = MakeParent(0);
  SelectPattern(*song, a);
  int16_t b = -1;
  // The true argument makes the new pattern replace the selection instead of joining it, so a must
  // also lose its own selected mark.
  ASSERT_NE(NewPattern(*song, 4, 0, 10, true, &b), nullptr);
  EXPECT_EQ(song->selection.selectedPatterns[0], b);
  EXPECT_EQ(song->selection.selectedPatterns[1], -1);
  EXPECT_EQ(song->selection.currentPattern, b);
  EXPECT_EQ(song->patterns[a].selected, 0);
}

TEST_F(PatternsTest, NewPatternWithoutRecordTrackReturnsNone) {
  SetRecordTrack(*song, -1);
  // Any value other than -1 will do; it proves that the failure path writes the index.
  int16_t index = 7;
  EXPECT_EQ(NewPattern(*song, 4, 0, 10, false, &index), nullptr);
  EXPECT_EQ(index, -1);
  EXPECT_EQ(CountUsedPatterns(*song), 0);
}

TEST_F(PatternsTest, FullTrackRefusesNewAndCopyWithMessage31) {
  FillTrack(kTrackEntries);
  // Drops whatever was recorded during the filling, so only the three refusals below are counted.
  messages.reports.clear();
  int used = CountUsedPatterns(*song);
  auto before = song->tracks[0].patterns;
  EXPECT_EQ(NewPattern(*song, 4, 0, 10, false), nullptr);
  EXPECT_EQ(CopyPattern(*song, 0, true), -1);
  // A child needs no new block but still takes a track entry, so it is refused like a parent copy.
  EXPECT_EQ(CopyPattern(*song, 0, false), -1);
  EXPECT_EQ(messages.Ids(), (std::vector<int>{31, 31, 31}));
  EXPECT_EQ(CountUsedPatterns(*song), used);
  EXPECT_EQ(song->tracks[0].patterns, before);
}

TEST_F(PatternsTest, FullPatternTableReportsMessage17) {
  // Two full tracks use up the whole table. Track 2 still has free entries, so the refusal can
  // only come from the table.
  for (int t = 0; t < 2; ++t) {
    SetRecordTrack(*song, int16_t(t));
    for (int i = 0; i < kTrackEntries; ++i) ASSERT_GE(MakeParent(i), 0);
  }
  SetRecordTrack(*song, 2);
  EXPECT_EQ(FindFreePattern(*song), -1);
  EXPECT_EQ(NewPattern(*song, 4, 0, 10, false), nullptr);
  EXPECT_EQ(messages.Ids(), std::vector<int>{msg::kNoMorePatterns});
}

TEST_F(PatternsTest, OutOfMemoryReportsAndChangesNothing) {
  // The budget of 8 bytes is less than the 12 requested, so the block cannot be allocated. Neither
  // a table slot nor a track entry may stay behind.
  test::AllocBudget budget(8);
  EXPECT_EQ(NewPattern(*song, 12, 0, 10, false), nullptr);
  EXPECT_TRUE(AllocFailed());
  EXPECT_EQ(messages.Ids(), std::vector<int>{msg::kRunningShortOfMemory});
  EXPECT_EQ(CountUsedPatterns(*song), 0);
  EXPECT_EQ(TrackList(0).size(), 0u);
}

TEST_F(PatternsTest, CopyAsParentOwnsACopyOfTheEvents) {
  int16_t a = MakeParent(0);
  song->patterns[a].transpose = 5;
  int16_t b = CopyPattern(*song, a, true);
  ASSERT_GE(b, 0);
  const PatternRecord& r = song->patterns[b];
  EXPECT_EQ(r.parent, -1);
  EXPECT_GT(r.memHandle, 0);
  // Different addresses with equal bytes show a real copy, not a shared block.
  EXPECT_NE(r.events, song->patterns[a].events);
  EXPECT_EQ(std::memcmp(r.events, song->patterns[a].events, 12), 0);
  EXPECT_EQ(r.transpose, 5);
  EXPECT_EQ(r.selected, 1);
  // Copies are collected in newCopies, which AdoptNewCopies later turns into the selection.
  EXPECT_EQ(song->selection.newCopies[0], b);
}

TEST_F(PatternsTest, CopyOfAChildIsAChildOfTheRoot) {
  int16_t root = MakeParent(0);
  int16_t child = CopyPattern(*song, root, false);
  // The copy is made from the child, yet its parent must be the root, so copying does not build
  // chains.
  int16_t grandchild = CopyPattern(*song, child, false);
  ASSERT_GE(grandchild, 0);
  EXPECT_EQ(song->patterns[child].parent, root);
  EXPECT_EQ(song->patterns[grandchild].parent, root);
  EXPECT_EQ(song->patterns[grandchild].memHandle, 0);
  EXPECT_EQ(song->patterns[grandchild].events, song->patterns[root].events);
  EXPECT_EQ(song->patterns[grandchild].dataSize, 12);
}

TEST_F(PatternsTest, DeleteParentWithChildrenHandsTheBlockToTheFirstChild) {
  int16_t parent = MakeParent(0);
  int16_t first = CopyPattern(*song, parent, false);
  int16_t second = CopyPattern(*song, parent, false);
  uint8_t* events = song->patterns[parent].events;
  int16_t handle = song->patterns[parent].memHandle;
  int blocks = LiveBlockCount();
  // True means the block passed to a child. Deleting a child, or a parent without children,
  // returns false.
  EXPECT_TRUE(DeletePattern(*song, parent));
  EXPECT_EQ(LiveBlockCount(), blocks);
  EXPECT_EQ(song->patterns[parent].memHandle, -1);
  EXPECT_EQ(song->patterns[first].parent, -1);
  EXPECT_EQ(song->patterns[first].memHandle, handle);
  EXPECT_EQ(song->patterns[first].events, events);
  // The remaining child has to point at the new owner, since the deleted record no longer leads to
  // the block.
  EXPECT_EQ(song->patterns[second].parent, first);
  EXPECT_EQ(TrackList(0), (std::vector<int16_t>{first, second}));
}

TEST_F(PatternsTest, DeleteFreesOnlyAParentsOwnBlock) {
  int16_t parent = MakeParent(0);
  int16_t child = CopyPattern(*song, parent, false);
  int blocks = LiveBlockCount();
  // The child only borrows the block, so the count stays the same. Once it is gone the parent has
  // no heir, and deleting the parent frees the block.
  EXPECT_FALSE(DeletePattern(*song, child));
  EXPECT_EQ(LiveBlockCount(), blocks);
  EXPECT_FALSE(DeletePattern(*song, parent));
  EXPECT_EQ(LiveBlockCount(), blocks - 1);
  EXPECT_TRUE(TrackList(0).empty());
  EXPECT_EQ(FindFreePattern(*song), 0);
}

TEST_F(PatternsTest, DeletingASelectedPatternLeavesNoStaleSelection) {
  int16_t a = MakeParent(0);
  int16_t b = MakeParent(10);
  int16_t c = MakeParent(20);
  SelectPattern(*song, a);
  SelectPattern(*song, b);
  // Puts b in a second list, so the deletion has to clean up both.
  ListAppend(song->selection.newCopies, b);
  DeletePattern(*song, b);
  EXPECT_EQ(song->selection.selectedPatterns[0], a);
  EXPECT_EQ(song->selection.selectedPatterns[1], -1);
  EXPECT_EQ(song->selection.newCopies[0], -1);
  // The current pattern falls back to the one still selected. When a goes as well it becomes -1,
  // and the unselected c is not picked instead.
  EXPECT_EQ(song->selection.currentPattern, a);
  DeletePattern(*song, a);
  EXPECT_EQ(song->selection.selectedPatterns[0], -1);
  EXPECT_EQ(song->selection.currentPattern, -1);
  EXPECT_EQ(TrackList(0), std::vector<int16_t>{c});
}

TEST_F(PatternsTest, DeleteClearsTheFormat0Mark) {
  int16_t a = MakeParent(0);
  song->format0Pattern = a;
  DeletePattern(*song, a);
  EXPECT_EQ(song->format0Pattern, -1);
}

// On track 1 the start of 100 fits between 50 and 150. After the change to 200 the same call puts
// a last.
TEST_F(PatternsTest, MoveToTrackKeepsTimeOrder) {
  int16_t a = MakeParent(100);
  SetRecordTrack(*song, 1);
  int16_t b = MakeParent(50);
  int16_t c = MakeParent(150);
  EXPECT_TRUE(MovePatternToTrack(*song, 1, a));
  EXPECT_TRUE(TrackList(0).empty());
  EXPECT_EQ(TrackList(1), (std::vector<int16_t>{b, a, c}));
  EXPECT_EQ(song->patterns[a].track, 1);
  // Moving within its own track re-sorts after a start change.
  song->patterns[a].start = 200;
  EXPECT_TRUE(MovePatternToTrack(*song, 1, a));
  EXPECT_EQ(TrackList(1), (std::vector<int16_t>{b, c, a}));
}

TEST_F(PatternsTest, MoveOntoAFullTrackRefusesAndLosesNothing) {
  SetRecordTrack(*song, 1);
  // Created before track 0 is filled, while the record track is 1.
  int16_t moving = MakeParent(5);
  SetRecordTrack(*song, 0);
  FillTrack(kTrackEntries);
  messages.reports.clear();
  auto before = song->tracks[0].patterns;
  EXPECT_FALSE(MovePatternToTrack(*song, 0, moving));
  EXPECT_EQ(messages.Ids(), std::vector<int>{msg::kNoPatternEntries});
  EXPECT_EQ(song->tracks[0].patterns, before);
  // Room on the target must be settled before the pattern leaves its old track, otherwise a
  // refusal would leave it on no track.
  EXPECT_EQ(TrackList(1), std::vector<int16_t>{moving});
  EXPECT_EQ(song->patterns[moving].track, 1);
}

TEST_F(PatternsTest, OpenTrackSlotNeverDropsTheLastEntry) {
  FillTrack(kTrackEntries);
  auto before = song->tracks[0].patterns;
  // Opening a slot moves later entries up by one, which would push the last one out of a full
  // list, so it must refuse.
  EXPECT_FALSE(OpenTrackSlot(*song, 0, 0));
  EXPECT_EQ(song->tracks[0].patterns, before);
  // Later entries move down by one, and the freed last place becomes -1.
  RemoveTrackEntry(*song, 0, 0);
  EXPECT_EQ(song->tracks[0].patterns[kTrackEntries - 1], -1);
  EXPECT_EQ(song->tracks[0].patterns[0], before[1]);
}

// Both b and c start at 50, and b wins because it was selected first, although c is on a
// higher-placed track. Topmost means the lowest track index, 0 for a, and bottommost the highest,
// 4 for b.
TEST_F(PatternsTest, SelectionRulesPickTheFirstOnTies) {
  int16_t a = MakeParent(100);
  SetRecordTrack(*song, 4);
  int16_t b = MakeParent(50);
  SetRecordTrack(*song, 2);
  int16_t c = MakeParent(50);
  for (int16_t p : {a, b, c}) SelectPattern(*song, p);
  EXPECT_EQ(EarliestSelectedPattern(*song), b);
  EXPECT_EQ(TopmostSelectedPattern(*song), a);
  EXPECT_EQ(BottommostSelectedPattern(*song), b);
  EXPECT_EQ(song->selection.currentPattern, a);
}

TEST_F(PatternsTest, AdoptNewCopiesSelectsTheCopies) {
  int16_t a = MakeParent(0);
  SelectPattern(*song, a);
  int16_t copy = CopyPattern(*song, a, true);
  // The copy is current at once, before it is adopted into the selection.
  EXPECT_EQ(song->selection.currentPattern, copy);
  AdoptNewCopies(*song);
  EXPECT_EQ(song->selection.selectedPatterns[0], copy);
  EXPECT_EQ(song->selection.selectedPatterns[1], -1);
  EXPECT_EQ(song->selection.newCopies[0], -1);
  EXPECT_EQ(song->patterns[a].selected, 0);
  EXPECT_EQ(song->patterns[copy].selected, 1);
}

TEST_F(PatternsTest, FlattenPointsEveryChildAtItsRoot) {
  int16_t root = MakeParent(0);
  int16_t child = CopyPattern(*song, root, false);
  int16_t chained = CopyPattern(*song, root, false);
  song->patterns[chained].parent = child;  // as a damaged file could leave it
  FlattenChildChains(*song);
  EXPECT_EQ(song->patterns[chained].parent, root);
  // A loop stops RootParent instead of hanging it.
  song->patterns[root].parent = child;
  song->patterns[child].parent = root;
  int16_t r = RootParent(*song, child);
  // A loop has no true root, so either member is accepted; what matters is that the call returns.
  EXPECT_TRUE(r == root || r == child);
}

TEST_F(PatternsTest, NewSongFreesEveryBlock) {
  // Counted after the fixture made its song, so blocks the song itself may hold do not affect the
  // differences below.
  int blocks = LiveBlockCount();
  MakeParent(0);
  MakeParent(10);
  EXPECT_EQ(LiveBlockCount(), blocks + 2);
  NewSong(*song);
  EXPECT_EQ(LiveBlockCount(), blocks);
  EXPECT_EQ(CountUsedPatterns(*song), 0);
  EXPECT_EQ(CountFreePatterns(*song), kPatternCount);
}

}  // namespace
}  // namespace tessera

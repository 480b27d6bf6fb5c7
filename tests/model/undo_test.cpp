/*
 * Checks the undo store inside a Song by taking a snapshot, changing the song, and then comparing
 * what Undo and Redo bring back. A snapshot must be taken before the change it covers; Undo puts
 * that state back and leaves the undone state for Redo. Song, event and conductor changes are
 * separate kinds, and a request succeeds only for the matching kind. The tests also follow the
 * modified count, the limits on levels and bytes, and running out of memory. Nearly all of the
 * memory checks rest on Rig, whose destructor compares block counts.
 */
#include "model/undo.h"

#include <gtest/gtest.h>

#include "editing/pattern_rig.h"
#include "model/message_ids.h"
#include "model/timebase_scaling.h"
#include "support/test_support.h"

namespace tessera {
namespace {

using test::Bytes;
using test::Cat;
using test::NoteEvent;

// Two notes 96 ticks apart. Byte 4 of the result is the first note's key, behind three time bytes
// and the status, and several tests change that byte to mark an edit.
Bytes Notes(uint8_t key) { return Cat({NoteEvent(0, 0x90, key), NoteEvent(96, 0x90, key + 2)}); }

// A song with patterns 0 and 1 on track 0 and a child of 0 on track 1.
struct Rig {
  // The song is declared before blocksBefore, so it exists when the blocks are counted, while the
  // patterns do not yet. Changing the member order would break the count.
  Rig() : song(MakeSong()), blocksBefore(LiveBlockCount()) {
    a = test::AddPattern(*song, 0, 0, 768, Notes(60));
    b = test::AddPattern(*song, 0, 768, 1536, Notes(70));
    child = test::AddChild(*song, 1, a, 0);
  }
  // Snapshots and patterns are both released before the comparison, while the song itself is still
  // alive as it was at the first count. Each test that uses Rig thereby checks for leaked blocks.
  ~Rig() {
    song->undo.Clear();
    FreeAllPatternMemory(*song);
    EXPECT_EQ(LiveBlockCount(), blocksBefore);
  }
  // Replaces the selection instead of adding to it. The order of the arguments is the order in
  // which the patterns are selected.
  void Select(std::initializer_list<int16_t> patterns) {
    ClearPatternSelection(*song);
    for (int16_t p : patterns) SelectPattern(*song, p);
  }
  std::unique_ptr<Song> song;
  int blocksBefore;
  int16_t a = -1, b = -1, child = -1;
};

TEST(Undo, CutOfTwoPatternsComesBackAndGoesAgain) {
  Rig r;
  r.Select({r.a, r.b});
  Song& song = *r.song;
  ASSERT_TRUE(song.undo.TakeSongUndo(song, UndoScope::Selected));
  DeletePattern(song, r.b);
  DeletePattern(song, r.a);  // the child inherits a's block
  ASSERT_EQ(song.patterns[size_t(r.a)].memHandle, -1);
  // The second round undoes from the state that Redo produced, so it fails if Redo restored the
  // song but left an unusable snapshot for the next Undo.
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(song.undo.Undo(song, UndoKind::Song), UndoResult::Restored);
    EXPECT_EQ(test::EventBytesOf(song, r.a), Notes(60));
    EXPECT_EQ(test::EventBytesOf(song, r.b), Notes(70));
    EXPECT_EQ(song.patterns[size_t(r.child)].parent, r.a);
    // A handle of 0 marks a child that uses its parent's events, -1 a deleted pattern and a
    // positive value a block of its own. Equal event pointers then show that the child shares the
    // block again and did not get a copy.
    EXPECT_EQ(song.patterns[size_t(r.child)].memHandle, 0);
    EXPECT_EQ(song.patterns[size_t(r.child)].events, song.patterns[size_t(r.a)].events);
    EXPECT_EQ(song.selection.selectedPatterns[0], r.a);
    EXPECT_EQ(song.selection.selectedPatterns[1], r.b);
    EXPECT_EQ(song.selection.currentPattern, r.a);
    EXPECT_EQ(test::PatternsOf(song, 0), (std::vector<int16_t>{r.a, r.b}));
    EXPECT_FALSE(song.undo.UndoExists());
    EXPECT_TRUE(song.undo.RedoExists(UndoKind::Song));

    // Redo gives the heir its events back, in a block of its own.
    ASSERT_EQ(song.undo.Redo(song, UndoKind::Song), UndoResult::Restored);
    EXPECT_EQ(song.patterns[size_t(r.a)].memHandle, -1);
    EXPECT_EQ(song.patterns[size_t(r.b)].memHandle, -1);
    EXPECT_GT(song.patterns[size_t(r.child)].memHandle, 0);
    EXPECT_EQ(test::EventBytesOf(song, r.child), Notes(60));
    EXPECT_TRUE(test::PatternsOf(song, 0).empty());
  }
}

TEST(Undo, EditOfASelectedChildRestoresItsParentsEvents) {
  Rig r;
  r.Select({r.child});
  Song& song = *r.song;
  song.undo.TakeSongUndo(song, UndoScope::Selected);
  // Just the child is selected, but the events it plays belong to its parent. A snapshot of the
  // selected pattern alone would miss this edit.
  SetEventTime(song.patterns[size_t(r.a)].events, 40);
  ASSERT_EQ(song.undo.Undo(song, UndoKind::Song), UndoResult::Restored);
  EXPECT_EQ(test::EventBytesOf(song, r.a), Notes(60));
  EXPECT_EQ(test::EventBytesOf(song, r.child), Notes(60));
}

TEST(Undo, CreatedPatternsAreRemovedAndTheirBlocksFreed) {
  Rig r;
  Song& song = *r.song;
  // Counted with the rig's patterns in place but before the snapshot, so both the copy and the
  // history have to be gone for the numbers to match.
  int blocks = LiveBlockCount();
  song.undo.TakeSongUndo(song, UndoScope::AllTracks);
  int16_t copy = CopyPattern(song, r.b, true);
  ASSERT_GE(copy, 0);
  ASSERT_TRUE(MovePatternToTrack(song, 2, copy));
  r.Select({copy});
  // The copy did not exist when the snapshot was taken, so Undo has to be told about it to remove
  // it. It is selected before this call.
  song.undo.RecordCreatedPatterns(song);
  ASSERT_EQ(song.undo.Undo(song, UndoKind::Song), UndoResult::Restored);
  EXPECT_EQ(song.patterns[size_t(copy)].memHandle, -1);
  EXPECT_TRUE(test::PatternsOf(song, 2).empty());
  // Redo still has to be able to bring the copy back, so the blocks are compared only after it is
  // emptied.
  song.undo.ClearRedo();
  EXPECT_EQ(LiveBlockCount(), blocks);
}

TEST(Undo, KindsMustMatchTheWindowThatAsks) {
  Rig r;
  Song& song = *r.song;
  ASSERT_TRUE(OpenPatternForEdit(song, r.a));
  std::vector<uint32_t> selection{8};
  ASSERT_TRUE(song.undo.TakeEventUndo(song, &selection));
  song.edit.buffer[4] = 61;  // the first note's key
  // Asking for the wrong kind answers Nothing and must leave the event level where it is, as the
  // check two lines down confirms.
  EXPECT_EQ(song.undo.Undo(song, UndoKind::Song), UndoResult::Nothing);
  EXPECT_EQ(song.undo.Undo(song, UndoKind::Conductor), UndoResult::Nothing);
  EXPECT_TRUE(song.undo.UndoExists(UndoKind::Event));
  std::vector<uint32_t> now{0};
  // The selection is exchanged along with the events: Undo hands back the 8 saved at the start and
  // keeps the 0 passed in, which Redo then returns.
  ASSERT_EQ(song.undo.Undo(song, UndoKind::Event, &now), UndoResult::Restored);
  EXPECT_EQ(song.edit.buffer[4], 60);
  EXPECT_EQ(now, std::vector<uint32_t>{8});
  ASSERT_EQ(song.undo.Redo(song, UndoKind::Event, &now), UndoResult::Restored);
  EXPECT_EQ(song.edit.buffer[4], 61);
  EXPECT_EQ(now, std::vector<uint32_t>{0});
  ClosePatternEdit(song, r.a, false);
}

TEST(Undo, ConductorListComesBack) {
  Rig r;
  Song& song = *r.song;
  ConductorList& tempo = song.conductor.tempo;
  int32_t before = tempo.times[1];
  int16_t value = tempo.values[0];
  ASSERT_TRUE(song.undo.TakeConductorUndo(song, ConductorListId::Tempo));
  // One entry changes in each of the two arrays, so a restore that covered only the values or only
  // the times would be noticed.
  tempo.values[0] = int16_t(value + 10);
  tempo.times[1] = 500;
  ASSERT_EQ(song.undo.Undo(song, UndoKind::Conductor), UndoResult::Restored);
  EXPECT_EQ(tempo.values[0], value);
  EXPECT_EQ(tempo.times[1], before);
  ASSERT_EQ(song.undo.Redo(song, UndoKind::Conductor), UndoResult::Restored);
  EXPECT_EQ(tempo.values[0], value + 10);
}

TEST(Undo, ModifiedCountFollowsEveryTakingUndoAndRedo) {
  Rig r;
  Song& song = *r.song;
  r.Select({r.a});
  // A start value of 5 shows that the count moves by one step each way and is not simply set or
  // cleared: 6 after taking, 5 after Undo, 6 after Redo.
  song.selection.modifiedCount = 5;
  song.undo.TakeSongUndo(song, UndoScope::Selected);
  EXPECT_EQ(song.selection.modifiedCount, 6);
  song.undo.Undo(song, UndoKind::Song);
  EXPECT_EQ(song.selection.modifiedCount, 5);
  song.undo.Redo(song, UndoKind::Song);
  EXPECT_EQ(song.selection.modifiedCount, 6);
  // No snapshot for want of memory: the change still counts, and no older
  // level is left that would no longer fit the song.
  test::MessageRecorder messages;
  {
    test::AllocBudget none(0);
    // Redo has just put one level back in the undo store, so the store being empty afterwards
    // comes from this failed call.
    EXPECT_FALSE(song.undo.TakeSongUndo(song, UndoScope::Selected));
  }
  EXPECT_EQ(song.selection.modifiedCount, 7);
  EXPECT_FALSE(song.undo.UndoExists());
  EXPECT_FALSE(song.undo.RedoExists());
  EXPECT_EQ(messages.Ids(), std::vector<int>{msg::kRunningShortOfMemory});
}

TEST(Undo, ARestoreWithoutMemoryChangesNothing) {
  Rig r;
  Song& song = *r.song;
  r.Select({r.a, r.b});
  song.undo.TakeSongUndo(song, UndoScope::Selected);
  DeletePattern(song, r.b);
  int count = song.selection.modifiedCount;
  test::MessageRecorder messages;
  {
    test::AllocBudget none(0);
    EXPECT_EQ(song.undo.Undo(song, UndoKind::Song), UndoResult::OutOfMemory);
  }
  EXPECT_EQ(song.patterns[size_t(r.b)].memHandle, -1);
  EXPECT_EQ(song.selection.modifiedCount, count);
  EXPECT_TRUE(song.undo.UndoExists(UndoKind::Song));
  EXPECT_FALSE(song.undo.RedoExists());
  EXPECT_FALSE(messages.Ids().empty());
  EXPECT_EQ(messages.Ids()[0], msg::kRunningShortOfMemory);
  // The opposite snapshot fits but the restored blocks do not.
  {
    // This budget makes the restore fail part of the way through, after the opposite snapshot is
    // made. That snapshot must be dropped, or Redo would offer a change that was never undone.
    test::AllocBudget tables(int64_t(sizeof(Song::tracks) + sizeof(Song::patterns)) + 30);
    EXPECT_EQ(song.undo.Undo(song, UndoKind::Song), UndoResult::OutOfMemory);
  }
  EXPECT_EQ(song.patterns[size_t(r.b)].memHandle, -1);
  EXPECT_FALSE(song.undo.RedoExists());
  // The same level still works after two failed attempts, so neither of them used it up or damaged
  // it.
  ASSERT_EQ(song.undo.Undo(song, UndoKind::Song), UndoResult::Restored);
  EXPECT_EQ(test::EventBytesOf(song, r.b), Notes(70));
}

TEST(Undo, SeveralLevelsGoBackOneChangeEach) {
  Rig r;
  Song& song = *r.song;
  song.undo.SetLevels(3);
  uint8_t* events = song.patterns[size_t(r.a)].events;
  r.Select({r.a});
  // The four snapshots hold the keys 60, 61, 62 and 63. With three levels the one holding 60 is
  // dropped, so Undo gives 63, 62 and 61 and then finds nothing.
  for (uint8_t key : {61, 62, 63, 64}) {
    song.undo.TakeSongUndo(song, UndoScope::Selected);
    // The pointer is read again after the snapshot, so the write does not depend on the block
    // keeping its address across the call.
    events = song.patterns[size_t(r.a)].events;
    events[4] = key;
  }
  EXPECT_EQ(song.undo.UndoDepth(), 3);
  for (uint8_t key : {63, 62, 61}) {
    ASSERT_EQ(song.undo.Undo(song, UndoKind::Song), UndoResult::Restored);
    EXPECT_EQ(song.patterns[size_t(r.a)].events[4], key);
  }
  EXPECT_EQ(song.undo.Undo(song, UndoKind::Song), UndoResult::Nothing);  // the oldest went
  EXPECT_EQ(song.undo.RedoDepth(), 3);
  song.undo.Redo(song, UndoKind::Song);
  EXPECT_EQ(song.patterns[size_t(r.a)].events[4], 62);
  // A new change clears Redo.
  song.undo.TakeSongUndo(song, UndoScope::Selected);
  EXPECT_FALSE(song.undo.RedoExists());
  // Two levels exist here, the one Redo put back and the new one; lowering the limit trims them at
  // once.
  song.undo.SetLevels(1);
  EXPECT_EQ(song.undo.UndoDepth(), 1);
}

TEST(Undo, OlderLevelsFollowBlocksThatANewerRestoreMoved) {
  Rig r;
  Song& song = *r.song;
  song.undo.SetLevels(5);
  r.Select({r.a});
  song.undo.TakeSongUndo(song, UndoScope::Selected);
  song.patterns[size_t(r.a)].events[4] = 50;
  r.Select({r.b});
  song.undo.TakeSongUndo(song, UndoScope::Selected);
  DeletePattern(song, r.b);
  ASSERT_EQ(song.undo.Undo(song, UndoKind::Song), UndoResult::Restored);  // b in a new block
  // This older snapshot dates from when b was in its first block, which the deletion gave up.
  // Restoring it must leave b pointing at the new block from the previous Undo.
  ASSERT_EQ(song.undo.Undo(song, UndoKind::Song), UndoResult::Restored);
  EXPECT_EQ(test::EventBytesOf(song, r.b), Notes(70));
  EXPECT_EQ(test::EventBytesOf(song, r.a), Notes(60));
  ASSERT_EQ(song.undo.Redo(song, UndoKind::Song), UndoResult::Restored);
  ASSERT_EQ(song.undo.Redo(song, UndoKind::Song), UndoResult::Restored);
  EXPECT_EQ(song.patterns[size_t(r.b)].memHandle, -1);
  EXPECT_EQ(song.patterns[size_t(r.a)].events[4], 50);
}

TEST(Undo, TheStoreKeepsUnderItsByteLimitByDroppingTheOldest) {
  Rig r;
  Song& song = *r.song;
  // A high level count leaves the byte limit as the only thing that drops levels. Nothing changes
  // between the four snapshots, so each takes a quarter of the total.
  song.undo.SetLevels(100);
  r.Select({r.a});
  for (int i = 0; i < 4; ++i) song.undo.TakeSongUndo(song, UndoScope::Selected);
  size_t one = song.undo.Bytes() / 4;
  song.undo.SetByteLimit(one * 2);
  EXPECT_EQ(song.undo.UndoDepth(), 2);
  song.undo.SetByteLimit(1);  // the newest stays
  EXPECT_EQ(song.undo.UndoDepth(), 1);
  EXPECT_EQ(song.undo.Bytes(), one);
}

TEST(Undo, NewSongAndTimebaseRescaleClearBoth) {
  Rig r;
  Song& song = *r.song;
  r.Select({r.a});
  song.undo.TakeSongUndo(song, UndoScope::Selected);
  song.undo.Undo(song, UndoKind::Song);
  song.undo.TakeConductorUndo(song, ConductorListId::Tempo);
  // Makes sure there is a level to lose, so the empty store below is the work of the rescale. A
  // snapshot from before it would bring back times in the old timebase.
  ASSERT_TRUE(song.undo.UndoExists());
  ASSERT_TRUE(RescaleSongToTimebase(song, 384, 192));
  EXPECT_FALSE(song.undo.UndoExists());
  EXPECT_FALSE(song.undo.RedoExists());
  song.undo.TakeSongUndo(song, UndoScope::Selected);
  NewSong(song);
  EXPECT_FALSE(song.undo.UndoExists());
}

}  // namespace
}  // namespace tessera

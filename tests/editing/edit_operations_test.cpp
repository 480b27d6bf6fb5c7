/*
 * Drives the shared entry point, EditOperation, and checks which patterns it picks, what it
 * reports and how its changes undo and redo. One event list and one list of parameters feed the
 * round-trip tests, which run on selected patterns with song undo and on an open pattern with
 * event undo. Those tests compare the bytes before, after, undone and redone, so an operation that
 * changed nothing would prove nothing.
 */
#include "editing/edit_operations.h"

#include <gtest/gtest.h>

#include "edit_rig.h"

namespace tessera {
namespace {

using namespace editing;
using test::Bytes;
using test::Cat;
using test::Event;
using test::NoteEvent;

// The doubled note at 3 gives delete identical something to remove, the controllers and bends give
// thin out its material, and the notes off the 48-tick grid give quantize something to move. An
// edit here must keep such a target for each operation.
Bytes Busy() {
  return Cat({NoteEvent(3, 0x90, 60, 90, 30), NoteEvent(3, 0x90, 60, 90, 30),
              Event(10, 0xB0, {1, 20}), Event(12, 0xB0, {1, 30}), NoteEvent(50, 0x91, 64, 70, 400),
              Event(60, 0xE0, {0, 10}), Event(61, 0xE0, {0, 20}), Event(70, 0xC0, {4}),
              NoteEvent(200, 0x90, 67, 60, 20)});
}

// One of each operation, each changing Busy().
std::vector<EditParams> EveryOperation() {
  // The default kinds stay on, so this delete takes the program change at 70 along with the notes.
  DeleteEdit del;
  del.kinds.notes = true;
  return {TransposeEdit{5, {}},
          VelocityEdit{10, false, 1, 127, {}},
          MoveEdit{20},
          LengthsEdit{LengthChange::MakeLegato, 0, 0, {}},
          QuantizeEdit{kNoteLengthSixteenth, 100, {}, false},
          del,
          ThinOutEdit{},
          ReverseEdit{},
          DeleteIdenticalEdit{},
          TimingEdit{150}};
}

TEST(EditOperation, NothingSelectedAndNoTrackIsNoScope) {
  test::EditRig rig;
  rig.Add(Busy());
  // With no pattern selected the current track would be the scope, so it has to be cleared too.
  rig.song->selection.currentTrack = -1;
  EXPECT_EQ(EditOperation(*rig.song, TransposeEdit{1, {}}).status, EditStatus::NoScope);
  EXPECT_FALSE(rig.song->undo.UndoExists());
}

TEST(EditOperation, TheCurrentTrackChangesEachParentOnce) {
  test::EditRig rig;
  int16_t a = rig.Add(NoteEvent(0, 0x90, 60), 0, 768, 4);
  // The parent and two children share one block on track 4. Key 60 must become 61, not 63, and the
  // outcome counts one pattern.
  test::AddChild(*rig.song, 4, a, 768);
  test::AddChild(*rig.song, 4, a, 1536);
  int16_t other = rig.Add(NoteEvent(0, 0x90, 60), 0, 768, 5);
  ClearPatternSelection(*rig.song);
  rig.song->selection.currentTrack = 4;
  auto outcome = EditOperation(*rig.song, TransposeEdit{1, {}});
  EXPECT_EQ(outcome.patternsChanged, 1);
  EXPECT_EQ(rig.Of(a), NoteEvent(0, 0x90, 61));
  EXPECT_EQ(rig.Of(other), NoteEvent(0, 0x90, 60));
  ASSERT_EQ(rig.song->undo.Undo(*rig.song, UndoKind::Song), UndoResult::Restored);
  EXPECT_EQ(rig.Of(a), NoteEvent(0, 0x90, 60));
}

TEST(EditOperation, EveryOperationUndoesAndRedoesOnPatterns) {
  for (int levels : {1, 3}) {
    int index = 0;
    for (const EditParams& params : EveryOperation()) {
      test::EditRig rig;
      rig.song->undo.SetLevels(levels);
      int16_t p = rig.Add(Busy());
      int16_t child = test::AddChild(*rig.song, 1, p, 768);
      // Only the child is selected, yet the change has to land in the parent's events, which both
      // patterns show.
      rig.Select({child});
      ASSERT_EQ(EditOperation(*rig.song, params).patternsChanged, 1) << index;
      Bytes changed = rig.Of(p);
      ASSERT_NE(changed, Busy()) << index;
      // The second round checks that a redo leaves a step that can be undone again.
      for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(rig.song->undo.Undo(*rig.song, UndoKind::Song), UndoResult::Restored) << index;
        EXPECT_EQ(rig.Of(p), Busy()) << index;
        EXPECT_EQ(rig.Of(child), Busy()) << index;
        ASSERT_EQ(rig.song->undo.Redo(*rig.song, UndoKind::Song), UndoResult::Restored) << index;
        EXPECT_EQ(rig.Of(p), changed) << index;
        EXPECT_EQ(rig.Of(child), changed) << index;
      }
      ++index;
    }
  }
}

TEST(EditOperation, EveryOperationUndoesAndRedoesInTheOpenPattern) {
  for (int levels : {1, 4}) {
    int index = 0;
    for (const EditParams& params : EveryOperation()) {
      test::EditRig rig;
      rig.song->undo.SetLevels(levels);
      int16_t p = rig.Add(Busy());
      // An empty selection leaves the choice of events to each operation's own range and switches.
      EventSelection selection;
      ASSERT_GE(rig.RunOpen(p, params, selection).patternsChanged, 1) << index;
      Bytes changed = rig.Of(p);
      EventSelection now;
      ASSERT_EQ(rig.song->undo.Undo(*rig.song, UndoKind::Event, &now), UndoResult::Restored);
      EXPECT_EQ(rig.Of(p), Busy()) << index;
      ASSERT_EQ(rig.song->undo.Redo(*rig.song, UndoKind::Event, &now), UndoResult::Restored);
      EXPECT_EQ(rig.Of(p), changed) << index;
      // Closing with true keeps the edited events, so the redone state must be what the pattern
      // holds afterwards.
      ASSERT_TRUE(ClosePatternEdit(*rig.song, p, true));
      EXPECT_EQ(rig.Of(p), changed) << index;
      ++index;
    }
  }
}

TEST(EditOperation, SeveralLevelsStepBackThroughSeveralOperations) {
  test::EditRig rig;
  // EveryOperation has ten entries, so ten levels are just enough to step back to the start. A
  // longer list needs more levels.
  rig.song->undo.SetLevels(10);
  int16_t p = rig.Add(Busy());
  rig.Select({p});
  std::vector<Bytes> states{rig.Of(p)};
  for (const EditParams& params : EveryOperation()) {
    EditOperation(*rig.song, params);
    states.push_back(rig.Of(p));
  }
  // One undo step is expected per operation, including Reverse, which finds no notes left once the
  // delete has run. states[0] is the untouched pattern, so undoing step k must give states[k - 1].
  for (size_t k = states.size() - 1; k > 0; --k) {
    ASSERT_EQ(rig.song->undo.Undo(*rig.song, UndoKind::Song), UndoResult::Restored);
    EXPECT_EQ(rig.Of(p), states[k - 1]) << k;
  }
  EXPECT_EQ(rig.song->selection.modifiedCount, 0);
  for (size_t k = 1; k < states.size(); ++k) {
    ASSERT_EQ(rig.song->undo.Redo(*rig.song, UndoKind::Song), UndoResult::Restored);
    EXPECT_EQ(rig.Of(p), states[k]) << k;
  }
}

}  // namespace
}  // namespace tessera

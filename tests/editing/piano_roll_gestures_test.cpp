/*
 * Runs the piano roll's pointer tools and info fields on an open pattern and compares the
 * resulting event bytes exactly. OpenRig adds, selects and opens a pattern and keeps its bytes; a
 * gesture then edits it, Now() reads it back and ExpectUndoRestores() takes one undo step. Notes
 * are named by byte offset, and a note takes 8 bytes, so the first three notes stand at 0, 8 and
 * 16. Gestures take pointer positions in song ticks, while stored notes count from the pattern's
 * start.
 */
#include "editing/piano_roll_gestures.h"

#include <gtest/gtest.h>

#include "edit_rig.h"
#include "editing/lane_strokes.h"

namespace tessera {
namespace {

using editing::EventSelection;
using test::Bytes;
using test::Cat;
using test::Event;
using test::NoteEvent;

constexpr int kGrid16 = 8;  // " 16": 48 ticks at timebase 192

// An open pattern whose starting bytes are kept to compare with after Undo.
struct OpenRig {
  explicit OpenRig(const Bytes& events, int32_t start = 0, int32_t end = 768) {
    pattern = rig.Add(events, start, end, 0);
    rig.Select({pattern});
    // EXPECT rather than ASSERT, because gtest's fatal assertions return from the function and
    // cannot be used in a constructor.
    EXPECT_TRUE(OpenPatternForEdit(song(), pattern));
    before = Now();
  }
  Song& song() { return *rig.song; }
  Bytes Now() const { return rig.Of(pattern); }
  // Undo gives the pattern back byte for byte.
  void ExpectUndoRestores() {
    // A single step has to bring back everything, so a gesture that changes several notes must
    // record them as one undo step. Call it once, after the edit.
    ASSERT_EQ(song().undo.Undo(song(), UndoKind::Event), UndoResult::Restored);
    EXPECT_EQ(Now(), before);
  }
  test::EditRig rig;
  int16_t pattern = -1;
  Bytes before;
  EventSelection selection;
};

TEST(PianoRollPencil, AClickMakesAGridLongNoteAtVelocity96) {
  OpenRig r({});
  // Press and release at the same tick: 100 snaps down to 96 and the length falls back to one grid
  // step, 48. The returned value is the new note's offset.
  auto made = editing::PencilNewNote(r.song(), 60, 100, 100, kGrid16, r.selection);
  ASSERT_TRUE(made);
  EXPECT_EQ(r.Now(), NoteEvent(96, 0x90, 60, 96, 48));
  EXPECT_EQ(*made, 0u);
  r.ExpectUndoRestores();
}

TEST(PianoRollPencil, DragSetsTheLengthAndTheChannelIsTheTracks) {
  OpenRig r({});
  r.song().tracks[0].channel = 3;
  ASSERT_TRUE(editing::PencilNewNote(r.song(), 64, 200, 10, kGrid16, r.selection));
  // The drag runs backwards, from 200 to 10, so the note starts at the earlier end: 10 snaps to 0
  // and 200 to 192. Track channels count from 1, status nibbles from 0, hence channel 3 gives
  // 0x92.
  EXPECT_EQ(r.Now(), NoteEvent(0, 0x92, 64, 96, 192));
  r.ExpectUndoRestores();
}

TEST(PianoRollPencil, ANoteNeverStartsBeyondAPatternThatStartsLate) {
  // The pattern covers song ticks 768..1535: its last relative tick is 767,
  // not the song tick 1535.
  OpenRig r({}, 768, 1536);
  EXPECT_EQ(editing::OpenPatternLastTick(r.song()), 767);
  ASSERT_TRUE(editing::PencilNewNote(r.song(), 60, 1700, 1700, kGrid16, r.selection));
  // Only the start is limited. The length stays 48, so the note runs on past the pattern's end at
  // 768.
  EXPECT_EQ(r.Now(), NoteEvent(767, 0x90, 60, 96, 48));
  r.ExpectUndoRestores();
}

TEST(PianoRollPencil, GrabbedEdgesKeepAtLeastOneGridLength) {
  struct Case {
    const char* name;
    bool end;
    int32_t pointer;
    Bytes expected;
  };
  // The note covers 96 to 192, and the edge that is not grabbed stays put. An end at 300 snaps to
  // 288, length 192; a start at 400 stops one grid step before the end, 192 - 48 = 144.
  const Case cases[] = {
      {"end dragged right", true, 300, NoteEvent(96, 0x90, 60, 100, 192)},
      {"end dragged left of the start", true, 10, NoteEvent(96, 0x90, 60, 100, 48)},
      {"start dragged left", false, 0, NoteEvent(0, 0x90, 60, 100, 192)},
      {"start dragged past the end", false, 400, NoteEvent(144, 0x90, 60, 100, 48)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenRig r(NoteEvent(96, 0x90, 60, 100, 96));
    bool changed = c.end ? editing::PencilGrabEnd(r.song(), 0, c.pointer, kGrid16, r.selection)
                         : editing::PencilGrabStart(r.song(), 0, c.pointer, kGrid16, r.selection);
    ASSERT_TRUE(changed);
    EXPECT_EQ(r.Now(), c.expected);
    EXPECT_EQ(r.selection, EventSelection{0});
    r.ExpectUndoRestores();
  }
}

TEST(PianoRollKnife, CutsOnlyStrictlyInsideTheNote) {
  struct Case {
    const char* name;
    Bytes note;
    int32_t pointer;
  };
  // The snapped cut decides, not the pointer: 110 and 100 both snap to 96, and 150 snaps to 144,
  // which is the last note's end (96 + 48).
  const Case nothing[] = {
      {"snapped cut before an off-grid start", NoteEvent(100, 0x90, 60, 90, 100), 110},
      {"exactly at the start", NoteEvent(96, 0x90, 60, 90, 100), 100},
      {"at the end", NoteEvent(96, 0x90, 60, 90, 48), 150},
  };
  for (const Case& c : nothing) {
    SCOPED_TRACE(c.name);
    OpenRig r(c.note);
    EXPECT_FALSE(editing::KnifeNote(r.song(), 0, c.pointer, kGrid16, r.selection));
    EXPECT_EQ(r.Now(), c.note);
    EXPECT_FALSE(r.song().undo.UndoExists(UndoKind::Event));
  }
  OpenRig r(NoteEvent(100, 0x90, 60, 90, 100));
  ASSERT_TRUE(editing::KnifeNote(r.song(), 0, 150, kGrid16, r.selection));
  // 150 snaps to 144, splitting the 100 ticks into 44 and 56; both halves keep the velocity.
  EXPECT_EQ(r.Now(), Cat({NoteEvent(100, 0x90, 60, 90, 44), NoteEvent(144, 0x90, 60, 90, 56)}));
  r.ExpectUndoRestores();
}

TEST(PianoRollGlue, JoinsTheNextNoteOfTheSameChannelAndPitch) {
  OpenRig r(Cat({NoteEvent(0, 0x90, 60, 90, 48), NoteEvent(48, 0x90, 62, 90, 48),
                 NoteEvent(96, 0x91, 60, 90, 48), NoteEvent(192, 0x90, 60, 80, 24)}));
  r.selection = {8};
  ASSERT_TRUE(editing::GlueNote(r.song(), 0, r.selection));
  // The partner is the note at offset 24; the other pitch and the other channel in between are
  // skipped. The joined note ends where the partner did, 192 + 24 = 216, covering the gap and
  // keeping the first velocity.
  EXPECT_EQ(r.Now(), Cat({NoteEvent(0, 0x90, 60, 90, 216), NoteEvent(48, 0x90, 62, 90, 48),
                          NoteEvent(96, 0x91, 60, 90, 48)}));
  EXPECT_EQ(r.selection, EventSelection{8});
  // The last note of its pitch has nothing to glue to.
  EXPECT_FALSE(editing::GlueNote(r.song(), 16, r.selection));
  // One undo still reaches the starting bytes, so the refused glue above must not have added a
  // step.
  r.ExpectUndoRestores();
}

TEST(PianoRollEraser, TakesTheNoteOrTheWholeSelection) {
  const Bytes a = NoteEvent(0, 0x90, 60), b = NoteEvent(48, 0x90, 62), c = NoteEvent(96, 0x90, 64);
  {
    OpenRig r(Cat({a, b, c}));
    r.selection = {0, 16};
    // The note hit belongs to the selection, so both selected notes go. The selection must be
    // emptied too, since its offsets no longer name those notes.
    ASSERT_TRUE(editing::EraseNote(r.song(), 16, r.selection));
    EXPECT_EQ(r.Now(), b);
    EXPECT_TRUE(r.selection.empty());
    r.ExpectUndoRestores();
  }
  OpenRig r(Cat({a, b, c}));
  r.selection = {0, 16};
  // The note hit is outside the selection, so it alone is erased and the selected notes stay.
  ASSERT_TRUE(editing::EraseNote(r.song(), 8, r.selection));
  EXPECT_EQ(r.Now(), Cat({a, c}));
  r.ExpectUndoRestores();
}

TEST(PianoRollArrow, ShiftTogglesAndABandAddsTheNotesInside) {
  OpenRig r(Cat({NoteEvent(0, 0x90, 60), NoteEvent(96, 0x90, 64), NoteEvent(200, 0x90, 70)}));
  editing::PressSelect(r.selection, 8, false);
  EXPECT_EQ(r.selection, EventSelection{8});
  editing::PressSelect(r.selection, 0, true);
  EXPECT_EQ(r.selection, (EventSelection{0, 8}));
  editing::PressSelect(r.selection, 8, false);  // a selected note keeps the selection
  EXPECT_EQ(r.selection, (EventSelection{0, 8}));
  editing::PressSelect(r.selection, 0, true);
  EXPECT_EQ(r.selection, EventSelection{8});
  r.selection.clear();
  // The band is given from its later to its earlier tick, so the corners may come in either order.
  // The note at tick 0, key 60 lies outside in both directions.
  editing::SelectInBand(r.song(), r.selection, 300, 50, 72, 62);
  EXPECT_EQ(r.selection, (EventSelection{8, 16}));
  EXPECT_EQ(r.Now(), r.before);
}

TEST(PianoRollDrag, MoveSnapsTheEarliestNoteAndKeepsTheRestInStep) {
  OpenRig r(Cat({NoteEvent(10, 0x90, 60), NoteEvent(58, 0x90, 62), NoteEvent(400, 0x90, 40)}));
  r.selection = {0, 8};
  // The earliest selected note lands on 300 snapped to 288, a shift of 278; the other moves by the
  // same amount, 58 to 336, instead of being snapped by itself.
  ASSERT_TRUE(editing::DragNotes(r.song(), r.selection, 300, -1, false, kGrid16));
  EXPECT_EQ(r.Now(),
            Cat({NoteEvent(288, 0x90, 59), NoteEvent(336, 0x90, 61), NoteEvent(400, 0x90, 40)}));
  EXPECT_EQ(r.selection, (EventSelection{0, 8}));
  // A drop where the notes already are writes nothing.
  EXPECT_FALSE(editing::DragNotes(r.song(), r.selection, 290, 0, false, kGrid16));
  r.ExpectUndoRestores();
}

TEST(PianoRollDrag, CtrlDragCopiesThreeNotesUpTwoSemitonesAndSelectsTheCopies) {
  const Bytes notes =
      Cat({NoteEvent(0, 0x90, 60), NoteEvent(48, 0x90, 64), NoteEvent(96, 0x90, 67)});
  OpenRig r(notes);
  r.selection = {0, 8, 16};
  ASSERT_TRUE(editing::DragNotes(r.song(), r.selection, 0, 2, true, kGrid16));
  EXPECT_EQ(r.Now(),
            Cat({NoteEvent(0, 0x90, 60), NoteEvent(0, 0x90, 62), NoteEvent(48, 0x90, 64),
                 NoteEvent(48, 0x90, 66), NoteEvent(96, 0x90, 67), NoteEvent(96, 0x90, 69)}));
  // Each copy is stored right after its original at the same tick, so the originals move to 0, 16
  // and 32 and the copies take 8, 24 and 40.
  EXPECT_EQ(r.selection, (EventSelection{8, 24, 40}));
  r.ExpectUndoRestores();
}

TEST(PianoRollDrag, NotesStayInsideThePatternAndTheKeyRange) {
  OpenRig r(Cat({NoteEvent(0, 0x90, 120), NoteEvent(96, 0x90, 126)}), 768, 1536);
  r.selection = {0, 8};
  // The highest selected note sets the limit for the group: 126 can rise by only 1. The drag below
  // asks for 5 and gets the same limit, so the interval between the notes survives.
  EXPECT_EQ(editing::LimitPitchOffset(r.song(), r.selection, 5), 1);
  ASSERT_TRUE(editing::DragNotes(r.song(), r.selection, 1500, 5, false, kGrid16));
  // 1500 snaps to 1488, 720 into the pattern; the second note would land at
  // 816, beyond the pattern: it gets the last tick, 767.
  EXPECT_EQ(r.Now(), Cat({NoteEvent(720, 0x90, 121), NoteEvent(767, 0x90, 127)}));
  r.ExpectUndoRestores();
}

TEST(PianoRollPencil, AFullPatternRefusesTheNoteWithOneMessage) {
  // 6,274 notes: 50,192 bytes + the end marker; one more note would pass 50,199.
  Bytes events;
  for (int i = 0; i < 6274; ++i) {
    Bytes e = NoteEvent(uint32_t(i % 700), 0x90, 60);
    events.insert(events.end(), e.begin(), e.end());
  }
  OpenRig r(events);
  test::MessageRecorder messages;
  EXPECT_FALSE(editing::PencilNewNote(r.song(), 60, 100, 100, kGrid16, r.selection));
  // With kGrid16 the cut at 24 would snap to 0, the note's start, and be refused for that reason
  // instead of for the pattern's size.
  EXPECT_FALSE(editing::KnifeNote(r.song(), 0, 24, 1, r.selection));
  EXPECT_EQ(messages.Ids(),
            (std::vector<int>{msg::kPatternTooLargeToAdd, msg::kPatternTooLargeToAdd}));
  EXPECT_EQ(r.Now(), events);
  EXPECT_FALSE(r.song().undo.UndoExists(UndoKind::Event));
}

TEST(PianoRollModify, VelocityStaysOneTo127) {
  OpenRig r(NoteEvent(0, 0x90, 60, 50));
  struct Case {
    int asked, stored;
  };
  for (Case c : {Case{0, 1}, Case{-40, 1}, Case{300, 127}, Case{80, 80}}) {
    editing::SetNoteVelocity(r.song(), 0, c.asked, r.selection);
    // Byte 5 of a note is its velocity. It may not reach 0, because MIDI reads a note-on with
    // velocity 0 as a note-off.
    EXPECT_EQ(r.Now()[5], c.stored) << c.asked;
  }
}

TEST(PianoRollInfoFields, StepsStayInsideEachFieldsRange) {
  using editing::InfoField;
  struct Case {
    InfoField field;
    int delta;
    bool changes;
    Bytes expected;
  };
  const Bytes note = NoteEvent(10, 0x90, 60, 100, 48);
  // Steps past a limit stop at it and still count as a change if the value moved: position 10 - 11
  // gives 0, channel nibble 0 + 20 gives 15. Channel -1 starts at the limit already, so nothing
  // changes.
  const Case cases[] = {
      {InfoField::Position, -10, true, NoteEvent(0, 0x90, 60, 100, 48)},
      {InfoField::Position, -11, true, NoteEvent(0, 0x90, 60, 100, 48)},
      {InfoField::Position, 5000, true, NoteEvent(767, 0x90, 60, 100, 48)},
      {InfoField::Channel, 20, true, NoteEvent(10, 0x9F, 60, 100, 48)},
      {InfoField::Channel, -1, false, note},
      {InfoField::Pitch, 100, true, NoteEvent(10, 0x90, 127, 100, 48)},
      {InfoField::Velocity, 10, true, NoteEvent(10, 0x90, 60, 110, 48)},
      {InfoField::Velocity, -200, true, NoteEvent(10, 0x90, 60, 1, 48)},
      {InfoField::Length, -100, true, NoteEvent(10, 0x90, 60, 100, 1)},
      {InfoField::Length, 40000, true, NoteEvent(10, 0x90, 60, 100, 32767)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.field) * 1000 + c.delta);
    OpenRig r(note);
    r.selection = {0};
    EXPECT_EQ(editing::StepInfoField(r.song(), r.selection, c.field, c.delta), c.changes);
    EXPECT_EQ(r.Now(), c.expected);
    if (c.changes) r.ExpectUndoRestores();
  }
  // Only with exactly one selected note.
  OpenRig r(Cat({note, NoteEvent(20, 0x90, 62)}));
  r.selection = {0, 8};
  EXPECT_FALSE(editing::StepInfoField(r.song(), r.selection, InfoField::Pitch, 1));
}

}  // namespace
}  // namespace tessera

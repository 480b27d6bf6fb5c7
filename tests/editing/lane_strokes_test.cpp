/*
 * Draws, modifies and erases events in a controller lane the way a pointer stroke does: Begin
 * fixes the lane, the mode and the key, Step takes a time and a height, and End finishes the
 * stroke. The result is read back from the pattern as bytes and compared with a hand-built event
 * list. A whole stroke is one Undo step of the Event kind, however many steps it had.
 */
#include "editing/lane_strokes.h"

#include <gtest/gtest.h>

#include "edit_rig.h"
#include "model/message_ids.h"

namespace tessera {
namespace {

using editing::EventSelection;
using editing::LaneDisplay;
using editing::LaneKind;
using editing::LaneMode;
using editing::LaneStroke;
using test::Bytes;
using test::Cat;
using test::Event;
using test::NoteEvent;

// Holds one pattern opened for editing, with its bytes as they were before the stroke. The pattern
// has to be added and selected before it can be opened.
struct LaneRig {
  explicit LaneRig(const Bytes& events) {
    pattern = rig.Add(events, 0, 768, 0);
    rig.Select({pattern});
    // EXPECT and not ASSERT, since GoogleTest's fatal checks return from the function and cannot
    // be used in a constructor.
    EXPECT_TRUE(OpenPatternForEdit(song(), pattern));
    before = rig.Of(pattern);
  }
  Song& song() { return *rig.song; }
  Bytes Now() const { return rig.Of(pattern); }
  void ExpectUndoRestores() {
    ASSERT_EQ(song().undo.Undo(song(), UndoKind::Event), UndoResult::Restored);
    EXPECT_EQ(Now(), before);
  }
  test::EditRig rig;
  int16_t pattern = -1;
  Bytes before;
  EventSelection selection;
};

Bytes Cc(uint32_t t, uint8_t number, uint8_t value) { return Event(t, 0xB0, {number, value}); }

TEST(LaneStroke, PaintingController7ReplacesOldOnesAndLeavesController10) {
  const Bytes note = NoteEvent(0, 0x90, 60);
  LaneRig r(Cat({note, Cc(100, 7, 10), Cc(150, 10, 64), Cc(200, 7, 20), Cc(400, 7, 30)}));
  r.selection = {0};
  LaneStroke stroke;
  ASSERT_TRUE(stroke.Begin(r.song(), {LaneKind::Controller, 7}, LaneMode::Draw, {}, &r.selection));
  stroke.Step(50, 48);
  // Two points are written and none between them. Height 48 gives 127, and half of it gives 63.5,
  // cut to 63.
  stroke.Step(250, 24);
  stroke.End();
  // 100 and 200 lay inside 50..250 and go; 400 lies outside and stays.
  EXPECT_EQ(r.Now(), Cat({note, Cc(50, 7, 127), Cc(150, 10, 64), Cc(250, 7, 63), Cc(400, 7, 30)}));
  EXPECT_EQ(r.selection, EventSelection{0});
  r.ExpectUndoRestores();
}

TEST(LaneStroke, ThePointerLeavingTheLaneWritesNoStatusBytes) {
  struct Case {
    LaneKind kind;
    // Serves only to name the case when a check fails. The bytes themselves matter because a data
    // byte above 127 would read as a status byte, so heights of 900 and -900 must end at 127 and
    // 0.
    uint8_t status;
    int height;
    Bytes expected;
  };
  const Case cases[] = {
      {LaneKind::Controller, 0xB0, 900, Cc(10, 7, 127)},
      {LaneKind::Controller, 0xB0, -900, Cc(10, 7, 0)},
      {LaneKind::ChannelPressure, 0xD0, 900, Event(10, 0xD0, {127})},
      {LaneKind::PitchBend, 0xE0, 900, Event(10, 0xE0, {127, 127})},
      {LaneKind::PitchBend, 0xE0, -900, Event(10, 0xE0, {0, 0})},
      {LaneKind::Aftertouch, 0xA0, 900, Cat({NoteEvent(0, 0x90, 64), Event(10, 0xA0, {64, 127})})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.status));
    bool needsNote = c.kind == LaneKind::Aftertouch;
    LaneRig r(needsNote ? NoteEvent(0, 0x90, 64) : Bytes{});
    LaneStroke stroke;
    ASSERT_TRUE(stroke.Begin(r.song(), {c.kind, 7}, LaneMode::Draw,
                             needsNote ? std::optional<int>(64) : std::nullopt, &r.selection));
    stroke.Step(10, c.height);
    stroke.End();
    EXPECT_EQ(r.Now(), c.expected);
    r.ExpectUndoRestores();
  }
}

TEST(LaneStroke, ModifyLimitsVelocityAndValues) {
  LaneRig r(Cat({NoteEvent(0, 0x90, 60, 50), Cc(10, 7, 50)}));
  LaneStroke velocity;
  ASSERT_TRUE(
      velocity.Begin(r.song(), {LaneKind::Velocity, 0}, LaneMode::Modify, {}, &r.selection));
  // The third argument picks the event by its byte offset; the note takes 8 bytes, so 8 is the
  // controller. Velocity stops at 1, because a note-on with velocity 0 means note-off in MIDI.
  velocity.Step(0, -100, 0u);
  velocity.Step(0, -100, 8u);  // not a note: the velocity display leaves it
  velocity.End();
  EXPECT_EQ(r.Now(), Cat({NoteEvent(0, 0x90, 60, 1), Cc(10, 7, 50)}));
  LaneStroke controller;
  ASSERT_TRUE(
      controller.Begin(r.song(), {LaneKind::Controller, 7}, LaneMode::Modify, {}, &r.selection));
  controller.Step(10, 1000, 8u);
  controller.End();
  EXPECT_EQ(r.Now(), Cat({NoteEvent(0, 0x90, 60, 1), Cc(10, 7, 127)}));
  // Each stroke has its own Undo step, so this takes back the controller and leaves the velocity
  // at 1.
  ASSERT_EQ(r.song().undo.Undo(r.song(), UndoKind::Event), UndoResult::Restored);
  EXPECT_EQ(r.Now(), Cat({NoteEvent(0, 0x90, 60, 1), Cc(10, 7, 50)}));
}

TEST(LaneStroke, EraseRemovesOnlyTheDisplayedKindInTheTouchedRange) {
  LaneRig r(Cat({Cc(10, 7, 1), Cc(20, 10, 2), Event(30, 0xE0, {0, 64}), Cc(300, 7, 3)}));
  LaneStroke stroke;
  ASSERT_TRUE(stroke.Begin(r.song(), {LaneKind::Controller, 7}, LaneMode::Erase, {}, &r.selection));
  stroke.Step(0, 10);
  // No step touches time 10, but the stroke sweeps from 0 to 100 and takes the controller there
  // with it.
  stroke.Step(100, 10);
  stroke.End();
  EXPECT_EQ(r.Now(), Cat({Cc(20, 10, 2), Event(30, 0xE0, {0, 64}), Cc(300, 7, 3)}));
  r.ExpectUndoRestores();
}

TEST(LaneStroke, RefusalsAtTheStart) {
  LaneRig r({});
  test::MessageRecorder messages;
  LaneStroke stroke;
  EXPECT_FALSE(stroke.Begin(r.song(), {LaneKind::Aftertouch, 0}, LaneMode::Draw, {}, &r.selection));
  EXPECT_EQ(messages.Ids(), std::vector<int>{37});
  EXPECT_FALSE(stroke.Begin(r.song(), {LaneKind::Velocity, 0}, LaneMode::Draw, {}, &r.selection));
  EXPECT_FALSE(stroke.Active());
}

TEST(LaneStroke, AFullPatternSaysSoOnceAndNeverOverruns) {
  // 8,365 controllers: 50,190 bytes + the end marker, 6 short of the limit.
  Bytes events;
  for (int i = 0; i < 8365; ++i) {
    // Controller 1 is not the one drawn below, so the stroke has nothing to replace and cannot
    // free space. The times stay under 700, clear of the steps.
    Bytes e = Cc(uint32_t(i % 700), 1, 0);
    events.insert(events.end(), e.begin(), e.end());
  }
  LaneRig r(events);
  test::MessageRecorder messages;
  LaneStroke stroke;
  ASSERT_TRUE(stroke.Begin(r.song(), {LaneKind::Controller, 7}, LaneMode::Draw, {}, &r.selection));
  for (int t = 700; t < 760; ++t) stroke.Step(t, 30);
  // Checked while the stroke is still open, since the edit buffer itself must stay within the
  // limit at that point.
  EXPECT_LE(r.song().edit.endOffset, kMaxEditablePattern);
  stroke.End();
  EXPECT_EQ(messages.Ids(), std::vector<int>{msg::kPatternTooLargeToAdd});
  EXPECT_EQ(r.Now().size(), events.size());
}

}  // namespace
}  // namespace tessera

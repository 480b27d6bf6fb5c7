/*
 * Runs delete, thin out and delete identical on small byte-encoded patterns and compares the
 * surviving bytes with an expected list. A test fills an edit struct and hands it to the rig,
 * which runs it either on the selected pattern or on the pattern opened for editing together with
 * an event selection. Selections hold byte offsets into the event block, so event sizes matter: a
 * note takes 8 bytes and a controller 6. Whole byte strings are compared, so the order and times
 * of the survivors are checked along with the removals.
 */
#include <gtest/gtest.h>

#include "edit_rig.h"

namespace tessera {
namespace {

using editing::DeleteEdit;
using editing::DeleteIdenticalEdit;
using editing::DeleteKinds;
using editing::EventSelection;
using editing::ThinOutEdit;
using test::Bytes;
using test::Cat;
using test::Event;
using test::NoteEvent;

// A default DeleteKinds already has some switches on, so a test that wants a single kind starts
// from this value and turns that one on.
const DeleteKinds kNone{false, false, false, false, false, false, false};

// The first four events lie at offsets 0 (key 40), 8 (controller 1), 14 (controller 7) and 20
// (program change). Selections below name events by these offsets, so reordering or resizing the
// early events changes what those tests select.
Bytes Mixed() {
  return Cat({NoteEvent(0, 0x90, 40), Event(0, 0xB0, {1, 20}), Event(10, 0xB0, {7, 90}),
              Event(20, 0xC0, {5}), NoteEvent(30, 0x90, 80), Event(40, 0xE0, {0, 70})});
}

TEST(DeleteEvents, KindsControllerAndRange) {
  DeleteKinds controllers = kNone;
  controllers.controllers = true;
  DeleteKinds notes = kNone;
  notes.notes = true;
  struct Case {
    DeleteKinds kinds;
    int controller;
    editing::PitchRange range;
    Bytes kept;
  };
  // Controller 1 removes only that controller, while -1 removes both 1 and 7. In the notes case
  // the range 60 to 127 spares key 40 and takes key 80.
  const Case cases[] = {
      {controllers,
       1,
       {},
       Cat({NoteEvent(0, 0x90, 40), Event(10, 0xB0, {7, 90}), Event(20, 0xC0, {5}),
            NoteEvent(30, 0x90, 80), Event(40, 0xE0, {0, 70})})},
      {controllers,
       -1,
       {},
       Cat({NoteEvent(0, 0x90, 40), Event(20, 0xC0, {5}), NoteEvent(30, 0x90, 80),
            Event(40, 0xE0, {0, 70})})},
      {notes,
       -1,
       {60, 127},
       Cat({NoteEvent(0, 0x90, 40), Event(0, 0xB0, {1, 20}), Event(10, 0xB0, {7, 90}),
            Event(20, 0xC0, {5}), Event(40, 0xE0, {0, 70})})},
      {DeleteKinds{},
       -1,
       {},  // the initial switches: programs, pressures, sysex
       Cat({NoteEvent(0, 0x90, 40), Event(0, 0xB0, {1, 20}), Event(10, 0xB0, {7, 90}),
            NoteEvent(30, 0x90, 80), Event(40, 0xE0, {0, 70})})},
  };
  for (const Case& c : cases) {
    test::EditRig rig;
    int16_t p = rig.Add(Mixed());
    DeleteEdit edit;
    edit.kinds = c.kinds;
    edit.controller = c.controller;
    edit.range = c.range;
    rig.Run(p, edit);
    EXPECT_EQ(rig.Of(p), c.kept);
    // The end marker is counted once: the new size is the survivors and 4.
    EXPECT_EQ(rig.song->patterns[size_t(p)].dataSize, int32_t(c.kept.size() + 4));
  }
}

TEST(DeleteEvents, NothingToDeleteLeavesTheBlockAlone) {
  test::EditRig rig;
  int16_t p = rig.Add(Mixed());
  // The child shares the parent's event block, so a delete that replaces the block has to update
  // the child's pointer and size as well.
  int16_t child = test::AddChild(*rig.song, 1, p, 768);
  const uint8_t* block = rig.song->patterns[size_t(p)].events;
  DeleteEdit edit;
  edit.kinds = kNone;
  rig.Run(p, edit);
  // The same pointer, not just equal bytes: with no kind switched on the pattern keeps the very
  // block it had.
  EXPECT_EQ(rig.song->patterns[size_t(p)].events, block);
  edit.kinds.programs = true;
  rig.Run(p, edit);
  EXPECT_NE(rig.song->patterns[size_t(p)].events, block);
  EXPECT_EQ(rig.song->patterns[size_t(child)].events, rig.song->patterns[size_t(p)].events);
  EXPECT_EQ(rig.song->patterns[size_t(child)].dataSize, rig.song->patterns[size_t(p)].dataSize);
}

TEST(DeleteEvents, InAnEditorTheRangeNotTheSelectionDecides) {
  test::EditRig rig;
  int16_t p = rig.Add(Mixed());
  DeleteEdit edit;
  edit.kinds = kNone;
  edit.kinds.notes = true;
  // Neither selected event is a note. Both notes go and both controllers stay, because without
  // selectedOnly the kinds and the range choose the events.
  EventSelection selection{8, 14};  // two controllers
  rig.RunOpen(p, edit, selection);
  EXPECT_EQ(rig.Of(p), Cat({Event(0, 0xB0, {1, 20}), Event(10, 0xB0, {7, 90}), Event(20, 0xC0, {5}),
                            Event(40, 0xE0, {0, 70})}));
  // Removing the 8-byte note in front moves the controllers to offsets 0 and 6, so the old offsets
  // 8 and 14 would no longer name them.
  EXPECT_TRUE(selection.empty());
}

TEST(DeleteEvents, CutRemovesExactlyTheSelectedEvents) {
  test::EditRig rig;
  int16_t p = rig.Add(Mixed());
  DeleteEdit edit;
  edit.kinds = kNone;
  // This filter must be ignored: the selected controller is number 1 and still goes, while the
  // unselected controller 7 stays. The kinds are off for the same reason.
  edit.controller = 7;
  edit.selectedOnly = true;
  EventSelection selection{8, 20};  // the first controller and the program change
  rig.RunOpen(p, edit, selection);
  EXPECT_EQ(rig.Of(p), Cat({NoteEvent(0, 0x90, 40), Event(10, 0xB0, {7, 90}),
                            NoteEvent(30, 0x90, 80), Event(40, 0xE0, {0, 70})}));
  // The open pattern keeps its own end offset, which has to follow the shorter data and include
  // the 4 bytes of the end marker.
  EXPECT_EQ(rig.song->edit.endOffset, rig.Of(p).size() + 4);
}

TEST(DeleteEvents, TimeRangeAndLaneReplace) {
  DeleteEdit range;
  range.kinds = DeleteKinds{true, true, true, true, true, true, true};
  // The span is in song time and leaves out its end. In a pattern starting at 1000, the events at
  // 10 and 20 (1010 and 1020) go, and the note at 30 (1030) stays.
  range.timeRange = true;
  range.from = 1010;
  range.to = 1030;
  {
    test::EditRig rig;
    int16_t p = rig.Add(Mixed(), 1000, 1768);
    rig.Run(p, range);
    EXPECT_EQ(rig.Of(p), Cat({NoteEvent(0, 0x90, 40), Event(0, 0xB0, {1, 20}),
                              NoteEvent(30, 0x90, 80), Event(40, 0xE0, {0, 70})}));
  }
  {
    // The stroke painted the controller 7 value at offset 44; the older one
    // in the span goes, controller 1 and the events outside the span stay.
    test::EditRig rig;
    // The painted event comes last although its time 15 is earlier than that of the events before
    // it, so only its offset tells it from the older value.
    Bytes events = Cat({Mixed(), Event(15, 0xB0, {7, 99})});
    int16_t p = rig.Add(events, 1000, 1768);
    DeleteEdit lane = range;
    lane.kinds = kNone;
    lane.kinds.controllers = true;
    lane.controller = 7;
    lane.laneReplace = true;
    // Events from this offset on belong to the stroke and are kept. Without the limit the new
    // value at 1015 would match controller and span and be deleted with the old one at 1010.
    lane.laneEndOffset = uint32_t(Mixed().size());
    lane.from = 1000;
    lane.to = 1020;
    EventSelection selection;
    rig.RunOpen(p, lane, selection);
    EXPECT_EQ(rig.Of(p),
              Cat({NoteEvent(0, 0x90, 40), Event(0, 0xB0, {1, 20}), Event(20, 0xC0, {5}),
                   NoteEvent(30, 0x90, 80), Event(40, 0xE0, {0, 70}), Event(15, 0xB0, {7, 99})}));
    EXPECT_FALSE(rig.song->undo.UndoExists());  // the stroke took its own
  }
}

TEST(ThinOut, RemovesEveryNthEligibleEvent) {
  struct Case {
    Bytes before, after;
  };
  // The value sits in the high data byte with a low byte of 0, so 64 is the centre position of the
  // bend.
  auto bend = [](uint32_t t, uint8_t msb) { return Event(t, 0xE0, {0, msb}); };
  auto mod = [](uint32_t t, uint8_t v) { return Event(t, 0xB0, {1, v}); };
  const Case cases[] = {
      {Cat({bend(0, 10), bend(1, 64), bend(2, 20), bend(3, 30), bend(4, 0), bend(5, 40)}),
       Cat({bend(0, 10), bend(1, 64), bend(3, 30), bend(4, 0)})},
      {Cat({mod(0, 5), mod(1, 6), mod(2, 7), mod(3, 8), Event(4, 0xB0, {10, 64}),
            Event(5, 0xB0, {10, 64})}),
       Cat({mod(1, 6), mod(3, 8), Event(4, 0xB0, {10, 64}), Event(5, 0xB0, {10, 64})})},
  };
  for (const Case& c : cases) {
    test::EditRig rig;
    int16_t p = rig.Add(c.before);
    rig.Run(p, ThinOutEdit{});
    EXPECT_EQ(rig.Of(p), c.after);
  }
}

TEST(ThinOut, ASwitchedOffKindStillCountsAndNotesNeverGo) {
  test::EditRig rig;
  Bytes events =
      Cat({Event(0, 0xD0, {5}), Event(1, 0xD0, {6}), NoteEvent(2, 0x90, 60), Event(3, 0xD0, {7})});
  int16_t p = rig.Add(events);
  ThinOutEdit edit;
  // With their kind switched off, the three pressures all stay and the bytes are unchanged.
  edit.channelPressure = false;
  rig.Run(p, edit);
  EXPECT_EQ(rig.Of(p), events);
  edit.channelPressure = true;
  // A count of 1 takes each eligible event, so the three pressures go and the note between them
  // remains.
  edit.count = 1;
  rig.Run(p, edit);
  EXPECT_EQ(rig.Of(p), NoteEvent(2, 0x90, 60));
}

TEST(DeleteIdentical, OnlyTheImmediateRepeatAtOneTimeGoes) {
  auto sysex = [](uint32_t t, std::initializer_list<uint8_t> data) { return Event(t, 0xF0, data); };
  struct Case {
    Bytes before, after;
  };
  // Two notes with the same key and time count as identical even when their velocities differ (90
  // and 20), and the first one survives. Only direct neighbours are compared: in 60, 64, 60 the
  // second 60 stays. System exclusive messages are compared over their whole data, so one extra
  // byte keeps a message.
  const Case cases[] = {
      {Cat({NoteEvent(0, 0x90, 60, 90), NoteEvent(0, 0x90, 60, 20), NoteEvent(0, 0x90, 62)}),
       Cat({NoteEvent(0, 0x90, 60, 90), NoteEvent(0, 0x90, 62)})},
      {Cat({NoteEvent(0, 0x90, 60), NoteEvent(0, 0x90, 64), NoteEvent(0, 0x90, 60)}),
       Cat({NoteEvent(0, 0x90, 60), NoteEvent(0, 0x90, 64), NoteEvent(0, 0x90, 60)})},
      {Cat({NoteEvent(0, 0x90, 60), NoteEvent(5, 0x90, 60)}),
       Cat({NoteEvent(0, 0x90, 60), NoteEvent(5, 0x90, 60)})},
      // One maker, two different messages: both stay; a true repeat goes.
      {Cat({sysex(0, {0x43, 0x10, 0x01, 0xF7}), sysex(0, {0x43, 0x10, 0x02, 0xF7}),
            sysex(0, {0x43, 0x10, 0x02, 0xF7}), sysex(0, {0x43, 0x10, 0x02, 0x05, 0xF7})}),
       Cat({sysex(0, {0x43, 0x10, 0x01, 0xF7}), sysex(0, {0x43, 0x10, 0x02, 0xF7}),
            sysex(0, {0x43, 0x10, 0x02, 0x05, 0xF7})})},
  };
  for (const Case& c : cases) {
    test::EditRig rig;
    int16_t p = rig.Add(c.before);
    rig.Run(p, DeleteIdenticalEdit{});
    EXPECT_EQ(rig.Of(p), c.after);
  }
}

TEST(DeleteIdentical, ScratchShortageLeavesThePatternUnchanged) {
  test::EditRig rig;
  Bytes events = Cat({NoteEvent(0, 0x90, 60), NoteEvent(0, 0x90, 60)});
  int16_t p = rig.Add(events);
  // Selecting happens before the budget starts, so that only the operation itself runs short of
  // memory.
  rig.Select({p});
  test::MessageRecorder messages;
  rig.song->undo.SetLevels(1);
  {
    // The snapshot fits, the scratch block does not.
    test::AllocBudget none(int64_t(sizeof(Song::tracks) + sizeof(Song::patterns)) + 30);
    editing::EditOperation(*rig.song, DeleteIdenticalEdit{});
  }
  // The budget's scope has ended by now, so copying the bytes for this comparison is not limited
  // by it.
  EXPECT_EQ(rig.Of(p), events);
  EXPECT_FALSE(messages.Ids().empty());
}

}  // namespace
}  // namespace tessera

/*
 * Runs the event list's operations on a pattern opened in the edit buffer and checks the rows, the
 * buffer bytes and the selection they leave. Events are named by their byte offset in that buffer,
 * not by row number, so a selection keeps its meaning when the filter changes but has to be
 * remapped when events move. Most editing tests copy the buffer first, make one change, then undo
 * it and compare with the copy. Cell steps need the fixed order of BeginCellStep, StepCell and
 * EndCellStep.
 */
#include "editing/event_list.h"

#include <gtest/gtest.h>

#include "edit_rig.h"

namespace tessera {
namespace {

using editing::EventKind;
using editing::EventListColumn;
using editing::EventListFilter;
using editing::EventSelection;
using editing::RowColour;
using test::Bytes;
using test::Cat;
using test::Event;
using test::NoteEvent;

// One bar in ticks at timebase 192: four beats of 192.
constexpr int32_t kBar = 768;

// Adds the closing F7 itself, so callers pass the bytes between F0 and F7.
Bytes Sysex(uint32_t time, std::initializer_list<uint8_t> body) {
  Bytes e = Event(time, 0xF0, body);
  e.push_back(0xF7);
  return e;
}

// The edit buffer through its end marker.
Bytes OpenBytes(const Song& song) {
  // Copies the bytes, so a result saved before an edit stays as it was while the buffer changes.
  return Bytes(song.edit.buffer.get(), song.edit.buffer.get() + song.edit.endOffset);
}

// A default EventListFilter lists notes, program changes and pitch bends but hides controllers, so
// tests that count every event ask for this one.
EventListFilter AllKinds() {
  EventListFilter f;
  f.on.fill(true);
  return f;
}

// Keeps a pattern open for the length of a test. The destructor body runs before the EditRig base
// is destroyed, so the song still exists when the pattern is closed.
struct OpenRig : test::EditRig {
  ~OpenRig() {
    int16_t open = song->selection.openPattern;
    if (open >= 0) ClosePatternEdit(*song, open, false);
  }
  // Opens a pattern of `events` at `start` on `track`.
  int16_t Open(const Bytes& events, int32_t start = 0, int32_t end = kBar, int16_t track = 0) {
    // The pattern has to be added and selected before it is opened. A failed open is reported but
    // does not stop the test, and the index is returned either way.
    int16_t p = Add(events, start, end, track);
    Select({p});
    EXPECT_TRUE(OpenPatternForEdit(*song, p));
    return p;
  }
  // Undo of the last event-level change gives the buffer back as it was.
  void ExpectUndoGives(const Bytes& before) {
    // ASSERT_EQ leaves this helper alone, not the calling test: after a failed undo the byte
    // comparison is skipped and the caller goes on.
    ASSERT_EQ(song->undo.Undo(*song, UndoKind::Event), UndoResult::Restored);
    EXPECT_EQ(OpenBytes(*song), before);
  }
};

// One event of each kind, with a second note of length 0 and four system exclusive events that
// differ in their leading bytes. The low half of each status byte is the channel less one, so 0xE5
// shows as channel 6.
const Bytes kMixed = Cat({
    NoteEvent(0, 0x90, 60, 100, 48),
    Event(0, 0xB0, {10, 30}),
    NoteEvent(10, 0x91, 62, 90, 0),
    Event(20, 0xA2, {64, 5}),
    Event(30, 0xC3, {12}),
    Event(40, 0xD4, {70}),
    Event(50, 0xE5, {1, 64}),
    Sysex(60, {0x43, 0x10, 0x4C}),
    Sysex(70, {0x7E, 0x7F, 0x09, 0x01}),
    Sysex(80, {0x00, 0x00, 0x07, 0x01}),
    Sysex(90, {0x66, 0x01}),
});

TEST(EventList, RowsNameColourAndFillTheColumnsByKind) {
  OpenRig rig;
  rig.Open(kMixed);
  auto built = editing::BuildEventListRows(*rig.song, AllKinds());
  struct Row {
    const char* name;
    RowColour colour;
    const char* channel;
    const char* first;
    const char* second;
    const char* length;
  };
  // Columns that do not apply stay empty: program changes and channel pressure have one value,
  // system exclusive has neither channel nor values. A note of length 0 still shows "0".
  // Controller 10 is listed by name as "Pan", and its number stays in the first column.
  const Row expected[] = {
      {"Note", {0, 0, 0}, "1", "C  3", "100", "48"},
      {"Pan", {0, 0, 128}, "1", "10", "30", ""},
      {"Note", {128, 128, 0}, "2", "D  3", "90", "0"},
      {"Aftertouch", {0, 128, 0}, "3", "E  3", "5", ""},
      {"Program Number", {0, 128, 128}, "4", "12", "", ""},
      {"Chan Pressure", {128, 0, 128}, "5", "70", "", ""},
      {"Pitch Bend", {128, 0, 0}, "6", "1", "64", ""},
      {"SysEx Yamaha", {128, 128, 128}, "", "", "", ""},
      {"SysEx Universal NRT", {128, 128, 128}, "", "", "", ""},
      {"SysEx Digital Music", {128, 128, 128}, "", "", "", ""},
      {"SysEx Unknown", {128, 128, 128}, "", "", "", ""},
  };
  // Stops the test on a wrong row count, since the loop below indexes expected by the row number.
  ASSERT_EQ(built.rows.size(), std::size(expected));
  for (size_t i = 0; i < built.rows.size(); ++i) {
    const auto& r = built.rows[i];
    EXPECT_EQ(r.name, expected[i].name) << i;
    EXPECT_EQ(r.colour, expected[i].colour) << i;
    EXPECT_EQ(r.channel, expected[i].channel) << i;
    EXPECT_EQ(r.first, expected[i].first) << i;
    EXPECT_EQ(r.second, expected[i].second) << i;
    EXPECT_EQ(r.length, expected[i].length) << i;
  }
  // Bars and beats count from 1 and ticks from 0, so tick 50 of a pattern starting at 0 reads
  // 1:01:050.
  EXPECT_EQ(built.rows[0].position, "1:01:000");
  EXPECT_EQ(built.rows[6].position, "1:01:050");
}

TEST(EventList, FilterListsOnlyTheKindsSwitchedOn) {
  OpenRig rig;
  rig.Open(kMixed);
  struct Case {
    EventListFilter filter;
    std::vector<EventKind> kinds;
  };
  EventListFilter none;
  none.on.fill(false);
  // The filter is indexed by the numeric value of EventKind, so the flags depend on the order of
  // that enumeration.
  EventListFilter controllersOnly = none;
  controllersOnly.on[size_t(EventKind::Controller)] = true;
  const Case cases[] = {
      {EventListFilter{}, {EventKind::Note, EventKind::Note, EventKind::Program, EventKind::Bend}},
      {none, {}},
      {controllersOnly, {EventKind::Controller}},
  };
  for (const Case& c : cases) {
    auto built = editing::BuildEventListRows(*rig.song, c.filter);
    std::vector<EventKind> kinds;
    for (const auto& r : built.rows) kinds.push_back(r.kind);
    EXPECT_EQ(kinds, c.kinds);
  }
}

TEST(EventList, HeadingsFollowTheKind) {
  struct Case {
    EventKind kind;
    const char* first;
    const char* second;
  };
  // Blank headings are nine spaces rather than empty strings, the same width as the worded ones.
  // Bend names its low byte first because that is the order of the two data bytes in the event.
  const Case cases[] = {
      {EventKind::Note, "   Key   ", "   Vel   "},
      {EventKind::Aftertouch, "   Key   ", "   Val   "},
      {EventKind::Controller, "   Ctrl  ", "   Val   "},
      {EventKind::Program, "   Prog  ", "         "},
      {EventKind::Pressure, "   Val   ", "         "},
      {EventKind::Bend, "   LSB   ", "   MSB   "},
      {EventKind::Sysex, "         ", "         "},
  };
  for (const Case& c : cases) {
    auto h = editing::HeadingsFor(c.kind);
    EXPECT_STREQ(h.first, c.first);
    EXPECT_STREQ(h.second, c.second);
  }
}

TEST(EventList, InsertPlacesTheChosenKindWithItsDefaults) {
  struct Case {
    int type;
    // A choice number, not ticks: at timebase 192, 11 gives 96 ticks and 14 gives 192. Choice 0
    // gives 1 tick at timebase 96 and 2 at 480, which fits one tick of 192 scaled, cut to a whole
    // number and kept at 1 or more.
    int noteLength;
    // Absolute song time, while the inserted event holds time relative to the pattern start. With
    // start at 1536, position 1636 becomes 100, position 10 becomes 0, and 6536 becomes 767, the
    // last tick of the bar.
    int32_t songPosition;
    int timebase;
    Bytes expected;  // the inserted event
  };
  const int32_t start = 2 * kBar;
  const Case cases[] = {
      // Inside the pattern: the song position relative to its start; channel of track 2.
      {editing::kInsertNote, 11, start + 100, 192, NoteEvent(100, 0x92, 60, 96, 96)},
      // Before the pattern: at its start.
      {editing::kInsertNote, 14, 10, 192, NoteEvent(0, 0x92, 60, 96, 192)},
      // After it: on its last tick.
      {editing::kInsertBend, 0, start + 5000, 192, Event(kBar - 1, 0xE2, {0, 64})},
      // "Off" is one tick even where the timebase would round it to nothing.
      {editing::kInsertNote, 0, start, 96, NoteEvent(0, 0x92, 60, 96, 1)},
      {editing::kInsertNote, 0, start, 480, NoteEvent(0, 0x92, 60, 96, 2)},
      {editing::kInsertAftertouch, 0, start, 192, Event(0, 0xA2, {60, 0})},
      {editing::kInsertProgram, 0, start, 192, Event(0, 0xC2, {0})},
      {editing::kInsertPressure, 0, start, 192, Event(0, 0xD2, {0})},
      {editing::kInsertFirstController + 7, 0, start, 192, Event(0, 0xB2, {7, 127})},
      {editing::kInsertFirstController + 10, 0, start, 192, Event(0, 0xB2, {10, 64})},
      {editing::kInsertFirstController + 1, 0, start, 192, Event(0, 0xB2, {1, 0})},
      {editing::kInsertSysex, 0, start, 192, Sysex(0, {0, 0, 0})},
  };
  for (const Case& c : cases) {
    OpenRig rig;
    rig.song->settings.timebase = int16_t(c.timebase);
    // The event already at tick 300 makes the insertion find its place: a note at 100 goes before
    // it, a bend at 767 after it.
    rig.Open(Event(300, 0xB0, {64, 0}), start, start + kBar, 2);
    Bytes before = OpenBytes(*rig.song);
    // An empty selection makes the song position decide the time; with events selected their time
    // is used instead, as the next test shows.
    EventSelection selection;
    int64_t at =
        editing::InsertListEvent(*rig.song, {c.type, c.noteLength}, c.songPosition, selection);
    // A negative result means nothing was inserted, and it must not reach the pointer arithmetic
    // below.
    ASSERT_GE(at, 0) << c.type;
    EXPECT_EQ(selection, EventSelection{uint32_t(at)});
    const uint8_t* e = rig.song->edit.buffer.get() + at;
    // Compares just the length of the expected event, because the older event or the end marker
    // follows it in the buffer.
    EXPECT_EQ(Bytes(e, e + c.expected.size()), c.expected) << c.type << " " << c.songPosition;
    rig.ExpectUndoGives(before);
  }
}

TEST(EventList, InsertWithASelectionUsesTheFirstSelectedTime) {
  OpenRig rig;
  rig.Open(Cat({Event(300, 0xB0, {64, 0}), Event(500, 0xB0, {64, 127})}));
  // Controllers take 6 bytes, so offsets 0 and 6 select both events. The song position passed
  // below is 0, and the result must still be 300, the time of the first one selected.
  EventSelection selection{0, 6};
  int64_t at = editing::InsertListEvent(*rig.song, {editing::kInsertProgram, 0}, 0, selection);
  ASSERT_GE(at, 0);
  EXPECT_EQ(EventTime(rig.song->edit.buffer.get() + at), 300u);
}

TEST(EventList, InsertShowsEvenWhenItsKindIsFilteredOut) {
  OpenRig rig;
  rig.Open(Cat({Event(0, 0xB0, {1, 2}), Event(5, 0xB0, {1, 3})}));
  // InsertListEvent is given no filter, so a hidden kind is stored like any other. The default
  // filter already hides controllers; the line below spells that out for this test. Listing all
  // kinds afterwards finds three controllers where there were two.
  EventListFilter noControllers;
  noControllers.on[size_t(EventKind::Controller)] = false;
  EXPECT_TRUE(editing::BuildEventListRows(*rig.song, noControllers).rows.empty());
  EventSelection selection;
  ASSERT_GE(
      editing::InsertListEvent(*rig.song, {editing::kInsertFirstController + 7, 0}, 0, selection),
      0);
  EXPECT_EQ(editing::BuildEventListRows(*rig.song, AllKinds()).rows.size(), 3u);
}

TEST(EventList, CloneNeedsExactlyOneSelectedEvent) {
  // Neither no selection nor two notes, at offsets 0 and 8, can be cloned. Each round must report
  // one error, return -1 and leave the buffer as it was. A new recorder in each round keeps the
  // messages apart.
  for (EventSelection selection : {EventSelection{}, EventSelection{0, 8}}) {
    OpenRig rig;
    rig.Open(Cat({NoteEvent(5, 0x90, 60), NoteEvent(9, 0x90, 64)}));
    Bytes before = OpenBytes(*rig.song);
    test::MessageRecorder messages;
    EXPECT_EQ(editing::CloneListEvent(*rig.song, selection), -1);
    EXPECT_EQ(messages.Ids(), std::vector<int>{msg::kSelectOneEvent});
    EXPECT_EQ(messages.reports.at(0).icon, MessageIcon::Error);
    EXPECT_EQ(OpenBytes(*rig.song), before);
  }
  OpenRig rig;
  rig.Open(Cat({NoteEvent(5, 0x90, 60), Sysex(7, {0x43, 1}), NoteEvent(9, 0x90, 64)}));
  Bytes before = OpenBytes(*rig.song);
  // Offset 8 is the system exclusive event, since a note takes 8 bytes. It has no fixed size, so
  // the clone must copy it through its F7. The original and its copy then stand next to each
  // other, and the selection moves to the copy.
  EventSelection selection{8};
  int64_t at = editing::CloneListEvent(*rig.song, selection);
  ASSERT_GE(at, 0);
  auto rows = editing::BuildEventListRows(*rig.song, AllKinds()).rows;
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[1].name, "SysEx Yamaha");
  EXPECT_EQ(rows[2].name, "SysEx Yamaha");
  EXPECT_EQ(selection, EventSelection{uint32_t(at)});
  rig.ExpectUndoGives(before);
}

TEST(EventList, DeleteMovesTheSelectionToTheListedEventBefore) {
  struct Case {
    EventSelection selection;
    int64_t current;  // offset of the new current event
  };
  // Note 0, controller 8 (not listed by the built-in filter), note 14, bend 22.
  const Bytes events = Cat({NoteEvent(0, 0x90, 60), Event(1, 0xB0, {1, 1}), NoteEvent(2, 0x90, 62),
                            Event(3, 0xE0, {0, 64})});
  // The search goes back from the earliest deleted event. With 0 and 22 deleted, the note from
  // offset 14 survives and is listed, yet the result is -1 because nothing came before offset 0.
  // Events ahead of the deleted ones do not shift, so 14 and 0 are still valid offsets after the
  // deletion.
  const Case cases[] = {
      {{22}, 14},  // the note before it
      {{14}, 0},   // the controller is passed over: it is not listed
      {{0}, -1},   // nothing before the first
      {{0, 22}, -1},
  };
  for (const Case& c : cases) {
    OpenRig rig;
    rig.Open(events);
    Bytes before = OpenBytes(*rig.song);
    EventSelection selection = c.selection;
    EXPECT_EQ(editing::DeleteListEvents(*rig.song, EventListFilter{}, selection), c.current);
    // The selection must agree with the returned offset: that one event, or empty when the result
    // is -1.
    EXPECT_EQ(selection, c.current < 0 ? EventSelection{} : EventSelection{uint32_t(c.current)});
    rig.ExpectUndoGives(before);
  }
}

TEST(EventList, DeletingTheOnlyEventLeavesNoCurrentEvent) {
  OpenRig rig;
  rig.Open(NoteEvent(10, 0x90, 60));
  EventSelection selection{0};
  EXPECT_EQ(editing::DeleteListEvents(*rig.song, EventListFilter{}, selection), -1);
  EXPECT_TRUE(selection.empty());
  auto rows = editing::BuildEventListRows(*rig.song, EventListFilter{}).rows;
  EXPECT_TRUE(rows.empty());
  // Offset 0 now holds no listed event, so looking it up in the empty rows gives -1 rather than
  // row 0.
  EXPECT_EQ(editing::RowOfOffset(rows, 0), -1);
}

TEST(EventList, SelectionFollowsEventsNotFilteredRowNumbers) {
  OpenRig rig;
  rig.Open(Cat({NoteEvent(0, 0x90, 60), Event(1, 0xB0, {1, 1}), NoteEvent(2, 0x90, 62)}));
  EventSelection selection{14};  // the second note
  auto all = editing::BuildEventListRows(*rig.song, AllKinds()).rows;
  auto notes = editing::BuildEventListRows(*rig.song, EventListFilter{}).rows;
  // Offset 14 is 8 bytes of note plus 6 of controller. With all kinds listed it is row 2; with the
  // controller hidden it is row 1, and the same selection still finds it.
  EXPECT_EQ(editing::RowOfOffset(all, 14), 2);
  EXPECT_EQ(editing::RowOfOffset(notes, 14), 1);
  EXPECT_FALSE(editing::IsSelected(selection, notes[0].offset));
  EXPECT_TRUE(editing::IsSelected(selection, notes[1].offset));
  EXPECT_FALSE(editing::IsSelected(selection, all[1].offset));
}

TEST(EventList, CellStepsKeepToTheirLimits) {
  struct Case {
    Bytes event;
    EventListColumn column;
    int delta;
    // Counts for Position steps, where it sets the unit: a tick, a beat of 192 ticks or a bar of
    // 768.
    editing::PositionPart part;
    Bytes expected;  // the same bytes when the step is refused
  };
  using P = editing::PositionPart;
  // A step past a limit stops at the limit: key 125 plus 10 gives 127, length 32760 plus 10 gives
  // 32767. A note keeps at least velocity 1 and length 1, while a controller value may reach 0.
  // Five bars from tick 10 would be 3850, so the event lands on 3071. Columns an event lacks, such
  // as the second value of a program change, refuse the step.
  const Case cases[] = {
      {NoteEvent(10, 0x90, 60, 100, 48), EventListColumn::Key, 10, P::Tick,
       NoteEvent(10, 0x90, 70, 100, 48)},
      {NoteEvent(10, 0x90, 125, 100, 48), EventListColumn::Key, 10, P::Tick,
       NoteEvent(10, 0x90, 127, 100, 48)},
      {NoteEvent(10, 0x90, 60, 5, 48), EventListColumn::Velocity, -10, P::Tick,
       NoteEvent(10, 0x90, 60, 1, 48)},  // a note keeps a velocity
      {Event(10, 0xB0, {7, 5}), EventListColumn::Velocity, -10, P::Tick, Event(10, 0xB0, {7, 0})},
      {Event(10, 0xC0, {5}), EventListColumn::Velocity, 1, P::Tick, Event(10, 0xC0, {5})},
      {Event(10, 0xD0, {5}), EventListColumn::Velocity, 1, P::Tick, Event(10, 0xD0, {5})},
      {Event(10, 0xBF, {7, 5}), EventListColumn::Channel, 1, P::Tick, Event(10, 0xBF, {7, 5})},
      {Event(10, 0xB3, {7, 5}), EventListColumn::Channel, -10, P::Tick, Event(10, 0xB0, {7, 5})},
      {NoteEvent(10, 0x90, 60, 100, 32760), EventListColumn::Length, 10, P::Tick,
       NoteEvent(10, 0x90, 60, 100, 32767)},
      {NoteEvent(10, 0x90, 60, 100, 5), EventListColumn::Length, -10, P::Tick,
       NoteEvent(10, 0x90, 60, 100, 1)},
      {Event(10, 0xB0, {7, 5}), EventListColumn::Length, 1, P::Tick, Event(10, 0xB0, {7, 5})},
      {Event(10, 0xB0, {7, 5}), EventListColumn::Position, -20, P::Tick, Event(0, 0xB0, {7, 5})},
      {Event(10, 0xB0, {7, 5}), EventListColumn::Position, 1, P::Beat, Event(202, 0xB0, {7, 5})},
      {Event(10, 0xB0, {7, 5}), EventListColumn::Position, 1, P::Bar,
       Event(kBar + 10, 0xB0, {7, 5})},
      {Event(10, 0xB0, {7, 5}), EventListColumn::Position, 5, P::Bar,
       Event(4 * kBar - 1, 0xB0, {7, 5})},  // the pattern's last tick
      // System exclusive: no channel, key or velocity step may touch F0 or F7.
      {Sysex(10, {0x43, 0x01}), EventListColumn::Channel, 1, P::Tick, Sysex(10, {0x43, 0x01})},
      {Sysex(10, {0x43, 0x01}), EventListColumn::Key, 1, P::Tick, Sysex(10, {0x43, 0x01})},
      {Sysex(10, {0x43}), EventListColumn::Velocity, 1, P::Tick, Sysex(10, {0x43})},
      {Sysex(10, {0x43}), EventListColumn::Length, 1, P::Tick, Sysex(10, {0x43})},
      {Sysex(10, {0x43}), EventListColumn::Position, 5, P::Tick, Sysex(15, {0x43})},
  };
  for (const Case& c : cases) {
    OpenRig rig;
    rig.Open(c.event, 0, 4 * kBar);
    Bytes before = OpenBytes(*rig.song);
    EventSelection selection{0};
    // Comes before the step so that undo has the old state to return to. The undo check below also
    // runs for refused steps, so this sequence must leave an undo step even when no byte changed.
    editing::BeginCellStep(*rig.song, selection);
    bool changed = editing::StepCell(*rig.song, 0, c.column, c.delta, c.part);
    // The result must be true exactly when the bytes differ; a step that is already at its limit,
    // such as channel 16 plus 1, reports false.
    EXPECT_EQ(changed, c.expected != c.event);
    editing::EndCellStep(*rig.song, 0, selection);
    EXPECT_EQ(rig.Of(rig.song->selection.openPattern), c.expected) << int(c.column);
    EXPECT_EQ(selection, EventSelection{0});
    rig.ExpectUndoGives(before);
  }
}

TEST(EventList, SteppedEventKeepsItsSelectionThroughTheSort) {
  OpenRig rig;
  rig.Open(Cat({Event(10, 0xB0, {1, 1}), Event(20, 0xB0, {1, 2}), Event(30, 0xB0, {1, 3})}));
  Bytes before = OpenBytes(*rig.song);
  EventSelection selection{6};  // the middle one, stepped past the last
  editing::BeginCellStep(*rig.song, selection);
  // The event at offset 0 goes from tick 10 to 40, past both others. EndCellStep then puts the
  // events in time order and returns where the stepped one went: offset 12, behind two 6-byte
  // controllers. The selected event slides from offset 6 to 0, and the selection must follow it.
  ASSERT_TRUE(editing::StepCell(*rig.song, 0, EventListColumn::Position, 30));
  int64_t now = editing::EndCellStep(*rig.song, 0, selection);
  EXPECT_EQ(rig.Of(rig.song->selection.openPattern),
            Cat({Event(20, 0xB0, {1, 2}), Event(30, 0xB0, {1, 3}), Event(40, 0xB0, {1, 1})}));
  EXPECT_EQ(now, 12);
  EXPECT_EQ(selection, EventSelection{0});  // still the value-2 controller
  rig.ExpectUndoGives(before);
}

TEST(EventList, CurrentRowFollowsTheSongPosition) {
  OpenRig rig;
  rig.Open(Cat({NoteEvent(0, 0x90, 60), NoteEvent(100, 0x90, 62), NoteEvent(200, 0x90, 64)}), kBar,
           2 * kBar);
  auto rows = editing::BuildEventListRows(*rig.song, EventListFilter{}).rows;
  struct Case {
    int32_t position;
    int row;
  };
  // The row is the first listed event at or after the position, in absolute song time. One tick
  // past the first note already gives row 1, and one tick past the last note gives -1, as does a
  // position before the pattern.
  const Case cases[] = {{0, -1},         {kBar, 0},        {kBar + 1, 1},
                        {kBar + 200, 2}, {kBar + 201, -1}, {2 * kBar, -1}};
  for (const Case& c : cases)
    EXPECT_EQ(editing::RowAtSongPosition(*rig.song, rows, c.position), c.row) << c.position;
}

TEST(EventList, FollowMovesByWholePages) {
  struct Case {
    int top, visible, row, total, expected;
  };
  // A visible row leaves the top alone. Row 35 with 10 visible moves the top by three pages to 30.
  // Near the end the top stops at total less visible, so row 90 of 95 gives 85 instead of 90. A
  // row above the top, 5 under a top of 20, does not scroll back.
  const Case cases[] = {
      {0, 10, 5, 100, 0},   {0, 10, 10, 100, 10}, {0, 10, 35, 100, 30},
      {0, 10, 97, 100, 90}, {0, 10, 90, 95, 85},  {20, 10, 5, 100, 20},
  };
  for (const Case& c : cases)
    EXPECT_EQ(editing::FollowTopRow(c.top, c.visible, c.row, c.total), c.expected) << c.row;
}

TEST(EventList, InsertTypeNames) {
  EXPECT_EQ(editing::InsertTypeName(editing::kInsertNote), "Note");
  EXPECT_EQ(editing::InsertTypeName(editing::kInsertFirstController + 10), "Pan");
  // A controller without a name of its own falls back to its number, counted from
  // kInsertFirstController.
  EXPECT_EQ(editing::InsertTypeName(editing::kInsertFirstController + 3), "Controller 3");
  EXPECT_EQ(editing::InsertTypeName(editing::kInsertSysex), "Sysex");
}

}  // namespace
}  // namespace tessera

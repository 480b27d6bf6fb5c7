// The score editor's note edits on the open pattern: insert with the note
// tool, the note tool's length, glue, sharp and flat, each undone by Undo and
// none recording an undo step when nothing changes.
#include "editing/score_gestures.h"

#include <gtest/gtest.h>

#include "model/pattern_memory.h"
#include "pattern_rig.h"

namespace tessera {
namespace {

using test::NoteEvent;

struct Rig {
  Rig() : song(MakeSong()) {}
  ~Rig() {
    song->undo.Clear();
    FreeAllPatternMemory(*song);
  }
  // A pattern on track 0 (channel `channel`) from `start`, opened for editing.
  int16_t Open(const test::Bytes& events, int32_t start = 0, int32_t end = 768, int channel = 3) {
    song->tracks[0].channel = int16_t(channel);
    int16_t p = test::AddPattern(*song, 0, start, end, events);
    EXPECT_TRUE(OpenPatternForEdit(*song, p));
    return p;
  }
  test::Bytes Events() const {
    int16_t open = song->selection.openPattern;
    const uint8_t* e = PatternEvents(*song, open);
    uint32_t size = PatternEventsSize(*song, open);
    return test::Bytes(e, e + size - kEndMarkerSize);
  }
  std::unique_ptr<Song> song;
};

TEST(ScoreGestures, TheNoteToolInsertsAnEighthAtVelocity96OnTheTracksChannel) {
  Rig rig;
  rig.Open(NoteEvent(0, 0x92, 60, 100, 192));
  ASSERT_TRUE(ScoreInsertNote(*rig.song, 96, 64, kScoreDefaultNoteValue));
  EXPECT_EQ(rig.Events(),
            test::Cat({NoteEvent(0, 0x92, 60, 100, 192), NoteEvent(96, 0x92, 64, 96, 96)}));
  EXPECT_EQ(rig.song->undo.Undo(*rig.song, UndoKind::Event), UndoResult::Restored);
  EXPECT_EQ(rig.Events(), NoteEvent(0, 0x92, 60, 100, 192));
}

TEST(ScoreGestures, InsertStaysInsideThePatternByItsOwnLength) {
  struct Case {
    int32_t tick, start, end;
    uint32_t expected;
    int channel;
  };
  const Case cases[] = {
      {700, 7680, 8448, 700, 3},  // a pattern far into the song keeps its own ticks
      {900, 7680, 8448, 767, 3},  // past its end: its last tick, the length less one
      {-50, 0, 768, 0, 0},        // before its start: tick 0; no channel: channel 1
  };
  for (const Case& c : cases) {
    Rig rig;
    rig.Open({}, c.start, c.end, c.channel);
    ASSERT_TRUE(ScoreInsertNote(*rig.song, c.tick, 62, 14));
    test::Bytes got = rig.Events();
    ASSERT_EQ(got.size(), kNoteEventSize);
    EXPECT_EQ(EventTime(got.data()), c.expected) << c.tick;
    EXPECT_EQ(got[3], uint8_t(0x90 | std::max(c.channel - 1, 0))) << c.tick;
    EXPECT_EQ(NoteLength(got.data()), 192);
  }
}

TEST(ScoreGestures, TheNoteToolOnANoteSetsItsLengthOnce) {
  Rig rig;
  rig.Open(NoteEvent(0, 0x90, 60, 100, 96));
  EXPECT_TRUE(ScoreSetNoteValue(*rig.song, 0, 14));  // " 4"
  EXPECT_EQ(NoteLength(rig.Events().data()), 192);
  int depth = rig.song->undo.UndoDepth();
  EXPECT_FALSE(ScoreSetNoteValue(*rig.song, 0, 14));  // already a quarter: no undo step
  EXPECT_EQ(rig.song->undo.UndoDepth(), depth);
  rig.song->undo.Undo(*rig.song, UndoKind::Event);
  EXPECT_EQ(NoteLength(rig.Events().data()), 96);
  EXPECT_FALSE(ScoreSetNoteValue(*rig.song, 3, 14));  // not an event's start
}

TEST(ScoreGestures, SharpAndFlatStayInRange) {
  struct Case {
    int key, semitones;
    bool changed;
    int expected;
  };
  const Case cases[] = {{120, 12, true, 127}, {120, 1, true, 121}, {127, 1, false, 127},
                        {0, -1, false, 0},    {5, -12, true, 0},   {60, -1, true, 59}};
  for (const Case& c : cases) {
    Rig rig;
    rig.Open(NoteEvent(0, 0x90, uint8_t(c.key), 100, 96));
    EXPECT_EQ(ScoreShiftPitch(*rig.song, 0, c.semitones), c.changed) << c.key << " " << c.semitones;
    EXPECT_EQ(rig.Events()[4], c.expected) << c.key << " " << c.semitones;
    EXPECT_EQ(rig.song->undo.UndoDepth(), c.changed ? 1 : 0);
    if (c.changed) {
      rig.song->undo.Undo(*rig.song, UndoKind::Event);
      EXPECT_EQ(rig.Events()[4], c.key);
    }
  }
}

TEST(ScoreGestures, TheEraserDeletesTheNote) {
  Rig rig;
  test::Bytes events = test::Cat({NoteEvent(0, 0x90, 60, 100, 96), test::Event(10, 0xB0, {7, 90}),
                                  NoteEvent(96, 0x90, 62, 100, 48)});
  rig.Open(events);
  EXPECT_FALSE(ScoreEraseNote(*rig.song, 8));  // a controller, not a note
  ASSERT_TRUE(ScoreEraseNote(*rig.song, 0));
  EXPECT_EQ(rig.Events(),
            test::Cat({test::Event(10, 0xB0, {7, 90}), NoteEvent(96, 0x90, 62, 100, 48)}));
  rig.song->undo.Undo(*rig.song, UndoKind::Event);
  EXPECT_EQ(rig.Events(), events);
}

TEST(ScoreGestures, GlueJoinsTheNextNoteOfTheSameChannelAndPitch) {
  Rig rig;
  test::Bytes events =
      test::Cat({NoteEvent(0, 0x90, 60, 100, 96), NoteEvent(96, 0x91, 60, 100, 48),
                 NoteEvent(192, 0x90, 62, 100, 48), NoteEvent(384, 0x90, 60, 80, 96)});
  rig.Open(events);
  ASSERT_TRUE(ScoreGlue(*rig.song, 0));
  EXPECT_EQ(rig.Events(),
            test::Cat({NoteEvent(0, 0x90, 60, 100, 480), NoteEvent(96, 0x91, 60, 100, 48),
                       NoteEvent(192, 0x90, 62, 100, 48)}));
  rig.song->undo.Undo(*rig.song, UndoKind::Event);
  EXPECT_EQ(rig.Events(), events);
  EXPECT_FALSE(ScoreGlue(*rig.song, 16));  // no later 62 on channel 1
  EXPECT_EQ(rig.Events(), events);
}

TEST(ScoreGestures, GlueKeepsTheSelectionOnItsNotes) {
  Rig rig;
  rig.Open(test::Cat({NoteEvent(0, 0x90, 60, 100, 96), NoteEvent(96, 0x90, 60, 100, 48),
                      NoteEvent(192, 0x90, 64, 100, 48)}));
  editing::EventSelection selection{16};  // the 64
  ASSERT_TRUE(ScoreGlue(*rig.song, 0, &selection));
  EXPECT_EQ(selection, (editing::EventSelection{8}));
  EXPECT_EQ(rig.Events()[8 + 4], 64);
}

TEST(ScoreGestures, ArrowPressesSelectToggleAndReportANewlySelectedNote) {
  struct Case {
    editing::EventSelection before;
    uint32_t offset;
    bool shift;
    editing::EventSelection after;
    bool sounds;
  };
  const Case cases[] = {
      {{}, 8, false, {8}, true},          // the only selected note
      {{0, 16}, 8, false, {8}, true},     // others drop away
      {{0, 8}, 8, false, {0, 8}, false},  // a selected note keeps the selection for its drag
      {{0}, 8, true, {0, 8}, true},       // Shift adds
      {{0, 8}, 8, true, {0}, false},      // Shift takes away
  };
  for (const Case& c : cases) {
    editing::EventSelection selection = c.before;
    EXPECT_EQ(ScoreSelectPress(selection, c.offset, c.shift), c.sounds) << c.offset << c.shift;
    EXPECT_EQ(selection, c.after);
  }
}

TEST(ScoreGestures, TheEraserOnASelectionDeletesItAllElseTheNoteAlone) {
  test::Bytes events = test::Cat({NoteEvent(0, 0x90, 60, 100, 96), NoteEvent(96, 0x90, 62, 100, 96),
                                  NoteEvent(192, 0x90, 64, 100, 96)});
  {
    Rig rig;
    rig.Open(events);
    editing::EventSelection selection{0, 16};
    ASSERT_TRUE(ScoreEraseSelection(*rig.song, 16, selection));
    EXPECT_EQ(rig.Events(), NoteEvent(96, 0x90, 62, 100, 96));
    EXPECT_TRUE(selection.empty());
    rig.song->undo.Undo(*rig.song, UndoKind::Event);
    EXPECT_EQ(rig.Events(), events);
  }
  {
    Rig rig;
    rig.Open(events);
    editing::EventSelection selection{0, 16};
    ASSERT_TRUE(ScoreEraseSelection(*rig.song, 8, selection));  // not among the selected
    EXPECT_EQ(rig.Events(),
              test::Cat({NoteEvent(0, 0x90, 60, 100, 96), NoteEvent(192, 0x90, 64, 100, 96)}));
    EXPECT_TRUE(selection.empty());
  }
}

TEST(ScoreGestures, CtrlDragCopiesTheSelectedNotesToThePointersPitch) {
  Rig rig;
  test::Bytes events =
      test::Cat({NoteEvent(0, 0x90, 60, 100, 96), NoteEvent(96, 0x90, 64, 90, 48)});
  rig.Open(events);
  editing::EventSelection selection{0, 8};
  // The pointer lands on 67 at tick 384: the highest note (64) goes there.
  ASSERT_TRUE(ScoreDragNotes(*rig.song, selection, 384, 67, true));
  test::Bytes got = rig.Events();
  EXPECT_EQ(got, test::Cat({NoteEvent(0, 0x90, 60, 100, 96), NoteEvent(96, 0x90, 64, 90, 48),
                            NoteEvent(384, 0x90, 63, 100, 96), NoteEvent(480, 0x90, 67, 90, 48)}));
  EXPECT_EQ(selection, (editing::EventSelection{16, 24}));
  rig.song->undo.Undo(*rig.song, UndoKind::Event);
  EXPECT_EQ(rig.Events(), events);
}

TEST(ScoreGestures, DragMovesWithinThePatternAndThePitchRange) {
  struct Case {
    int32_t tick;
    int pitch;
    bool changed;
    test::Bytes expected;
  };
  const Case cases[] = {
      // Moved later and down: distances kept.
      {192, 62, true,
       test::Cat({NoteEvent(192, 0x90, 58, 100, 96), NoteEvent(288, 0x90, 62, 90, 48)})},
      // Past the end: each time stops at the last tick (767).
      {700, 64, true,
       test::Cat({NoteEvent(700, 0x90, 60, 100, 96), NoteEvent(767, 0x90, 64, 90, 48)})},
      // Above 127: the offset is cut so that the highest lands on 127.
      {0, 127 + 20, true,
       test::Cat({NoteEvent(0, 0x90, 123, 100, 96), NoteEvent(96, 0x90, 127, 90, 48)})},
      // Same place: nothing written, no undo step.
      {0, 64, false, test::Cat({NoteEvent(0, 0x90, 60, 100, 96), NoteEvent(96, 0x90, 64, 90, 48)})},
  };
  for (const Case& c : cases) {
    Rig rig;
    rig.Open(test::Cat({NoteEvent(0, 0x90, 60, 100, 96), NoteEvent(96, 0x90, 64, 90, 48)}));
    editing::EventSelection selection{0, 8};
    EXPECT_EQ(ScoreDragNotes(*rig.song, selection, c.tick, c.pitch, false), c.changed) << c.tick;
    EXPECT_EQ(rig.Events(), c.expected) << c.tick;
    EXPECT_EQ(rig.song->undo.UndoDepth(), c.changed ? 1 : 0);
    EXPECT_EQ(selection.size(), 2u);
  }
}

TEST(ScoreGestures, ADragStopsAtThePatternsOwnLastTick) {
  // A pattern far into the song: its last tick is its length less one,
  // counted from its own start, not its end's song time.
  Rig rig;
  rig.Open(NoteEvent(0, 0x90, 60, 100, 96), 7680, 8448);
  editing::EventSelection selection{0};
  ASSERT_TRUE(ScoreDragNotes(*rig.song, selection, 5000, 60, false));
  EXPECT_EQ(EventTime(rig.Events().data()), 767u);
}

TEST(ScoreGestures, ABandSelectsTheNotesInsideItInDisplayOrder) {
  ScoreInput in;
  // Four notes; the last one is long enough to be split into pieces.
  in.notes = {{0, 48, 60, 0, false},
              {192, 48, 67, 8, false},
              {384, 48, 72, 16, false},
              {576, 960, 64, 24, false}};
  in.length = 2 * 768;
  ScoreLayout layout = LayOutScore(in, ScoreSettings{}, Clef::Treble);
  struct Case {
    int low, high;
    int32_t from, to;
    editing::EventSelection expected;
  };
  const Case cases[] = {
      {60, 72, 0, 384, {0, 8, 16}},  // the three first notes, both ends inclusive
      {61, 72, 0, 384, {8, 16}},     // 60 below the band
      {0, 127, 1, 383, {8}},         // the time bounds
      {64, 64, 600, 1500, {}},       // only pieces of the long note lie there: not hit
      {64, 64, 576, 576, {24}},
  };
  for (const Case& c : cases) {
    editing::EventSelection selection;
    ScoreSelectInBand(layout, 0, selection, c.low, c.high, c.from, c.to);
    EXPECT_EQ(selection, c.expected) << c.low << " " << c.from;
  }
  editing::EventSelection selection{16};
  ScoreSelectInBand(layout, 0, selection, 60, 67, 0, 384);
  EXPECT_EQ(selection, (editing::EventSelection{0, 8, 16}));  // added to what was selected
  EXPECT_EQ(ScoreCurrentEvent(layout, selection), 0);
  EXPECT_EQ(ScoreCurrentEvent(layout, {16, 24}), 16);
  EXPECT_EQ(ScoreCurrentEvent(layout, {}), -1);
  // A pattern starting inside its bar: the layout's ticks count from the bar line.
  selection.clear();
  ScoreSelectInBand(layout, 192, selection, 0, 127, 0, 0);
  EXPECT_EQ(selection, (editing::EventSelection{8}));
}

TEST(ScoreGestures, UpAndDownStepThroughTheShownNotes) {
  ScoreInput in;
  // A chord (two notes in one column) and a long note that is split.
  in.notes = {{0, 48, 60, 0, false},
              {0, 48, 64, 8, false},
              {192, 960, 67, 16, false},
              {1536, 48, 62, 24, false}};
  in.length = 3 * 768;
  ScoreLayout layout = LayOutScore(in, ScoreSettings{}, Clef::Treble);
  std::vector<int64_t> down;
  editing::EventSelection selection{0};
  for (int64_t next; (next = ScoreStepSelection(layout, selection, 1)) >= 0;) {
    down.push_back(next);
    selection = {uint32_t(next)};
  }
  EXPECT_EQ(down.size(), 3u);  // every note once: the long note's pieces are passed over
  EXPECT_EQ(down.back(), 24);
  EXPECT_EQ(ScoreStepSelection(layout, {24}, -1), 16);
  EXPECT_EQ(ScoreStepSelection(layout, {0, 8}, 1), -1);  // not a single note
  EXPECT_EQ(ScoreStepSelection(layout, {}, 1), -1);
}

TEST(ScoreGestures, NoteValueKeys) {
  struct Case {
    int current;
    char key;
    int expected;
  };
  const Case cases[] = {
      {11, '1', 20}, {11, '2', 17}, {11, '3', 14}, {11, '4', 11}, {11, '5', 8},  {11, '6', 5},
      {11, '7', 2},  {11, 'D', 12}, {11, 'T', 10}, {12, 'N', 11}, {12, '3', 15},  // the dotted form
                                                                                  // stays
      {10, '1', 19},  // and the triplet form
      {0, '4', 11},   // "Off": the plain value
      {0, 'D', 12},  {21, 'T', 19}, {2, 'd', 3},   {11, 'X', -1}, {11, '8', -1}, {11, '0', -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ScoreNoteValueForKey(c.current, c.key), c.expected) << c.current << " " << c.key;
}

}  // namespace
}  // namespace tessera

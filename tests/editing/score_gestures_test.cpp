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

}  // namespace
}  // namespace tessera

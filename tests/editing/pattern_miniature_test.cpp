#include "editing/pattern_miniature.h"

#include <gtest/gtest.h>

#include <cmath>

#include "edit_rig.h"
#include "editing/take_merge.h"

namespace tessera::editing {
namespace {

using test::Bytes;
using test::Cat;
using test::Event;
using test::NoteEvent;

PatternMiniature Build(const Bytes& events, int32_t length) {
  Bytes all = Cat({events, test::End()});
  return BuildPatternMiniature(all.data(), uint32_t(all.size()), length);
}

// The pixel row a key's band starts on, by the scaling the block promises:
// the span from lowest to highest key (with its margin) over the height.
int RowOf(int key, int lowest, int highest, int height) {
  return int(std::floor(float(highest - key) * float(height) / float(highest - lowest + 1)));
}

TEST(PatternMiniature, TheKeyRangeIsThePatternsOwnWithAMarginAndAMinimumSpan) {
  struct Case {
    std::vector<uint8_t> keys;
    int lowest, highest;  // the span shown
  } cases[] = {
      {{60, 84}, 60 - kMiniatureKeyMargin, 84 + kMiniatureKeyMargin},
      {{20, 21, 100}, 20 - kMiniatureKeyMargin, 100 + kMiniatureKeyMargin},
      // Narrower than the minimum span: widened around the middle.
      {{60}, 60 - 5 - kMiniatureKeyMargin, 60 + 6 + kMiniatureKeyMargin},
      {{0, 3}, 0 - 4 - kMiniatureKeyMargin, 3 + 4 + kMiniatureKeyMargin},
  };
  for (const Case& c : cases) {
    Bytes events;
    for (size_t i = 0; i < c.keys.size(); ++i)
      events = Cat({events, NoteEvent(uint32_t(i * 96), 0x90, c.keys[i])});
    PatternMiniature m = Build(events, 768);
    EXPECT_EQ(m.lowestKey, c.lowest) << int(c.keys[0]);
    EXPECT_EQ(m.highestKey, c.highest) << int(c.keys[0]);
    ASSERT_EQ(m.notes.size(), c.keys.size());
    EXPECT_GE(m.highestKey - m.lowestKey + 1, kMiniatureMinimumSpan + 2 * kMiniatureKeyMargin);
  }
}

TEST(PatternMiniature, NotesStandOnTheirKeysRowsAndSpanTheirTimeInPixels) {
  // 768 ticks over 96 pixels: 8 ticks a pixel; keys 47..73 (the margin included).
  PatternMiniature m =
      Build(Cat({NoteEvent(0, 0x90, 72, 100, 96), NoteEvent(384, 0x90, 48, 100, 192),
                 NoteEvent(400, 0x91, 60, 100, 8)}),
            768);
  const int lo = m.lowestKey, hi = m.highestKey;
  ASSERT_EQ(hi - lo + 1, 27);
  struct Case {
    int height;
    int thickness;  // a key's band, or the thinnest a note is drawn at that height
  } cases[] = {{11, 1}, {27, 2}, {81, 3}};
  for (const Case& c : cases) {
    auto rects = MiniatureRects(m, 96, c.height, 768);
    ASSERT_EQ(rects.size(), 3u) << c.height;
    EXPECT_EQ(rects[0], (MiniatureRect{0, RowOf(72, lo, hi, c.height), 12, c.thickness}));
    EXPECT_EQ(rects[1], (MiniatureRect{50, RowOf(60, lo, hi, c.height), 1, c.thickness}));
    EXPECT_EQ(rects[2], (MiniatureRect{48, RowOf(48, lo, hi, c.height), 24, c.thickness}));
  }
  // One row a key: the highest note just under the top margin, the lowest above the bottom one.
  auto rects = MiniatureRects(m, 96, 27, 768);
  EXPECT_EQ(rects[0].y, 1);
  EXPECT_EQ(rects[2].y, 27 - 2);
  // A note on the lowest row of a block still fits inside it.
  PatternMiniature low = Build(Cat({NoteEvent(0, 0x90, 0), NoteEvent(0, 0x90, 127)}), 768);
  for (const MiniatureRect& r : MiniatureRects(low, 96, 14, 768)) EXPECT_LE(r.y + r.height, 14);
}

TEST(PatternMiniature, NotesAreClippedToThePatternsLength) {
  PatternMiniature m = Build(
      Cat({NoteEvent(700, 0x90, 60, 100, 200), NoteEvent(768, 0x90, 62), NoteEvent(900, 0x90, 64)}),
      768);
  ASSERT_EQ(m.notes.size(), 1u);  // the notes from the end on are left out
  EXPECT_EQ(m.notes[0].start, 700);
  EXPECT_EQ(m.notes[0].end, 768);
  auto rects = MiniatureRects(m, 96, 12, 768);
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_EQ(rects[0].x, 700 / 8);
  EXPECT_EQ(rects[0].x + rects[0].width, 96);
  // A block shorter than the pattern it shows (a child cut shorter) clips at its own end.
  auto shorter = MiniatureRects(m, 48, 12, 384);
  EXPECT_TRUE(shorter.empty());
}

TEST(PatternMiniature, NotesOfARowThatTouchBecomeOneRectangle) {
  PatternMiniature m = Build(Cat({NoteEvent(0, 0x90, 60, 100, 96), NoteEvent(96, 0x90, 60, 100, 96),
                                  NoteEvent(400, 0x90, 60, 100, 96)}),
                             768);
  auto rects = MiniatureRects(m, 96, 12, 768);
  ASSERT_EQ(rects.size(), 2u);
  EXPECT_EQ(rects[0].x, 0);
  EXPECT_EQ(rects[0].width, 24);
  EXPECT_EQ(rects[1].x, 50);
}

TEST(PatternMiniature, AControllerOnlyPatternShowsALaneOfItsValues) {
  // Controller 7 at 0, 127, 64; channel pressure 127; a centred pitch bend.
  PatternMiniature m =
      Build(Cat({Event(0, 0xB0, {7, 0}), Event(384, 0xB0, {7, 127}), Event(576, 0xB3, {10, 64}),
                 Event(192, 0xD0, {127}), Event(480, 0xE0, {0x00, 0x40}), Event(100, 0xC0, {5})}),
            768);
  EXPECT_TRUE(m.notes.empty());
  ASSERT_EQ(m.values.size(), 5u);  // the program change has no value to show
  EXPECT_FLOAT_EQ(m.values[0].value, 0.0f);
  EXPECT_FLOAT_EQ(m.values[1].value, 1.0f);
  EXPECT_NEAR(m.values[4].value, 0.5f, 0.001f);  // pitch bend 0x2000 of 0x3FFF

  const int height = 12, lane = 4;  // the lowest third
  auto rects = MiniatureRects(m, 96, height, 768);
  struct Bar {
    int x, h;
  } bars[] = {{0, 1}, {24, lane}, {48, lane}, {60, 2}, {72, 2}};
  ASSERT_EQ(rects.size(), std::size(bars));
  for (size_t i = 0; i < rects.size(); ++i) {
    EXPECT_EQ(rects[i], (MiniatureRect{bars[i].x, height - bars[i].h, 1, bars[i].h})) << i;
  }
  // With notes, the notes alone are drawn.
  PatternMiniature both = Build(Cat({Event(0, 0xB0, {7, 100}), NoteEvent(0, 0x90, 60)}), 768);
  EXPECT_TRUE(both.values.empty());
  EXPECT_EQ(both.notes.size(), 1u);
}

TEST(PatternMiniature, EmptyDamagedAndNarrowGiveNothing) {
  EXPECT_TRUE(Build({}, 768).Empty());
  EXPECT_TRUE(BuildPatternMiniature(nullptr, 0, 768).Empty());
  EXPECT_TRUE(Build(NoteEvent(0, 0x90, 60), 0).Empty());
  // A note cut short by the block's end is not read past it.
  Bytes cut = NoteEvent(0, 0x90, 60);
  EXPECT_TRUE(BuildPatternMiniature(cut.data(), 6, 768).Empty());

  PatternMiniature m = Build(NoteEvent(0, 0x90, 60, 100, 768), 768);
  EXPECT_EQ(MiniatureRects(m, kMiniatureMinimumWidth - 1, 12, 768).size(), 0u);
  EXPECT_EQ(MiniatureRects(m, kMiniatureMinimumWidth, 12, 768).size(), 1u);
  EXPECT_EQ(MiniatureRects(m, 20, 0, 768).size(), 0u);
}

TEST(PatternMiniature, TheHashSeesEveryByte) {
  Bytes bytes = Cat({NoteEvent(0, 0x90, 60), Event(1, 0xB0, {7, 1})});  // 14 bytes: a tail of 6
  const uint64_t original = HashEventBytes(bytes.data(), uint32_t(bytes.size()));
  for (size_t i = 0; i < bytes.size(); ++i) {
    Bytes changed = bytes;
    changed[i] ^= 1;
    EXPECT_NE(HashEventBytes(changed.data(), uint32_t(changed.size())), original) << i;
  }
  EXPECT_NE(HashEventBytes(bytes.data(), uint32_t(bytes.size() - 1)), original);
}

struct CacheRig : test::EditRig {
  PatternMiniatureCache cache;
  int KeyShown(int16_t pattern) {
    const PatternMiniature& m = cache.Miniature(*song, pattern);
    return m.notes.empty() ? -1 : m.notes[0].key;
  }
};

TEST(PatternMiniatureCache, IsBuiltOnceAndRebuiltWhenTheEventsChange) {
  CacheRig rig;
  int16_t a = rig.Add(NoteEvent(0, 0x90, 60));
  int16_t child = test::AddChild(*rig.song, 1, a, 768);
  EXPECT_EQ(rig.KeyShown(a), 60);
  const auto& rects = rig.cache.Rects(*rig.song, a, 96, 12);
  EXPECT_EQ(rig.cache.Builds(), 1);
  // The child shows its parent's miniature without a build of its own.
  EXPECT_EQ(rig.cache.Rects(*rig.song, child, 96, 12), rects);
  EXPECT_EQ(rig.KeyShown(child), 60);
  rig.cache.Rects(*rig.song, a, 96, 12);
  EXPECT_EQ(rig.cache.Builds(), 1);

  // An edit in place: the same block and size, other bytes.
  rig.Select({a});
  uint8_t* block = rig.song->patterns[size_t(a)].events;
  ASSERT_EQ(EditOperation(*rig.song, TransposeEdit{2, {}}).status, EditStatus::Done);
  EXPECT_EQ(rig.song->patterns[size_t(a)].events, block);
  EXPECT_EQ(rig.KeyShown(a), 62);
  EXPECT_EQ(rig.KeyShown(child), 62);
  EXPECT_EQ(rig.cache.Builds(), 2);
  // A new length rebuilds too (the notes are clipped to it).
  rig.song->patterns[size_t(a)].end = 10;
  EXPECT_EQ(rig.cache.Miniature(*rig.song, a).length, 10);
}

TEST(PatternMiniatureCache, UndoAndRedoShowInTheMiniature) {
  CacheRig rig;
  int16_t a = rig.Add(Cat({NoteEvent(0, 0x90, 60), NoteEvent(96, 0x90, 64)}));
  rig.cache.BeginPaint();
  EXPECT_EQ(rig.KeyShown(a), 60);
  rig.Select({a});
  ASSERT_EQ(EditOperation(*rig.song, TransposeEdit{-12, {}}).status, EditStatus::Done);
  rig.cache.BeginPaint();
  EXPECT_EQ(rig.KeyShown(a), 48);
  ASSERT_EQ(rig.song->undo.Undo(*rig.song, UndoKind::Song), UndoResult::Restored);
  rig.cache.BeginPaint();
  EXPECT_EQ(rig.KeyShown(a), 60);
  ASSERT_EQ(rig.song->undo.Redo(*rig.song, UndoKind::Song), UndoResult::Restored);
  rig.cache.BeginPaint();
  EXPECT_EQ(rig.KeyShown(a), 48);
}

TEST(PatternMiniatureCache, AMiniatureIsComparedOncePerPaint) {
  CacheRig rig;
  int16_t a = rig.Add(NoteEvent(0, 0x90, 60));
  rig.cache.BeginPaint();
  EXPECT_EQ(rig.KeyShown(a), 60);
  rig.song->patterns[size_t(a)].events[4] = 70;
  EXPECT_EQ(rig.KeyShown(a), 60);  // still the same paint
  rig.cache.BeginPaint();
  EXPECT_EQ(rig.KeyShown(a), 70);
}

TEST(PatternMiniatureCache, TheOpenPatternAndRecordingIntoItShowAtOnce) {
  CacheRig rig;
  int16_t a = rig.Add(NoteEvent(0, 0x90, 60));
  int16_t child = test::AddChild(*rig.song, 1, a, 768);
  ASSERT_TRUE(OpenPatternForEdit(*rig.song, a));
  EXPECT_EQ(rig.cache.Miniature(*rig.song, a).notes.size(), 1u);
  // A take recorded into the open pattern's working copy.
  Bytes take = NoteEvent(192, 0x90, 67);
  ASSERT_EQ(MergeTakeIntoOpenPattern(*rig.song, {take.data(), uint32_t(take.size()), 192, 400}),
            OpenPatternMerge::Merged);
  EXPECT_EQ(rig.cache.Miniature(*rig.song, a).notes.size(), 2u);
  EXPECT_EQ(rig.cache.Miniature(*rig.song, child).notes.size(), 2u);
  // Closing without keeping: back to the stored events.
  ASSERT_TRUE(ClosePatternEdit(*rig.song, a, false));
  EXPECT_EQ(rig.cache.Miniature(*rig.song, a).notes.size(), 1u);
}

TEST(PatternMiniatureCache, ATakeMergedOnATrackShowsItsNotes) {
  CacheRig rig;
  int16_t a = rig.Add(NoteEvent(0, 0x90, 60), 0, 768, 2);
  EXPECT_EQ(rig.cache.Miniature(*rig.song, a).notes.size(), 1u);
  Bytes take = NoteEvent(0, 0x90, 72);
  int16_t merged = MergeTakeOnTrack(*rig.song, 2, {take.data(), uint32_t(take.size()), 96, 700});
  ASSERT_GE(merged, 0);
  const PatternMiniature& m = rig.cache.Miniature(*rig.song, merged);
  ASSERT_EQ(m.notes.size(), 2u);
  EXPECT_EQ(m.notes[1].key, 72);
  EXPECT_EQ(m.notes[1].start, 96);
}

}  // namespace
}  // namespace tessera::editing

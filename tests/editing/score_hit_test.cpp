// The score's hit test: staff positions to natural notes by clef, columns to
// pattern ticks with the pattern's own last tick as the limit.
#include "editing/score_hit.h"

#include <gtest/gtest.h>

namespace tessera {
namespace {

ScoreLayout LayoutWith(Clef clef) {
  ScoreLayout layout;
  layout.clef = clef;
  layout.resolution = 48;
  return layout;
}

TEST(ScoreHit, PositionsGiveTheNaturalNoteOfTheNearestStep) {
  struct Case {
    Clef clef;
    int position, staff, key;
  };
  const Case cases[] = {
      {Clef::Treble, 0, 0, 77},         {Clef::Treble, 1, 0, 77},  // a unit below the line
      {Clef::Treble, -1, 0, 77},        {Clef::Treble, 2, 0, 76},  // nearer the space below
      {Clef::Treble, 24, 0, 64},        {Clef::Treble, 30, 0, 60},
      {Clef::Bass, 0, 0, 57},           {Clef::Bass, 24, 0, 43},
      {Clef::TrebleUp8, 0, 0, 89},      {Clef::BassDown8, 0, 0, 45},
      {Clef::TrebleAndBass, 60, 1, 57}, {Clef::TrebleAndBass, 24, 0, 64},
  };
  for (const Case& c : cases) {
    ScoreHit hit = HitTestScore(LayoutWith(c.clef), c.position, c.staff, 0, 0, 768);
    ASSERT_TRUE(hit.found) << c.position;
    EXPECT_EQ(hit.key, c.key) << "clef " << int(c.clef) << " position " << c.position;
  }
  // The notes a position gives are the ones the layout puts there.
  for (int key : {48, 55, 60, 64, 67, 72, 77, 81, 84}) {
    ScoreInput in;
    in.length = 768;
    in.notes.push_back({0, 768, key, 0, false});
    ScoreLayout layout = LayOutScore(in, ScoreSettings{}, Clef::Treble);
    for (const ScoreItem& item : layout.items) {
      if (item.kind != ScoreItemKind::Note) continue;
      EXPECT_EQ(HitTestScore(layout, item.position, 0, 0, 0, 768).key, key);
    }
  }
  // Far above the staff there is no note above 127.
  EXPECT_FALSE(HitTestScore(LayoutWith(Clef::Treble), -200, 0, 0, 0, 768).found);
}

TEST(ScoreHit, TicksStayInsideThePattern) {
  ScoreLayout layout = LayoutWith(Clef::Treble);
  // A pattern starting on beat 2 of its bar (offset 192) and 600 ticks long.
  struct Case {
    int column;
    bool found;
    int32_t tick;
  };
  const Case cases[] = {
      {3, false, 0}, {4, true, 0}, {5, true, 48}, {16, true, 576}, {17, false, 0}};
  for (const Case& c : cases) {
    ScoreHit hit = HitTestScore(layout, 12, 0, c.column, 192, 600);
    EXPECT_EQ(hit.found, c.found) << c.column;
    if (c.found) {
      EXPECT_EQ(hit.tick, c.tick) << c.column;
    }
  }
}

}  // namespace
}  // namespace tessera

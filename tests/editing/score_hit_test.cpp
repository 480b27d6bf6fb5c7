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
  // Far above the staff there is no note above 127, but the column's tick
  // is still there (a rubber band's time).
  ScoreHit high = HitTestScore(LayoutWith(Clef::Treble), -200, 0, 2, 0, 768);
  EXPECT_FALSE(high.found);
  EXPECT_TRUE(high.hasTick);
  EXPECT_EQ(high.tick, 96);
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
    EXPECT_EQ(hit.hasTick, c.found) << c.column;
    if (c.found) {
      EXPECT_EQ(hit.tick, c.tick) << c.column;
    }
  }
}

TEST(ScoreHit, TheDragRectangleContinuesTheGrabbedRow) {
  // Rows 200 wide and 80 apart; the grabbed note sits on row 1.
  std::vector<ScoreBox> boxes = {{100, 150, 106, 156, 1},  // the grabbed note
                                 {140, 140, 146, 146, 1},  // same row: as it is
                                 {20, 235, 26, 241, 2},    // a row lower: right and up
                                 {180, 60, 186, 66, 0}};   // a row higher: left and down
  ScoreBox r = ScoreDragRect(boxes, 1, 200, 80);
  EXPECT_EQ(r.left, -20);    // 180 - 200
  EXPECT_EQ(r.top, 140);     // 60 + 80 = 140, the same row's 140
  EXPECT_EQ(r.right, 226);   // 26 + 200
  EXPECT_EQ(r.bottom, 161);  // 241 - 80
  ScoreBox one = ScoreDragRect({boxes[0]}, 1, 200, 80);
  EXPECT_EQ(one.left, 100);
  EXPECT_EQ(one.bottom, 156);
}

}  // namespace
}  // namespace tessera

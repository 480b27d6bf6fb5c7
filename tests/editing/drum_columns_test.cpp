/*
 * Checks the columns of the drum list: their layout in pixels, the text in their cells, and the
 * edits that start from a cell. Column widths are kept in characters and turned into pixels by the
 * layout call, so hit tests reflect the latest layout. Kit edits are checked on the drum records
 * and, for keys and mutes, also on the key map, which repeats part of the kit by key.
 */
#include "editing/drum_columns.h"

#include <gtest/gtest.h>

#include "model/drum_kit.h"

namespace tessera {
namespace {

using namespace editing;

// The key map is built from the drums' keys, so it comes after the defaults. In the default kit
// drum i sits on key 24 + i, which makes drum 12 key 36.
DrumKit DefaultKit() {
  DrumKit kit;
  InitDrumKit(kit);
  BuildDrumKeyMap(kit);
  return kit;
}

TEST(DrumColumns, ShownColumnsLieSideBySideAndAreCutAtTheSplitter) {
  DrumColumns columns = DefaultDrumColumns();
  EXPECT_EQ(LayOutDrumColumns(columns, 999, 8), (12 + 3 + 5 + 4 + 4 + 5 + 5) * 8);
  // Name with 12 characters and Ch with 3 lie in front of Key.
  EXPECT_EQ(columns[kDrumColumnKey].x, 15 * 8);
  EXPECT_EQ(columns[kDrumColumnInfo].pixelWidth, 0);
  EXPECT_EQ(DrumColumnAt(columns, 0), kDrumColumnName);
  EXPECT_EQ(DrumColumnAt(columns, 15 * 8), kDrumColumnKey);
  // The shown columns end at 38 * 8 = 304, and that pixel already lies outside the last one.
  EXPECT_EQ(DrumColumnAt(columns, 38 * 8), -1);
  // A splitter inside "Ch" cuts it; what lies after it is not on the screen.
  EXPECT_EQ(LayOutDrumColumns(columns, 13 * 8, 8), 13 * 8);
  // Of the 104 pixels Name takes 96, which leaves 8 of the 24 that Ch wants and none for Key.
  EXPECT_EQ(columns[kDrumColumnCh].pixelWidth, 8);
  EXPECT_EQ(columns[kDrumColumnKey].pixelWidth, 0);
  EXPECT_EQ(DrumColumnAt(columns, 14 * 8), -1);
  // The full width does not depend on the splitter, even right after a layout that was cut.
  EXPECT_EQ(DrumColumnsWidth(columns, 8), 38 * 8);
}

TEST(DrumColumns, CellsShowTheDrumsSettings) {
  DrumKit kit = DefaultKit();
  kit.drums[12].velocity = 100;
  kit.drums[12].length = 30;
  EXPECT_EQ(DrumCellText(kit, 12, kDrumColumnName), "Drum 12");
  EXPECT_EQ(DrumCellText(kit, 12, kDrumColumnCh), "10");
  EXPECT_EQ(DrumCellText(kit, 12, kDrumColumnKey), "C  1");  // key 36: octave 36 / 12 - 2
  EXPECT_EQ(DrumCellText(kit, 12, kDrumColumnVel), "100");
  EXPECT_EQ(DrumCellText(kit, 12, kDrumColumnLen), "30");
  EXPECT_EQ(DrumCellText(kit, 12, kDrumColumnMute), "");
  // A drum number beyond the kit gives empty text.
  EXPECT_EQ(DrumCellText(kit, 200, kDrumColumnName), "");
  EXPECT_EQ(DrumCellFormOf(kDrumColumnSolo), DrumCellForm::Picture);
  EXPECT_EQ(DrumCellFormOf(kDrumColumnLen), DrumCellForm::Number);
}

TEST(DrumColumns, ValueStepsStayInsideTheDrumRanges) {
  struct Case {
    int column, start, delta, expected;
    bool changed;
  };
  // Channel runs from 1 to 16, key from 0 to 127, velocity from 1 to 127 and length from 1 to 999.
  // The step is added first and the sum then limited, so channel 7 + 10 gives 16. The call reports
  // whether the value changed, which is false for a step against a limit.
  const Case cases[] = {
      {kDrumColumnCh, 16, 1, 16, false},
      {kDrumColumnCh, 1, -10, 1, false},
      {kDrumColumnCh, 7, 10, 16, true},
      {kDrumColumnKey, 127, 1, 127, false},
      {kDrumColumnKey, 5, -10, 0, true},
      {kDrumColumnVel, 1, -1, 1, false},
      {kDrumColumnVel, 120, 10, 127, true},
      {kDrumColumnLen, 995, 10, 999, true},
      {kDrumColumnLen, 1, -1, 1, false},
      {kDrumColumnVel, 0, 1, 1, true},    // a damaged value comes back inside
      {kDrumColumnMute, 0, 1, 0, false},  // not a number cell
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.column << " " << c.start << " " << c.delta);
    DrumKit kit = DefaultKit();
    // A column without a number falls through to the mute field, which must come out untouched.
    int16_t* value = c.column == kDrumColumnCh    ? &kit.drums[3].channel
                     : c.column == kDrumColumnKey ? &kit.drums[3].key
                     : c.column == kDrumColumnVel ? &kit.drums[3].velocity
                     : c.column == kDrumColumnLen ? &kit.drums[3].length
                                                  : &kit.drums[3].mute;
    *value = int16_t(c.start);
    EXPECT_EQ(StepDrumValue(kit, 3, c.column, c.delta), c.changed);
    EXPECT_EQ(*value, c.expected);
  }
}

TEST(DrumColumns, AKeyStepMovesTheDrumInTheKeyMap) {
  DrumKit kit = DefaultKit();
  kit.drums[3].key = 100;  // no other drum uses 100 or 101
  // The key was written directly, so the map has to be rebuilt before a step can move the entry.
  BuildDrumKeyMap(kit);
  ASSERT_TRUE(StepDrumValue(kit, 3, kDrumColumnKey, 1));
  EXPECT_EQ(kit.keyMap[101].drum, 3);
  // The step has to clear the old key as well, or key 100 would go on naming drum 3.
  EXPECT_EQ(kit.keyMap[100].drum, kNoDrum);
  ASSERT_TRUE(ToggleDrumMute(kit, 3));
  EXPECT_EQ(kit.drums[3].mute, 1);
  EXPECT_EQ(kit.keyMap[101].mute, 1);
}

TEST(DrumColumns, SoloMutesTheOthersAndGivesTheMutesBack) {
  DrumKit kit = DefaultKit();
  DrumSoloMemory memory;
  kit.drums[7].mute = 1;
  // Drum 7 was muted before the solo, and the memory keeps that state for the moment the solo
  // ends.
  ASSERT_TRUE(ToggleDrumSolo(kit, memory, 2));
  EXPECT_EQ(kit.drums[2].solo, 1);
  EXPECT_EQ(kit.drums[2].mute, 0);
  EXPECT_EQ(kit.drums[0].mute, 1);
  // Key 24 belongs to drum 0: the solo's mutes have to reach the key map too.
  EXPECT_EQ(kit.keyMap[24].mute, 1);
  // The solo moves to drum 4: one soloed drum, the others muted.
  ASSERT_TRUE(ToggleDrumSolo(kit, memory, 4));
  EXPECT_EQ(kit.drums[2].solo, 0);
  EXPECT_EQ(kit.drums[2].mute, 1);
  EXPECT_EQ(kit.drums[4].mute, 0);
  // Off: the mutes from before the first solo come back.
  kit.drums[9].mute = 0;  // a change made during the solo
  ASSERT_TRUE(ToggleDrumSolo(kit, memory, 4));
  EXPECT_EQ(kit.drums[4].solo, 0);
  // Only drum 7 is muted again. Moving the solo from 2 to 4 must not replace the remembered mutes
  // with those of the first solo.
  for (int i = 0; i < kDrumCount; ++i) EXPECT_EQ(kit.drums[size_t(i)].mute, i == 7 ? 1 : 0) << i;
  // On again on the same drum: the mutes of its last solo return.
  ASSERT_TRUE(ToggleDrumSolo(kit, memory, 4));
  // Drum 9 was unmuted while drum 4 was soloed, and that change comes back with the solo; drum 8
  // is muted as before.
  EXPECT_EQ(kit.drums[9].mute, 0);
  EXPECT_EQ(kit.drums[8].mute, 1);
}

TEST(DrumColumns, UntickingEveryColumnShowsInfo) {
  DrumColumns columns = DefaultDrumColumns();
  // An empty choice unticks every column, and Info is shown so that the list is never without one.
  ApplyDrumColumnChoice(columns, {});
  for (int i = 0; i < kDrumColumnCount; ++i)
    EXPECT_EQ(columns[size_t(i)].shown, i == kDrumColumnInfo) << i;
  ApplyDrumColumnChoice(columns, {false, true, false, false, false, false, false, false});
  EXPECT_TRUE(columns[kDrumColumnCh].shown);
  EXPECT_FALSE(columns[kDrumColumnInfo].shown);
}

TEST(DrumColumns, ViewOptionsGoToTheLayoutAndBack) {
  DrumColumns columns = DefaultDrumColumns();
  DrumViewOptions options;
  options.columnShown = {1, 0, 1, 0, 1, 0, 1, 1};
  options.nameWidth = 20;
  ApplyDrumViewOptions(columns, options);
  EXPECT_FALSE(columns[kDrumColumnCh].shown);
  EXPECT_TRUE(columns[kDrumColumnInfo].shown);
  EXPECT_EQ(columns[kDrumColumnName].width, 20);
  DrumViewOptions stored;
  StoreDrumViewOptions(columns, stored);
  // Storing has to give back the same flags and width that were applied, or a saved layout would
  // drift.
  EXPECT_EQ(stored.columnShown, options.columnShown);
  EXPECT_EQ(stored.nameWidth, 20);
  // A width of 0 (a layout written before any name was measured) keeps 12.
  DrumColumns fresh = DefaultDrumColumns();
  ApplyDrumViewOptions(fresh, DrumViewOptions{});
  EXPECT_EQ(fresh[kDrumColumnName].width, kInitialNameWidth);
}

TEST(DrumColumns, TheNameWidthFollowsTheWidestName) {
  // Pixels plus one character plus one, divided by the character width and rounded down: 59 / 8
  // gives 7, and 129 / 8 gives 16.
  EXPECT_EQ(AutomaticNameWidth(50, 8), 7);  // (50 + 8 + 1) / 8
  EXPECT_EQ(AutomaticNameWidth(120, 8), 16);
  EXPECT_EQ(AutomaticNameWidth(0, 8), 5);    // never below five characters
  EXPECT_EQ(AutomaticNameWidth(40, 0), 42);  // a zero width counts as one pixel
}

}  // namespace
}  // namespace tessera

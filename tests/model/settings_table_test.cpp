/*
 * Checks how typed text becomes a setting's value, how stored values are shown, and which record
 * word each row reaches. Row numbers index kTrackSettings directly. The last test ties the same
 * numbering to named record fields, so a moved row needs changes in both places.
 */
#include "model/settings_table.h"

#include <gtest/gtest.h>

#include "model/song.h"

namespace tessera {
namespace {

struct EntryCase {
  int row;
  const char* text;
  int16_t expected;
};

TEST(SettingsTable, TypedTextIsReadByEntryFormAndClamped) {
  const EntryCase cases[] = {
      {10, "2000", 999},   // time adjust clamps to its maximum
      {10, "-2000", -999},
      {10, " 12 ", 12},
      {4, "off", -1},      // volume
      {4, "OFF", -1},
      {4, "200", 127},
      {5, "off", -65},     // pan
      {5, "-64", -64},
      {5, "-99", -65},
      {2, "17", 16},       // channel
      {2, "off", 0},       // channel has no OFF form
      {3, "16", 15},       // ports run 0..15
      {0, "99999999999", 127},
      {8, "-300", -127},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ReadSettingEntry(kTrackSettings[c.row], c.text), c.expected)
        << "row " << c.row << " text '" << c.text << "'";
}

TEST(SettingsTable, OffValuesShowAsOff) {
  // The stored OFF value depends on the row: -1 is OFF in row 0 but a plain number in rows 5 and
  // 8. Row 5 uses -65, one below its lowest pan.
  EXPECT_EQ(FormatSettingEntry(kTrackSettings[0], -1), "OFF");
  EXPECT_EQ(FormatSettingEntry(kTrackSettings[5], -65), "OFF");
  EXPECT_EQ(FormatSettingEntry(kTrackSettings[5], -1), "-1");
  EXPECT_EQ(FormatSettingEntry(kTrackSettings[8], -1), "-1");
}

TEST(SettingsTable, RowsAddressTheRecordWordsInOrder) {
  TrackRecord t;
  for (int row = 0; row < kTrackSettingCount; ++row) TrackSetting(t, row) = int16_t(100 + row);
  EXPECT_EQ(t.program, 100);
  EXPECT_EQ(t.port, 103);
  EXPECT_EQ(t.timeAdjust, 110);
  EXPECT_EQ(t.record, 113);
  EXPECT_EQ(t.inUse, 116);
  PatternRecord p;
  for (int row = 0; row < kPatternSettingCount; ++row) PatternSetting(p, row) = int16_t(200 + row);
  EXPECT_EQ(p.program, 200);
  EXPECT_EQ(p.volume, 203);
  EXPECT_EQ(p.timeAdjust, 209);
  EXPECT_EQ(p.inUse, 211);
}

}  // namespace
}  // namespace tessera

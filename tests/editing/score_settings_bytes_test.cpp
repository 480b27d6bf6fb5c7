// The score settings in the window layout's 32 bytes: every setting comes
// back as written, a byte out of its range takes that setting's default
// alone, and a block that was never written gives the defaults.
#include "editing/score_settings_bytes.h"

#include <gtest/gtest.h>

namespace tessera {
namespace {

ScoreSettings Unusual() {
  ScoreSettings s;
  s.leftMargin = 0;
  s.rightMargin = 216;
  s.topMargin = 17;
  s.bottomMargin = 30;
  s.interNote = 99;
  s.interStave = 40;
  s.titleSize = 100;
  s.namesSize = 1;
  s.clef = Clef::BassDown8;
  s.splitPoint = 72;
  s.detectClef = false;
  s.pageNumbers = false;
  s.slopingScreen = false;
  s.slopingPrinter = true;
  s.barNumbers = false;
  s.maxStaves = 30;
  s.resolution = 4;
  return s;
}

bool Same(const ScoreSettings& a, const ScoreSettings& b) {
  return ScoreSettingsToBytes(a) == ScoreSettingsToBytes(b);
}

TEST(ScoreSettingsBytes, EverySettingComesBack) {
  ScoreSettings s = Unusual();
  ScoreSettings back = ScoreSettingsFromBytes(ScoreSettingsToBytes(s));
  EXPECT_EQ(back.leftMargin, 0);
  EXPECT_EQ(back.rightMargin, 216);
  EXPECT_EQ(back.topMargin, 17);
  EXPECT_EQ(back.bottomMargin, 30);
  EXPECT_EQ(back.interNote, 99);
  EXPECT_EQ(back.interStave, 40);
  EXPECT_EQ(back.titleSize, 100);
  EXPECT_EQ(back.namesSize, 1);
  EXPECT_EQ(back.clef, Clef::BassDown8);
  EXPECT_EQ(back.splitPoint, 72);
  EXPECT_FALSE(back.detectClef);
  EXPECT_FALSE(back.pageNumbers);
  EXPECT_FALSE(back.slopingScreen);
  EXPECT_TRUE(back.slopingPrinter);
  EXPECT_FALSE(back.barNumbers);
  EXPECT_EQ(back.maxStaves, 30);
  EXPECT_EQ(back.resolution, 4);
  std::array<uint8_t, 32> bytes = ScoreSettingsToBytes(s);
  for (size_t i = 18; i < 32; ++i) EXPECT_EQ(bytes[i], 0) << i;
}

TEST(ScoreSettingsBytes, ABlockNeverWrittenGivesTheDefaults) {
  std::array<uint8_t, 32> zero{};
  EXPECT_TRUE(Same(ScoreSettingsFromBytes(zero), ScoreSettings{}));
  std::array<uint8_t, 32> foreign = ScoreSettingsToBytes(Unusual());
  foreign[0] = 7;  // not our mark
  EXPECT_TRUE(Same(ScoreSettingsFromBytes(foreign), ScoreSettings{}));
}

TEST(ScoreSettingsBytes, AByteOutOfRangeTakesItsDefaultAlone) {
  const ScoreSettings defaults;
  struct Case {
    size_t index;
    uint8_t bad;
  };
  // Each just past its range, on both sides where there is one.
  const Case cases[] = {{1, 217}, {2, 255}, {3, 217}, {4, 217}, {5, 9},  {5, 100},
                        {6, 39},  {6, 217}, {7, 0},   {7, 101}, {8, 0},  {8, 101},
                        {9, 7},   {10, 47}, {10, 73}, {11, 2},  {12, 2}, {13, 255},
                        {14, 2},  {15, 2},  {16, 0},  {16, 31}, {17, 5}};
  for (const Case& c : cases) {
    std::array<uint8_t, 32> bytes = ScoreSettingsToBytes(Unusual());
    bytes[c.index] = c.bad;
    ScoreSettings got = ScoreSettingsFromBytes(bytes);
    // The bad byte reads as the default's byte; every other byte as written.
    std::array<uint8_t, 32> expected = ScoreSettingsToBytes(Unusual());
    expected[c.index] = ScoreSettingsToBytes(defaults)[c.index];
    EXPECT_EQ(ScoreSettingsToBytes(got), expected) << "byte " << c.index << " = " << int(c.bad);
  }
}

}  // namespace
}  // namespace tessera

#include "editing/info_settings.h"

#include <gtest/gtest.h>

#include "editing/pattern_rig.h"
#include "model/drum_kit.h"

namespace tessera::editing {
namespace {

TEST(InfoSettings, TrackTextsShowOffForTheOffValues) {
  auto song = MakeSong();
  TrackRecord& t = song->tracks[3];
  SetName(t.name, "Bass");
  t.program = -1;
  t.bank = 5;
  t.channel = 2;
  t.port = 4;
  t.volume = 100;
  t.pan = -65;
  t.reverb = -1;
  t.chorus = 0;
  t.velocity = -3;
  t.transpose = 12;
  t.timeAdjust = -999;
  InfoTexts texts = TrackInfoTexts(*song, 3);
  EXPECT_EQ(texts.name, "Bass");
  const std::array<std::string, kInfoNumberCount> expected = {"OFF", "5", "2",  "100", "OFF",
                                                              "OFF", "0", "-3", "12",  "-999"};
  EXPECT_EQ(texts.numbers, expected);
  EXPECT_EQ(texts.port, 4);
}

TEST(InfoSettings, OkReadsEachFieldByItsRuleWithinItsRange) {
  struct Case {
    int field;
    const char* text;
    int16_t stored;
  };
  const Case cases[] = {
      {kInfoVolume, "off", -1},
      {kInfoVolume, "OFF", -1},
      {kInfoVolume, "200", 127},
      {kInfoVolume, "-5", -1},
      {kInfoPan, "OFF", -65},
      {kInfoPan, "off", -65},
      {kInfoPan, "70", 63},
      {kInfoPan, "-64", -64},
      {kInfoPan, "-100", -65},
      {kInfoTimeAdjust, "1500", 999},
      {kInfoTimeAdjust, "-1500", -999},
      {kInfoTranspose, "-200", -127},
      {kInfoVelocity, "99999", 127},
      {kInfoProgram, "128", 127},
      {kInfoProgram, "x", 0},
      {kInfoBank, "off", -1},
      {kInfoChannel, "17", 16},
      {kInfoChannel, "off", 0},
      {kInfoChannel, " 9 ", 9},
      {kInfoReverb, "OFF", -1},
      {kInfoChorus, "64", 64},
      // Only the OFF fields take "OFF".
      {kInfoVelocity, "off", 0},
  };
  for (const Case& c : cases) {
    auto song = MakeSong();
    InfoTexts texts = TrackInfoTexts(*song, 0);
    texts.numbers[size_t(c.field)] = c.text;
    ASSERT_TRUE(StoreTrackInfo(*song, 0, texts));
    InfoTexts back = TrackInfoTexts(*song, 0);
    EXPECT_EQ(ReadInfoNumber(c.field, back.numbers[size_t(c.field)]), c.stored)
        << c.field << " " << c.text;
    EXPECT_EQ(ReadInfoNumber(c.field, c.text), c.stored) << c.field << " " << c.text;
  }
}

TEST(InfoSettings, TrackOkStoresTheTrackAndCountsTheChange) {
  auto song = MakeSong();
  SetRecordTrack(*song, 1);
  InfoTexts texts = TrackInfoTexts(*song, 1);
  texts.name = "A name longer than twenty characters";
  texts.numbers[kInfoVolume] = "off";
  texts.numbers[kInfoChannel] = "5";
  texts.numbers[kInfoTimeAdjust] = "1500";
  texts.port = 3;
  int32_t modified = song->selection.modifiedCount;
  ASSERT_TRUE(StoreTrackInfo(*song, 1, texts));
  const TrackRecord& t = song->tracks[1];
  EXPECT_EQ(NameText(t.name), "A name longer than t");
  EXPECT_EQ(t.volume, -1);
  EXPECT_EQ(t.timeAdjust, 999);
  EXPECT_EQ(t.channel, 5);
  EXPECT_EQ(t.port, 3);
  EXPECT_EQ(song->selection.modifiedCount, modified + 1);
  // The recorder follows the record track's new port and channel.
  EXPECT_EQ(song->selection.recordPort, 3);
  EXPECT_EQ(song->selection.recordChannel, 4);
  EXPECT_EQ(song->tracks[1].record, 1);
  // Out of range: nothing.
  EXPECT_FALSE(StoreTrackInfo(*song, -1, texts));
  EXPECT_FALSE(StoreTrackInfo(*song, kTrackCount, texts));
  EXPECT_EQ(song->selection.modifiedCount, modified + 1);
}

TEST(InfoSettings, AProgramChosenByNameIsStoredOrOff) {
  auto song = MakeSong();
  int32_t modified = song->selection.modifiedCount;
  EXPECT_TRUE(StoreTrackProgram(*song, 2, 40));
  EXPECT_EQ(song->tracks[2].program, 40);
  EXPECT_TRUE(StoreTrackProgram(*song, 2, -1));
  EXPECT_EQ(TrackInfoTexts(*song, 2).numbers[kInfoProgram], "OFF");
  EXPECT_EQ(song->selection.modifiedCount, modified + 2);
  EXPECT_FALSE(StoreTrackProgram(*song, 2, 128));
  EXPECT_FALSE(StoreTrackProgram(*song, 2, -2));  // the dialog's cancel mark
  EXPECT_FALSE(StoreTrackProgram(*song, -1, 5));
  EXPECT_EQ(song->tracks[2].program, -1);
}

TEST(InfoSettings, RenamingAPatternRenamesItsLinkedCopies) {
  auto song = MakeSong();
  int16_t parent = test::AddPattern(*song, 0, 0, 192, {});
  int16_t child = test::AddChild(*song, 1, parent, 384);
  int16_t other = test::AddPattern(*song, 2, 0, 192, {});
  SetName(song->patterns[size_t(other)].name, "Other");
  // From the child: the parent and the child both take the name.
  InfoTexts texts = PatternInfoTexts(*song, child);
  texts.name = "Chorus";
  texts.numbers[kInfoPan] = "70";
  texts.numbers[kInfoChannel] = "0";
  ASSERT_TRUE(StorePatternInfo(*song, child, texts));
  EXPECT_EQ(NameText(song->patterns[size_t(parent)].name), "Chorus");
  EXPECT_EQ(NameText(song->patterns[size_t(child)].name), "Chorus");
  EXPECT_EQ(NameText(song->patterns[size_t(other)].name), "Other");
  // The numbers are the pattern's own.
  EXPECT_EQ(song->patterns[size_t(child)].pan, 63);
  EXPECT_EQ(song->patterns[size_t(parent)].pan, -65);
  EXPECT_EQ(song->patterns[size_t(child)].channel, 0);
  EXPECT_FALSE(StorePatternInfo(*song, 400, texts));  // not in use
}

TEST(InfoSettings, DrumOkReadsTheKeyFromItsNoteName) {
  DrumKit kit;
  InitDrumKit(kit);
  DrumInfoTexts texts = DrumInfoTextsOf(kit, 5);
  EXPECT_EQ(texts.channel, "10");
  EXPECT_EQ(texts.key, "F  0");
  texts.kitName = "Rock Kit";
  texts.drumName = "Crash";
  texts.key = "c#3";
  texts.channel = "0";
  texts.velocity = "0";
  texts.length = "1500";
  ASSERT_TRUE(StoreDrumInfo(kit, 5, texts));
  const DrumRecord& d = kit.drums[5];
  EXPECT_EQ(NameText(kit.name), "Rock Kit");
  EXPECT_EQ(NameText(d.name), "Crash");
  EXPECT_EQ(d.key, 61);
  EXPECT_EQ(d.channel, 1);
  EXPECT_EQ(d.velocity, 1);
  EXPECT_EQ(d.length, 999);
  EXPECT_EQ(kit.keyMap[61].drum, 5);  // the key map follows
  EXPECT_EQ(DrumInfoTextsOf(kit, 5).key, "C# 3");
}

}  // namespace
}  // namespace tessera::editing

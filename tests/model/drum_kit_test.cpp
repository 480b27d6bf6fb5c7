/*
 * Checks the drum kit: 128 drum records in row order and a key map that tells which drum answers
 * each MIDI key. MoveDrum, AddDrum and DeleteDrum change the rows, keep one drum current and bring
 * the key map up to date. A test that writes record fields directly must call BuildDrumKeyMap
 * before it reads the map. Problems are reported as messages, which a MessageRecorder has to be in
 * place to catch.
 */
#include "model/drum_kit.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "model/message_ids.h"
#include "support/test_support.h"

namespace tessera {
namespace {

std::unique_ptr<DrumKit> DefaultKit() {
  auto kit = std::make_unique<DrumKit>();
  InitDrumKit(*kit);
  return kit;
}

// CurrentDrum gives just one row, so a flag left set on a second drum would show only in this
// count.
int CurrentCount(const DrumKit& kit) {
  int n = 0;
  for (const auto& d : kit.drums) n += d.current != 0;
  return n;
}

TEST(InitDrumKit, SeventyTwoDrumsOnChannelTenWithDrumZeroCurrent) {
  auto kit = DefaultKit();
  EXPECT_EQ(NameText(kit->name), "(Untitled)");
  EXPECT_EQ(kit->gridChoice, 8);
  for (int i = 0; i < kDrumCount; ++i) {
    const DrumRecord& d = kit->drums[i];
    EXPECT_EQ(NameText(d.name), "Drum " + std::to_string(i));
    EXPECT_EQ(d.channel, 10) << i;
    // Keys start at 24, and row 103 reaches 127, the highest MIDI key. Later rows use their own
    // number so that the key stays in range.
    EXPECT_EQ(d.key, i < 104 ? i + 24 : i) << i;
    EXPECT_EQ(d.velocity, 127);
    EXPECT_EQ(d.length, 48);
    EXPECT_EQ(d.mute, 0);
    EXPECT_EQ(d.solo, 0);
    EXPECT_EQ(d.inUse, i < 72 ? 1 : 0) << i;
  }
  EXPECT_EQ(CurrentDrum(*kit), 0);
  EXPECT_EQ(CurrentCount(*kit), 1);
  EXPECT_EQ(HighestUsedDrum(*kit), 71);
  EXPECT_EQ(kit->keyMap[24].drum, 0);
  // Records count channels from 1, the key map from 0, so channel 10 is stored as 9.
  EXPECT_EQ(kit->keyMap[24].channel, 9);
  EXPECT_EQ(kit->keyMap[95].drum, 71);
  EXPECT_EQ(kit->keyMap[23].drum, kNoDrum);
  EXPECT_EQ(kit->keyMap[96].drum, kNoDrum);  // drum 72's key, but not in use
}

TEST(DrumSetting, RowsNameTheEightWordsInOrder) {
  DrumRecord d;
  // Writes through the row number and reads back by field name, which ties the row order to the
  // record's fields.
  for (int row = 0; row < kDrumSettingCount; ++row) DrumSetting(d, row) = int16_t(100 + row);
  EXPECT_EQ(d.channel, 100);
  EXPECT_EQ(d.key, 101);
  EXPECT_EQ(d.velocity, 102);
  EXPECT_EQ(d.length, 103);
  EXPECT_EQ(d.mute, 104);
  EXPECT_EQ(d.solo, 105);
  EXPECT_EQ(d.reserved, 106);
  EXPECT_EQ(d.inUse, 107);
  EXPECT_EQ(kDrumSettings[1].form, EntryForm::NoteName);
  EXPECT_EQ(kDrumSettings[3].maximum, 999);
}

TEST(InitDrumRecord, TakesItsArgumentsOverTheDefaults) {
  auto kit = DefaultKit();
  DrumRecord& d = kit->drums[40];
  d.velocity = 5;
  d.mute = 1;
  d.current = 1;
  d.rowTop = 77;
  // The last three arguments are channel, key and in-use state; the other settings checked below
  // return to their defaults.
  InitDrumRecord(*kit, 40, 3, 99, 0);
  EXPECT_EQ(NameText(d.name), "Drum 40");
  EXPECT_EQ(d.channel, 3);
  EXPECT_EQ(d.key, 99);
  EXPECT_EQ(d.inUse, 0);
  EXPECT_EQ(d.velocity, 127);
  EXPECT_EQ(d.length, 48);
  EXPECT_EQ(d.mute, 0);
  EXPECT_EQ(d.current, 0);
}

TEST(CopyDrumRecord, CopiesNameAndSettingsButNotTheRowOrCurrent) {
  auto kit = DefaultKit();
  DrumRecord& from = kit->drums[0];
  DrumRecord& to = kit->drums[9];
  SetName(from.name, "Kick");
  from.velocity = 90;
  from.solo = 1;
  from.reserved = 4;
  from.rowTop = 11;
  to.rowTop = 22;
  CopyDrumRecord(*kit, 0, 9);
  EXPECT_EQ(NameText(to.name), "Kick");
  EXPECT_EQ(to.key, 24);
  EXPECT_EQ(to.velocity, 90);
  EXPECT_EQ(to.solo, 1);
  EXPECT_EQ(to.reserved, 4);
  EXPECT_EQ(to.rowTop, 22);
  EXPECT_EQ(to.current, 0);
  // Drum 0 was current before the copy. Afterwards neither record is, so the caller has to choose
  // a current drum again.
  EXPECT_EQ(from.current, 0);
}

TEST(MoveDrum, ShiftsTheRowsBetweenAndMakesTheDrumCurrent) {
  struct Case {
    int16_t from, to;
  };
  for (Case c : {Case{2, 5}, Case{5, 2}, Case{0, 127}, Case{127, 0}}) {
    auto kit = DefaultKit();
    for (int i = 0; i < kDrumCount; ++i) kit->drums[i].rowTop = int16_t(1000 + i);
    ASSERT_TRUE(MoveDrum(*kit, c.from, c.to));
    EXPECT_EQ(NameText(kit->drums[c.to].name), "Drum " + std::to_string(c.from));
    // Moving 2 to 5 shifts drums 3, 4 and 5 up one row, so each row between holds the drum
    // numbered one higher. Moving 5 to 2 shifts the others down, and each holds the one numbered
    // lower. rowTop belongs to the row and stays.
    int step = c.from < c.to ? 1 : -1;
    for (int row = c.from; row != c.to; row += step)
      EXPECT_EQ(NameText(kit->drums[row].name), "Drum " + std::to_string(row + step));
    for (int i = 0; i < kDrumCount; ++i) EXPECT_EQ(kit->drums[i].rowTop, 1000 + i);
    EXPECT_EQ(CurrentDrum(*kit), c.to);
    EXPECT_EQ(CurrentCount(*kit), 1);
    int16_t movedKey = DefaultDrumKey(c.from);
    // Drum 127 is not in use by default and has no entry in the key map, so the map is checked
    // only for moved drums in use.
    if (kit->drums[c.to].inUse) {
      EXPECT_EQ(kit->keyMap[movedKey].drum, c.to);
    }
  }
}

TEST(MoveDrum, RefusesTheSameOrAnInvalidRow) {
  auto kit = DefaultKit();
  auto before = *kit;
  EXPECT_FALSE(MoveDrum(*kit, 4, 4));
  EXPECT_FALSE(MoveDrum(*kit, -1, 4));
  EXPECT_FALSE(MoveDrum(*kit, 4, 128));
  EXPECT_EQ(*kit, before);
}

TEST(BuildDrumKeyMap, NamesTheLowestDrumInUseOnEachKey) {
  auto kit = DefaultKit();
  kit->drums[3].key = 38;
  kit->drums[10].key = 38;
  kit->drums[10].channel = 2;
  kit->drums[10].mute = 1;
  kit->drums[20].key = 300;  // out of range: never mapped
  BuildDrumKeyMap(*kit);
  // Drums 3, 10 and 14 all have key 38, the last by default, and the lowest row wins. Once drum 3
  // is out of use, drum 10 takes over with its own channel, 2 - 1 = 1, and its mute state.
  EXPECT_EQ(kit->keyMap[38], (DrumKeyEntry{3, 9, 0}));
  kit->drums[3].inUse = 0;
  BuildDrumKeyMap(*kit);
  EXPECT_EQ(kit->keyMap[38], (DrumKeyEntry{10, 1, 1}));
  EXPECT_EQ(kit->keyMap[27].drum, kNoDrum);  // drum 3's old key
  EXPECT_EQ(kit->keyMap[44].drum, kNoDrum);  // drum 20's old key
}

// Channel 0 would turn into 255 and give an invalid status byte.
TEST(BuildDrumKeyMap, KeepsTheChannelInTheMidiRange) {
  auto kit = DefaultKit();
  kit->drums[0].channel = 0;
  kit->drums[1].channel = 40;
  BuildDrumKeyMap(*kit);
  EXPECT_EQ(kit->keyMap[24].channel, 0);
  // Channel 40 is held at 16, the highest MIDI channel, which is 15 counted from 0.
  EXPECT_EQ(kit->keyMap[25].channel, 15);
}

TEST(CheckDrumClash, ReportsAnotherDrumInUseOnTheSameKeyAndChannel) {
  test::MessageRecorder messages;
  auto kit = DefaultKit();
  kit->drums[50].key = 24;  // drum 0's key and channel
  EXPECT_TRUE(CheckDrumClash(*kit, 50));
  ASSERT_EQ(messages.Ids(), std::vector<int>{msg::kKeyChannelInUse});
  EXPECT_EQ(messages.reports[0].icon, MessageIcon::Warning);
  EXPECT_EQ(messages.reports[0].caption, kAppTitle);
  EXPECT_EQ(messages.reports[0].text, "The same Key and Channel are already being used by Drum 0");
  EXPECT_EQ(kit->drums[50].key, 24);  // reported, not prevented

  messages.reports.clear();
  // A clash needs the same key, the same channel and another drum in use. Each of the next checks
  // takes one of these away.
  kit->drums[50].channel = 11;
  EXPECT_FALSE(CheckDrumClash(*kit, 50));
  kit->drums[50].channel = 10;
  kit->drums[0].inUse = 0;
  EXPECT_FALSE(CheckDrumClash(*kit, 50));
  EXPECT_FALSE(CheckDrumClash(*kit, 5));
  EXPECT_TRUE(messages.reports.empty());
}

TEST(CheckNoteHasDrum, ReportsAKeyNoDrumInUseHas) {
  test::MessageRecorder messages;
  auto kit = DefaultKit();
  // True means that all is well here, the opposite of CheckDrumClash, where true means a clash was
  // reported.
  EXPECT_TRUE(CheckNoteHasDrum(*kit, 24));
  EXPECT_TRUE(messages.reports.empty());
  EXPECT_FALSE(CheckNoteHasDrum(*kit, 100));  // drum 76's key; not in use
  ASSERT_EQ(messages.Ids(), std::vector<int>{msg::kNoteMatchesNoDrum});
  EXPECT_EQ(messages.reports[0].text, "The new note does not match any drum");
}

TEST(AddDrum, TakesTheFirstFreeDrumAfterItsPredecessor) {
  test::MessageRecorder messages;
  auto kit = DefaultKit();
  kit->drums[71].channel = 4;
  // The new drum takes the channel of drum 71 and the key after its key: 95 + 1 = 96.
  EXPECT_EQ(AddDrum(*kit), 72);
  const DrumRecord& d = kit->drums[72];
  EXPECT_EQ(d.inUse, 1);
  EXPECT_EQ(d.channel, 4);
  EXPECT_EQ(d.key, 96);
  EXPECT_EQ(NameText(d.name), "Drum 72");
  EXPECT_EQ(CurrentDrum(*kit), 72);
  EXPECT_EQ(CurrentCount(*kit), 1);
  EXPECT_EQ(kit->keyMap[96].drum, 72);
  EXPECT_TRUE(messages.reports.empty());
}

TEST(AddDrum, AfterDeleteAllDrumsCreatesDrumZeroOnKey36) {
  test::MessageRecorder messages;
  auto kit = DefaultKit();
  DeleteAllDrums(*kit);
  EXPECT_EQ(AddDrum(*kit), 0);
  EXPECT_EQ(kit->drums[0].channel, 10);
  // Row 0 has no drum before it to follow, so it starts on the fixed key 36 and channel 10 and
  // gives up the key 0 that DeleteAllDrums left it.
  EXPECT_EQ(kit->drums[0].key, 36);
  EXPECT_EQ(CurrentDrum(*kit), 0);
  EXPECT_EQ(kit->keyMap[36].drum, 0);
  EXPECT_EQ(kit->keyMap[0].drum, kNoDrum);
  EXPECT_TRUE(messages.reports.empty());
}

TEST(AddDrum, AfterKey127KeepsKey127AndReportsTheClash) {
  test::MessageRecorder messages;
  auto kit = DefaultKit();
  // The next key would be 128, outside the MIDI range, so the new drum stays on 127 and clashes.
  // It is added all the same, and the key map keeps the lower row, 71.
  kit->drums[71].key = 127;
  EXPECT_EQ(AddDrum(*kit), 72);
  EXPECT_EQ(kit->drums[72].key, 127);
  ASSERT_EQ(messages.Ids(), std::vector<int>{msg::kKeyChannelInUse});
  EXPECT_EQ(messages.reports[0].args, std::vector<std::string>{"Drum 71"});
  EXPECT_EQ(kit->keyMap[127].drum, 71);

  // On channel 3 the clash is with drum 72 only, not with drum 71 on channel 10.
  messages.reports.clear();
  kit->drums[72].channel = 3;
  EXPECT_EQ(AddDrum(*kit), 73);
  EXPECT_EQ(kit->drums[73].key, 127);
  EXPECT_EQ(kit->drums[73].channel, 3);
  ASSERT_EQ(messages.Ids(), std::vector<int>{msg::kKeyChannelInUse});
  EXPECT_EQ(messages.reports[0].args, std::vector<std::string>{"Drum 72"});
}

TEST(AddDrum, ReportsAFullKit) {
  test::MessageRecorder messages;
  auto kit = DefaultKit();
  for (auto& d : kit->drums) d.inUse = 1;
  // Setting inUse directly leaves the key map out of date. It is rebuilt before the copy is taken,
  // so that a rebuild could not pass for a change made by AddDrum.
  BuildDrumKeyMap(*kit);
  auto before = *kit;
  EXPECT_EQ(AddDrum(*kit), -1);
  ASSERT_EQ(messages.Ids(), std::vector<int>{msg::kNoMoreDrums});
  EXPECT_EQ(messages.reports[0].caption, "Add Drum");
  EXPECT_EQ(messages.reports[0].icon, MessageIcon::Information);
  EXPECT_EQ(*kit, before);
}

TEST(DeleteDrum, MovesTheLaterDrumsUpAndSelectsThePreviousOne) {
  test::MessageRecorder messages;
  auto kit = DefaultKit();
  for (int i = 0; i < kDrumCount; ++i) kit->drums[i].rowTop = int16_t(1000 + i);
  SetCurrentDrum(*kit, 5);
  EXPECT_TRUE(DeleteDrum(*kit));
  // Rows 6 to 127 move up by one. Unlike in MoveDrum, rowTop travels with its record, so row 5 now
  // holds 1006.
  for (int i = 5; i < 127; ++i) {
    EXPECT_EQ(NameText(kit->drums[i].name), "Drum " + std::to_string(i + 1));
    EXPECT_EQ(kit->drums[i].key, DefaultDrumKey(int16_t(i + 1)));
    EXPECT_EQ(kit->drums[i].rowTop, 1000 + i + 1);  // whole records move
  }
  const DrumRecord& last = kit->drums[127];
  EXPECT_EQ(NameText(last.name), "Drum 127");
  EXPECT_EQ(last.channel, 1);
  EXPECT_EQ(last.key, 127);
  EXPECT_EQ(last.inUse, 0);
  EXPECT_EQ(CurrentDrum(*kit), 4);
  EXPECT_EQ(CurrentCount(*kit), 1);
  EXPECT_EQ(HighestUsedDrum(*kit), 70);
  EXPECT_EQ(kit->keyMap[29].drum, kNoDrum);  // the deleted drum's key
  EXPECT_EQ(kit->keyMap[30].drum, 5);
  EXPECT_TRUE(messages.reports.empty());
}

TEST(DeleteDrum, DeletingDrumZeroKeepsDrumZeroCurrent) {
  auto kit = DefaultKit();
  EXPECT_TRUE(DeleteDrum(*kit));
  EXPECT_EQ(NameText(kit->drums[0].name), "Drum 1");
  // No row comes before 0, so the drum that moved up into it becomes current.
  EXPECT_EQ(CurrentDrum(*kit), 0);
  EXPECT_EQ(CurrentCount(*kit), 1);
}

TEST(DeleteDrum, WithoutACurrentDrumReports68) {
  test::MessageRecorder messages;
  auto kit = DefaultKit();
  SetCurrentDrum(*kit, -1);
  auto before = *kit;
  EXPECT_FALSE(DeleteDrum(*kit));
  ASSERT_EQ(messages.Ids(), std::vector<int>{msg::kNoDrumSelected});
  EXPECT_EQ(messages.reports[0].caption, "Delete Drum");
  EXPECT_EQ(messages.reports[0].text, "No Drum Selected");
  EXPECT_EQ(*kit, before);
}

TEST(DeleteAllDrums, LeavesEveryDrumFreeOnItsOwnKey) {
  auto kit = DefaultKit();
  DeleteAllDrums(*kit);
  for (int i = 0; i < kDrumCount; ++i) {
    EXPECT_EQ(kit->drums[i].inUse, 0);
    EXPECT_EQ(kit->drums[i].key, i);
    EXPECT_EQ(kit->drums[i].channel, 10);
    EXPECT_EQ(kit->keyMap[i].drum, kNoDrum);
  }
  EXPECT_EQ(CurrentDrum(*kit), -1);
  // The result is 0 for a kit with no drum in use as well as for one using only drum 0, so it
  // cannot tell whether a kit is empty.
  EXPECT_EQ(HighestUsedDrum(*kit), 0);
}

}  // namespace
}  // namespace tessera

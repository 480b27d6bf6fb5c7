#include "model/patch_list.h"

#include <gtest/gtest.h>

#include <string>

namespace tessera {
namespace {

// Full-length names, so that every byte of a list's block is its own.
std::string ProgramName(int slot, int program) {
  std::string name = "s" + std::to_string(slot) + "p" + std::to_string(program);
  return name + std::string(kPatchNameLength - name.size(), '.');
}

// A table with `used` slots named L0.PLS, L1.PLS ..., each list's names
// marking its slot, and built-in routing.
PatchListTable MakeTable(int used) {
  PatchListTable table;
  InitPatchListTable(table);
  for (int slot = 0; slot < kPatchListSlotCount; ++slot) {
    // Initialization fills all the slots with built-in lists, so those beyond `used` must be
    // cleared as well to count as free.
    ClearPatchList(table.slots[slot]);
    if (slot >= used) continue;
    PatchList& list = table.slots[slot];
    SetFieldText(list.fileName, "L" + std::to_string(slot) + ".PLS");
    SetInstrumentName(list, "Instrument " + std::to_string(slot));
    SetPatchPrefix(list, "P" + std::to_string(slot));
    for (int program = 0; program < kProgramCount; ++program)
      SetPatchName(list, program, ProgramName(slot, program));
  }
  return table;
}

TEST(PatchListTable, StartsWithTheBuiltInNamesAndRouting) {
  PatchListTable table;
  InitPatchListTable(table);
  EXPECT_EQ(PatchListFileName(table.slots[0]), "GM.PLS");
  EXPECT_EQ(PatchListFileName(table.slots[1]), "GMDRUMS.PLS");
  EXPECT_EQ(PatchListFileName(table.slots[6]), "PROTEUS1.PLS");
  EXPECT_EQ(PatchListFileName(table.slots[15]), "EVS1.PLS");
  EXPECT_EQ(CountUsedSlots(table), 16);
  EXPECT_EQ(FirstFreeSlot(table), -1);
  // Channel index 9, the tenth channel, goes to slot 1 with the drum names on every port, and the
  // others go to slot 0.
  for (int port = 0; port < kPortCount; ++port)
    for (int channel = 0; channel < kRoutingChannels; ++channel)
      EXPECT_EQ(table.routing[port][channel], channel == 9 ? 1 : 0) << port << "/" << channel;
}

TEST(PatchListTable, FieldsAreCutToWhatCanBeTyped) {
  PatchList list;
  // Seven characters are kept for a prefix and 18 for a program or instrument name.
  SetPatchPrefix(list, "ABCDEFGHI");
  SetPatchName(list, 0, "abcdefghijklmnopqrstuvwxy");
  SetInstrumentName(list, "An instrument name that is long");
  EXPECT_EQ(PatchPrefix(list), "ABCDEFG");
  EXPECT_EQ(PatchName(list, 0), "abcdefghijklmnopqr");
  EXPECT_EQ(InstrumentName(list), "An instrument name");
  // The number field turns programs above 127 into 127.
  SetPatchName(list, 300, "Last");
  // Writing limits the program number, but reading does not: 300 is stored under 127, while asking
  // for 128 or -1 gives empty text.
  EXPECT_EQ(PatchName(list, 127), "Last");
  EXPECT_EQ(PatchName(list, 128), "");
  EXPECT_EQ(PatchName(list, -1), "");
}

TEST(PatchListTable, FindsSlotsByFileNameWithoutCase) {
  PatchListTable table = MakeTable(3);
  EXPECT_EQ(FindPatchListSlot(table, "l1.pls"), 1);
  EXPECT_EQ(FindPatchListSlot(table, "L2.PLS"), 2);
  EXPECT_EQ(FindPatchListSlot(table, "L3.PLS"), -1);
  // An empty name must not match the free slots.
  EXPECT_EQ(FindPatchListSlot(table, ""), -1);
  EXPECT_EQ(FirstFreeSlot(table), 3);
  EXPECT_EQ(CountUsedSlots(table), 3);
}

TEST(PatchListTable, RemovingASlotMovesTheWholeListsDown) {
  PatchListTable table = MakeTable(4);
  // Copied before the removal, since slot 2 holds another list afterwards.
  PatchList third = table.slots[2];
  RemovePatchListSlot(table, 1);
  // The last program's name comes along with the rest of its list.
  EXPECT_EQ(table.slots[1], third);
  EXPECT_EQ(PatchName(table.slots[1], 127), ProgramName(2, 127));
  EXPECT_EQ(PatchListFileName(table.slots[2]), "L3.PLS");
  EXPECT_FALSE(SlotInUse(table, 3));
  // The slots left free at the end must equal a fresh list, with no names left over from the move.
  EXPECT_EQ(table.slots[15], PatchList{});
  EXPECT_EQ(CountUsedSlots(table), 3);
}

TEST(PatchListTable, RoutingFollowsTheListsWhenASlotIsRemoved) {
  struct Case {
    int removed;
    uint8_t before;
    uint8_t after;
  };
  const Case cases[] = {
      {2, 2, 1},             // the removed list's channels go to the list before it
      {2, 3, 2},             // a later list keeps its channels as it moves down
      {2, 1, 1},             // an earlier list is not affected
      {0, 0, 0},             // slot 0 has no list before it
      {0, 2, 1}, {4, 4, 3},  // the last list removed: its channels go to the one before
      {1, 4, 3},             // the last list moves down and keeps its channels
      {2, 9, 0},             // a stale entry past the lists in use names slot 0, not a later list
      {2, 5, 0},             // one just past them too, though lowering alone would land in range
  };
  for (const Case& c : cases) {
    PatchListTable table = MakeTable(5);
    table.routing[3][4] = c.before;
    std::string chosen = PatchListFileName(table.slots[c.before]);
    RemovePatchListSlot(table, c.removed);
    EXPECT_EQ(table.routing[3][4], c.after) << c.removed << " " << int(c.before);
    if (c.before != c.removed && c.before < 5) {
      EXPECT_EQ(PatchListFileName(table.slots[table.routing[3][4]]), chosen);
    }
  }
}

TEST(PatchListTable, RoutedSlotNeverNamesAFreeSlot) {
  PatchListTable table = MakeTable(2);
  SetRouting(table, 0, 0, 1);
  // Slot 7 is free in a table of two lists, so the lookup falls back to slot 0. A port or channel
  // out of range does the same, and only a table without lists gives -1.
  table.routing[0][1] = 7;  // a stale entry
  EXPECT_EQ(RoutedSlot(table, 0, 0), 1);
  EXPECT_EQ(RoutedSlot(table, 0, 1), 0);
  EXPECT_EQ(RoutedSlot(table, -1, 0), 0);
  EXPECT_EQ(RoutedSlot(table, 0, 16), 0);
  EXPECT_EQ(RoutedSlot(table, kPortCount, 0), 0);
  PatchListTable empty = MakeTable(0);
  EXPECT_EQ(RoutedSlot(empty, 0, 0), -1);
  EXPECT_EQ(ProgramDisplayName(empty, 0, 1, 5), "");
}

TEST(PatchListTable, SettingRoutingIgnoresValuesOutOfRange) {
  PatchListTable table = MakeTable(3);
  RouteAllChannels(table, 2, 2);
  for (int channel = 0; channel < kRoutingChannels; ++channel)
    EXPECT_EQ(table.routing[2][channel], 2);
  EXPECT_EQ(table.routing[1][0], 0);
  // Slot 16, slot -1 and port 16 are each one step out of range. The calls must leave the earlier
  // route of 2 in place rather than limit the value.
  SetRouting(table, 2, 0, 16);
  SetRouting(table, 2, 0, -1);
  SetRouting(table, 16, 0, 1);
  EXPECT_EQ(table.routing[2][0], 2);
}

TEST(PatchListTable, ProgramNamesComeFromTheRoutedList) {
  PatchListTable table = MakeTable(2);
  // Routing counts channels from 0, while ProgramDisplayName counts them from 1, so index 9 here
  // is channel 10 below. That leaves 0 free to mean no channel.
  SetRouting(table, 1, 9, 1);
  EXPECT_EQ(ProgramDisplayName(table, 1, 10, 36), "P1 " + ProgramName(1, 36));
  EXPECT_EQ(ProgramDisplayName(table, 1, 1, 0), "P0 " + ProgramName(0, 0));
  EXPECT_EQ(ProgramDisplayName(table, 1, 0, 5), "");   // no channel
  EXPECT_EQ(ProgramDisplayName(table, 1, 1, -1), "");  // program off
  EXPECT_EQ(ProgramDisplayName(table, 1, 17, 5), "");
}

TEST(PatchListTable, NewListIsNumbered) {
  PatchList list;
  // Gives the list an old name, to show that starting a new list overwrites existing names with
  // the program numbers.
  SetPatchName(list, 5, "old");
  InitNewPatchList(list);
  EXPECT_EQ(PatchListFileName(list), "NEW.PLS");
  EXPECT_EQ(InstrumentName(list), "Unnamed");
  EXPECT_EQ(PatchPrefix(list), "???");
  EXPECT_EQ(PatchName(list, 0), "0");
  EXPECT_EQ(PatchName(list, 5), "5");
  EXPECT_EQ(PatchName(list, 127), "127");
}

TEST(PatchListTable, CopiedInstrumentNameGetsAStar) {
  struct Case {
    std::string name;
    std::string marked;
  };
  // At most 18 characters are kept before the star. A name of 18 therefore grows to 19, while one
  // of 19 loses its last character to make room.
  const Case cases[] = {
      {"Piano", "Piano*"},
      {"123456789012345678", "123456789012345678*"},
      {"1234567890123456789", "123456789012345678*"},
      {"", "*"},
  };
  for (const Case& c : cases) {
    PatchList list;
    // Written straight to the field, because SetInstrumentName would cut the name of 19 characters
    // to 18 before the test begins.
    SetFieldText(list.instrumentName, c.name);
    MarkCopiedInstrumentName(list);
    EXPECT_EQ(InstrumentName(list), c.marked);
  }
}

}  // namespace
}  // namespace tessera

/*
 * Covers the table of pending note-offs, first as plain data and then through an engine rig that
 * captures what is sent. An added note holds a slot until its count of remaining ticks runs out or
 * a release ends it early. The highest index in use follows the table as it fills and empties, and
 * is -1 when nothing is pending.
 */
#include "engine/note_offs.h"

#include <gtest/gtest.h>

#include "engine/host/midi.h"
#include "engine_fixture.h"

namespace tessera::engine {
namespace {

TEST(NoteOffTable, TakesTheFirstFreeSlotAndTracksTheHighest) {
  NoteOffTable table;
  EXPECT_TRUE(AddNoteOff(table, 2, 60, 0, 10));
  EXPECT_TRUE(AddNoteOff(table, 2, 62, 1, 0));
  EXPECT_EQ(table.highest, 1);
  EXPECT_EQ(table.slots[0].status, 0x92);
  EXPECT_EQ(table.slots[1].port, 1);
  EXPECT_EQ(table.slots[1].remaining, 1);  // a length of 0 still ends a tick later
  table.slots[0].status = kFreeSlot;
  // The length is capped at 0xFFFF instead of wrapping to 70000 - 65536 = 4464, and the freed slot
  // 0 is used before slot 2.
  EXPECT_TRUE(AddNoteOff(table, 3, 64, 0, 70000));
  EXPECT_EQ(table.slots[0].note, 64);
  EXPECT_EQ(table.slots[0].remaining, 0xFFFF);
  EXPECT_EQ(CountPendingNotes(table), 2);
  ClearNoteOffs(table);
  EXPECT_EQ(table.highest, -1);
  EXPECT_EQ(CountPendingNotes(table), 0);
}

TEST(NoteOffTable, The193rdNoteFindsNoSlot) {
  NoteOffTable table;
  for (int i = 0; i < kNoteOffSlots; ++i) ASSERT_TRUE(AddNoteOff(table, 0, uint8_t(i % 128), 0, 5));
  EXPECT_FALSE(AddNoteOff(table, 0, 1, 0, 5));
  EXPECT_EQ(table.highest, kNoteOffSlots - 1);
}

class NoteOffSending : public ::testing::Test {
 protected:
  test::EngineRig rig;
  Engine& e = *rig.engine;
};

TEST_F(NoteOffSending, CountdownEndsEachNoteOnItsPortAndLowersTheHighestSlot) {
  AddNoteOff(e.noteOffs, 0, 60, 0, 1);
  AddNoteOff(e.noteOffs, 1, 61, 1, 3);
  AddNoteOff(e.noteOffs, 2, 62, 0, 2);
  // With 1, 3 and 2 ticks left, key 60 ends on this call, key 62 on the second and key 61 on the
  // third.
  CountDownNoteOffs(e);
  auto offs = rig.NoteOffs();
  ASSERT_EQ(offs.size(), 1u);
  // Notes end as note-ons with velocity 0, so the status stays 0x90 plus the channel.
  EXPECT_EQ(offs[0].packed, host::PackShort(0x90, 60, 0));
  EXPECT_EQ(offs[0].device, 0);
  CountDownNoteOffs(e);
  CountDownNoteOffs(e);
  offs = rig.NoteOffs();
  ASSERT_EQ(offs.size(), 3u);
  EXPECT_EQ(offs[1].packed, host::PackShort(0x92, 62, 0));
  EXPECT_EQ(offs[2].packed, host::PackShort(0x91, 61, 0));
  EXPECT_EQ(offs[2].device, 1);
  EXPECT_EQ(e.noteOffs.highest, -1);
}

TEST_F(NoteOffSending, ReleaseEndsEveryPendingNoteAndClearsTheCycleJump) {
  for (uint8_t k = 0; k < 5; ++k) AddNoteOff(e.noteOffs, 9, uint8_t(36 + k), 0, 1000);
  e.cycleJump = true;
  ReleaseAllPendingNotes(e);
  EXPECT_EQ(rig.NoteOffs().size(), 5u);
  EXPECT_EQ(CountPendingNotes(e.noteOffs), 0);
  EXPECT_FALSE(e.cycleJump);
}

}  // namespace
}  // namespace tessera::engine

/*
 * Fixes the stored form of single numbers, drum records and whole drum kits by writing them to a
 * byte vector and reading them back. Writers append to the vector; a ByteReader walks over it in
 * the same order and remembers a failure. The record tests start from DistinctDrum and the kit
 * tests from VariedKit, and they cover offsets, round trips, limits on stored values and short
 * images that must leave their target unchanged.
 */
#include "files/record_layout.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace tessera {
namespace {

int16_t WordAt(const std::vector<uint8_t>& bytes, size_t offset) {
  return static_cast<int16_t>(bytes.at(offset) | bytes.at(offset + 1) << 8);
}

TEST(ByteWriter, PutsNumbersInTheirByteOrder) {
  std::vector<uint8_t> out;
  PutU8(out, 0xAB);
  PutI16LE(out, -2);
  PutU16LE(out, 0x1234);
  PutI32LE(out, -0x12345678);
  PutU32LE(out, 0x89ABCDEF);
  PutU16BE(out, 0x1234);
  PutU32BE(out, 0x89ABCDEF);
  PutBytes(out, std::vector<uint8_t>{1, 2});
  PutZeros(out, 2);
  // The negative long is stored as two's complement: -0x12345678 is 0xEDCBA988, so its bytes run
  // 88 A9 CB ED.
  const std::vector<uint8_t> expected = {0xAB, 0xFE, 0xFF, 0x34, 0x12, 0x88, 0xA9, 0xCB,
                                         0xED, 0xEF, 0xCD, 0xAB, 0x89, 0x12, 0x34, 0x89,
                                         0xAB, 0xCD, 0xEF, 1,    2,    0,    0};
  EXPECT_EQ(out, expected);

  ByteReader in(out);
  uint8_t u8 = 0;
  int16_t i16 = 0;
  uint16_t u16 = 0, be16 = 0;
  int32_t i32 = 0;
  uint32_t u32 = 0, be32 = 0;
  uint8_t tail[4] = {};
  // The reads follow the order of the writes, and && stops at the first failure. The final
  // ReadBytes takes 1, 2 and the two zeros, so nothing remains.
  EXPECT_TRUE(in.ReadU8(u8) && in.ReadI16LE(i16) && in.ReadU16LE(u16) && in.ReadI32LE(i32) &&
              in.ReadU32LE(u32) && in.ReadU16BE(be16) && in.ReadU32BE(be32) && in.ReadBytes(tail));
  EXPECT_EQ(u8, 0xAB);
  EXPECT_EQ(i16, -2);
  EXPECT_EQ(u16, 0x1234);
  EXPECT_EQ(i32, -0x12345678);
  EXPECT_EQ(u32, 0x89ABCDEFu);
  EXPECT_EQ(be16, 0x1234);
  EXPECT_EQ(be32, 0x89ABCDEFu);
  EXPECT_EQ(tail[1], 2);
  EXPECT_EQ(in.Remaining(), 0u);
  EXPECT_FALSE(in.Failed());
}

TEST(ByteReader, FailsCleanlyAtTheEnd) {
  const std::vector<uint8_t> image = {1, 2, 3};
  ByteReader in(image);
  int16_t word = 7;
  int32_t number = 7;
  EXPECT_TRUE(in.Skip(2));
  // One byte is left and a word needs two. The failed read moves nothing: the offset stays at 2
  // and the variable keeps its 7.
  EXPECT_FALSE(in.ReadI16LE(word));
  EXPECT_EQ(word, 7);
  EXPECT_EQ(in.Offset(), 2u);
  EXPECT_TRUE(in.Failed());
  uint8_t byte = 0;
  EXPECT_FALSE(in.ReadU8(byte));  // a failed reader stays failed
  EXPECT_EQ(byte, 0);

  ByteReader seek(image);
  // Position 3, just past the last byte, is a legal place to seek to, though a read there fails;
  // position 4 is refused.
  EXPECT_TRUE(seek.Seek(3));
  EXPECT_FALSE(seek.ReadI32LE(number));
  EXPECT_FALSE(ByteReader(image).Seek(4));
  EXPECT_FALSE(ByteReader(image).Skip(4));
  uint8_t four[4];
  EXPECT_FALSE(ByteReader(image).ReadBytes(four));
  EXPECT_EQ(number, 7);
}

// Each field gets its own value and each word two different bytes, so a swapped field or byte
// order shows up. Several values lie outside the limits applied on reading, so a round trip needs
// others.
DrumRecord DistinctDrum() {
  DrumRecord d;
  SetName(d.name, "ABCDEFGHIJKLMNOPQRST");
  d.channel = 0x0102;
  d.key = 0x0304;
  d.velocity = 0x0506;
  d.length = 0x0708;
  d.mute = 0x090A;
  d.solo = 0x0B0C;
  d.reserved = 0x0D0E;
  d.inUse = 0x0F10;
  d.rowLeft = 0x1112;
  d.rowTop = 0x1314;
  d.rowGridLeft = 0x1516;
  d.rowHeight = -2;
  d.current = 0x1718;
  return d;
}

TEST(WriteDrumRecord, PlacesEveryFieldAtItsOffset) {
  std::vector<uint8_t> out;
  WriteDrumRecord(out, DistinctDrum());
  ASSERT_EQ(out.size(), kDrumRecordSize);
  EXPECT_EQ(std::string(out.begin(), out.begin() + 20), "ABCDEFGHIJKLMNOPQRST");
  EXPECT_EQ(out[20], 0);
  const std::pair<size_t, int16_t> words[] = {
      {21, 0x0102}, {23, 0x0304}, {25, 0x0506}, {27, 0x0708}, {29, 0x090A},
      {31, 0x0B0C}, {33, 0x0D0E}, {35, 0x0F10}, {37, 0x1112}, {39, 0x1314},
      {41, 0x1516}, {43, -2},     {45, 0x1718},
  };
  for (const auto& [offset, value] : words) EXPECT_EQ(WordAt(out, offset), value) << offset;
  EXPECT_EQ(out[21], 0x02);  // low byte first
}

TEST(ReadDrumRecord, ReadsBackWhatWasWritten) {
  // Settings that reading would limit are replaced by values inside their range, some right at its
  // edge, such as channel 16, key 127 and length 999. Otherwise `back` and `d` would differ.
  DrumRecord d = DistinctDrum();
  d.channel = 16;
  d.key = 127;
  d.velocity = 1;
  d.length = 999;
  d.mute = 1;
  d.solo = 0;
  d.inUse = 1;
  d.current = 1;
  std::vector<uint8_t> out;
  WriteDrumRecord(out, d);
  ByteReader in(out);
  DrumRecord back;
  ASSERT_TRUE(ReadDrumRecord(in, back));
  EXPECT_EQ(back, d);
  EXPECT_EQ(in.Offset(), kDrumRecordSize);
}

TEST(ReadDrumRecord, ShortImageLeavesTheDrumUnchanged) {
  std::vector<uint8_t> out;
  WriteDrumRecord(out, DistinctDrum());
  out.pop_back();
  ByteReader in(out);
  DrumRecord d;
  DrumRecord before = d;
  EXPECT_FALSE(ReadDrumRecord(in, d));
  EXPECT_EQ(d, before);
}

// Stored values are not trusted: a key of 300 or a velocity of 0 would
// reach the players as invalid note data, an unterminated name would run on.
TEST(ReadDrumRecord, LimitsSettingsAndTerminatesTheName) {
  // The x bytes also fill the last place of the name, so no terminator is stored.
  std::vector<uint8_t> out(kDrumRecordSize, 'x');
  const std::pair<size_t, int16_t> words[] = {{21, 0},  {23, 300}, {25, 0}, {27, 5000}, {29, 7},
                                              {31, -3}, {33, 99},  {35, 2}, {37, -1},   {45, 0}};
  for (const auto& [offset, value] : words) {
    out[offset] = static_cast<uint8_t>(value);
    out[offset + 1] = static_cast<uint8_t>(value >> 8);
  }
  ByteReader in(out);
  DrumRecord d;
  ASSERT_TRUE(ReadDrumRecord(in, d));
  EXPECT_EQ(NameText(d.name), std::string(20, 'x'));
  EXPECT_EQ(d.name[20], 0);
  EXPECT_EQ(d.channel, 1);
  EXPECT_EQ(d.key, 127);
  EXPECT_EQ(d.velocity, 1);
  EXPECT_EQ(d.length, 999);
  // Mute and solo are held to the range 0 to 1, not tested for being nonzero: 7 becomes 1, but -3
  // becomes 0.
  EXPECT_EQ(d.mute, 1);
  EXPECT_EQ(d.solo, 0);
  EXPECT_EQ(d.reserved, 99);  // kept as stored
  EXPECT_EQ(d.inUse, 1);
  EXPECT_EQ(d.rowLeft, -1);
}

std::unique_ptr<DrumKit> VariedKit() {
  auto kit = std::make_unique<DrumKit>();
  InitDrumKit(*kit);
  SetName(kit->name, "Studio Kit");
  kit->gridChoice = 5;
  for (int i = 0; i < kDrumCount; ++i) {
    DrumRecord& d = kit->drums[i];
    // Values stay inside the reading limits so that the kit can come back identical; the longest
    // length is 127 * 7 + 1 = 890, below 999.
    d.channel = int16_t(i % 16 + 1);
    d.velocity = int16_t(i % 127 + 1);
    d.length = int16_t(i * 7 + 1);
    d.mute = int16_t(i % 3 == 0);
    d.solo = int16_t(i % 5 == 0);
    d.reserved = int16_t(i);
    d.rowLeft = int16_t(i);
    d.rowTop = int16_t(-i);
    d.rowGridLeft = int16_t(i * 2);
    d.rowHeight = int16_t(i * 3);
  }
  SetName(kit->drums[127].name, "Last");
  SetCurrentDrum(*kit, 77);
  // The key map is derived from the drums, so it is built after their last change.
  BuildDrumKeyMap(*kit);
  return kit;
}

TEST(WriteDrumKit, LaysOutTheHeaderAndDrumsInOrder) {
  auto kit = VariedKit();
  std::vector<uint8_t> out;
  WriteDrumKit(out, *kit);
  // 23 header bytes and 128 records of 47 make 6039. The key map has no place in that sum, which
  // is why a read must rebuild it.
  ASSERT_EQ(out.size(), 6039u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.data())), "Studio Kit");
  EXPECT_EQ(WordAt(out, 21), 5);
  for (int i = 0; i < kDrumCount; ++i) {
    // For drum 77 the base is 23 + 77 * 47 = 3642, which puts its current word at 3687.
    size_t base = kDrumKitHeaderSize + i * kDrumRecordSize;
    EXPECT_EQ(WordAt(out, base + 23), kit->drums[i].key) << i;
    EXPECT_EQ(WordAt(out, base + 27), kit->drums[i].length) << i;
    EXPECT_EQ(WordAt(out, base + 45), i == 77 ? 1 : 0) << i;
  }
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&out[23 + 127 * 47])), "Last");
}

TEST(ReadDrumKit, AWrittenKitReadsBackIdentical) {
  auto kit = VariedKit();
  std::vector<uint8_t> out;
  WriteDrumKit(out, *kit);
  auto back = std::make_unique<DrumKit>();
  ASSERT_TRUE(ReadDrumKit(out, *back));
  EXPECT_EQ(*back, *kit);
  EXPECT_EQ(CurrentDrum(*back), 77);
  EXPECT_EQ(back->keyMap[24].drum, 0);
}

TEST(ReadDrumKit, RebuildsTheKeyMapOfTheLoadedDrums) {
  auto kit = VariedKit();
  // The map in the source kit is now out of date, as it still gives key 24 to drum 0. Reading
  // kNoDrum there shows that the reader works from the records.
  kit->drums[0].inUse = 0;
  std::vector<uint8_t> out;
  WriteDrumKit(out, *kit);
  auto back = std::make_unique<DrumKit>();
  InitDrumKit(*back);
  ASSERT_TRUE(ReadDrumKit(out, *back));
  EXPECT_EQ(back->keyMap[24].drum, kNoDrum);
  EXPECT_EQ(back->keyMap[25], (DrumKeyEntry{1, 1, 0}));
}

TEST(ReadDrumKit, ShortImageLeavesTheKitUnchanged) {
  auto kit = VariedKit();
  std::vector<uint8_t> out;
  WriteDrumKit(out, *kit);
  out.pop_back();
  auto target = std::make_unique<DrumKit>();
  InitDrumKit(*target);
  auto before = *target;
  EXPECT_FALSE(ReadDrumKit(out, *target));
  EXPECT_EQ(*target, before);
  EXPECT_FALSE(ReadDrumKit({}, *target));
  EXPECT_EQ(*target, before);
}

TEST(ReadDrumKit, TerminatesTheKitName) {
  auto kit = VariedKit();
  std::vector<uint8_t> out;
  WriteDrumKit(out, *kit);
  for (int i = 0; i < 21; ++i) out[i] = 'k';
  auto back = std::make_unique<DrumKit>();
  ASSERT_TRUE(ReadDrumKit(out, *back));
  EXPECT_EQ(NameText(back->name), std::string(20, 'k'));
  EXPECT_EQ(back->name[20], 0);
}

}  // namespace
}  // namespace tessera

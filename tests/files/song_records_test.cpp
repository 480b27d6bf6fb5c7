/*
 * Pins the byte layout of the track and pattern records and the way they are read back. Tables
 * pair each word field with its offset and an accessor, so one loop can fill a record, check the
 * written bytes and compare a record read back. Every field gets a recognisable value, the writer
 * turns the record into bytes, and the tests inspect those bytes directly or pass them through a
 * ByteReader. Round trips alone would miss a field that writer and reader both misplace, so the
 * layout tests compare against literal offsets.
 */
#include "files/song_records.h"

#include <gtest/gtest.h>

#include <functional>

namespace tessera {
namespace {

struct WordField {
  const char* name;
  size_t offset;
  // Returns a reference, so the same entry can both set the field and read it.
  std::function<int16_t&(TrackRecord&)> field;
};

// Different in both bytes for every offset.
int16_t Distinct(size_t offset) { return int16_t(0x1000 + 37 * offset); }

// Reads a word low byte first, independently of the code under test. The cast through uint16_t
// keeps the sign bit: bytes D4 FE give 0xFED4, which comes back as -300. The offset isn't checked,
// so offset + 1 must lie inside the vector.
int16_t WordAt(const std::vector<uint8_t>& bytes, size_t offset) {
  return int16_t(uint16_t(bytes[offset] | (bytes[offset + 1] << 8)));
}
// Low byte first again: 44 33 22 11 gives 0x11223344. Each byte is widened to unsigned before its
// shift, because a top byte of 0x80 or more moved up 24 bits would run into the sign bit of an
// int.
int32_t LongAt(const std::vector<uint8_t>& bytes, size_t offset) {
  return int32_t(uint32_t(bytes[offset]) | uint32_t(bytes[offset + 1]) << 8 |
                 uint32_t(bytes[offset + 2]) << 16 | uint32_t(bytes[offset + 3]) << 24);
}

// The offsets are written out, not computed, so a field moved in the writer shows up as a failure.
// The jump from 53 to 555 is the room for the pattern entries, which start at 55 and are checked
// by their own loop.
const std::vector<WordField> kTrackWords = {
    {"program", 21, [](TrackRecord& t) -> int16_t& { return t.program; }},
    {"bank", 23, [](TrackRecord& t) -> int16_t& { return t.bank; }},
    {"channel", 25, [](TrackRecord& t) -> int16_t& { return t.channel; }},
    {"port", 27, [](TrackRecord& t) -> int16_t& { return t.port; }},
    {"volume", 29, [](TrackRecord& t) -> int16_t& { return t.volume; }},
    {"pan", 31, [](TrackRecord& t) -> int16_t& { return t.pan; }},
    {"reverb", 33, [](TrackRecord& t) -> int16_t& { return t.reverb; }},
    {"chorus", 35, [](TrackRecord& t) -> int16_t& { return t.chorus; }},
    {"velocity", 37, [](TrackRecord& t) -> int16_t& { return t.velocity; }},
    {"transpose", 39, [](TrackRecord& t) -> int16_t& { return t.transpose; }},
    {"timeAdjust", 41, [](TrackRecord& t) -> int16_t& { return t.timeAdjust; }},
    {"mute", 43, [](TrackRecord& t) -> int16_t& { return t.mute; }},
    {"solo", 45, [](TrackRecord& t) -> int16_t& { return t.solo; }},
    {"record", 47, [](TrackRecord& t) -> int16_t& { return t.record; }},
    {"reserved1", 49, [](TrackRecord& t) -> int16_t& { return t.reserved1; }},
    {"reserved2", 51, [](TrackRecord& t) -> int16_t& { return t.reserved2; }},
    {"inUse", 53, [](TrackRecord& t) -> int16_t& { return t.inUse; }},
    {"rowLeft", 555, [](TrackRecord& t) -> int16_t& { return t.rowLeft; }},
    {"rowTop", 557, [](TrackRecord& t) -> int16_t& { return t.rowTop; }},
    {"rowPatternLeft", 559, [](TrackRecord& t) -> int16_t& { return t.rowPatternLeft; }},
    {"rowHeight", 561, [](TrackRecord& t) -> int16_t& { return t.rowHeight; }},
};

TrackRecord DistinctTrack() {
  TrackRecord t;
  // Twenty letters fill the name completely, leaving byte 20 for the terminating zero.
  SetName(t.name, "ABCDEFGHIJKLMNOPQRST");
  for (const auto& f : kTrackWords) f.field(t) = Distinct(f.offset);
  // Starts below zero to cover negative words: entry 0 is -300, entry 42 is -6 and entry 43 is 1.
  for (int k = 0; k < kTrackEntries; ++k) t.patterns[k] = int16_t(-300 + 7 * k);
  // The two trailing bytes differ, so swapping them would be noticed.
  t.current = 0xA5;
  t.reservedByte = 0x5A;
  return t;
}

TEST(TrackRecordLayout, EveryFieldSitsAtItsOffset) {
  TrackRecord t = DistinctTrack();
  std::vector<uint8_t> bytes;
  WriteTrackRecord(bytes, t);
  // Stops the test on a wrong size, since the reads below index without a bounds check.
  ASSERT_EQ(bytes.size(), kTrackRecordSize);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 20), "ABCDEFGHIJKLMNOPQRST");
  EXPECT_EQ(bytes[20], 0);
  for (const auto& f : kTrackWords)
    EXPECT_EQ(WordAt(bytes, f.offset), Distinct(f.offset)) << f.name << " at " << f.offset;
  for (int k = 0; k < kTrackEntries; ++k)
    EXPECT_EQ(WordAt(bytes, 55 + 2 * k), int16_t(-300 + 7 * k)) << "pattern entry " << k;
  EXPECT_EQ(bytes[563], 0xA5);
  EXPECT_EQ(bytes[564], 0x5A);
}

TEST(TrackRecordLayout, ReadsBackEveryField) {
  TrackRecord t = DistinctTrack();
  std::vector<uint8_t> bytes;
  WriteTrackRecord(bytes, t);
  ByteReader in(bytes);
  TrackRecord back;
  ASSERT_TRUE(ReadTrackRecord(in, back));
  // The reader must consume exactly one record, neither stopping early nor running into what
  // follows.
  EXPECT_EQ(in.Offset(), kTrackRecordSize);
  EXPECT_EQ(back.name, t.name);
  for (const auto& f : kTrackWords) EXPECT_EQ(f.field(back), f.field(t)) << f.name;
  EXPECT_EQ(back.patterns, t.patterns);
  EXPECT_EQ(back.current, t.current);
  EXPECT_EQ(back.reservedByte, t.reservedByte);
}

struct PatternWord {
  const char* name;
  size_t offset;
  std::function<int16_t&(PatternRecord&)> field;
};

// The words at 47 to 64 are left out: the handle and the events address are not stored as they
// stand, and start, end and dataSize are four bytes wide. The layout test checks those five by
// hand.
const std::vector<PatternWord> kPatternWords = {
    {"parent", 21, [](PatternRecord& p) -> int16_t& { return p.parent; }},
    {"program", 23, [](PatternRecord& p) -> int16_t& { return p.program; }},
    {"bank", 25, [](PatternRecord& p) -> int16_t& { return p.bank; }},
    {"channel", 27, [](PatternRecord& p) -> int16_t& { return p.channel; }},
    {"volume", 29, [](PatternRecord& p) -> int16_t& { return p.volume; }},
    {"pan", 31, [](PatternRecord& p) -> int16_t& { return p.pan; }},
    {"reverb", 33, [](PatternRecord& p) -> int16_t& { return p.reverb; }},
    {"chorus", 35, [](PatternRecord& p) -> int16_t& { return p.chorus; }},
    {"velocity", 37, [](PatternRecord& p) -> int16_t& { return p.velocity; }},
    {"transpose", 39, [](PatternRecord& p) -> int16_t& { return p.transpose; }},
    {"timeAdjust", 41, [](PatternRecord& p) -> int16_t& { return p.timeAdjust; }},
    {"mute", 43, [](PatternRecord& p) -> int16_t& { return p.mute; }},
    {"inUse", 45, [](PatternRecord& p) -> int16_t& { return p.inUse; }},
    {"track", 65, [](PatternRecord& p) -> int16_t& { return p.track; }},
    {"box left", 67, [](PatternRecord& p) -> int16_t& { return p.box[0]; }},
    {"box top", 69, [](PatternRecord& p) -> int16_t& { return p.box[1]; }},
    {"box right", 71, [](PatternRecord& p) -> int16_t& { return p.box[2]; }},
    {"box bottom", 73, [](PatternRecord& p) -> int16_t& { return p.box[3]; }},
    {"selected", 75, [](PatternRecord& p) -> int16_t& { return p.selected; }},
};

// Gives the record a non-null events address, so a zero in the bytes proves that the address was
// replaced.
uint8_t gSomeEvents[4];

// A child (parent word set) unless the test changes it.
PatternRecord DistinctPattern() {
  PatternRecord p;
  SetName(p.name, "pattern name 0123456");
  for (const auto& f : kPatternWords) f.field(p) = Distinct(f.offset);
  p.memHandle = 77;
  p.events = gSomeEvents;
  // No byte value repeats across these three longs, so a swapped byte or a swapped field changes
  // the result.
  p.start = 0x11223344;
  p.end = 0x55667788;
  p.dataSize = 0x0A0B0C0D;
  return p;
}

TEST(PatternRecordLayout, EveryFieldSitsAtItsOffset) {
  PatternRecord p = DistinctPattern();
  std::vector<uint8_t> bytes;
  WritePatternRecord(bytes, p);
  ASSERT_EQ(bytes.size(), kPatternRecordSize);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 20), "pattern name 0123456");
  EXPECT_EQ(bytes[20], 0);
  for (const auto& f : kPatternWords)
    EXPECT_EQ(WordAt(bytes, f.offset), Distinct(f.offset)) << f.name << " at " << f.offset;
  // The handle was 77, but the parent word holds Distinct(21), 4873, so the record is stored as a
  // child.
  EXPECT_EQ(WordAt(bytes, 47), kStoredChild) << "memHandle";
  EXPECT_EQ(LongAt(bytes, 49), 0) << "events";
  EXPECT_EQ(LongAt(bytes, 53), 0x11223344) << "start";
  EXPECT_EQ(LongAt(bytes, 57), 0x55667788) << "end";
  EXPECT_EQ(LongAt(bytes, 61), 0x0A0B0C0D) << "dataSize";
}

TEST(PatternRecordLayout, HandlesAndAddressesAreWrittenAsMarkers) {
  struct Case {
    const char* what;
    int16_t parent;
    int16_t memHandle;
    int16_t stored;
  };
  // The parent word is looked at first: with parent 4 the record is a child even though its handle
  // is 0. With parent -1 the handle decides, 123 giving a parent and -1 a free record.
  const Case cases[] = {
      {"parent", -1, 123, kStoredParent},
      {"child", 4, 0, kStoredChild},
      {"free", -1, -1, kStoredFree},
  };
  for (const Case& c : cases) {
    PatternRecord p = DistinctPattern();
    p.parent = c.parent;
    p.memHandle = c.memHandle;
    std::vector<uint8_t> bytes;
    WritePatternRecord(bytes, p);
    EXPECT_EQ(WordAt(bytes, 47), c.stored) << c.what;
    EXPECT_EQ(LongAt(bytes, 49), 0) << c.what;
  }
}

TEST(PatternRecordLayout, ReadsBackEveryFieldWithoutTheAddress) {
  PatternRecord p = DistinctPattern();
  // Covers the other kind of record: with no parent and handle 77 the stored marker is
  // kStoredParent, and the reader returns that marker instead of 77.
  p.parent = -1;
  std::vector<uint8_t> bytes;
  WritePatternRecord(bytes, p);
  ByteReader in(bytes);
  PatternRecord back;
  ASSERT_TRUE(ReadPatternRecord(in, back));
  EXPECT_EQ(in.Offset(), kPatternRecordSize);
  EXPECT_EQ(back.name, p.name);
  for (const auto& f : kPatternWords) EXPECT_EQ(f.field(back), f.field(p)) << f.name;
  EXPECT_EQ(back.memHandle, kStoredParent);
  EXPECT_EQ(back.events, nullptr);
  EXPECT_EQ(back.start, p.start);
  EXPECT_EQ(back.end, p.end);
  EXPECT_EQ(back.dataSize, p.dataSize);
}

TEST(RecordLayout, ShortImagesFailAndLeaveTheRecord) {
  std::vector<uint8_t> bytes;
  WriteTrackRecord(bytes, DistinctTrack());
  // Only the last byte is missing, so a reader that filled the record field by field would already
  // have overwritten the name before failing.
  bytes.pop_back();
  ByteReader trackIn(bytes);
  TrackRecord t;
  SetName(t.name, "untouched");
  EXPECT_FALSE(ReadTrackRecord(trackIn, t));
  EXPECT_EQ(NameText(t.name), "untouched");

  bytes.clear();
  WritePatternRecord(bytes, DistinctPattern());
  bytes.pop_back();
  ByteReader patternIn(bytes);
  PatternRecord p;
  p.start = 42;
  EXPECT_FALSE(ReadPatternRecord(patternIn, p));
  EXPECT_EQ(p.start, 42);
}

}  // namespace
}  // namespace tessera

/*
 * Checks ConvertDeltaStream, which turns a stream of delta-timed messages into pattern events, and
 * the writer functions that build such streams. In the stream a delta is a run of 0xF8 bytes worth
 * 240 ticks each and one remainder byte; in the events each time is absolute, in three bytes with
 * the high byte first, and a note carries a two-byte length in place of its note-off. Tables of
 * literal bytes fix both formats, and later tests build streams with AppendStreamEvent and close
 * them with FinishDeltaStream before converting. The failure tests also require that the output
 * vector keeps its old contents and that no memory block stays allocated.
 */
#include "model/delta_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "model/events.h"
#include "model/memory.h"
#include "model/message_ids.h"
#include "support/test_support.h"

namespace tessera {
namespace {

using Bytes = std::vector<uint8_t>;

struct Conversion {
  std::string name;
  Bytes stream;
  Bytes events;
  // Counts the note-ons that no note-off ended. Their events carry length 0, which is why a real
  // length is at least 1.
  int unterminated;
};
void PrintTo(const Conversion& c, std::ostream* os) { *os << c.name; }

class ConvertDeltaStreamTest : public ::testing::TestWithParam<Conversion> {
 protected:
  test::MessageRecorder messages;
  // Taken while the fixture is built, before the conversion runs, so the comparison at the end
  // shows a working block that was not given back.
  int blocksBefore = LiveBlockCount();
};

TEST_P(ConvertDeltaStreamTest, ProducesPatternEvents) {
  const Conversion& c = GetParam();
  Bytes out;
  // Starts at -1, a value no count can have, so a call that left it unwritten would not pass for
  // one that found 0.
  int unterminated = -1;
  int32_t size = ConvertDeltaStream(c.stream.data(), uint32_t(c.stream.size()), out, &unterminated);
  EXPECT_EQ(size, int32_t(c.events.size()));
  EXPECT_EQ(out, c.events);
  EXPECT_EQ(unterminated, c.unterminated);
  EXPECT_TRUE(messages.reports.empty());
  EXPECT_EQ(LiveBlockCount(), blocksBefore);
}

// A consumed note-off leaves no event, but its delta still moves the time on. In the overlapping
// case the note-ons fall at 0 and 10 and the note-offs at 20 and 30: first on to first off gives
// both notes length 20 (0x14), and the end marker lands at 30 (0x1E). Two run bytes and 0x05 make
// 240 + 240 + 5 = 485, or 0x01E5.
INSTANTIATE_TEST_SUITE_P(
    Streams, ConvertDeltaStreamTest,
    ::testing::Values(
        Conversion{"OneNoteIsTwelveBytes",
                   {0x00, 0x90, 0x3C, 0x64, 0x60, 0x80, 0x3C, 0x00, 0x00, 0xFC},
                   {0x00, 0x00, 0x00, 0x90, 0x3C, 0x64, 0x00, 0x60, 0x00, 0x00, 0x60, 0xFC},
                   0},
        Conversion{"OverlappingNotesPairFirstOnToFirstOff",
                   {0x00, 0x90, 0x3C, 0x64, 0x0A, 0x90, 0x3C, 0x50, 0x0A, 0x80, 0x3C, 0x00, 0x0A,
                    0x80, 0x3C, 0x00, 0x00, 0xFC},
                   {0x00, 0x00, 0x00, 0x90, 0x3C, 0x64, 0x00, 0x14, 0x00, 0x00,
                    0x0A, 0x90, 0x3C, 0x50, 0x00, 0x14, 0x00, 0x00, 0x1E, 0xFC},
                   0},
        Conversion{"NoteWithoutNoteOffIsUnterminated",
                   {0x00, 0x90, 0x3C, 0x64, 0x10, 0xFC},
                   {0x00, 0x00, 0x00, 0x90, 0x3C, 0x64, 0x00, 0x00, 0x00, 0x00, 0x10, 0xFC},
                   1},
        Conversion{"NoteOffAtTheSameTimeGivesLengthOne",
                   {0x00, 0x90, 0x3C, 0x64, 0x00, 0x80, 0x3C, 0x00, 0x00, 0xFC},
                   {0x00, 0x00, 0x00, 0x90, 0x3C, 0x64, 0x00, 0x01, 0x00, 0x00, 0x00, 0xFC},
                   0},
        Conversion{"ZeroVelocityNoteOnEndsANote",
                   {0x00, 0x93, 0x40, 0x64, 0x05, 0x93, 0x40, 0x00, 0x00, 0xFC},
                   {0x00, 0x00, 0x00, 0x93, 0x40, 0x64, 0x00, 0x05, 0x00, 0x00, 0x05, 0xFC},
                   0},
        Conversion{"OnlySameKeyAndChannelEndsANote",
                   {0x00, 0x90, 0x3C, 0x64, 0x05, 0x81, 0x3C, 0x00, 0x05, 0x80, 0x3D, 0x00, 0x05,
                    0x80, 0x3C, 0x00, 0x00, 0xFC},
                   {0x00, 0x00, 0x00, 0x90, 0x3C, 0x64, 0x00, 0x0F, 0x00, 0x00, 0x0F, 0xFC},
                   0},
        Conversion{"TwoRunBytesAndRemainderAre485Ticks",
                   {0xF8, 0xF8, 0x05, 0xC0, 0x07, 0x00, 0xFC},
                   {0x00, 0x01, 0xE5, 0xC0, 0x07, 0x00, 0x01, 0xE5, 0xFC},
                   0},
        Conversion{"OtherMessagesAreCopied",
                   {0x00, 0xB2, 0x07, 0x64, 0x01, 0xA2, 0x3C, 0x10, 0x01, 0xD2, 0x20,
                    0x01, 0xE2, 0x00, 0x40, 0x01, 0xF0, 0x43, 0x10, 0xF7, 0x00, 0xFC},
                   {0x00, 0x00, 0x00, 0xB2, 0x07, 0x64, 0x00, 0x00, 0x01, 0xA2, 0x3C, 0x10,
                    0x00, 0x00, 0x02, 0xD2, 0x20, 0x00, 0x00, 0x03, 0xE2, 0x00, 0x40, 0x00,
                    0x00, 0x04, 0xF0, 0x43, 0x10, 0xF7, 0x00, 0x00, 0x04, 0xFC},
                   0},
        // Each of these events doubles in size, more than 7/4 of the stream.
        Conversion{"EndMarkerAloneDoubles", {0x05, 0xFC}, {0x00, 0x00, 0x05, 0xFC}, 0},
        Conversion{"ProgramChangeGrowsByTwo",
                   {0x00, 0xC0, 0x05, 0x00, 0xFC},
                   {0x00, 0x00, 0x00, 0xC0, 0x05, 0x00, 0x00, 0x00, 0xFC},
                   0},
        Conversion{"UnterminatedNotesDouble",
                   {0x00, 0x90, 0x3C, 0x64, 0x00, 0x91, 0x3E, 0x64, 0x00, 0xFC},
                   {0x00, 0x00, 0x00, 0x90, 0x3C, 0x64, 0x00, 0x00, 0x00, 0x00,
                    0x00, 0x91, 0x3E, 0x64, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFC},
                   2}),
    [](const ::testing::TestParamInfo<Conversion>& info) { return info.param.name; });

struct BadStream {
  std::string name;
  Bytes stream;
};
void PrintTo(const BadStream& c, std::ostream* os) { *os << c.name; }

class BadDeltaStreamTest : public ::testing::TestWithParam<BadStream> {};

// A rejected stream returns -1 and sets the unterminated count to 0, even where a note-on was read
// before the fault, as in NoEndMarker. The three bytes already in the output must survive, so a
// caller can keep using its old events after a failure.
TEST_P(BadDeltaStreamTest, IsRejectedWithoutTouchingTheOutput) {
  const BadStream& c = GetParam();
  int blocksBefore = LiveBlockCount();
  Bytes out{1, 2, 3};
  int unterminated = -1;
  EXPECT_EQ(ConvertDeltaStream(c.stream.data(), uint32_t(c.stream.size()), out, &unterminated), -1);
  EXPECT_EQ(out, (Bytes{1, 2, 3}));
  EXPECT_EQ(unterminated, 0);
  EXPECT_EQ(LiveBlockCount(), blocksBefore);
}

// The streams end early at different points: inside the data, after a run byte that still needs
// its remainder, and before a status. In RunningStatus the second message starts with 0x3C where a
// status byte must stand. In SysexWithoutEnd no 0xF7 follows the 0xF0, so the final 0xFC does not
// count as the end marker.
INSTANTIATE_TEST_SUITE_P(
    Streams, BadDeltaStreamTest,
    ::testing::Values(
        BadStream{"Empty", {}}, BadStream{"NoEndMarker", {0x00, 0x90, 0x3C, 0x64}},
        BadStream{"DataPastTheEnd", {0x00, 0x90, 0x3C}},
        BadStream{"DeltaPastTheEnd", {0x00, 0xC0, 0x05, 0xF8}},
        BadStream{"StatusPastTheEnd", {0x00, 0xC0, 0x05, 0x00}},
        BadStream{"SysexWithoutEnd", {0x00, 0xF0, 0x43, 0x10, 0x00, 0xFC}},
        BadStream{"RunningStatus", {0x00, 0x90, 0x3C, 0x64, 0x00, 0x3C, 0x00, 0x00, 0xFC}},
        BadStream{"SystemMessageOtherThanSysex", {0x00, 0xF2, 0x01, 0x02, 0x00, 0xFC}}),
    [](const ::testing::TestParamInfo<BadStream>& info) { return info.param.name; });

// 0xFFFFFF is the last time three bytes can hold. An end marker at delta 0 shares it and converts
// into 5 + 4 = 9 bytes; one tick more pushes just the end marker over the limit, and still the
// whole stream is refused. The null last argument shows that the unterminated count is optional.
TEST(ConvertDeltaStream, TimesBeyondTwentyFourBitsAreBadData) {
  DeltaStream atLimit;
  AppendStreamEvent(atLimit, 0xFFFFFF, 0xC0, Bytes{0x01});
  FinishDeltaStream(atLimit, 0);
  Bytes out;
  ASSERT_EQ(ConvertDeltaStream(atLimit.bytes.data(), uint32_t(atLimit.bytes.size()), out, nullptr),
            9);
  EXPECT_EQ(out, (Bytes{0xFF, 0xFF, 0xFF, 0xC0, 0x01, 0xFF, 0xFF, 0xFF, 0xFC}));

  DeltaStream pastLimit;
  AppendStreamEvent(pastLimit, 0xFFFFFF, 0xC0, Bytes{0x01});
  FinishDeltaStream(pastLimit, 1);
  Bytes untouched{9};
  EXPECT_EQ(ConvertDeltaStream(pastLimit.bytes.data(), uint32_t(pastLimit.bytes.size()), untouched,
                               nullptr),
            -1);
  EXPECT_EQ(untouched, Bytes{9});
}

// Bytes 6 and 7 of a note event are its length, here cut to 65,535. The cut applies to the length
// alone: the end marker keeps the true time, 70,000 = 0x011170.
TEST(ConvertDeltaStream, NoteLengthsBeyondSixteenBitsClamp) {
  DeltaStream stream;
  AppendStreamEvent(stream, 0, 0x90, Bytes{0x3C, 0x64});
  AppendStreamEvent(stream, 70000, 0x80, Bytes{0x3C, 0x00});
  FinishDeltaStream(stream, 0);
  Bytes out;
  ASSERT_EQ(ConvertDeltaStream(stream.bytes.data(), uint32_t(stream.bytes.size()), out, nullptr),
            12);
  EXPECT_EQ(out[6], 0xFF);
  EXPECT_EQ(out[7], 0xFF);
  EXPECT_EQ((Bytes{out.begin() + 8, out.end()}), (Bytes{0x01, 0x11, 0x70, 0xFC}));  // 70,000
}

TEST(ConvertDeltaStream, OutOfMemoryReturnsMinusOneAndReports) {
  test::MessageRecorder messages;
  int blocksBefore = LiveBlockCount();
  Bytes stream{0x00, 0x90, 0x3C, 0x64, 0x60, 0x80, 0x3C, 0x00, 0x00, 0xFC};
  Bytes out{7};
  {
    // The budget covers just the call, and its scope ends before the remaining checks.
    // AllocFailed() must read false afterwards, so the failure reaches the caller as -1 and a
    // single message and is not left pending for later code.
    test::AllocBudget budget(0);
    EXPECT_EQ(ConvertDeltaStream(stream.data(), uint32_t(stream.size()), out, nullptr), -1);
    EXPECT_FALSE(AllocFailed());
  }
  EXPECT_EQ(out, Bytes{7});
  EXPECT_EQ(messages.Ids(), std::vector<int>{msg::kRunningShortOfMemory});
  EXPECT_EQ(LiveBlockCount(), blocksBefore);
}

struct NoteMessage {
  uint32_t delta;
  uint8_t status;
  uint8_t key;
  uint8_t velocity;
};

// A note-on with velocity 0 acts as a note-off, so the status alone does not decide.
bool IsNoteOn(const NoteMessage& m) { return (m.status & 0xF0) == 0x90 && m.velocity != 0; }

// The pairing the slow way: from each note-on, the first later note-off of
// its key and channel that no earlier note took; a key of 0xFF never pairs.
std::vector<uint32_t> ForwardScanLengths(const std::vector<NoteMessage>& messages,
                                         int& unterminated) {
  std::vector<uint32_t> times;
  // Adds each delta before storing, so times[i] is the absolute time of message i.
  for (uint32_t t = 0; const NoteMessage& m : messages) times.push_back(t += m.delta);
  std::vector<bool> taken(messages.size());
  std::vector<uint32_t> lengths;
  unterminated = 0;
  for (size_t i = 0; i < messages.size(); ++i) {
    if (!IsNoteOn(messages[i])) continue;
    uint32_t length = 0;
    for (size_t j = i + 1; j < messages.size() && messages[i].key != 0xFF; ++j) {
      const NoteMessage& m = messages[j];
      // The messages given to this function are 0x80 or 0x90 kinds, so whatever is not a sounding
      // note-on ends a note.
      bool off = (m.status & 0xF0) == 0x80 || !IsNoteOn(m);
      if (off && !taken[j] && (m.status & 0x0F) == (messages[i].status & 0x0F) &&
          m.key == messages[i].key) {
        // Marking the note-off keeps a later note-on of the same key from claiming it too, which
        // gives the first-on to first-off order.
        taken[j] = true;
        // The lower bound of 1 keeps 0 free to mean that no note-off was found, which the check
        // after the loop relies on.
        length = std::clamp<uint32_t>(times[j] - times[i], 1, kMaxNoteLength);
        break;
      }
    }
    if (length == 0) ++unterminated;
    lengths.push_back(length);
  }
  return lengths;
}

TEST(ConvertDeltaStream, PairsNotesAsAForwardScanFromEveryNoteOnWould) {
  // The fixed seed repeats the same 300 rounds on each run, so a reported round number can be
  // reproduced.
  std::mt19937 random(20270102);
  // Few keys and two channels make overlapping notes of the same key frequent. 0xFF lies outside
  // the data byte range and stands for a key that stays unterminated.
  const uint8_t keys[] = {60, 61, 0xFF};
  for (int round = 0; round < 300; ++round) {
    std::vector<NoteMessage> messages;
    DeltaStream stream;
    for (int i = 0; i < 80; ++i) {
      uint8_t channel = uint8_t(random() % 2);
      uint8_t kind = std::array<uint8_t, 4>{0x90, 0x90, 0x80, 0x90}[random() % 4];
      uint8_t velocity = uint8_t(random() % 3 == 0 ? 0 : 1 + random() % 127);
      // About a quarter of the deltas range up to 69,999, enough to pass the 65,535 length limit;
      // the others are 0 to 4, which brings up lengths raised from 0 to 1. Even 80 of the largest
      // add up to 5,599,920, below the 24-bit time limit, so no round is rejected for its times.
      NoteMessage m{uint32_t(random() % 4 == 0 ? random() % 70000 : random() % 5),
                    uint8_t(kind | channel), keys[random() % 3], velocity};
      messages.push_back(m);
      AppendStreamEvent(stream, m.delta, m.status, Bytes{m.key, m.velocity});
    }
    FinishDeltaStream(stream, 0);
    int expectedUnterminated = 0;
    std::vector<uint32_t> expected = ForwardScanLengths(messages, expectedUnterminated);

    Bytes out;
    int unterminated = -1;
    ASSERT_GT(
        ConvertDeltaStream(stream.bytes.data(), uint32_t(stream.bytes.size()), out, &unterminated),
        0);
    std::vector<uint32_t> lengths;
    // Steps from event to event by size, reading the status behind the three time bytes, until the
    // end marker. The assertion before it matters: after a failed conversion there would be no
    // marker to stop at.
    for (uint32_t at = 0; out[at + 3] != kEndMarker;
         at += EventSize(&out[at], uint32_t(out.size() - at))) {
      ASSERT_TRUE(IsNote(out[at + 3]));
      lengths.push_back(NoteLength(&out[at]));
    }
    // Both lists are in note-on order, so a length given to the wrong note shows up as well as a
    // wrong length.
    ASSERT_EQ(lengths, expected) << "round " << round;
    ASSERT_EQ(unterminated, expectedUnterminated) << "round " << round;
  }
}

TEST(ConvertDeltaStream, IntoAnAreaOfTheConvertedCapacity) {
  // Unterminated notes after one-byte deltas: every event doubles.
  DeltaStream stream;
  for (uint8_t key = 0; key < 100; ++key) AppendStreamEvent(stream, 0, 0x90, Bytes{key, 0x40});
  FinishDeltaStream(stream, 0);
  // 100 notes of 4 bytes and a 2-byte end give 402, and the events take 100 * 8 + 4 = 804, exactly
  // twice that.
  uint32_t length = uint32_t(stream.bytes.size());
  int blocksBefore = LiveBlockCount();
  Bytes area(ConvertedCapacity(length));
  int unterminated = -1;
  EXPECT_EQ(ConvertDeltaStream(stream.bytes.data(), length, area.data(), uint32_t(area.size()),
                               &unterminated),
            int32_t(2 * length));
  EXPECT_EQ(unterminated, 100);
  EXPECT_EQ(LiveBlockCount(), blocksBefore);
  // One byte less than the events need, 803, must fail rather than write a shortened list, and the
  // count of 100 from the first call is reset to 0.
  EXPECT_EQ(
      ConvertDeltaStream(stream.bytes.data(), length, area.data(), 2 * length - 1, &unterminated),
      -1);
  EXPECT_EQ(unterminated, 0);
}

TEST(DeltaStreamWriter, WritesDeltasAsRunsAndRemainder) {
  struct Case {
    uint32_t ticks;
    Bytes bytes;
  };
  // The remainder byte is written even when it is 0, as for 240, because it is what ends the run.
  // 239 is the largest delta that needs no run byte.
  for (const Case& c : {Case{0, {0x00}}, Case{239, {0xEF}}, Case{240, {0xF8, 0x00}},
                        Case{485, {0xF8, 0xF8, 0x05}}}) {
    DeltaStream stream;
    AppendDelta(stream, c.ticks);
    EXPECT_EQ(stream.bytes, c.bytes) << c.ticks;
  }
}

TEST(DeltaStreamWriter, HugeDeltaStaysBoundedAndIsRejected) {
  DeltaStream stream;
  AppendStreamEvent(stream, 0xFFFFFFFF, 0xC0, Bytes{0x01});
  FinishDeltaStream(stream, 0);
  // Written out in full, this delta would need 17,895,697 run bytes. The writer has to stop near
  // 69,905, the number that covers 24 bits of ticks, yet still write enough for the conversion to
  // see a time past the limit.
  EXPECT_LT(stream.bytes.size(), 0x1000000u / 240 + 16);
  Bytes out;
  EXPECT_EQ(ConvertDeltaStream(stream.bytes.data(), uint32_t(stream.bytes.size()), out, nullptr),
            -1);
}

TEST(DeltaStreamWriter, StreamConvertsIntoTheEventsWritten) {
  DeltaStream stream;
  AppendStreamEvent(stream, 0, 0xB1, Bytes{0x07, 0x50});
  AppendStreamEvent(stream, 250, 0x91, Bytes{0x40, 0x60});
  AppendStreamEvent(stream, 0, 0xF0, Bytes{0x7E, 0x7F, 0xF7});
  AppendStreamEvent(stream, 100, 0x91, Bytes{0x40, 0x00});
  FinishDeltaStream(stream, 20);
  // The delta 250 becomes 0xF8 0x0A. The zero-velocity note-on 100 ticks later disappears into the
  // note's length, 0x0064, and the end falls at 250 + 100 + 20 = 370, or 0x0172.
  EXPECT_EQ(stream.bytes, (Bytes{0x00, 0xB1, 0x07, 0x50, 0xF8, 0x0A, 0x91, 0x40, 0x60, 0x00,
                                 0xF0, 0x7E, 0x7F, 0xF7, 0x64, 0x91, 0x40, 0x00, 0x14, 0xFC}));
  Bytes out;
  int unterminated = -1;
  ASSERT_EQ(
      ConvertDeltaStream(stream.bytes.data(), uint32_t(stream.bytes.size()), out, &unterminated),
      25);
  EXPECT_EQ(out,
            (Bytes{0x00, 0x00, 0x00, 0xB1, 0x07, 0x50, 0x00, 0x00, 0xFA, 0x91, 0x40, 0x60, 0x00,
                   0x64, 0x00, 0x00, 0xFA, 0xF0, 0x7E, 0x7F, 0xF7, 0x00, 0x01, 0x72, 0xFC}));
  EXPECT_EQ(unterminated, 0);
}

}  // namespace
}  // namespace tessera

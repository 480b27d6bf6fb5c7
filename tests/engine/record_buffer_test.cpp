/*
 * Drives the recording buffers directly and compares the bytes they hold with events built by
 * hand. A note is written with length 1 and remembered as held; its note-off later fills in the
 * length in the bytes already written. Ending a take queues it as finished and starts the next
 * where it cannot disturb those waiting, and on a cycle pass the wrapped events and held notes
 * carry over. Finished takes are peeked at and then released, oldest first.
 */
#include "engine/record_buffer.h"

#include <gtest/gtest.h>

#include <vector>

#include "model/events.h"
#include "support/event_bytes.h"

namespace tessera::engine {
namespace {

using test::Bytes;
using test::Event;
using test::NoteEvent;

// The time places an event in its take, while the position runs on across a cycle wrap and is what
// lengths are measured by: two events at time 0 with positions 1530 and 1534 are 4 ticks apart. A
// negative position means the same as the time.
RecordTime At(int32_t time, bool wrapped = false, int32_t position = -1) {
  RecordTime t;
  t.time = t.raw = time;
  t.position = position < 0 ? time : position;
  t.wrapped = wrapped;
  return t;
}

void NoteOn(RecordBuffer& rb, const RecordTime& t, uint8_t key, uint8_t velocity = 100) {
  RecordChannelMessage(rb, t, 0x90, key, velocity);
}
// Ends a note with a velocity 0 note-on, the form the recorder has to recognise as a note-off.
void NoteOff(RecordBuffer& rb, const RecordTime& t, uint8_t key) {
  RecordChannelMessage(rb, t, 0x90, key, 0);
}

// The bytes of the take being written, and of a finished one.
Bytes Current(const RecordBuffer& rb) {
  // Starts at the region and not at the buffer's first byte, because a finished take may still
  // wait in front of it in the same buffer.
  const uint8_t* b = rb.bytes[size_t(rb.current)].get();
  return Bytes(b + rb.regionStart, b + rb.offset);
}
Bytes Finished(const RecordBuffer& rb, const FinishedTake& take) {
  const uint8_t* b = FinishedTakeBytes(rb, take);
  return Bytes(b, b + (take.end - take.begin));
}

TEST(RecordBuffer, NotesGetTheirLengthWhenTheyEnd) {
  RecordBuffer rb;
  StartTake(rb);
  NoteOn(rb, At(10), 60);
  RecordChannelMessage(rb, At(20), 0xB0, 7, 99);
  // A program change has a single data byte, so the last argument must not show up in the recorded
  // event.
  RecordChannelMessage(rb, At(25), 0xC1, 5, 0);
  NoteOff(rb, At(40), 60);
  NoteOn(rb, At(50), 62);
  NoteOff(rb, At(50), 62);  // ends in the tick it began: one tick
  NoteOn(rb, At(60), 64);   // never ended: the placeholder stays
  NoteOff(rb, At(70), 65);  // ends nothing and writes nothing
  // Events stand in the order they began: key 60 comes first with 40 - 10 = 30 ticks although it
  // ended after both controller messages.
  EXPECT_EQ(Current(rb), test::Cat({NoteEvent(10, 0x90, 60, 100, 30), Event(20, 0xB0, {7, 99}),
                                    Event(25, 0xC1, {5}), NoteEvent(50, 0x90, 62, 100, 1),
                                    NoteEvent(60, 0x90, 64, 100, 1)}));
  EXPECT_EQ(CountHeldNotes(rb), 1);
}

TEST(RecordBuffer, ASixtyFifthHeldNoteKeepsLengthOne) {
  RecordBuffer rb;
  StartTake(rb);
  // One note more than the table can hold. The extra one is written but not remembered, so its
  // note-off finds nothing and its length stays 1, while key 0 gets 200 - 0 = 200.
  for (int k = 0; k < kHeldNoteSlots + 1; ++k) NoteOn(rb, At(k), uint8_t(k));
  for (int k = 0; k < kHeldNoteSlots + 1; ++k) NoteOff(rb, At(200), uint8_t(k));
  Bytes bytes = Current(rb);
  ASSERT_EQ(bytes.size(), size_t(kHeldNoteSlots + 1) * kNoteEventSize);
  EXPECT_EQ(NoteLength(bytes.data()), 200);
  EXPECT_EQ(NoteLength(bytes.data() + kHeldNoteSlots * kNoteEventSize), 1);
  EXPECT_EQ(CountHeldNotes(rb), 0);
}

TEST(RecordBuffer, FullTakeStopsWritingAndSaysSo) {
  RecordBuffer rb;
  StartTake(rb);
  int writes = 0;
  // The cap on writes only keeps the loop finite should the overflow flag never rise.
  while (!rb.overflow.load() && writes < 20000) {
    RecordChannelMessage(rb, At(writes), 0xB0, 1, 2);
    ++writes;
  }
  ASSERT_TRUE(rb.overflow.load());
  // The full mark lies below the real end of the buffer, so the event that crosses it still fits
  // whole; after that each kind of write is refused.
  EXPECT_GT(rb.offset, kRecordBufferFull);
  EXPECT_LE(rb.offset, kRecordBufferSize);
  uint32_t full = rb.offset;
  NoteOn(rb, At(1), 60);
  RecordNote(rb, At(1), 0x90, 60, 100, 49);
  EXPECT_FALSE(RecordSysex(rb, At(1), Bytes{0xF0, 0x01, 0xF7}.data(), 3));
  EXPECT_EQ(rb.offset, full);
  StartTake(rb);
  EXPECT_FALSE(rb.overflow.load());
}

TEST(RecordBuffer, SysexThatDoesNotFitIsDroppedWholeAndOneThatFitsMayFillTheTake) {
  RecordBuffer rb;
  StartTake(rb);
  Bytes sysex{0xF0, 0x43, 0x10, 0x4C, 0xF7};
  ASSERT_TRUE(RecordSysex(rb, At(5), sysex.data(), uint32_t(sysex.size())));
  EXPECT_EQ(Current(rb), Event(5, 0xF0, {0x43, 0x10, 0x4C, 0xF7}));
  rb.offset = kRecordBufferFull - 4;  // room for 4 of the message's 5 bytes
  EXPECT_FALSE(RecordSysex(rb, At(6), sysex.data(), uint32_t(sysex.size())));
  EXPECT_EQ(rb.offset, kRecordBufferFull - 4);
  EXPECT_FALSE(rb.overflow.load());
  rb.offset = kRecordBufferFull - 5;  // room for the bytes; the time stamp passes the mark
  ASSERT_TRUE(RecordSysex(rb, At(6), sysex.data(), uint32_t(sysex.size())));
  // The stored event takes 8 bytes, so from 5 below the mark it ends 3 past it, which also raises
  // the overflow flag.
  EXPECT_EQ(rb.offset, kRecordBufferFull + 3);
  EXPECT_LE(rb.offset, kRecordBufferSize);
  EXPECT_TRUE(rb.overflow.load());
  StartTake(rb);
  Bytes unterminated{0xF0, 0x43, 0x10};
  EXPECT_FALSE(RecordSysex(rb, At(6), unterminated.data(), uint32_t(unterminated.size())));
}

TEST(RecordBuffer, EndingATakeCutsHeldNotesAndFreesTheirSlots) {
  RecordBuffer rb;
  StartTake(rb);
  NoteOn(rb, At(100), 60);
  TakeInfo info;
  // The take ends at tick 300, so the note held since 100 is cut to 200 ticks.
  ASSERT_TRUE(EndTake(rb, info, 300, false, 0));
  EXPECT_EQ(CountHeldNotes(rb), 0);
  FinishedTake take;
  ASSERT_TRUE(PeekFinishedTake(rb, take));
  Bytes before = Finished(rb, take);
  EXPECT_EQ(before, NoteEvent(100, 0x90, 60, 100, 200));
  // A late note-off finds no held note and cannot write into the finished take.
  NoteOff(rb, At(500), 60);
  EXPECT_EQ(Finished(rb, take), before);
}

TEST(RecordBuffer, StartingATakeEmptiesTheHeldNoteTable) {
  RecordBuffer rb;
  StartTake(rb);
  NoteOn(rb, At(0), 60);
  NoteOn(rb, At(0), 61);
  StartTake(rb);
  EXPECT_EQ(CountHeldNotes(rb), 0);
  EXPECT_EQ(TakeBytes(rb), 0u);
  NoteOff(rb, At(10), 60);
  EXPECT_EQ(TakeBytes(rb), 0u);
}

TEST(RecordBuffer, ACyclePassCarriesTheWrappedEventsAndHeldNotesIntoTheNextTake) {
  RecordBuffer rb;
  StartTake(rb);
  NoteOn(rb, At(100), 60);             // held across the pass end
  NoteOn(rb, At(0, true, 1530), 62);   // wrapped: opens the next pass
  NoteOff(rb, At(0, true, 1534), 62);  // ends before the pass ends: 4 ticks
  NoteOn(rb, At(0, true, 1535), 64);   // wrapped and held across
  TakeInfo info;
  // The pass is 768 ticks long, so key 60 gets 768 - 100 = 668 in the finished take and opens the
  // next one as a new note at 0.
  ASSERT_TRUE(EndTake(rb, info, 768, true, 0));
  FinishedTake take;
  ASSERT_TRUE(PeekFinishedTake(rb, take));
  EXPECT_EQ(Finished(rb, take), NoteEvent(100, 0x90, 60, 100, 668));
  // The next take: the wrapped notes, then the held note sounding on from 0.
  EXPECT_EQ(Current(rb), test::Cat({NoteEvent(0, 0x90, 62, 100, 4), NoteEvent(0, 0x90, 64, 100, 1),
                                    NoteEvent(0, 0x90, 60, 100, 1)}));
  EXPECT_EQ(CountHeldNotes(rb), 2);
  NoteOff(rb, At(32), 64);
  NoteOff(rb, At(40), 60);
  // Both lengths now count from the start of the new take, 32 and 40 ticks, and the copy in the
  // finished take must keep its 668.
  EXPECT_EQ(Current(rb), test::Cat({NoteEvent(0, 0x90, 62, 100, 4), NoteEvent(0, 0x90, 64, 100, 32),
                                    NoteEvent(0, 0x90, 60, 100, 40)}));
  EXPECT_EQ(Finished(rb, take), NoteEvent(100, 0x90, 60, 100, 668));
}

TEST(RecordBuffer, TheWriterNeverTouchesATakeThatWaitsToBeCopiedOut) {
  RecordBuffer rb;
  StartTake(rb);
  TakeInfo info;
  NoteOn(rb, At(1), 60);
  NoteOff(rb, At(2), 60);
  ASSERT_TRUE(EndTake(rb, info, 10, true, 0));
  Bytes first = NoteEvent(1, 0x90, 60, 100, 1);
  // The second take goes to the other buffer; the third, while the first
  // still waits, after the second in the same buffer.
  NoteOn(rb, At(3), 61);
  ASSERT_TRUE(EndTake(rb, info, 10, true, 0));
  NoteOn(rb, At(4), 62);
  for (int k = 0; k < 100; ++k) RecordChannelMessage(rb, At(5), 0xB0, 1, uint8_t(k));
  ASSERT_EQ(PendingTakes(rb), 2);
  FinishedTake take;
  ASSERT_TRUE(PeekFinishedTake(rb, take));
  EXPECT_EQ(Finished(rb, take), first);
  ReleaseFinishedTake(rb);
  ASSERT_TRUE(PeekFinishedTake(rb, take));
  // Key 61 began at 3 and the pass ended at 10, which leaves 7 ticks.
  EXPECT_EQ(Finished(rb, take), NoteEvent(3, 0x90, 61, 100, 7));
  ReleaseFinishedTake(rb);
  EXPECT_EQ(PendingTakes(rb), 0);
  // The note held across the second pass sounds on in the third take.
  EXPECT_EQ(Current(rb).size(), 2 * kNoteEventSize + 100 * 6);
}

TEST(RecordBuffer, AFullQueueLetsTheTakeGoOn) {
  RecordBuffer rb;
  StartTake(rb);
  TakeInfo info;
  for (int k = 0; k < kTakeQueueSize; ++k) {
    RecordChannelMessage(rb, At(k), 0xB0, 1, uint8_t(k));
    ASSERT_TRUE(EndTake(rb, info, 10, true, 0));
  }
  RecordChannelMessage(rb, At(1), 0xB0, 2, 2);
  // A refused end leaves the take open, so the event before it and the one after it end up in the
  // same take and nothing is lost.
  EXPECT_FALSE(EndTake(rb, info, 10, true, 0));
  RecordChannelMessage(rb, At(2), 0xB0, 2, 3);
  EXPECT_EQ(Current(rb), test::Cat({Event(1, 0xB0, {2, 2}), Event(2, 0xB0, {2, 3})}));
}

}  // namespace
}  // namespace tessera::engine

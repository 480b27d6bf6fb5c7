/*
 * Appends timed MIDI events to one of two byte buffers and hands finished takes to the
 * user-interface thread as byte ranges in a ring queue. StartTake picks the region, the Record
 * functions append at the offset, and EndTake publishes the range by advancing head. The reader
 * peeks, copies the bytes and releases, which advances tail and lets the writer use that buffer
 * again. The held-note table points back into the current buffer, so its offsets must follow
 * whenever the writer moves to the other one.
 */
#include "engine/record_buffer.h"

#include <algorithm>
#include <cstring>

#include "model/events.h"

namespace tessera::engine {
namespace {

bool BufferInUse(const RecordBuffer& rb, int buffer) {
  // Acquire pairs with the release store in ReleaseFinishedTake: a buffer counts as free only
  // after the reader's copy is done. The writer owns head, so relaxed is enough there.
  uint32_t tail = rb.tail.load(std::memory_order_acquire);
  uint32_t head = rb.head.load(std::memory_order_relaxed);
  for (uint32_t i = tail; i != head; ++i)
    if (rb.takes[i % kTakeQueueSize].buffer == buffer) return true;
  return false;
}

void PutTime(uint8_t* at, int32_t time) {
  SetEventTime(at, uint32_t(std::clamp<int32_t>(time, 0, int32_t(kMaxEventTime))));
}

void PutLength(uint8_t* at, int64_t length) {
  // High byte first: a length of 300 is stored as 0x01 0x2C. A note released at or before its
  // start still gets length 1.
  length = std::clamp<int64_t>(length, 1, kMaxNoteLength);
  at[0] = uint8_t(length >> 8);
  at[1] = uint8_t(length);
}

// The first event of the pass after a cycle jump: what follows belongs to it.
void MarkWrap(RecordBuffer& rb, const RecordTime& t) {
  if (t.wrapped && rb.wrapMark < 0) rb.wrapMark = int32_t(rb.offset);
}

void MarkFull(RecordBuffer& rb) {
  // The mark leaves 10 bytes of slack, so a note begun at offset 63990 still ends inside the
  // buffer, at 63998, and only then stops the take.
  if (rb.offset > kRecordBufferFull) rb.overflow.store(true, std::memory_order_release);
}

HeldNote* FreeSlot(RecordBuffer& rb) {
  for (HeldNote& h : rb.held)
    if (h.status == kFreeHeldNote) return &h;
  return nullptr;
}

// A note-on with the length placeholder 1; takes a held-note slot when one is free.
void WriteHeldNote(RecordBuffer& rb, int32_t time, int32_t position, bool nextPass, uint8_t status,
                   uint8_t note, uint8_t velocity) {
  uint8_t* at = rb.bytes[size_t(rb.current)].get() + rb.offset;
  PutTime(at, time);
  at[3] = status;
  at[4] = note & 0x7F;
  at[5] = velocity & 0x7F;
  at[6] = 0x00;
  at[7] = 0x01;
  // With all slots taken the note is still written, but its release finds no slot and the length
  // stays 1.
  if (HeldNote* slot = FreeSlot(rb))
    *slot = {status, uint8_t(note & 0x7F), rb.offset + 6, time, position, nextPass};
  rb.offset += kNoteEventSize;
  MarkFull(rb);
}

}  // namespace

RecordBuffer::RecordBuffer() {
  for (auto& b : bytes) b.reset(new uint8_t[kRecordBufferSize]());
}

void StartTake(RecordBuffer& rb) {
  ClearHeldNotes(rb);
  rb.wrapMark = -1;
  rb.overflow.store(false, std::memory_order_release);
  // An empty buffer is preferred, the current one first, because restarting at offset 0 would
  // overwrite bytes a queued take still refers to.
  if (!BufferInUse(rb, rb.current)) {
    rb.regionStart = rb.offset = 0;
  } else if (!BufferInUse(rb, 1 - rb.current)) {
    rb.current = 1 - rb.current;
    rb.regionStart = rb.offset = 0;
  } else {
    rb.regionStart = rb.offset;  // both still wait to be copied out: write after them
  }
}

uint32_t TakeBytes(const RecordBuffer& rb) { return rb.offset - rb.regionStart; }

void RecordChannelMessage(RecordBuffer& rb, const RecordTime& t, uint8_t status, uint8_t data1,
                          uint8_t data2) {
  // Releases are dropped here too; EndTake gives a length to notes still held from before the wrap
  // mark.
  if (rb.overflow.load(std::memory_order_relaxed)) return;
  MarkWrap(rb, t);
  uint8_t type = status & 0xF0;
  if (type == 0x90 && data2 == 0) {
    for (HeldNote& h : rb.held) {
      // The status includes the channel, so the same key held on another channel is left alone.
      if (h.status != status || h.note != (data1 & 0x7F)) continue;
      // A note that opened the next pass and ends before it began keeps its
      // length in song positions; any other counts in take time.
      int64_t length = h.nextPass && t.wrapped ? int64_t(t.position) - h.startPosition
                                               : int64_t(t.raw) - h.start;
      PutLength(rb.bytes[size_t(rb.current)].get() + h.lengthOffset, length);
      h = HeldNote{};
      return;
    }
    // A release without a held note writes nothing.
    return;
  }
  if (type == 0x90) {
    WriteHeldNote(rb, t.time, t.position, t.wrapped, status, data1, data2);
    return;
  }
  uint8_t* at = rb.bytes[size_t(rb.current)].get() + rb.offset;
  PutTime(at, t.time);
  at[3] = status;
  at[4] = data1 & 0x7F;
  uint32_t size = 5;
  if (DataLength(status) == 2) at[size++] = data2 & 0x7F;
  rb.offset += size;
  MarkFull(rb);
}

void RecordNote(RecordBuffer& rb, const RecordTime& t, uint8_t status, uint8_t note,
                uint8_t velocity, uint32_t length) {
  if (rb.overflow.load(std::memory_order_relaxed)) return;
  MarkWrap(rb, t);
  uint8_t* at = rb.bytes[size_t(rb.current)].get() + rb.offset;
  PutTime(at, t.time);
  at[3] = status;
  at[4] = note & 0x7F;
  at[5] = velocity & 0x7F;
  PutLength(at + 6, length);
  rb.offset += kNoteEventSize;
  MarkFull(rb);
}

bool RecordSysex(RecordBuffer& rb, const RecordTime& t, const uint8_t* data, uint32_t size) {
  if (!data || size < 2 || data[0] != kSysex || data[size - 1] != kSysexEnd) return false;
  if (rb.overflow.load(std::memory_order_relaxed)) return false;
  // Room is judged on the message's bytes; its time stamp still fits in the
  // slack past the full mark, and writing it may fill the take.
  if (uint64_t(rb.offset) + size > kRecordBufferFull) return false;
  MarkWrap(rb, t);
  uint8_t* at = rb.bytes[size_t(rb.current)].get() + rb.offset;
  PutTime(at, t.time);
  std::memcpy(at + 3, data, size);
  // Three time bytes precede the message: at offset 63000 a 990-byte message passes the room
  // check, and the new offset 63993 marks the take full.
  rb.offset += 3 + size;
  MarkFull(rb);
  return true;
}

bool EndTake(RecordBuffer& rb, const TakeInfo& info, int32_t endTime, bool continues,
             int32_t nextTime) {
  uint32_t head = rb.head.load(std::memory_order_relaxed);
  // Tested before anything changes, so a refused call leaves the take intact. The counters run
  // freely and their unsigned difference is the number of queued takes.
  if (head - rb.tail.load(std::memory_order_acquire) >= kTakeQueueSize) return false;
  uint32_t mark = rb.wrapMark >= 0 ? uint32_t(rb.wrapMark) : rb.offset;
  uint8_t* bytes = rb.bytes[size_t(rb.current)].get();
  // Notes held across the end are cut there and their slots freed, so that
  // a later note-off cannot write into a take that has been handed over.
  std::array<HeldNote, kHeldNoteSlots> across{};
  int acrossCount = 0;
  for (HeldNote& h : rb.held) {
    // Notes written at or after the mark belong to the next pass and stay held.
    if (h.status == kFreeHeldNote || h.lengthOffset >= mark) continue;
    PutLength(bytes + h.lengthOffset, int64_t(endTime) - h.start);
    across[size_t(acrossCount++)] = h;
    h = HeldNote{};
  }
  FinishedTake& take = rb.takes[head % kTakeQueueSize];
  take.buffer = rb.current;
  take.begin = rb.regionStart;
  take.end = mark;
  take.info = info;
  take.info.overflowed = rb.overflow.load(std::memory_order_relaxed);
  // Published last: the release store makes the filled entry and the event bytes visible to a
  // reader that loads head with acquire.
  rb.head.store(head + 1, std::memory_order_release);
  rb.wrapMark = -1;
  if (!continues) {
    ClearHeldNotes(rb);
    rb.regionStart = rb.offset;
    return true;
  }
  // With the mark at 440 and the offset at 500, 60 bytes move to the start of the other buffer,
  // and a length field at 446 is then found at 6.
  uint32_t carried = rb.offset - mark;
  uint32_t shift = 0;
  int other = 1 - rb.current;
  if (!BufferInUse(rb, other)) {
    std::memcpy(rb.bytes[size_t(other)].get(), bytes + mark, carried);
    rb.current = other;
    shift = mark;
    rb.regionStart = 0;
  } else {
    rb.regionStart = mark;  // the next take starts right after this one
  }
  rb.offset = rb.regionStart + carried;
  for (HeldNote& h : rb.held) {
    if (h.status == kFreeHeldNote) continue;
    h.lengthOffset -= shift;
    // Their pass is now the current take, so a later release measures them in take time.
    h.nextPass = false;
  }
  // Held notes are struck again behind the carried events, so the bytes need not be in time order.
  // The saved offsets refer to the old buffer, which is why the velocity is read through the old
  // pointer.
  for (int i = 0; i < acrossCount && !rb.overflow.load(std::memory_order_relaxed); ++i) {
    const HeldNote& h = across[size_t(i)];
    uint8_t velocity = bytes[h.lengthOffset - 1];  // the old take keeps its bytes
    WriteHeldNote(rb, nextTime, 0, false, h.status, h.note, velocity);
  }
  return true;
}

void ClearHeldNotes(RecordBuffer& rb) {
  for (HeldNote& h : rb.held) h = HeldNote{};
}

int CountHeldNotes(const RecordBuffer& rb) {
  int n = 0;
  for (const HeldNote& h : rb.held) n += h.status != kFreeHeldNote;
  return n;
}

bool PeekFinishedTake(const RecordBuffer& rb, FinishedTake& take) {
  uint32_t tail = rb.tail.load(std::memory_order_relaxed);
  // Acquire pairs with the writer's release store of head, so the entry copied below is complete.
  if (tail == rb.head.load(std::memory_order_acquire)) return false;
  take = rb.takes[tail % kTakeQueueSize];
  return true;
}

// The pointer leads into the live buffer: copy the bytes before ReleaseFinishedTake, after which
// the writer may overwrite them.
const uint8_t* FinishedTakeBytes(const RecordBuffer& rb, const FinishedTake& take) {
  return rb.bytes[size_t(take.buffer)].get() + take.begin;
}

void ReleaseFinishedTake(RecordBuffer& rb) {
  uint32_t tail = rb.tail.load(std::memory_order_relaxed);
  if (tail == rb.head.load(std::memory_order_acquire)) return;
  rb.tail.store(tail + 1, std::memory_order_release);
}

int PendingTakes(const RecordBuffer& rb) {
  return int(rb.head.load(std::memory_order_acquire) - rb.tail.load(std::memory_order_acquire));
}

}  // namespace tessera::engine

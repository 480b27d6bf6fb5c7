#include "model/delta_stream.h"

#include <algorithm>
#include <cstring>

#include "model/events.h"
#include "model/memory.h"

namespace tessera {
namespace {

// Keeps the work block (twice the stream) and the result within 32 bits.
constexpr uint32_t kMaxStreamLength = 0x3FFFFFF0;
constexpr uint8_t kConsumedKey = 0xFF;  // marks a note-off that already ended a note

// Appends into a fixed area; every write checks the room left.
struct BoundedWriter {
  uint8_t* data;
  uint32_t capacity;
  uint32_t size = 0;

  bool Put(const uint8_t* bytes, uint32_t n) {
    if (n > capacity - size) return false;
    std::memcpy(data + size, bytes, n);
    size += n;
    return true;
  }
  bool PutByte(uint8_t b) { return Put(&b, 1); }
  bool PutTime(uint32_t time) {
    uint8_t t[3];
    SetEventTime(t, time);
    return Put(t, 3);
  }
};

// First pass: deltas become absolute 3-byte times; status and data are copied.
// False on bad data. Every read is checked against the stream's length.
bool ReadStream(const uint8_t* stream, uint32_t length, BoundedWriter& out) {
  uint64_t time = 0;
  uint32_t pos = 0;
  for (;;) {
    for (;;) {
      if (pos >= length) return false;
      uint8_t b = stream[pos++];
      time += b == kDeltaRun ? kDeltaRunTicks : b;
      if (time > kMaxEventTime) return false;
      if (b != kDeltaRun) break;
    }
    if (pos >= length) return false;
    uint8_t status = stream[pos++];
    if (status == kEndMarker) return out.PutTime(uint32_t(time)) && out.PutByte(status);
    uint32_t dataBytes;
    if (status < 0x80 || status > kSysex) {
      return false;  // running status, or a system message pattern memory does not hold
    } else if (status == kSysex) {
      const uint8_t* end = std::find(stream + pos, stream + length, kSysexEnd);
      if (end == stream + length) return false;
      dataBytes = uint32_t(end - (stream + pos)) + 1;
    } else {
      dataBytes = uint32_t(DataLength(status));
    }
    if (dataBytes > length - pos) return false;
    if (!out.PutTime(uint32_t(time)) || !out.PutByte(status) || !out.Put(stream + pos, dataBytes))
      return false;
    pos += dataBytes;
  }
}

// Size of a first-pass event: its notes and note-offs are still 6 bytes. The
// end marker is tested before "0xF0 and up".
uint32_t TimedEventSize(const uint8_t* e, uint32_t remaining) {
  uint8_t status = e[3];
  if (status == kEndMarker) return kEndMarkerSize;
  if (status == kSysex) {
    const uint8_t* end = std::find(e + 4, e + remaining, kSysexEnd);
    return end == e + remaining ? 0 : uint32_t(end - e) + 1;
  }
  return 4 + uint32_t(DataLength(status));
}

bool EndsNote(const uint8_t* noteOn, const uint8_t* e) {
  uint8_t status = e[3];
  uint8_t channel = noteOn[3] & 0x0F;
  bool off = status == (0x80 | channel) || (status == (0x90 | channel) && e[5] == 0);
  return off && e[4] == noteOn[4] && e[4] != kConsumedKey;
}

// The length of the note at `r`, marking its note-off consumed; 0 when the
// pattern ends first.
uint32_t FindNoteLength(uint8_t* work, uint32_t size, uint32_t r, uint32_t noteSize) {
  const uint8_t* note = work + r;
  for (uint32_t s = r + noteSize; s < size;) {
    uint8_t* e = work + s;
    if (e[3] == kEndMarker) break;
    if (EndsNote(note, e)) {
      e[4] = kConsumedKey;
      uint32_t length = EventTime(e) - EventTime(note);
      return std::clamp<uint32_t>(length, 1, kMaxNoteLength);
    }
    uint32_t step = TimedEventSize(e, size - s);
    if (step == 0) break;
    s += step;
  }
  return 0;
}

// Second pass: pairs note-ons with their note-offs and drops the note-offs.
bool PairNotes(uint8_t* work, uint32_t size, BoundedWriter& out, int& unterminated) {
  for (uint32_t r = 0; r < size;) {
    uint8_t* e = work + r;
    uint32_t eventSize = TimedEventSize(e, size - r);
    if (eventSize == 0 || eventSize > size - r) return false;
    uint8_t status = e[3];
    uint8_t kind = status & 0xF0;
    if (status == kEndMarker) return out.Put(e, kEndMarkerSize);
    if (kind == 0x90 && e[5] != 0) {
      uint32_t length = FindNoteLength(work, size, r, eventSize);
      if (length == 0) ++unterminated;
      uint8_t note[kNoteEventSize];
      std::memcpy(note, e, 6);
      SetNoteLength(note, length);
      if (!out.Put(note, kNoteEventSize)) return false;
    } else if (kind != 0x80 && kind != 0x90) {
      if (!out.Put(e, eventSize)) return false;
    }
    r += eventSize;
  }
  return false;
}

}  // namespace

void AppendDelta(DeltaStream& stream, uint32_t ticks) {
  ticks = std::min(ticks, kMaxEventTime + 1);
  stream.bytes.insert(stream.bytes.end(), ticks / kDeltaRunTicks, kDeltaRun);
  stream.bytes.push_back(uint8_t(ticks % kDeltaRunTicks));
}

void AppendMessage(DeltaStream& stream, uint8_t status, std::span<const uint8_t> data) {
  stream.bytes.push_back(status);
  stream.bytes.insert(stream.bytes.end(), data.begin(), data.end());
}

void AppendStreamEvent(DeltaStream& stream, uint32_t delta, uint8_t status,
                       std::span<const uint8_t> data) {
  AppendDelta(stream, delta);
  AppendMessage(stream, status, data);
}

void FinishDeltaStream(DeltaStream& stream, uint32_t delta) {
  AppendDelta(stream, delta);
  stream.bytes.push_back(kEndMarker);
}

int32_t ConvertDeltaStream(const uint8_t* stream, uint32_t length, std::vector<uint8_t>& out,
                           int* unterminated) {
  if (unterminated) *unterminated = 0;
  if (!stream || length == 0 || length > kMaxStreamLength) return -1;
  // A stream event of k bytes becomes at most 2k: a one-byte delta grows to
  // three time bytes, and an unterminated note-on of 4 bytes becomes 8.
  uint32_t workSize = 2 * length + 8;
  BlockHandle work = AllocBlock(workSize);
  if (!work) {
    ClearAllocFailed();
    return -1;
  }
  BoundedWriter timed{BlockAddress(work), workSize};
  int32_t result = -1;
  if (ReadStream(stream, length, timed)) {
    std::vector<uint8_t> events(workSize);
    BoundedWriter paired{events.data(), workSize};
    int notes = 0;
    if (PairNotes(timed.data, timed.size, paired, notes)) {
      events.resize(paired.size);
      out.swap(events);
      result = int32_t(paired.size);
      if (unterminated) *unterminated = notes;
    }
  }
  FreeBlock(work);
  return result;
}

}  // namespace tessera

#include "model/delta_stream.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "model/events.h"
#include "model/memory.h"

namespace tessera {
namespace {

// Keeps the work block (twice the stream) and the result within 32 bits.
constexpr uint32_t kMaxStreamLength = 0x3FFFFFF0;
// Key 0xFF never pairs: it is the mark of a note-off already used, so a
// note-on or note-off of this key stays alone.
constexpr uint8_t kUnpairedKey = 0xFF;

constexpr uint32_t kNone = UINT32_MAX;

// The notes still waiting for their note-off: one queue per channel and key,
// in the order the notes started, so that a note-off ends the earliest of
// them. This pairs in one pass what a scan forward from every note-on for
// its first free note-off pairs, without the scan's cost of a note-on that
// has no note-off (to the end of the stream for each one).
class SoundingNotes {
 public:
  // Only the first array is cleared: the others are set as queues fill.
  SoundingNotes() { first_.fill(kNone); }

  void Start(uint8_t status, uint8_t key, uint32_t offset) {
    ++sounding_;
    uint32_t slot = Slot(status, key);
    if (first_[slot] == kNone) {
      first_[slot] = offset;
      waitingFirst_[slot] = kNone;
      return;
    }
    // A note over a sounding one of the same key waits in line behind it.
    uint32_t index = uint32_t(waiting_.size());
    waiting_.push_back({offset, kNone});
    if (waitingFirst_[slot] == kNone)
      waitingFirst_[slot] = index;
    else
      waiting_[waitingLast_[slot]].next = index;
    waitingLast_[slot] = index;
  }

  // The offset of the earliest sounding note of this channel and key, which
  // now ends; kNone when none sounds.
  uint32_t End(uint8_t status, uint8_t key) {
    uint32_t slot = Slot(status, key);
    uint32_t offset = first_[slot];
    if (offset == kNone) return kNone;
    uint32_t next = waitingFirst_[slot];
    if (next == kNone) {
      first_[slot] = kNone;
    } else {
      first_[slot] = waiting_[next].offset;
      waitingFirst_[slot] = waiting_[next].next;
    }
    // With nothing sounding no waiting entry is in use: the list starts again.
    if (--sounding_ == 0) waiting_.clear();
    return offset;
  }

  int Sounding() const { return int(sounding_); }

 private:
  static uint32_t Slot(uint8_t status, uint8_t key) { return (uint32_t(status & 0x0F) << 8) | key; }

  struct Waiting {
    uint32_t offset;  // of the note in the output
    uint32_t next;    // the next waiting note of the same channel and key
  };
  std::array<uint32_t, 16 * 256> first_;         // the offset of the earliest sounding note
  std::array<uint32_t, 16 * 256> waitingFirst_;  // valid where first_ is not kNone
  std::array<uint32_t, 16 * 256> waitingLast_;   // valid where waitingFirst_ is not kNone
  std::vector<Waiting> waiting_;
  uint32_t sounding_ = 0;
};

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

int32_t ConvertDeltaStream(const uint8_t* stream, uint32_t length, uint8_t* out, uint32_t capacity,
                           int* unterminated) {
  if (unterminated) *unterminated = 0;
  if (!stream || !out || length == 0 || length > kMaxStreamLength) return -1;
  // No event more than doubles and note-offs vanish, so the result never
  // passes twice the bytes read: with this room no write needs a check.
  if (capacity < ConvertedCapacity(length)) return -1;
  SoundingNotes sounding;
  int keyless = 0;  // notes of key 0xFF: no note-off can end them
  uint64_t time = 0;
  uint32_t pos = 0;
  uint32_t size = 0;
  // Every read is checked against the stream's length.
  for (;;) {
    for (;;) {
      if (pos >= length) return -1;
      uint8_t b = stream[pos++];
      if (b != kDeltaRun) {
        time += b;
        break;
      }
      time += kDeltaRunTicks;
    }
    if (time > kMaxEventTime || pos >= length) return -1;
    uint8_t status = stream[pos++];
    if (status == kEndMarker) {
      WriteEndMarker(out + size, uint32_t(time));
      size += kEndMarkerSize;
      break;
    }
    uint32_t dataBytes;
    if (status < 0x80 || status > kSysex) {
      return -1;  // running status, or a system message pattern memory does not hold
    } else if (status == kSysex) {
      const void* end = std::memchr(stream + pos, kSysexEnd, length - pos);
      if (!end) return -1;
      dataBytes = uint32_t(static_cast<const uint8_t*>(end) - (stream + pos)) + 1;
    } else {
      dataBytes = uint32_t(DataLength(status));
      if (dataBytes > length - pos) return -1;
    }
    const uint8_t* data = stream + pos;
    pos += dataBytes;
    uint8_t kind = status & 0xF0;
    if (kind == 0x90 && data[1] != 0) {
      uint8_t* note = out + size;
      SetEventTime(note, uint32_t(time));
      note[3] = status;
      note[4] = data[0];
      note[5] = data[1];
      note[6] = 0;  // the length stays 0 while no note-off ends it
      note[7] = 0;
      if (data[0] == kUnpairedKey)
        ++keyless;
      else
        sounding.Start(status, data[0], size);
      size += kNoteEventSize;
    } else if (kind == 0x80 || kind == 0x90) {
      uint32_t at = data[0] == kUnpairedKey ? kNone : sounding.End(status, data[0]);
      if (at != kNone) {
        uint8_t* note = out + at;
        uint32_t noteLength = uint32_t(time) - EventTime(note);
        SetNoteLength(note, std::clamp<uint32_t>(noteLength, 1, kMaxNoteLength));
      }
    } else {
      uint8_t* e = out + size;
      SetEventTime(e, uint32_t(time));
      e[3] = status;
      std::memcpy(e + 4, data, dataBytes);
      size += 4 + dataBytes;
    }
  }
  if (unterminated) *unterminated = keyless + sounding.Sounding();
  return int32_t(size);
}

int32_t ConvertDeltaStream(const uint8_t* stream, uint32_t length, std::vector<uint8_t>& out,
                           int* unterminated) {
  if (unterminated) *unterminated = 0;
  if (!stream || length == 0 || length > kMaxStreamLength) return -1;
  uint32_t capacity = ConvertedCapacity(length);
  BlockHandle work = AllocBlock(capacity, BlockFill::None);
  if (!work) {
    ClearAllocFailed();
    return -1;
  }
  const uint8_t* events = BlockAddress(work);
  int32_t size = ConvertDeltaStream(stream, length, BlockAddress(work), capacity, unterminated);
  if (size >= 0) out.assign(events, events + size);
  FreeBlock(work);
  return size;
}

}  // namespace tessera

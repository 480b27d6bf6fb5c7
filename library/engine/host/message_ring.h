// The fixed ring that carries timed MIDI messages from the engine (timer and
// input callbacks, and the UI thread) to a backend's sending side (a JACK
// process callback, an audio render callback, a sender thread). Storage is
// allocated once; pushing and popping never allocate or wait for long.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>

#include "engine/host/midi.h"

namespace tessera::host {

// Bytes of a short message with this status; 0 for a status that cannot be
// sent as one (data bytes, system exclusive, undefined system common).
inline uint32_t ShortMessageLength(uint8_t status) {
  if (status < 0x80) return 0;
  if (status < 0xC0) return 3;
  if (status < 0xE0) return 2;
  if (status < 0xF0) return 3;
  switch (status) {
    case 0xF1:
    case 0xF3:
      return 2;
    case 0xF2:
      return 3;
    case 0xF6:
      return 1;
    default:
      return status >= 0xF8 ? 1 : 0;
  }
}

// Unpacks a packed short message into `bytes`; returns its length (0: none).
inline uint32_t UnpackShort(uint32_t packed, uint8_t bytes[3]) {
  bytes[0] = uint8_t(packed);
  bytes[1] = uint8_t(packed >> 8) & 0x7F;
  bytes[2] = uint8_t(packed >> 16) & 0x7F;
  return ShortMessageLength(bytes[0]);
}

// The input event for one complete message as a backend received it: a
// system exclusive message (or a stray run of data bytes) as Sysex pointing
// at the bytes, anything else as a packed Short.
inline MidiInputEvent InputEventFromBytes(const uint8_t* bytes, size_t size, int64_t micros) {
  MidiInputEvent event;
  event.timeMicros = micros;
  const uint8_t status = size > 0 ? bytes[0] : 0;
  if (status == 0xF0 || status == 0xF7 || status < 0x80) {
    event.kind = MidiInputEvent::Kind::Sysex;
    event.data = bytes;
    event.size = uint32_t(size);
    return event;
  }
  event.packed = status;
  if (size > 1) event.packed |= uint32_t(bytes[1]) << 8;
  if (size > 2) event.packed |= uint32_t(bytes[2]) << 16;
  return event;
}

// Single consumer; producers may be several threads (the engine sends from
// its callbacks and from the UI thread), so pushes are serialised by a flag
// held only for the copy of one message. A producer never waits long for
// it: a UI thread preempted while holding it must not keep a real-time
// callback spinning, so after a bounded number of tries the message is
// dropped and counted, as a full ring drops it.
class MessageRing {
 public:
  // Tries at the producer flag before a push gives up; at a few nanoseconds
  // a try this is some microseconds, far more than one message's copy.
  static constexpr int kPushTries = 1024;

  explicit MessageRing(uint32_t capacityBytes)
      : capacity_(RoundUp(capacityBytes < 64 ? 64 : capacityBytes)),
        storage_(new uint8_t[capacity_]) {}

  // The largest message that fits at all.
  uint32_t MaxMessage() const { return capacity_ / 2 - kHeader; }

  // False when the ring is full, the message is too long or another
  // producer held the ring too long: it is dropped.
  bool Push(int64_t micros, const uint8_t* data, uint32_t size) {
    uint8_t* slot = BeginPush(micros, size);
    if (!slot) return false;
    std::memcpy(slot, data, size);
    EndPush();
    return true;
  }

  // A packed short message; false when its status makes none or it is dropped.
  bool PushShort(int64_t micros, uint32_t packed) {
    uint8_t bytes[3];
    const uint32_t size = UnpackShort(packed, bytes);
    return size != 0 && Push(micros, bytes, size);
  }
  // A long message; false for none (no bytes) or when it is dropped.
  bool PushLong(int64_t micros, const uint8_t* data, uint32_t size) {
    return data != nullptr && size != 0 && Push(micros, data, size);
  }

  // The two halves of Push for a producer that writes the message in
  // place: BeginPush returns where its `size` bytes go (nullptr: dropped,
  // as Push drops it) and holds the ring for this producer until EndPush.
  uint8_t* BeginPush(int64_t micros, uint32_t size) {
    if (size == 0 || size > MaxMessage()) return nullptr;
    if (!AcquireProducer()) {
      dropped_.fetch_add(1, std::memory_order_relaxed);
      return nullptr;
    }
    uint8_t* slot = Reserve(micros, size);
    if (!slot) pushing_.clear(std::memory_order_release);
    return slot;
  }
  void EndPush() {
    written_.store(pending_, std::memory_order_release);
    pushing_.clear(std::memory_order_release);
  }

  // Messages dropped because another producer held the ring.
  uint64_t Dropped() const { return dropped_.load(std::memory_order_relaxed); }

  // The oldest message; `data` stays valid until Pop.
  bool Peek(int64_t* micros, const uint8_t** data, uint32_t* size) {
    uint64_t read = read_.load(std::memory_order_relaxed);
    const uint64_t written = written_.load(std::memory_order_acquire);
    while (read != written) {
      const uint32_t at = uint32_t(read % capacity_);
      uint32_t length = 0;
      std::memcpy(&length, storage_.get() + at, 4);
      if (length == kWrap) {
        read += capacity_ - at;
        read_.store(read, std::memory_order_release);
        continue;
      }
      std::memcpy(micros, storage_.get() + at + 8, 8);
      *data = storage_.get() + at + kHeader;
      *size = length;
      return true;
    }
    return false;
  }

  void Pop() {
    const uint64_t read = read_.load(std::memory_order_relaxed);
    uint32_t length = 0;
    std::memcpy(&length, storage_.get() + read % capacity_, 4);
    read_.store(read + RoundUp(kHeader + length), std::memory_order_release);
  }

  // Forgets everything queued so far: on the consumer thread, or while no
  // consumer runs.
  void Clear() { read_.store(written_.load(std::memory_order_acquire), std::memory_order_release); }

  bool Empty() const {
    return read_.load(std::memory_order_acquire) == written_.load(std::memory_order_acquire);
  }

 private:
  static constexpr uint32_t kHeader = 16;  // length, unused, time
  static constexpr uint32_t kWrap = 0xFFFFFFFFu;
  static uint32_t RoundUp(uint32_t n) { return (n + 7) & ~7u; }

  bool AcquireProducer() {
    for (int tries = 0; tries < kPushTries; ++tries)
      if (!pushing_.test_and_set(std::memory_order_acquire)) return true;
    return false;
  }

  // With the producer flag held: the slot for `size` bytes after a header,
  // the record's end kept for EndPush; nullptr when the ring is full.
  uint8_t* Reserve(int64_t micros, uint32_t size) {
    const uint32_t record = RoundUp(kHeader + size);
    uint64_t written = written_.load(std::memory_order_relaxed);
    const uint64_t used = written - read_.load(std::memory_order_acquire);
    const uint32_t at = uint32_t(written % capacity_);
    const uint32_t toEnd = capacity_ - at;
    const uint32_t skip = record > toEnd ? toEnd : 0;
    if (used + skip + record > capacity_) return nullptr;
    if (skip != 0) {
      std::memcpy(storage_.get() + at, &kWrap, 4);
      written += skip;
    }
    uint8_t* slot = storage_.get() + written % capacity_;
    std::memcpy(slot, &size, 4);
    std::memcpy(slot + 8, &micros, 8);
    pending_ = written + record;
    return slot + kHeader;
  }

  const uint32_t capacity_;
  std::unique_ptr<uint8_t[]> storage_;
  std::atomic<uint64_t> written_{0};
  std::atomic<uint64_t> read_{0};
  std::atomic_flag pushing_ = ATOMIC_FLAG_INIT;
  uint64_t pending_ = 0;  // the end of the reserved record; only the flag's holder
  std::atomic<uint64_t> dropped_{0};
};

}  // namespace tessera::host

// The event encoding of pattern memory: a 24-bit big-endian tick offset, the
// status byte, then the data. A note is one 8-byte event with a 16-bit
// length; 0xFC ends a pattern. Every walker is bounded by the block's size.
#pragma once

#include <cstdint>

namespace tessera {

inline constexpr uint8_t kEndMarker = 0xFC;
inline constexpr uint8_t kSysex = 0xF0;
inline constexpr uint8_t kSysexEnd = 0xF7;
inline constexpr uint32_t kMaxEventTime = 0xFFFFFF;
inline constexpr uint32_t kMaxNoteLength = 0xFFFF;
inline constexpr uint32_t kEndMarkerSize = 4;
inline constexpr uint32_t kNoteEventSize = 8;

inline uint32_t EventTime(const uint8_t* e) {
  return (uint32_t(e[0]) << 16) | (uint32_t(e[1]) << 8) | e[2];
}
inline void SetEventTime(uint8_t* e, uint32_t t) {
  e[0] = uint8_t(t >> 16);
  e[1] = uint8_t(t >> 8);
  e[2] = uint8_t(t);
}
inline uint8_t EventStatus(const uint8_t* e) { return e[3]; }
inline bool IsNote(uint8_t status) { return status < 0xA0; }
inline uint16_t NoteLength(const uint8_t* e) { return uint16_t((e[6] << 8) | e[7]); }
inline void SetNoteLength(uint8_t* e, uint32_t length) {
  if (length > kMaxNoteLength) length = kMaxNoteLength;
  e[6] = uint8_t(length >> 8);
  e[7] = uint8_t(length);
}

// Data bytes after the status: 1 for 0xC0-0xDF, -1 for system exclusive
// (up to and including the next 0xF7), 2 for the others.
// Inline: the readers ask it for every event.
inline int DataLength(uint8_t status) {
  if (status >= 0xC0 && status <= 0xDF) return 1;
  if (status >= kSysex) return -1;
  return 2;
}

// Size of the event at e when `remaining` bytes are left in its block: 8 for
// statuses below 0xA0, 5 for 0xC0-0xDF, 6 for other channel statuses, 4 for
// the end marker, 4 + bytes through 0xF7 for 0xF0 and up. Returns 0 when the
// event does not fit in what is left (a damaged block): walkers stop there.
// Inline for the fixed sizes, which every walker meets at every event.
uint32_t SysexEventSize(const uint8_t* e, uint32_t remaining);
inline uint32_t EventSize(const uint8_t* e, uint32_t remaining) {
  if (remaining < 4) return 0;
  uint8_t status = e[3];
  uint32_t size;
  if (status < 0xA0) {
    size = kNoteEventSize;
  } else if (status >= 0xC0 && status <= 0xDF) {
    size = 5;
  } else if (status < kSysex) {
    size = 6;
  } else if (status == kEndMarker) {
    // The end marker test comes before "0xF0 and up": 0xFC is no system exclusive start.
    size = kEndMarkerSize;
  } else {
    return SysexEventSize(e, remaining);
  }
  return size <= remaining ? size : 0;
}

// Writes the end marker at e with the given time.
void WriteEndMarker(uint8_t* e, uint32_t time);

// The byte count of a pattern's events through its end marker, walking at
// most `limit` bytes; 0 when no end marker is found within the limit.
uint32_t PatternDataSize(const uint8_t* events, uint32_t limit);

}  // namespace tessera

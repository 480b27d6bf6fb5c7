// Builders for encoded pattern events in tests: 3-byte big-endian time,
// status, data.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace tessera::test {

using Bytes = std::vector<uint8_t>;

// Keeps the low 24 bits of the time, highest byte first, so 768 is stored as 00 03 00.
inline Bytes Event(uint32_t time, uint8_t status, std::initializer_list<uint8_t> data) {
  Bytes e{uint8_t(time >> 16), uint8_t(time >> 8), uint8_t(time), status};
  for (uint8_t b : data) e.push_back(b);
  return e;
}
// Takes the whole status byte, channel included. The length fills two bytes, high one first, so
// the default is stored as 00 30.
inline Bytes NoteEvent(uint32_t time, uint8_t status, uint8_t key, uint8_t velocity = 0x64,
                       uint16_t length = 0x30) {
  return Event(time, status, {key, velocity, uint8_t(length >> 8), uint8_t(length)});
}
inline Bytes End(uint32_t time = 0) { return Event(time, 0xFC, {}); }
inline Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

}  // namespace tessera::test

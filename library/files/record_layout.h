// Byte layouts of records stored in files: a little-endian byte writer, a
// bounds-checked reader that fails instead of reading past the end, and the
// serialisers of the drum record and the drum kit block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "model/drum_kit.h"

namespace tessera {

inline constexpr size_t kDrumRecordSize = 47;
inline constexpr size_t kDrumKitHeaderSize = 23;
inline constexpr size_t kDrumKitSize = kDrumKitHeaderSize + kDrumCount * kDrumRecordSize;

// Writers append to `out`.
void PutU8(std::vector<uint8_t>& out, uint8_t value);
void PutI16LE(std::vector<uint8_t>& out, int16_t value);
void PutU16LE(std::vector<uint8_t>& out, uint16_t value);
void PutI32LE(std::vector<uint8_t>& out, int32_t value);
void PutU32LE(std::vector<uint8_t>& out, uint32_t value);
void PutU16BE(std::vector<uint8_t>& out, uint16_t value);
void PutU32BE(std::vector<uint8_t>& out, uint32_t value);
void PutBytes(std::vector<uint8_t>& out, std::span<const uint8_t> bytes);
void PutBytes(std::vector<uint8_t>& out, std::span<const char> bytes);
void PutZeros(std::vector<uint8_t>& out, size_t count);

// A cursor over an image. A read that would pass the end returns false,
// leaves its destination and the offset alone, and marks the reader failed;
// every later read fails too, so a sequence of reads can be checked once.
class ByteReader {
 public:
  explicit ByteReader(std::span<const uint8_t> image) : image_(image) {}

  size_t Offset() const { return offset_; }
  size_t Remaining() const { return image_.size() - offset_; }
  bool Failed() const { return failed_; }

  bool Seek(size_t offset);
  bool Skip(size_t count);
  bool ReadU8(uint8_t& value);
  bool ReadI16LE(int16_t& value);
  bool ReadU16LE(uint16_t& value);
  bool ReadI32LE(int32_t& value);
  bool ReadU32LE(uint32_t& value);
  bool ReadU16BE(uint16_t& value);
  bool ReadU32BE(uint32_t& value);
  bool ReadBytes(std::span<uint8_t> dest);
  bool ReadBytes(std::span<char> dest);

 private:
  // The next `count` bytes, or nullptr (and failed) when fewer are left.
  const uint8_t* Take(size_t count);

  std::span<const uint8_t> image_;
  size_t offset_ = 0;
  bool failed_ = false;
};

void WriteDrumRecord(std::vector<uint8_t>& out, const DrumRecord& drum);
// Reads 47 bytes; on a short image returns false and leaves `drum` unchanged.
// The name is kept zero-terminated and the setting words other than the
// reserved one are limited to their ranges, so players and editors never see
// values that could not have been entered.
bool ReadDrumRecord(ByteReader& in, DrumRecord& drum);

void WriteDrumKit(std::vector<uint8_t>& out, const DrumKit& kit);
// Reads the 6,039-byte kit block at the start of `image` (drums as
// ReadDrumRecord) and rebuilds the key map. A short image returns false and
// leaves `kit` unchanged.
bool ReadDrumKit(std::span<const uint8_t> image, DrumKit& kit);

}  // namespace tessera

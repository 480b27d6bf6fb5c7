/*
 * Supplies the byte-level tools for stored records: the Put functions append numbers in a chosen
 * byte order to a vector, and ByteReader walks an image through one shared bounds check. The drum
 * record and drum kit functions are built on both and write and read their fields in the same
 * order, so a change on one side needs the same change on the other. Both drum readers fill a
 * local value and assign it to the caller's only after the whole read has succeeded.
 */
#include "files/record_layout.h"

#include <algorithm>

namespace tessera {

void PutU8(std::vector<uint8_t>& out, uint8_t value) { out.push_back(value); }

void PutU16LE(std::vector<uint8_t>& out, uint16_t value) {
  // The low byte goes first: 0x1234 is stored as 34 12.
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

void PutI16LE(std::vector<uint8_t>& out, int16_t value) {
  // The cast keeps the bit pattern, so -1 is stored as FF FF and ReadI16LE gets -1 back.
  PutU16LE(out, static_cast<uint16_t>(value));
}

void PutU32LE(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

void PutI32LE(std::vector<uint8_t>& out, int32_t value) {
  PutU32LE(out, static_cast<uint32_t>(value));
}

void PutU16BE(std::vector<uint8_t>& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value >> 8));
  out.push_back(static_cast<uint8_t>(value));
}

void PutU32BE(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

void PutBytes(std::vector<uint8_t>& out, std::span<const uint8_t> bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}

void PutBytes(std::vector<uint8_t>& out, std::span<const char> bytes) {
  for (char c : bytes) out.push_back(static_cast<uint8_t>(c));
}

void PutZeros(std::vector<uint8_t>& out, size_t count) { out.insert(out.end(), count, 0); }

const uint8_t* ByteReader::Take(size_t count) {
  // Comparing with the bytes left, instead of adding count to the offset, means a huge count
  // cannot wrap around and pass.
  if (failed_ || count > Remaining()) {
    failed_ = true;
    return nullptr;
  }
  const uint8_t* p = image_.data() + offset_;
  offset_ += count;
  return p;
}

bool ByteReader::Seek(size_t offset) {
  // An offset equal to the size is allowed and leaves nothing to read. Seeking does not clear an
  // earlier failure.
  if (failed_ || offset > image_.size()) {
    failed_ = true;
    return false;
  }
  offset_ = offset;
  return true;
}

bool ByteReader::Skip(size_t count) { return Take(count) != nullptr; }

bool ByteReader::ReadU8(uint8_t& value) {
  const uint8_t* p = Take(1);
  if (!p) return false;
  value = p[0];
  return true;
}

bool ByteReader::ReadU16LE(uint16_t& value) {
  const uint8_t* p = Take(2);
  if (!p) return false;
  value = static_cast<uint16_t>(p[0] | p[1] << 8);
  return true;
}

bool ByteReader::ReadI16LE(int16_t& value) {
  uint16_t raw;
  if (!ReadU16LE(raw)) return false;
  value = static_cast<int16_t>(raw);
  return true;
}

bool ByteReader::ReadU32LE(uint32_t& value) {
  const uint8_t* p = Take(4);
  if (!p) return false;
  // Each byte is widened to unsigned before the shift, since a byte of 0x80 or more shifted by 24
  // would not fit a signed int.
  value = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
          static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
  return true;
}

bool ByteReader::ReadI32LE(int32_t& value) {
  uint32_t raw;
  if (!ReadU32LE(raw)) return false;
  value = static_cast<int32_t>(raw);
  return true;
}

bool ByteReader::ReadU16BE(uint16_t& value) {
  const uint8_t* p = Take(2);
  if (!p) return false;
  value = static_cast<uint16_t>(p[0] << 8 | p[1]);
  return true;
}

bool ByteReader::ReadU32BE(uint32_t& value) {
  const uint8_t* p = Take(4);
  if (!p) return false;
  value = static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
          static_cast<uint32_t>(p[2]) << 8 | static_cast<uint32_t>(p[3]);
  return true;
}

bool ByteReader::ReadBytes(std::span<uint8_t> dest) {
  const uint8_t* p = Take(dest.size());
  if (!p) return false;
  std::copy(p, p + dest.size(), dest.begin());
  return true;
}

bool ByteReader::ReadBytes(std::span<char> dest) {
  const uint8_t* p = Take(dest.size());
  if (!p) return false;
  for (size_t i = 0; i < dest.size(); ++i) dest[i] = static_cast<char>(p[i]);
  return true;
}

void WriteDrumRecord(std::vector<uint8_t>& out, const DrumRecord& drum) {
  PutBytes(out, std::span<const char>(drum.name));
  for (int row = 0; row < kDrumSettingCount; ++row) PutI16LE(out, DrumSetting(drum, row));
  PutI16LE(out, drum.rowLeft);
  PutI16LE(out, drum.rowTop);
  PutI16LE(out, drum.rowGridLeft);
  PutI16LE(out, drum.rowHeight);
  PutI16LE(out, drum.current);
}

bool ReadDrumRecord(ByteReader& in, DrumRecord& drum) {
  DrumRecord d;
  // The single results are ignored on purpose: a failure sticks in the reader, so the one Failed
  // check after the last field covers them all.
  in.ReadBytes(std::span<char>(d.name));
  for (int row = 0; row < kDrumSettingCount; ++row) in.ReadI16LE(DrumSetting(d, row));
  in.ReadI16LE(d.rowLeft);
  in.ReadI16LE(d.rowTop);
  in.ReadI16LE(d.rowGridLeft);
  in.ReadI16LE(d.rowHeight);
  in.ReadI16LE(d.current);
  if (in.Failed()) return false;
  // A stored name may fill the whole array, so its last byte is given up for the terminator.
  d.name.back() = 0;
  for (int row = 0; row < kDrumSettingCount; ++row) {
    if (row == kDrumReservedRow) continue;  // saved and loaded untouched
    const SettingRow& limits = kDrumSettings[row];
    DrumSetting(d, row) = std::clamp(DrumSetting(d, row), limits.minimum, limits.maximum);
  }
  drum = d;
  return true;
}

void WriteDrumKit(std::vector<uint8_t>& out, const DrumKit& kit) {
  PutBytes(out, std::span<const char>(kit.name));
  PutI16LE(out, kit.gridChoice);
  for (const DrumRecord& drum : kit.drums) WriteDrumRecord(out, drum);
}

bool ReadDrumKit(std::span<const uint8_t> image, DrumKit& kit) {
  // Only a minimum is required, and bytes after the kit block are ignored.
  if (image.size() < kDrumKitSize) return false;
  ByteReader in(image);
  DrumKit loaded;
  in.ReadBytes(std::span<char>(loaded.name));
  in.ReadI16LE(loaded.gridChoice);
  // A drum that fails to load leaves the reader failed, which the check after the loop catches
  // before the caller's kit is touched.
  for (DrumRecord& drum : loaded.drums) ReadDrumRecord(in, drum);
  if (in.Failed()) return false;
  loaded.name.back() = 0;
  // The key map is not part of the block. It is rebuilt once the drums hold their limited
  // settings.
  BuildDrumKeyMap(loaded);
  kit = loaded;
  return true;
}

}  // namespace tessera

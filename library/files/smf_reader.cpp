#include "files/smf_reader.h"

#include <algorithm>
#include <cstring>

namespace tessera {

void SmfCursor::SetLimit(size_t limit) {
  limit_ = std::clamp(limit, offset_, size_);
}

bool SmfCursor::Seek(size_t offset) {
  if (offset > limit_) return false;
  offset_ = offset;
  return true;
}

bool SmfCursor::PeekU8(uint8_t& value) const {
  if (Remaining() < 1) return false;
  value = data_[offset_];
  return true;
}

bool SmfCursor::ReadU16(uint16_t& value) {
  if (Remaining() < 2) return false;
  value = uint16_t((data_[offset_] << 8) | data_[offset_ + 1]);
  offset_ += 2;
  return true;
}

bool SmfCursor::ReadU32(uint32_t& value) {
  if (Remaining() < 4) return false;
  const uint8_t* p = data_ + offset_;
  value = (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
  offset_ += 4;
  return true;
}

bool SmfCursor::Skip(size_t n) {
  if (Remaining() < n) return false;
  offset_ += n;
  return true;
}

bool SmfCursor::Matches(const char (&tag)[5]) const {
  return Remaining() >= 4 && std::memcmp(data_ + offset_, tag, 4) == 0;
}

}  // namespace tessera

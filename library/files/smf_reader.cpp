/*
 * Moves the cursor, reads big-endian numbers and looks for tags and chunk headers. Everything
 * rests on offset_ <= limit_ <= size_, which keeps the unsigned subtractions from wrapping. The
 * lookups that take an offset do not move the cursor.
 */
#include "files/smf_reader.h"

#include <algorithm>
#include <cstring>

namespace tessera {

void SmfCursor::SetLimit(size_t limit) {
  // A limit behind the cursor is raised to it: at offset 20, a limit of 10 becomes 20 and nothing
  // remains to read.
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

bool SmfCursor::PeekBytes(size_t n, const uint8_t*& bytes) const {
  if (Remaining() < n) return false;
  bytes = data_ + offset_;
  return true;
}

bool SmfCursor::Matches(const char (&tag)[5]) const { return MatchesAt(offset_, tag); }

bool SmfCursor::MatchesAt(size_t offset, const char (&tag)[5]) const {
  return offset <= limit_ && limit_ - offset >= 4 && std::memcmp(data_ + offset, tag, 4) == 0;
}

bool SmfCursor::ChunkHeaderAt(size_t offset) const {
  if (offset > limit_ || limit_ - offset < 8) return false;
  const uint8_t* p = data_ + offset;
  for (int i = 0; i < 4; ++i)
    if (p[i] < 0x20 || p[i] > 0x7E) return false;
  uint32_t length = (uint32_t(p[4]) << 24) | (uint32_t(p[5]) << 16) | (uint32_t(p[6]) << 8) | p[7];
  // Subtracting avoids overflow with a huge length. With the limit at 100 and the header at 80, at
  // most 12 bytes may follow.
  return length <= limit_ - offset - 8;
}

size_t SmfCursor::Find(const char (&tag)[5], size_t from) const {
  // The result for "not found" is size_ even under a lower limit, so compare it with Size().
  if (from > limit_ || limit_ - from < 4) return size_;
  const uint8_t* begin = data_ + from;
  const uint8_t* end = data_ + limit_;
  const uint8_t* found = std::search(begin, end, tag, tag + 4);
  return found == end ? size_ : size_t(found - data_);
}

}  // namespace tessera

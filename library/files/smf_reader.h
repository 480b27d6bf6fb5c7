// A bounds-checked cursor over a Standard MIDI File image: big-endian
// numbers, variable-length quantities and chunk headers. Every read either
// succeeds within the current limit or fails and leaves the cursor where it
// was, so a damaged file can never be read past its end. The reads of every
// event are inline.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tessera {

class SmfCursor {
 public:
  SmfCursor(const uint8_t* data, size_t size) : data_(data), size_(size), limit_(size) {}

  size_t Offset() const { return offset_; }
  size_t Size() const { return size_; }
  size_t Limit() const { return limit_; }
  size_t Remaining() const { return limit_ - offset_; }
  size_t RemainingInFile() const { return size_ - offset_; }
  bool AtLimit() const { return offset_ >= limit_; }

  // Reads stop at `limit` (held within the image); the offset never passes it.
  void SetLimit(size_t limit);
  // False when `offset` lies beyond the limit.
  bool Seek(size_t offset);

  bool ReadU8(uint8_t& value) {
    if (Remaining() < 1) return false;
    value = data_[offset_++];
    return true;
  }
  bool PeekU8(uint8_t& value) const;
  bool ReadU16(uint16_t& value);
  bool ReadU32(uint32_t& value);
  // At most four bytes of seven bits, most significant first.
  enum class VarLen { Ok, End, TooLong };
  VarLen ReadVarLen(uint32_t& value) {
    uint32_t result = 0;
    size_t at = offset_;
    for (int i = 0; i < 4; ++i) {
      if (at >= limit_) return VarLen::End;
      uint8_t b = data_[at++];
      result = (result << 7) | (b & 0x7F);
      if (!(b & 0x80)) {
        value = result;
        offset_ = at;
        return VarLen::Ok;
      }
    }
    return VarLen::TooLong;
  }
  // Points `bytes` at the next n bytes and steps over them.
  bool ReadBytes(size_t n, const uint8_t*& bytes) {
    if (Remaining() < n) return false;
    bytes = data_ + offset_;
    offset_ += n;
    return true;
  }
  bool Skip(size_t n);
  // Points `bytes` at the next n bytes without moving.
  bool PeekBytes(size_t n, const uint8_t*& bytes) const;
  // Compares the next four bytes with `tag` without moving.
  bool Matches(const char (&tag)[5]) const;
  bool MatchesAt(size_t offset, const char (&tag)[5]) const;
  // Whether a chunk header stands at `offset`: four printable tag characters
  // and a length that ends within the image.
  bool ChunkHeaderAt(size_t offset) const;
  // The offset of the first `tag` at or after `from` within the limit, or
  // Size() when there is none.
  size_t Find(const char (&tag)[5], size_t from) const;

 private:
  const uint8_t* data_;
  size_t size_;
  size_t limit_;
  size_t offset_ = 0;
};

}  // namespace tessera

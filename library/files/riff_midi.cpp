#include "files/riff_midi.h"

#include <cstring>

namespace tessera {
namespace {

constexpr size_t kChunkHeader = 8;  // four-character id and little-endian size
constexpr size_t kFormHeader = 12;  // "RIFF", its size and the form type

uint32_t LittleU32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

bool IsId(const uint8_t* p, const char (&id)[5]) { return std::memcmp(p, id, 4) == 0; }

}  // namespace

RiffMidi UnwrapRiffMidi(const uint8_t* image, size_t size, const uint8_t*& inner,
                        size_t& innerSize) {
  if (!image || size < 4 || !IsId(image, "RIFF")) return RiffMidi::NotWrapped;
  if (size < kFormHeader || !IsId(image + 8, "RMID")) return RiffMidi::BadData;
  uint32_t formSize = LittleU32(image + 4);
  if (formSize < 4 || formSize > size - kChunkHeader) return RiffMidi::BadData;
  size_t end = kChunkHeader + size_t(formSize);
  // Chunks follow the form type, each padded to an even size; the last
  // one's pad byte may be missing.
  for (size_t at = kFormHeader; end - at >= kChunkHeader;) {
    const uint8_t* chunk = image + at;
    uint32_t length = LittleU32(chunk + 4);
    if (length > end - at - kChunkHeader) return RiffMidi::BadData;
    if (IsId(chunk, "data")) {
      inner = chunk + kChunkHeader;
      innerSize = length;
      return RiffMidi::Unwrapped;
    }
    size_t step = kChunkHeader + size_t(length) + (length & 1);
    if (step > end - at) break;
    at += step;
  }
  return RiffMidi::BadData;  // no "data" chunk
}

}  // namespace tessera

// The delta stream from which new patterns are built: each event is a delta
// time (0xF8 bytes worth 240 ticks each, then one byte 0..239), the status and
// its data; the stream ends with a delta and 0xFC. Note-offs and zero-velocity
// note-ons may appear; the conversion pairs them with their note-ons.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace tessera {

inline constexpr uint8_t kDeltaRun = 0xF8;
inline constexpr uint32_t kDeltaRunTicks = 240;

struct DeltaStream {
  std::vector<uint8_t> bytes;
};

// Writes a delta of `ticks`. A delta past the 24-bit time range is written as
// just past it, so the conversion rejects the stream instead of wrapping.
void AppendDelta(DeltaStream& stream, uint32_t ticks);
// Writes the status and its data bytes as given (for 0xF0: through the 0xF7).
void AppendMessage(DeltaStream& stream, uint8_t status, std::span<const uint8_t> data);
void AppendStreamEvent(DeltaStream& stream, uint32_t delta, uint8_t status,
                       std::span<const uint8_t> data);
// Ends the stream: the last delta and 0xFC.
void FinishDeltaStream(DeltaStream& stream, uint32_t delta);

// The room a conversion of `length` stream bytes may need: no stream event
// more than doubles (a one-byte delta becomes three time bytes, a note-on of
// four bytes an event of eight).
inline constexpr uint32_t ConvertedCapacity(uint32_t length) { return 2 * length + 8; }

// Converts a delta stream into pattern events (notes with lengths, ended by
// the end marker holding the stream's final time). Returns the size of the
// result, which replaces the contents of `out`, or -1 when memory is short or
// the stream is bad data (no 0xFC, data past its end, a time past 24 bits, a
// status that pattern memory cannot hold); `out` is untouched then.
// `unterminated` receives the number of notes that found no note-off.
// Each note-off ends the earliest note of its key and channel still sounding,
// as a scan forward from every note-on for its first free note-off would.
int32_t ConvertDeltaStream(const uint8_t* stream, uint32_t length, std::vector<uint8_t>& out,
                           int* unterminated);
// The same into the area at `out`, which must hold ConvertedCapacity(length)
// bytes (`capacity` says how many it holds; less is refused with -1), taking
// no pattern memory. On failure the bytes at `out` mean nothing.
int32_t ConvertDeltaStream(const uint8_t* stream, uint32_t length, uint8_t* out, uint32_t capacity,
                           int* unterminated);

}  // namespace tessera

// The stored form of the track and pattern records: 565 and 77 bytes,
// little-endian words, names verbatim. Addresses are never stored: a pattern's
// `events` is written as 0 and its `memHandle` as a marker (1 parent, 0 child,
// -1 free) that the loader replaces with a block of its own.
#pragma once

#include <cstdint>

#include "model/song.h"

namespace tessera {

inline constexpr uint32_t kTrackRecordSize = 565;
inline constexpr uint32_t kPatternRecordSize = 77;

inline constexpr int16_t kStoredParent = 1;
inline constexpr int16_t kStoredChild = 0;
inline constexpr int16_t kStoredFree = -1;

// The marker written for a pattern's memHandle.
int16_t StoredMemHandle(const PatternRecord& pattern);

// Write exactly kTrackRecordSize / kPatternRecordSize bytes at `out`.
void PutTrackRecord(const TrackRecord& track, uint8_t* out);
void PutPatternRecord(const PatternRecord& pattern, uint8_t* out);

// Read a record from exactly kTrackRecordSize / kPatternRecordSize bytes.
// The pattern's `events` comes back as nullptr and its `memHandle` as the
// stored marker; nothing is checked or clamped here.
TrackRecord GetTrackRecord(const uint8_t* in);
PatternRecord GetPatternRecord(const uint8_t* in);

}  // namespace tessera

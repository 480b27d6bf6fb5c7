// The stored form of the track and pattern records: 565 and 77 bytes,
// little-endian words, names verbatim. Addresses are never stored: a pattern's
// `events` is written as 0 and its `memHandle` as a marker (1 parent, 0 child,
// -1 free) that the loader replaces with a block of its own.
#pragma once

#include <cstdint>
#include <vector>

#include "files/record_layout.h"
#include "model/song.h"

namespace tessera {

inline constexpr size_t kTrackRecordSize = 565;
inline constexpr size_t kPatternRecordSize = 77;

inline constexpr int16_t kStoredParent = 1;
inline constexpr int16_t kStoredChild = 0;
inline constexpr int16_t kStoredFree = -1;

// The marker written for a pattern's memHandle.
int16_t StoredMemHandle(const PatternRecord& pattern);

// Append exactly kTrackRecordSize / kPatternRecordSize bytes.
void WriteTrackRecord(std::vector<uint8_t>& out, const TrackRecord& track);
void WritePatternRecord(std::vector<uint8_t>& out, const PatternRecord& pattern);

// Read one record; on a short image return false and leave the record alone.
// The values come back as stored: the pattern's `events` as nullptr and its
// `memHandle` as the stored marker. Checking and limiting is the loader's.
bool ReadTrackRecord(ByteReader& in, TrackRecord& track);
bool ReadPatternRecord(ByteReader& in, PatternRecord& pattern);

}  // namespace tessera

// The conductor map's operations: the time-signature and key tables, bar
// lengths, a new song's conductor, and the three lists' splitting from and
// packing into song-file entries, sorting and selection. The tick
// conversions and the timebase scaling live beside it and are included here.
#pragma once

#include <cstdint>
#include <string>

#include "model/conductor_map.h"
#include "model/musical_time.h"
#include "model/timebase_scaling.h"

namespace tessera {

struct Song;

inline constexpr int kDefaultTimeSig = 3;  // 4/4
inline constexpr int kPackedEntrySize = 6;
inline constexpr uint16_t kPackedTimeSigBit = 0x8000;
inline constexpr uint16_t kPackedKeySigBit = 0x4000;

struct TimeSignature {
  int numerator;
  int denominator;
};
// Index 0..44 -> 2/2, 2/4..15/4, 1/8..15/8, 1/16..15/16; any other index
// reads as 4/4 so that a damaged value never reaches past the table.
TimeSignature TimeSigTable(int index);
std::string TimeSigText(int index);  // "4/4"
// Key index 0..14 -> "C", "G", ... "Cb"; "" for any other index.
const char* KeyName(int index);

void RebuildBarLengths(Song& song);
// The bar length of a signature at the song's timebase (4/4's for an index
// outside the table).
int32_t BarLengthOf(const Song& song, int timeSig);

// A new song's conductor: single entries (0, 120), (0, 4/4), (0, C), the
// song's tempo, time signature and key to match, selections cleared, the
// conductor on only when its window is open; also rebuilds the bar lengths.
void ResetConductor(Song& song);

// Entry counts (entries before the end marker, at most capacity).
int ConductorCount(const ConductorList& list);

// Splits `count` packed 6-byte song-file entries (32-bit big-endian time,
// 16-bit big-endian word) into the three lists, replacing their contents.
// Entries beyond a list's capacity, and entries whose time is negative or
// not below the end marker, are dropped; an empty list gets the song's value.
void SplitConductorEntries(Song& song, const uint8_t* packed, int count);

// The number of packed entries the three lists make.
int PackedConductorCount(const Song& song);
// Writes the three lists as one time-ordered sequence of packed entries (at
// equal times tempo first, then time signatures, then keys), at most
// `maxEntries` of them; returns the number written.
int PackConductorEntries(const Song& song, uint8_t* out, int maxEntries);

void SortConductorList(Song& song, ConductorListId list);
void RebuildSelectedIndices(ConductorList& list);

}  // namespace tessera

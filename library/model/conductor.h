// Musical time and the conductor map's operations: bar lengths, conversions
// between ticks and bar:beat:tick, the conductor lists, and timebase scaling.
#pragma once

#include <cstdint>
#include <string>

#include "model/conductor_map.h"

namespace tessera {

struct Song;

struct TimeSignature {
  int numerator;
  int denominator;
};
// Index 0..44 -> 2/2, 2/4..15/4, 1/8..15/8, 1/16..15/16.
TimeSignature TimeSigTable(int index);
std::string TimeSigText(int index);  // "4/4"
// Key index 0..14 -> "C", "G", ... "Cb".
const char* KeyName(int index);

void RebuildBarLengths(Song& song);
// A new song's conductor: single entries (0, 120), (0, 4/4), (0, C), the
// song's tempo, time signature and key to match, selections cleared, the
// conductor on only when its window is open; also rebuilds the bar lengths.
void ResetConductor(Song& song);

struct BarBeatTick {
  int32_t bar = 1;   // 1-based
  int32_t beat = 1;  // 1-based
  int32_t tick = 0;  // 0-based within the beat
  int32_t beatIndex = 0;  // 0-based beat within the bar
};
BarBeatTick TicksToBarBeatTick(const Song& song, int32_t ticks);
int32_t TicksToBeatNumber(const Song& song, int32_t ticks);

struct BarStart {
  int32_t tick = 0;
  int numerator = 4;
  int32_t beatLength = 0;
  int32_t barLength = 0;
  int timeSig = 3;
  int nextEntry = 1;
};
BarStart BarToTicks(const Song& song, int32_t bar);
BarStart BarStartOf(const Song& song, int32_t ticks);

// Entry counts (entries before the end marker).
int ConductorCount(const ConductorList& list);

// Splits packed 6-byte song-file entries (32-bit big-endian time, 16-bit
// big-endian word) into the three lists; an empty list gets the song's value.
void SplitConductorEntries(Song& song, const uint8_t* packed, int count);
void SortConductorList(Song& song, ConductorListId list);
void RebuildSelectedIndices(ConductorList& list);

// mode 0: event times and note lengths; mode 2: also start/end of the
// pattern and its children. Returns false (changing nothing) when a result
// would not fit its field.
bool ScalePatternTiming(Song& song, int16_t pattern, int32_t numerator, int32_t denominator,
                        int mode, int32_t anchor = 0);
// Rescales the whole song from the old timebase to the new one; refuses with
// a message, changing nothing, when a scaled value would overflow its field.
bool RescaleSongToTimebase(Song& song, int16_t newTimebase, int16_t oldTimebase);

}  // namespace tessera

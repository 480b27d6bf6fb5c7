// Conversions between absolute ticks and bars, beats and ticks. With the
// conductor on they follow the time-signature list, otherwise the song's one
// time signature. They walk bar by bar (or beat by beat) from the song start.
#pragma once

#include <cstdint>

namespace tessera {

struct Song;

struct BarBeatTick {
  int32_t bar = 1;        // 1-based
  int32_t beat = 1;       // 1-based
  int32_t tick = 0;       // 0-based within the beat
  int32_t beatIndex = 0;  // 0-based beat within the bar
};
// A time-signature entry takes effect at the first bar line at or after its
// time. Negative ticks read as 0.
BarBeatTick TicksToBarBeatTick(const Song& song, int32_t ticks);
// The 1-based number of the beat holding the tick, counted from the song start.
int32_t TicksToBeatNumber(const Song& song, int32_t ticks);

struct BarStart {
  int32_t tick = 0;
  int numerator = 4;
  int32_t beatLength = 0;
  int32_t barLength = 0;
  int timeSig = 3;
  int nextEntry = 1;  // the next time-signature entry not yet in force
};
// The start of a 1-based bar (bars before 1 read as bar 1) with what is in
// force in it; every entry at or before a bar line applies at that line.
BarStart BarToTicks(const Song& song, int32_t bar);
BarStart BarStartOf(const Song& song, int32_t ticks);

// What the position displays show.
struct PositionDisplay {
  int32_t bar = 1;
  int32_t beat = 1;
  int32_t tick = 0;
};
void SongPositionToDisplay(const Song& song, int32_t songPosition, PositionDisplay& display);

}  // namespace tessera

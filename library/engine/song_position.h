// The player's song position: the tick count, bar, beat and tick in beat,
// the time signature in force, and the indexes of the next tempo and
// time-signature entries, found from the conductor lists (or the song's one
// tempo and signature when the conductor is off).
#pragma once

#include <cstdint>

namespace tessera {
struct Song;
}

namespace tessera::engine {

struct PositionState {
  int32_t songPosition = 0;
  int32_t tickInBeat = 0;
  int32_t beatInBar = 1;
  int32_t bar = 1;
  int32_t ticksPerBeat = 192;
  int32_t beatsPerBar = 4;
  int32_t denominator = 4;
  int32_t ticksPerBar = 768;
  int32_t beatTwelfth = 16;
  int16_t timeSig = 3;
  bool firstTick = false;
  int nextTempoEntry = 1;
  int nextTimeSigEntry = 1;
};

struct ConductorState {
  int32_t tempo = 120;
  int16_t timeSig = 3;
  int nextTempoEntry = 1;  // the first entry after the position, at least 1
  int nextTimeSigEntry = 1;
};

// The tempo and signature in force at a tick.
ConductorState FindConductorState(const Song& song, int32_t position);
// The last tempo among the entries at tick 0 (the song's tempo when the
// conductor is off).
int32_t TempoAtSongStart(const Song& song);

// Sets beats per bar, denominator, ticks per bar and ticks per beat.
void ApplyTimeSignature(PositionState& pos, const Song& song, int timeSig);
// Bar, beat in bar and tick in beat of the position, walking the bars from
// tick 0, each lasting the bar of the signature in force at its start.
void ComputeBarBeatTick(PositionState& pos, const Song& song, int32_t position);

}  // namespace tessera::engine

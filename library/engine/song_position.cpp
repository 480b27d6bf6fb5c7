/*
 * Works out the tempo, time signature and bar, beat and tick at a song position, from the
 * conductor lists when the conductor is on and from the song settings otherwise. The scheduler
 * calls it after a jump, then steps on from the entry indexes returned.
 */
#include "engine/song_position.h"

#include <algorithm>

#include "model/conductor.h"
#include "model/song.h"

namespace tessera::engine {
namespace {

// The entry in force at `position` (entry 0 from the song start) and the
// index of the first entry after it, at least 1.
void EntryAt(const ConductorList& list, int32_t position, int16_t& value, int& next) {
  // The count is at least 1, so an empty list still gives entry 0's value and next 1. With times
  // 0, 384 and 768, position 384 gives entry 1 and next 2.
  int count = std::max(ConductorCount(list), 1);
  int i = 1;
  while (i < count && list.times[size_t(i)] <= position) ++i;
  value = list.values[size_t(i - 1)];
  next = i;
}

int16_t ValidTimeSig(int16_t index) { return index >= 0 && index < kTimeSigCount ? index : 3; }

}  // namespace

ConductorState FindConductorState(const Song& song, int32_t position) {
  ConductorState state;
  if (!song.conductor.conductorOn) {
    state.tempo = song.settings.tempo;
    state.timeSig = ValidTimeSig(song.settings.timeSig);
    return state;
  }
  int16_t tempo = 0;
  int16_t timeSig = 0;
  EntryAt(song.conductor.tempo, position, tempo, state.nextTempoEntry);
  EntryAt(song.conductor.timeSig, position, timeSig, state.nextTimeSigEntry);
  state.tempo = tempo;
  state.timeSig = ValidTimeSig(timeSig);
  return state;
}

int32_t TempoAtSongStart(const Song& song) {
  if (!song.conductor.conductorOn) return song.settings.tempo;
  int16_t tempo = 0;
  int next = 1;
  EntryAt(song.conductor.tempo, 0, tempo, next);
  return tempo;
}

void ApplyTimeSignature(PositionState& pos, const Song& song, int timeSig) {
  TimeSignature sig = TimeSigTable(timeSig);
  pos.timeSig = ValidTimeSig(int16_t(timeSig));
  pos.beatsPerBar = std::max(sig.numerator, 1);
  pos.denominator = sig.denominator;
  pos.ticksPerBar = std::max(BarLengthOf(song, timeSig), 1);
  // The floors of 1 keep the divisions valid and a beat at least one tick long.
  pos.ticksPerBeat = std::max(pos.ticksPerBar / pos.beatsPerBar, 1);
  pos.beatTwelfth = pos.ticksPerBeat / 12;
}

void ComputeBarBeatTick(PositionState& pos, const Song& song, int32_t position) {
  position = std::max(position, 0);
  int32_t barStart = 0;
  int32_t bar = 1;
  int timeSig = ValidTimeSig(song.settings.timeSig);
  int32_t barLength = std::max(BarLengthOf(song, timeSig), 1);
  if (song.conductor.conductorOn) {
    const ConductorList& list = song.conductor.timeSig;
    int count = std::max(ConductorCount(list), 1);
    int next = 1;
    timeSig = ValidTimeSig(list.values[0]);
    // A change inside a bar waits for the next bar line. With 384-tick bars, a change at 400 to
    // 288-tick bars of three beats, and position 1000: two bars pass, bar 3 starts at 768 with the
    // new length, and the 232 ticks left give beat 3, tick 40. The loop ends when no whole bar is
    // left.
    for (;;) {
      while (next < count && list.times[size_t(next)] <= barStart)
        timeSig = ValidTimeSig(list.values[size_t(next++)]);
      barLength = std::max(BarLengthOf(song, timeSig), 1);
      // Whole bars up to the position's bar or to the next change's bar line.
      int32_t bars = (position - barStart) / barLength;
      if (next < count) {
        int32_t toChange = list.times[size_t(next)] - barStart;
        bars = std::min(bars, (toChange + barLength - 1) / barLength);
      }
      if (bars <= 0) break;
      bar += bars;
      barStart += bars * barLength;
    }
  } else {
    bar += position / barLength;
    barStart = (position / barLength) * barLength;
  }
  TimeSignature sig = TimeSigTable(timeSig);
  int32_t numerator = std::max(sig.numerator, 1);
  int32_t beatLength = std::max(barLength / numerator, 1);
  int32_t inBar = position - barStart;
  pos.bar = bar;
  // The remainder keeps the beat within the numerator when a bar does not divide evenly.
  pos.beatInBar = (inBar / beatLength) % numerator + 1;
  pos.tickInBeat = inBar % beatLength;
}

}  // namespace tessera::engine

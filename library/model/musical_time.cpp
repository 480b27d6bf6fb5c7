/*
 * Converts between ticks and bars or beats by adding up lengths from the song start. Each walk
 * holds the signature in force as a Sig and the index of the next list entry, and switches when
 * the running sum reaches that entry's time. Sums are 64-bit and saturate only when stored in the
 * 32-bit results. BarStartOf chains two walks, ticks to bar and bar to ticks.
 */
#include "model/musical_time.h"

#include <algorithm>
#include <limits>

#include "model/conductor.h"
#include "model/song.h"

namespace tessera {
namespace {

// Lengths in ticks. SigOf keeps beat at 1 or more, so the walks advance and the divisions are
// valid.
struct Sig {
  int index;
  int64_t numerator;
  int64_t bar;
  int64_t beat;
};

Sig SigOf(const Song& song, int index) {
  TimeSignature ts = TimeSigTable(index);
  int64_t bar = BarLengthOf(song, index);
  // A timebase too small for the table would give empty beats and endless walks.
  if (bar < ts.numerator) bar = ts.numerator;
  return {index, ts.numerator, bar, bar / ts.numerator};
}

// True for a real entry: inside the list's arrays and before its end marker.
bool HasEntry(const ConductorList& list, int i) {
  return i >= 0 && i < list.capacity && list.times[i] != kConductorEnd;
}

// With the conductor on, entry 0 is the starting signature, which is why the walks look for
// changes from entry 1.
int StartSig(const Song& song) {
  return song.conductor.conductorOn ? song.conductor.timeSig.values[0] : song.settings.timeSig;
}

int32_t Saturate(int64_t v) {
  return int32_t(std::min<int64_t>(v, std::numeric_limits<int32_t>::max()));
}

}  // namespace

BarBeatTick TicksToBarBeatTick(const Song& song, int32_t ticks) {
  const ConductorList& list = song.conductor.timeSig;
  bool on = song.conductor.conductorOn;
  int64_t t = std::max<int32_t>(ticks, 0);
  Sig s = SigOf(song, StartSig(song));
  int next = 1;
  int64_t bar = 1, sum = 0;
  for (;;) {
    // The sum is now the end of the current bar.
    sum += s.bar;
    if (t < sum) break;
    // One entry per bar line at most.
    if (on && HasEntry(list, next) && sum >= list.times[next]) {
      s = SigOf(song, list.values[next]);
      ++next;
    }
    ++bar;
    // A tick exactly on a bar line stops with the sum already at that bar's start, so nothing is
    // subtracted below.
    if (t == sum) break;
  }
  if (t < sum) sum -= s.bar;
  // With 4 beats of 96 ticks, tick 500 lies 116 past the bar start at 384: index 1, beat 2, tick
  // 20.
  int64_t k = (t - sum) / s.beat;
  BarBeatTick r;
  r.bar = Saturate(bar);
  r.beat = int32_t(k % s.numerator + 1);
  r.tick = int32_t((t - sum) % s.beat);
  r.beatIndex = int32_t(k);
  return r;
}

int32_t TicksToBeatNumber(const Song& song, int32_t ticks) {
  const ConductorList& list = song.conductor.timeSig;
  bool on = song.conductor.conductorOn;
  int64_t t = std::max<int32_t>(ticks, 0);
  Sig s = SigOf(song, StartSig(song));
  int next = 1;
  int64_t beat = 1, sum = 0;
  for (;;) {
    sum += s.beat;
    if (t < sum) break;
    // Here a change can take effect at any beat line, not just a bar line.
    if (on && HasEntry(list, next) && sum >= list.times[next]) {
      s = SigOf(song, list.values[next]);
      ++next;
    }
    ++beat;
  }
  return Saturate(beat);
}

BarStart BarToTicks(const Song& song, int32_t bar) {
  const ConductorList& list = song.conductor.timeSig;
  bool on = song.conductor.conductorOn;
  int first = 0;
  int next = 1;
  if (on) {
    // The last of the entries at time 0 is the one in force at the start.
    while (HasEntry(list, first + 1) && list.times[first + 1] == 0) ++first;
    next = first + 1;
  }
  Sig s = SigOf(song, on ? list.values[first] : song.settings.timeSig);
  int64_t sum = 0;
  // Stopping once the sum passes the 32-bit range keeps a huge bar number from walking on
  // needlessly.
  for (int64_t b = 2; b <= bar && sum <= std::numeric_limits<int32_t>::max(); ++b) {
    sum += s.bar;
    while (on && HasEntry(list, next) && list.times[next] <= sum) {
      s = SigOf(song, list.values[next]);
      ++next;
    }
  }
  BarStart r;
  r.tick = Saturate(sum);
  r.numerator = int(s.numerator);
  r.beatLength = int32_t(s.beat);
  r.barLength = int32_t(s.bar);
  r.timeSig = s.index;
  r.nextEntry = next;
  return r;
}

BarStart BarStartOf(const Song& song, int32_t ticks) {
  return BarToTicks(song, TicksToBarBeatTick(song, ticks).bar);
}

void SongPositionToDisplay(const Song& song, int32_t songPosition, PositionDisplay& display) {
  BarBeatTick bbt = TicksToBarBeatTick(song, songPosition);
  display.bar = bbt.bar;
  display.beat = bbt.beat;
  display.tick = bbt.tick;
}

}  // namespace tessera

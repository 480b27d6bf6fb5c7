/*
 * Keeps two running sums, one for ticks and one for quarter frames. A start function sets the
 * length and clears the sum; each later call adds one length and returns the whole milliseconds
 * not yet handed out. Those are only returned, not added to a budget here.
 */
#include "engine/tick_timing.h"

#include <algorithm>

namespace tessera::engine {

int64_t MsPerTick(int32_t tempo, int32_t timebase) {
  int64_t t = std::max<int32_t>(tempo, 1);
  int64_t b = std::max<int32_t>(timebase, 1);
  // 30000 x 65536 is a minute's 60000 ms in fixed point. Tempo 120 at timebase 192 gives 85333,
  // about 2.604 ms.
  return std::max<int64_t>((int64_t(30000) * 65536 / t + b / 2) / b, 1);
}

int64_t MsPerQuarterFrame(int32_t frameRate100) {
  if (frameRate100 < 2400 || frameRate100 > 3000) frameRate100 = 2500;
  return int64_t(819200000) / frameRate100;
}

void ComputeTickTiming(TickTiming& timing) {
  timing.msPerTick = MsPerTick(timing.tempo, timing.timebase);
  // Bit 14 is half a millisecond, so 85333 rounds to 2 + 1 = 3.
  int64_t rounded = (timing.msPerTick >> kFixedShift) + ((timing.msPerTick >> 14) & 1);
  timing.tickBudget = int32_t(std::max<int64_t>(timing.periodMs, rounded));
  timing.tickAccumulator = 0;
  timing.tickMs = 0;
  timing.tempoProduct = timing.tempo * timing.timebase;
  timing.ticksPerClock = std::max(timing.timebase / 24, 1);
}

void ChangeTickLength(TickTiming& timing) {
  timing.msPerTick = MsPerTick(timing.tempo, timing.timebase);
  timing.tempoProduct = timing.tempo * timing.timebase;
  timing.ticksPerClock = std::max(timing.timebase / 24, 1);
}

int32_t NextTickIncrement(TickTiming& timing) {
  timing.tickAccumulator += timing.msPerTick;
  // Rounding the sum, not each tick, keeps the error bounded: ticks of 85333 gain 3, 2, then 3 ms.
  int64_t increment = ((timing.tickAccumulator + 0x4000) >> kFixedShift) - timing.tickMs;
  timing.tickMs += increment;
  return int32_t(increment);
}

int64_t TickFractionMicros(const TickTiming& timing) {
  int64_t fraction = timing.tickAccumulator - (timing.tickMs << kFixedShift);
  return fraction * 1000 / kFixedOneMs;
}

int32_t TicksToNextClock(int32_t timebase, int32_t index) {
  int64_t tb = std::max(timebase, 1);
  int64_t i = ((index % 24) + 24) % 24;
  // Rounded up, so timebase 224 puts clocks at ticks 0, 10, 19 and 28, with gaps of 10, 9 and 9.
  auto ceilPart = [&](int64_t k) { return (k * tb + 23) / 24; };
  return int32_t(std::max<int64_t>(ceilPart(i + 1) - ceilPart(i), 1));
}

void ReloadClockDivider(TickTiming& timing) {
  timing.clockDivider = TicksToNextClock(timing.timebase, timing.clockIndex);
  timing.clockIndex = (timing.clockIndex + 1) % 24;
}

void StartFrameClock(TickTiming& timing, int32_t frameRate100) {
  timing.msPerQuarterFrame = MsPerQuarterFrame(frameRate100);
  timing.frameBudget = timing.periodMs;
  timing.frameAccumulator = 0;
  timing.frameMs = 0;
  timing.quarterFramePiece = 0;
}

int32_t NextQuarterFrameIncrement(TickTiming& timing) {
  timing.frameAccumulator += timing.msPerQuarterFrame;
  // At 30 fps the increments run 8, 9, then 8 ms.
  int64_t increment = ((timing.frameAccumulator + 0x4000) >> kFixedShift) - timing.frameMs;
  timing.frameMs += increment;
  return int32_t(increment);
}

}  // namespace tessera::engine

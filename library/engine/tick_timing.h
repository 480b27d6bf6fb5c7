// The scheduler's time arithmetic: milliseconds per tick and per time code
// quarter frame in 17.15 fixed point, and the two budgets that are refilled
// by whole milliseconds taken from 64-bit fixed-point sums, so that rounding
// never accumulates however long the song plays.
#pragma once

#include <cstdint>

namespace tessera::engine {

inline constexpr int kFixedShift = 15;
inline constexpr int64_t kFixedOneMs = int64_t(1) << kFixedShift;  // 32768

struct TickTiming {
  int32_t periodMs = 10;     // P
  int32_t resolutionMs = 5;  // R
  int32_t halfPeriod = 5;
  int32_t tempo = 120;
  int32_t tempo100 = 12000;
  int32_t timebase = 192;

  int64_t msPerTick = 0;        // fixed ms
  int32_t tickBudget = 0;       // ms until the next tick is due, relative to now
  int64_t tickAccumulator = 0;  // fixed ms handed out since play started
  int64_t tickMs = 0;           // whole ms of it given to the budget
  int32_t tempoProduct = 0;
  int32_t ticksPerClock = 8;
  int32_t clockDivider = 1;
  int32_t clockIndex = 0;  // which of the 24 clocks of a quarter note is next

  int64_t msPerQuarterFrame = 0;  // fixed ms
  int32_t frameBudget = 0;
  int64_t frameAccumulator = 0;
  int64_t frameMs = 0;
  int32_t quarterFramePiece = 0;
};

// (30000 x 65536 / tempo + timebase / 2) / timebase, each an integer
// division; a damaged tempo or timebase below 1 counts as 1.
int64_t MsPerTick(int32_t tempo, int32_t timebase);
// 819200000 / rate x 100; a rate outside 2400..3000 counts as 25 fps.
int64_t MsPerQuarterFrame(int32_t frameRate100);

// Recomputes ms per tick, restarts the tick budget at the larger of P and
// the rounded tick length, and clears the accumulator; also the tempo
// product and ticks per clock. For play start and relocate only.
void ComputeTickTiming(TickTiming& timing);
// A tempo change while the ticks run: only the length of the ticks that
// follow changes. The budget keeps the time already counted toward the next
// tick and the accumulator its fraction of a millisecond, so that a song with
// many tempo changes loses no time at each of them.
void ChangeTickLength(TickTiming& timing);
// Adds one tick's length to the accumulator and returns the whole ms that
// the budget gains: ((accumulator + 0x4000) >> 15) - tick ms.
int32_t NextTickIncrement(TickTiming& timing);
// The exact due time of the tick being processed minus the whole ms the
// budget counts, in microseconds (within half a millisecond).
int64_t TickFractionMicros(const TickTiming& timing);

// The ticks from clock `index` of a quarter note (0..23) to the next:
// ceil((index + 1) x timebase / 24) - ceil(index x timebase / 24). A clock
// falls wherever 24 x ticks crosses a multiple of the timebase, so a
// timebase that 24 does not divide (224) still gives 24 clocks per quarter.
int32_t TicksToNextClock(int32_t timebase, int32_t index);
// Reloads the clock divider after a clock was due and moves to the next clock.
void ReloadClockDivider(TickTiming& timing);

// Starts the quarter-frame clock: its budget begins one period ahead, so the
// frame ms track the time the periods have covered.
void StartFrameClock(TickTiming& timing, int32_t frameRate100);
int32_t NextQuarterFrameIncrement(TickTiming& timing);

}  // namespace tessera::engine

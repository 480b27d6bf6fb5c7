// MIDI clock: the clock slave that follows an external master. Each incoming clock byte first
// plays the ticks still due from the previous clock and then spreads the
// next clock's ticks with a one-shot timer, at the master's tempo as the
// last two clocks' time stamps measure it (the song's tempo until two have
// come). Every tick carries its due time: the clock's own time stamp, and
// from it a tick's length for each tick spread, so that backends that place
// messages play the follower's ticks on the master's time line, whatever
// the callbacks' jitter. Clocks are counted with the same error-diffusing
// divider the sender uses, so every timebase gets exactly 24 clocks per
// quarter note.
#pragma once

#include <cstdint>

namespace tessera::engine {

struct Sync;

inline constexpr uint8_t kMidiClock = 0xF8;
inline constexpr uint8_t kMidiStart = 0xFA;
inline constexpr uint8_t kMidiContinue = 0xFB;
inline constexpr uint8_t kMidiStop = 0xFC;
inline constexpr uint8_t kSongPositionPointer = 0xF2;
inline constexpr int32_t kMaxSongPositionCount = 16383;  // 14 bits of sixteenths

struct ClockSlave {
  int32_t remaining = 0;   // ticks of the current clock still to play
  int32_t clockIndex = 0;  // which clock of the quarter note comes next
  uint32_t oneShot = 0;    // the armed one-shot timer, 0 when none
  uint32_t delayMs = 1;
  bool resolutionHeld = false;   // BeginPeriod was asked at the external start
  int64_t lastClockMicros = -1;  // the last clock's time stamp, -1: none since the start
  int32_t lastClockTicks = 0;    // the ticks from the last clock to this one
  int64_t tickMicros = 0;        // a tick's length at the master's tempo
  int64_t nextTickMicros = 0;    // when the next tick spread is due
};

// A sixteenth note: timebase / 4 (six clocks).
int32_t SixteenthTicks(int32_t timebase);
// The tick of a received Song Position Pointer: sixteenths x timebase / 4.
int32_t SongPositionTicks(uint8_t low, uint8_t high, int32_t timebase);
// The one-shot's spacing at a tempo: ((96000000 / (tempo x 100)) / timebase
// + 8) / 16 ms, at least the timer resolution and at least 1.
uint32_t ClockSpreadDelayMs(int32_t tempo, int32_t timebase, int32_t resolutionMs);
// A tick's length from two clocks' time stamps `ticks` ticks apart; 0 when
// they cannot be a master's clocks (not increasing, or a second or more apart).
int64_t MeasuredTickMicros(int64_t previousMicros, int64_t clockMicros, int32_t ticks);

// The slave's handlers, called from the input callback with the lock held.
void ClockSlaveStart(Sync& sync, bool fromStart);            // Start (true) or Continue
void ClockSlaveClock(Sync& sync, int64_t clockMicros = -1);  // -1: now
void ClockSlaveStop(Sync& sync);
void ClockSlaveSongPosition(Sync& sync, uint8_t low, uint8_t high);
// Cancels the one-shot and lets the timer resolution go.
void ClockSlaveHalt(Sync& sync);

// The one-shot timer's callback (context: the Sync).
void ClockSpreadCallback(void* context, uint32_t timerId);

}  // namespace tessera::engine

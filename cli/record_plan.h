// The decisions of `record` as plain functions: how far recording has
// gone, when it stops, and the messages a test plays into the virtual input.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "play_options.h"

namespace tessera::cli {

// The ticks recorded between two positions read one update apart; in cycle
// recording a jump back to the left locator counts the rest of the pass.
int64_t TicksRecorded(int32_t before, int32_t after, bool cycle, int32_t left, int32_t right);

enum class RecordStop { None, BarsDone, PunchedOut, Interrupted, TransportStopped };
const char* RecordStopText(RecordStop reason);
// An interrupt wins; then the transport stopping by itself (a full record
// buffer); then the punch out at the right locator; then the bars asked for
// (limit 0: none), done once the song holds before the tick that would
// reach them.
RecordStop CheckRecordStop(int64_t recordedTicks, int64_t limitTicks, bool heldAtLimit,
                           bool punchedOut, bool transportStopped, bool interrupted);

// An injected message's tick counts from the song's start; a negative one
// lies that far before the record start, in the count-in.
struct InjectedMessage {
  int32_t tick = 0;
  uint32_t packed = 0;
};
// The lines of an inject file, in order of tick; an error names the first
// line refused.
Parsed<std::vector<InjectedMessage>> ParseInjectLines(const std::string& text);
// The tick the injected messages are due against: the song position, or
// while the count-in runs the count-in tick last played, counted back from
// the record start (the count-in's last tick is the one before it).
int64_t InjectPosition(int32_t songPosition, bool countingIn, int32_t countInTicksLeft);

// When an injected message is played on the engine clock: as by a player on
// the beat, when its tick is heard, that is the tick's due time (counted
// from the due time of the song position's tick, `positionMicros`, at the
// tick length `msPerTick` in 17.15 fixed ms) plus the output's latency. The
// message is handed over later, after the period that reached its tick, as
// a backend hands over what it received; the recorder places it by this
// time. -1 (now) when no tick has been due yet, as in the count-in.
int64_t InjectedPlayedMicros(int64_t tick, int32_t songPosition, int64_t positionMicros,
                             int64_t msPerTick, int64_t latencyMicros);

// Recording for a number of ticks (--bars): the tick that would reach it is
// held instead of played, as `play --to` holds before its stop.
struct RecordLimit {
  int64_t limitTicks = 0;         // 0: no limit
  int64_t recordedTicks = 0;      // the ticks the song moved on while recording
  std::atomic<bool> held{false};  // read by the user-interface side
};
// Real-time side, before each tick (after the count-in took its own): true
// when the tick is held. Only a tick that moves the song while recording
// counts; the first one plays the record start where it stands.
bool HoldAtRecordLimit(RecordLimit& limit, bool recording, bool firstTick);

}  // namespace tessera::cli

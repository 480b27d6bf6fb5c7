// The decisions of `record` as plain functions: how far recording has
// gone, when it stops, and the messages a test plays into the virtual input.
#pragma once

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
// (limit 0: none).
RecordStop CheckRecordStop(int64_t recordedTicks, int64_t limitTicks, bool punchedOut,
                           bool transportStopped, bool interrupted);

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

}  // namespace tessera::cli

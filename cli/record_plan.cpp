/*
 * Works out the progress, the end and the test input of a recording from plain numbers.
 * HoldAtRecordLimit counts ticks before they play, TicksRecorded measures the same progress from
 * positions read afterwards, and CheckRecordStop weighs both against the other reasons to stop.
 * For injected input, ParseInjectLines gives sorted messages, InjectPosition the tick they are due
 * against, and InjectedPlayedMicros the time stamp of each. The one state that lasts between calls
 * is the caller's RecordLimit.
 */
#include "record_plan.h"

#include <algorithm>
#include <charconv>
#include <sstream>

#include "engine/host/midi.h"

namespace tessera::cli {

// In a cycle from 0 to 1920, going from 1900 to 100 gives 20 + 100 = 120 ticks. Two positions can
// show only one jump, so they must be read more often than a pass lasts.
int64_t TicksRecorded(int32_t before, int32_t after, bool cycle, int32_t left, int32_t right) {
  if (after >= before) return after - before;
  if (!cycle || left >= right) return 0;  // a relocation, not recording time
  return int64_t(std::max(0, right - before)) + std::max(0, after - left);
}

const char* RecordStopText(RecordStop reason) {
  switch (reason) {
    case RecordStop::None:
      return "recording";
    case RecordStop::BarsDone:
      return "the bars asked for were recorded";
    case RecordStop::PunchedOut:
      return "punched out at the right locator";
    case RecordStop::Interrupted:
      return "interrupted";
    case RecordStop::TransportStopped:
      return "the transport stopped (record buffer full)";
  }
  return "?";
}

RecordStop CheckRecordStop(int64_t recordedTicks, int64_t limitTicks, bool heldAtLimit,
                           bool punchedOut, bool transportStopped, bool interrupted) {
  if (interrupted) return RecordStop::Interrupted;
  if (transportStopped) return RecordStop::TransportStopped;
  if (punchedOut) return RecordStop::PunchedOut;
  // The held tick never plays, so the measured ticks may stay one short of the limit; the hold
  // itself has to count as done.
  if (limitTicks > 0 && (heldAtLimit || recordedTicks >= limitTicks)) return RecordStop::BarsDone;
  return RecordStop::None;
}

Parsed<std::vector<InjectedMessage>> ParseInjectLines(const std::string& text) {
  Parsed<std::vector<InjectedMessage>> out;
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    // Blank and comment lines count too, so the number in an error matches the file.
    ++number;
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    long tick = -1;
    int status = -1, data1 = -1, data2 = -1;
    std::string rest;
    // Fields are decimal, as in "480 144 60 100"; a fifth field or a line of spaces alone is
    // refused.
    bool ok = bool(fields >> tick >> status >> data1 >> data2) && !(fields >> rest);
    // Channel messages only: a status byte, then two data bytes.
    ok = ok && tick >= -INT32_MAX && tick <= INT32_MAX && status >= 0x80 && status < 0xF0 &&
         data1 >= 0 && data1 < 0x80 && data2 >= 0 && data2 < 0x80;
    if (!ok) {
      out.error = "line " + std::to_string(number) + " is not TICK STATUS DATA1 DATA2: " + line;
      return out;
    }
    out.args.push_back(
        {int32_t(tick), host::PackShort(uint8_t(status), uint8_t(data1), uint8_t(data2))});
  }
  // The caller stops at the first message not yet due, so order matters; a stable sort keeps
  // messages of one tick in file order.
  std::stable_sort(
      out.args.begin(), out.args.end(),
      [](const InjectedMessage& a, const InjectedMessage& b) { return a.tick < b.tick; });
  return out;
}

// With the record start at 0 and 96 count-in ticks left this gives -97, and with none left -1.
int64_t InjectPosition(int32_t songPosition, bool countingIn, int32_t countInTicksLeft) {
  if (!countingIn) return songPosition;
  return int64_t(songPosition) - std::max(countInTicksLeft, 0) - 1;
}

int64_t InjectedPlayedMicros(int64_t tick, int32_t songPosition, int64_t positionMicros,
                             int64_t msPerTick, int64_t latencyMicros) {
  if (positionMicros < 0 || msPerTick <= 0) return -1;
  // Rounded to the nearest microsecond; the ticks between lie within a period.
  int64_t fixedMicros = (tick - songPosition) * msPerTick * 1000;
  // Half a unit is added before the 15 fraction bits are dropped. Negative offsets are negated
  // first, since a plain shift would round them downwards. At 163840 (5 ms) per tick, two ticks
  // back give -10000.
  int64_t offset = fixedMicros >= 0 ? (fixedMicros + (int64_t(1) << 14)) >> 15
                                    : -((-fixedMicros + (int64_t(1) << 14)) >> 15);
  // Kept from going below 0, because -1 means "now".
  return std::max<int64_t>(positionMicros + offset + latencyMicros, 0);
}

bool HoldAtRecordLimit(RecordLimit& limit, bool recording, bool firstTick) {
  if (limit.held.load(std::memory_order_relaxed)) return true;
  if (limit.limitTicks <= 0 || !recording || firstTick) return false;
  // With a limit of 4, the first tick passes uncounted, three more raise the count to 3, and the
  // next is held: four ticks have played.
  if (limit.recordedTicks + 1 >= limit.limitTicks) {
    limit.held.store(true, std::memory_order_release);
    return true;
  }
  ++limit.recordedTicks;
  return false;
}

}  // namespace tessera::cli

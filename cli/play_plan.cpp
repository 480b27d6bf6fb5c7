/*
 * Turns bars, ticks and port names into plain answers without driving a running engine. PlanRange
 * fixes the tick limits once from the song; NothingToPlay, HoldsBeforeTick and CheckStop then read
 * that range before the start, before a tick and after an update. They share two conventions that
 * must change together: the stop tick is exclusive, and -1 means no last bar was given.
 * SongTimeMicros and FindOutputPort stand apart from the range.
 */
#include "play_plan.h"

#include <algorithm>
#include <cctype>

#include "engine/transport.h"
#include "model/conductor.h"
#include "model/song.h"

namespace tessera::cli {
namespace {

// The device part of a port's name holds at most this many characters.
constexpr size_t kDeviceNameRoom = engine::kPortName - 1 - 3;

// The cast is needed because std::tolower is undefined for negative values other than EOF, and a
// plain char may be negative.
std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// With bars of 384 ticks, 384 stays 384 and 385 gives 768. The minimum length of 1 moves the
// result past the bar's start even if the bar length is 0.
int32_t BarLineAtOrAfter(const Song& song, int32_t tick) {
  BarStart bar = BarStartOf(song, tick);
  return bar.tick == tick ? tick : bar.tick + std::max(bar.barLength, 1);
}

}  // namespace

// Adds up stretches of constant tempo as doubles and rounds once at the end, so rounding does not
// pile up. At tempo 120 and timebase 96 a tick lasts 5208.33 µs, which puts tick 96 at 500000.
int64_t SongTimeMicros(const Song& song, int32_t tick) {
  const double timebase = std::max<int>(song.settings.timebase, 1);
  auto microsPerTick = [&](int tempo) { return 60'000'000.0 / (std::max(tempo, 1) * timebase); };
  tick = std::max(tick, 0);
  if (!song.conductor.conductorOn) return int64_t(tick * microsPerTick(song.settings.tempo) + 0.5);
  const ConductorList& list = song.conductor.tempo;
  int count = std::max(ConductorCount(list), 1);
  double micros = 0;
  int32_t from = 0;
  int tempo = list.values[0];
  // Entry 0 holds from the song start; each later one from its own tick.
  for (int i = 1; i < count && list.times[size_t(i)] < tick; ++i) {
    // An entry whose time lies before the previous one adds no negative time; only its tempo takes
    // over.
    int32_t at = std::max(list.times[size_t(i)], from);
    micros += (at - from) * microsPerTick(tempo);
    from = at;
    tempo = list.values[size_t(i)];
  }
  micros += (tick - from) * microsPerTick(tempo);
  return int64_t(micros + 0.5);
}

PlayRange PlanRange(const Song& song, int32_t fromBar, int32_t toBar, bool loop) {
  PlayRange range;
  range.songEnd = engine::SongEnd(song);
  range.start = BarToTicks(song, std::max(fromBar, 1)).tick;
  // The stop is where the bar after the last one starts: with 384-tick bars, bars 2 to 3 give
  // start 384 and stop 1152.
  if (toBar > 0) range.stop = BarToTicks(song, toBar + 1).tick;
  range.loop = loop;
  if (loop) {
    range.left = range.start;
    if (range.stop >= 0) {
      range.right = range.stop;
    } else {
      // The import ends a pattern one tick after its last event, so the
      // bar line at that last tick closes the loop.
      range.right = BarLineAtOrAfter(song, std::max(range.songEnd - 1, 0));
      // A loop starting at or past the last tick would be empty, so it runs to the next bar line:
      // left 768 with song end 769 first gives right 768, then 1152.
      if (range.right <= range.left) range.right = BarLineAtOrAfter(song, range.left + 1);
    }
  }
  return range;
}

bool NothingToPlay(const PlayRange& range) {
  if (range.loop) return range.left >= range.right;
  if (range.stop >= 0 && range.start >= range.stop) return true;
  return range.start >= range.songEnd;
}

const char* StopReasonText(StopReason reason) {
  switch (reason) {
    case StopReason::SongEnd:
      return "the song's end";
    case StopReason::RangeEnd:
      return "the last bar asked for";
    case StopReason::Interrupted:
      return "interrupted";
    case StopReason::None:
      break;
  }
  return "playing";
}

// The order of the tests is the priority: an interrupt also ends a loop, and a loop ignores both
// ends. A position equal to the song's end still plays on.
StopReason CheckStop(const PlayRange& range, int32_t position, bool heldAtStop, bool interrupted) {
  if (interrupted) return StopReason::Interrupted;
  if (range.loop) return StopReason::None;
  if (range.stop >= 0 && heldAtStop) return StopReason::RangeEnd;
  if (position > range.songEnd) return StopReason::SongEnd;
  return StopReason::None;
}

// The first tick plays at the position itself, later ones at the position plus one. With stop 384,
// a later tick at position 383 is held, so 383 is the last one played.
bool HoldsBeforeTick(const PlayRange& range, int32_t position, bool firstTick) {
  if (range.loop || range.stop < 0) return false;
  int32_t next = firstTick ? position : position + 1;
  return next >= range.stop;
}

PortChoice FindOutputPort(const engine::PortTables& ports, std::string_view spec) {
  PortChoice choice;
  auto listed = [&](int k) { return ports.outputs[size_t(k)].name[0] != 0; };
  if (spec.size() == 1 && std::isalpha(static_cast<unsigned char>(spec[0]))) {
    char letter = char(std::toupper(static_cast<unsigned char>(spec[0])));
    for (int k = 0; k < engine::kPorts; ++k)
      if (listed(k) && ports.outputs[size_t(k)].name[0] == letter) choice.port = int16_t(k);
    if (choice.port < 0) choice.error = "there is no output port " + std::string(1, letter);
    return choice;
  }
  // The closest kind of match wins: full name, device name, device name
  // in any case, then a name the port table cut short.
  for (int pass = 0; pass < 4 && choice.port < 0; ++pass) {
    // Ports are scanned inside each pass so that a closer match on a later port beats a looser one
    // on an earlier port: with devices "synth" and then "Synth", asking for "Synth" picks the
    // second.
    for (int k = 0; k < engine::kPorts && choice.port < 0; ++k) {
      if (!listed(k)) continue;
      const engine::Port& p = ports.outputs[size_t(k)];
      std::string device = engine::PortDeviceName(p);
      bool match = false;
      switch (pass) {
        case 0:
          match = engine::PortName(p) == spec;
          break;
        case 1:
          match = device == spec;
          break;
        case 2:
          match = Lower(device) == Lower(spec);
          break;
        case 3:
          // Only a device name that fills its room can have been cut, so a shorter one is not
          // accepted as a mere prefix of the request.
          match = device.size() == kDeviceNameRoom && spec.size() > device.size() &&
                  spec.substr(0, device.size()) == device;
          break;
      }
      if (match) choice.port = int16_t(k);
    }
  }
  if (choice.port < 0) choice.error = "there is no output port named " + std::string(spec);
  return choice;
}

}  // namespace tessera::cli

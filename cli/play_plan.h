// The decisions of `play` and `render`, as plain functions: which ticks the
// bars asked for cover, when play stops (at the song's end as the
// transport finds it), the song time of a tick, and which output port a name
// or letter picks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/ports.h"

namespace tessera {
struct Song;
}

namespace tessera::cli {

// The time of a tick from the song start through the tempo map (the
// conductor's tempo list when it is on, else the song's tempo), in µs.
int64_t SongTimeMicros(const Song& song, int32_t tick);

struct PlayRange {
  int32_t start = 0;  // the first tick played
  int32_t stop = -1;  // the first tick not played (--to); -1: the song's end decides
  int32_t songEnd = 0;
  bool loop = false;  // cycle from left to right (exclusive) until interrupted
  int32_t left = 0;
  int32_t right = 0;
};

// The ticks of bars from..to (to = 0: to the song's end). A loop without a
// last bar ends at the first bar line after the song's last tick.
PlayRange PlanRange(const Song& song, int32_t fromBar, int32_t toBar, bool loop);
// As the transport's Play: nothing starts at or past the song's end (or,
// looping, when the loop holds no tick).
bool NothingToPlay(const PlayRange& range);

enum class StopReason { None, SongEnd, RangeEnd, Interrupted };
const char* StopReasonText(StopReason reason);

// What the user-interface update decides after each period: an interrupt
// stops at once; a loop plays on; the range's end stops once the player
// holds before it; otherwise play stops when the position is past the
// song's end.
StopReason CheckStop(const PlayRange& range, int32_t position, bool heldAtStop, bool interrupted);

// Real-time side, once per tick before it advances: true when the tick
// would reach the range's stop, so that nothing past the last bar sounds.
bool HoldsBeforeTick(const PlayRange& range, int32_t position, bool firstTick);

struct PortChoice {
  int16_t port = -1;
  std::string error;  // when nothing matches
};
// An output port by its letter ("B", any case), its full name ("B: Synth"),
// its device name (exact, then in any case), or a longer device name that
// the port's 32-byte name cut short.
PortChoice FindOutputPort(const engine::PortTables& ports, std::string_view spec);

}  // namespace tessera::cli

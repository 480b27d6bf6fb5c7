// Multiplying the song's times by a ratio n/d: one pattern's events (and in
// mode 2 its placements), or the whole song when the timebase changes. Every
// result is checked against its field before anything is written.
#pragma once

#include <cstdint>

namespace tessera {

struct Song;

// The largest pattern start or end a scaling may produce: the largest time an
// event can carry, so every position stays expressible as an event offset.
inline constexpr int32_t kMaxScaledPosition = 0xFFFFFF;
inline constexpr int kMaxTimeAdjust = 999;

// Scales one pattern's events: the edit buffer when it is the open pattern,
// otherwise its root parent's block, which its children share. Event times
// become anchor + (time - anchor) * n / d, never below 0; note lengths become
// length * n / d, held at 65,535. Mode 2 first moves start and end of the root
// parent and of every child sharing its block. Returns false, changing
// nothing and reporting nothing, when an event time would pass 0xFFFFFF, a
// position would pass kMaxScaledPosition, or the arguments are invalid.
bool ScalePatternTiming(Song& song, int16_t pattern, int32_t numerator, int32_t denominator,
                        int mode, int32_t anchor = 0);

// Rescales the whole song by (new / 8) / (old / 8): every block of events and
// the open pattern's working copy once each, every placement's start and end,
// every time adjust and every conductor entry time (end markers stay). The
// caller sets the timebase and rebuilds the bar lengths. Refuses with message
// 8 "Too much data to handle", changing nothing, when any result would not fit
// (event time, note length, position, time adjust beyond +-999, conductor time
// reaching the end marker).
bool RescaleSongToTimebase(Song& song, int16_t newTimebase, int16_t oldTimebase);

}  // namespace tessera

// Time code: hours:minutes:seconds:frames labels at 24, 25, 30 drop-frame
// and 30 frames per second, the conversions between ticks and time code over
// the tempo map, the eight quarter-frame pieces of a label, and the assembly
// of received quarter frames. All arithmetic is 64-bit, so long songs and
// high tempos cannot overflow; the truncations are those of the formulas.
#pragma once

#include <cstdint>

#include "engine/transport.h"  // TimeCode

namespace tessera::engine {

inline constexpr int32_t kDropFrameRate100 = 2997;

// 24, 25 or 30 for rate x 100 of 2400, 2500, 2997 or 3000 (25 for anything else).
int32_t FramesPerSecond(int32_t rate100);
// The rate code of quarter-frame piece 7: 0, 2, 4 or 6.
uint8_t RateCode(int32_t rate100);
bool IsDropFrame(int32_t rate100);

// Carries frames into seconds, seconds into minutes, minutes into hours, and
// wraps the hours at 24. Fields must not be negative.
void NormaliseTimeCode(TimeCode& tc, int32_t fps);
// The label read as a plain count of frames, and back (hours wrap at 24).
int64_t TimeCodeFrameCount(const TimeCode& tc, int32_t fps);
TimeCode TimeCodeFromFrameCount(int64_t frames, int32_t fps);

// The song start time code from the song settings, with its fields limited
// to 23:59:59 and fps - 1 frames.
TimeCode SongStart(const Song& song);

// The time code of a tick position: the tempo map's segments (when the
// conductor is on and has more than one tempo entry) or `tempo` for the
// whole way, plus the song start, in drop-frame labels at 29.97.
TimeCode TicksToTimeCode(const Song& song, int32_t ticks, int32_t tempo);
// The tick of a time code; a time before the song start gives 0.
int32_t TimeCodeToTicks(const Song& song, const TimeCode& tc, int32_t tempo);

// The song position counted in quarter frames, for the time code chase.
int64_t QuarterFramesAt(const Song& song, int32_t position, int32_t tempo);

// The low nibble of quarter-frame piece 0..7 of a label.
uint8_t QuarterFrameNibble(const TimeCode& tc, int piece, uint8_t rateCode);
// The send time after piece 7: two frames on, with the 24-hour wrap; in
// drop-frame, frames 0 and 1 of every minute not divisible by 10 are skipped.
void AdvanceTwoFrames(TimeCode& tc, int32_t rate100);

// Received quarter frames: pieces 0..7 build a label; piece 7 completes it
// when piece 0 was seen and its rate code is the selected one.
struct QuarterFrameAssembly {
  TimeCode partial;
  bool piece0Seen = false;
  uint32_t received = 0;  // every quarter frame counts
};
// True when this quarter frame completed a frame; `frame` then holds it.
bool AssembleQuarterFrame(QuarterFrameAssembly& assembly, uint8_t data, uint8_t rateCode,
                          TimeCode& frame);

}  // namespace tessera::engine

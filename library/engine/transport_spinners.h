// The arithmetic of the transport's value spinners: the step of a click,
// a tick position moved by bars, beats or ticks, and a time code moved by
// one of its fields with carries. Plain functions over the song; the
// transport window calls them while a spinner is held.
#pragma once

#include <cstdint>

#include "engine/transport.h"  // TimeCode
#include "model/song.h"

namespace tessera::engine {

enum class PositionField : uint8_t { Bar, Beat, Tick };
enum class TimeCodeField : uint8_t { Hours, Minutes, Seconds, Frames };

inline constexpr uint32_t kSpinFirstRepeatMs = 350;
inline constexpr uint32_t kSpinRepeatMs = 50;

// A step is 10 units with Shift or both buttons, else 1.
int SpinnerStep(bool increase, bool tenUnits);
// Moves a tick position by bars, beats or ticks; never below 0.
int32_t StepPosition(const Song& song, int32_t ticks, PositionField field, int delta);
// Moves a time code by the clicked field with carries: hours wrap upwards
// from 23 to 0, downwards the time stops at 00:00:00:00; 30 drop-frame
// skips frames 0 and 1 at each minute not divisible by 10.
TimeCode StepTimeCode(TimeCode time, TimeCodeField field, int delta, int32_t frameRate100);

}  // namespace tessera::engine

/*
 * Moves a song position or a time code by whole units of one field. SpinnerStep turns a click into
 * a signed count that serves as the delta of the two stepping functions. StepPosition works in
 * ticks through the song's bar layout, while StepTimeCode repeats single steps through StepUp and
 * StepDown. No state is kept between calls.
 */
#include "engine/transport_spinners.h"

#include <algorithm>
#include <cstdlib>

#include "engine/time_code.h"
#include "model/musical_time.h"
#include "model/timebase_scaling.h"

namespace tessera::engine {
namespace {

// The largest position a spinner hands out: the largest time an event can carry.
constexpr int32_t kMaxPosition = kMaxScaledPosition;

void StepUp(TimeCode& tc, TimeCodeField field, int fps) {
  switch (field) {
    case TimeCodeField::Hours:
      ++tc.hours;
      break;
    case TimeCodeField::Minutes:
      ++tc.minutes;
      break;
    case TimeCodeField::Seconds:
      ++tc.seconds;
      break;
    case TimeCodeField::Frames:
      ++tc.frames;
      break;
  }
  // Frames, seconds and minutes carry in this order, so one carry can set off the next: at 25 fps
  // a frame added to 00:59:59:24 gives 01:00:00:00.
  if (tc.frames >= fps) {
    tc.frames -= fps;
    ++tc.seconds;
  }
  if (tc.seconds >= 60) {
    tc.seconds -= 60;
    ++tc.minutes;
  }
  if (tc.minutes >= 60) {
    tc.minutes -= 60;
    ++tc.hours;
  }
  if (tc.hours >= 24) tc.hours -= 24;
}

// False when the step would go below 00:00:00:00.
bool StepDown(TimeCode& tc, TimeCodeField field, int fps) {
  switch (field) {
    case TimeCodeField::Hours:
      --tc.hours;
      break;
    case TimeCodeField::Minutes:
      --tc.minutes;
      break;
    case TimeCodeField::Seconds:
      --tc.seconds;
      break;
    case TimeCodeField::Frames:
      --tc.frames;
      break;
  }
  if (tc.frames < 0) {
    tc.frames += fps;
    --tc.seconds;
  }
  if (tc.seconds < 0) {
    tc.seconds += 60;
    --tc.minutes;
  }
  if (tc.minutes < 0) {
    tc.minutes += 60;
    --tc.hours;
  }
  // A negative hour leaves tc out of range, so the caller has to discard it.
  return tc.hours >= 0;
}

}  // namespace

int SpinnerStep(bool increase, bool tenUnits) { return (tenUnits ? 10 : 1) * (increase ? 1 : -1); }

int32_t StepPosition(const Song& song, int32_t ticks, PositionField field, int delta) {
  ticks = std::clamp(ticks, 0, kMaxPosition);
  int64_t result = ticks;
  BarStart bar = BarStartOf(song, ticks);
  switch (field) {
    case PositionField::Tick:
      // The 64-bit sum keeps a large delta from overflowing before the final clamp.
      result = int64_t(ticks) + delta;
      break;
    case PositionField::Beat:
      result = int64_t(ticks) + int64_t(delta) * std::max(bar.beatLength, 1);
      break;
    case PositionField::Bar: {
      int32_t offset = ticks - bar.tick;
      int32_t number = std::max(TicksToBarBeatTick(song, ticks).bar + delta, 1);
      BarStart target = BarToTicks(song, number);
      // The offset into the bar is kept but held inside the target: offset 1500 moved into a bar
      // of 1440 ticks lands on its tick 1439.
      result = int64_t(target.tick) + std::min(offset, std::max(target.barLength - 1, 0));
      break;
    }
  }
  return int32_t(std::clamp<int64_t>(result, 0, kMaxPosition));
}

TimeCode StepTimeCode(TimeCode tc, TimeCodeField field, int delta, int32_t frameRate100) {
  int fps = FramesPerSecond(frameRate100);
  bool drop = IsDropFrame(frameRate100);
  tc.hours = std::clamp(tc.hours, 0, 23);
  tc.minutes = std::clamp(tc.minutes, 0, 59);
  tc.seconds = std::clamp(tc.seconds, 0, 59);
  tc.frames = std::clamp(tc.frames, 0, fps - 1);
  // Single steps let the drop-frame rule act on each label passed, not just the last one.
  for (int i = 0; i < std::abs(delta); ++i) {
    if (delta > 0) {
      StepUp(tc, field, fps);
    } else if (!StepDown(tc, field, fps)) {
      return TimeCode{};
    }
    if (drop && tc.seconds == 0 && tc.frames < 2 && tc.minutes % 10 != 0) {
      // Those labels do not exist: frames backwards go on into the previous minute.
      if (delta < 0 && field == TimeCodeField::Frames) {
        // No borrow is needed, since the minute is not a multiple of 10 and so at least 1: a frame
        // back from 00:01:00:02 gives 00:00:59:29.
        tc.minutes -= 1;
        tc.seconds = 59;
        tc.frames = fps - 1;
      } else {
        tc.frames = 2;
      }
    }
  }
  return tc;
}

}  // namespace tessera::engine

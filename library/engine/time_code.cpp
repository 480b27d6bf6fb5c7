#include "engine/time_code.h"

#include <algorithm>

#include "model/conductor.h"
#include "model/song.h"

namespace tessera::engine {
namespace {

// Works upwards from frames, so each overflow reaches the next unit. Without the wrap, hours may
// pass 23, which the walk in TimeCodeToTicks needs to keep its totals growing.
void Carry(TimeCode& tc, int32_t fps, bool wrapHours) {
  tc.seconds += tc.frames / fps;
  tc.frames %= fps;
  tc.minutes += tc.seconds / 60;
  tc.seconds %= 60;
  tc.hours += tc.minutes / 60;
  tc.minutes %= 60;
  if (wrapHours) tc.hours %= 24;
}

// n ticks at tempo t in hundredths of a second: n x 40 / timebase x 150 / t.
int64_t Hundredths(int64_t n, int32_t timebase, int32_t tempo) {
  // A quarter note at tempo 120 and timebase 192 is 192 x 40 / 192 x 150 / 120 = 50. The divisions
  // truncate in this order, so regrouping them can change results.
  return n * 40 / std::max(timebase, 1) * 150 / std::max(tempo, 1);
}

void AddHundredths(TimeCode& tc, int64_t hundredths, int32_t fps, bool wrapHours) {
  tc.hours += int32_t(hundredths / 360000);
  hundredths %= 360000;
  tc.minutes += int32_t(hundredths / 6000);
  hundredths %= 6000;
  tc.seconds += int32_t(hundredths / 100);
  hundredths %= 100;
  // Rounded to the nearest frame, which can reach a full second: 99 hundredths at 25 fps gives 25
  // frames, and Carry turns that into the next second.
  tc.frames += int32_t((fps * hundredths + 50) / 100);
  Carry(tc, fps, wrapHours);
}

// The tempo map is walked only when it has more than one entry.
bool MapInUse(const Song& song) {
  return song.conductor.conductorOn && ConductorCount(song.conductor.tempo) > 1;
}

// The ticks of a time code at one tempo. (timebase / 24) is taken as
// timebase x ... / 24 so that timebase 224 is not cut to 9 ticks per clock;
// every other timebase divides by 24 and gives the same value.
int64_t TicksAtTempo(const TimeCode& tc, int32_t tempo, int32_t timebase, int32_t rate100) {
  int64_t t = std::max(tempo, 1);
  int64_t quarter = timebase / 4;
  int64_t tb = timebase;
  if (IsDropFrame(rate100)) {
    int64_t fps100 = int64_t(FramesPerSecond(rate100)) * 100;
    int64_t minutes = int64_t(tc.hours) * 3600 + int64_t(tc.minutes) * 60;
    // Only hours and minutes are scaled by 2997 / 3000; seconds and frames count at 30 fps. One
    // minute at tempo 120 and timebase 192 gives 23016 ticks instead of 23040.
    return minutes * t * quarter * 2997 / 3000 / 15 + int64_t(tc.seconds) * t * quarter / 15 +
           (int64_t(tc.frames) * 800 * t * tb / 24 / fps100 + 10) / 20;
  }
  int64_t seconds = int64_t(tc.hours) * 3600 + int64_t(tc.minutes) * 60 + tc.seconds;
  // Frames are worked out in twentieths of a tick, then rounded. At tempo 120, timebase 192 and 25
  // fps, 12 frames give (3686 + 10) / 20 = 184 ticks, and a full second gives 384.
  return seconds * t * quarter / 15 + (int64_t(tc.frames) * t * tb * 800 / 24 / rate100 + 10) / 20;
}

// A drop-frame label as the count of frames sent up to it: the nominal
// count less the two labels of each minute not divisible by 10. A label
// that drop-frame skips counts as the first one sent after it.
int64_t DropFrameCount(const TimeCode& label) {
  int64_t minutes = int64_t(label.hours) * 60 + label.minutes;
  int64_t count = TimeCodeFrameCount(label, 30) - (minutes - minutes / 10) * 2;
  if (label.seconds == 0 && label.frames < 2 && minutes % 10 != 0) count += 2 - label.frames;
  return std::max<int64_t>(count, 0);
}

// The label of the frame sent after `count` frames: two labels are skipped
// at the start of each minute but every tenth (18 in ten minutes of 17,982
// frames), so a label is never one that drop-frame skips.
TimeCode DropFrameLabel(int64_t count) {
  constexpr int64_t kTenMinutes = 17982;
  constexpr int64_t kMinute = 1798;  // frames sent in a minute that skips two
  int64_t tens = count / kTenMinutes;
  int64_t rest = count % kTenMinutes;
  int64_t skipped = 18 * tens + (rest >= 2 ? 2 * ((rest - 2) / kMinute) : 0);
  return TimeCodeFromFrameCount(count + skipped, 30);
}

int32_t ClampTicks(int64_t ticks) { return int32_t(std::clamp<int64_t>(ticks, 0, INT32_MAX)); }

}  // namespace

int32_t FramesPerSecond(int32_t rate100) {
  switch (rate100) {
    case 2400:
      return 24;
    case 2997:
    case 3000:
      return 30;
    default:
      return 25;
  }
}

// The code already sits in bits 1 and 2 of the last piece, beside the top hour bit. An unlisted
// rate falls back to 25 fps here and in FramesPerSecond, and the two must agree.
uint8_t RateCode(int32_t rate100) {
  switch (rate100) {
    case 2400:
      return 0;
    case 2997:
      return 4;
    case 3000:
      return 6;
    default:
      return 2;
  }
}

bool IsDropFrame(int32_t rate100) { return rate100 == kDropFrameRate100; }

void NormaliseTimeCode(TimeCode& tc, int32_t fps) { Carry(tc, std::max(fps, 1), true); }

// Counts labels, including those drop-frame skips: at 30 fps 00:00:59:29 is 1799 and 00:01:00:02
// is 1802, though one follows the other directly.
int64_t TimeCodeFrameCount(const TimeCode& tc, int32_t fps) {
  return ((int64_t(tc.hours) * 60 + tc.minutes) * 60 + tc.seconds) * fps + tc.frames;
}

// A negative count becomes zero and hours wrap at 24.
TimeCode TimeCodeFromFrameCount(int64_t frames, int32_t fps) {
  fps = std::max(fps, 1);
  frames = std::max<int64_t>(frames, 0);
  TimeCode tc;
  tc.frames = int32_t(frames % fps);
  int64_t seconds = frames / fps;
  tc.seconds = int32_t(seconds % 60);
  tc.minutes = int32_t(seconds / 60 % 60);
  tc.hours = int32_t(seconds / 3600 % 24);
  return tc;
}

TimeCode SongStart(const Song& song) {
  const auto& o = song.settings.smpteOffset;
  int32_t fps = FramesPerSecond(song.settings.frameRate100);
  TimeCode tc;
  tc.hours = std::clamp<int32_t>(o[0], 0, 23);
  tc.minutes = std::clamp<int32_t>(o[1], 0, 59);
  tc.seconds = std::clamp<int32_t>(o[2], 0, 59);
  tc.frames = std::clamp<int32_t>(o[3], 0, fps - 1);
  return tc;
}

TimeCode TicksToTimeCode(const Song& song, int32_t ticks, int32_t tempo) {
  int32_t rate100 = song.settings.frameRate100;
  int32_t fps = FramesPerSecond(rate100);
  int32_t timebase = song.settings.timebase;
  int64_t position = std::max(ticks, 0);
  TimeCode tc;
  if (MapInUse(song)) {
    const ConductorList& list = song.conductor.tempo;
    int count = ConductorCount(list);
    int64_t from = 0;
    int i = 0;
    for (; i + 1 < count && list.times[size_t(i + 1)] <= position; ++i) {
      int64_t to = list.times[size_t(i + 1)];
      AddHundredths(tc, Hundredths(to - from, timebase, list.values[size_t(i)]), fps, true);
      from = to;
    }
    AddHundredths(tc, Hundredths(position - from, timebase, list.values[size_t(i)]), fps, true);
  } else {
    AddHundredths(tc, Hundredths(position, timebase, tempo), fps, true);
  }
  TimeCode start = SongStart(song);
  if (!IsDropFrame(rate100)) {
    tc.hours += start.hours;
    tc.minutes += start.minutes;
    tc.seconds += start.seconds;
    tc.frames += start.frames;
    NormaliseTimeCode(tc, fps);
    return tc;
  }
  // The song start is a drop-frame label: it is counted as the frames sent
  // up to it, so that bar 1 sends the song start itself (01:00:00:00, not
  // 3 s and 18 frames later), and the labels are counted on from there.
  return DropFrameLabel(TimeCodeFrameCount(tc, 30) + DropFrameCount(start));
}

int32_t TimeCodeToTicks(const Song& song, const TimeCode& tc, int32_t tempo) {
  int32_t rate100 = song.settings.frameRate100;
  int32_t fps = FramesPerSecond(rate100);
  int32_t timebase = song.settings.timebase;
  int64_t frames = TimeCodeFrameCount(tc, fps) - TimeCodeFrameCount(SongStart(song), fps);
  if (frames <= 0) return 0;
  if (!MapInUse(song)) {
    return ClampTicks(TicksAtTempo(TimeCodeFromFrameCount(frames, fps), tempo, timebase, rate100));
  }
  // Walk the segments until the one whose time code holds the time.
  const ConductorList& list = song.conductor.tempo;
  int count = ConductorCount(list);
  TimeCode walked;
  int64_t from = 0;
  int i = 0;
  for (; i + 1 < count; ++i) {
    int64_t to = list.times[size_t(i + 1)];
    TimeCode next = walked;
    AddHundredths(next, Hundredths(to - from, timebase, list.values[size_t(i)]), fps, false);
    // A segment is accepted only if it ends at or before the wanted time, so the remainder is
    // never negative and belongs to entry i, which may be the last.
    if (TimeCodeFrameCount(next, fps) > frames) break;
    walked = next;
    from = to;
  }
  int64_t rest = frames - TimeCodeFrameCount(walked, fps);
  TimeCode remainder = TimeCodeFromFrameCount(rest, fps);
  return ClampTicks(from + TicksAtTempo(remainder, list.values[size_t(i)], timebase, rate100));
}

int64_t QuarterFramesAt(const Song& song, int32_t position, int32_t tempo) {
  int64_t fps = FramesPerSecond(song.settings.frameRate100);
  int64_t timebase = std::max<int32_t>(song.settings.timebase, 1);
  auto part = [&](int64_t ticks, int32_t segmentTempo) {
    int64_t t = int64_t(std::max(segmentTempo, 1)) * timebase;
    // Rounds to the nearest quarter frame, separately for each tempo segment. At 25 fps, 192 ticks
    // at tempo 120 and timebase 192 give 240 x 25 x 192 / 23040 = 50, half a second.
    return (240 * fps * ticks + t / 2) / t;
  };
  int64_t pos = std::max(position, 0);
  if (!MapInUse(song)) return part(pos, tempo);
  const ConductorList& list = song.conductor.tempo;
  int count = ConductorCount(list);
  int64_t sum = 0;
  int64_t from = 0;
  int i = 0;
  for (; i + 1 < count && list.times[size_t(i + 1)] <= pos; ++i) {
    int64_t to = list.times[size_t(i + 1)];
    sum += part(to - from, list.values[size_t(i)]);
    from = to;
  }
  return sum + part(pos - from, list.values[size_t(i)]);
}

// Even pieces carry the low four bits of a field and odd pieces the rest: 37 seconds (0x25) goes
// out as 5, then 2. Piece 7 adds the rate code, so hour 17 at 25 fps ends with 1 | 2 = 3.
uint8_t QuarterFrameNibble(const TimeCode& tc, int piece, uint8_t rateCode) {
  switch (piece & 7) {
    case 0:
      return uint8_t(tc.frames & 0x0F);
    case 1:
      return uint8_t((tc.frames >> 4) & 0x0F);
    case 2:
      return uint8_t(tc.seconds & 0x0F);
    case 3:
      return uint8_t((tc.seconds >> 4) & 0x0F);
    case 4:
      return uint8_t(tc.minutes & 0x0F);
    case 5:
      return uint8_t((tc.minutes >> 4) & 0x0F);
    case 6:
      return uint8_t(tc.hours & 0x0F);
    default:
      return uint8_t(((tc.hours >> 4) & 0x01) | rateCode);
  }
}

void AdvanceTwoFrames(TimeCode& tc, int32_t rate100) {
  tc.frames += 2;
  NormaliseTimeCode(tc, FramesPerSecond(rate100));
  // In drop-frame, 00:00:59:28 plus two lands on 00:01:00:00, a label that does not exist, and
  // moves to 00:01:00:02. Each tenth minute keeps its frames 0 and 1.
  if (IsDropFrame(rate100) && tc.seconds == 0 && tc.minutes % 10 != 0 && tc.frames < 2)
    tc.frames += 2;
}

bool AssembleQuarterFrame(QuarterFrameAssembly& a, uint8_t data, uint8_t rateCode,
                          TimeCode& frame) {
  ++a.received;
  int piece = (data >> 4) & 7;
  int32_t nibble = data & 0x0F;
  TimeCode& p = a.partial;
  switch (piece) {
    case 0:
      // A low piece replaces the whole field, which clears the high bits left from the previous
      // frame; the high piece then merges its own in.
      p.frames = nibble;
      a.piece0Seen = true;
      break;
    case 1:
      p.frames = (p.frames & 0x0F) | ((nibble & 0x01) << 4);
      break;
    case 2:
      p.seconds = nibble;
      break;
    case 3:
      p.seconds = (p.seconds & 0x0F) | ((nibble & 0x03) << 4);
      break;
    case 4:
      p.minutes = nibble;
      break;
    case 5:
      p.minutes = (p.minutes & 0x0F) | ((nibble & 0x03) << 4);
      break;
    case 6:
      p.hours = nibble;
      break;
    default: {
      p.hours = (p.hours & 0x0F) | ((nibble & 0x01) << 4);
      // Complete only if piece 0 came since the last piece 7 and the master's rate matches the
      // song's. Joining in mid-set therefore yields nothing until the next full set, and the
      // output frame is left untouched.
      bool complete = a.piece0Seen && (nibble & 0x0E) == rateCode;
      a.piece0Seen = false;
      if (!complete) return false;
      frame = p;
      return true;
    }
  }
  return false;
}

}  // namespace tessera::engine

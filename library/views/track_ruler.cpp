/*
 * Converts between song ticks, bars and pixels for the track window's ruler, zoom and horizontal
 * scrolling. MakeTrackScale fixes the pixels of a whole note, and the two conversions build on
 * that scale. BarWalker steps through the bars along the conductor's time signatures and carries
 * both the ruler marks and the count of bars that fit. Ticks saturate at kLastTick, which the
 * loops over the walker take as their end.
 */
#include "views/track_ruler.h"

#include <algorithm>
#include <limits>

#include "model/conductor.h"
#include "model/patterns.h"
#include "model/song.h"

namespace tessera {
namespace {

constexpr int32_t kLastTick = std::numeric_limits<int32_t>::max();

int32_t BarLengthIn(const Song& song, int timeSig) {
  // As the conversions do: a bar never has fewer ticks than beats.
  return std::max<int32_t>(BarLengthOf(song, timeSig), TimeSigTable(timeSig).numerator);
}

// The pixels of one bar of a signature; the narrowest of the song's decides the zoom.
int64_t BarPixels(int wholeNote, int timeSig) {
  // Multiplied before dividing to keep precision: a 3/4 bar with a whole note of 64 pixels is 48
  // pixels wide.
  TimeSignature ts = TimeSigTable(timeSig);
  return int64_t(wholeNote) * ts.numerator / ts.denominator;
}

int NarrowestSignature(const Song& song, int wholeNote) {
  int narrowest = song.settings.timeSig;
  // With the conductor on, its list alone counts and the song's own signature is ignored.
  if (song.conductor.conductorOn) {
    const ConductorList& list = song.conductor.timeSig;
    narrowest = list.values[0];
    for (int i = 1; i < ConductorCount(list); ++i)
      if (BarPixels(wholeNote, list.values[size_t(i)]) < BarPixels(wholeNote, narrowest))
        narrowest = list.values[size_t(i)];
  }
  return narrowest;
}

}  // namespace

TrackScale MakeTrackScale(const Song& song, int charWidth, int zoom) {
  TrackScale scale;
  // Both factors are at least 1, so a scale made here never has a width of 0. A character width of
  // 8 at zoom 3 gives 12 pixels.
  scale.wholeNote = std::max(charWidth / 2, 1) * std::max(zoom, 1);
  scale.timebase = std::max<int>(song.settings.timebase, 1);
  return scale;
}

int64_t TicksToPixels(int64_t ticks, const TrackScale& scale) {
  // Four times the timebase is a whole note in ticks. With timebase 480 and a whole note of 64
  // pixels, 1920 ticks give 64 pixels and 500 ticks give 16, the fraction being dropped.
  int64_t pixels = ticks * 256 * scale.wholeNote / (4 * int64_t(scale.timebase)) / 256;
  return std::clamp<int64_t>(pixels, std::numeric_limits<int>::min(),
                             std::numeric_limits<int>::max());
}

int32_t PixelsToTicks(int64_t pixels, const TrackScale& scale) {
  // The inverse, also dropping fractions, so a tick sent through both conversions can come back
  // smaller.
  int64_t ticks = pixels * 4 * scale.timebase / std::max(scale.wholeNote, 1);
  return int32_t(std::clamp<int64_t>(ticks, std::numeric_limits<int32_t>::min(), kLastTick));
}

int TrackZoom(const Song& song) {
  // A stored zoom of 0 means none was set.
  int zoom = song.settings.trackZoom ? song.settings.trackZoom : kDefaultTrackZoom;
  return std::clamp(zoom, kMinTrackZoom, kMaxTrackZoom);
}

int ZoomForReadableBars(const Song& song, int charWidth, int zoom) {
  zoom = std::clamp(zoom, kMinTrackZoom, kMaxTrackZoom);
  // Raises the zoom until the narrowest bar is at least 2 pixels wide. The narrowest signature is
  // looked up again each time, as rounding can change it with the scale. The largest zoom is
  // returned even if it does not reach that.
  while (zoom < kMaxTrackZoom) {
    int wholeNote = MakeTrackScale(song, charWidth, zoom).wholeNote;
    if (BarPixels(wholeNote, NarrowestSignature(song, wholeNote)) >= 2) break;
    ++zoom;
  }
  return zoom;
}

int ZoomToFit(const Song& song, int32_t length, int areaWidth, int charWidth) {
  int least = ZoomForReadableBars(song, charWidth, kMinTrackZoom);
  // Tries the largest zoom first, so the first fit is the best one; `least` is returned even when
  // the length does not fit.
  for (int zoom = kMaxTrackZoom; zoom > least; --zoom)
    if (TicksToPixels(length, MakeTrackScale(song, charWidth, zoom)) <= areaWidth) return zoom;
  return least;
}

BarWalker::BarWalker(const Song& song, int32_t firstBar)
    : song_(song), bar_(std::max(firstBar, 1)) {
  BarStart start = BarToTicks(song, bar_);
  tick_ = start.tick;
  length_ = start.barLength;
  timeSig_ = start.timeSig;
  // Continues in the conductor list where BarToTicks left off, so Next need not search from the
  // start.
  nextEntry_ = start.nextEntry;
}

void BarWalker::Next() {
  ++bar_;
  // Added in 64 bits, since the sum could pass the int32_t range.
  tick_ = int32_t(std::min<int64_t>(int64_t(tick_) + length_, kLastTick));
  const ConductorList& list = song_.conductor.timeSig;
  if (song_.conductor.conductorOn) {
    // The capacity is tested before the entry is read. Several entries may have been passed by
    // now, and the last one wins; a change inside a bar takes effect at the next bar.
    while (nextEntry_ < list.capacity && list.times[size_t(nextEntry_)] != kConductorEnd &&
           list.times[size_t(nextEntry_)] <= tick_)
      timeSig_ = list.values[size_t(nextEntry_++)];
  }
  length_ = BarLengthIn(song_, timeSig_);
}

void BarRulerMarks(const Song& song, const TrackScale& scale, int32_t firstBar, int areaLeft,
                   int areaWidth, int charWidth, std::vector<RulerMark>& marks) {
  marks.clear();
  BarWalker walker(song, firstBar);
  const int32_t viewStart = walker.Tick();
  for (;;) {
    int64_t offset = TicksToPixels(int64_t(walker.Tick()) - viewStart, scale);
    if (offset > areaWidth || walker.Tick() == kLastTick) break;
    int64_t barWidth = TicksToPixels(walker.Length(), scale);
    // With 8-pixel characters, bars up to 3 pixels wide use step 16, those of 4 to 7 step 8 and
    // wider ones step 4. Step 8 flags bars 1, 9, 17 and so on.
    int step = barWidth * 2 < charWidth ? 16 : barWidth < charWidth ? 8 : 4;
    marks.push_back({areaLeft + int(offset), walker.Bar(), (walker.Bar() - 1) % step == 0});
    walker.Next();
  }
}

int32_t ViewStartTick(const Song& song, int firstBarIndex) {
  // The index counts from 0, bar numbers from 1.
  return BarToTicks(song, firstBarIndex + 1).tick;
}

int BarsThatFit(const Song& song, const TrackScale& scale, int firstBarIndex, int areaWidth) {
  BarWalker walker(song, firstBarIndex + 1);
  const int32_t viewStart = walker.Tick();
  int bars = 0;
  for (;;) {
    walker.Next();
    if (walker.Tick() == kLastTick) break;
    // After Next the tick is the end of the bar just passed, so only bars that fit completely are
    // counted.
    if (TicksToPixels(int64_t(walker.Tick()) - viewStart, scale) > areaWidth) break;
    ++bars;
  }
  return std::max(bars, 1);
}

int32_t SongEnd(const Song& song) {
  int32_t end = 0;
  for (const PatternRecord& p : song.patterns)
    if (p.inUse && p.memHandle != -1) end = std::max(end, p.end);
  return end;
}

HorizontalRange TrackHorizontalRange(const Song& song, const TrackScale& scale, int firstBarIndex,
                                     int areaWidth, int32_t songPosition) {
  HorizontalRange range;
  range.visible = BarsThatFit(song, scale, firstBarIndex, areaWidth);
  int32_t later = std::max(songPosition, SongEnd(song));
  int lastBarIndex = std::max(TicksToBarBeatTick(song, later).bar - 1, 1);
  // With 8 bars visible and the later end in bar 20, the total is 8 + 1 + 19 = 28. A view starting
  // at index 30 raises it to 38, and the next step to 39, leaving one bar to scroll.
  range.total = range.visible + 1 + lastBarIndex;
  // A page step past the end moved the view there: the range keeps it.
  range.total = std::max(range.total, firstBarIndex + range.visible);
  if (firstBarIndex + range.visible == range.total) ++range.total;
  return range;
}

int MarkerX(int32_t tick, int32_t viewStart, int areaLeft, const TrackScale& scale) {
  if (tick < viewStart) return kOffArea;
  int64_t x = areaLeft + TicksToPixels(int64_t(tick) - viewStart, scale);
  // Limited on the right only; ticks before the view have already returned kOffArea.
  return int(std::min<int64_t>(x, 32767));
}

}  // namespace tessera

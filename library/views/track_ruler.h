// The track window's horizontal scale and what stands on it: ticks to
// pixels at the zoom factor, the bar ruler's ticks and numbers, the bars
// that fit, the horizontal scroll range, the song end, and the places of
// the locator and song-position markers. Plain functions over the song.
#pragma once

#include <cstdint>
#include <vector>

namespace tessera {

struct Song;

inline constexpr int kMinTrackZoom = 1;
inline constexpr int kMaxTrackZoom = 32;
// The zoom of a song that names none: a 4/4 bar about two characters wide.
inline constexpr int kDefaultTrackZoom = 8;
inline constexpr int kWidestBlock = 32767;

struct TrackScale {
  int wholeNote = 1;  // pixels of one whole note (4 x timebase ticks)
  int timebase = 192;
};
// A whole note is (character width / 2) x zoom pixels, at least zoom.
TrackScale MakeTrackScale(const Song& song, int charWidth, int zoom);
// d x 256 x W / (4 x timebase) / 256, in 64-bit arithmetic so that long
// songs at high zoom do not overflow; the result is clamped to the int range.
int64_t TicksToPixels(int64_t ticks, const TrackScale& scale);
int32_t PixelsToTicks(int64_t pixels, const TrackScale& scale);

// The zoom of the song, within 1..32 (an unset zoom reads as the default).
int TrackZoom(const Song& song);
// Raises `zoom` until no bar of the song's signatures is narrower than 2
// pixels (at most to 32).
int ZoomForReadableBars(const Song& song, int charWidth, int zoom);
// The largest zoom at which `length` ticks fit into `areaWidth` pixels, but
// not below the zoom that keeps bars readable.
int ZoomToFit(const Song& song, int32_t length, int areaWidth, int charWidth);

// Walks the bar lines from a bar on, with the signature in force in each
// bar, as BarToTicks finds them.
class BarWalker {
 public:
  BarWalker(const Song& song, int32_t firstBar);  // 1-based
  int32_t Bar() const { return bar_; }
  int32_t Tick() const { return tick_; }
  int32_t Length() const { return length_; }
  void Next();

 private:
  const Song& song_;
  int32_t bar_;
  int32_t tick_;
  int32_t length_;
  int timeSig_;
  int nextEntry_;
};

struct RulerMark {
  int x = 0;
  int32_t bar = 1;    // 1-based
  bool full = false;  // a full-height tick with the bar number
};
// The marks of the bars from `firstBar` whose line lies in [areaLeft,
// areaLeft + areaWidth]: a numbered full tick every 4th bar (every 8th when
// a bar is narrower than a character, every 16th below half a character).
void BarRulerMarks(const Song& song, const TrackScale& scale, int32_t firstBar, int areaLeft,
                   int areaWidth, int charWidth, std::vector<RulerMark>& marks);

// The tick of the start of the first bar shown (0-based scroll position).
int32_t ViewStartTick(const Song& song, int firstBarIndex);
// How many whole bars from the first shown fit into the area, at least 1.
int BarsThatFit(const Song& song, const TrackScale& scale, int firstBarIndex, int areaWidth);
// The largest end tick of the patterns in use.
int32_t SongEnd(const Song& song);

struct HorizontalRange {
  int visible = 1;
  int total = 1;
};
HorizontalRange TrackHorizontalRange(const Song& song, const TrackScale& scale, int firstBarIndex,
                                     int areaWidth, int32_t songPosition);

// x of a tick on the pattern area, or kOffArea when it lies left of the area.
inline constexpr int kOffArea = -32768;
int MarkerX(int32_t tick, int32_t viewStart, int areaLeft, const TrackScale& scale);

}  // namespace tessera

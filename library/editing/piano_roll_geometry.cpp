/*
 * Converts between keys, ticks and pixels, keeping no state. Vertically, key rows scale from the
 * white key height, and the search from a height back to a key tests those same rows, so both
 * directions agree. Horizontally, ticks and pixels share one zoom divisor and one timebase unit,
 * and the grid choice uses the same scale to find lines too close together.
 */
#include "editing/piano_roll_geometry.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "editing/edit_operations.h"

namespace tessera::editing {
namespace {

// Row bottoms and tops within an octave in half white-key heights.
constexpr std::array<int, 12> kRowBottomHalves{0, 2, 3, 5, 6, 9, 11, 12, 14, 15, 17, 18};
// Seven white rows of three halves fill the 21 of an octave; a black row overlaps the white row on
// either side by one half.
constexpr std::array<int, 12> kRowTopHalves{3, 4, 6, 7, 9, 12, 13, 15, 16, 18, 19, 21};
constexpr std::array<bool, 12> kBlack{false, true,  false, true,  false, false,
                                      true,  false, true,  false, true,  false};
// The four columns repeat three times an octave, and the twelve lines add up to its exact height:
// at step 0, 3 x 21 = 63.
constexpr std::array<std::array<int, 4>, kVerticalZoomSteps> kScrollSteps{
    {{5, 5, 5, 6}, {7, 7, 7, 7}, {9, 9, 9, 8}, {11, 10, 11, 10}, {12, 12, 12, 13}}};
constexpr std::array<NoteBarPlace, kVerticalZoomSteps> kBlackBars{
    {{5, 5}, {7, 7}, {8, 8}, {10, 10}, {12, 11}}};
constexpr std::array<NoteBarPlace, kVerticalZoomSteps> kWhiteBars{
    {{6, 5}, {9, 7}, {11, 9}, {13, 10}, {16, 12}}};

int ZoomDivisor(int zoom) { return std::max(1, 33 - std::clamp(zoom, 1, 32)); }
int EighthOfTimebase(int timebase) { return std::max(1, timebase / 8); }

}  // namespace

int ClampVerticalZoom(int step) { return std::clamp(step, 0, kVerticalZoomSteps - 1); }
int WhiteKeyHeight(int step) { return 6 + 2 * ClampVerticalZoom(step); }
int OctaveHeight(int step) { return WhiteKeyHeight(step) * 21 / 2; }
bool IsBlackKey(int pitch) { return kBlack[size_t(((pitch % 12) + 12) % 12)]; }

KeyRow KeyRowOf(int pitch, int step) {
  pitch = std::clamp(pitch, 0, kKeyCount - 1);
  int w = WhiteKeyHeight(step);
  int base = (pitch / 12) * OctaveHeight(step);
  size_t pc = size_t(pitch % 12);
  // The top is inclusive, hence the -1. At step 1 key 61 runs from 420 + 8 = 428 to 420 + 16 - 1 =
  // 435.
  return {base + kRowBottomHalves[pc] * w / 2, base + kRowTopHalves[pc] * w / 2 - 1};
}

int PitchAtHeight(int h, int step) {
  if (h < 0) return -1;
  int octave = h / OctaveHeight(step);
  // Black rows first: they lie over the edges of the white rows.
  for (bool black : {true, false})
    for (int o = octave - 1; o <= octave + 1; ++o)
      for (int pc = 0; pc < 12; ++pc) {
        int pitch = o * 12 + pc;
        if (kBlack[size_t(pc)] != black || pitch < 0 || pitch >= kKeyCount) continue;
        KeyRow row = KeyRowOf(pitch, step);
        // At step 1 height 430 lies in the rows of both 60 (420..431) and 61 (428..435); the black
        // 61 is reached first.
        if (h >= row.bottom && h <= row.top) return pitch;
      }
  return -1;
}

int KeyScrollStep(int step, int pitchClass) {
  return kScrollSteps[size_t(ClampVerticalZoom(step))][size_t(((pitchClass % 12) + 12) % 4)];
}

NoteBarPlace NoteBarPlaceOf(int pitch, int step) {
  size_t s = size_t(ClampVerticalZoom(step));
  return IsBlackKey(pitch) ? kBlackBars[s] : kWhiteBars[s];
}

int ZoomIn(int zoom) {
  for (int z : kHorizontalZooms)
    if (z > zoom) return z;
  return kHorizontalZooms.back();
}

int ZoomOut(int zoom) {
  for (auto it = kHorizontalZooms.rbegin(); it != kHorizontalZooms.rend(); ++it)
    if (*it < zoom) return *it;
  return kHorizontalZooms.front();
}

int PixelsPerQuarter(int zoom) { return 192 / ZoomDivisor(zoom); }

int64_t TicksToPixels(int64_t ticks, int timebase, int zoom) {
  return ticks * 24 / EighthOfTimebase(timebase) / ZoomDivisor(zoom);
}

int64_t PixelsToTicks(int64_t pixels, int timebase, int zoom) {
  // Division drops the remainder, so a round trip can land earlier: at timebase 192 and zoom 25,
  // 100 ticks give 12 pixels and return as 96.
  return pixels * ZoomDivisor(zoom) * EighthOfTimebase(timebase) / 24;
}

int32_t SnapToGrid(int32_t time, int32_t grid) {
  grid = std::max<int32_t>(grid, 1);
  // Plain division would round a negative time up towards zero; with grid 4, -5 becomes -8.
  if (time < 0) return -((-int64_t(time) + grid - 1) / grid) * grid;
  return time - time % grid;
}

int DrawnGridChoice(int choice, int timebase, int zoom, int beatsPerBar, int beatTicks) {
  choice = std::clamp(choice, 0, kNoteLengthCount - 1);
  beatsPerBar = std::max(beatsPerBar, 1);
  beatTicks = std::max(beatTicks, 1);
  int64_t barTicks = int64_t(beatsPerBar) * beatTicks;
  double pixelsPerTick = 24.0 / EighthOfTimebase(timebase) / ZoomDivisor(zoom);
  auto smallestGap = [&](int c) {
    int64_t grid = c == kNoteLengthOff ? beatTicks : NoteLengthTicks(c, timebase);
    std::vector<int64_t> lines;
    for (int64_t t = 0; t <= barTicks; t += beatTicks) lines.push_back(t);
    for (int64_t t = 0; t <= barTicks; t += grid) lines.push_back(t);
    lines.push_back(barTicks);
    std::sort(lines.begin(), lines.end());
    // Beat and grid lines can coincide, and a duplicate would count as a gap of 0.
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    double gap = 1e9;
    for (size_t i = 1; i < lines.size(); ++i)
      gap = std::min(gap, double(lines[i] - lines[i - 1]) * pixelsPerTick);
    return gap;
  };
  // At timebase 192 and zoom 25 a tick is 0.125 pixels, so lines under 48 ticks apart move the
  // choice on.
  while (smallestGap(choice) < 6.0) {
    int next = choice == kNoteLengthOff ? 2 : choice + 3;
    if (next >= kNoteLengthCount) break;
    choice = next;
  }
  return choice;
}

int InitialKeyScroll(int highest, int lowest, int screenHeight, int visibleKeys) {
  int position = 96 - lowest + (19200 / std::max(screenHeight, 1) - (highest - lowest)) / 2;
  int maximum = std::max(0, kKeyCount - std::max(visibleKeys, 0));
  return std::clamp(position, 0, maximum);
}

int LaneValueFromHeight(int h, bool velocity) {
  // Limiting h first holds a pointer outside the lane at its ends; height 24 gives 24 * 127 / 48 =
  // 63.
  int value = std::clamp(h, 0, kLaneHeight) * 127 / kLaneHeight;
  return std::clamp(value, velocity ? 1 : 0, 127);
}

}  // namespace tessera::editing

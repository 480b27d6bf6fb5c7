// The piano roll's coordinate rules as plain numbers: the keyboard's key
// rows at each vertical zoom step (laid out like a real keyboard, so rows
// differ in height), ticks and pixels at each horizontal zoom value, grid
// snapping, the grid the ruler can afford to draw, and the opening scroll
// position. The view draws with these and the gestures hit-test with them.
#pragma once

#include <array>
#include <cstdint>

namespace tessera::editing {

inline constexpr int kKeyCount = 128;
inline constexpr int kVerticalZoomSteps = 5;  // steps 0..4
inline constexpr int kDefaultVerticalZoom = 1;
inline constexpr int kLaneHeight = 48;

int ClampVerticalZoom(int step);
int WhiteKeyHeight(int step);  // 6, 8, 10, 12, 14
int OctaveHeight(int step);    // white key height x 21 / 2
bool IsBlackKey(int pitch);

// A key's note row, in pixels measured upwards from the bottom of key 0's
// row: [bottom, top] both inclusive (top >= bottom).
struct KeyRow {
  int bottom = 0;
  int top = 0;
};
KeyRow KeyRowOf(int pitch, int step);
// The key whose note row holds height h above key 0's bottom; black keys
// lie over their white neighbours and win. -1 outside the 128 keys.
int PitchAtHeight(int h, int step);
// One line of vertical scrolling from a key of pitch class pc.
int KeyScrollStep(int step, int pitchClass);

// The note bar inside its row: its top is `offset` pixels above the row's
// bottom edge and it is `height` pixels high.
struct NoteBarPlace {
  int offset = 0;
  int height = 0;
};
NoteBarPlace NoteBarPlaceOf(int pitch, int step);

// Horizontal zoom values; one quarter note is 192 / (33 - z) pixels.
inline constexpr std::array<int, 10> kHorizontalZooms{1, 9, 17, 21, 25, 27, 29, 30, 31, 32};
inline constexpr int kDefaultHorizontalZoom = 25;
int ZoomIn(int zoom);   // the next larger value, never past 32
int ZoomOut(int zoom);  // the next smaller value, never below 1
int PixelsPerQuarter(int zoom);
// x offset from the view start and back; timebases under 8 count as 8.
int64_t TicksToPixels(int64_t ticks, int timebase, int zoom);
int64_t PixelsToTicks(int64_t pixels, int timebase, int zoom);

// The time rounded down to a multiple of the grid (at least 1 tick).
int32_t SnapToGrid(int32_t time, int32_t grid);

// The grid choice (a NoteLengthTable index) that the ruler and the note area
// draw: while bar, beat and grid lines of one bar lie closer than 6 pixels,
// the next larger value of the same kind ("Off" counts as a beat and moves
// to "64"), never past the table's end.
int DrawnGridChoice(int choice, int timebase, int zoom, int beatsPerBar, int beatTicks);

// The first vertical scroll position (in keys from the top) for a pattern
// whose notes span lowest..highest, limited to the scroll range.
int InitialKeyScroll(int highest, int lowest, int screenHeight, int visibleKeys);

// The lane's value for a pointer h pixels above its bottom: 0..127 however
// far the captured pointer leaves the lane; velocities at least 1.
int LaneValueFromHeight(int h, bool velocity);

}  // namespace tessera::editing

// The track window's mouse gestures in the arrangement, as plain data: a
// press, pointer moves and a release, each with its position in ticks (not
// yet snapped) and track rows, give a change of the song or nothing. The
// window only turns pixels into these positions and repaints. Every change
// takes its song-level undo snapshot first and goes through the same core
// functions as the menus, so both always agree.
#pragma once

#include <cstdint>

namespace tessera {
struct Song;
struct BarStart;
}  // namespace tessera

namespace tessera::editing {

// The track window's tools, in palette order.
enum class TrackTool : int { Arrow = 0, Pencil = 1, Eraser = 2, Mute = 3, Knife = 4, Glue = 5 };
inline constexpr int kTrackToolCount = 6;

// The Pattern Snap choices "Off", " 16", "  8", "  4", "Bar".
inline constexpr int kPatternSnapOff = 0;
inline constexpr int kPatternSnap16 = 1;
inline constexpr int kPatternSnapBar = 4;

// Snap points in the bar: {16, 8, 4}[choice - 1] x numerator / denominator
// (integer division, so it can be 0), 1 for "Bar", 0 for "Off".
int PatternSnapPoints(const BarStart& bar, int snapChoice);
// The nearest snap point of the tick's bar, measured from its bar line;
// "Off", a tick on the bar line and a bar without snap points keep the
// tick on or move it to the bar line. Negative ticks read as 0.
int32_t SnapPatternTick(const Song& song, int32_t tick, int snapChoice);
// One snap step of the bar holding the tick: bar length / max(n, 1).
int32_t PatternSnapStep(const Song& song, int32_t tick, int snapChoice);

// Where the pointer is: the tick under it (unsnapped, may be negative left
// of the song start) and the track row under it (any row number, used or
// not; below 0 above the first row).
struct TrackPoint {
  int32_t tick = 0;
  int row = 0;
};

struct TrackPress {
  TrackPoint at;
  int16_t pattern = -1;   // the pattern whose box holds the pointer, or -1
  bool leftHalf = false;  // the pointer is in the left half of that box
  bool shift = false;
  bool ctrl = false;
};

enum class TrackDrag { None, Patterns, Band, PencilEdge };

struct TrackGestureResult {
  bool selectionChanged = false;
  bool songChanged = false;
};

class TrackGesture {
 public:
  // A left press with the window's tool. Immediate tools (eraser, mute,
  // knife, glue) act here; the others may start a drag.
  TrackGestureResult Press(Song& song, TrackTool tool, const TrackPress& press, int snapChoice);
  void Move(const TrackPoint& at) { last_ = at; }
  // Ends the drag at `at` and makes its change, if any.
  TrackGestureResult Release(Song& song, const TrackPoint& at, int snapChoice);
  void Cancel() { drag_ = TrackDrag::None; }

  TrackDrag Drag() const { return drag_; }
  bool Copying() const { return copy_; }
  const TrackPress& PressedAt() const { return press_; }
  const TrackPoint& Last() const { return last_; }

 private:
  TrackGestureResult ReleasePatterns(Song& song, const TrackPoint& at, int snapChoice);
  TrackGestureResult ReleaseBand(Song& song, const TrackPoint& at, int snapChoice);
  TrackGestureResult ReleasePencilEdge(Song& song, const TrackPoint& at, int snapChoice);

  TrackDrag drag_ = TrackDrag::None;
  TrackTool tool_ = TrackTool::Arrow;
  TrackPress press_;
  TrackPoint last_;
  bool copy_ = false;
  bool startEdge_ = false;
};

// The eraser on a pattern: every selected pattern when it is one of them,
// otherwise only it (selected first when nothing is). False with message
// 36 on the open pattern.
bool ErasePatterns(Song& song, int16_t pattern);
// The mute tool: toggles the pattern's mute.
bool TogglePatternMute(Song& song, int16_t pattern);
// The knife: the pattern ends at `tick` and a new parent holding its later
// music, in place, runs from `tick` to the old end; the first part stays
// selected alone. False when the tick is not inside the pattern, no pattern
// record is free, or (message 36) on the open pattern.
bool SplitPattern(Song& song, int16_t pattern, int32_t tick);
// Glue: the pattern and the next entry of its track become one new parent
// with both event lists, in time order; its index, -2 (message 17) when no
// pattern record is free, -1 when there is no next entry or it is refused.
int GluePattern(Song& song, int16_t pattern);
// The pencil on an edge: the end (or start) moves to the snapped tick, at
// least one snap step from the other edge; a start moved left by whole bars
// adds blank bars so the music keeps its place. Snap "Off" counts as " 16".
bool ResizePatternEdge(Song& song, int16_t pattern, bool startEdge, int32_t tick, int snapChoice);
// A new empty pattern on `row` from `start` to `end`, at least one bar
// long, selected alone; -1 when none could be made or the row is unused.
int16_t DrawPattern(Song& song, int row, int32_t start, int32_t end);

}  // namespace tessera::editing

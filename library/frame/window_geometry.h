// Geometry and state of the child-window framework that needs no window:
// the scroll model, the Cascade/Tile/Arrange Icons places, the editor
// order of Ctrl+F6, the editors bar's buttons and the tool palette's cells.
#pragma once

#include <cstdint>
#include <vector>

#include "frame/window_descriptor.h"

namespace tessera {

// ---- scrolling

enum ScrollCode : int {
  kScrollLineUp = 0,
  kScrollLineDown = 1,
  kScrollPageUp = 2,
  kScrollPageDown = 3,
  kScrollThumbTrack = 5,
  kScrollEnd = 8,
  kScrollEighthUp = 1026,  // the gestures' steps while dragging past an edge
  kScrollEighthDown = 1027,
};

struct ScrollBarState {
  int position = 0;
  int maximum = 0;   // the range is 0 to maximum
  int page = 0;      // the visible count
  int tracked = -1;  // the thumb's noted position while it is dragged
};

// The range becomes 0 to total - visible (not below 0); the position stays
// unless the last visible item would lie beyond the total.
void SetScrollBar(ScrollBarState& bar, int visible, int total);

struct ScrollResult {
  bool moved = false;
  int delta = 0;          // new position - old position
  bool lineStep = false;  // a line step: views with a fixed step may move pixels
};
// `extendPastEnd`: the track window's horizontal bar, which grows by a page
// when a page step would pass the end.
ScrollResult ApplyScroll(ScrollBarState& bar, int code, int thumbPosition = 0,
                         bool extendPastEnd = false);

// A zoom factor one step up (+1) or down (-1), kept within the bounds.
int StepZoom(int zoom, int step, int minimum, int maximum);

// ---- arranging the editor windows

std::vector<Rect16> CascadeRects(int count, const Rect16& area, int step);
// Horizontal tiling: windows one above the other, in as many columns as
// keep them near square.
std::vector<Rect16> TileRects(int count, const Rect16& area);
std::vector<Rect16> ArrangeIconRects(int count, const Rect16& area, int iconWidth, int iconHeight);

// The window after `current` in `order`, wrapping to the first; -1 when empty.
int NextInOrder(const std::vector<int>& order, int current);

// ---- the editors bar

inline constexpr int kEditorsBarButtons = 8;
struct EditorsBarEntry {
  int16_t windowType;
  const char* normalPicture;
  const char* pressedPicture;
};
const EditorsBarEntry& EditorsBarButtonAt(int index);  // row-major, two rows of four
Rect16 EditorsBarButtonRect(int index, int iconWidth, int iconHeight);
Rect16 EditorsBarClientSize(int iconWidth, int iconHeight);

// ---- the tool palette

inline constexpr int kToolCell = 35;
inline constexpr int kToolPicture = 32;
struct ToolSet {
  const char* const* pictures;  // bitmap names, tool 0 first
  int count;
  int rows;
};
// The tools of the track window, piano roll, drum editor, score and
// conductor; count 0 for a window without tools.
ToolSet ToolsOf(int windowType);
Rect16 ToolPaletteBox(const ToolSet& tools, int mouseX, int mouseY);
// A tool's cell inside the box: filled column by column.
Rect16 ToolCellRect(const ToolSet& tools, int tool);
// The tool whose cell holds the point (box coordinates), or -1.
int ToolAtPoint(const ToolSet& tools, int x, int y);

}  // namespace tessera

/*
 * Does the arithmetic behind scrolling, zooming, arranging windows, the editors bar and the tool
 * palette, without drawing anything. Scroll state belongs to the caller: SetScrollBar sets the
 * range from the content size and ApplyScroll moves within it. For the palette, ToolsOf picks the
 * tool set, and ToolPaletteBox, ToolCellRect and ToolAtPoint share one scaled cell size, so
 * painting and hit testing agree.
 */
#include "frame/window_geometry.h"

#include <algorithm>
#include <cmath>

#include "frame/display_size.h"

namespace tessera {

void SetScrollBar(ScrollBarState& bar, int visible, int total) {
  visible = std::max(visible, 0);
  bar.maximum = std::max(0, total - visible);
  bar.page = visible;
  // Pulls the view back when the content shrinks: with 30 of 100 visible the maximum is 70, so
  // position 80 becomes 70. If everything fits, the position ends at 0.
  if (bar.position + visible > total) bar.position = bar.maximum;
  bar.position = std::max(bar.position, 0);
}

// Answers how far the position moved, so the caller can shift its contents; an empty result means
// that nothing moved. Line steps are flagged separately.
ScrollResult ApplyScroll(ScrollBarState& bar, int code, int thumbPosition, bool extendPastEnd) {
  const int old = bar.position;
  int next = old;
  bool line = false;
  switch (code) {
    case kScrollLineUp:
      next = old - 1;
      line = true;
      break;
    case kScrollLineDown:
      next = old + 1;
      line = true;
      break;
    case kScrollPageUp:
    case kScrollEighthUp: {
      // An eighth of a page of 30 is 3; the step is at least 1, so a tiny page still scrolls.
      int step = code == kScrollPageUp ? bar.page : std::max(1, bar.page / 8);
      next = std::max(0, old - std::max(step, 1));
      break;
    }
    case kScrollPageDown:
    case kScrollEighthDown: {
      int step = std::max(code == kScrollPageDown ? bar.page : bar.page / 8, 1);
      // Lets paging run past the content: at position 60 with maximum 70 and page 30, the maximum
      // grows to 100 and the position becomes 90. Without the flag it stops at 70. The next
      // SetScrollBar recomputes the range and pulls the position back unless the total has grown
      // too.
      if (extendPastEnd && old + step > bar.maximum) bar.maximum += step;
      next = std::min(bar.maximum, old + step);
      break;
    }
    case kScrollThumbTrack:
      // Dragging only records the thumb; the position changes once kScrollEnd arrives.
      bar.tracked = thumbPosition;
      return {};
    case kScrollEnd:
      // A negative value means no drag is pending, so an end code without one does nothing. The
      // value is cleared after use, so the same drag is not applied twice.
      if (bar.tracked < 0) return {};
      next = bar.tracked;
      bar.tracked = -1;
      break;
    default:
      return {};
  }
  // A step past either end of the range is ignored.
  if (next < 0 || next > bar.maximum || next == old) return {};
  bar.position = next;
  return {true, next - old, line};
}

int StepZoom(int zoom, int step, int minimum, int maximum) {
  // Only the sign of the step counts, so 120 and 1 both zoom by one level. The minimum must not
  // exceed the maximum.
  return std::clamp(zoom + (step > 0 ? 1 : step < 0 ? -1 : 0), minimum, maximum);
}

std::vector<Rect16> CascadeRects(int count, const Rect16& area, int step) {
  std::vector<Rect16> rects;
  if (count <= 0) return rects;
  step = std::max(step, 1);
  int width = std::max(area.width * 3 / 4, 1);
  int height = std::max(area.height * 3 / 4, 1);
  // Wrap back to the corner once a window would leave the area.
  int fit = std::max(1, std::min((area.width - width) / step, (area.height - height) / step) + 1);
  for (int i = 0; i < count; ++i) {
    // In an 800 by 600 area with step 20, windows are 600 by 450 and 8 offsets fit, limited by the
    // height; the ninth window starts at the corner again.
    int k = i % fit;
    rects.push_back({area.x + k * step, area.y + k * step, width, height});
  }
  return rects;
}

std::vector<Rect16> TileRects(int count, const Rect16& area) {
  std::vector<Rect16> rects;
  if (count <= 0) return rects;
  // Columns of full-width-sharing windows stacked one above the other; the
  // last (count % columns) columns take one window more.
  int columns = std::max(1, int(std::sqrt(double(count))));
  // Five windows make two columns: the first holds two, the second three.
  int baseRows = count / columns;
  int extra = count % columns;
  for (int column = 0; column < columns; ++column) {
    int rows = baseRows + (column >= columns - extra ? 1 : 0);
    // Both edges come from the same formula, so neighbours meet without gaps and the remainder is
    // spread: a width of 101 in two columns gives 50 and 51.
    int left = area.x + area.width * column / columns;
    int right = area.x + area.width * (column + 1) / columns;
    for (int row = 0; row < rows; ++row) {
      int top = area.y + area.height * row / rows;
      int bottom = area.y + area.height * (row + 1) / rows;
      rects.push_back({left, top, right - left, bottom - top});
    }
  }
  return rects;
}

// Fills rows from the bottom left upwards. An area 100 wide holds three 32-pixel icons per row, so
// the fourth starts the second row from the bottom.
std::vector<Rect16> ArrangeIconRects(int count, const Rect16& area, int iconWidth, int iconHeight) {
  std::vector<Rect16> rects;
  int perRow = std::max(1, area.width / std::max(iconWidth, 1));
  for (int i = 0; i < count; ++i) {
    int column = i % perRow;
    int row = i / perRow;
    rects.push_back({area.x + column * iconWidth, area.y + area.height - (row + 1) * iconHeight,
                     iconWidth, iconHeight});
  }
  return rects;
}

int NextInOrder(const std::vector<int>& order, int current) {
  if (order.empty()) return -1;
  auto it = std::find(order.begin(), order.end(), current);
  // Wraps around, and an unknown current window leads to the first: in {4, 7, 2}, 2 and 9 both
  // give 4. The iterator advances only if the window was found.
  if (it == order.end() || ++it == order.end()) return order.front();
  return *it;
}

namespace {

// In button order, the first half being the top row. A button index is not a window type: index 3
// is the score, type 7.
constexpr EditorsBarEntry kEditorsBar[kEditorsBarButtons] = {
    {kTrackWindow, "TRACK_BUT", "TRACK_PRESSED"},
    {kPianoRollWindow, "KEYBOARD_BUT", "KEYBOARD_PRESSED"},
    {kEventWindow, "EVENT_BUT", "EVENT_PRESSED"},
    {kScoreWindow, "SCORE_BUT", "SCORE_PRESSED"},
    {kDrumWindow, "DRUM_BUT", "DRUM_PRESSED"},
    {kConductorWindow, "CONDUCTOR_BUT", "CONDUCTOR_PRESSED"},
    {kNotepadWindow, "NOTEPAD_BUT", "NOTEPAD_PRESSED"},
    {kMixerWindow, "MIXER_BUT", "MIXER_PRESSED"},
};

// The position in each of these lists is the tool number. The counts in ToolsOf are written out by
// hand and must match the list lengths.
constexpr const char* kTrackTools[] = {"CUR_ARROW_BM", "CUR_PENCIL_BM", "CUR_ERASER_BM",
                                       "CUR_MUTE_BM",  "CUR_KNIFE_BM",  "CUR_GLUE_BM"};
constexpr const char* kPianoRollTools[] = {"CUR_ARROW_BM",  "CUR_PENCIL_BM", "CUR_ERASER_BM",
                                           "CUR_MODIFY_BM", "CUR_KNIFE_BM",  "CUR_GLUE_BM"};
constexpr const char* kDrumTools[] = {"CUR_ARROW_BM", "CUR_DRUM1_BM",    "CUR_ERASER_BM",
                                      "CUR_DRUM2_BM", "CUR_DRUMPLUS_BM", "CUR_DRUMMINUS_BM"};
constexpr const char* kScoreTools[] = {"CUR_ARROW_BM", "CUR_NOTE_BM",  "CUR_ERASER_BM",
                                       "CUR_GLUE_BM",  "CUR_SHARP_BM", "CUR_FLAT_BM"};
constexpr const char* kConductorTools[] = {"CUR_ARROW_BM", "CUR_PENCIL_BM", "CUR_ERASER_BM"};

}  // namespace

const EditorsBarEntry& EditorsBarButtonAt(int index) {
  return kEditorsBar[std::clamp(index, 0, kEditorsBarButtons - 1)];
}

// With 32-pixel icons, button 5 is in row 1, column 1, at (34, 34). Unlike EditorsBarButtonAt, the
// index is not clamped.
Rect16 EditorsBarButtonRect(int index, int iconWidth, int iconHeight) {
  int row = index / (kEditorsBarButtons / 2);
  int column = index % (kEditorsBarButtons / 2);
  return {column * (iconWidth + 1) + 1, row * (iconHeight + 1) + 1, iconWidth, iconHeight};
}

Rect16 EditorsBarClientSize(int iconWidth, int iconHeight) {
  constexpr int n = kEditorsBarButtons;
  return {0, 0, n / 2 + n / 2 * iconWidth + 1, 2 * iconHeight + 3};
}

ToolSet ToolsOf(int windowType) {
  switch (windowType) {
    case kTrackWindow:
      return {kTrackTools, 6, 2};
    case kPianoRollWindow:
      return {kPianoRollTools, 6, 2};
    case kDrumWindow:
      return {kDrumTools, 6, 2};
    case kScoreWindow:
      return {kScoreTools, 6, 2};
    case kConductorWindow:
      return {kConductorTools, 3, 1};
    default:
      // A count of 0 is what makes ToolPalette::Open refuse to open.
      return {nullptr, 0, 0};
  }
}

// The palette's cells and pictures grow with the display size; the pointer
// stays on the same cell.
Rect16 ToolPaletteBox(const ToolSet& tools, int mouseX, int mouseY) {
  const int cell = ScaledPixels(kToolCell);
  const int offset = ScaledPixels(17);
  // The width is fixed at three columns, so a tool set needs three tools per row, as the sets in
  // ToolsOf have.
  return {mouseX - offset, mouseY - offset, 3 * cell + 5, tools.rows * cell + 5};
}

Rect16 ToolCellRect(const ToolSet& tools, int tool) {
  const int cell = ScaledPixels(kToolCell);
  const int picture = ScaledPixels(kToolPicture);
  // Tools run down each column first: with two rows, tool 3 is the lower cell of the second
  // column. The minimum of one row avoids dividing by zero for an empty set.
  int rows = std::max(tools.rows, 1);
  int column = tool / rows;
  int row = tool % rows;
  return {column * cell + 3, row * cell + 3, picture, picture};
}

int ToolAtPoint(const ToolSet& tools, int x, int y) {
  const int cell = ScaledPixels(kToolCell);
  for (int tool = 0; tool < tools.count; ++tool) {
    Rect16 r = ToolCellRect(tools, tool);
    // The hit area is one pixel short of the cell pitch, so the line between cells, like the
    // border, belongs to no tool.
    if (x >= r.x && x < r.x + cell - 1 && y >= r.y && y < r.y + cell - 1) return tool;
  }
  return -1;
}

}  // namespace tessera

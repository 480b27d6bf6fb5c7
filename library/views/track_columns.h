// The track window's settings columns: the table of 18 columns with their
// headings, widths in characters and shown flags, the screen order, the
// layout against the splitter, the text of every cell, the automatic widths
// of "Name" and "Patch", and the column choice of the column dialog. Plain
// data and functions: the widget measures text and draws.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "files/layout_file.h"
#include "frame/display_size.h"

namespace tessera {

struct PatchListTable;
struct Song;
struct TrackRecord;

// Table order, as the layout file keeps the columns.
enum TrackColumnId : int16_t {
  kColumnName,
  kColumnPatch,
  kColumnProg,
  kColumnBank,
  kColumnCh,
  kColumnPort,
  kColumnVol,
  kColumnPan,
  kColumnRev,
  kColumnChor,
  kColumnVel,
  kColumnTran,
  kColumnTime,
  kColumnMute,
  kColumnSolo,
  kColumnRec,
  kColumnInfo,
  kColumnMidi,
};

struct TrackColumn {
  const char* heading = "";
  int16_t width = 0;  // characters
  int16_t shown = 0;
  // After layout, in pixels; pixelWidth 0 when the column is not on the screen.
  int16_t x = 0, y = 0, pixelWidth = 0, height = 0;
};
using TrackColumns = std::array<TrackColumn, kTrackColumnCount>;

inline constexpr int16_t kHeadingsTop = 16;  // the header band's height at 100 %
// The header band's height at the display size: where the headings begin.
inline int16_t HeadingsTop() { return int16_t(ScaledPixels(kHeadingsTop)); }
inline constexpr int16_t kSplitterNatural = 999;  // as far right as the columns reach
inline constexpr int kFirstColumnBox = 551;       // the column dialog's boxes, screen order
inline constexpr int kColumnDialogOk = 569;
inline constexpr int kColumnDialogCancel = 570;

// The columns with their initial widths and shown flags.
TrackColumns DefaultTrackColumns();
// Table indices in screen order ("Prog" before "Patch").
const std::array<int16_t, kTrackColumnCount>& TrackColumnScreenOrder();
// The screen position of a table index.
int ScreenPositionOf(int column);
// "Name" and "Patch" never get narrower than their initial widths.
int16_t MinimumColumnWidth(int column);

// The least pixel width of each column (table order) so that its heading
// and its longest cell text fit inside the cell's margins; 0 for none.
using ColumnPixelMinimums = std::array<int16_t, kTrackColumnCount>;

// Lays the shown columns out from x 0 in screen order, each its characters
// times `charWidth` wide but never narrower than its minimum; a column that
// would pass the splitter is cut there and the ones after it are hidden.
// The splitter becomes the column area's width, which is returned.
int LayOutTrackColumns(TrackColumns& columns, int16_t& splitter, int charWidth, int charHeight,
                       const ColumnPixelMinimums* minimums = nullptr);
// The laid-out column holding x, or -1.
int TrackColumnAt(const TrackColumns& columns, int x);

enum class CellForm { Text, Number, Picture, Lamp, Button };
CellForm CellFormOf(int column);
// What a cell shows: a number, "OFF" for the off values, a port letter,
// a name; empty for the picture and lamp cells.
std::string TrackCellText(int column, const TrackRecord& track, const PatchListTable* patchLists);
// The picture of a "Mute", "Solo" or "Rec" cell; nullptr for other columns.
const char* TrackCellPicture(int column, const TrackRecord& track);
inline constexpr int kCellPictureWidth = 27;  // at 100 %
inline constexpr int kCellPictureHeight = 12;

// Measures a text's width in pixels in the window's font.
using TextMeasure = std::function<int(std::string_view)>;

// The texts a column can show that may be its widest: the heading, the off
// text, the ends of its value range, the port letters. Name and Patch follow
// their content (FitTrackColumnWidths) and give only their headings.
std::vector<std::string> ColumnTextSamples(int column);
// Pixels a cell keeps free around its text (the grid line and the margins).
inline constexpr int kCellTextMargin = 5;
// The minimum of every column in a font: its widest sample plus the
// margin; the picture columns at least the picture plus the grid.
ColumnPixelMinimums MeasureColumnMinimums(const TextMeasure& measure, int pictureWidth);
// Fits "Name" to the widest name of the tracks in use and "Patch" to the
// widest program name, never below their minimums; the splitter moves by
// the change so the pattern area keeps its place beside the columns.
// Returns true when a width changed.
bool FitTrackColumnWidths(TrackColumns& columns, int16_t& splitter, const Song& song,
                          const PatchListTable* patchLists, const TextMeasure& measure,
                          int charWidth);

// The column dialog's ticks in screen order become the shown flags; with
// none ticked "Info..." is shown. The splitter goes to `screenWidth` so the
// column area takes its natural width.
void ApplyColumnChoice(TrackColumns& columns, int16_t& splitter,
                       const std::array<bool, kTrackColumnCount>& ticksInScreenOrder,
                       int screenWidth);

}  // namespace tessera

/*
 * Computes the track table's column widths, positions, cell texts and hit tests without drawing
 * anything. Columns are stored in table order, while kScreenOrder gives their sequence from left
 * to right, so an index of one is no index of the other. LayOutTrackColumns turns widths in
 * characters into pixels. It has to run again after FitTrackColumnWidths or ApplyColumnChoice,
 * which change widths, shown flags and the splitter but no pixel positions. MeasureColumnMinimums
 * can supply it with pixel minimums, measured on the texts TrackCellText produces.
 */
#include "views/track_columns.h"

#include <algorithm>

#include "model/message_ids.h"
#include "model/patch_list.h"
#include "model/settings_table.h"
#include "model/song.h"
#include "model/string_table.h"

namespace tessera {
namespace {

// Widths in characters and shown flags in table order; the headings are
// the string table's, from msg::kTrackFirstHeading on in the same order.
struct ColumnDefault {
  int16_t width;
  int16_t shown;
};

// The widths here are also the lower limits that MinimumColumnWidth hands out when columns are
// fitted to their texts.
constexpr ColumnDefault kColumnDefaults[kTrackColumnCount] = {
    {5, 1}, {13, 0}, {5, 1}, {5, 0}, {3, 1}, {2, 1}, {5, 0}, {5, 0}, {5, 0},
    {5, 0}, {5, 0},  {5, 0}, {5, 0}, {5, 0}, {5, 0}, {5, 1}, {5, 0}, {4, 1},
};

// Must name each column exactly once: one left out would get no place in LayOutTrackColumns and
// could not be hit by TrackColumnAt.
constexpr std::array<int16_t, kTrackColumnCount> kScreenOrder = {
    kColumnName, kColumnProg, kColumnPatch, kColumnBank, kColumnCh,   kColumnPort,
    kColumnVol,  kColumnPan,  kColumnRev,   kColumnChor, kColumnVel,  kColumnTran,
    kColumnTime, kColumnMute, kColumnSolo,  kColumnRec,  kColumnInfo, kColumnMidi,
};

// The value that means off differs by column: 0 for the channel, -1 for the volume, -65 for the
// pan, where -1 is an ordinary number.
std::string OffOr(int value, int off) {
  return value == off ? std::string(TableText(msg::kTrackCellOff)) : std::to_string(value);
}

// (widest + w + 1) / w characters, at least `minimum`, and always enough
// for the text and the cell's margins (a text one pixel short of a whole
// character would lose its last pixel column otherwise).
int16_t CharactersFor(int widestPixels, int charWidth, int minimum) {
  int w = std::max(charWidth, 1);
  // For a text of 50 pixels and characters of 8, the first form gives 59 / 8 = 7. The second
  // rounds text plus margin up to whole characters and wins when the margin needs more room.
  int characters =
      std::max((widestPixels + w + 1) / w, (widestPixels + kCellTextMargin + w - 1) / w);
  return int16_t(std::clamp(characters, minimum, 999));
}

}  // namespace

TrackColumns DefaultTrackColumns() {
  TrackColumns columns;
  for (int i = 0; i < kTrackColumnCount; ++i) {
    columns[size_t(i)].heading = TableText(msg::kTrackFirstHeading + i);
    columns[size_t(i)].width = kColumnDefaults[i].width;
    columns[size_t(i)].shown = kColumnDefaults[i].shown;
  }
  return columns;
}

const std::array<int16_t, kTrackColumnCount>& TrackColumnScreenOrder() { return kScreenOrder; }

int ScreenPositionOf(int column) {
  for (int i = 0; i < kTrackColumnCount; ++i)
    if (kScreenOrder[size_t(i)] == column) return i;
  return -1;
}

int16_t MinimumColumnWidth(int column) {
  return column >= 0 && column < kTrackColumnCount ? kColumnDefaults[column].width : 0;
}

// Places the columns from left to right up to the splitter. The first one that would cross it is
// cut to the space left, and those after it get width 0, as hidden ones do. With a splitter at 100
// and three shown columns of 40 pixels, the widths become 40, 40 and 20, and a fourth gets 0.
int LayOutTrackColumns(TrackColumns& columns, int16_t& splitter, int charWidth, int charHeight,
                       const ColumnPixelMinimums* minimums) {
  int x = 0;
  bool cut = false;
  int limit = std::max<int>(splitter, 0);
  for (int16_t index : kScreenOrder) {
    TrackColumn& c = columns[size_t(index)];
    c.y = HeadingsTop();
    c.height = int16_t(charHeight + 1);
    c.x = int16_t(x);
    int width = 0;
    if (c.shown && !cut)
      width = std::max(c.width * charWidth, minimums ? int((*minimums)[size_t(index)]) : 0);
    if (width > 0 && x + width > limit) {
      width = limit - x;
      cut = true;
    }
    c.pixelWidth = int16_t(std::max(width, 0));
    x += c.pixelWidth;
  }
  // The splitter can only shrink here: two columns of 40 under a splitter at 100 pull it back to
  // 80. To make room for more columns, it has to be widened before this call.
  int area = std::min(x, limit);
  splitter = int16_t(area);
  return area;
}

// Answers from the last layout. The right edge is exclusive, so with two columns of 40 pixels x =
// 40 belongs to the second; -1 means no column is there.
int TrackColumnAt(const TrackColumns& columns, int x) {
  for (int16_t index : kScreenOrder) {
    const TrackColumn& c = columns[size_t(index)];
    if (c.pixelWidth > 0 && x >= c.x && x < c.x + c.pixelWidth) return index;
  }
  return -1;
}

// Gathers texts that stand for the widest content of a column: its heading and, for a number,
// sample values. Name and patch yield the heading alone, as their texts depend on the song and are
// measured in FitTrackColumnWidths.
std::vector<std::string> ColumnTextSamples(int column) {
  std::vector<std::string> samples;
  if (column < 0 || column >= kTrackColumnCount) return samples;
  samples.push_back(TableText(msg::kTrackFirstHeading + column));
  TrackRecord t;
  // A row of kTrackSettings. Each case that sets none returns from the switch, so the index is
  // valid below it.
  int row = -1;
  switch (column) {
    case kColumnProg:
      row = 0;
      break;
    case kColumnBank:
      row = 1;
      break;
    case kColumnCh:
      row = 2;
      break;
    case kColumnVol:
      row = 4;
      break;
    case kColumnPan:
      row = 5;
      break;
    case kColumnRev:
      row = 6;
      break;
    case kColumnChor:
      row = 7;
      break;
    case kColumnVel:
      row = 8;
      break;
    case kColumnTran:
      row = 9;
      break;
    case kColumnTime:
      row = 10;
      break;
    case kColumnPort:
      for (int16_t port = 0; port < kPortCount; ++port) {
        t.port = port;
        samples.push_back(TrackCellText(column, t, nullptr));
      }
      return samples;
    case kColumnInfo:
      samples.push_back(TableText(msg::kTrackCellInfo));
      return samples;
    default:
      return samples;
  }
  const SettingRow& setting = kTrackSettings[row];
  // If the minimum is the column's off value, it yields the word for off and no number; minimum +
  // 1 then supplies the number next to it.
  for (int16_t value : {setting.minimum, setting.maximum, int16_t(setting.minimum + 1)}) {
    // The value goes into the scratch record and comes back through TrackCellText, so the sample
    // is formatted just as the cell will be.
    TrackSetting(t, row) = value;
    std::string text = TrackCellText(column, t, nullptr);
    samples.push_back(text);
    // Digits may differ in width: the same length in each digit.
    for (char digit = '0'; digit <= '9'; ++digit) {
      // From "-63" come "-00", "-11" and so on up to "-99"; a text without digits adds nothing.
      std::string same = text;
      bool any = false;
      for (char& ch : same)
        if (ch >= '0' && ch <= '9') ch = digit, any = true;
      if (any) samples.push_back(same);
    }
  }
  return samples;
}

ColumnPixelMinimums MeasureColumnMinimums(const TextMeasure& measure, int pictureWidth) {
  ColumnPixelMinimums minimums{};
  for (int column = 0; column < kTrackColumnCount; ++column) {
    int widest = 0;
    for (const std::string& text : ColumnTextSamples(column))
      widest = std::max(widest, measure(text));
    // A picture cell has to hold its picture even when the heading is narrower.
    if (CellFormOf(column) == CellForm::Picture) widest = std::max(widest, pictureWidth);
    minimums[size_t(column)] = int16_t(std::min(widest + kCellTextMargin, 32767));
  }
  return minimums;
}

CellForm CellFormOf(int column) {
  switch (column) {
    case kColumnName:
    case kColumnPatch:
    case kColumnPort:
      return CellForm::Text;
    case kColumnMute:
    case kColumnSolo:
    case kColumnRec:
      return CellForm::Picture;
    case kColumnMidi:
      return CellForm::Lamp;
    case kColumnInfo:
      return CellForm::Button;
    default:
      return CellForm::Number;
  }
}

std::string TrackCellText(int column, const TrackRecord& t, const PatchListTable* patchLists) {
  switch (column) {
    case kColumnName:
      return NameText(t.name);
    case kColumnPatch:
      return patchLists ? ProgramDisplayName(*patchLists, t.port, t.channel, t.program) : "";
    case kColumnProg:
      return OffOr(t.program, -1);
    case kColumnBank:
      return OffOr(t.bank, -1);
    case kColumnCh:
      return OffOr(t.channel, 0);
    case kColumnPort:
      // Ports 0 to 25 become the letters A to Z; a number outside that range has no letter.
      return t.port >= 0 && t.port < 26 ? std::string(1, char('A' + t.port)) : "?";
    case kColumnVol:
      return OffOr(t.volume, -1);
    case kColumnPan:
      return OffOr(t.pan, -65);
    case kColumnRev:
      return OffOr(t.reverb, -1);
    case kColumnChor:
      return OffOr(t.chorus, -1);
    case kColumnVel:
      return std::to_string(t.velocity);
    case kColumnTran:
      return std::to_string(t.transpose);
    case kColumnTime:
      return std::to_string(t.timeAdjust);
    case kColumnInfo:
      return TableText(msg::kTrackCellInfo);
    default:
      return "";
  }
}

// Returns a picture for exactly the columns that CellFormOf calls Picture, and null for others;
// the two must be kept in step. Solo uses the same pictures as mute.
const char* TrackCellPicture(int column, const TrackRecord& t) {
  switch (column) {
    case kColumnMute:
      return t.mute ? "MUTE_PRESSED" : "MUTE_BUT";
    case kColumnSolo:
      return t.solo ? "MUTE_PRESSED" : "MUTE_BUT";
    case kColumnRec:
      return t.record ? "REC_PRESSED" : "REC_BUT";
    default:
      return nullptr;
  }
}

// Fits the name and patch columns, if shown, to the texts of the tracks in use. True means a width
// has changed and the columns must be laid out again.
bool FitTrackColumnWidths(TrackColumns& columns, int16_t& splitter, const Song& song,
                          const PatchListTable* patchLists, const TextMeasure& measure,
                          int charWidth) {
  bool changed = false;
  auto refit = [&](int column, int16_t newWidth) {
    TrackColumn& c = columns[size_t(column)];
    if (newWidth == c.width) return;
    // The splitter moves by the same pixels as the column's edge, so the columns to its right keep
    // their room: from 13 to 15 characters of 8 pixels it moves by 16. This needs the old width
    // and so comes before the assignment.
    splitter = int16_t(std::clamp(splitter + (newWidth - c.width) * charWidth, 0, 32767));
    c.width = newWidth;
    changed = true;
  };
  if (columns[kColumnName].shown) {
    int widest = 10;
    for (const TrackRecord& t : song.tracks)
      if (t.inUse) widest = std::max(widest, measure(NameText(t.name)));
    refit(kColumnName, CharactersFor(widest, charWidth, MinimumColumnWidth(kColumnName)));
  }
  if (columns[kColumnPatch].shown) {
    int widest = 0;
    // Tracks with channel 0, which the channel column shows as off, do not widen the patch column.
    for (const TrackRecord& t : song.tracks)
      if (t.inUse && t.channel != 0)
        widest = std::max(widest, measure(TrackCellText(kColumnPatch, t, patchLists)));
    refit(kColumnPatch, CharactersFor(widest, charWidth, MinimumColumnWidth(kColumnPatch)));
  }
  return changed;
}

void ApplyColumnChoice(TrackColumns& columns, int16_t& splitter,
                       const std::array<bool, kTrackColumnCount>& ticksInScreenOrder,
                       int screenWidth) {
  bool any = false;
  for (int i = 0; i < kTrackColumnCount; ++i) {
    columns[size_t(kScreenOrder[size_t(i)])].shown = ticksInScreenOrder[size_t(i)] ? 1 : 0;
    any = any || ticksInScreenOrder[size_t(i)];
  }
  // Without a single tick the table would have no column left, so the info column is shown.
  if (!any) columns[kColumnInfo].shown = 1;
  // The splitter opens to the full screen width so that newly ticked columns are not cut; the next
  // layout draws it back to the width they take.
  splitter = int16_t(std::clamp(screenWidth, 0, 32767));
}

}  // namespace tessera

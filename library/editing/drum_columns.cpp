/*
 * Lays out the columns of the drum list, gives the text of its cells and changes a drum's
 * settings, mute and solo. LayOutDrumColumns turns widths in characters into pixel positions,
 * which DrumColumnAt then uses to find the column under a point, so the layout must be renewed
 * after widths or visibility change. Whatever changes a setting or a mute ends by rebuilding the
 * kit's key map.
 */
#include "editing/drum_columns.h"

#include <algorithm>

#include "model/drum_kit.h"
#include "model/midi_names.h"

namespace tessera::editing {
namespace {

bool ValidDrum(int drum) { return drum >= 0 && drum < kDrumCount; }

// The settings row of a number cell, -1 for the other columns.
int SettingRowOf(int column) {
  // These rows index kDrumSettings and DrumSetting, so their order must match those.
  switch (column) {
    case kDrumColumnCh:
      return 0;
    case kDrumColumnKey:
      return 1;
    case kDrumColumnVel:
      return 2;
    case kDrumColumnLen:
      return 3;
    default:
      return -1;
  }
}

void SaveMutes(const DrumKit& kit, std::array<int16_t, 128>& into) {
  for (int i = 0; i < kDrumCount; ++i) into[size_t(i)] = kit.drums[size_t(i)].mute;
}
void LoadMutes(DrumKit& kit, const std::array<int16_t, 128>& from) {
  for (int i = 0; i < kDrumCount; ++i) kit.drums[size_t(i)].mute = from[size_t(i)] ? 1 : 0;
}
void MuteAllBut(DrumKit& kit, int drum) {
  for (int i = 0; i < kDrumCount; ++i) kit.drums[size_t(i)].mute = i == drum ? 0 : 1;
}

}  // namespace

DrumColumns DefaultDrumColumns() {
  DrumColumns c;
  c[kDrumColumnName] = {"Name", kInitialNameWidth, true};
  c[kDrumColumnCh] = {"Ch", 3, true};
  c[kDrumColumnKey] = {"Key", 5, true};
  c[kDrumColumnVel] = {"Vel", 4, true};
  c[kDrumColumnLen] = {"Len", 4, true};
  c[kDrumColumnMute] = {"Mute", 5, true};
  c[kDrumColumnSolo] = {"Solo", 5, true};
  c[kDrumColumnInfo] = {"Info...", 5, false};
  return c;
}

void ApplyDrumViewOptions(DrumColumns& columns, const DrumViewOptions& options) {
  std::array<bool, kDrumColumnCount> ticks{};
  for (int i = 0; i < kDrumColumnCount; ++i) ticks[size_t(i)] = options.columnShown[size_t(i)] != 0;
  ApplyDrumColumnChoice(columns, ticks);
  // A stored width outside the range is ignored and the column keeps the width it had.
  if (options.nameWidth >= kMinimumNameWidth && options.nameWidth <= 40)
    columns[kDrumColumnName].width = options.nameWidth;
}

void StoreDrumViewOptions(const DrumColumns& columns, DrumViewOptions& options) {
  for (int i = 0; i < kDrumColumnCount; ++i)
    options.columnShown[size_t(i)] = columns[size_t(i)].shown ? 1 : 0;
  options.nameWidth = columns[kDrumColumnName].width;
}

// With columns of 10, 3 and 5 characters, 8 pixels each and a splitter at 120, the widths are 80,
// 24 and 16: the last is cut at the splitter. Hidden columns and those beyond it get width 0,
// which DrumColumnAt skips.
int LayOutDrumColumns(DrumColumns& columns, int splitter, int charWidth) {
  int x = 0;
  for (DrumColumn& c : columns) {
    c.x = x;
    c.pixelWidth = 0;
    if (!c.shown || x >= splitter) continue;
    c.pixelWidth = std::min(c.width * charWidth, splitter - x);
    x += c.pixelWidth;
  }
  return x;
}

int DrumColumnsWidth(const DrumColumns& columns, int charWidth) {
  int width = 0;
  for (const DrumColumn& c : columns)
    if (c.shown) width += c.width * charWidth;
  return width;
}

int DrumColumnAt(const DrumColumns& columns, int x) {
  for (int i = 0; i < kDrumColumnCount; ++i) {
    const DrumColumn& c = columns[size_t(i)];
    if (c.pixelWidth > 0 && x >= c.x && x < c.x + c.pixelWidth) return i;
  }
  return -1;
}

DrumCellForm DrumCellFormOf(int column) {
  switch (column) {
    case kDrumColumnName:
      return DrumCellForm::Text;
    case kDrumColumnMute:
    case kDrumColumnSolo:
      return DrumCellForm::Picture;
    case kDrumColumnInfo:
      return DrumCellForm::Button;
    default:
      return DrumCellForm::Number;
  }
}

std::string DrumCellText(const DrumKit& kit, int drum, int column) {
  if (!ValidDrum(drum)) return {};
  const DrumRecord& d = kit.drums[size_t(drum)];
  switch (column) {
    case kDrumColumnName:
      return NameText(d.name);
    case kDrumColumnCh:
      // Values are limited for display only; the record keeps what it holds.
      return std::to_string(std::clamp<int>(d.channel, 1, 16));
    case kDrumColumnKey:
      return PitchName(std::clamp<int>(d.key, 0, 127));
    case kDrumColumnVel:
      return std::to_string(std::clamp<int>(d.velocity, 1, 127));
    case kDrumColumnLen:
      return std::to_string(std::clamp<int>(d.length, 1, 999));
    case kDrumColumnInfo:
      return "Info...";
    default:
      return {};
  }
}

bool StepDrumValue(DrumKit& kit, int drum, int column, int delta) {
  int row = SettingRowOf(column);
  if (!ValidDrum(drum) || row < 0) return false;
  const SettingRow& limits = kDrumSettings[row];
  int16_t& value = DrumSetting(kit.drums[size_t(drum)], row);
  // A value from a damaged kit file is brought inside first.
  int16_t next = int16_t(std::clamp<int>(int(value) + delta, limits.minimum, limits.maximum));
  // A step against a limit changes nothing and returns false, without rebuilding the key map.
  if (next == value) return false;
  value = next;
  BuildDrumKeyMap(kit);
  return true;
}

bool ToggleDrumMute(DrumKit& kit, int drum) {
  if (!ValidDrum(drum)) return false;
  DrumRecord& d = kit.drums[size_t(drum)];
  d.mute = d.mute ? 0 : 1;
  BuildDrumKeyMap(kit);
  return true;
}

// Only one drum is soloed at a time, and solo works by setting mutes. The memory holds the mutes
// from before the solo and those in force when it was last switched off. Soloing drum 5, unmuting
// drum 7 and ending the solo brings the old mutes back; soloing 5 again has 7 sounding too.
bool ToggleDrumSolo(DrumKit& kit, DrumSoloMemory& memory, int drum) {
  if (!ValidDrum(drum)) return false;
  DrumRecord& d = kit.drums[size_t(drum)];
  if (d.solo) {
    d.solo = 0;
    SaveMutes(kit, memory.during);
    LoadMutes(kit, memory.before);
    memory.lastSwitchedOff = drum;
  } else {
    bool otherSoloed = false;
    for (int i = 0; i < kDrumCount; ++i) {
      DrumRecord& other = kit.drums[size_t(i)];
      if (i != drum && other.solo) otherSoloed = true;
      other.solo = 0;
    }
    d.solo = 1;
    // Going straight from one solo to another must not save the mutes: they belong to the first
    // solo and would replace the ones to restore at the end.
    if (otherSoloed) {
      MuteAllBut(kit, drum);
    } else {
      SaveMutes(kit, memory.before);
      if (memory.lastSwitchedOff == drum)
        LoadMutes(kit, memory.during);
      else
        MuteAllBut(kit, drum);
    }
  }
  BuildDrumKeyMap(kit);
  return true;
}

void ApplyDrumColumnChoice(DrumColumns& columns, const std::array<bool, kDrumColumnCount>& ticks) {
  bool any = false;
  for (int i = 0; i < kDrumColumnCount; ++i) {
    columns[size_t(i)].shown = ticks[size_t(i)];
    any = any || ticks[size_t(i)];
  }
  // At least one column stays visible, even when nothing is ticked.
  if (!any) columns[kDrumColumnInfo].shown = true;
}

// Rounds up to whole characters with at least two pixels to spare: 50 pixels at 8 per character
// give 59 / 8 = 7, or 56 pixels, unless the minimum is larger. A character width below 1 counts as
// 1, which avoids a division by zero.
int AutomaticNameWidth(int widestPixels, int charWidth) {
  int w = std::max(charWidth, 1);
  return std::max((std::max(widestPixels, 10) + w + 1) / w, kMinimumNameWidth);
}

}  // namespace tessera::editing

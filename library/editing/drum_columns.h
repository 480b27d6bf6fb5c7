// The drum editor's list columns: the table of eight columns (heading,
// width in characters, shown flag), their layout from x 0 cut at the
// splitter, the text of each cell, the value steps of the number cells, the
// Mute and Solo switches with the solo's saved mute sets, the column choice
// of the column dialog and the automatic width of "Name". Plain data and
// functions: the view measures text and draws.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "files/layout_file.h"

namespace tessera {
struct DrumKit;
}

namespace tessera::editing {

// Table order, as the layout file keeps the shown flags.
enum DrumColumnId : int {
  kDrumColumnName,
  kDrumColumnCh,
  kDrumColumnKey,
  kDrumColumnVel,
  kDrumColumnLen,
  kDrumColumnMute,
  kDrumColumnSolo,
  kDrumColumnInfo,
};

struct DrumColumn {
  const char* heading = "";
  int16_t width = 0;  // characters
  bool shown = false;
  // After layout, in pixels; pixelWidth 0 when the column is not on the screen.
  int x = 0;
  int pixelWidth = 0;
};
using DrumColumns = std::array<DrumColumn, kDrumColumnCount>;

inline constexpr int kMinimumNameWidth = 5;  // characters
inline constexpr int kInitialNameWidth = 12;

DrumColumns DefaultDrumColumns();
// The shown flags and the name width of the layout file's drum block; a
// name width outside 5..40 characters keeps the initial 12.
void ApplyDrumViewOptions(DrumColumns& columns, const DrumViewOptions& options);
void StoreDrumViewOptions(const DrumColumns& columns, DrumViewOptions& options);

// Lays the shown columns out from x 0 in table order; a column that passes
// `splitter` is cut there and the ones after it get no pixels. Returns the
// right edge of the column area (at most the splitter).
int LayOutDrumColumns(DrumColumns& columns, int splitter, int charWidth);
// The natural width of the shown columns, uncut.
int DrumColumnsWidth(const DrumColumns& columns, int charWidth);
// The laid-out column holding x, or -1.
int DrumColumnAt(const DrumColumns& columns, int x);

enum class DrumCellForm { Text, Number, Picture, Button };
DrumCellForm DrumCellFormOf(int column);
// The name, channel, key as a note name with octave key / 12 - 2 ("C  1"),
// velocity and length; "Info..." for the info cell; empty for the pictures.
std::string DrumCellText(const DrumKit& kit, int drum, int column);

// One value step of a Ch, Key, Vel or Len cell, within the drum's ranges;
// true when the value changed (the key map is then rebuilt).
bool StepDrumValue(DrumKit& kit, int drum, int column, int delta);

// Mute flips the drum's mute and rebuilds the key map.
bool ToggleDrumMute(DrumKit& kit, int drum);

// Solo as the track window's: one soloed drum at a time, the mutes before
// the first solo and during the last one kept, and the drum whose solo was
// last switched off remembered.
struct DrumSoloMemory {
  std::array<int16_t, 128> before{};
  std::array<int16_t, 128> during{};
  int lastSwitchedOff = -1;
};
bool ToggleDrumSolo(DrumKit& kit, DrumSoloMemory& memory, int drum);

// The column dialog's OK: the ticks in table order; with none ticked
// "Info..." is shown so that the list never disappears.
void ApplyDrumColumnChoice(DrumColumns& columns, const std::array<bool, kDrumColumnCount>& ticks);

// The automatic "Name" width in characters: the widest name in pixels
// (taken as at least 10) plus one character and a pixel, in whole
// characters, at least 5.
int AutomaticNameWidth(int widestPixels, int charWidth);

}  // namespace tessera::editing

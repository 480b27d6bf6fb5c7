// The drawing objects every view shares, made once at start-up: the solid
// brushes, the one-pixel pens, the five fonts with their measured average
// character width and height, and the system metrics the layout uses.
#pragma once

#include <QBrush>
#include <QFont>
#include <QPen>
#include <array>

#include "frame/window_descriptor.h"

class QWidget;

namespace tessera {

struct DrawingObjects {
  QBrush teal, red, blue, yellow, green, purple, magenta, window;
  QBrush paleGrey, lightGrey, midGrey, darkGrey, white, black;
  QPen redPen, bluePen, darkGreyPen, lightGreyPen, midGreyPen, blackPen, dottedBlackPen;
  std::array<QFont, kFontCount> fonts;
};

DrawingObjects& Drawing();
void CreateBrushesAndPens();

struct FontRow {
  const char* face;  // nullptr: chosen by family
  int height;        // pixels
  int weight;        // 400 normal, 700 bold
  bool fixedPitch;
};
const FontRow& FontTableRow(int index);
// The family used for a row: its face when installed, otherwise a
// sans-serif or monospace family of the system.
QString SubstituteFace(const FontRow& row);
// Builds the five fonts at the display size and stores each one's measured
// metrics, taken on `device`, and the metrics the same font has at 100 %.
void BuildFonts(const QWidget* device);
const QFont& FontOf(int index);
CharMetrics MetricsOf(int index);
// The metrics at 100 %: a panel that mixes units with pixel-placed parts
// keeps its proportions by placing in units no closer than these scaled.
std::array<CharMetrics, kFontCount>& DesignedMetricsTable();
CharMetrics DesignedMetricsOf(int index);

// Reads the metrics of the style and screen; `client` is the MDI client's size.
SystemMetrics ReadSystemMetrics(const QWidget* frame, int clientWidth, int clientHeight);

void ReleaseDrawingObjects();

}  // namespace tessera

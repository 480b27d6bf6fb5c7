// One page of a score drawn on any QPainter: the score window's page view,
// the printer and PDF files all use it. Lengths are in units of 1/96 inch
// (one screen pixel at 100 %); the caller scales the painter to its device,
// so that a printer or a PDF gets the same page as vector outlines.
#pragma once

#include <string>
#include <vector>

#include "editing/score_layout.h"

class QPainter;
class QPointF;

namespace tessera {

// A4 in units.
inline constexpr double kA4WidthUnits = 595.0 * 96.0 / 72.0;
inline constexpr double kA4HeightUnits = 842.0 * 96.0 / 72.0;

struct ScorePageSetup {
  double width = kA4WidthUnits;
  double height = kA4HeightUnits;
  ScoreSettings settings;
  bool printer = true;         // the printer's rules: maximum staves, its sloping-beam box
  bool showSelection = false;  // selected notes drawn again in teal (the edit view only)
  std::string title;           // the song file's name up to its first '.', or "(Untitled)"
  std::string patternName;
  std::string trackName;
};

struct ScoreRow {
  int firstBar = 0;  // index into ScoreLayout::bars
  int endBar = 0;    // one past the last bar
  double top = 0;    // the top line of the upper staff
};

struct ScorePageResult {
  int bars = 0;  // bars drawn; 0 when no bar fits on the page
  bool reachedEnd = false;
  std::vector<ScoreRow> rows;
};

// Lays out (and, with a painter, draws) the page starting at `firstBar`.
ScorePageResult DrawScorePage(QPainter* painter, const ScorePageSetup& setup,
                              const ScoreLayout& layout, int firstBar, int pageNumber);

// The first bar of every page; empty when a page would hold no bar (the
// margins and title leave no row, or a bar is wider than a row).
std::vector<int> PaginateScore(const ScorePageSetup& setup, const ScoreLayout& layout);

// The horizontal centre of an item's column on its row, and the vertical
// position of a staff position on a row: what the drawing uses, for tests.
double ScoreColumnX(const ScorePageSetup& setup, const ScoreLayout& layout, const ScoreRow& row,
                    int column, bool firstPage);
double ScorePositionY(const ScoreRow& row, int position);

// One note of a written value (0 whole .. 6 a 64th) with its stem up and its
// flags, dotted or not, its head centred on `head`: the note tool's pointer.
void DrawNoteSymbol(QPainter& painter, QPointF head, int value, bool dotted);

}  // namespace tessera

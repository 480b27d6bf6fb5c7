// The score's print job on a QPrinter (a printer, or Qt's PDF output on a
// machine without one): the page geometry from the printer's page in points,
// the pages in the order of the print plan, each drawn by the page routine.
#pragma once

#include <vector>

#include "editing/score_print_plan.h"
#include "score/score_page.h"

class QPrinter;

namespace tessera {

struct ScorePrintReport {
  bool ok = false;  // false: "Could not print"
  int pagesSent = 0;
  std::vector<int> laidOut;  // the pages rendered, output or not, in order
};

// `setup`'s page size is replaced by the printer's.
ScorePrintReport PrintScore(QPrinter& printer, const ScorePrintOptions& options,
                            ScorePageSetup setup, const ScoreLayout& layout);

}  // namespace tessera

// The score's print job on a QPrinter (a printer, or Qt's PDF output on a
// machine without one): the page geometry from the printer's page in points,
// the pages in the order of the print plan, each drawn by the page routine.
#pragma once

#include <functional>
#include <vector>

#include "editing/score_print_plan.h"
#include "score/score_page.h"

class QPrinter;

namespace tessera {

struct ScorePrintReport {
  bool ok = false;         // false: "Could not print"
  bool cancelled = false;  // stopped by the user before a page: no message
  int pagesSent = 0;
  std::vector<int> laidOut;  // the pages rendered, output or not, in order
};

// `setup`'s page size is replaced by the printer's. `cancelled`, asked
// before each page (it keeps the user interface alive meanwhile), stops the
// job there and ends the document.
ScorePrintReport PrintScore(QPrinter& printer, const ScorePrintOptions& options,
                            ScorePageSetup setup, const ScoreLayout& layout,
                            const std::function<bool()>& cancelled = {});

}  // namespace tessera

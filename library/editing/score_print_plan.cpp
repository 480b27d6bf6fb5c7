/*
 * Expands the print options into a flat list of page steps: collated copies repeat the whole pass,
 * uncollated ones repeat each page.
 */
#include "editing/score_print_plan.h"

#include <algorithm>

namespace tessera {

std::vector<ScorePrintStep> PlanScorePrint(const ScorePrintOptions& o, int pageCount) {
  std::vector<ScorePrintStep> steps;
  int copies = std::clamp(o.copies, 1, 999);
  int last = o.pageRange ? std::min(o.toPage, pageCount) : pageCount;
  int first = o.pageRange ? std::max(o.fromPage, 1) : 1;
  int passes = o.collate ? copies : 1;
  int repeats = o.collate ? 1 : copies;
  for (int pass = 0; pass < passes; ++pass) {
    // Pages 3 to 4 give 1 and 2 without output, then 3 and 4.
    for (int page = 1; page <= last; ++page) {
      if (page < first) {
        steps.push_back({page, false});
        continue;
      }
      for (int r = 0; r < repeats; ++r) steps.push_back({page, true});
    }
  }
  return steps;
}

}  // namespace tessera

// The page order of a score print job: which pages are laid out, which of
// them are sent to the printer, and in what order for several copies.
#pragma once

#include <vector>

namespace tessera {

struct ScorePrintOptions {
  int fromPage = 1;
  int toPage = 1;
  int copies = 1;
  bool pageRange = false;  // pages chosen rather than all
  bool collate = false;
};

struct ScorePrintStep {
  int page = 1;
  bool output = true;  // false: laid out only, so that the range begins at the right bar
};

// The pages of a score of `pageCount` pages in the order the job renders
// them. With collate each copy is one pass over the pages; without it one
// pass prints each page `copies` times in a row. Pages before the range are
// laid out without output in each pass; pages after it are not laid out.
std::vector<ScorePrintStep> PlanScorePrint(const ScorePrintOptions& options, int pageCount);

}  // namespace tessera

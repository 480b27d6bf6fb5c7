// tessera-cli score: a pattern's score written as a PDF, page by page, with
// the same layout and page drawing as the score window and the printer.
#pragma once

#include <string>
#include <vector>

namespace tessera::cli {

class CollectingSink;

struct ScoreArgs {
  std::string in;
  std::string out;
  int pattern = -1;  // -1: the first pattern of the record track
  int fromPage = 1;
  int toPage = 0;  // 0: to the last page
};

// Parses "IN OUT.pdf [--pattern N] [--pages A-B]"; an error text, or "".
std::string ParseScoreArgs(const std::vector<std::string>& args, ScoreArgs& out);
int RunScore(const ScoreArgs& args, CollectingSink& messages);

}  // namespace tessera::cli

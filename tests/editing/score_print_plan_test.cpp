// The page order of score print jobs: ranges, copies with and without
// collation, and pages past the range never laid out.
#include "editing/score_print_plan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessera {
namespace {

// "2" for an output page, "(1)" for one laid out only.
std::string Describe(const std::vector<ScorePrintStep>& steps) {
  std::string out;
  for (const ScorePrintStep& s : steps) {
    if (!out.empty()) out += " ";
    out += s.output ? std::to_string(s.page) : "(" + std::to_string(s.page) + ")";
  }
  return out;
}

TEST(ScorePrintPlan, PagesInTheOrderTheJobRendersThem) {
  struct Case {
    const char* name;
    ScorePrintOptions options;
    int pages;
    const char* expected;
  };
  const Case cases[] = {
      {"all pages", {1, 1, 1, false, false}, 3, "1 2 3"},
      {"pages 2 to 3 of 5", {2, 3, 1, true, false}, 5, "(1) 2 3"},
      {"two collated copies", {1, 1, 2, false, true}, 3, "1 2 3 1 2 3"},
      {"two copies, not collated", {1, 1, 2, false, false}, 3, "1 1 2 2 3 3"},
      {"range with collated copies", {2, 3, 2, true, true}, 5, "(1) 2 3 (1) 2 3"},
      {"range past the end", {4, 9, 1, true, false}, 5, "(1) (2) (3) 4 5"},
      {"range wholly past the end", {7, 9, 1, true, false}, 5, "(1) (2) (3) (4) (5)"},
      {"no copies reads as one", {1, 1, 0, false, true}, 2, "1 2"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Describe(PlanScorePrint(c.options, c.pages)), c.expected) << c.name;
}

}  // namespace
}  // namespace tessera

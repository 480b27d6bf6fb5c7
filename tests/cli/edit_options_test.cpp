/*
 * Passes word lists to ParseEditArgs and checks what comes back: the two file names, the scope,
 * and one step in args.operations for each operation option, in the order given. Accepted lines
 * are checked with ASSERT_TRUE before any step is indexed, because a refused line need not have
 * steps. Refused lines only have to fail Ok(); their error text is not compared.
 */
#include "edit_options.h"

#include <gtest/gtest.h>

namespace tessera::cli {
namespace {

using namespace editing;

Parsed<EditArgs> Parse(std::vector<std::string> words) { return ParseEditArgs(words); }

// std::get throws std::bad_variant_access if the step is an extract, a merge or a different edit,
// so a wrong kind of step fails the test. The reference points into the step.
template <class T>
const T& Op(const EditStep& step) {
  return std::get<T>(std::get<EditParams>(step));
}

TEST(EditOptions, ScopeAndFiles) {
  auto all = Parse({"in.mid", "out.sng", "--reverse"});
  ASSERT_TRUE(all.Ok()) << all.error;
  EXPECT_EQ(all.args.in, "in.mid");
  EXPECT_EQ(all.args.out, "out.sng");
  EXPECT_EQ(all.args.scope, EditScopeChoice::AllTracks);
  auto track = Parse({"--track", "3", "a.mid", "b.mid", "--dedupe"});
  ASSERT_TRUE(track.Ok());
  EXPECT_EQ(track.args.scope, EditScopeChoice::Track);
  EXPECT_EQ(track.args.track, 3);
  auto patterns = Parse({"a.mid", "b.mid", "--patterns=4,7,9", "--reverse"});
  ASSERT_TRUE(patterns.Ok());
  EXPECT_EQ(patterns.args.patterns, (std::vector<int>{4, 7, 9}));
}

// From the third line on, both files and an operation option are present, so the refusal must come
// from the remaining fault, such as two scopes at once or a value for --extract.
TEST(EditOptions, RefusesWhatItCannotRead) {
  const std::vector<std::vector<std::string>> bad = {
      {"a.mid", "b.mid"},      // no operation
      {"a.mid", "--reverse"},  // one file
      {"a.mid", "b.mid", "--track", "1", "--all", "--reverse"},
      {"a.mid", "b.mid", "--track", "100", "--reverse"},
      {"a.mid", "b.mid", "--patterns", "1,x", "--reverse"},
      {"a.mid", "b.mid", "--transpose", "twelve"},
      {"a.mid", "b.mid", "--velocity", "add=3,loud"},
      {"a.mid", "b.mid", "--lengths", "fixed=17"},
      {"a.mid", "b.mid", "--quantize", "grid=16,range=C3"},
      {"a.mid", "b.mid", "--delete", "kinds=notes+bells"},
      {"a.mid", "b.mid", "--delete", "controller=200"},
      {"a.mid", "b.mid", "--timing"},
      {"a.mid", "b.mid", "--extract=3"},
      {"a.mid", "b.mid", "--reverse=1"},
  };
  for (const auto& words : bad) EXPECT_FALSE(Parse(words).Ok()) << words.back();
}

// Numbers out of range are clamped, not refused: 300 semitones become 127, timings of 250 and 0
// become 200 and 1, and a thinning count of 0 becomes 1.
TEST(EditOptions, FieldsAreCorrectedLikeTheDialogs) {
  auto p = Parse({"a.mid", "b.mid", "--transpose", "300", "--transpose", "down=5,range=C3..G3",
                  "--velocity", "add=200,min=80,max=50", "--timing", "250", "--timing", "0",
                  "--quantize", "grid=8T,strength=150,from=60,to=C5", "--thin", "n=0"});
  ASSERT_TRUE(p.Ok()) << p.error;
  const auto& ops = p.args.operations;
  ASSERT_EQ(ops.size(), 7u);
  EXPECT_EQ(Op<TransposeEdit>(ops[0]).semitones, 127);
  EXPECT_EQ(Op<TransposeEdit>(ops[1]).semitones, -5);
  EXPECT_EQ(Op<TransposeEdit>(ops[1]).range.from, 60);
  EXPECT_EQ(Op<TransposeEdit>(ops[1]).range.to, 67);
  const auto& v = Op<VelocityEdit>(ops[2]);
  EXPECT_EQ(v.amount, 127);
  // The minimum of 80 lies above the maximum of 50, so the minimum gives way and both end at 50.
  EXPECT_EQ(v.minimum, 50);
  EXPECT_EQ(v.maximum, 50);
  EXPECT_EQ(Op<TimingEdit>(ops[3]).percentage, 200);
  EXPECT_EQ(Op<TimingEdit>(ops[4]).percentage, 1);
  const auto& q = Op<QuantizeEdit>(ops[5]);
  EXPECT_EQ(q.choice, 10);
  EXPECT_EQ(q.percentage, 100);
  EXPECT_EQ(q.range.from, 60);
  EXPECT_EQ(q.range.to, 84);
  EXPECT_EQ(Op<ThinOutEdit>(ops[6]).count, 1);
}

TEST(EditOptions, OperationsKeepTheirOrderAndFields) {
  auto p =
      Parse({"a.mid",      "b.mid",      "--move",     "forward=10",
             "--move",     "back=4",     "--move",     "-3",
             "--lengths",  "shorter=20", "--lengths",  "legato",
             "--lengths",  "fixed=4.",   "--delete",   "kinds=notes+sysex,controller=7,range=0..59",
             "--velocity", "sub=10",     "--velocity", "fixed=64"});
  ASSERT_TRUE(p.Ok()) << p.error;
  const auto& ops = p.args.operations;
  ASSERT_EQ(ops.size(), 9u);
  // Forward gives a negative amount and back a positive one, while a bare number keeps its sign:
  // forward=10 is -10, back=4 is 4, -3 stays -3.
  EXPECT_EQ(Op<MoveEdit>(ops[0]).amount, -10);
  EXPECT_EQ(Op<MoveEdit>(ops[1]).amount, 4);
  EXPECT_EQ(Op<MoveEdit>(ops[2]).amount, -3);
  EXPECT_EQ(Op<LengthsEdit>(ops[3]).amount, -20);
  EXPECT_EQ(Op<LengthsEdit>(ops[4]).type, LengthChange::MakeLegato);
  EXPECT_EQ(Op<LengthsEdit>(ops[5]).choice, 15);
  const auto& d = Op<DeleteEdit>(ops[6]);
  EXPECT_TRUE(d.kinds.notes);
  EXPECT_TRUE(d.kinds.sysex);
  EXPECT_FALSE(d.kinds.programs);
  EXPECT_EQ(d.controller, 7);
  EXPECT_EQ(d.range.to, 59);
  EXPECT_EQ(Op<VelocityEdit>(ops[7]).amount, -10);
  EXPECT_TRUE(Op<VelocityEdit>(ops[8]).fixed);
  EXPECT_EQ(Op<VelocityEdit>(ops[8]).amount, 64);
}

// --patterns sets the scope and adds no step, which leaves three. Extract and merge are
// alternatives of the step variant beside EditParams, so Op cannot read them.
TEST(EditOptions, ExtractAndMergeAreSteps) {
  auto p = Parse({"a.mid", "b.mid", "--patterns", "2", "--extract", "--transpose", "1", "--merge"});
  ASSERT_TRUE(p.Ok()) << p.error;
  ASSERT_EQ(p.args.operations.size(), 3u);
  EXPECT_TRUE(std::holds_alternative<ExtractStep>(p.args.operations[0]));
  EXPECT_EQ(Op<TransposeEdit>(p.args.operations[1]).semitones, 1);
  EXPECT_TRUE(std::holds_alternative<MergeStep>(p.args.operations[2]));
}

TEST(EditOptions, PitchFieldsTakeNumbersAndNames) {
  struct Case {
    const char* text;
    bool ok;
    int pitch;
  };
  // C3 is 60 and an octave is 12, so C-2 is 60 - 60 = 0 and G8 is 60 + 60 + 7 = 127, the two ends
  // of the range.
  const Case cases[] = {{"0", true, 0},    {"127", true, 127}, {"128", false, 0},
                        {"C3", true, 60},  {"C-2", true, 0},   {"G8", true, 127},
                        {"C#3", true, 61}, {"", false, 0},     {"-1", false, 0}};
  for (const Case& c : cases) {
    int pitch = -1;
    EXPECT_EQ(ParsePitchField(c.text, &pitch), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(pitch, c.pitch) << c.text;
    }
  }
}

}  // namespace
}  // namespace tessera::cli

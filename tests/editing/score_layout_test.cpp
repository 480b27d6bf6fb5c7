// Score layout: the written values of notes and rests, ties across bar lines
// and beam groups, accidentals per key and bar, staff positions, clef choice
// and beam groups, each checked item by item.
#include "editing/score_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/conductor.h"
#include "model/song.h"
#include "support/pattern_builder.h"

namespace tessera {
namespace {

// Value names: whole, half, quarter, 8th, 16th, 32nd, 64th.
const char* const kValueNames[] = {"1", "2", "4", "8", "16", "32", "64"};

// Turns a note or rest into text such as "48:8.", a dotted 8th at tick 48. The value indexes
// kValueNames unchecked, so it must lie in 0 (whole) to 6 (64th).
std::string Describe(const ScoreItem& item) {
  std::string s = std::to_string(item.tick) + ":" + kValueNames[item.value];
  if (item.dotted) s += ".";
  return s;
}

// Gives one string per written piece, so a tied note yields several. They keep the layout's order,
// which the comparisons therefore check too. A negative key takes every pitch.
std::vector<std::string> NotePieces(const ScoreLayout& layout, int key = -1) {
  std::vector<std::string> out;
  for (const ScoreItem& item : layout.items)
    if (item.kind == ScoreItemKind::Note && (key < 0 || item.key == key))
      out.push_back(Describe(item));
  return out;
}

// Looks at a single bar but does not tell staves apart; a test with two staves has to sort the
// rests itself.
std::vector<std::string> Rests(const ScoreLayout& layout, int bar = 0) {
  std::vector<std::string> out;
  for (const ScoreItem& item : layout.items)
    if (item.kind == ScoreItemKind::Rest && item.bar == bar) out.push_back(Describe(item));
  return out;
}

// Bar length at 192 ticks to the quarter: 6/8 gives 192 * 6 * 4 / 8 = 576. The division comes last
// because 4 / 8 on its own would be 0 in integers.
int32_t BarLengthOfIndex(int timeSig) {
  TimeSignature ts = TimeSigTable(timeSig);
  return 192 * ts.numerator * 4 / ts.denominator;
}

// The defaults describe one 4/4 bar in C major. timeSig is an index into the signature table, not
// a numerator: 3 is 4/4, 2 is 3/4 and 20 is 6/8.
ScoreInput Input(std::vector<ScoreNote> notes, int32_t length = 768, int timeSig = 3, int key = 0) {
  ScoreInput in;
  in.length = length;
  in.timeSig = timeSig;
  in.key = key;
  in.notes = std::move(notes);
  return in;
}

// Resolution 2 is a step of a 16th, 48 ticks, and 0 a step of a 64th, 12 ticks. The clef is passed
// in directly, so clef detection plays no part.
ScoreLayout Lay(const ScoreInput& in, Clef clef = Clef::Treble, int resolution = 2) {
  ScoreSettings settings;
  settings.resolution = resolution;
  return LayOutScore(in, settings, clef);
}

struct SplitCase {
  const char* name;
  int32_t time, length;
  int timeSig;
  std::vector<std::string> pieces;
};

TEST(ScoreLayout, NotesAreWrittenAsValuesByBeamGroupAndBar) {
  // A note that starts inside a beam group is cut at the group's end: 192 ticks from 48 give 144
  // up to the beat at 192, a dotted 8th, then a 16th. In 6/8 a group is 288 ticks, so the cut
  // falls there. Start and length are rounded separately, and half a step goes down: 72 is 1.5
  // steps and becomes 48, 120 is 2.5 steps and becomes 96. A length never drops below one step, as
  // 5 ticks show.
  const SplitCase cases[] = {
      // Beat one is a group's first tick, so the note is written whole: a
      // half and a 16th; a dotted half and a 16th make 624 ticks.
      {"432 on beat one", 0, 432, 3, {"0:2", "384:16"}},
      {"624 on beat one", 0, 624, 3, {"0:2.", "576:16"}},
      {"quarter from the second 16th", 48, 192, 3, {"48:8.", "192:16"}},
      {"quarter on the beat", 0, 192, 3, {"0:4"}},
      {"whole bar", 0, 768, 3, {"0:1"}},
      {"8th off the beat", 96, 96, 3, {"96:8"}},
      {"across the bar line", 576, 384, 3, {"576:4", "768:4"}},
      {"two bars and a beat", 0, 1728, 3, {"0:1", "768:1", "1536:4"}},
      {"short lengths read as one step", 0, 5, 3, {"0:16"}},
      {"rounded to the step", 30, 50, 3, {"48:16"}},
      {"start and length rounded to 16ths", 72, 120, 3, {"48:8"}},
      {"dotted quarter in 6/8", 0, 288, 20, {"0:4."}},
      {"6/8 from the second 8th", 96, 480, 20, {"96:4", "288:4."}},
      {"3/4 whole bar", 0, 576, 2, {"0:2."}},
  };
  for (const SplitCase& c : cases) {
    // 2304 ticks are three 4/4 bars or four of 576, enough that the pattern's end does not cut the
    // longest note, 1728 ticks.
    ScoreLayout layout = Lay(Input({{c.time, c.length, 67}}, 2304, c.timeSig));
    EXPECT_EQ(NotePieces(layout), c.pieces) << c.name;
  }
}

TEST(ScoreLayout, ThirtySecondThenEighthAtFineResolution) {
  // At a 64th resolution 120 ticks from tick 72 are a 32nd up to the 8th line, then the 8th.
  ScoreLayout layout = Lay(Input({{72, 120, 67}}), Clef::Treble, 0);
  // 72 and 120 are whole multiples of the 12-tick step, so nothing is rounded; the 16th step in
  // the table above turns the same note into a single 8th at 48.
  EXPECT_EQ(NotePieces(layout), (std::vector<std::string>{"72:32", "96:8"}));
}

TEST(ScoreLayout, PiecesAreTiedAndCarriedIntoTheNextBar) {
  // The note runs from 576 to 960, so 192 ticks fall on each side of the bar line at 768. The 40
  // is its source, which both pieces must carry so that either leads back to the same event.
  ScoreLayout layout = Lay(Input({{576, 384, 60, 40}}, 1536));
  std::vector<ScoreItem> notes;
  for (const ScoreItem& i : layout.items)
    if (i.kind == ScoreItemKind::Note) notes.push_back(i);
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[0].tie, kTieStemUp);  // C4 sits below the middle line
  EXPECT_FALSE(notes[0].continuation);
  EXPECT_EQ(notes[0].bar, 0);
  EXPECT_EQ(notes[1].tie, kTieCarried);  // the last piece ties to nothing
  EXPECT_TRUE(notes[1].continuation);
  EXPECT_EQ(notes[1].bar, 1);
  EXPECT_EQ(notes[0].source, 40);
  EXPECT_EQ(notes[1].source, 40);

  ScoreLayout high = Lay(Input({{0, 432, 84}}));
  ASSERT_EQ(NotePieces(high).size(), 2u);
  // Nothing is placed ahead of a note at tick 0, so items[0] is its first piece. The tie takes its
  // side from the stem, here down because 84 lies above the middle line.
  EXPECT_EQ(high.items[0].kind, ScoreItemKind::Note);
  EXPECT_EQ(high.items[0].tie, kTieStemDown);
  EXPECT_TRUE(high.items[0].stemDown);
}

struct RestCase {
  const char* name;
  std::vector<ScoreNote> notes;
  int timeSig;
  std::vector<std::string> rests;
};

TEST(ScoreLayout, RestsFillEachBar) {
  // Rests are cut at beam groups like notes: after a 16th at 48, an 8th fills up to the beat at
  // 192, and the remaining 576 ticks start on a beat and make one dotted half.
  const RestCase cases[] = {
      {"empty 4/4 bar", {}, 3, {"0:1"}},
      {"empty 3/4 bar", {}, 2, {"0:2."}},
      {"quarter then rest", {{0, 192, 67}}, 3, {"192:2."}},
      {"second 16th", {{48, 48, 67}}, 3, {"0:16", "96:8", "192:2."}},
      {"last beat only", {{576, 192, 67}}, 3, {"0:2."}},
      {"6/8 second group", {{0, 288, 67}}, 20, {"288:4."}},
      {"6/8 from the second 8th of a group", {{0, 96, 67}}, 20, {"96:4", "288:4."}},
  };
  for (const RestCase& c : cases) {
    int32_t bar = BarLengthOfIndex(c.timeSig);
    ScoreLayout layout = Lay(Input(c.notes, bar, c.timeSig));
    EXPECT_EQ(Rests(layout), c.rests) << c.name;
    // Notes and rests together cover the bar exactly once.
    int32_t covered = 0;
    // The sum works because these cases have one staff and no chords; simultaneous notes would be
    // counted twice. A missing rest would leave it short of the bar.
    for (const ScoreItem& i : layout.items)
      if (i.kind == ScoreItemKind::Note || i.kind == ScoreItemKind::Rest) covered += i.duration;
    EXPECT_EQ(covered, bar) << c.name;
  }
}

TEST(ScoreLayout, TripletsAreShownOnTheDisplayGrid) {
  // Three triplet 8ths in the first beat at a 16th resolution.
  ScoreLayout layout = Lay(Input({{0, 64, 67}, {64, 64, 69}, {128, 64, 71}}));
  // Starts at 64 and 128 move to the nearest 48-tick steps, 48 and 144, and each length of 64
  // becomes 48. That leaves 96 to 144 empty, which is the 16th rest expected next.
  EXPECT_EQ(NotePieces(layout), (std::vector<std::string>{"0:16", "48:16", "144:16"}));
  EXPECT_EQ(Rests(layout), (std::vector<std::string>{"96:16", "192:2."}));
  // At a 64th resolution they keep their own starts.
  ScoreLayout fine = Lay(Input({{0, 64, 67}, {64, 64, 69}, {128, 64, 71}}), Clef::Treble, 0);
  // 60 ticks each: from a group's start the longer value first, inside it the shorter.
  EXPECT_EQ(NotePieces(fine),
            (std::vector<std::string>{"0:16", "48:64", "60:64", "72:16", "132:64", "144:16"}));
}

// expected holds one entry per written piece, not per note, so a tied note needs several.
struct AccidentalCase {
  const char* name;
  int key;
  std::vector<ScoreNote> notes;
  std::vector<Accidental> expected;  // in time order
};

TEST(ScoreLayout, AccidentalsFollowTheKeyAndLastToTheBarLine) {
  using A = Accidental;
  // A sign holds for its own staff step until the bar line. The tied note runs from 48 to 912 and
  // is cut at 192 and 768: the second piece repeats no sign, the third opens a new bar and shows
  // it again.
  const AccidentalCase cases[] = {
      {"C major: C# then C, next bar C#",
       0,
       {{0, 192, 61}, {192, 192, 60}, {768, 192, 61}},
       {A::Sharp, A::Natural, A::Sharp}},
      {"C major: the sharp lasts to the bar line",
       0,
       {{0, 192, 61}, {192, 192, 61}},
       {A::Sharp, A::None}},
      {"C major: each octave its own", 0, {{0, 192, 61}, {192, 192, 73}}, {A::Sharp, A::Sharp}},
      {"C major: natural once, then the sharp again",
       0,
       {{0, 96, 61}, {96, 96, 60}, {192, 96, 60}, {288, 96, 61}},
       {A::Sharp, A::Natural, A::None, A::Sharp}},
      {"C major: Eb and Bb as flats", 0, {{0, 192, 63}, {192, 192, 70}}, {A::Flat, A::Flat}},
      {"G major: F# in the signature, F natural",
       1,
       {{0, 192, 78}, {192, 192, 77}, {384, 192, 78}},
       {A::None, A::Natural, A::Sharp}},
      {"F major: Bb in the signature, B natural",
       8,
       {{0, 192, 70}, {192, 192, 71}},
       {A::None, A::Natural}},
      {"D major: C# in the signature, C natural",
       2,
       {{0, 192, 73}, {192, 192, 72}},
       {A::None, A::Natural}},
      {"tied within the bar: one sign; into the next bar: again",
       0,
       {{48, 864, 61}},
       {A::Sharp, A::None, A::Sharp}},
  };
  for (const AccidentalCase& c : cases) {
    ScoreLayout layout = Lay(Input(c.notes, 1536, 3, c.key));
    std::vector<Accidental> got;
    for (const ScoreItem& i : layout.items)
      if (i.kind == ScoreItemKind::Note) got.push_back(i.accidental);
    EXPECT_EQ(got, c.expected) << c.name;
  }
}

TEST(ScoreSpelling, KeysSpellTheTwelvePitchClasses) {
  // Steps count three units per note name from C, so D is 3 and B is 18. They can leave the
  // octave: B# for pitch class 0 is -3, Cb for 11 is 21. neighbour is the semitone distance to the
  // altered pitch written on the same step: in C major C has +1 because C# shares its place, while
  // D has 0. inKey marks pitches the signature itself alters.
  struct Case {
    int key, pc, step;
    Accidental accidental;
    int neighbour;
    bool inKey;
  };
  using A = Accidental;
  const Case cases[] = {
      {0, 0, 0, A::None, +1, false},   {0, 1, 0, A::Sharp, 0, false},
      {0, 3, 6, A::Flat, 0, false},    {0, 2, 3, A::None, 0, false},
      {0, 4, 6, A::None, -1, false},   {0, 5, 9, A::None, +1, false},
      {0, 9, 15, A::None, 0, false},   {0, 10, 18, A::Flat, 0, false},
      {0, 11, 18, A::None, -1, false}, {1, 6, 9, A::Sharp, 0, true},
      {1, 2, 3, A::None, +1, false},   {1, 9, 15, A::None, +1, false},
      {1, 11, 18, A::None, 0, false},  {8, 10, 18, A::Flat, 0, true},
      {8, 2, 3, A::None, -1, false},   {8, 0, 0, A::None, 0, false},
      {6, 5, 6, A::Sharp, 0, true},    {6, 0, 0, A::None, +1, false},
      {7, 0, -3, A::Sharp, 0, true},   {13, 11, 21, A::Flat, 0, true},
      {13, 4, 6, A::None, -1, false},  {14, 4, 9, A::Flat, 0, true},
      {14, 11, 21, A::Flat, 0, true},  {3, 8, 12, A::Sharp, 0, true},
  };
  for (const Case& c : cases) {
    PitchSpelling s = SpellPitchClass(c.key, c.pc);
    SCOPED_TRACE("key " + std::to_string(c.key) + " pc " + std::to_string(c.pc));
    EXPECT_EQ(s.step, c.step);
    EXPECT_EQ(s.accidental, c.accidental);
    EXPECT_EQ(s.neighbour, c.neighbour);
    EXPECT_EQ(s.inKey, c.inKey);
  }
  // Each signature holds exactly its number of notes.
  for (int key = 0; key < kScoreKeyCount; ++key) {
    int count = 0;
    for (int pc = 0; pc < 12; ++pc) count += SpellPitchClass(key, pc).inKey;
    // KeySignatureCount may be negative, so its size is compared with the number of altered pitch
    // classes; D major has two, F# and C#.
    int expected = KeySignatureCount(key);
    EXPECT_EQ(count, expected < 0 ? -expected : expected) << key;
  }
}

TEST(ScoreLayout, PositionsFollowTheClef) {
  struct Case {
    Clef clef;
    int key, position, staff;
    bool stemDown;
  };
  const Case cases[] = {
      {Clef::Treble, 77, 0, 0, true},          {Clef::Treble, 64, 24, 0, false},
      {Clef::Treble, 60, 30, 0, false},        {Clef::Treble, 71, 12, 0, false},
      {Clef::Treble, 72, 9, 0, true},          {Clef::TrebleUp8, 89, 0, 0, true},
      {Clef::TrebleDown8, 65, 0, 0, true},     {Clef::Bass, 57, 0, 0, true},
      {Clef::Bass, 43, 24, 0, false},          {Clef::BassDown8, 45, 0, 0, true},
      {Clef::BassUp8, 69, 0, 0, true},         {Clef::TrebleAndBass, 57, 60, 1, true},
      {Clef::TrebleAndBass, 43, 84, 1, false}, {Clef::TrebleAndBass, 64, 24, 0, false},
  };
  for (const Case& c : cases) {
    ScoreLayout layout = Lay(Input({{0, 768, c.key}}), c.clef);
    SCOPED_TRACE("key " + std::to_string(c.key) + " clef " + std::to_string(int(c.clef)));
    const ScoreItem* note = nullptr;
    // The note fills exactly one bar and stays in one piece, so the last note found is the only
    // one.
    for (const ScoreItem& i : layout.items)
      if (i.kind == ScoreItemKind::Note) note = &i;
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->position, c.position);
    EXPECT_EQ(note->staff, c.staff);
    EXPECT_EQ(note->stemDown, c.stemDown);
    EXPECT_EQ(note->value, 0);
  }
}

TEST(ScoreLayout, TrebleAndBassFillsRestsOnBothStaves) {
  // Each staff is filled as if it were alone: the upper one rests from 192 to 768, the lower one
  // before and after its note at 384.
  ScoreLayout layout = Lay(Input({{0, 192, 72}, {384, 192, 48}}), Clef::TrebleAndBass);
  std::vector<std::string> upper, lower;
  for (const ScoreItem& i : layout.items)
    if (i.kind == ScoreItemKind::Rest) (i.staff ? lower : upper).push_back(Describe(i));
  EXPECT_EQ(upper, (std::vector<std::string>{"192:2."}));
  EXPECT_EQ(lower, (std::vector<std::string>{"0:2", "576:4"}));
  for (const ScoreItem& i : layout.items) {
    if (i.kind == ScoreItemKind::Rest) {
      // A rest is centred on its own staff's middle line, 12 or 72.
      EXPECT_EQ(i.position, 12 + 60 * i.staff);
    }
  }
}

TEST(ScoreSpelling, ClefDetection) {
  struct Case {
    int lowest, highest;
    Clef clef;
  };
  // The split point is 60, yet crossing it does not by itself call for two staves: 48..72 still
  // fits the treble clef, while 45..75 needs both.
  const Case cases[] = {
      {40, 80, Clef::TrebleAndBass}, {30, 50, Clef::BassDown8},     {60, 72, Clef::Treble},
      {40, 59, Clef::Bass},          {48, 72, Clef::Treble},        {50, 60, Clef::Bass},
      {70, 90, Clef::TrebleUp8},     {45, 75, Clef::TrebleAndBass}, {62, 70, Clef::Treble},
      {44, 58, Clef::Bass},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DetectClef(c.lowest, c.highest, 60), c.clef) << c.lowest << ".." << c.highest;
  // The same through the settings: automatic or the chosen clef.
  ScoreSettings settings;
  ScoreInput in = Input({{0, 96, 40}, {96, 96, 80}});
  EXPECT_EQ(ChooseClef(in, settings), Clef::TrebleAndBass);
  settings.detectClef = false;
  settings.clef = Clef::Bass;
  EXPECT_EQ(ChooseClef(in, settings), Clef::Bass);
  // settings.clef is still Bass, so Treble below can only come from detection.
  settings.detectClef = true;
  EXPECT_EQ(ChooseClef(Input({}), settings), Clef::Treble);  // no notes: 48..72
}

TEST(ScoreLayout, BeamGroupsFollowTheTimeSignature) {
  struct Case {
    int timeSig;
    int beats;
  };
  // beats counts units of the signature's denominator: 3 in 6/8 is three 8ths, 288 ticks, and 1 in
  // 4/4 is a quarter.
  const Case groups[] = {{0, 1},  {1, 1},  {3, 1},  {5, 3},  {8, 3},  {20, 3},
                         {23, 3}, {21, 1}, {18, 2}, {33, 4}, {35, 3}, {44, 3}};
  for (const Case& c : groups)
    EXPECT_EQ(BeamGroupBeats(c.timeSig), c.beats) << TimeSigText(c.timeSig);

  // sizes lists the notes under each beam in order, and beams is the number of strokes, one for
  // 8ths and two for 16ths.
  struct BeamCase {
    const char* name;
    int timeSig;
    int32_t step;
    int count;
    std::vector<size_t> sizes;
    int beams;
  };
  const BeamCase cases[] = {
      {"6/8 eighths in threes", 20, 96, 6, {3, 3}, 1},
      {"4/4 eighths in pairs", 3, 96, 8, {2, 2, 2, 2}, 1},
      {"4/4 sixteenths in fours", 3, 48, 8, {4, 4}, 2},
      {"3/8 eighths in one group", 17, 96, 3, {3}, 1},
  };
  for (const BeamCase& c : cases) {
    std::vector<ScoreNote> notes;
    // The notes touch, so no rest can break a beam and only group ends divide them. Pitch 67 lies
    // below the middle line, hence the stems up checked below.
    for (int i = 0; i < c.count; ++i) notes.push_back({i * c.step, c.step, 67});
    ScoreLayout layout = Lay(Input(notes, BarLengthOfIndex(c.timeSig), c.timeSig));
    std::vector<size_t> sizes;
    for (const ScoreBeam& b : layout.beams) {
      sizes.push_back(b.items.size());
      EXPECT_EQ(b.beams, c.beams) << c.name;
      EXPECT_FALSE(b.stemDown) << c.name;
    }
    EXPECT_EQ(sizes, c.sizes) << c.name;
  }
  // A rest inside the group breaks the beam; a lone 8th keeps its flag.
  ScoreLayout broken = Lay(Input({{0, 48, 67}, {96, 48, 67}, {192, 96, 67}}));
  EXPECT_TRUE(broken.beams.empty());
  // Stems in different directions are not joined.
  ScoreLayout mixed = Lay(Input({{0, 96, 60}, {96, 96, 84}}));
  // Both 8ths lie in the first beat, so only their stems, up for 60 and down for 84, keep them
  // apart.
  EXPECT_TRUE(mixed.beams.empty());
}

TEST(ScoreLayout, BarLinesAndSignatureChanges) {
  ScoreInput in = Input({{0, 96, 67}}, 768 + 576 + 576, 3);
  // Tick 700 lies inside the first bar, which keeps its 768 ticks; the change waits for the line
  // at 768. The key change at 1344 falls exactly on the next one.
  in.timeSigChanges = {{700, 2}};  // 3/4 from the next bar line
  in.keyChanges = {{1344, 1}};
  in.firstBar = 5;
  ScoreLayout layout = Lay(in);
  ASSERT_EQ(layout.bars.size(), 3u);
  EXPECT_EQ(layout.bars[1].tick, 768);
  EXPECT_EQ(layout.bars[1].length, 576);
  EXPECT_EQ(layout.bars[2].key, 1);
  std::vector<std::string> marks;
  for (const ScoreItem& i : layout.items) {
    if (i.kind == ScoreItemKind::BarLine)
      marks.push_back("|" + std::to_string(i.column) + ":" + std::to_string(i.extra));
    if (i.kind == ScoreItemKind::TimeSigChange)
      marks.push_back("T" + std::to_string(i.column) + ":" + std::to_string(i.extra));
    if (i.kind == ScoreItemKind::KeyChange)
      marks.push_back("K" + std::to_string(i.column) + ":" + std::to_string(i.extra));
  }
  // A bar line takes the last column of its bar: 16 columns end at 15, then 12 more at 27 and at
  // 39. Signatures stand in the first column of the new bar. A bar line's number is that of the
  // bar after it, so 6 follows firstBar 5.
  EXPECT_EQ(marks, (std::vector<std::string>{"|15:6", "T16:2", "|27:7", "K28:1", "|39:8"}));
  // Items run in column order.
  for (size_t i = 1; i < layout.items.size(); ++i)
    EXPECT_LE(layout.items[i - 1].column, layout.items[i].column);
}

TEST(ScoreLayout, SmallTimebasesKeepStepsOfAtLeastOneTick) {
  EXPECT_EQ(ScoreResolutionTicks(0, 192), 12);
  EXPECT_EQ(ScoreResolutionTicks(2, 96), 24);
  // A 64th would be 12 * 4 / 64 = 0.75 ticks, which integers cut to 0; the step is held at 1 so
  // that a layout can advance.
  EXPECT_EQ(ScoreResolutionTicks(0, 12), 1);
  EXPECT_EQ(NoteValueTicks(6, 12), 1);
  EXPECT_EQ(NoteValueTicks(0, 12), 48);
  // The layout of such a song ends and covers each bar.
  ScoreInput in = Input({{0, 7, 67}, {9, 20, 69}}, 48 * 2);
  // Without this the 96 ticks would be read at the default timebase instead of as two 4/4 bars of
  // 48.
  in.timebase = 12;
  ScoreLayout layout = Lay(in, Clef::Treble, 0);
  ASSERT_EQ(layout.bars.size(), 2u);
  int32_t covered = 0;
  for (const ScoreItem& i : layout.items)
    if (i.kind == ScoreItemKind::Rest || i.kind == ScoreItemKind::Note) covered += i.duration;
  // Only a lower bound, unlike the exact sum in RestsFillEachBar.
  EXPECT_GE(covered, 96);
}

TEST(ScoreLayout, SettingsAreClampedToTheirRanges) {
  ScoreSettings s;
  s.leftMargin = -3;
  s.interNote = 5;
  s.interStave = 500;
  s.splitPoint = 90;
  s.maxStaves = 0;
  s.resolution = 9;
  // Clamps in place. Three fields start below their range and three above it, so each one shows a
  // single limit.
  ClampScoreSettings(s);
  EXPECT_EQ(s.leftMargin, 0);
  EXPECT_EQ(s.interNote, 10);
  EXPECT_EQ(s.interStave, 216);
  EXPECT_EQ(s.splitPoint, 72);
  EXPECT_EQ(s.maxStaves, 1);
  EXPECT_EQ(s.resolution, 4);
}

TEST(ScoreLayout, InputFromASongPattern) {
  auto song = MakeSong();
  // A pattern starting on beat two of bar 2 holding a note at its tick 96.
  test::Bytes events = test::NoteEvent(96, 0x90, 62, 100, 192);
  int16_t p = test::AddPattern(*song, 0, 768 + 192, 768 + 192 + 768, events);
  ASSERT_GE(p, 0);
  song->settings.keySig = 2;
  ScoreInput in;
  ASSERT_TRUE(ScoreInputFromPattern(*song, p, in));
  EXPECT_EQ(in.firstBar, 2);
  // Length and note times count from the bar line before the pattern, not from its start: the 192
  // ticks of beat one are added to both. The source stays the event's offset in the pattern, here
  // 0.
  EXPECT_EQ(in.length, 192 + 768);
  EXPECT_EQ(in.key, 2);
  ASSERT_EQ(in.notes.size(), 1u);
  EXPECT_EQ(in.notes[0].time, 192 + 96);
  EXPECT_EQ(in.notes[0].length, 192);
  EXPECT_EQ(in.notes[0].key, 62);
  EXPECT_EQ(in.notes[0].source, 0);
  EXPECT_FALSE(ScoreInputFromPattern(*song, 499, in));
}

}  // namespace
}  // namespace tessera

/*
 * Turns note events into the items a score display needs: note pieces, rests, signature changes,
 * bar lines and beams, placed by column and staff position. ScoreInputFromPattern gathers notes
 * and signatures in ticks counted from the start of a bar, ChooseClef picks a clef from them, and
 * LayOutScore does the rest. It builds the bars first, since splitting, spelling and accidentals
 * all look up the bar of a tick, then fills each bar's gaps with rests, and sorts the items before
 * BuildBeams stores indices into them. Times are rounded to the display resolution, so the layout
 * can differ from the events, which are only read.
 */
#include "editing/score_layout.h"

#include <algorithm>
#include <array>

#include "model/conductor.h"
#include "model/events.h"
#include "model/pattern_memory.h"
#include "model/song.h"

namespace tessera {
namespace {

constexpr int kStaffBase = 135;  // F5 (key 77) on the top line of a treble staff
// Positions grow downward from the top line at 0, so a smaller position is a higher note.
constexpr int kMiddleLine = 2 * kLineSpacing;
constexpr int kMaxBars = 100000;  // a damaged length cannot make the layout endless

// One written note or rest. The durations of the pieces made from one stretch add up to exactly
// that stretch, also when a last remainder is shorter than its written value.
struct Piece {
  int32_t tick;
  int32_t duration;
  int value;
  bool dotted;
};

// Tick lengths pass through here because they are later used as divisors and loop steps, where 0
// would divide by zero or never advance.
int32_t Clamp1(int32_t v) { return v < 1 ? 1 : v; }

// To the nearest step, half a step down.
int32_t Round(int32_t t, int32_t r) { return ((t + (r - 1) / 2) / r) * r; }

// Fills the length from the longest value down. With dottedWhenAtLeast (notes) a dot is taken as
// soon as it fits; without it (rests) only when it finishes the length exactly. At timebase 192 a
// length of 672 becomes a dotted half (576) and an eighth (96) as a note, but a half (384) and a
// dotted quarter (288) as a rest.
void AppendGreedy(std::vector<Piece>& out, int32_t tick, int32_t length, int timebase,
                  bool dottedWhenAtLeast) {
  int32_t rem = length;
  for (int v = 0; v < kNoteValueCount && rem > 0; ++v) {
    int32_t plain = NoteValueTicks(v, timebase);
    // An odd tick count has no exact dotted length, and a rounded one would make the pieces drift
    // from the length.
    bool canDot = plain % 2 == 0;
    int32_t dotted = plain * 3 / 2;
    if (!dottedWhenAtLeast && canDot && rem == dotted) {
      out.push_back({tick, dotted, v, true});
      return;
    }
    while (rem >= plain) {
      bool dot = dottedWhenAtLeast && canDot && rem >= dotted;
      int32_t d = dot ? dotted : plain;
      out.push_back({tick, d, v, dot});
      tick += d;
      rem -= d;
    }
  }
  // Odd timebases leave a remainder below a 64th: it joins as one more 64th.
  if (rem > 0) out.push_back({tick, rem, kNoteValueCount - 1, false});
}

// The part of a note inside a beam group, shortest value first.
void AppendShortestFirst(std::vector<Piece>& out, int32_t tick, int32_t part, int timebase) {
  // The search runs from the longest value down and stops at the first that divides the part,
  // plain or dotted. At timebase 192 a part of 240 stops at the sixteenth (48).
  for (int v = 0; v < kNoteValueCount; ++v) {
    int32_t plain = NoteValueTicks(v, timebase);
    int32_t dotted = plain % 2 == 0 ? plain * 3 / 2 : 0;
    bool multiple = part % plain == 0;
    bool dottedMultiple = dotted > 0 && part % dotted == 0;
    if (!multiple && !dottedMultiple) continue;
    int32_t rest = part;
    // One dotted piece goes first, which leaves an even number of dotted lengths and so a multiple
    // of the plain value. A part of 432 gives a dotted eighth (144), leaving 288.
    if (!multiple) {
      out.push_back({tick, dotted, v, true});
      tick += dotted;
      rest -= dotted;
    }
    int32_t count = rest / plain;
    // The binary digits of the count choose the pieces, each digit doubling the length and moving
    // one value up. For 240 the count is 5, binary 101: a sixteenth (48), then a quarter (192).
    for (int bit = 0; count > 0 && v - bit >= 0; ++bit, count >>= 1) {
      if (count & 1) {
        int32_t d = plain << bit;
        out.push_back({tick, d, v - bit, false});
        tick += d;
      }
    }
    // Past the whole note there is no longer value, so what is left, counted in double wholes, is
    // split greedily.
    if (count > 0) AppendGreedy(out, tick, count * (plain << (v + 1)), timebase, true);
    return;
  }
  // Reached when no value divides the part, as with odd timebases or fine resolutions.
  AppendGreedy(out, tick, part, timebase, true);
}

int32_t BeatOf(const ScoreBar& bar) {
  return Clamp1(bar.length / TimeSigTable(bar.timeSig).numerator);
}
// A bar of 576 ticks with six beats has beats of 96; grouped by three, its groups are 288 ticks
// long.
int32_t GroupOf(const ScoreBar& bar) { return Clamp1(BeatOf(bar) * BeamGroupBeats(bar.timeSig)); }

// The last bar starting at or before the tick. The tick must not be negative, or the result is -1;
// a tick past the end gives the last bar.
int BarAt(const std::vector<ScoreBar>& bars, int32_t tick) {
  auto it = std::upper_bound(bars.begin(), bars.end(), tick,
                             [](int32_t t, const ScoreBar& b) { return t < b.tick; });
  return int(it - bars.begin()) - 1;
}

// There is at least one bar even for an empty length, which LayOutScore relies on when it takes
// the last one.
std::vector<ScoreBar> BuildBars(const ScoreInput& in, int32_t r, int timebase) {
  std::vector<ScoreBar> bars;
  int timeSig = in.timeSig, key = in.key;
  size_t nextSig = 0, nextKey = 0;
  int32_t tick = 0;
  do {
    // Changes must be in ascending time. One inside a bar waits for the next bar line, and of
    // several passed at once the last wins: with bars of 768, a change at 100 takes effect at 768.
    while (nextSig < in.timeSigChanges.size() && in.timeSigChanges[nextSig].time <= tick)
      timeSig = in.timeSigChanges[nextSig++].value;
    while (nextKey < in.keyChanges.size() && in.keyChanges[nextKey].time <= tick)
      key = in.keyChanges[nextKey++].value;
    TimeSignature ts = TimeSigTable(timeSig);
    ScoreBar bar;
    bar.tick = tick;
    // A bar is a whole number of display steps, so columns never straddle bar lines.
    bar.length = Clamp1(Round(timebase * ts.numerator * 4 / ts.denominator, r));
    bar.length = std::max(bar.length, r);
    bar.timeSig = timeSig;
    bar.key = (key >= 0 && key < kScoreKeyCount) ? key : 0;
    // Bars follow each other without gaps in whole steps, so a tick divided by the resolution is
    // also its column across all bars.
    bar.firstColumn = bars.empty() ? 0 : bars.back().firstColumn + bars.back().columns;
    bar.columns = bar.length / r;
    bars.push_back(bar);
    tick += bar.length;
  } while (tick < in.length && int(bars.size()) < kMaxBars);
  return bars;
}

// The written pieces of one note from start to start + length.
std::vector<Piece> SplitNote(const std::vector<ScoreBar>& bars, int32_t start, int32_t length,
                             int timebase) {
  std::vector<Piece> out;
  // The caller clips the length to the layout's end. Beyond it BarAt keeps returning the last bar
  // and the loop below would stop advancing.
  if (length <= 0) return out;
  int b = BarAt(bars, start);
  const ScoreBar& bar = bars[size_t(b)];
  int32_t group = GroupOf(bar);
  int32_t groupStart = bar.tick + (start - bar.tick) / group * group;
  int32_t t = start, end = start + length;
  // A note starting inside a beam group is first filled up to the group's end, so that the next
  // piece starts on the group boundary. With groups of 192 at timebase 192, a note at 144 of
  // length 240 becomes a sixteenth and a tied quarter.
  if (t > groupStart) {
    // The last group can be cut short by the bar, because the bar length was rounded.
    int32_t groupEnd = std::min(groupStart + group, bar.tick + bar.length);
    int32_t part = std::min(end, groupEnd) - t;
    AppendShortestFirst(out, t, part, timebase);
    t += part;
  }
  while (t < end) {
    b = BarAt(bars, t);
    int32_t barEnd = bars[size_t(b)].tick + bars[size_t(b)].length;
    int32_t part = std::min(end, barEnd) - t;
    AppendGreedy(out, t, part, timebase, true);
    t += part;
  }
  return out;
}

// Each run of uncovered columns becomes rests, broken first at the end of its beam group. With
// groups of 192 in a bar of 768, a gap from 144 to the bar's end gives a sixteenth rest and a
// dotted half rest.
void AppendRests(ScoreLayout& layout, const ScoreBar& bar, int barIndex, int staff,
                 const std::vector<uint8_t>& covered, int timebase) {
  int32_t r = layout.resolution;
  int32_t group = GroupOf(bar);
  int c = 0;
  while (c < bar.columns) {
    if (covered[size_t(c)]) {
      ++c;
      continue;
    }
    int runStart = c;
    while (c < bar.columns && !covered[size_t(c)]) ++c;
    int32_t t = bar.tick + runStart * r, end = bar.tick + c * r;
    std::vector<Piece> pieces;
    int32_t inBar = t - bar.tick;
    if (inBar % group != 0) {
      int32_t groupEnd = bar.tick + (inBar / group + 1) * group;
      int32_t part = std::min(end, groupEnd) - t;
      AppendGreedy(pieces, t, part, timebase, false);
      t += part;
    }
    if (t < end) AppendGreedy(pieces, t, end - t, timebase, false);
    for (const Piece& p : pieces) {
      ScoreItem item;
      item.kind = ScoreItemKind::Rest;
      item.tick = p.tick;
      item.duration = p.duration;
      item.column = p.tick / r;
      item.bar = barIndex;
      item.staff = staff;
      item.position = kMiddleLine + staff * kLowerStaffOffset;
      item.value = p.value;
      item.dotted = p.dotted;
      layout.items.push_back(item);
    }
  }
}

// Order within one column: signature changes stand before the notes of the bar they open, and a
// bar line, which shares its bar's last column, after them.
int SortRank(ScoreItemKind kind) {
  if (kind == ScoreItemKind::TimeSigChange || kind == ScoreItemKind::KeyChange) return 0;
  if (kind == ScoreItemKind::BarLine) return 2;
  return 1;
}

// Needs the items in their final order, since beams hold indices into the list. Each staff is
// walked separately, so notes on the other staff do not break a beam.
void BuildBeams(ScoreLayout& layout) {
  for (int staff = 0; staff < 2; ++staff) {
    ScoreBeam current;
    int currentBar = -1, currentGroup = -1, lastColumn = -1;
    auto flush = [&]() {
      // A beam needs two different columns: a lone chord has several notes but nothing to join
      // them to.
      if (current.items.size() >= 2) {
        int first = layout.items[size_t(current.items.front())].column;
        int last = layout.items[size_t(current.items.back())].column;
        if (first != last) layout.beams.push_back(current);
      }
      current = ScoreBeam{};
      currentBar = currentGroup = lastColumn = -1;
    };
    for (size_t i = 0; i < layout.items.size(); ++i) {
      const ScoreItem& item = layout.items[i];
      if (item.staff != staff) continue;
      if (item.kind == ScoreItemKind::BarLine) {
        flush();
        continue;
      }
      if (item.kind != ScoreItemKind::Note && item.kind != ScoreItemKind::Rest) continue;
      bool flagged = item.kind == ScoreItemKind::Note && item.value >= kFirstFlaggedValue;
      if (!flagged) {
        // A rest or a longer note ends the beam; chord notes of a beamed column stay beamed.
        if (item.column != lastColumn || item.kind == ScoreItemKind::Rest) flush();
        continue;
      }
      const ScoreBar& bar = layout.bars[size_t(item.bar)];
      int group = int((item.tick - bar.tick) / GroupOf(bar));
      // Any change of bar, group or stem direction starts a new beam. With groups of 192, notes at
      // 0 and 96 share group 0 and one at 192 opens group 1.
      bool same = !current.items.empty() && currentBar == item.bar && currentGroup == group &&
                  current.stemDown == item.stemDown;
      if (!same) {
        flush();
        current.stemDown = item.stemDown;
        currentBar = item.bar;
        currentGroup = group;
      }
      current.items.push_back(int(i));
      // The shortest note decides: the first flagged value asks for one beam, each shorter value
      // for one more.
      current.beams = std::max(current.beams, item.value - kFirstFlaggedValue + 1);
      lastColumn = item.column;
    }
    flush();
  }
}

}  // namespace

// Works in place: numbers go to the nearer limit, while a clef past the last one becomes Treble.
void ClampScoreSettings(ScoreSettings& s) {
  auto clamp = [](int& v, int lo, int hi) { v = std::clamp(v, lo, hi); };
  clamp(s.leftMargin, 0, 216);
  clamp(s.rightMargin, 0, 216);
  clamp(s.topMargin, 0, 216);
  clamp(s.bottomMargin, 0, 216);
  clamp(s.interNote, 10, 99);
  clamp(s.interStave, 40, 216);
  clamp(s.titleSize, 1, 100);
  clamp(s.namesSize, 1, 100);
  clamp(s.splitPoint, 48, 72);
  clamp(s.maxStaves, 1, 30);
  clamp(s.resolution, 0, kScoreResolutionCount - 1);
  if (int(s.clef) >= kClefCount) s.clef = Clef::Treble;
}

// Counts beats, not ticks; GroupOf multiplies by the beat length. For example timeSig 5 gives n =
// 6 and groups of three, timeSig 3 gives n = 4 and single beats.
int BeamGroupBeats(int timeSig) {
  static constexpr int kEighths[15] = {1, 2, 3, 2, 1, 3, 1, 2, 3, 2, 1, 3, 1, 2, 3};
  static constexpr int kSixteenths[15] = {1, 2, 3, 4, 1, 3, 1, 4, 3, 2, 1, 3, 1, 2, 3};
  if (timeSig >= 1 && timeSig <= 14) {
    int n = timeSig + 1;
    return (n == 6 || n == 9 || n == 12 || n == 15) ? 3 : 1;
  }
  if (timeSig >= 15 && timeSig <= 29) return kEighths[timeSig - 15];
  if (timeSig >= 30 && timeSig <= 44) return kSixteenths[timeSig - 30];
  return 1;  // 2/2 and anything outside the table
}

int32_t ScoreResolutionTicks(int resolutionIndex, int timebase) {
  int index = std::clamp(resolutionIndex, 0, kScoreResolutionCount - 1);
  // The table's entries are ticks at a timebase of 192: an entry of 48 gives 24 at timebase 96.
  return Clamp1(kScoreResolutions[index] * timebase / 192);
}

int32_t NoteValueTicks(int value, int timebase) {
  // Each value halves the one before: at timebase 192, value 0 is 768 ticks, 2 is 192 and 3 is 96.
  // The lower limit of 1 also lets the greedy split terminate at tiny timebases.
  return Clamp1((timebase * 4) >> std::clamp(value, 0, kNoteValueCount - 1));
}

ScoreLayout LayOutScore(const ScoreInput& in, const ScoreSettings& settings, Clef clef) {
  ScoreLayout layout;
  int timebase = std::max(in.timebase, 1);
  int32_t r = ScoreResolutionTicks(settings.resolution, timebase);
  layout.resolution = r;
  layout.clef = clef;
  layout.firstBar = in.firstBar;
  layout.bars = BuildBars(in, r, timebase);
  const ScoreBar& lastBar = layout.bars.back();
  int32_t layoutEnd = lastBar.tick + lastBar.length;
  bool twoStaves = clef == Clef::TrebleAndBass;

  // Every note's written pieces, grouped by bar.
  struct Written {
    ScoreItem item;
    int order;  // input order, so that equal times keep a stable order
  };
  std::vector<std::vector<Written>> perBar(layout.bars.size());
  int order = 0;
  for (const ScoreNote& note : in.notes) {
    if (note.key < 0 || note.key > 127 || note.time < 0) continue;
    // Start and length are rounded separately, and a short note still gets one full step. At
    // resolution 48 a note at 30 of length 20 is shown at 48 with length 48.
    int32_t start = Round(note.time, r);
    int32_t length = Round(std::max(note.length, r), r);
    if (start >= layoutEnd) continue;
    length = std::min(length, layoutEnd - start);
    // A note exactly on the split point stays on the upper staff.
    int staff = twoStaves && note.key < settings.splitPoint ? 1 : 0;
    int offset =
        staff == 1 ? ClefPitchOffset(Clef::Bass) - kLowerStaffOffset : ClefPitchOffset(clef);
    std::vector<Piece> pieces = SplitNote(layout.bars, start, length, timebase);
    int previousBar = -1;
    for (size_t i = 0; i < pieces.size(); ++i) {
      const Piece& p = pieces[i];
      ScoreItem item;
      item.kind = ScoreItemKind::Note;
      item.source = note.source;
      item.tick = p.tick;
      item.duration = p.duration;
      item.column = p.tick / r;
      item.bar = BarAt(layout.bars, p.tick);
      item.staff = staff;
      item.key = note.key;
      item.value = p.value;
      item.dotted = p.dotted;
      item.continuation = i > 0;
      item.selected = note.selected;
      // The spelling follows the key of the bar the piece lies in, so a note held across a key
      // change can be spelled anew.
      PitchSpelling sp = SpellPitchClass(layout.bars[size_t(item.bar)].key, note.key % 12);
      // F natural, key 77, is octave 6 (126) plus step 9, which makes 135 and puts it at 0 on a
      // treble staff. The lower staff's offset has its distance subtracted, so its notes land
      // further down.
      item.position = kStaffBase - sp.step - (note.key / 12) * kStepsPerOctave - offset;
      int middle = kMiddleLine + staff * kLowerStaffOffset;
      item.stemDown = item.position < middle;
      if (i + 1 < pieces.size()) item.tie = item.stemDown ? kTieStemDown : kTieStemUp;
      // Marks a piece that continues from an earlier bar; the accidental pass below treats it like
      // a fresh note, because accidentals start over at the bar line.
      if (i > 0 && item.bar != previousBar) item.tie |= kTieCarried;
      previousBar = item.bar;
      perBar[size_t(item.bar)].push_back({item, order++});
    }
  }

  for (size_t b = 0; b < layout.bars.size(); ++b) {
    const ScoreBar& bar = layout.bars[b];
    if (b > 0 && bar.timeSig != layout.bars[b - 1].timeSig) {
      ScoreItem change;
      change.kind = ScoreItemKind::TimeSigChange;
      change.tick = bar.tick;
      change.column = bar.firstColumn;
      change.bar = int(b);
      change.extra = bar.timeSig;
      layout.items.push_back(change);
    }
    if (b > 0 && bar.key != layout.bars[b - 1].key) {
      ScoreItem change;
      change.kind = ScoreItemKind::KeyChange;
      change.tick = bar.tick;
      change.column = bar.firstColumn;
      change.bar = int(b);
      change.extra = bar.key;
      layout.items.push_back(change);
    }
    std::vector<Written>& notes = perBar[b];
    // The pieces were added note by note, so they must be put in time order before accidentals are
    // decided.
    std::stable_sort(notes.begin(), notes.end(), [](const Written& a, const Written& c) {
      if (a.item.tick != c.item.tick) return a.item.tick < c.item.tick;
      return a.order < c.order;
    });
    // Accidentals: the signature's notes count as shown at the bar's start.
    std::array<bool, 128> shown{};
    for (int k = 0; k < 128; ++k) shown[size_t(k)] = SpellPitchClass(bar.key, k % 12).inKey;
    for (Written& w : notes) {
      ScoreItem& item = w.item;
      bool carriedIntoBar = (item.tie & kTieCarried) != 0;
      if (item.continuation && !carriedIntoBar) continue;  // tied on within the bar
      PitchSpelling sp = SpellPitchClass(bar.key, item.key % 12);
      int neighbour = item.key + sp.neighbour;
      // A natural is needed only while the altered note on the same staff step is in force. Where
      // the signature sharpens F and 78 is the neighbour of 77, the first 77 gets a natural and
      // clears 78, a second 77 gets none, and the next 78 shows its sharp again.
      bool neighbourShown = sp.neighbour != 0 && neighbour >= 0 && neighbour < 128 &&
                            shown[size_t(neighbour)] &&
                            SpellPitchClass(bar.key, neighbour % 12).accidental != Accidental::None;
      if (neighbourShown) {
        item.accidental = Accidental::Natural;
        shown[size_t(neighbour)] = false;
      } else if (sp.accidental != Accidental::None && !shown[size_t(item.key)]) {
        item.accidental = sp.accidental;
        shown[size_t(item.key)] = true;
      }
    }
    for (int staff = 0; staff < (twoStaves ? 2 : 1); ++staff) {
      std::vector<uint8_t> covered(size_t(bar.columns), 0);
      for (const Written& w : notes) {
        if (w.item.staff != staff) continue;
        int from = w.item.column - bar.firstColumn;
        // Rounded up, so a column that is only partly filled gets no rest of its own: at
        // resolution 48 a duration of 72 covers two columns.
        int to = from + int((w.item.duration + r - 1) / r);
        for (int c = std::max(from, 0); c < std::min(to, bar.columns); ++c) covered[size_t(c)] = 1;
      }
      AppendRests(layout, bar, int(b), staff, covered, timebase);
    }
    for (const Written& w : notes) layout.items.push_back(w.item);
    ScoreItem line;
    line.kind = ScoreItemKind::BarLine;
    line.tick = bar.tick + bar.length;
    line.column = bar.firstColumn + bar.columns - 1;
    line.bar = int(b);
    // The number belongs to the bar that begins after this line.
    line.extra = in.firstBar + int(b) + 1;
    layout.items.push_back(line);
  }
  // Stable, so equal columns keep the order of appending: rests before notes, and notes in time
  // and input order.
  std::stable_sort(layout.items.begin(), layout.items.end(),
                   [](const ScoreItem& a, const ScoreItem& c) {
                     if (a.column != c.column) return a.column < c.column;
                     return SortRank(a.kind) < SortRank(c.kind);
                   });
  BuildBeams(layout);
  return layout;
}

// On false, for a bad index or an unused pattern, the output is left untouched. A pattern without
// events still succeeds, with no notes.
bool ScoreInputFromPattern(const Song& song, int16_t pattern, ScoreInput& out) {
  if (pattern < 0 || pattern >= kPatternCount) return false;
  const PatternRecord& p = song.patterns[size_t(pattern)];
  if (!p.inUse) return false;
  out = ScoreInput{};
  out.timebase = song.settings.timebase;
  BarStart bar = BarStartOf(song, p.start);
  // The layout begins at the bar line, not at the pattern's start. A pattern starting at 960 in a
  // bar from 768 has offset 192, so its event at time 0 is laid out at 192.
  int32_t offset = p.start - bar.tick;
  out.length = std::max(p.end - bar.tick, 1);
  out.firstBar = TicksToBarBeatTick(song, p.start).bar;
  const ConductorMap& map = song.conductor;
  if (map.conductorOn) {
    out.timeSig = bar.timeSig;
    out.key = song.settings.keySig;
    const ConductorList& keys = map.keySig;
    for (int i = 0; i < keys.capacity && keys.times[size_t(i)] != kConductorEnd; ++i) {
      int32_t t = keys.times[size_t(i)];
      // The latest key at or before the pattern's start is the opening key for the whole first
      // bar; only later ones become changes.
      if (t <= p.start)
        out.key = keys.values[size_t(i)];
      else if (t < p.end)
        out.keyChanges.push_back({t - bar.tick, keys.values[size_t(i)]});
    }
    const ConductorList& sigs = map.timeSig;
    for (int i = 0; i < sigs.capacity && sigs.times[size_t(i)] != kConductorEnd; ++i) {
      int32_t t = sigs.times[size_t(i)];
      // Compared with the bar's start instead of the pattern's, since the opening signature was
      // already taken from that bar.
      if (t > bar.tick && t < p.end)
        out.timeSigChanges.push_back({t - bar.tick, sigs.values[size_t(i)]});
    }
  } else {
    out.timeSig = song.settings.timeSig;
    out.key = song.settings.keySig;
  }
  const uint8_t* events = PatternEvents(song, pattern);
  uint32_t size = PatternEventsSize(song, pattern);
  uint32_t at = 0;
  while (events && at < size) {
    const uint8_t* e = events + at;
    uint32_t n = EventSize(e, size - at);
    // A size of 0 must end the walk, or it would stay on the same event for ever.
    if (n == 0 || EventStatus(e) == kEndMarker) break;
    if (IsNote(EventStatus(e))) {
      ScoreNote note;
      note.time = int32_t(EventTime(e)) + offset;
      note.length = NoteLength(e);
      note.key = e[4] & 0x7F;
      // The event's byte offset is the name by which the score gestures find the note again.
      note.source = int32_t(at);
      out.notes.push_back(note);
    }
    at += n;
  }
  return true;
}

Clef ChooseClef(const ScoreInput& input, const ScoreSettings& settings) {
  if (!settings.detectClef) return settings.clef;
  int lowest = 128, highest = -1;
  for (const ScoreNote& n : input.notes) {
    lowest = std::min(lowest, n.key);
    highest = std::max(highest, n.key);
  }
  // Without notes the range 48 to 72 stands in, so that detection still has something to decide
  // on.
  if (highest < 0) {
    lowest = 48;
    highest = 72;
  }
  return DetectClef(lowest, highest, settings.splitPoint);
}

}  // namespace tessera

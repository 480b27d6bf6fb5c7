// Score layout: turns a pattern's notes, the conductor map in force and the
// score settings into notation items (written note pieces with ties, rests,
// accidentals, bar lines, signature changes) and beams. Headless; the score
// window, the printer and the command line draw the same list.
//
// Writing rules (ticks at the song's timebase; r is the display resolution):
// - Starts and lengths are rounded to r (half a step rounds down); a length
//   is at least r. Notes past the last bar are cut at its end.
// - A note starting after the first tick of a beam group is written up to the
//   group's end first, shortest value first. A note starting exactly on a
//   group's first tick is not inside it: it is written whole, bar by bar,
//   from the whole note down, a dotted value taken whenever at least one and
//   a half of the value remains. So at 4/4, timebase 192, 432 ticks on beat
//   one are a half tied to a 16th, 624 ticks a dotted half tied to a 16th.
// - Rests fill each bar's uncovered steps; a run starting inside a beam
//   group is cut at the group's end, and runs are written from the whole
//   rest down, dotted only where exactly one and a half of a value remains.
// - Accidentals last to the end of the bar and octave (by key number); the
//   key signature's notes count as shown at each bar's start; a natural
//   cancels an altered neighbour shown earlier in the bar.
#pragma once

#include <cstdint>
#include <vector>

#include "editing/score_spelling.h"

namespace tessera {

struct Song;

inline constexpr int kScoreResolutionCount = 5;
// At timebase 192: a 64th, 32nd, 16th, 8th and quarter note.
inline constexpr int kScoreResolutions[kScoreResolutionCount] = {12, 24, 48, 96, 192};
inline constexpr int kDefaultScoreResolution = 2;

// Written note values: index 0 whole .. 6 a 64th.
inline constexpr int kNoteValueCount = 7;
inline constexpr int kFirstFlaggedValue = 3;  // the 8th

// The Score Settings dialog's values, in points where they are lengths.
struct ScoreSettings {
  int leftMargin = 4, rightMargin = 4, topMargin = 4, bottomMargin = 4;
  int interNote = 12;
  int interStave = 59;
  int titleSize = 18;
  int namesSize = 12;
  Clef clef = Clef::Treble;
  int splitPoint = 60;
  bool detectClef = true;
  bool pageNumbers = true;
  int maxStaves = 4;
  bool slopingScreen = true;
  bool slopingPrinter = true;
  bool barNumbers = true;
  int resolution = kDefaultScoreResolution;  // index into kScoreResolutions
};
// Brings every value into its dialog's range.
void ClampScoreSettings(ScoreSettings& settings);

// The layout's input, independent of the song's storage so that tests can
// state it directly. Times are ticks from the pattern's first bar line.
struct ScoreNote {
  int32_t time = 0;
  int32_t length = 0;
  int key = 60;
  int32_t source = 0;  // the event's byte offset in the pattern
  bool selected = false;
};
struct ScoreChange {
  int32_t time = 0;  // from the first bar line; takes effect at the next bar line at or after it
  int value = 0;
};
struct ScoreInput {
  int timebase = 192;
  int32_t length = 0;  // the pattern's end, from the first bar line
  int timeSig = 3;     // in force at the first bar line (TimeSigTable index)
  int key = 0;
  int firstBar = 1;  // the song's number of the pattern's first bar
  std::vector<ScoreChange> timeSigChanges;
  std::vector<ScoreChange> keyChanges;
  std::vector<ScoreNote> notes;
};

enum class ScoreItemKind : uint8_t { Note, Rest, BarLine, TimeSigChange, KeyChange };

inline constexpr int kTieNone = 0, kTieStemUp = 1, kTieStemDown = 2, kTieCarried = 4;
// Positions: 0 is the top line of the upper staff, one line spacing is 6,
// growing downward; the lower staff of "Treble and Bass" starts at 60.
inline constexpr int kLineSpacing = 6;
inline constexpr int kLowerStaffOffset = 60;

struct ScoreItem {
  ScoreItemKind kind = ScoreItemKind::Note;
  int32_t source = -1;   // notes: the event's offset; others -1
  int32_t tick = 0;      // from the pattern's first bar line
  int32_t duration = 0;  // written value in ticks (dotted included)
  int32_t column = 0;    // tick / resolution
  int bar = 0;           // 0-based bar of the layout
  int staff = 0;         // 1: the lower staff of "Treble and Bass"
  int position = 0;      // staff position (notes, rests)
  int key = 0;           // MIDI key (notes)
  int value = 0;         // note value index (notes, rests)
  bool dotted = false;
  bool stemDown = false;
  Accidental accidental = Accidental::None;
  int tie =
      kTieNone;  // tied to the next piece of the same note; kTieCarried: carried into this bar
  bool continuation = false;  // a further piece of a split note
  int extra = 0;              // bar lines: the next bar's number; changes: the new value
  bool selected = false;
};

struct ScoreBeam {
  std::vector<int> items;  // indexes into ScoreLayout::items, in column order
  int beams = 1;           // flags of the shortest value joined
  bool stemDown = false;
};

struct ScoreBar {
  int32_t tick = 0;  // start from the first bar line
  int32_t length = 0;
  int timeSig = 3;
  int key = 0;
  int firstColumn = 0;
  int columns = 0;
};

struct ScoreLayout {
  int resolution = 48;  // ticks
  Clef clef = Clef::Treble;
  int firstBar = 1;
  std::vector<ScoreBar> bars;
  std::vector<ScoreItem> items;  // sorted by column; bar lines last in theirs
  std::vector<ScoreBeam> beams;
};

// The beats of one beam group for a time signature index.
int BeamGroupBeats(int timeSig);
// The display resolution in ticks at a timebase (at least 1).
int32_t ScoreResolutionTicks(int resolutionIndex, int timebase);
// The ticks of a note value index at a timebase (at least 1).
int32_t NoteValueTicks(int value, int timebase);

// Lays out the input with the given clef (already chosen: see DetectClef).
ScoreLayout LayOutScore(const ScoreInput& input, const ScoreSettings& settings, Clef clef);

// The input for a song's pattern: its notes, the conductor's signatures (or
// the song's when the conductor is off) from its first bar line. False when
// the pattern is not in use.
bool ScoreInputFromPattern(const Song& song, int16_t pattern, ScoreInput& out);
// The clef the settings ask for: detected from the notes when automatic.
Clef ChooseClef(const ScoreInput& input, const ScoreSettings& settings);

}  // namespace tessera

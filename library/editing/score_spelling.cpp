#include "editing/score_spelling.h"

#include <initializer_list>

namespace tessera {
namespace {

// C major's letters and accidentals for the twelve pitch classes; the sharp
// and flat keys change only the black keys and a few white ones below.
constexpr int kLetterStep[7] = {0, 3, 6, 9, 12, 15, 18};  // C D E F G A B
constexpr int kSharpOrder[7] = {6, 1, 8, 3, 10, 5, 0};    // F# C# G# D# A# E# B#
constexpr int kFlatOrder[7] = {10, 3, 8, 1, 6, 11, 4};    // Bb Eb Ab Db Gb Cb Fb

bool IsBlack(int pc) { return pc == 1 || pc == 3 || pc == 6 || pc == 8 || pc == 10; }

// The letter (0..6) and accidental of a pitch class in a key, before the
// neighbour and in-key columns are derived.
void Letter(int key, int pc, int& letter, Accidental& accidental, int& octaveShift) {
  static constexpr int kWhiteLetter[12] = {0, -1, 1, -1, 2, 3, -1, 4, -1, 5, -1, 6};
  octaveShift = 0;
  int count = KeySignatureCount(key);
  if (IsBlack(pc)) {
    bool flat = count < 0 || (count == 0 && (pc == 3 || pc == 10));
    if (flat) {
      letter = kWhiteLetter[pc + 1];
      accidental = Accidental::Flat;
    } else {
      letter = kWhiteLetter[pc - 1];
      accidental = Accidental::Sharp;
    }
    return;
  }
  letter = kWhiteLetter[pc];
  accidental = Accidental::None;
  if (count >= 6 && pc == 5) {  // F# and C# major: E#
    letter = 2;
    accidental = Accidental::Sharp;
  } else if (count >= 7 && pc == 0) {  // C# major: B#, one octave step lower
    letter = 6;
    accidental = Accidental::Sharp;
    octaveShift = -1;
  } else if (count <= -6 && pc == 11) {  // Gb and Cb major: Cb, one octave step higher
    letter = 0;
    accidental = Accidental::Flat;
    octaveShift = 1;
  } else if (count <= -7 && pc == 4) {  // Cb major: Fb
    letter = 3;
    accidental = Accidental::Flat;
  }
}

}  // namespace

int KeySignatureCount(int key) {
  if (key >= 1 && key <= 7) return key;
  if (key >= 8 && key <= 14) return -(key - 7);
  return 0;
}

PitchSpelling SpellPitchClass(int key, int pitchClass) {
  if (key < 0 || key >= kScoreKeyCount) key = 0;
  int pc = ((pitchClass % 12) + 12) % 12;
  PitchSpelling out;
  int letter = 0, shift = 0;
  Letter(key, pc, letter, out.accidental, shift);
  out.step = kLetterStep[letter] + shift * kStepsPerOctave;
  if (out.accidental == Accidental::None) {
    for (int d : {+1, -1}) {
      int other = (pc + d + 12) % 12;
      int otherLetter = 0, otherShift = 0;
      Accidental otherAccidental;
      Letter(key, other, otherLetter, otherAccidental, otherShift);
      if (otherLetter == letter && otherAccidental != Accidental::None) out.neighbour = d;
    }
  }
  int count = KeySignatureCount(key);
  const int* order = count > 0 ? kSharpOrder : kFlatOrder;
  for (int i = 0; i < (count > 0 ? count : -count); ++i) {
    if (order[i] == pc) out.inKey = true;
  }
  return out;
}

int ClefPitchOffset(Clef clef) {
  switch (clef) {
    case Clef::TrebleUp8:
      return -21;
    case Clef::TrebleDown8:
      return 21;
    case Clef::Bass:
      return 36;
    case Clef::BassUp8:
      return 15;
    case Clef::BassDown8:
      return 57;
    default:
      return 0;
  }
}

bool ClefUsesBassStaff(Clef clef) {
  return clef == Clef::Bass || clef == Clef::BassUp8 || clef == Clef::BassDown8;
}

int ClefOctaveMark(Clef clef) {
  if (clef == Clef::TrebleUp8 || clef == Clef::BassUp8) return 1;
  if (clef == Clef::TrebleDown8 || clef == Clef::BassDown8) return -1;
  return 0;
}

Clef DetectClef(int lowest, int highest, int splitPoint) {
  int l = lowest, h = highest, s = splitPoint;
  Clef clef;
  if (h - l > 24 && l <= s - 7 && h >= s + 7) {
    clef = Clef::TrebleAndBass;
  } else if (h < 73 || l >= 48) {
    if (l < 48)
      clef = Clef::Bass;
    else if (l > 60)
      clef = Clef::Treble;
    else
      clef = h > 60 ? Clef::Treble : Clef::Bass;
  } else {
    clef = Clef::TrebleAndBass;
  }
  if (l < 36 && h < 55) clef = Clef::BassDown8;
  if (h > 83 && l > 67) clef = Clef::TrebleUp8;
  return clef;
}

}  // namespace tessera

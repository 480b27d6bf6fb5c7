// The score's pitch tables: how each of the 15 keys spells the twelve pitch
// classes on the staff, which notes its signature holds, the clefs' staff
// offsets and the automatic clef choice. Pure functions of their arguments.
#pragma once

#include <cstdint>

namespace tessera {

inline constexpr int kScoreKeyCount = 15;   // 0 C, 1..7 sharps, 8..14 flats
inline constexpr int kStepsPerOctave = 21;  // staff position units (1/3 step) per octave

enum class Accidental : uint8_t { None = 0, Sharp = 1, Flat = 2, Natural = 4 };

struct PitchSpelling {
  int step = 0;  // staff position of the letter, C 0 .. B 18 (B# in C# major: -3)
  Accidental accidental = Accidental::None;
  int neighbour = 0;   // +1 / -1: the semitone neighbour written on this letter; 0 none
  bool inKey = false;  // part of the key signature
};

// Out-of-range keys read as C major.
PitchSpelling SpellPitchClass(int key, int pitchClass);

// The number of sharps (positive) or flats (negative) of a key index.
int KeySignatureCount(int key);

enum class Clef : uint8_t {
  Treble = 0,
  TrebleUp8 = 1,
  TrebleDown8 = 2,
  TrebleAndBass = 3,
  Bass = 4,
  BassUp8 = 5,
  BassDown8 = 6,
};
inline constexpr int kClefCount = 7;

// Staff position offset of a clef (bass staff and octave marks); the lower
// staff of TrebleAndBass uses Bass's.
int ClefPitchOffset(Clef clef);
bool ClefUsesBassStaff(Clef clef);
// +1: "8va" above the staff, -1 below, 0 none.
int ClefOctaveMark(Clef clef);

// The clef for a pattern whose notes span lowest..highest (pass 48 and 72
// when it has none) with the treble/bass split point.
Clef DetectClef(int lowest, int highest, int splitPoint);

}  // namespace tessera

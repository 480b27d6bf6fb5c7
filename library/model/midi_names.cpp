/*
 * Translates between MIDI numbers and the names shown for them. ParsePitchName picks octave and
 * note letters out of loosely typed text, computes a clamped pitch and lets PitchName write the
 * canonical text back. Controller names come from a table built at compile time, while maker names
 * go from a code through an id table to the string table, with an unknown-maker text as the
 * fallback.
 */
#include "model/midi_names.h"

#include <algorithm>
#include <array>

#include "model/string_table.h"

namespace tessera {
namespace {

// The index is the semitone within the octave. Each name is padded to two characters because
// FindName compares exactly two and PitchName relies on the width for its four-character result.
constexpr std::array<const char*, 12> kPitchNames = {"C ", "C#", "D ", "Eb", "E ", "F ",
                                                     "F#", "G ", "G#", "A ", "Bb", "B "};
// Same semitone positions: B# reads as C and Cb as B of the same octave number.
constexpr std::array<const char*, 12> kAlternativeNames = {"B#", "Db", "D ", "D#", "Fb", "E#",
                                                           "Gb", "G ", "Ab", "A ", "A#", "Cb"};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
char ToLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Only the table side is lowered, so with lowerCase set the typed name must be entirely in lower
// case to match.
int FindName(const std::array<const char*, 12>& table, const char name[2], bool lowerCase) {
  for (int i = 0; i < 12; ++i) {
    char a = lowerCase ? ToLower(table[i][0]) : table[i][0];
    char b = lowerCase ? ToLower(table[i][1]) : table[i][1];
    if (name[0] == a && name[1] == b) return i;
  }
  return -1;
}

// Exact spelling is tried in both tables before lower case. "eb" misses the exact pass and then
// matches "Eb" as 3. A name found nowhere counts as C.
int Semitone(const char name[2]) {
  for (bool lowerCase : {false, true})
    for (const auto* table : {&kPitchNames, &kAlternativeNames}) {
      int found = FindName(*table, name, lowerCase);
      if (found >= 0) return found;
    }
  return 0;
}

// Numbers not assigned here stay null, which ControllerName passes on as "no name".
constexpr std::array<const char*, 128> MakeControllerNames() {
  std::array<const char*, 128> n{};
  n[0] = "Bank Select";
  n[1] = "Modulation";
  n[2] = "Breath Control";
  n[4] = "Foot Control";
  n[5] = "Porta Time";
  n[6] = "Data Entry";
  n[7] = "Channel Volume";
  n[8] = "Balance";
  n[10] = "Pan";
  n[11] = "Expression";
  n[16] = "Gen Purpose 1";
  n[17] = "Gen Purpose 2";
  n[18] = "Gen Purpose 3";
  n[19] = "Gen Purpose 4";
  n[32] = "Bank Select LSB";
  n[33] = "Modulation LSB";
  n[34] = "Breath Control LSB";
  n[36] = "Foot Control LSB";
  n[37] = "Porta Time LSB";
  n[38] = "Data Entry LSB";
  n[39] = "Channel Volume LSB";
  n[40] = "Balance LSB";
  n[42] = "Pan LSB";
  n[43] = "Expression LSB";
  n[48] = "Gen Purpose 1 LSB";
  n[49] = "Gen Purpose 2 LSB";
  n[50] = "Gen Purpose 3 LSB";
  n[51] = "Gen Purpose 4 LSB";
  n[64] = "Sustain Pedal";
  n[65] = "Portamento";
  n[66] = "Sostenuto";
  n[67] = "Soft Pedal";
  n[69] = "Hold 2";
  n[80] = "Gen Purpose 5";
  n[81] = "Gen Purpose 6";
  n[82] = "Gen Purpose 7";
  n[83] = "Gen Purpose 8";
  n[91] = "Reverb Depth";
  n[92] = "Tremelo Depth";
  n[93] = "Chorus Depth";
  n[94] = "Detune Depth";
  n[95] = "Phaser Depth";
  n[96] = "Data Increment";
  n[97] = "Data Decrement";
  n[98] = "Non-Reg Param LSB";
  n[99] = "Non-Reg Param MSB";
  n[100] = "Reg Param LSB";
  n[101] = "Reg Param MSB";
  n[121] = "Reset Controllers";
  n[122] = "Local Control";
  n[123] = "All Notes Off";
  n[124] = "Omni Off";
  n[125] = "Omni On";
  n[126] = "Mono On (Poly Off)";
  n[127] = "Poly On (Mono Off)";
  return n;
}

constexpr std::array<const char*, 128> kControllerNames = MakeControllerNames();

// Maker code -> string-table id. The launcher's string table holds the names.
struct MakerId {
  uint8_t code;
  int16_t stringId;
};

constexpr MakerId kMakers[] = {
    {0x01, 128}, {0x02, 129}, {0x03, 130}, {0x04, 131}, {0x05, 132}, {0x06, 133}, {0x07, 134},
    {0x08, 135}, {0x09, 136}, {0x0A, 137}, {0x0B, 138}, {0x0C, 139}, {0x0D, 140}, {0x0E, 141},
    {0x0F, 142}, {0x10, 143}, {0x11, 144}, {0x12, 145}, {0x14, 146}, {0x15, 147}, {0x16, 148},
    {0x17, 149}, {0x18, 150}, {0x19, 151}, {0x1A, 152}, {0x1B, 153}, {0x1C, 154}, {0x1D, 155},
    {0x1F, 156}, {0x20, 157}, {0x21, 158}, {0x22, 159}, {0x24, 160}, {0x25, 161}, {0x26, 162},
    {0x27, 163}, {0x28, 164}, {0x29, 165}, {0x2A, 166}, {0x2B, 167}, {0x2C, 168}, {0x2F, 169},
    {0x30, 170}, {0x33, 171}, {0x39, 172}, {0x3C, 173}, {0x3E, 174}, {0x40, 175}, {0x41, 176},
    {0x42, 177}, {0x43, 178}, {0x44, 179}, {0x46, 180}, {0x47, 181}, {0x48, 182}, {0x49, 183},
    {0x4A, 184}, {0x4B, 185}, {0x4C, 186}, {0x4D, 187}, {0x4E, 188}, {0x4F, 189}, {0x50, 190},
    {0x51, 191},
};

// Makers with the three-byte number 00 00 xx, selected by xx.
constexpr MakerId kExtendedMakers[] = {
    {0x07, 256}, {0x08, 257}, {0x09, 258}, {0x0B, 259}, {0x0C, 260}, {0x0D, 261}, {0x0E, 262},
    {0x10, 263}, {0x14, 264}, {0x15, 265}, {0x16, 266}, {0x17, 267}, {0x18, 268}, {0x19, 269},
    {0x1A, 270}, {0x1B, 271}, {0x1C, 272}, {0x20, 273}, {0x21, 274}, {0x25, 275}, {0x26, 276},
    {0x2B, 277}, {0x31, 278}, {0x3E, 279}, {0x64, 280},
};

constexpr int kEvolutionSynthesisId = 1024;
constexpr int kUnknownMakerId = 1023;
constexpr int kUniversalNrtId = 1025;
constexpr int kUniversalRtId = 1026;

// A linear search, so the tables need no particular order. A code that is not listed gives the
// unknown-maker id rather than an error.
template <size_t N>
int FindMaker(const MakerId (&table)[N], uint8_t code) {
  for (const MakerId& m : table)
    if (m.code == code) return m.stringId;
  return kUnknownMakerId;
}

// Falls back twice: to the unknown-maker text when the id has none, then to a literal, so a
// std::string is never built from null.
std::string MakerText(int stringId) {
  const char* text = StringText(stringId);
  if (!text) text = StringText(kUnknownMakerId);
  return text ? text : "Unknown";
}

}  // namespace

int ParsePitchName(std::string& text) {
  // These defaults stand for whatever the text leaves out, so an empty field reads as C in octave
  // 0, pitch 24.
  char octave[2] = {' ', '0'};
  char name[2] = {' ', 'C'};

  int taken = 0;
  // Digits are taken from the right, the units first, and at most two are used.
  for (size_t i = text.size(); i-- > 0 && taken < 2;)
    if (IsDigit(text[i])) octave[1 - taken++] = text[i];
  // A minus anywhere in the text replaces the tens digit, so "C-12" is read as octave -2.
  if (text.find('-') != std::string::npos) octave[0] = '-';

  taken = 0;
  for (size_t i = text.size(); i-- > 0 && taken < 2;) {
    char c = text[i];
    if (c != '-' && c != ' ' && !IsDigit(c)) name[1 - taken++] = c;
  }
  // A single letter lands in the second place. Swapping turns " G" into "G ", the padded form used
  // by the tables.
  if (name[0] == ' ') std::swap(name[0], name[1]);

  int octaveValue = octave[1] - '0';
  if (IsDigit(octave[0])) octaveValue += 10 * (octave[0] - '0');
  if (octave[0] == '-') octaveValue = -octaveValue;

  // Octave -2 starts at pitch 0, hence the 24. "C#-1" gives -12 + 1 + 24 = 13, and "C10" gives
  // 144, which is clamped to 127 and rewritten as "G  8".
  int pitch = octaveValue * 12 + Semitone(name) + 24;
  pitch = std::clamp(pitch, 0, 127);
  // Rewritten from the pitch, so "C-0" and "C05" also come back canonical.
  text = PitchName(pitch);
  return pitch;
}

std::string PitchName(int pitch) {
  pitch = std::clamp(pitch, 0, 127);
  // The clamp keeps the octave within -2..8, so one digit is enough. Pitch 13 gives 13 / 12 - 2 =
  // -1.
  int octave = pitch / 12 - 2;
  std::string text = kPitchNames[pitch % 12];
  if (octave < 0) {
    text += '-';
    text += static_cast<char>('0' - octave);
  } else {
    text += ' ';
    text += static_cast<char>('0' + octave);
  }
  return text;
}

const char* ControllerName(int number) {
  if (number < 0 || number >= static_cast<int>(kControllerNames.size())) return nullptr;
  return kControllerNames[number];
}

// Number 3 has no table entry and becomes "Controller 3".
std::string ControllerChoiceName(int number) {
  const char* name = ControllerName(number);
  return name ? std::string(name) : "Controller " + std::to_string(number);
}

// Byte 0 is the status and byte 1 the maker code: F0 41 looks up 0x41 and gets string 176. Too
// short a message reads as an unknown maker.
std::string MakerName(const uint8_t* bytes, uint32_t length) {
  if (!bytes || length < 2) return MakerText(kUnknownMakerId);
  uint8_t maker = bytes[1];
  if (maker == 126) return MakerText(kUniversalNrtId);
  if (maker == 127) return MakerText(kUniversalRtId);
  if (maker != 0) return MakerText(FindMaker(kMakers, maker));
  if (length < 3) return MakerText(kUnknownMakerId);
  // A code of 00 20 is decided by these two bytes alone, so it is tested before the fourth byte is
  // required. Only 00 00 goes on to the extended table.
  if (bytes[2] == 32) return MakerText(kEvolutionSynthesisId);
  if (bytes[2] != 0 || length < 4) return MakerText(kUnknownMakerId);
  return MakerText(FindMaker(kExtendedMakers, bytes[3]));
}

}  // namespace tessera

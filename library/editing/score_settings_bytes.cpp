/*
 * Converts the score settings to and from a fixed 32-byte block. Two tables pair byte positions
 * with settings fields, and both directions loop over them, so a position or range is stated once.
 * Writing forces values into range, while reading skips a bad byte and so leaves the default
 * already in place.
 */
#include "editing/score_settings_bytes.h"

#include <algorithm>

namespace tessera {
namespace {

struct NumberByte {
  int index;
  int low, high;
  int ScoreSettings::*field;
};

// The upper bounds must stay within 255, because each value is stored in one byte.
constexpr NumberByte kNumbers[] = {
    {1, 0, 216, &ScoreSettings::leftMargin},
    {2, 0, 216, &ScoreSettings::rightMargin},
    {3, 0, 216, &ScoreSettings::topMargin},
    {4, 0, 216, &ScoreSettings::bottomMargin},
    {5, 10, 99, &ScoreSettings::interNote},
    {6, 40, 216, &ScoreSettings::interStave},
    {7, 1, 100, &ScoreSettings::titleSize},
    {8, 1, 100, &ScoreSettings::namesSize},
    {10, 48, 72, &ScoreSettings::splitPoint},
    {16, 1, 30, &ScoreSettings::maxStaves},
    {17, 0, kScoreResolutionCount - 1, &ScoreSettings::resolution},
};

struct FlagByte {
  int index;
  bool ScoreSettings::*field;
};

constexpr FlagByte kFlags[] = {
    {11, &ScoreSettings::detectClef},    {12, &ScoreSettings::pageNumbers},
    {13, &ScoreSettings::slopingScreen}, {14, &ScoreSettings::slopingPrinter},
    {15, &ScoreSettings::barNumbers},
};

constexpr int kClefByte = 9;

}  // namespace

std::array<uint8_t, 32> ScoreSettingsToBytes(const ScoreSettings& settings) {
  ScoreSettings s = settings;
  ClampScoreSettings(s);
  std::array<uint8_t, 32> bytes{};
  bytes[0] = kScoreBytesMark;
  // Clamping to the table's own limits guarantees that the reader, which tests the same limits,
  // accepts each number written here.
  for (const NumberByte& n : kNumbers)
    bytes[size_t(n.index)] = uint8_t(std::clamp(s.*n.field, n.low, n.high));
  for (const FlagByte& f : kFlags) bytes[size_t(f.index)] = s.*f.field ? 1 : 0;
  bytes[kClefByte] = uint8_t(s.clef);
  return bytes;
}

ScoreSettings ScoreSettingsFromBytes(const std::array<uint8_t, 32>& bytes) {
  ScoreSettings s;
  // A block never written (all zero in a fresh layout) keeps the defaults.
  if (bytes[0] != kScoreBytesMark) return s;
  for (const NumberByte& n : kNumbers) {
    int v = bytes[size_t(n.index)];
    if (v >= n.low && v <= n.high) s.*n.field = v;
  }
  for (const FlagByte& f : kFlags) {
    int v = bytes[size_t(f.index)];
    if (v <= 1) s.*f.field = v == 1;
  }
  // Tested before the cast, so a stored 7 or more never becomes a Clef value.
  if (bytes[kClefByte] < kClefCount) s.clef = Clef(bytes[kClefByte]);
  return s;
}

}  // namespace tessera

/*
 * Holds one display size for the whole process and scales lengths by it; the setter swaps an
 * unlisted percentage for the default before storing it.
 */
#include "frame/display_size.h"

#include <algorithm>

namespace tessera {
namespace {

int gDisplaySize = kDefaultDisplaySize;

// Symmetric rounding, so that negative offsets scale as their mirror does.
int Rounded(int value, int numerator, int denominator) {
  // The product is taken in long long so it cannot overflow int: 9 at 150 % gives 1350, plus 50,
  // over 100, so 14; -9 gives -14.
  long long scaled = (long long)value * numerator;
  long long half = denominator / 2;
  return int(scaled >= 0 ? (scaled + half) / denominator : -((-scaled + half) / denominator));
}

}  // namespace

int ValidDisplaySize(int percent) {
  return std::find(kDisplaySizes.begin(), kDisplaySizes.end(), percent) != kDisplaySizes.end()
             ? percent
             : kDefaultDisplaySize;
}

int DisplaySize() { return gDisplaySize; }

void SetDisplaySize(int percent) { gDisplaySize = ValidDisplaySize(percent); }

int ScaledPixels(int pixels) { return Rounded(pixels, gDisplaySize, 100); }

}  // namespace tessera

#include "frame/display_size.h"

#include <algorithm>

namespace tessera {
namespace {

int gDisplaySize = kDefaultDisplaySize;

}  // namespace

int ValidDisplaySize(int percent) {
  return std::find(kDisplaySizes.begin(), kDisplaySizes.end(), percent) != kDisplaySizes.end()
             ? percent
             : kDefaultDisplaySize;
}

int DisplaySize() { return gDisplaySize; }

void SetDisplaySize(int percent) { gDisplaySize = ValidDisplaySize(percent); }

int ScaledPixels(int pixels) {
  // Symmetric rounding, so that negative offsets scale as their mirror does.
  int scaled = pixels * gDisplaySize;
  return scaled >= 0 ? (scaled + 50) / 100 : -((-scaled + 50) / 100);
}

}  // namespace tessera

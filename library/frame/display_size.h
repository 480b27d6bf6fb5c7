// The display size: how large the windows draw, in percent of the sizes
// they were designed in (100, 125, 150 or 200). It scales the fonts the
// measured character units come from, so everything laid out in those units
// follows; what the windows place in pixels (pictures, header buttons, the
// transport's buttons) goes through ScaledPixels. The screen's device pixel
// ratio comes on top of it: pictures are rendered for it, so they stay sharp.
#pragma once

#include "model/definitions.h"  // kDisplaySizes

namespace tessera {

// One of kDisplaySizes; any other value gives the default.
int ValidDisplaySize(int percent);
int DisplaySize();
// Sets the size the next BuildFonts, layouts and picture loads use.
void SetDisplaySize(int percent);
// A length designed in pixels at the current size (rounded to the nearest pixel).
int ScaledPixels(int pixels);

}  // namespace tessera

// The display size: how large the windows draw, in percent of the sizes
// they were designed in (100, 125, 150 or 200). It sets the fonts' pixel
// sizes, so the character units measured on them follow (and texts keep
// fitting their columns); what the windows place in pixels (pictures,
// header buttons and labels, the transport's buttons, the track window's
// header band) is scaled by the same percentage. The screen's device pixel ratio comes on top of
// it: pictures are rendered for it, so they stay sharp.
#pragma once

#include "model/definitions.h"  // kDisplaySizes

namespace tessera {

// One of kDisplaySizes; any other value gives the default.
int ValidDisplaySize(int percent);
int DisplaySize();
// Sets the size the next BuildFonts uses.
void SetDisplaySize(int percent);
// A length designed in pixels at 100 %, at the display size (rounded to
// the nearest pixel; exactly `pixels` at 100 %). Fonts' pixel sizes too.
int ScaledPixels(int pixels);

}  // namespace tessera

// The track window's share of the window layout (TheWindowLayout().track):
// the 18 column flags, the splitter's place, the zoom step, the pattern snap
// and multitrack recording. The window reads them when it opens and when a
// layout file is loaded, and writes them back after every layout and
// command, so the layout saved at Quit always holds what the window shows.
#pragma once

#include <cstdint>

#include "files/layout_file.h"

namespace tessera {

struct TrackWindowSettings;

// The zoom step goes to `trackZoom` (the song's setting). The splitter is
// stored in pixels at display size 100 %, `displaySize` being the size in
// use; "natural" (and 0) give the columns' own width. With no column
// shown, "Info..." is.
void ReadTrackViewOptions(const TrackViewOptions& options, int displaySize,
                          TrackWindowSettings& settings, uint8_t& trackZoom);
// `charWidth` tells a splitter that cuts a column (stored as its place)
// from one at the columns' end (stored as natural).
void WriteTrackViewOptions(const TrackWindowSettings& settings, int trackZoom, int displaySize,
                           int charWidth, TrackViewOptions& options);

}  // namespace tessera

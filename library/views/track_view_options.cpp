/*
 * Converts between the track window's live settings and the plain record kept in the layout. Both
 * directions treat the stored splitter as pixels at display size 100 %, so a saved place can be
 * reopened at another size. Out-of-range values are clamped, replaced or ignored on the way.
 */
#include "views/track_view_options.h"

#include <algorithm>

#include "views/track_window.h"

namespace tessera {
namespace {

int Scaled(int pixels, int from, int to) {
  from = std::max(from, 1);
  // Adding half the divisor rounds to the nearest pixel: 333 at size 150 becomes (33300 + 75) /
  // 150 = 222 at size 100.
  return (pixels * to + from / 2) / from;
}

}  // namespace

void ReadTrackViewOptions(const TrackViewOptions& options, int displaySize,
                          TrackWindowSettings& settings, uint8_t& trackZoom) {
  bool any = false;
  for (size_t i = 0; i < settings.columns.size(); ++i) {
    settings.columns[i].shown = options.columnShown[i] ? 1 : 0;
    any = any || settings.columns[i].shown;
  }
  if (!any) settings.columns[kColumnInfo].shown = 1;
  // 0 is what layouts held before the window stored its splitter; read as
  // a place it would hide every column.
  settings.splitter =
      options.listWidth == kTrackListNatural || options.listWidth <= 0
          ? kSplitterNatural
          : int16_t(std::clamp(Scaled(options.listWidth, 100, displaySize), 0, 32767));
  if (options.zoom >= 1 && options.zoom <= kZoomFactorMax) trackZoom = options.zoom;
  uint8_t snap = options.options[kTrackOptionSnap];
  settings.patternSnap = int16_t(snap < kTrackSnapChoices ? snap : kDefaultTrackSnap);
  settings.multitrackRecording = options.options[kTrackOptionMultitrack] == 1;
}

void WriteTrackViewOptions(const TrackWindowSettings& settings, int trackZoom, int displaySize,
                           int charWidth, TrackViewOptions& options) {
  bool cut = false;
  for (size_t i = 0; i < settings.columns.size(); ++i) {
    const TrackColumn& c = settings.columns[i];
    options.columnShown[i] = c.shown ? 1 : 0;
    if (c.shown && c.pixelWidth < c.width * charWidth) cut = true;
  }
  // The place is stored only when it cuts a column; otherwise natural is stored. The lower bound
  // is 1 because 0 reads back as natural, and the upper bound keeps a real place from equalling
  // kTrackListNatural.
  options.listWidth = cut && settings.splitter != kSplitterNatural
                          ? int16_t(std::clamp(Scaled(settings.splitter, displaySize, 100), 1,
                                               int(kTrackListNatural) - 1))
                          : kTrackListNatural;
  options.zoom = uint8_t(std::clamp(trackZoom, 1, kZoomFactorMax));
  options.options[kTrackOptionSnap] =
      uint8_t(std::clamp<int>(settings.patternSnap, 0, kTrackSnapChoices - 1));
  options.options[kTrackOptionMultitrack] = settings.multitrackRecording ? 1 : 0;
}

}  // namespace tessera

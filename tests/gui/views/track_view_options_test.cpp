#include "views/track_view_options.h"

#include <gtest/gtest.h>

#include "views/track_window.h"

namespace tessera {
namespace {

// The splitter is kept at display size 100 %: what one size writes, any
// other reads at its own scale, and reading back what was written gives
// the same place again.
TEST(TrackViewOptions, TheSplitterIsStoredAtFullSizeAndReadAtTheSizeInUse) {
  const struct {
    int16_t listWidth;
    int displaySize;
    int16_t splitter;
  } cases[] = {
      {200, 100, 200},
      {200, 150, 300},
      {201, 150, 302},
      {200, 200, 400},
      {200, 125, 250},
      {0, 150, kSplitterNatural},  // what older layouts hold
      {kTrackListNatural, 150, kSplitterNatural},
      {-4, 100, kSplitterNatural},  // not a place: natural
  };
  for (const auto& c : cases) {
    TrackViewOptions options;
    options.listWidth = c.listWidth;
    TrackWindowSettings settings;
    uint8_t zoom = 0;
    ReadTrackViewOptions(options, c.displaySize, settings, zoom);
    EXPECT_EQ(settings.splitter, c.splitter) << c.listWidth << " at " << c.displaySize;
    if (c.splitter == kSplitterNatural || c.listWidth <= 0) continue;
    // The splitter cuts "Name", so it is written as a place.
    settings.columns[kColumnName].pixelWidth = 1;
    TrackViewOptions back;
    WriteTrackViewOptions(settings, 8, c.displaySize, 6, back);
    EXPECT_EQ(back.listWidth, c.listWidth) << c.listWidth << " at " << c.displaySize;
  }
}

TEST(TrackViewOptions, ColumnsZoomSnapAndMultitrackGoBothWays) {
  TrackViewOptions options;
  options.columnShown = {0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 1, 0, 0, 1, 0, 0, 1};
  options.zoom = 21;
  options.options = {1, 1};
  TrackWindowSettings settings;
  uint8_t zoom = 0;
  ReadTrackViewOptions(options, 100, settings, zoom);
  for (int i = 0; i < kTrackColumnCount; ++i)
    EXPECT_EQ(settings.columns[size_t(i)].shown, options.columnShown[size_t(i)]) << i;
  EXPECT_EQ(zoom, 21);
  EXPECT_EQ(settings.patternSnap, 1);
  EXPECT_TRUE(settings.multitrackRecording);
  // Laid out at full width, the splitter is at the columns' end: natural.
  for (TrackColumn& c : settings.columns) c.pixelWidth = int16_t(c.width * 6);
  settings.splitter = 123;
  TrackViewOptions back;
  WriteTrackViewOptions(settings, zoom, 100, 6, back);
  EXPECT_EQ(back, options);

  // With no column shown, "Info..." is, as the column dialog does.
  options.columnShown.fill(0);
  ReadTrackViewOptions(options, 100, settings, zoom);
  for (int i = 0; i < kTrackColumnCount; ++i)
    EXPECT_EQ(settings.columns[size_t(i)].shown, i == kColumnInfo) << i;
  // Values no layout file can hold after its checks still do no harm.
  options.zoom = 0;
  options.options = {9, 3};
  zoom = 5;
  ReadTrackViewOptions(options, 100, settings, zoom);
  EXPECT_EQ(zoom, 5);
  EXPECT_EQ(settings.patternSnap, kDefaultTrackSnap);
  EXPECT_FALSE(settings.multitrackRecording);
}

}  // namespace
}  // namespace tessera

/*
 * Checks the table of window descriptors, which is shared by the whole process, and the layout
 * computed from it. LayoutControls turns character-based control records into pixel records, and
 * ComputeStartupLayout derives each window's first rectangle from the system metrics and font
 * sizes. The fixture resets the table on both sides of a test, because tests write straight into
 * descriptors.
 */
#include "frame/window_descriptor.h"

#include <gtest/gtest.h>

namespace tessera {
namespace {

class WindowDescriptorTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetDescriptors(); }
  void TearDown() override { ResetDescriptors(); }
};

TEST_F(WindowDescriptorTest, EveryTypeHasItsNameAndStartsClosed) {
  // Listed in the order of the window type numbers, which index this array.
  const char* names[kWindowTypeCount] = {
      "Track", "Piano Roll", "Event",     "Mixer",   "Drum",       "Notepad", "Conductor",
      "Score", "Transport",  "Fast Menu", "Editors", "Working...", "Count In"};
  for (int type = 0; type < kWindowTypeCount; ++type) {
    EXPECT_STREQ(Descriptor(type).name, names[type]);
    EXPECT_EQ(Descriptor(type).open, 0);
    EXPECT_FALSE(HasStoredPlace(type));
  }
  EXPECT_EQ(Descriptor(kTransportWindow).caption, 0);
  EXPECT_EQ(Descriptor(kTrackWindow).caption, 1);
}

TEST_F(WindowDescriptorTest, TheFourEventEditorsNeedAPattern) {
  for (int type = 0; type < kWindowTypeCount; ++type) {
    bool needs = type == kPianoRollWindow || type == kEventWindow || type == kDrumWindow ||
                 type == kScoreWindow;
    EXPECT_EQ(NeedsPattern(type), needs) << type;
    // The editor windows are the types numbered below 8, Track to Score, so inserting a type among
    // them shifts this boundary.
    EXPECT_EQ(IsEditorWindowType(type), type < 8) << type;
  }
}

TEST_F(WindowDescriptorTest, LayoutUnitsAreCharactersAndNegativeValuesPixels) {
  // A positive value is multiplied by the character size, 3 * 6 = 18, and a negative one is a
  // pixel count with its sign dropped. Products are capped at the 16-bit maximum: 30000 * 6 gives
  // 32767.
  EXPECT_EQ(LayoutUnitToPixels(3, 6), 18);
  EXPECT_EQ(LayoutUnitToPixels(0, 6), 0);
  EXPECT_EQ(LayoutUnitToPixels(-7, 6), 7);
  EXPECT_EQ(LayoutUnitToPixels(30000, 6), 32767);

  WindowDescriptor& d = Descriptor(kMixerWindow);
  // With 6 by 13 characters the text becomes x 2 * 6 = 12, y 13, width 5 * 6 = 30 and height 13.
  // The box mixes both forms: x -4 is 4 pixels, while y 3 is 3 * 13 = 39. The menu button and the
  // column heading are taken as pixels, so y -1 stays negative instead of turning into 1.
  d.controls = {
      {kControlText, nullptr, "Vol", 2, 1, 5, 1},
      {kControlBox, nullptr, nullptr, -4, 3, -20, -2},
      {kControlMenuButton, nullptr, nullptr, 0, -1, 20, 18},
      {kControlColumnHeading, nullptr, "Name", 10, 16, 40, 13},
      {kControlLine, nullptr, nullptr, 1, 1, 4, 2},
  };
  LayoutControls(d, {6, 13});
  ASSERT_EQ(d.laidOut.size(), 5u);
  // Reads d by reference, so the same lambda sees the result of the second layout too.
  auto rect = [&](size_t i) {
    const ControlRecord& c = d.laidOut[i];
    return std::vector<int>{c.x, c.y, c.width, c.height};
  };
  EXPECT_EQ(rect(0), (std::vector<int>{12, 13, 30, 13}));
  EXPECT_EQ(rect(1), (std::vector<int>{4, 39, 20, 2}));
  EXPECT_EQ(rect(2), (std::vector<int>{0, -1, 20, 18}));  // header buttons carry pixels
  EXPECT_EQ(rect(3), (std::vector<int>{10, 16, 40, 13}));
  EXPECT_EQ(rect(4), (std::vector<int>{6, 13, 24, 26}));  // a line's end point scales as its start
  // Laying out again (a font change) starts from the character units.
  LayoutControls(d, {7, 14});
  // The source records stay untouched, so sizes do not compound: x is 2 * 7 = 14, not the earlier
  // 12 scaled again.
  EXPECT_EQ(rect(0), (std::vector<int>{14, 14, 35, 14}));
  d.controls.clear();
  d.laidOut.clear();
}

TEST_F(WindowDescriptorTest, HeaderButtonsDrawTheirKindsBitmap) {
  EXPECT_STREQ(HeaderButtonBitmap(kControlMenuButton, nullptr), "MENU_BM");
  EXPECT_STREQ(HeaderButtonBitmap(kControlZoomOutButton, nullptr), "ZOOMOUT_BM");
  EXPECT_STREQ(HeaderButtonBitmap(kControlKeyZoomInButton, nullptr), "KEYVZOOMIN_BM");
  // This kind takes its bitmap from the name in the control record.
  EXPECT_STREQ(HeaderButtonBitmap(kControlRtzButton, "RTZ"), "RTZ");
  for (int kind : {3, 10, 16, 47, 48, 68, 71}) EXPECT_TRUE(IsHeaderButtonKind(kind)) << kind;
  // These kinds sit right beside accepted ones, such as 9 and 17 around 10 and 16, and pin the
  // edges of the ranges.
  for (int kind : {2, 4, 9, 17, 67, 72}) EXPECT_FALSE(IsHeaderButtonKind(kind)) << kind;
}

SystemMetrics Metrics(int clientWidth, int clientHeight) {
  SystemMetrics s;
  s.screenWidth = 1280;
  s.screenHeight = 1024;
  s.clientWidth = clientWidth;
  s.clientHeight = clientHeight;
  s.captionHeight = 20;
  s.frameWidth = s.frameHeight = 4;
  s.scrollBarWidth = s.scrollBarHeight = 16;
  return s;
}

TEST_F(WindowDescriptorTest, StartUpLayoutPlacesTheTransportRowAndTheEditors) {
  std::array<CharMetrics, kFontCount> fonts{};
  fonts.fill({5, 11});
  ComputeStartupLayout(Metrics(1280, 900), fonts);
  // The transport window is 99 characters wide less one pixel, 494, plus 2, which makes 496. Its
  // height of 67 + 2 = 69 sets the top of the windows below.
  EXPECT_EQ(DescriptorRect(kTransportWindow), (Rect16{0, 0, 99 * 5 - 1 + 2, 67 + 2}));
  // Begins 2 pixels right of the transport window. 133 by 67 is the editors bar's client size for
  // 32-pixel buttons, with 2 added each way.
  EXPECT_EQ(DescriptorRect(kEditorsWindow), (Rect16{496 + 2, 0, 133 + 2, 67 + 2}));
  EXPECT_EQ(TransportRowBottom(), 69);
  // The height adds up to 247, of which 17 * 11 = 187 are text rows.
  EXPECT_EQ(DescriptorRect(kTrackWindow), (Rect16{0, 69, 1280, 8 + 20 + 16 + 17 * 11 + 16}));
  // The lower editors are 378 high and rest on the client's bottom edge, so y is 522. The notepad
  // takes the right half of the same strip.
  EXPECT_EQ(DescriptorRect(kPianoRollWindow), (Rect16{0, 900 - 378, 1280, 378}));
  for (int type : {kDrumWindow, kConductorWindow, kScoreWindow, kMixerWindow})
    EXPECT_EQ(DescriptorRect(type), DescriptorRect(kPianoRollWindow)) << type;
  EXPECT_EQ(DescriptorRect(kEventWindow), (Rect16{0, 69, 1280, 900 - 69}));
  EXPECT_EQ(DescriptorRect(kNotepadWindow), (Rect16{640, 522, 640, 378}));
  EXPECT_EQ(DescriptorRect(kCountInWindow), (Rect16{496, 0, 27, 11 + 20 + 2}));
  Rect16 working = DescriptorRect(kWorkingWindow);
  EXPECT_EQ(working.width, 252);
  EXPECT_EQ(working.x, (1280 - 252) / 2);
}

TEST_F(WindowDescriptorTest, ALowClientKeepsTheLowerEditorsBelowTheTransportRow) {
  std::array<CharMetrics, kFontCount> fonts{};
  fonts.fill({5, 11});
  ComputeStartupLayout(Metrics(800, 300), fonts);
  // 300 - 378 would put the top above the client, so the window starts at 69 and keeps the
  // remaining 300 - 69 = 231. The track window's 247 is cut to the same height.
  EXPECT_EQ(DescriptorRect(kPianoRollWindow), (Rect16{0, 69, 800, 231}));
  EXPECT_EQ(DescriptorRect(kTrackWindow).height, 231);
}

TEST_F(WindowDescriptorTest, TheMixerTakesItsOwnWidthPlus39) {
  // Must be set before the layout runs, which then uses 400 + 39 = 439 in place of the client
  // width.
  Descriptor(kMixerWindow).naturalWidth = 400;
  std::array<CharMetrics, kFontCount> fonts{};
  fonts.fill({5, 11});
  ComputeStartupLayout(Metrics(1280, 900), fonts);
  EXPECT_EQ(DescriptorRect(kMixerWindow).width, 439);
  Descriptor(kMixerWindow).naturalWidth = 0;
}

TEST(WindowTitleTest, JoinsTheWindowAndFileNames) {
  EXPECT_EQ(WindowTitle("Track", "SONG.SNG"), "Track - SONG.SNG");
  EXPECT_EQ(WindowTitle("Notepad", ""), "Notepad - (Untitled)");
}

}  // namespace
}  // namespace tessera

#include "shell/window_layout.h"

#include <gtest/gtest.h>

#include <QMdiSubWindow>

#include "frame/child_view.h"
#include "gui/gui_fixture.h"
#include "shell/window_manager.h"

namespace tessera {
namespace {

TEST(LayoutPlacesTest, EachBlockNamesItsWindow) {
  const std::pair<LayoutWindow, int> cases[] = {
      {LayoutWindow::Track, kTrackWindow},         {LayoutWindow::PianoRoll, kPianoRollWindow},
      {LayoutWindow::EventList, kEventWindow},     {LayoutWindow::Score, kScoreWindow},
      {LayoutWindow::Drum, kDrumWindow},           {LayoutWindow::Conductor, kConductorWindow},
      {LayoutWindow::Notepad, kNotepadWindow},     {LayoutWindow::Mixer, kMixerWindow},
      {LayoutWindow::Transport, kTransportWindow}, {LayoutWindow::FastMenu, kFastMenuWindow},
      {LayoutWindow::EditorsBar, kEditorsWindow},
  };
  for (auto [window, type] : cases) EXPECT_EQ(WindowTypeOfLayout(window), type);
}

TEST(LayoutPlacesTest, StoredRectanglesReachTheDescriptorsInsideTheClient) {
  ResetDescriptors();
  StoreDescriptorRect(kDrumWindow, {1, 2, 3, 4});
  WindowLayout layout;
  layout.Placement(LayoutWindow::PianoRoll) = {30, 300, 700, 200, 0, 0, 0, 0, 0, 0};
  layout.Placement(LayoutWindow::Mixer) = {3000, 2000, 300, 200, 0,
                                           0,    1,    0,   0,   0};  // saved on a larger screen
  layout.Placement(LayoutWindow::Score) = {-500, -20, 300, 200, 0, 0, 1, 0, 0, 0};
  layout.Placement(LayoutWindow::Drum) = {10, 10, 0, 0, 0, 0, 1, 0, 0, 0};  // nothing stored
  StoreLayoutPlaces(layout, 1000, 700);
  EXPECT_EQ(DescriptorRect(kPianoRollWindow), (Rect16{30, 300, 700, 200}));
  EXPECT_EQ(Descriptor(kPianoRollWindow).caption, 0);
  EXPECT_EQ(DescriptorRect(kMixerWindow), (Rect16{960, 680, 300, 200}));
  EXPECT_EQ(DescriptorRect(kScoreWindow), (Rect16{-260, 0, 300, 200}));
  EXPECT_EQ(DescriptorRect(kDrumWindow), (Rect16{1, 2, 3, 4}));
  ResetDescriptors();
}

using LayoutWindowsTest = test::ShellTest;

TEST_F(LayoutWindowsTest, GatheringRecordsOpenWindowsStatesAndClosedOnesPlainly) {
  RegisterViewFactory(kMixerWindow, [] { return new ChildView(kMixerWindow); });
  ASSERT_EQ(OpenWindow(kMixerWindow), OpenResult::Opened);
  OpenView(kMixerWindow)->SubWindow()->showMinimized();
  OpenView(kTrackWindow)->SetScrollPosition(Qt::Vertical, 7);
  StoreDescriptorRect(kPianoRollWindow, {5, 6, 300, 200});
  WindowLayout layout;
  GatherWindowLayout(layout);
  const WindowPlacement& mixer = layout.Placement(LayoutWindow::Mixer);
  EXPECT_EQ(mixer.open, 1);
  EXPECT_EQ(mixer.minimised, 1);
  const WindowPlacement& track = layout.Placement(LayoutWindow::Track);
  EXPECT_EQ(track.open, 1);
  EXPECT_EQ(track.vScroll, 7);
  EXPECT_EQ(track.top, TransportRowBottom());
  const WindowPlacement& piano = layout.Placement(LayoutWindow::PianoRoll);
  EXPECT_EQ(piano.open, 0);
  EXPECT_EQ((std::vector<int>{piano.left, piano.top, piano.width, piano.height}),
            (std::vector<int>{5, 6, 300, 200}));
  EXPECT_EQ(piano.titleBar, 1);
  EXPECT_EQ(layout.Placement(LayoutWindow::EditorsBar).open, 1);
}

TEST_F(LayoutWindowsTest, ALayoutOpensTheMixerAndShowsWindowsAsStored) {
  RegisterViewFactory(kMixerWindow, [] { return new ChildView(kMixerWindow); });
  WindowLayout layout;
  GatherWindowLayout(layout);
  layout.Placement(LayoutWindow::Mixer) = {40, 150, 300, 200, 0, 1, 1, 1, 0, 0};
  layout.Placement(LayoutWindow::PianoRoll) = {5, 6, 300, 200, 0,
                                               0, 1, 1,   0,   0};  // needs a pattern: stays closed
  layout.Placement(LayoutWindow::Track).titleBar = 0;
  ApplyWindowLayout(layout);
  test::ProcessQueuedEvents();
  ASSERT_NE(OpenView(kMixerWindow), nullptr);
  EXPECT_TRUE(OpenView(kMixerWindow)->SubWindow()->isMaximized());
  EXPECT_EQ(Descriptor(kPianoRollWindow).open, 0);
  EXPECT_EQ(DescriptorRect(kPianoRollWindow), (Rect16{5, 6, 300, 200}));
  EXPECT_TRUE(OpenView(kTrackWindow)->SubWindow()->windowFlags().testFlag(Qt::FramelessWindowHint));
}

}  // namespace
}  // namespace tessera

/*
 * Exercises the common child window inside the running shell: closing, scrolling, the title bar
 * toggle, painting from a control table, and giving up on a pattern too large to show. Tests that
 * need a window other than the track window first register the plain framework child for it, then
 * open it by type. Window changes can arrive through queued events, so these are processed before
 * results are read.
 */
#include "frame/child_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>

#include "frame/shell_state.h"
#include "gui/child_window_rig.h"
#include "gui/gui_fixture.h"
#include "model/memory.h"
#include "model/message_ids.h"
#include "model/patterns.h"
#include "model/tracks.h"
#include "shell/window_manager.h"
#include "support/event_bytes.h"
#include "support/test_support.h"

namespace tessera {
namespace {

using test::ShellTest;

using test::AddPattern;
using test::OpenTypes;
using test::UseFrameworkChildFor;

using ChildViewTest = ShellTest;

TEST_F(ChildViewTest, TheTrackWindowRefusesToCloseWithMessage43) {
  test::MessageRecorder recorder;
  OpenView(kTrackWindow)->SubWindow()->close();
  test::ProcessQueuedEvents();
  EXPECT_EQ(recorder.Ids(), std::vector<int>{msg::kRetainingTrackWindow});
  EXPECT_EQ(recorder.reports[0].icon, MessageIcon::Error);
  EXPECT_EQ(OpenTypes(), std::vector<int>{kTrackWindow});
}

TEST_F(ChildViewTest, ScrollBarsFollowTheScrollModel) {
  ChildView* track = OpenView(kTrackWindow);
  track->SetScrollBar(Qt::Horizontal, 10, 50);
  QScrollBar* bar = track->ScrollBarWidget(Qt::Horizontal);
  ASSERT_NE(bar, nullptr);
  // A page of 10 in a range of 50 leaves 50 - 10 = 40 as the last position.
  EXPECT_EQ(bar->maximum(), 40);
  EXPECT_EQ(bar->pageStep(), 10);
  track->Scroll(Qt::Horizontal, kScrollPageDown);
  EXPECT_EQ(bar->value(), 10);
  track->Scroll(Qt::Horizontal, kScrollThumbTrack, 33);
  // Dragging to 33 does not yet move the position; it stays at the 10 reached by the page down.
  EXPECT_EQ(track->ScrollState(Qt::Horizontal).position, 10);
  track->Scroll(Qt::Horizontal, kScrollEnd);
  // Here kScrollEnd ends the drag and commits its 33; it does not jump to the maximum of 40.
  EXPECT_EQ(bar->value(), 33);
  EXPECT_LT(track->ClientArea().bottom(), track->rect().bottom());
}

TEST_F(ChildViewTest, TheCaptionToggleKeepsTheCornerAndTheViewsSize) {
  UseFrameworkChildFor({kMixerWindow});
  ASSERT_EQ(OpenWindow(kMixerWindow), OpenResult::Opened);
  ChildView* view = OpenView(kMixerWindow);
  QMdiSubWindow* sub = view->SubWindow();
  sub->setGeometry(30, 100, 400, 250);
  test::ProcessQueuedEvents();
  // The view's size, not the outer window's, must survive the toggle. Without a title bar the two
  // are equal; with it the outer window is taller.
  QSize inner = view->size();
  view->SetCaptionShown(false);
  test::ProcessQueuedEvents();
  EXPECT_EQ(Descriptor(kMixerWindow).caption, 0);
  EXPECT_EQ(sub->pos(), QPoint(30, 100));
  EXPECT_EQ(view->size(), inner);
  EXPECT_EQ(sub->size(), inner);
  view->SetCaptionShown(true);
  test::ProcessQueuedEvents();
  EXPECT_EQ(Descriptor(kMixerWindow).caption, 1);
  EXPECT_EQ(sub->pos(), QPoint(30, 100));
  EXPECT_EQ(view->size(), inner);
  EXPECT_GT(sub->height(), inner.height());
  // A window closed without its title bar opens without it.
  view->SetCaptionShown(false);
  sub->close();
  test::ProcessQueuedEvents();
  ASSERT_EQ(OpenWindow(kMixerWindow), OpenResult::Opened);
  EXPECT_TRUE(OpenView(kMixerWindow)->SubWindow()->windowFlags().testFlag(Qt::FramelessWindowHint));
}

TEST_F(ChildViewTest, TheCommonPaintDrawsTheControlTableOnTheBackground) {
  WindowDescriptor& d = Descriptor(kMixerWindow);
  // Negated coordinates come out as pixels: the line from (-0, -50) to (-60, -50) is drawn across
  // pixel (30, 50), which is checked below.
  d.controls = {
      {kControlBox, nullptr, nullptr, -10, -10, -20, -20, 20, 18, 0xCC0020, 0, 0, kBlackBrush},
      {kControlMenuButton, nullptr, nullptr, 40, 0, 20, 18},
      {kControlLine, nullptr, nullptr, -0, -50, -60, -50},
  };
  UseFrameworkChildFor({kMixerWindow});
  ASSERT_EQ(OpenWindow(kMixerWindow), OpenResult::Opened);
  ChildView* view = OpenView(kMixerWindow);
  view->resize(200, 100);
  QImage image(view->size(), QImage::Format_RGB32);
  // Red occurs nowhere in the expected picture, so a white pixel proves that the view painted its
  // background.
  image.fill(Qt::red);
  view->render(&image);
  EXPECT_EQ(image.pixelColor(15, 15), QColor(Qt::black));   // inside the black box
  EXPECT_EQ(image.pixelColor(150, 80), QColor(Qt::white));  // background
  EXPECT_EQ(image.pixelColor(30, 50), QColor(Qt::black));   // on the line
  EXPECT_NE(image.pixelColor(45, 9), QColor(Qt::white));    // the MENU_BM picture
  // The descriptor belongs to the shell and not to this view, so the test removes its own
  // controls.
  d.controls.clear();
}

TEST_F(ChildViewTest, APatternTooLargeToShowWithoutUndoIsClosedUnchanged) {
  UseFrameworkChildFor({kPianoRollWindow});
  Song& song = TheSong();
  int16_t a = AddPattern(0, 0);
  // Kept to compare at the end: while the editor is open the pattern's events point into the
  // shared edit buffer, and closing must give the pattern its own block back.
  uint8_t* own = song.patterns[size_t(a)].events;
  SelectPattern(song, a);
  ASSERT_EQ(OpenWindow(kPianoRollWindow), OpenResult::Opened);
  ASSERT_EQ(song.patterns[size_t(a)].events, song.edit.buffer.get());
  test::MessageRecorder recorder;
  song.edit.tooLarge = true;  // as a builder that ran out of index entries leaves it
  // Repaint runs the paint at once, and this is where the flag is noticed; the closing itself may
  // wait for queued events.
  OpenView(kPianoRollWindow)->repaint();
  test::ProcessQueuedEvents();
  EXPECT_EQ(recorder.Ids(), std::vector<int>{msg::kPatternTooLarge});
  EXPECT_FALSE(song.edit.tooLarge);
  EXPECT_EQ(Descriptor(kPianoRollWindow).open, 0);
  EXPECT_EQ(song.selection.openPattern, -1);
  EXPECT_EQ(song.patterns[size_t(a)].events, own);
}

}  // namespace
}  // namespace tessera

/*
 * Checks the bar of buttons that opens the editor windows. The first test compares its place,
 * parent, button positions and enabled states with the layout functions; the second clicks real
 * buttons and watches the window manager's state.
 */
#include "shell/editors_bar.h"

#include <gtest/gtest.h>

#include <QMdiSubWindow>
#include <QTest>

#include "gui/gui_fixture.h"

namespace tessera {
namespace {

using EditorsBarTest = test::ShellTest;

// Looks the bar up by its type number among the frame's child views, and gives null when there is
// none, so callers check before use.
EditorsBar* Bar() {
  for (ChildView* view : Frame()->findChildren<ChildView*>())
    if (view->Type() == kEditorsWindow) return static_cast<EditorsBar*>(view);
  return nullptr;
}

TEST_F(EditorsBarTest, SitsRightOfTheTransportWithItsEightButtons) {
  EditorsBar* bar = Bar();
  ASSERT_NE(bar, nullptr);
  Rect16 place = DescriptorRect(kEditorsWindow);
  EXPECT_EQ(bar->geometry(), QRect(place.x, place.y, place.width, place.height));
  EXPECT_EQ(bar->parentWidget(), frame().ClientViewport());
  for (int i = 0; i < kEditorsBarButtons; ++i) {
    Rect16 r = EditorsBarButtonRect(i, 32, 32);
    // A button sits one pixel inside its cell at the left and top, and stays 32 by 32.
    EXPECT_EQ(bar->Button(i)->geometry(), QRect(r.x + 1, r.y + 1, 32, 32)) << i;
    // Only the editors that are built can be opened.
    int type = EditorsBarButtonAt(i).windowType;
    EXPECT_EQ(bar->Button(i)->isEnabled(), type == kTrackWindow || type == kNotepadWindow ||
                                               type == kMixerWindow || type == kPianoRollWindow ||
                                               type == kDrumWindow || type == kEventWindow ||
                                               type == kConductorWindow || type == kScoreWindow)
        << i;
  }
}

TEST_F(EditorsBarTest, AClickOpensTheWindowOrBringsBackAnOpenOne) {
  // A plain ChildView stands in for the mixer, so only the opening is tested.
  RegisterViewFactory(kMixerWindow, [] { return new ChildView(kMixerWindow); });
  EditorsBar* bar = Bar();
  bar->RefreshButtons();
  EditorsBarButton* mixer = bar->Button(7);
  ASSERT_TRUE(mixer->isEnabled());
  QTest::mouseClick(mixer, Qt::LeftButton);
  ASSERT_EQ(Descriptor(kMixerWindow).open, 1);
  QMdiSubWindow* track = OpenView(kTrackWindow)->SubWindow();
  // A minimised window is still open, so this click has to restore and activate it.
  track->showMinimized();
  QTest::mouseClick(bar->Button(0), Qt::LeftButton);
  EXPECT_FALSE(track->isMinimized());
  EXPECT_EQ(ActiveWindowType(), kTrackWindow);
}

}  // namespace
}  // namespace tessera

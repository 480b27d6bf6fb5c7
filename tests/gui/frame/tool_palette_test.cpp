/*
 * Checks where the tool palette opens over a child view and when it refuses to open. The requested
 * point is shifted so that the first tool lies under the pointer, then kept inside the view. Open
 * returns null when the window type has no tools, during painting or while the busy window is up.
 */
#include "frame/tool_palette.h"

#include <gtest/gtest.h>

#include "frame/busy_window.h"
#include "frame/child_view.h"
#include "frame/frame_services.h"
#include "frame/shell_state.h"
#include "gui/gui_fixture.h"

namespace tessera {
namespace {

using ToolPaletteWidgetTest = test::ShellTest;

TEST_F(ToolPaletteWidgetTest, OpensAtThePointerInsideTheView) {
  ChildView* track = OpenView(kTrackWindow);
  ToolPalette* palette = ToolPalette::Open(track, kTrackWindow, QPoint(200, 100), 2);
  ASSERT_NE(palette, nullptr);
  // The box starts 17 pixels up and left of the pointer: 200 - 17 = 183 and 100 - 17 = 83.
  EXPECT_EQ(palette->BoxRect(), QRect(183, 83, 110, 75));
  EXPECT_EQ(palette->CurrentTool(), 2);
  EXPECT_EQ(palette->parentWidget(), track);
  palette->Close();
  // Lets anything queued by Close run before the next palette opens on the same view.
  test::ProcessQueuedEvents();
  // Near the view's corner the box moves in, so that every tool can be reached.
  palette = ToolPalette::Open(track, kTrackWindow, QPoint(5, 5), 0);
  ASSERT_NE(palette, nullptr);
  // 5 - 17 would be -12, so both coordinates are held at 0.
  EXPECT_EQ(palette->BoxRect().topLeft(), QPoint(0, 0));
  palette->Close();
}

TEST_F(ToolPaletteWidgetTest, DoesNotOpenWhileBusyPaintingOrWithoutTools) {
  ChildView* track = OpenView(kTrackWindow);
  EXPECT_EQ(ToolPalette::Open(track, kMixerWindow, QPoint(50, 50), 0), nullptr);
  Shell().painting = true;
  EXPECT_EQ(ToolPalette::Open(track, kTrackWindow, QPoint(50, 50), 0), nullptr);
  // Cleared before the busy window opens, so that each refusal has a single cause.
  Shell().painting = false;
  Shell().minimumBusyMs = 0;
  OpenBusyWindow("Working...");
  EXPECT_EQ(ToolPalette::Open(track, kTrackWindow, QPoint(50, 50), 0), nullptr);
  CloseBusyWindow();
  // The same arguments now succeed, which shows that the two refusals above came from the state
  // and not from the position.
  ToolPalette* palette = ToolPalette::Open(track, kTrackWindow, QPoint(50, 50), 0);
  EXPECT_NE(palette, nullptr);
  if (palette) palette->Close();
}

}  // namespace
}  // namespace tessera

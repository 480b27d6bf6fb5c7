// The Edit menu's clipboard keys reach the event list and the conductor
// window when they are the active window, on the clipboard the track window
// shares.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMdiSubWindow>
#include <QTest>
#include <vector>

#include "engine/play_state.h"
#include "engine/scheduler.h"
#include "frame/engine_link.h"
#include "frame/frame_services.h"
#include "frame/shell_state.h"
#include "gui/gui_fixture.h"
#include "model/conductor.h"
#include "model/patterns.h"
#include "model/tracks.h"
#include "shell/commands.h"
#include "shell/edit_commands.h"
#include "shell/main_frame.h"
#include "shell/window_manager.h"
#include "support/event_bytes.h"
#include "support/test_support.h"
#include "views/conductor_window.h"
#include "views/event_list_window.h"

namespace tessera {
namespace {

using test::Bytes;
using test::Cat;
using test::NoteEvent;

// Runs the clipboard commands through the real frame, menu and focus. Key sends keystrokes as a
// user would, Enabled reads the greying, and OpenList builds a pattern and shows it in the event
// list.
class EditorClipboardTest : public test::ShellTest {
 protected:
  void SetUp() override {
    // The base class comes first: it starts the application whose frame is then shown.
    ShellTest::SetUp();
    ShowActiveFrame();
  }
  void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // Qt reports a focus widget only for the active window, so the frame is activated before
    // asking. If nothing has the focus, the frame itself takes the key.
    QApplication::setActiveWindow(&frame());
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &frame();
    QTest::keyClick(target, key, modifiers);
  }
  bool Enabled(int command) {
    // The greying is recomputed first, since the active window or the selection may have changed
    // since the last refresh.
    RefreshMenuGreying();
    return frame().MenuAction(command)->isEnabled();
  }
  EventListPanel* OpenList(const Bytes& events, int32_t start) {
    Song& song = TheSong();
    SetRecordTrack(song, 0);
    // The end event closes the data, and the block is requested at exactly this total size, so the
    // copy below fills it without running over. The pattern spans 768 ticks from start.
    Bytes all = Cat({events, test::End(0)});
    int16_t created = -1;
    uint8_t* block = NewPattern(song, uint32_t(all.size()), start, start + 768, false, &created);
    if (!block) return nullptr;
    std::copy(all.begin(), all.end(), block);
    // The event window opens the selected pattern, so the new one must be the only one selected.
    // Null is returned if the pattern, the window or the view cannot be had.
    ClearPatternSelection(song);
    SelectPattern(song, created);
    if (OpenWindow(kEventWindow) != OpenResult::Opened) return nullptr;
    auto* view = qobject_cast<EventListWindow*>(OpenView(kEventWindow));
    if (!view) return nullptr;
    view->SubWindow()->resize(560, 420);
    // The clipboard keys go to the focused widget, so the panel has to hold the focus before a
    // test sends one.
    view->Panel()->setFocus();
    test::ProcessQueuedEvents();
    return view->Panel();
  }
};

TEST_F(EditorClipboardTest, EventListTakesTheClipboardKeys) {
  EventListPanel* list = OpenList(Cat({NoteEvent(0, 0x90, 60), NoteEvent(50, 0x90, 64)}), 768);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(ActiveWindowType(), kEventWindow);
  for (int command : {kCmdCopy, kCmdCut, kCmdPaste, kCmdClear, kCmdSelectAll})
    EXPECT_TRUE(Enabled(command)) << command;

  Key(Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(list->Selection().size(), 2u);
  Key(Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(TheClipboard().kind, editing::ClipKind::Events);
  EXPECT_EQ(TheClipboard().count, 2);
  ASSERT_EQ(list->Rows().size(), 2u);  // a copy changes nothing

  // Shift+Insert pastes at the song position.
  engine::SetSongPosition(*TheEngine(), 768 + 300);
  // The first copied event lands on the song position, 768 + 300 = 1068, and the second keeps its
  // distance of 50, giving 1118. The pasted pair becomes the selection, which the cut below
  // depends on.
  Key(Qt::Key_Insert, Qt::ShiftModifier);
  ASSERT_EQ(list->Rows().size(), 4u);
  EXPECT_EQ(list->Rows()[2].songTime, 768 + 300);
  EXPECT_EQ(list->Rows()[3].songTime, 768 + 350);
  EXPECT_EQ(list->Selection().size(), 2u);

  // Shift+Delete cuts the pasted pair; Undo brings it back.
  Key(Qt::Key_Delete, Qt::ShiftModifier);
  EXPECT_EQ(list->Rows().size(), 2u);
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(list->Rows().size(), 4u);
}

TEST_F(EditorClipboardTest, ClearInTheEventListSelectsTheEventBefore) {
  EventListPanel* list =
      OpenList(Cat({NoteEvent(0, 0x90, 60), NoteEvent(10, 0x90, 62), NoteEvent(20, 0x90, 64)}), 0);
  ASSERT_NE(list, nullptr);
  // Rows count from 0, so this selects the third and last event. Once it is cleared, row 1 is the
  // one before it.
  QTest::mouseClick(list, Qt::LeftButton, {}, list->CellCentre(2, editing::EventListColumn::Event));
  ASSERT_EQ(list->Selection().size(), 1u);
  frame().DispatchCommand(kCmdClear);
  ASSERT_EQ(list->Rows().size(), 2u);
  EXPECT_EQ(list->CurrentRow(), 1);
  ASSERT_EQ(list->Selection().size(), 1u);
  // The selection holds event offsets, not row numbers, so it is compared with the offset of the
  // row.
  EXPECT_EQ(list->Selection()[0], list->Rows()[1].offset);
  // The clipboard was not touched.
  EXPECT_TRUE(TheClipboard().IsEmpty());
}

TEST_F(EditorClipboardTest, ConductorWindowTakesTheClipboardKeys) {
  ConductorList& tempo = TheSong().conductor.tempo;
  // Every slot is first marked as unused and unselected, so the lane holds just the two points set
  // below, whatever a new song puts there.
  std::fill(tempo.times.begin(), tempo.times.end(), kConductorEnd);
  std::fill(tempo.selected.begin(), tempo.selected.end(), uint8_t(0));
  tempo.times[0] = 0;
  tempo.values[0] = 120;
  tempo.times[1] = 768;
  tempo.values[1] = 140;
  // The flags were written directly, so the index list derived from them has to be rebuilt before
  // the window uses it.
  RebuildSelectedIndices(tempo);
  ASSERT_EQ(OpenWindow(kConductorWindow), OpenResult::Opened);
  auto* view = qobject_cast<ConductorWindow*>(OpenView(kConductorWindow));
  ASSERT_NE(view, nullptr);
  view->SubWindow()->resize(800, 400);
  view->Panel()->setFocus();
  test::ProcessQueuedEvents();
  ASSERT_EQ(ActiveWindowType(), kConductorWindow);
  for (int command : {kCmdCopy, kCmdCut, kCmdPaste, kCmdClear, kCmdSelectAll})
    EXPECT_TRUE(Enabled(command)) << command;

  Key(Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(tempo.selectedIndices[0], 0);
  EXPECT_EQ(tempo.selectedIndices[1], 1);
  Key(Qt::Key_Insert, Qt::ControlModifier);
  EXPECT_EQ(TheClipboard().kind, editing::ClipKind::Tempo);
  EXPECT_EQ(TheClipboard().count, 2);

  // Pasted at the song position, keeping their distance.
  engine::SetSongPosition(*TheEngine(), 4 * 768);
  // The first point goes to 4 * 768 and the second, 768 later in the original, to 5 * 768. Each
  // keeps its tempo value.
  Key(Qt::Key_V, Qt::ControlModifier);
  ASSERT_EQ(ConductorCount(tempo), 4);
  EXPECT_EQ(tempo.times[2], 4 * 768);
  EXPECT_EQ(tempo.values[2], 120);
  EXPECT_EQ(tempo.times[3], 5 * 768);
  EXPECT_EQ(tempo.values[3], 140);

  // Delete clears the selection (never the whole lane); Ctrl+Z restores it.
  Key(Qt::Key_A, Qt::ControlModifier);
  // All four points are selected, yet one remains after the deletion. A single undo step brings
  // back the other three.
  Key(Qt::Key_Delete);
  EXPECT_EQ(ConductorCount(tempo), 1);
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(ConductorCount(tempo), 4);
}

}  // namespace
}  // namespace tessera

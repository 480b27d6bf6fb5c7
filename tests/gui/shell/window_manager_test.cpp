/*
 * Drives a live shell through opening, closing and arranging windows and checks that its records
 * stay in step with the song. Tests open windows by type number, then compare the list of open
 * types, the descriptor's open flag and, for event editors, the song's open pattern.
 * UseFrameworkChildFor comes before the first opening of the types it names. Closing goes through
 * the event queue, so the tests drain it before they look at the outcome.
 */
#include "shell/window_manager.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>

#include "frame/child_view.h"
#include "frame/shell_state.h"
#include "gui/child_window_rig.h"
#include "gui/gui_fixture.h"
#include "model/memory.h"
#include "model/message_ids.h"
#include "model/patterns.h"
#include "model/tracks.h"
#include "support/bracket_watch.h"
#include "support/event_bytes.h"
#include "support/test_support.h"

namespace tessera {
namespace {

using test::ShellTest;

using test::AddPattern;
using test::OpenTypes;
using test::UseFrameworkChildFor;

using WindowManagerTest = ShellTest;

// The test opens nothing itself: start-up in the fixture has to leave the track window as the one
// open editor, with the descriptor flag and the shell's window count both at 1.
TEST_F(WindowManagerTest, StartUpOpensTheTrackWindowBelowTheTransportRow) {
  ASSERT_EQ(OpenTypes(), std::vector<int>{kTrackWindow});
  ChildView* track = OpenView(kTrackWindow);
  EXPECT_EQ(track->windowTitle().toStdString(), "Track - (Untitled)");
  // Equality, not just "below": the window touches the transport row with neither a gap nor an
  // overlap.
  EXPECT_EQ(track->SubWindow()->geometry().top(), TransportRowBottom());
  EXPECT_EQ(Descriptor(kTrackWindow).open, 1);
  EXPECT_EQ(Shell().trackWindowCount, 1);
}

// One window is minimized and another is an event editor holding a pattern, so the command has to
// cope with an iconified window and with a pattern that must be put away first.
TEST_F(WindowManagerTest, CloseAllKeepsTheTrackWindowAndClosesTheOthers) {
  UseFrameworkChildFor({kMixerWindow, kNotepadWindow, kEventWindow});
  AddPattern(0, 0);
  ASSERT_EQ(OpenWindow(kMixerWindow), OpenResult::Opened);
  ASSERT_EQ(OpenWindow(kNotepadWindow), OpenResult::Opened);
  ASSERT_EQ(OpenWindow(kEventWindow), OpenResult::Opened);
  OpenView(kNotepadWindow)->SubWindow()->showMinimized();
  // Recording starts once the windows are open, so an empty report list speaks for the closing
  // alone.
  test::MessageRecorder recorder;
  frame().DispatchCommand(kCmdCloseAll);
  test::ProcessQueuedEvents();
  EXPECT_EQ(OpenTypes(), std::vector<int>{kTrackWindow});
  EXPECT_TRUE(recorder.reports.empty());
  for (int type : {kMixerWindow, kNotepadWindow, kEventWindow})
    EXPECT_EQ(Descriptor(type).open, 0) << type;
  EXPECT_EQ(TheSong().selection.openPattern, -1);
  EXPECT_EQ(ActiveWindowType(), kTrackWindow);
}

TEST_F(WindowManagerTest, WindowsWithoutAViewDoNotOpen) {
  // An empty factory counts as having no view: opening gives Unavailable and leaves the flag at 0.
  // AlreadyOpen is a separate result, for a type whose window exists.
  RegisterViewFactory(kScoreWindow, {});
  EXPECT_EQ(OpenWindow(kScoreWindow), OpenResult::Unavailable);
  EXPECT_EQ(Descriptor(kScoreWindow).open, 0);
  EXPECT_EQ(OpenWindow(kTrackWindow), OpenResult::AlreadyOpen);
}

// The earliest time wins, and on a tie the lower track number: 192 on track 1 beats 192 on track 2
// and 768 on track 0. The late pattern is both the first one added and on the lowest track, so
// neither of those orders alone would give the right answer.
TEST_F(WindowManagerTest, AnEventEditorOpensTheEarliestOfSeveralSelectedPatterns) {
  UseFrameworkChildFor({kPianoRollWindow});
  Song& song = TheSong();
  int16_t late = AddPattern(0, 768);
  int16_t lowerTrack = AddPattern(2, 192);
  int16_t upperTrack = AddPattern(1, 192);
  for (int16_t p : {late, lowerTrack, upperTrack}) SelectPattern(song, p);
  ASSERT_EQ(OpenWindow(kPianoRollWindow), OpenResult::Opened);
  EXPECT_EQ(song.selection.openPattern, upperTrack);
  EXPECT_EQ(song.selection.currentPattern, upperTrack);
  // Opening narrows the selection to the opened pattern. The list and the per-pattern flags record
  // the same thing twice and have to change together.
  EXPECT_EQ(ListLength(song.selection.selectedPatterns), 1);
  EXPECT_EQ(song.patterns[size_t(late)].selected, 0);
  EXPECT_EQ(song.patterns[size_t(lowerTrack)].selected, 0);
  // Titles count tracks from 1, so track index 1 reads "Track 2".
  EXPECT_EQ(OpenView(kPianoRollWindow)->windowTitle().toStdString(), "Piano Roll - Track 2");
}

TEST_F(WindowManagerTest, EventListOpensTheCurrentTracksFirstPatternOrSaysSelectAPattern) {
  UseFrameworkChildFor({kEventWindow});
  Song& song = TheSong();
  int16_t first = AddPattern(3, 0);
  AddPattern(3, 384);
  // With no pattern selected the current track decides: track 3 offers its pattern at 0 before the
  // one at 384, and track 5 has none, which leads to the message.
  ClearPatternSelection(song);
  SetCurrentTrack(song, 3);
  OpenFromEditorsBar(kEventWindow);
  EXPECT_EQ(song.selection.openPattern, first);
  // The window has to be gone before the second half, or its open flag would still be 1 at the
  // last check.
  OpenView(kEventWindow)->SubWindow()->close();
  test::ProcessQueuedEvents();

  ClearPatternSelection(song);
  SetCurrentTrack(song, 5);
  test::MessageRecorder recorder;
  OpenFromEditorsBar(kEventWindow);
  EXPECT_EQ(recorder.Ids(), std::vector<int>{msg::kSelectPattern});
  EXPECT_EQ(recorder.reports[0].icon, MessageIcon::Error);
  EXPECT_EQ(Descriptor(kEventWindow).open, 0);
}

// Event editors share the song's one edit buffer, so opening the second must first store the first
// one's pattern and close its window. Afterwards pattern a may not point into the buffer, which
// now serves pattern b.
TEST_F(WindowManagerTest, OpeningASecondEventEditorClosesTheFirstAndKeepsOnePatternOpen) {
  UseFrameworkChildFor({kPianoRollWindow, kEventWindow});
  Song& song = TheSong();
  int16_t a = AddPattern(0, 0);
  int16_t b = AddPattern(1, 0);
  SelectPattern(song, a);
  ASSERT_EQ(OpenWindow(kPianoRollWindow), OpenResult::Opened);
  ASSERT_EQ(song.selection.openPattern, a);
  ClearPatternSelection(song);
  SelectPattern(song, b);
  ASSERT_EQ(OpenWindow(kEventWindow), OpenResult::Opened);
  test::ProcessQueuedEvents();
  EXPECT_EQ(song.selection.openPattern, b);
  EXPECT_EQ(OpenTypes(), (std::vector<int>{kTrackWindow, kEventWindow}));
  EXPECT_EQ(Descriptor(kPianoRollWindow).open, 0);
  // The first pattern was written back to a block of its own.
  EXPECT_NE(song.patterns[size_t(a)].events, song.edit.buffer.get());
}

TEST_F(WindowManagerTest, AnEditorWhosePatternCannotBeStoredStaysOpen) {
  UseFrameworkChildFor({kPianoRollWindow});
  Song& song = TheSong();
  int16_t a = AddPattern(0, 0);
  SelectPattern(song, a);
  ASSERT_EQ(OpenWindow(kPianoRollWindow), OpenResult::Opened);
  {
    // With an allocation budget of 0 the pattern cannot get a block to be stored in. The braces
    // end the budget and the recorder before the second close, which then has the memory it needs.
    test::AllocBudget none(0);
    test::MessageRecorder recorder;
    OpenView(kPianoRollWindow)->SubWindow()->close();
    test::ProcessQueuedEvents();
    EXPECT_EQ(recorder.Ids(), std::vector<int>{msg::kRunningShortOfMemory});
  }
  // A refused close leaves both the window and the open pattern as they were, so the edits stay
  // reachable and the same close can be tried again.
  EXPECT_EQ(Descriptor(kPianoRollWindow).open, 1);
  EXPECT_EQ(song.selection.openPattern, a);
  OpenView(kPianoRollWindow)->SubWindow()->close();
  test::ProcessQueuedEvents();
  EXPECT_EQ(Descriptor(kPianoRollWindow).open, 0);
  EXPECT_EQ(song.selection.openPattern, -1);
}

TEST_F(WindowManagerTest, OpeningTheConductorSwitchesTheConductorMapOn) {
  UseFrameworkChildFor({kConductorWindow});
  // Switched off beforehand, so that a true value afterwards can come from the opening alone.
  TheSong().conductor.conductorOn = false;
  ASSERT_EQ(OpenWindow(kConductorWindow), OpenResult::Opened);
  EXPECT_TRUE(TheSong().conductor.conductorOn);
  EXPECT_TRUE(TheSong().conductor.conductorWindowOpen);
}

// The timer reads the switch at every tick: the window switches it inside
// the conductor bracket, as the transport's button does.
TEST_F(WindowManagerTest, OpeningTheConductorSwitchesItInsideTheConductorBracket) {
  UseFrameworkChildFor({kConductorWindow});
  Song& song = TheSong();
  song.conductor.conductorOn = false;
  test::BracketWatch watch(song, [&] { return int(song.conductor.conductorOn); });
  ASSERT_EQ(OpenWindow(kConductorWindow), OpenResult::Opened);
  // One element in each list means that one bracket ended during the opening. The switch already
  // read 1 at that moment with the lock still held; a write after the bracket would have been
  // sampled as 0.
  EXPECT_EQ(watch.atEnd, std::vector<int>{1});
  EXPECT_EQ(watch.lockedAtEnd, std::vector<bool>{true});
}

TEST_F(WindowManagerTest, AWindowClosedWhileMaximizedReopensAtItsLastNormalPlace) {
  UseFrameworkChildFor({kMixerWindow});
  ASSERT_EQ(OpenWindow(kMixerWindow), OpenResult::Opened);
  QMdiSubWindow* sub = OpenView(kMixerWindow)->SubWindow();
  QRect normal(40, 120, 300, 200);
  sub->setGeometry(normal);
  // The move is let through before maximizing, so that this rectangle is the last normal place the
  // window had.
  test::ProcessQueuedEvents();
  sub->showMaximized();
  test::ProcessQueuedEvents();
  sub->close();
  test::ProcessQueuedEvents();
  EXPECT_EQ(DescriptorRect(kMixerWindow), (Rect16{40, 120, 300, 200}));
  // The client keeps its maximized mode, as MDI does; restored, the window is back in its place.
  ASSERT_EQ(OpenWindow(kMixerWindow), OpenResult::Opened);
  QMdiSubWindow* again = OpenView(kMixerWindow)->SubWindow();
  again->showNormal();
  test::ProcessQueuedEvents();
  EXPECT_EQ(again->geometry(), normal);
}

TEST_F(WindowManagerTest, CtrlF6CyclesThroughTheEditorsInCreationOrder) {
  UseFrameworkChildFor({kMixerWindow, kNotepadWindow});
  ASSERT_EQ(OpenWindow(kMixerWindow), OpenResult::Opened);
  ASSERT_EQ(OpenWindow(kNotepadWindow), OpenResult::Opened);
  // Opening leaves another window in front, so the cycle is given a known start. Three steps from
  // the track window visit the mixer and the notepad and come back round.
  RestoreAndFocus(kTrackWindow);
  std::vector<int> visited;
  for (int step = 0; step < 3; ++step) {
    QKeyEvent key(QEvent::KeyPress, Qt::Key_F6, Qt::ControlModifier);
    // The active view is asked for again at each step, because the step before has changed it.
    // sendEvent returns after delivery, so the new active type can be read at once.
    QApplication::sendEvent(ActiveChildView(), &key);
    visited.push_back(ActiveWindowType());
  }
  EXPECT_EQ(visited, (std::vector<int>{kMixerWindow, kNotepadWindow, kTrackWindow}));
}

TEST_F(WindowManagerTest, CascadeAndTileLeaveTheEditorsBarWhereItIs) {
  UseFrameworkChildFor({kMixerWindow, kNotepadWindow});
  ASSERT_EQ(OpenWindow(kMixerWindow), OpenResult::Opened);
  ASSERT_EQ(OpenWindow(kNotepadWindow), OpenResult::Opened);
  QWidget* bar = nullptr;
  // The bar is a ChildView too but not among EditorViews(), which holds three views here, so it is
  // looked up among the frame's children.
  for (ChildView* view : frame().findChildren<ChildView*>())
    if (view->Type() == kEditorsWindow) bar = view;
  ASSERT_NE(bar, nullptr);
  QRect barPlace = bar->geometry();
  for (int command : {kCmdCascade, kCmdTile}) {
    frame().DispatchCommand(command);
    EXPECT_EQ(bar->geometry(), barPlace);
    for (ChildView* view : EditorViews())
      EXPECT_GE(view->SubWindow()->geometry().top(), TransportRowBottom()) << command;
  }
  // Tiling three windows stacks them, each as wide as the client.
  std::vector<ChildView*> views = EditorViews();
  ASSERT_EQ(views.size(), 3u);
  int width = frame().ClientViewport()->width();
  for (ChildView* view : views) EXPECT_EQ(view->SubWindow()->width(), width);
}

TEST_F(WindowManagerTest, PlainWindowsOpenInTheClientAtTheirPlace) {
  // Without a factory the opening gives a null pointer; once one is registered, the same call
  // yields the view.
  ClearViewFactories();
  EXPECT_EQ(OpenPlainWindow(kTransportWindow), nullptr);
  RegisterViewFactory(kTransportWindow, [] { return new ChildView(kTransportWindow); });
  ChildView* transport = OpenPlainWindow(kTransportWindow);
  ASSERT_NE(transport, nullptr);
  EXPECT_EQ(transport->parentWidget(), frame().ClientViewport());
  Rect16 r = DescriptorRect(kTransportWindow);
  EXPECT_EQ(transport->geometry(), QRect(r.x, r.y, r.width, r.height));
  EXPECT_FALSE(transport->IsEditorWindow());
  // A plain window is a direct child of the client's viewport with no QMdiSubWindow around it, and
  // it is left out of the open types. Code that takes SubWindow() has to allow for null here.
  EXPECT_EQ(transport->SubWindow(), nullptr);
  EXPECT_EQ(OpenTypes(), std::vector<int>{kTrackWindow});
}

}  // namespace
}  // namespace tessera

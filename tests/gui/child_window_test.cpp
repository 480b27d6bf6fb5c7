#include "shell/child_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>

#include "gui/gui_fixture.h"
#include "model/memory.h"
#include "model/message_ids.h"
#include "model/patterns.h"
#include "model/tracks.h"
#include "shell/shell_state.h"
#include "support/bracket_watch.h"
#include "support/event_bytes.h"
#include "support/test_support.h"

namespace tessera {
namespace {

using test::ShellTest;

// The framework's own child stands in for views that are not built.
void UseFrameworkChildFor(std::initializer_list<int> types) {
  // The factory runs later, when a window is opened, so the lambda must hold its own copy of the
  // type; a reference to the loop variable would dangle by then.
  for (int type : types) RegisterViewFactory(type, [type] { return new ChildView(type); });
}

// A pattern on `track` starting at `start` with one note.
int16_t AddPattern(int16_t track, int32_t start) {
  Song& song = TheSong();
  // NewPattern takes no track argument, so the record track set here decides where the pattern
  // goes. The song keeps that record track after the call.
  SetRecordTrack(song, track);
  test::Bytes events = test::Cat({test::NoteEvent(0, 0x90, 60), test::End(96)});
  int16_t created = -1;
  // The block is asked for at exactly the size of the event bytes, which is what makes the copy
  // below fit. The end passed is start + 96, matching the End(96) event: a pattern at 768 ends at
  // 864.
  uint8_t* block = NewPattern(song, uint32_t(events.size()), start, start + 96, false, &created);
  if (!block) return -1;
  std::copy(events.begin(), events.end(), block);
  return created;
}

// Gives the types in the order of EditorViews(), so comparing the result checks the order of the
// windows as well as which ones are open.
std::vector<int> OpenTypes() {
  std::vector<int> types;
  for (ChildView* view : EditorViews()) types.push_back(view->Type());
  return types;
}

using ChildWindowTest = ShellTest;

TEST_F(ChildWindowTest, StartUpOpensTheTrackWindowBelowTheTransportRow) {
  ASSERT_EQ(OpenTypes(), std::vector<int>{kTrackWindow});
  ChildView* track = OpenView(kTrackWindow);
  EXPECT_EQ(track->windowTitle().toStdString(), "Track - (Untitled)");
  EXPECT_EQ(track->SubWindow()->geometry().top(), TransportRowBottom());
  EXPECT_EQ(Descriptor(kTrackWindow).open, 1);
  EXPECT_EQ(Shell().trackWindowCount, 1);
}

TEST_F(ChildWindowTest, TheTrackWindowRefusesToCloseWithMessage43) {
  // The recorder has to exist before the close request, since the refusal reports its message
  // while the request is handled.
  test::MessageRecorder recorder;
  OpenView(kTrackWindow)->SubWindow()->close();
  test::ProcessQueuedEvents();
  EXPECT_EQ(recorder.Ids(), std::vector<int>{msg::kRetainingTrackWindow});
  EXPECT_EQ(recorder.reports[0].icon, MessageIcon::Error);
  EXPECT_EQ(OpenTypes(), std::vector<int>{kTrackWindow});
}

TEST_F(ChildWindowTest, CloseAllKeepsTheTrackWindowAndClosesTheOthers) {
  UseFrameworkChildFor({kMixerWindow, kNotepadWindow, kEventWindow});
  // The event editor needs a pattern to show, while the mixer and the notepad open without one.
  AddPattern(0, 0);
  ASSERT_EQ(OpenWindow(kMixerWindow), OpenResult::Opened);
  ASSERT_EQ(OpenWindow(kNotepadWindow), OpenResult::Opened);
  ASSERT_EQ(OpenWindow(kEventWindow), OpenResult::Opened);
  // A minimized window must be closed by Close All like the others.
  OpenView(kNotepadWindow)->SubWindow()->showMinimized();
  test::MessageRecorder recorder;
  frame().DispatchCommand(kCmdCloseAll);
  test::ProcessQueuedEvents();
  EXPECT_EQ(OpenTypes(), std::vector<int>{kTrackWindow});
  // Close All has to pass over the Track window instead of asking it to close, because a refused
  // close would leave its message here.
  EXPECT_TRUE(recorder.reports.empty());
  for (int type : {kMixerWindow, kNotepadWindow, kEventWindow})
    EXPECT_EQ(Descriptor(type).open, 0) << type;
  // Closing the event editor also lets go of its pattern; -1 means that no pattern is open.
  EXPECT_EQ(TheSong().selection.openPattern, -1);
  EXPECT_EQ(ActiveWindowType(), kTrackWindow);
}

// No factory is registered for the mixer here, so opening it must fail without marking its
// descriptor open. Asking for a window that is already open is a separate result.
TEST_F(ChildWindowTest, WindowsWithoutAViewDoNotOpen) {
  EXPECT_EQ(OpenWindow(kMixerWindow), OpenResult::Unavailable);
  EXPECT_EQ(Descriptor(kMixerWindow).open, 0);
  EXPECT_EQ(OpenWindow(kTrackWindow), OpenResult::AlreadyOpen);
}

TEST_F(ChildWindowTest, AnEventEditorOpensTheEarliestOfSeveralSelectedPatterns) {
  UseFrameworkChildFor({kPianoRollWindow});
  Song& song = TheSong();
  // The earliest start wins, and the lower track breaks a tie. Of the starts 768, 192 and 192, the
  // last two tie, and track 1 beats track 2 although its pattern was created and selected last.
  int16_t late = AddPattern(0, 768);
  int16_t lowerTrack = AddPattern(2, 192);
  int16_t upperTrack = AddPattern(1, 192);
  for (int16_t p : {late, lowerTrack, upperTrack}) SelectPattern(song, p);
  ASSERT_EQ(OpenWindow(kPianoRollWindow), OpenResult::Opened);
  EXPECT_EQ(song.selection.openPattern, upperTrack);
  EXPECT_EQ(song.selection.currentPattern, upperTrack);
  // Opening narrows the selection to the one pattern shown; the other two lose their selected
  // mark.
  EXPECT_EQ(ListLength(song.selection.selectedPatterns), 1);
  EXPECT_EQ(song.patterns[size_t(late)].selected, 0);
  EXPECT_EQ(song.patterns[size_t(lowerTrack)].selected, 0);
  // The title counts tracks from one, so track index 1 reads as Track 2.
  EXPECT_EQ(OpenView(kPianoRollWindow)->windowTitle().toStdString(), "Piano Roll - Track 2");
}

TEST_F(ChildWindowTest, EventListOpensTheCurrentTracksFirstPatternOrSaysSelectAPattern) {
  UseFrameworkChildFor({kEventWindow});
  Song& song = TheSong();
  int16_t first = AddPattern(3, 0);
  AddPattern(3, 384);
  // With nothing selected, the editor has to fall back on the current track, where the pattern at
  // 0 comes before the one at 384.
  ClearPatternSelection(song);
  SetCurrentTrack(song, 3);
  OpenFromEditorsBar(kEventWindow);
  EXPECT_EQ(song.selection.openPattern, first);
  OpenView(kEventWindow)->SubWindow()->close();
  test::ProcessQueuedEvents();

  // Track 5 has no patterns and nothing is selected, so there is nothing to fall back on: the
  // message appears and no window opens.
  ClearPatternSelection(song);
  SetCurrentTrack(song, 5);
  test::MessageRecorder recorder;
  OpenFromEditorsBar(kEventWindow);
  EXPECT_EQ(recorder.Ids(), std::vector<int>{msg::kSelectPattern});
  EXPECT_EQ(recorder.reports[0].icon, MessageIcon::Error);
  EXPECT_EQ(Descriptor(kEventWindow).open, 0);
}

TEST_F(ChildWindowTest, OpeningASecondEventEditorClosesTheFirstAndKeepsOnePatternOpen) {
  UseFrameworkChildFor({kPianoRollWindow, kEventWindow});
  Song& song = TheSong();
  int16_t a = AddPattern(0, 0);
  int16_t b = AddPattern(1, 0);
  SelectPattern(song, a);
  ASSERT_EQ(OpenWindow(kPianoRollWindow), OpenResult::Opened);
  ASSERT_EQ(song.selection.openPattern, a);
  // Only b may be selected for the second opening; with both selected, the choice would follow the
  // rule for several patterns.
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

TEST_F(ChildWindowTest, AnEditorWhosePatternCannotBeStoredStaysOpen) {
  UseFrameworkChildFor({kPianoRollWindow});
  Song& song = TheSong();
  int16_t a = AddPattern(0, 0);
  SelectPattern(song, a);
  ASSERT_EQ(OpenWindow(kPianoRollWindow), OpenResult::Opened);
  {
    // With an allocation budget of zero, the close cannot get a block to store the edited pattern
    // in. The budget ends with this scope, so the same close further down succeeds.
    test::AllocBudget none(0);
    test::MessageRecorder recorder;
    OpenView(kPianoRollWindow)->SubWindow()->close();
    test::ProcessQueuedEvents();
    EXPECT_EQ(recorder.Ids(), std::vector<int>{msg::kRunningShortOfMemory});
  }
  // Nothing is given up after the failed store: window and pattern both stay open, so the edits
  // are still there for another try.
  EXPECT_EQ(Descriptor(kPianoRollWindow).open, 1);
  EXPECT_EQ(song.selection.openPattern, a);
  OpenView(kPianoRollWindow)->SubWindow()->close();
  test::ProcessQueuedEvents();
  EXPECT_EQ(Descriptor(kPianoRollWindow).open, 0);
  EXPECT_EQ(song.selection.openPattern, -1);
}

TEST_F(ChildWindowTest, OpeningTheConductorSwitchesTheConductorMapOn) {
  UseFrameworkChildFor({kConductorWindow});
  // Starts with the switch off, so that finding it on can only come from opening the window.
  TheSong().conductor.conductorOn = false;
  ASSERT_EQ(OpenWindow(kConductorWindow), OpenResult::Opened);
  EXPECT_TRUE(TheSong().conductor.conductorOn);
  EXPECT_TRUE(TheSong().conductor.conductorWindowOpen);
}

// The timer reads the switch at every tick: the window switches it inside
// the conductor bracket, as the transport's button does.
TEST_F(ChildWindowTest, OpeningTheConductorSwitchesItInsideTheConductorBracket) {
  UseFrameworkChildFor({kConductorWindow});
  Song& song = TheSong();
  song.conductor.conductorOn = false;
  // The lambda is sampled as a bracket ends. The single expected value 1 means that one bracket
  // was used and the switch was already on before it ended; switching after the bracket would
  // record 0.
  test::BracketWatch watch(song, [&] { return int(song.conductor.conductorOn); });
  ASSERT_EQ(OpenWindow(kConductorWindow), OpenResult::Opened);
  EXPECT_EQ(watch.atEnd, std::vector<int>{1});
  EXPECT_EQ(watch.lockedAtEnd, std::vector<bool>{true});
}

TEST_F(ChildWindowTest, AWindowClosedWhileMaximizedReopensAtItsLastNormalPlace) {
  UseFrameworkChildFor({kMixerWindow});
  ASSERT_EQ(OpenWindow(kMixerWindow), OpenResult::Opened);
  QMdiSubWindow* sub = OpenView(kMixerWindow)->SubWindow();
  QRect normal(40, 120, 300, 200);
  sub->setGeometry(normal);
  test::ProcessQueuedEvents();
  sub->showMaximized();
  test::ProcessQueuedEvents();
  sub->close();
  test::ProcessQueuedEvents();
  // The descriptor must receive the normal rectangle, not the maximized one the window had when it
  // closed.
  EXPECT_EQ(DescriptorRect(kMixerWindow), (Rect16{40, 120, 300, 200}));
  // The client keeps its maximized mode, as MDI does; restored, the window is back in its place.
  ASSERT_EQ(OpenWindow(kMixerWindow), OpenResult::Opened);
  QMdiSubWindow* again = OpenView(kMixerWindow)->SubWindow();
  again->showNormal();
  test::ProcessQueuedEvents();
  EXPECT_EQ(again->geometry(), normal);
}

TEST_F(ChildWindowTest, CtrlF6CyclesThroughTheEditorsInCreationOrder) {
  UseFrameworkChildFor({kMixerWindow, kNotepadWindow});
  ASSERT_EQ(OpenWindow(kMixerWindow), OpenResult::Opened);
  ASSERT_EQ(OpenWindow(kNotepadWindow), OpenResult::Opened);
  // Starts the cycle from the Track window, so three steps visit the mixer and the notepad and
  // then wrap round to it.
  RestoreAndFocus(kTrackWindow);
  std::vector<int> visited;
  for (int step = 0; step < 3; ++step) {
    QKeyEvent key(QEvent::KeyPress, Qt::Key_F6, Qt::ControlModifier);
    // sendEvent delivers the key before it returns, so the active type can be read at once. The
    // receiver is looked up again at each step because the previous key moved the activation.
    QApplication::sendEvent(ActiveChildView(), &key);
    visited.push_back(ActiveWindowType());
  }
  EXPECT_EQ(visited, (std::vector<int>{kMixerWindow, kNotepadWindow, kTrackWindow}));
}

TEST_F(ChildWindowTest, CascadeAndTileLeaveTheEditorsBarWhereItIs) {
  UseFrameworkChildFor({kMixerWindow, kNotepadWindow});
  ASSERT_EQ(OpenWindow(kMixerWindow), OpenResult::Opened);
  ASSERT_EQ(OpenWindow(kNotepadWindow), OpenResult::Opened);
  QWidget* bar = nullptr;
  // The editors bar is not among EditorViews(), so it is searched for among all the child views of
  // the frame.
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
  // This relies on Tile being the last command of the loop above; after Cascade the widths would
  // be those of another layout.
  int width = frame().ClientViewport()->width();
  for (ChildView* view : views) EXPECT_EQ(view->SubWindow()->width(), width);
}

TEST_F(ChildWindowTest, ScrollBarsFollowTheScrollModel) {
  ChildView* track = OpenView(kTrackWindow);
  track->SetScrollBar(Qt::Horizontal, 10, 50);
  QScrollBar* bar = track->ScrollBarWidget(Qt::Horizontal);
  ASSERT_NE(bar, nullptr);
  // The page is 10 and the whole range 50, so the last position is 50 - 10 = 40.
  EXPECT_EQ(bar->maximum(), 40);
  EXPECT_EQ(bar->pageStep(), 10);
  track->Scroll(Qt::Horizontal, kScrollPageDown);
  EXPECT_EQ(bar->value(), 10);
  // Dragging the thumb to 33 leaves the position at 10. Only the end of the scroll takes the
  // dragged value over, which is why the bar then reads 33 and not the maximum of 40.
  track->Scroll(Qt::Horizontal, kScrollThumbTrack, 33);
  EXPECT_EQ(track->ScrollState(Qt::Horizontal).position, 10);
  track->Scroll(Qt::Horizontal, kScrollEnd);
  EXPECT_EQ(bar->value(), 33);
  // The client area leaves out the strip taken by the horizontal bar, so it ends above the bottom
  // of the widget.
  EXPECT_LT(track->ClientArea().bottom(), track->rect().bottom());
}

TEST_F(ChildWindowTest, TheCaptionToggleKeepsTheCornerAndTheViewsSize) {
  UseFrameworkChildFor({kMixerWindow});
  ASSERT_EQ(OpenWindow(kMixerWindow), OpenResult::Opened);
  ChildView* view = OpenView(kMixerWindow);
  QMdiSubWindow* sub = view->SubWindow();
  sub->setGeometry(30, 100, 400, 250);
  test::ProcessQueuedEvents();
  // The view's size is the fixed quantity: without a caption the subwindow shrinks to exactly this
  // size, and with one it grows taller around it.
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

TEST_F(ChildWindowTest, TheCommonPaintDrawsTheControlTableOnTheBackground) {
  WindowDescriptor& d = Descriptor(kMixerWindow);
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
  // Red appears in none of the expected colours, so a white pixel proves that the view painted its
  // own background.
  image.fill(Qt::red);
  view->render(&image);
  // The negative figures of the table act as plain pixel distances: the box given as -10, -10,
  // -20, -20 covers (15, 15), and the line at -50 runs through (30, 50).
  EXPECT_EQ(image.pixelColor(15, 15), QColor(Qt::black));   // inside the black box
  EXPECT_EQ(image.pixelColor(150, 80), QColor(Qt::white));  // background
  EXPECT_EQ(image.pixelColor(30, 50), QColor(Qt::black));   // on the line
  EXPECT_NE(image.pixelColor(45, 9), QColor(Qt::white));    // the MENU_BM picture
  // d refers to the shared descriptor, not to a copy, so the controls added for this test are
  // taken out again.
  d.controls.clear();
}

TEST_F(ChildWindowTest, APatternTooLargeToShowWithoutUndoIsClosedUnchanged) {
  UseFrameworkChildFor({kPianoRollWindow});
  Song& song = TheSong();
  int16_t a = AddPattern(0, 0);
  // Kept from before the opening, because an open pattern's events point into the edit buffer.
  // Getting this same pointer back at the end shows that the original block was restored, not a
  // new copy written.
  uint8_t* own = song.patterns[size_t(a)].events;
  SelectPattern(song, a);
  ASSERT_EQ(OpenWindow(kPianoRollWindow), OpenResult::Opened);
  ASSERT_EQ(song.patterns[size_t(a)].events, song.edit.buffer.get());
  test::MessageRecorder recorder;
  song.edit.tooLarge = true;  // as a builder that ran out of index entries leaves it
  // The repaint makes the view meet the flag; the window has closed and the flag is cleared once
  // the queued events have run.
  OpenView(kPianoRollWindow)->repaint();
  test::ProcessQueuedEvents();
  EXPECT_EQ(recorder.Ids(), std::vector<int>{msg::kPatternTooLarge});
  EXPECT_FALSE(song.edit.tooLarge);
  EXPECT_EQ(Descriptor(kPianoRollWindow).open, 0);
  EXPECT_EQ(song.selection.openPattern, -1);
  EXPECT_EQ(song.patterns[size_t(a)].events, own);
}

TEST_F(ChildWindowTest, PlainWindowsOpenInTheClientAtTheirPlace) {
  // With no factories left, a plain window cannot be created and the result is null. The Track
  // window is already built, so it stays open.
  ClearViewFactories();
  EXPECT_EQ(OpenPlainWindow(kTransportWindow), nullptr);
  RegisterViewFactory(kTransportWindow, [] { return new ChildView(kTransportWindow); });
  ChildView* transport = OpenPlainWindow(kTransportWindow);
  ASSERT_NE(transport, nullptr);
  // A plain window sits directly in the client's viewport with no subwindow around it, and for
  // that reason it is missing from the list of open editors.
  EXPECT_EQ(transport->parentWidget(), frame().ClientViewport());
  Rect16 r = DescriptorRect(kTransportWindow);
  EXPECT_EQ(transport->geometry(), QRect(r.x, r.y, r.width, r.height));
  EXPECT_FALSE(transport->IsEditorWindow());
  EXPECT_EQ(transport->SubWindow(), nullptr);
  EXPECT_EQ(OpenTypes(), std::vector<int>{kTrackWindow});
}

}  // namespace
}  // namespace tessera

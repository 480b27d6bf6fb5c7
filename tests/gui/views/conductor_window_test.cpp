/*
 * Plays mouse and keyboard against an open conductor window and checks what reaches the song's
 * conductor lists, the engine's position and the window layout. A typical test writes a tempo list
 * straight into the song, picks a tool or clicks a marker to select it, acts on the panel, and
 * reads the list back. Pixel positions come from the panel's own mapping between ticks and x, so
 * the tests hold at different zooms. An entry has to be selected before the fields, the clipboard
 * calls or the arrow keys can act on it.
 */
#include "views/conductor_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QImage>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QTest>
#include <vector>

#include "editing/conductor_edit.h"
#include "engine/play_state.h"
#include "engine/scheduler.h"
#include "frame/engine_link.h"
#include "frame/frame_services.h"
#include "frame/shell_state.h"
#include "gui/gui_fixture.h"
#include "model/conductor.h"
#include "model/message_ids.h"
#include "shell/commands.h"
#include "shell/main_frame.h"
#include "shell/window_manager.h"
#include "support/test_support.h"
#include "views/track_ruler.h"

namespace tessera {
namespace {

// One tempo change: its tick and its value in BPM. The defaulted comparison lets whole lists be
// compared in one check.
struct Entry {
  int32_t time;
  int16_t value;
  bool operator==(const Entry&) const = default;
};

// Copies the used part of the list's parallel arrays; ConductorCount leaves out the slots from the
// end mark on.
std::vector<Entry> Tempos() {
  const ConductorList& list = TheSong().conductor.tempo;
  std::vector<Entry> out;
  for (int i = 0; i < ConductorCount(list); ++i) out.push_back({list.times[i], list.values[i]});
  return out;
}

// Replaces the tempo list directly in the song, without an undo call, so a later Undo takes back
// what the panel did and not this set-up. Entries are given in time order, starting at tick 0, and
// must fit the list's slots.
void SetTempos(const std::vector<Entry>& entries) {
  ConductorList& list = TheSong().conductor.tempo;
  // Filling the times with the end mark first means that whatever follows the last new entry ends
  // the list, even when the former list was longer.
  std::fill(list.times.begin(), list.times.end(), kConductorEnd);
  std::fill(list.selected.begin(), list.selected.end(), uint8_t(0));
  for (size_t i = 0; i < entries.size(); ++i) {
    list.times[i] = entries[i].time;
    list.values[i] = entries[i].value;
  }
  // The index list is derived from the flags. Without the rebuild it could still name entries
  // selected in the former list.
  RebuildSelectedIndices(list);
}

// Opens the conductor window for each test at a fixed size, so that the bars the tests click on
// lie in view. The view pointer is not owned here: a test that closes the window has to fetch it
// again before it calls panel().
class ConductorWindowTest : public test::ShellTest {
 protected:
  void SetUp() override {
    test::ShellTest::SetUp();
    ASSERT_EQ(OpenWindow(kConductorWindow), OpenResult::Opened);
    view_ = qobject_cast<ConductorWindow*>(OpenView(kConductorWindow));
    ASSERT_NE(view_, nullptr);
    view_->SubWindow()->resize(800, 400);
    // The new size has to reach the panel before a test asks it for boxes and markers.
    test::ProcessQueuedEvents();
  }
  ConductorPanel* panel() { return view_->Panel(); }
  QPoint TempoPoint(int32_t tick, int y) { return QPoint(panel()->XOfTick(tick), y); }

  ConductorWindow* view_ = nullptr;
};

TEST_F(ConductorWindowTest, OpeningTurnsTheConductorOn) {
  EXPECT_TRUE(TheSong().conductor.conductorOn);
}

// The graph spans 250 at the top of the box down to 8 at its full height, 242 BPM in between.
TEST_F(ConductorWindowTest, PencilAtTheTopAdds250AndAtTheBottom8) {
  SetTempos({{0, 120}});
  panel()->SetTool(kConductorPencil);
  QRect box = panel()->TempoBox();
  // Bars count from 1, so bar 3 starts two bars in, and the two clicks land at the starts of bars
  // 3 and 5.
  int32_t bar = BarToTicks(TheSong(), 3).tick;
  QTest::mouseClick(panel(), Qt::LeftButton, {}, TempoPoint(bar, box.top()));
  // top + height is one pixel below QRect's bottom(); there the offset is the full height, and 250
  // - 242 gives 8.
  QTest::mouseClick(panel(), Qt::LeftButton, {}, TempoPoint(2 * bar, box.top() + box.height()));
  std::vector<Entry> tempos = Tempos();
  ASSERT_EQ(tempos.size(), 3u);
  EXPECT_EQ(tempos[1].value, 250);
  EXPECT_EQ(tempos[2].value, 8);
  // The same time again: message 75, nothing added.
  test::MessageRecorder messages;
  // The click aims at the time the entry was stored with, not the time asked for, so that the two
  // really collide.
  QTest::mouseClick(panel(), Qt::LeftButton, {},
                    TempoPoint(tempos[1].time, box.top() + box.height() / 2));
  EXPECT_EQ(messages.Ids(), std::vector<int>{msg::kEntryAtSamePosition});
  EXPECT_EQ(Tempos().size(), 3u);
  // The undo takes back the second tempo, 3 entries to 2. Had the refused click recorded a step of
  // its own, the count would still be 3.
  ASSERT_EQ(TheSong().undo.Undo(TheSong(), UndoKind::Conductor), UndoResult::Restored);
  EXPECT_EQ(Tempos().size(), 2u);
}

// The selected tempos move as a group and keep their distances. The drag asks for 80 BPM, but 200
// can rise by just 50 before it meets 250, so 100 becomes 150 and 120 becomes 170.
TEST_F(ConductorWindowTest, DraggingThreeTemposUpRaisesThemUntilTheHighestIs250) {
  int32_t bar = BarToTicks(TheSong(), 2).tick;
  SetTempos({{0, 60}, {bar, 100}, {2 * bar, 120}, {3 * bar, 200}});
  QRect box = panel()->TempoBox();
  for (int i : {1, 2, 3})
    QTest::mouseClick(panel(), Qt::LeftButton, Qt::ShiftModifier,
                      panel()->Marker(ConductorListId::Tempo, i).center());
  // 80 BPM upwards is 80 x height / 242 pixels.
  QPoint from = panel()->Marker(ConductorListId::Tempo, 1).center();
  // The integer division drops a fraction of a pixel; the extra pixel makes sure that the full 80
  // BPM is asked for.
  QPoint to = from - QPoint(0, 80 * box.height() / 242 + 1);
  // This press comes without Shift on a marker that is already selected. It must not reduce the
  // selection to that one, or the other two would stay behind.
  QTest::mousePress(panel(), Qt::LeftButton, {}, from);
  QTest::mouseMove(panel(), to);
  QTest::mouseRelease(panel(), Qt::LeftButton, {}, to);
  std::vector<Entry> tempos = Tempos();
  ASSERT_EQ(tempos.size(), 4u);
  // The first tempo was not selected and keeps its value; the time check below shows that an
  // upward drag leaves the tick alone.
  EXPECT_EQ(tempos[0].value, 60);
  EXPECT_EQ(tempos[1].value, 150);
  EXPECT_EQ(tempos[2].value, 170);
  EXPECT_EQ(tempos[3].value, 250);
  EXPECT_EQ(tempos[1].time, bar);
}

TEST_F(ConductorWindowTest, EraserRemovesTheEntryUnderThePointer) {
  int32_t bar = BarToTicks(TheSong(), 2).tick;
  SetTempos({{0, 120}, {bar, 90}});
  // The eraser acts on whatever marker is hit, so nothing is selected beforehand.
  panel()->SetTool(kConductorEraser);
  QTest::mouseClick(panel(), Qt::LeftButton, {},
                    panel()->Marker(ConductorListId::Tempo, 1).center());
  EXPECT_EQ(Tempos(), (std::vector<Entry>{{0, 120}}));
}

TEST_F(ConductorWindowTest, PencilOnTheTimeSignatureStripAddsFourFourOnABar) {
  panel()->SetTool(kConductorPencil);
  int32_t bar = BarToTicks(TheSong(), 2).tick;
  QRect strip = panel()->TimeSigStrip();
  QTest::mouseClick(panel(), Qt::LeftButton, {},
                    QPoint(panel()->XOfTick(bar + bar / 2), strip.center().y()));
  const ConductorList& list = TheSong().conductor.timeSig;
  // A new song's list already holds one signature, so the added one is at index 1.
  ASSERT_EQ(ConductorCount(list), 2);
  EXPECT_EQ(list.times[1], bar);
  EXPECT_EQ(list.values[1], kDefaultTimeSig);
}

}  // namespace
}  // namespace tessera

namespace tessera {
namespace {

// Field 0 shows the position, field 1 the tempo and field 2 the time signature; a field is blank
// while its list has no selected entry. The right button steps up and the left one down.
TEST_F(ConductorWindowTest, FieldsShowAndStepTheOneSelectedEntry) {
  int32_t bar = BarToTicks(TheSong(), 2).tick;
  SetTempos({{0, 120}, {bar, 245}});
  EXPECT_EQ(panel()->FieldText(1), "");
  QTest::mouseClick(panel(), Qt::LeftButton, {},
                    panel()->Marker(ConductorListId::Tempo, 1).center());
  EXPECT_EQ(panel()->FieldText(0), "    2:01:000");
  EXPECT_EQ(panel()->FieldText(1), "  245");
  EXPECT_EQ(panel()->FieldText(2), "");  // no time signature selected
  // Shift makes the step 10, so 245 would reach 255 and is held at 250. The plain left click after
  // it takes off 1 and gives 249.
  QTest::mouseClick(panel(), Qt::RightButton, Qt::ShiftModifier, panel()->Field(1).center());
  EXPECT_EQ(Tempos()[1].value, 250);  // stops at the limit
  QTest::mouseClick(panel(), Qt::LeftButton, {}, panel()->Field(1).center());
  EXPECT_EQ(Tempos()[1].value, 249);
  // A press on the bar digits moves the entry by a bar.
  QTest::mouseClick(panel(), Qt::RightButton, {}, panel()->Field(0).topLeft() + QPoint(4, 4));
  EXPECT_EQ(Tempos()[1].time, 2 * bar);
  // One undo takes back the bar step alone, so the entry returns from the third bar to the second.
  ASSERT_EQ(TheSong().undo.Undo(TheSong(), UndoKind::Conductor), UndoResult::Restored);
  EXPECT_EQ(Tempos()[1].time, bar);
}

// The song position is 0, where the first tempo rules, so a change to that entry has to reach the
// engine as well as the list.
TEST_F(ConductorWindowTest, ChangingTheFirstTempoChangesTheTempoAtTheSongPosition) {
  SetTempos({{0, 120}});
  EXPECT_EQ(engine::ReadPosition(*TheEngine()).tempo, 120);
  QTest::mouseClick(panel(), Qt::LeftButton, {},
                    panel()->Marker(ConductorListId::Tempo, 0).center());
  // A Shift step raises the tempo by 10, from 120 to 130.
  QTest::mouseClick(panel(), Qt::RightButton, Qt::ShiftModifier, panel()->Field(1).center());
  EXPECT_EQ(Tempos()[0].value, 130);
  EXPECT_EQ(engine::ReadPosition(*TheEngine()).tempo, 130);
}

TEST_F(ConductorWindowTest, UndoFromTheMenuGivesTheTransportTheOldTempoBack) {
  SetTempos({{0, 120}});
  QTest::mouseClick(panel(), Qt::LeftButton, {},
                    panel()->Marker(ConductorListId::Tempo, 0).center());
  QTest::mouseClick(panel(), Qt::RightButton, Qt::ShiftModifier, panel()->Field(1).center());
  ASSERT_EQ(engine::ReadPosition(*TheEngine()).tempo, 130);
  // The menu command meets whichever window is active, so the test makes sure that it is this one.
  ASSERT_EQ(ActiveWindowType(), kConductorWindow);
  // The step made Undo possible at once (its keys follow the greying).
  EXPECT_TRUE(Frame()->MenuAction(kCmdUndo)->isEnabled());
  // This undo goes through the frame's command and not straight to the song's undo object, because
  // the engine has to follow the list back from 130 to 120.
  Frame()->DispatchCommand(kCmdUndo);
  EXPECT_EQ(Tempos()[0].value, 120);
  EXPECT_EQ(engine::ReadPosition(*TheEngine()).tempo, 120);
}

TEST_F(ConductorWindowTest, CopyPasteAndClearWorkOnTheSelectedEntries) {
  int32_t bar = BarToTicks(TheSong(), 2).tick;
  SetTempos({{0, 120}, {bar, 90}});
  QTest::mouseClick(panel(), Qt::LeftButton, {},
                    panel()->Marker(ConductorListId::Tempo, 1).center());
  editing::Clipboard clip;
  ASSERT_TRUE(panel()->Copy(clip));
  EXPECT_EQ(editing::DescribeClipboard(clip), "The Clipboard Contains 1 Tempo Entry");
  // Pasting takes its place from the song position, not from where the entry was copied: the 90
  // copied from the second bar lands at 3 * bar.
  engine::SetSongPosition(*TheEngine(), 3 * bar);
  ASSERT_TRUE(panel()->Paste(clip));
  EXPECT_EQ(Tempos(), (std::vector<Entry>{{0, 120}, {bar, 90}, {3 * bar, 90}}));
  ASSERT_TRUE(panel()->Clear());  // the pasted entry is the selection
  EXPECT_EQ(Tempos(), (std::vector<Entry>{{0, 120}, {bar, 90}}));
  // The undone step is the clearing, so the pasted entry comes back and the count goes from 2 to
  // 3.
  ASSERT_EQ(TheSong().undo.Undo(TheSong(), UndoKind::Conductor), UndoResult::Restored);
  EXPECT_EQ(Tempos().size(), 3u);
}

TEST_F(ConductorWindowTest, CtrlOnTheRulerMovesTheSongPosition) {
  int32_t bar = BarToTicks(TheSong(), 2).tick;
  QPoint at(panel()->XOfTick(2 * bar), panel()->Ruler().center().y());
  // A plain click at the same point comes first, to show that it is Ctrl that makes the ruler move
  // the position.
  QTest::mouseClick(panel(), Qt::LeftButton, {}, at);
  EXPECT_EQ(engine::ReadPosition(*TheEngine()).songPosition, 0);
  QTest::mouseClick(panel(), Qt::LeftButton, Qt::ControlModifier, at);
  // The tick went through a whole pixel on its way, so it comes back only nearly equal; an eighth
  // of a bar is allowed.
  EXPECT_NEAR(engine::ReadPosition(*TheEngine()).songPosition, 2 * bar, bar / 8);
}

TEST_F(ConductorWindowTest, ArrowKeysMoveTheSingleSelectionAlongItsLane) {
  int32_t bar = BarToTicks(TheSong(), 2).tick;
  SetTempos({{0, 120}, {bar, 90}, {2 * bar, 100}});
  QTest::mouseClick(panel(), Qt::LeftButton, {},
                    panel()->Marker(ConductorListId::Tempo, 0).center());
  QTest::keyClick(panel(), Qt::Key_Up);  // the first entry: nothing
  EXPECT_EQ(panel()->FieldText(1), "  120");
  QTest::keyClick(panel(), Qt::Key_Down);
  QTest::keyClick(panel(), Qt::Key_Down);
  // From entry 0 three presses would lead to index 3, but the list ends at 2, so the selection
  // stays there.
  QTest::keyClick(panel(), Qt::Key_Down);  // the last entry: stays
  EXPECT_EQ(panel()->FieldText(1), "  100");
  EXPECT_EQ(TheSong().conductor.tempo.selectedIndices[0], 2);
  // The index list is closed by -1, so a -1 in the second place proves a single selection.
  EXPECT_EQ(TheSong().conductor.tempo.selectedIndices[1], -1);
}

}  // namespace
}  // namespace tessera

namespace tessera {
namespace {

// With the built-in layout the ruler opens at the track window's scale on a
// new song, not squeezed to a few pixels a bar.
TEST_F(ConductorWindowTest, TheBuiltInLayoutOpensTheRulerAtTheTrackWindowsScale) {
  // The test is about the built-in layout, so it stops if another zoom is in force.
  ASSERT_EQ(TheWindowLayout().conductorZoom, WindowLayout{}.conductorZoom);
  EXPECT_EQ(panel()->Zoom(), kDefaultTrackZoom);
  const int32_t bar = BarToTicks(TheSong(), 2).tick - BarToTicks(TheSong(), 1).tick;
  // Taking the difference of two positions cancels the margin and leaves the width of one bar.
  const int opened = panel()->XOfTick(2 * bar) - panel()->XOfTick(bar);
  panel()->SetZoom(1);
  const int squeezed = panel()->XOfTick(2 * bar) - panel()->XOfTick(bar);
  EXPECT_GE(opened, 4 * squeezed);
}

TEST_F(ConductorWindowTest, ZoomButtonsStepWithinTheirLimitsAndTheLayoutKeepsTheZoom) {
  int32_t bar = BarToTicks(TheSong(), 2).tick;
  const int zoom = panel()->Zoom();
  // The margin does not grow with the zoom, so it is taken off before widths are compared.
  const int wide = panel()->XOfTick(4 * bar) - panel()->Margin();
  QPoint zoomIn = view_->HeaderButton(kControlZoomInButton).center();
  QPoint zoomOut = view_->HeaderButton(kControlZoomOutButton).center();
  // The header buttons belong to the window, not the panel, so their points are in the window's
  // coordinates and the clicks go to view_.
  QTest::mouseClick(view_, Qt::LeftButton, {}, zoomIn);
  EXPECT_EQ(panel()->Zoom(), zoom + 1);
  EXPECT_GT(panel()->XOfTick(4 * bar) - panel()->Margin(), wide);
  EXPECT_EQ(TheWindowLayout().conductorZoom, zoom + 1);
  // The zoom runs from 1 to 32, at most 31 steps apart, so 40 clicks reach the limit from any
  // start and press on against it.
  for (int i = 0; i < 40; ++i) QTest::mouseClick(view_, Qt::LeftButton, {}, zoomIn);
  EXPECT_EQ(panel()->Zoom(), 32);
  for (int i = 0; i < 40; ++i) QTest::mouseClick(view_, Qt::LeftButton, {}, zoomOut);
  EXPECT_EQ(panel()->Zoom(), 1);
  EXPECT_EQ(TheWindowLayout().conductorZoom, 1);
  // Opened again, the window takes the zoom and the snap from the layout.
  view_->SubWindow()->close();
  test::ProcessQueuedEvents();
  // The layout is changed after the window has gone, so that nothing written while closing can
  // replace these values.
  TheWindowLayout().conductorZoom = 5;
  TheWindowLayout().conductorOption = 3;
  ASSERT_EQ(OpenWindow(kConductorWindow), OpenResult::Opened);
  // panel() goes through view_, which still points at the closed window until it is fetched again.
  view_ = qobject_cast<ConductorWindow*>(OpenView(kConductorWindow));
  ASSERT_NE(view_, nullptr);
  EXPECT_EQ(panel()->Zoom(), 5);
  EXPECT_EQ(panel()->Snap(), 3);
  EXPECT_EQ(view_->SnapBox()->currentIndex(), 3);
}

TEST_F(ConductorWindowTest, TheSnapListPlacesThePencilsTempos) {
  SetTempos({{0, 120}});
  // The widest zoom gives the most pixels to a bar, so the pressed point stays close to the tick
  // meant.
  panel()->SetZoom(32);
  panel()->SetTool(kConductorPencil);
  int32_t bar = BarToTicks(TheSong(), 2).tick;
  QRect box = panel()->TempoBox();
  struct Case {
    int snap;
    int32_t pressed;  // ticks after the second bar line
    int32_t expected;
  };
  // Nine sixteenths into the bar: past its middle, a quarter past the second beat.
  const Case cases[] = {{4, bar * 9 / 16, 2 * bar},        // "Bar": the nearer bar line
                        {3, bar * 9 / 16, bar + bar / 2},  // "  4": the nearer beat
                        {0, bar * 9 / 16, -1}};            // "Off": where it was pressed
  for (const Case& c : cases) {
    SCOPED_TRACE(c.snap);
    // Each case starts from a single tempo, so the one the pencil adds is at index 1.
    SetTempos({{0, 120}});
    view_->SnapBox()->setCurrentIndex(c.snap);
    view_->Command(kCmdConductorSnap);
    EXPECT_EQ(TheWindowLayout().conductorOption, c.snap);
    QPoint at(panel()->XOfTick(bar + c.pressed), box.center().y());
    QTest::mouseClick(panel(), Qt::LeftButton, {}, at);
    std::vector<Entry> tempos = Tempos();
    ASSERT_EQ(tempos.size(), 2u);
    if (c.expected >= 0)
      EXPECT_EQ(tempos[1].time, c.expected);
    else
      EXPECT_EQ(tempos[1].time, panel()->TickOfX(at.x()));
  }
}

TEST_F(ConductorWindowTest, ARubberBandOnTheGraphSelectsThePointsItEncloses) {
  int32_t bar = BarToTicks(TheSong(), 2).tick;
  panel()->SetZoom(16);
  SetTempos({{0, 120}, {2 * bar, 100}, {4 * bar, 200}, {6 * bar, 60}});
  QRect box = panel()->TempoBox();
  // From empty space between the first and second points, round the second
  // and third but not the fourth, whose tempo lies below the band.
  QPoint from(panel()->XOfTick(bar), box.top() + 2);
  // The lower edge is at 90 BPM, so 100 and 200 lie inside. The tempo of 60 is outside twice over,
  // being below the edge and at 6 * bar, past the right edge at 5 * bar.
  QPoint to(panel()->XOfTick(5 * bar), editing::HeightOfTempo(90, box.top(), box.height()));
  QTest::mousePress(panel(), Qt::LeftButton, {}, from);
  // Built by hand so that the event carries the left button as held down, which makes it a drag.
  QMouseEvent move(QEvent::MouseMove, to, panel()->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                   {});
  QApplication::sendEvent(panel(), &move);
  QTest::mouseRelease(panel(), Qt::LeftButton, {}, to);
  // A reference into the song, so the last check sees the selection as it is after the clearing
  // click.
  const ConductorList& list = TheSong().conductor.tempo;
  EXPECT_EQ(list.selectedIndices[0], 1);
  EXPECT_EQ(list.selectedIndices[1], 2);
  EXPECT_EQ(list.selectedIndices[2], -1);
  // A press on empty space clears it again.
  QTest::mouseClick(panel(), Qt::LeftButton, {}, from);
  EXPECT_EQ(list.selectedIndices[0], -1);
}

TEST_F(ConductorWindowTest, TheGraphsScaleShows250AtTheTopAndTheViewScrollsByBars) {
  QRect box = panel()->TempoBox();
  QImage image = panel()->grab().toImage();
  // The scale's number at the top stands in the margin from the box top down;
  // the 200 line's number lies well below it.
  int dark = 0;
  for (int y = box.top(); y < box.top() + panel()->fontMetrics().height() / 2 + 2; ++y)
    for (int x = 0; x < panel()->Margin() - 2; ++x) dark += qGray(image.pixel(x, y)) < 100;
  EXPECT_GT(dark, 3);
  // Guards the pixel count above: it stops the test if the 200 line is so close that its digits
  // could fall into the scanned rows.
  ASSERT_GT(editing::HeightOfTempo(200, box.top(), box.height()),
            box.top() + panel()->fontMetrics().height() + 8);
  // A song position far on gives the bar something to scroll; a step right
  // starts the view at the second bar.
  int32_t bar = BarToTicks(TheSong(), 2).tick;
  // The scroll range grows with the song position; at the start there would be nothing to scroll,
  // and the click would prove nothing.
  engine::SetSongPosition(*TheEngine(), 200 * bar);
  view_->UpdateHorizontalBar();
  ASSERT_GT(view_->ScrollState(Qt::Horizontal).maximum, 0);
  QTest::mouseClick(view_, Qt::LeftButton, {}, view_->HeaderButton(kControlRightButton).center());
  // FirstBar counts from 0, so 1 is the second bar, whose line then stands right at the margin.
  EXPECT_EQ(panel()->FirstBar(), 1);
  EXPECT_EQ(panel()->XOfTick(bar), panel()->Margin());
  EXPECT_EQ(panel()->TickOfX(panel()->Margin()), bar);
}

}  // namespace
}  // namespace tessera

namespace tessera {
namespace {

TEST_F(ConductorWindowTest, SignaturesBeyondTheRightEdgeLeaveNoMarkAtTheLeft) {
  ConductorList& list = TheSong().conductor.timeSig;
  int32_t bar = BarToTicks(TheSong(), 2).tick;
  list.times[1] = 4000 * bar;  // far past what the window shows
  list.values[1] = 5;
  // The end mark is written by hand behind the two entries, because SetTempos serves the tempo
  // list alone.
  list.times[2] = kConductorEnd;
  RebuildSelectedIndices(list);
  panel()->SetZoom(32);
  QImage image = panel()->grab().toImage();
  QRect strip = panel()->TimeSigStrip();
  int dark = 0;
  // QRect's bottom() is the last row itself, so this loop leaves that row out of the count.
  for (int y = strip.top(); y < strip.bottom(); ++y)
    for (int x = 0; x < panel()->Margin(); ++x) dark += qGray(image.pixel(x, y)) < 128;
  EXPECT_EQ(dark, 0);
}

TEST_F(ConductorWindowTest, TheWindowKeepsRoomForTheGraph) {
  QMdiSubWindow* sub = view_->SubWindow();
  // 30 pixels is less than the window may have; the resize has to be held at the least outer
  // height.
  sub->resize(sub->width(), 30);
  test::ProcessQueuedEvents();
  EXPECT_GE(sub->height(), view_->LeastOuterHeight());
  // Two rows of graph at least stay below the strips.
  EXPECT_GE(panel()->TempoBox().height(), 2 * panel()->fontMetrics().height());
}

}  // namespace
}  // namespace tessera

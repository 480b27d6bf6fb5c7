// The track window's gestures driven by real mouse events: the tool
// palette, an arrow drag, the pencil and the eraser, each taken back by the
// Undo command.
#include <gtest/gtest.h>

#include <QDialog>
#include <QMdiSubWindow>
#include <QTest>

#include "files/song_file.h"
#include "frame/frame_services.h"
#include "frame/resources.h"
#include "frame/shell_state.h"
#include "frame/tool_palette.h"
#include "frame/window_descriptor.h"
#include "frame/window_geometry.h"
#include "gui/gui_fixture.h"
#include "model/events.h"
#include "model/message_ids.h"
#include "model/pattern_memory.h"
#include "model/patterns.h"
#include "model/tracks.h"
#include "shell/main_frame.h"
#include "shell/service_links.h"
#include "support/test_support.h"
#include "views/track_window.h"

namespace tessera {
namespace {

constexpr int32_t kBar = 768;

// Drives the track window with mouse events at points computed from its current layout. Pattern
// boxes are stored by painting, so a test paints after adding patterns or changing the view and
// only then asks for points. Undo is judged by comparing whole song images.
class TrackGesturesWidgetTest : public test::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    view_ = TrackWindow();
    ASSERT_NE(view_, nullptr);
    view_->SubWindow()->showNormal();
    view_->SubWindow()->resize(900, 420);
    test::ProcessQueuedEvents();
    // Collects messages so that a refusal can be checked by its id.
    quiet_ = std::make_unique<test::MessageRecorder>();
    TrackSettings().patternSnap = 4;  // "Bar"
  }
  void TearDown() override {
    quiet_.reset();
    // The links are shared beyond this fixture, so the defaults are put back for the next test.
    TrackLinks() = TrackWindowLinks();
    ShellTest::TearDown();
  }
  // Renders into a throwaway image, which runs the paint at once instead of waiting for the event
  // loop. What counts is the layout it leaves behind, not the picture.
  void Paint() {
    QImage image(view_->size(), QImage::Format_RGB32);
    view_->render(&image);
  }
  // NewPattern puts the pattern on the record track, so that setting is borrowed for the call. It
  // is restored before the result is tested, which keeps it right on failure too; a failure
  // returns -1.
  int16_t AddPattern(int16_t track, int32_t start, int32_t end) {
    Song& song = TheSong();
    int16_t recordTrack = song.selection.recordTrack;
    song.selection.recordTrack = track;
    int16_t created = -1;
    uint8_t* block = NewPattern(song, 4, start, end, false, &created);
    song.selection.recordTrack = recordTrack;
    if (!block) return -1;
    // A new pattern needs its end marker; here it stands at tick 0, with no notes before it.
    WriteEndMarker(block, 0);
    return created;
  }
  // The box holds left, top, right and bottom. The point lies dx pixels in from the left edge at
  // half height, and is correct only after a paint.
  QPoint Inside(int16_t pattern, int dx = 4) const {
    const auto& b = TheSong().patterns[size_t(pattern)].box;
    return QPoint(b[0] + dx, (b[1] + b[3]) / 2);
  }
  // Turns a tick into a view coordinate with the window's own scale and scroll position, so the
  // tests need no fixed pixel numbers.
  int XOf(int32_t tick) const {
    const TrackArea& a = view_->Area();
    return a.areaLeft + int(TicksToPixels(tick - a.viewStart, a.scale));
  }
  int YOf(int16_t track) const {
    return TheSong().tracks[size_t(track)].rowTop + view_->Area().rowHeight / 2;
  }
  // The song as its file would store it. Equal images mean that everything kept in the file is the
  // same, not just the fields a test thinks to look at.
  std::vector<uint8_t> Image() const {
    std::vector<uint8_t> image;
    // An assertion that returns early cannot be used in a function with a return value, hence the
    // expectation.
    EXPECT_TRUE(BuildSongImage(TheSong(), {}, image));
    return image;
  }
  void Drag(QPoint from, QPoint to, Qt::KeyboardModifiers keys = {}) {
    QTest::mousePress(view_, Qt::LeftButton, keys, from);
    // A stop halfway gives the gesture more than one move to follow, as a hand-made drag would.
    QTest::mouseMove(view_, (from + to) / 2);
    QTest::mouseMove(view_, to);
    QTest::mouseRelease(view_, Qt::LeftButton, keys, to);
  }
  void Undo() {
    frame().DispatchCommand(kCmdUndo);
    test::ProcessQueuedEvents();
  }
  TrackWindowView* view_ = nullptr;
  std::unique_ptr<test::MessageRecorder> quiet_;
};

TEST_F(TrackGesturesWidgetTest, ThePaletteOpensAtTheRightPressAndItsCellChoosesTheTool) {
  Paint();
  const QPoint at(view_->Area().areaLeft + 200, YOf(3));
  QTest::mousePress(view_, Qt::RightButton, {}, at);
  ToolPalette* palette = view_->findChild<ToolPalette*>();
  ASSERT_NE(palette, nullptr);
  // 35-pixel cells, the box's corner 17 pixels up and left of the pointer.
  EXPECT_EQ(palette->BoxRect().topLeft(), at - QPoint(17, 17));
  // Three columns and two rows of cells plus 5 pixels each way, 110 by 75.
  EXPECT_EQ(palette->BoxRect().size(), QSize(3 * 35 + 5, 2 * 35 + 5));
  // Cell (1, 0), the second column's top cell, is tool 2: the eraser.
  ToolSet tools = ToolsOf(kTrackWindow);
  // Tools are numbered down each column first: 0 and 1 fill the left column, so 2 heads the next
  // one, 35 pixels to the right at the same height.
  Rect16 cell = ToolCellRect(tools, 2);
  EXPECT_EQ(cell.x, ToolCellRect(tools, 0).x + 35);
  EXPECT_EQ(cell.y, ToolCellRect(tools, 0).y);
  // The release goes to the palette in the palette's own coordinates, and it is the release that
  // chooses the tool.
  QTest::mouseRelease(palette, Qt::RightButton, {},
                      QPoint(cell.x + cell.width / 2, cell.y + cell.height / 2));
  test::ProcessQueuedEvents();
  EXPECT_EQ(view_->Tool(), 2);
  // The eraser's cursor over the pattern area, the arrow over the track list.
  ASSERT_TRUE(Resources().toolCursorLoaded[1]);
  QTest::mouseMove(view_, at);
  EXPECT_EQ(view_->cursor().shape(), Qt::BitmapCursor);
  // Equal cache keys mean the same pixmap, so no pixels need comparing.
  EXPECT_EQ(view_->cursor().pixmap().cacheKey(),
            ToolCursor(kFirstToolCursorId + 1).pixmap().cacheKey());
  QTest::mouseMove(view_, QPoint(view_->Area().areaLeft / 2, YOf(3)));
  EXPECT_EQ(view_->cursor().shape(), Qt::ArrowCursor);
  // Going back over the area must bring the eraser's cursor back after the arrow.
  QTest::mouseMove(view_, at);
  EXPECT_EQ(view_->cursor().pixmap().cacheKey(),
            ToolCursor(kFirstToolCursorId + 1).pixmap().cacheKey());
  EXPECT_EQ(view_->findChild<ToolPalette*>(), nullptr);
}

TEST_F(TrackGesturesWidgetTest, AnArrowDragMovesThePatternOneBarAndTwoRowsAndUndoTakesItBack) {
  Song& song = TheSong();
  int16_t a = AddPattern(2, 0, kBar);
  ClearPatternSelection(song);
  Paint();
  // The press selects it; Undo gives back the song as it was then.
  const QPoint from = Inside(a, 10);
  QTest::mousePress(view_, Qt::LeftButton, {}, from);
  // Taken after the press, because the selection it makes is part of what Undo restores.
  std::vector<uint8_t> before = Image();
  // One bar to the right plus 3 pixels, from row 2 to row 4. The extra pixels must vanish in the
  // snap to bars.
  const QPoint to(from.x() + XOf(kBar) - XOf(0) + 3, YOf(4));
  const auto& box = song.patterns[size_t(a)].box;
  // A QRect built from two points includes both corners, so 1 is taken off the right and bottom
  // edges. The rectangle is a copy from before the move.
  const QRect grabbed(QPoint(box[0], box[1]), QPoint(box[2] - 1, box[3] - 1));
  QTest::mouseMove(view_, to);
  // The frame of the grabbed block follows the pointer until the release.
  ASSERT_NE(view_->DragFrame(), nullptr);
  // The frame follows the pointer exactly, the 3 extra pixels included; only the drop is snapped.
  EXPECT_EQ(view_->DragFrame()->geometry(), grabbed.translated(to - from));
  QTest::mouseRelease(view_, Qt::LeftButton, {}, to);
  EXPECT_EQ(view_->DragFrame(), nullptr);
  EXPECT_EQ(song.patterns[size_t(a)].track, 4);
  EXPECT_EQ(song.patterns[size_t(a)].start, kBar);
  EXPECT_EQ(song.patterns[size_t(a)].end, 2 * kBar);
  EXPECT_TRUE(song.undo.UndoExists(UndoKind::Song));
  Undo();
  EXPECT_EQ(song.patterns[size_t(a)].track, 2);
  EXPECT_EQ(Image(), before);
  // A drag that ends where it began changes nothing.
  Paint();
  Drag(Inside(a, 10), Inside(a, 10));
  EXPECT_EQ(Image(), before);
}

TEST_F(TrackGesturesWidgetTest, ACtrlDragCopiesThePatternOneBarLaterAndSelectsTheCopy) {
  Song& song = TheSong();
  // With this preference off the copy becomes a child, which the parent check below relies on.
  song.prefs.copyPatternsAsParents = false;
  int16_t a = AddPattern(3, 0, kBar);
  ClearPatternSelection(song);
  Paint();
  const QPoint from = Inside(a, 10);
  QTest::mousePress(view_, Qt::LeftButton, Qt::ControlModifier, from);
  std::vector<uint8_t> before = Image();
  const QPoint to(from.x() + XOf(kBar) - XOf(0) + 2, from.y());
  QTest::mouseMove(view_, to);
  QTest::mouseRelease(view_, Qt::LeftButton, Qt::ControlModifier, to);
  ASSERT_EQ(CountUsedPatterns(song), 2);
  // The copy is left as the current pattern, and that is how its number is found.
  int16_t copy = song.selection.currentPattern;
  ASSERT_NE(copy, a);
  EXPECT_EQ(song.patterns[size_t(copy)].start, kBar);
  EXPECT_EQ(song.patterns[size_t(copy)].track, 3);
  EXPECT_EQ(song.patterns[size_t(copy)].parent, a);  // a child, as the preference says
  // The selection passes to the copy, so the source must have lost it.
  EXPECT_EQ(song.patterns[size_t(a)].selected, 0);
  Undo();
  EXPECT_EQ(CountUsedPatterns(song), 1);
  EXPECT_EQ(Image(), before);
}

TEST_F(TrackGesturesWidgetTest, ARubberBandSelectsThePatternsStartingInsideIt) {
  Song& song = TheSong();
  int16_t a = AddPattern(1, kBar, 2 * kBar);
  // Starts a beat inside the band and ends a bar beyond it; it is still selected, because only the
  // start counts.
  int16_t b = AddPattern(2, kBar + 192, 3 * kBar);
  int16_t later = AddPattern(2, 4 * kBar, 5 * kBar);
  int16_t below = AddPattern(3, kBar, 2 * kBar);
  ClearPatternSelection(song);
  Paint();
  // Presses 3 pixels left of the first pattern, on empty space, so that a band begins instead of a
  // pattern drag.
  const QPoint from(XOf(kBar) - 3, YOf(1));
  // The band covers rows 1 and 2 from just before bar 2 up to bar 3. That leaves out the pattern
  // starting at four bars, by its time, and the one on row 3, by its row.
  const QPoint to(XOf(2 * kBar), YOf(2));
  QTest::mousePress(view_, Qt::LeftButton, {}, from);
  QTest::mouseMove(view_, to);
  // The band stays on the press row however far down the pointer goes.
  ASSERT_NE(view_->DragFrame(), nullptr);
  EXPECT_EQ(view_->DragFrame()->geometry().top(), song.tracks[1].rowTop);
  EXPECT_EQ(view_->DragFrame()->geometry().height(), view_->Area().rowHeight);
  QTest::mouseRelease(view_, Qt::LeftButton, {}, to);
  EXPECT_EQ(song.patterns[size_t(a)].selected, 1);
  EXPECT_EQ(song.patterns[size_t(b)].selected, 1);
  EXPECT_EQ(song.patterns[size_t(later)].selected, 0);
  EXPECT_EQ(song.patterns[size_t(below)].selected, 0);
  // Selecting changes no music and must leave no undo step.
  EXPECT_FALSE(song.undo.UndoExists());
}

TEST_F(TrackGesturesWidgetTest, ADoubleClickOpensThePatternSettingsOnlyWithTheArrow) {
  Song& song = TheSong();
  int16_t a = AddPattern(1, 0, kBar);
  bool opened = false;
  // Notes that a dialog came up and rejects it, so that the event loop returns to the test.
  auto watch = [&opened](QWidget* modal) {
    opened = true;
    if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
  };
  view_->SetTool(3);  // mute: two presses, so the mute is back off
  Paint();
  test::OnNextModal(watch);
  QTest::mouseDClick(view_, Qt::LeftButton, {}, Inside(a));
  test::ProcessQueuedEvents();
  // With the mute tool no dialog should appear, so the unused watch is dropped before the next one
  // is set.
  test::CancelModalWatches();
  EXPECT_FALSE(opened);
  EXPECT_EQ(song.patterns[size_t(a)].mute, 0);
  view_->SetTool(0);
  Paint();
  test::OnNextModal(watch);
  QTest::mouseDClick(view_, Qt::LeftButton, {}, Inside(a));
  test::ProcessQueuedEvents();
  test::CancelModalWatches();
  EXPECT_TRUE(opened);
}

TEST_F(TrackGesturesWidgetTest, ThePencilDrawsAPatternAndTheEraserDeletesIt) {
  Song& song = TheSong();
  // Two levels are needed, since the test takes back first the erasing and then the drawing.
  song.undo.SetLevels(2);
  view_->SetTool(1);
  Paint();
  std::vector<uint8_t> empty = Image();
  int before = CountUsedPatterns(song);
  // The drag covers about 300 of the bar's 768 ticks, yet a full bar is drawn, from 768 to 1536.
  Drag(QPoint(XOf(kBar) + 1, YOf(5)), QPoint(XOf(kBar + 300), YOf(5)));  // under half a bar
  ASSERT_EQ(CountUsedPatterns(song), before + 1);
  int16_t drawn = song.selection.currentPattern;
  ASSERT_GE(drawn, 0);
  EXPECT_EQ(song.patterns[size_t(drawn)].track, 5);
  EXPECT_EQ(song.patterns[size_t(drawn)].start, kBar);
  EXPECT_EQ(song.patterns[size_t(drawn)].end, 2 * kBar);
  view_->SetTool(2);
  Paint();  // the paint stores the block's box, which the song file keeps
  std::vector<uint8_t> drawnImage = Image();
  QTest::mouseClick(view_, Qt::LeftButton, {}, Inside(drawn, 5));
  EXPECT_EQ(CountUsedPatterns(song), before);
  Undo();
  EXPECT_EQ(Image(), drawnImage);
  // The second Undo reaches the pencil's step, and the song equals the image taken before any
  // pattern was drawn.
  Undo();
  EXPECT_EQ(CountUsedPatterns(song), before);
  EXPECT_EQ(Image(), empty);
}

TEST_F(TrackGesturesWidgetTest, TheEraserRefusesTheOpenPattern) {
  Song& song = TheSong();
  int16_t a = AddPattern(1, 0, kBar);
  // The pattern must be open for editing at the time of the click, as that is what makes the
  // eraser refuse it.
  ASSERT_TRUE(OpenPatternForEdit(song, a));
  view_->SetTool(2);
  Paint();
  QTest::mouseClick(view_, Qt::LeftButton, {}, Inside(a));
  EXPECT_EQ(quiet_->Ids(), std::vector<int>{msg::kMayNotChangeDimensions});
  // A handle of 0 or more shows that the pattern still has its memory after the refusal.
  EXPECT_GE(song.patterns[size_t(a)].memHandle, 0);
  // Closed here so that the open edit does not last into the tear-down.
  ClosePatternEdit(song, a, false);
}

TEST_F(TrackGesturesWidgetTest, FarRightPointsConvertToTicksWithoutOverflow) {
  Paint();
  const TrackArea& area = view_->Area();
  const int y = YOf(0);
  // The distances run from the left edge to far beyond the 900-pixel window.
  for (int pixels : {0, 100, 2900, 3000, 30000}) {
    editing::TrackPoint point = view_->TrackPointAt(QPoint(area.areaLeft + pixels, y));
    // A whole note (4 x timebase ticks) spans scale.wholeNote pixels.
    int64_t expected =
        area.viewStart + int64_t(pixels) * 4 * area.scale.timebase / area.scale.wholeNote;
    EXPECT_NEAR(double(point.tick), double(expected), 1.0) << pixels;
    EXPECT_EQ(point.row, 0);
  }
  // Rows below the last drawn one keep counting.
  const TrackRecord& last = TheSong().tracks[15];
  EXPECT_EQ(
      view_->TrackPointAt(QPoint(area.areaLeft + 5, last.rowTop + 2 * area.rowHeight + 1)).row, 17);
}

}  // namespace
}  // namespace tessera

// The track window outside its pattern area, driven by real mouse events:
// the value cells stepping while the button is held (on the test's own
// clock), Mute and Solo, the name drag, the ruler, the headings, the
// splitter, autoscroll, and the editors following a press on another
// pattern.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QFontMetrics>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "files/song_file.h"
#include "frame/display_size.h"
#include "frame/drawing_objects.h"
#include "frame/frame_services.h"
#include "frame/resources.h"
#include "frame/shell_state.h"
#include "frame/window_descriptor.h"
#include "gui/gui_fixture.h"
#include "model/events.h"
#include "model/message_ids.h"
#include "model/pattern_memory.h"
#include "model/patterns.h"
#include "model/tracks.h"
#include "shell/commands.h"
#include "shell/file_commands.h"
#include "shell/main_frame.h"
#include "shell/window_manager.h"
#include "support/test_support.h"
#include "views/info_patch_chooser.h"
#include "views/track_window.h"

namespace tessera {
namespace {

// Feeds mouse events straight to the track window and checks what they leave in the song, the
// window settings and the view. Click points are computed from stored geometry, so a test calls
// Paint, or Show which ends in it, before asking Cell, XOf or a pattern's box for a position.
// Held-button repeats depend on now_, which moves when Step adds to it, so their timing does not
// hang on the speed of the machine. The song, TrackSettings and TrackLinks are reached through
// global accessors, and TearDown puts the links, the step clock and the display size back before
// the base fixture shuts down.
constexpr int32_t kBar = 768;

class TrackListWidgetTest : public test::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    view_ = TrackWindow();
    ASSERT_NE(view_, nullptr);
    view_->SubWindow()->showNormal();
    view_->SubWindow()->resize(900, 420);
    test::ProcessQueuedEvents();
    quiet_ = std::make_unique<test::MessageRecorder>();
    TrackSettings().patternSnap = 4;  // "Bar"
    // The view reads the time through this lambda, which captures the fixture. TearDown has to
    // replace it before the fixture goes away.
    view_->SetStepClock([this] { return now_; });
  }
  void TearDown() override {
    view_->SetStepClock({});
    quiet_.reset();
    // Tests put lambdas in the links that capture their own local variables by reference. Fresh
    // links drop those before another test can call them.
    TrackLinks() = TrackWindowLinks();
    ApplyDisplaySize(100);
    ShellTest::TearDown();
  }
  // Lays the window out and then renders it into a throwaway image, which runs the paint code at
  // once instead of waiting for a paint event. Call it after changing columns, tracks or patterns
  // and before computing a click point.
  void Paint() {
    view_->LayOut();
    QImage image(view_->size(), QImage::Format_RGB32);
    view_->render(&image);
  }
  // Goes back to the natural splitter position, so that a width set earlier by hand does not
  // decide how much of the newly shown column is visible.
  void Show(int column) {
    TrackSettings().columns[size_t(column)].shown = 1;
    TrackSettings().splitter = kSplitterNatural;
    Paint();
  }
  // Gives the middle of a cell in view coordinates. The track is an index from 0, so
  // Cell(kColumnSolo, 1) is the Solo cell of track 2.
  QPoint Cell(int column, int16_t track) const {
    const TrackColumn& c = TrackSettings().columns[size_t(column)];
    return QPoint(c.x + c.pixelWidth / 2,
                  TheSong().tracks[size_t(track)].rowTop + view_->Area().rowHeight / 2);
  }
  // Converts a song tick to a view x: the distance from the first visible tick, scaled to pixels,
  // plus the left edge of the pattern area. With viewStart at 768, tick 1536 lies 768 ticks' worth
  // of pixels into the area.
  int XOf(int32_t tick) const {
    const TrackArea& a = view_->Area();
    return a.areaLeft + int(TicksToPixels(tick - a.viewStart, a.scale));
  }
  // NewPattern has no track argument and takes the record track from the selection, so that is
  // switched for the call and put back, also when the call fails. The 4-byte block holds an end
  // marker and no notes. Returns the new pattern's index, or -1 without a block.
  int16_t AddPattern(int16_t track, int32_t start, int32_t end) {
    Song& song = TheSong();
    int16_t recordTrack = song.selection.recordTrack;
    song.selection.recordTrack = track;
    int16_t created = -1;
    uint8_t* block = NewPattern(song, 4, start, end, false, &created);
    song.selection.recordTrack = recordTrack;
    if (!block) return -1;
    WriteEndMarker(block, 0);
    return created;
  }
  // Serialises the whole song, so comparing two images catches a change in parts of it a test does
  // not name. The check is an EXPECT because a gtest ASSERT cannot be used in a function that
  // returns a value.
  std::vector<uint8_t> Image() const {
    std::vector<uint8_t> image;
    EXPECT_TRUE(BuildSongImage(TheSong(), {}, image));
    return image;
  }
  // Moves the clock on and then runs whatever has become due, in that order. A jump longer than
  // one interval can make several steps due in a single call.
  void Step(int64_t ms) {
    now_ += ms;
    view_->RunDueSteps();
  }

  TrackWindowView* view_ = nullptr;
  std::unique_ptr<test::MessageRecorder> quiet_;
  int64_t now_ = 10000;
};

TEST_F(TrackListWidgetTest, AHeldValueCellStepsAtOnceThenAfter350AndEvery50Milliseconds) {
  Song& song = TheSong();
  Paint();
  ASSERT_EQ(song.tracks[2].program, -1);
  const QPoint prog = Cell(kColumnProg, 2);
  QTest::mousePress(view_, Qt::RightButton, {}, prog);
  EXPECT_EQ(song.tracks[2].program, 0);  // the press steps at once
  EXPECT_TRUE(view_->Stepping());
  EXPECT_EQ(view_->cursor().shape(), Qt::BlankCursor);  // the pointer hides
  struct Tick {
    int64_t advance;
    int16_t program;
  };
  // The advances add up to 349, 350, 399, 400, 450 and 570 ms after the press. The first repeat
  // comes at 350 and the others 50 ms apart, so the last jump of 120 ms passes 500 and 550 and
  // must make two steps, from 3 to 5.
  const Tick ticks[] = {{349, 0}, {1, 1}, {49, 1}, {1, 2}, {50, 3}, {120, 5}};
  for (const Tick& t : ticks) {
    Step(t.advance);
    EXPECT_EQ(song.tracks[2].program, t.program) << "after " << now_ - 10000 << " ms";
  }
  QTest::mouseRelease(view_, Qt::RightButton, {}, prog);
  EXPECT_FALSE(view_->Stepping());
  EXPECT_NE(view_->cursor().shape(), Qt::BlankCursor);
  // A full second after the release would have brought many more steps, so an unchanged 5 shows
  // that the repeat has ended.
  Step(1000);
  EXPECT_EQ(song.tracks[2].program, 5);

  // The left button with Shift takes ten away, and the value stops at OFF.
  QTest::mousePress(view_, Qt::LeftButton, Qt::ShiftModifier, prog);
  // 5 less 10 would be -5, and the value is held at -1, the program's OFF. The 400 ms that follow
  // cover two repeats, which must not take it lower.
  EXPECT_EQ(song.tracks[2].program, -1);
  Step(400);
  EXPECT_EQ(song.tracks[2].program, -1);
  QTest::mouseRelease(view_, Qt::LeftButton, Qt::ShiftModifier, prog);

  // The right button held and the left pressed too: steps of ten.
  song.tracks[2].program = 20;
  QTest::mousePress(view_, Qt::RightButton, {}, prog);
  EXPECT_EQ(song.tracks[2].program, 21);
  QTest::mousePress(view_, Qt::LeftButton, {}, prog);
  Step(350);
  // The right press made 20 into 21. Between the left press and the end of the 350 ms exactly one
  // step of ten is added, giving 31. A step at the second press as well as one at the repeat would
  // give 41.
  EXPECT_EQ(song.tracks[2].program, 31);
  QTest::mouseRelease(view_, Qt::LeftButton, {}, prog);
  QTest::mouseRelease(view_, Qt::RightButton, {}, prog);
  EXPECT_FALSE(view_->Stepping());

  // Channel 1 to "OFF" with a left press on "Ch".
  song.tracks[4].channel = 1;
  QTest::mouseClick(view_, Qt::LeftButton, {}, Cell(kColumnCh, 4));
  EXPECT_EQ(song.tracks[4].channel, 0);
  EXPECT_FALSE(view_->Stepping());
}

TEST_F(TrackListWidgetTest, ADoubleClickOnAValueCellStepsOncePerPress) {
  Song& song = TheSong();
  song.tracks[3].volume = 100;
  Show(kColumnVol);
  // As the system delivers it: press, release, the second press, the
  // double click, the release.
  auto doubleClick = [&](Qt::MouseButton button, QPoint at) {
    QTest::mouseClick(view_, button, {}, at);
    QTest::mousePress(view_, button, {}, at);
    QMouseEvent dbl(QEvent::MouseButtonDblClick, at, view_->mapToGlobal(at), button, button,
                    Qt::NoModifier);
    QApplication::sendEvent(view_, &dbl);
    QTest::mouseRelease(view_, button, {}, at);
  };
  doubleClick(Qt::RightButton, Cell(kColumnVol, 3));
  // Two presses take 100 to 102. The double-click event arrives on top of the second press, and
  // counting it as another step would give 103.
  EXPECT_EQ(song.tracks[3].volume, 102);
  EXPECT_FALSE(view_->Stepping());
  doubleClick(Qt::LeftButton, Cell(kColumnVol, 3));
  EXPECT_EQ(song.tracks[3].volume, 100);
  EXPECT_FALSE(view_->Stepping());
}

TEST_F(TrackListWidgetTest, PatchAndPortCellsNeedAChannelAndAnOpenPort) {
  Song& song = TheSong();
  Show(kColumnPatch);
  auto chooser = InfoPatchChooser();
  std::vector<int> asked;
  InfoPatchChooser() = [&](int16_t port, int channel, int program) {
    asked = {port, channel, program};
    return 33;
  };
  song.tracks[2].channel = 0;
  quiet_->reports.clear();
  QTest::mouseClick(view_, Qt::LeftButton, {}, Cell(kColumnPatch, 2));
  EXPECT_EQ(quiet_->Ids(), (std::vector<int>{msg::kNoChannelForPatch}));
  EXPECT_TRUE(asked.empty());
  song.tracks[2].channel = 10;
  song.tracks[2].program = 5;
  Paint();
  QTest::mouseClick(view_, Qt::LeftButton, {}, Cell(kColumnPatch, 2));
  // The song stores channel 10 counted from 1, while the chooser is asked for 9, counted from 0.
  // The 33 it returns becomes the track's program.
  EXPECT_EQ(asked, (std::vector<int>{0, 9, 5}));
  EXPECT_EQ(song.tracks[2].program, 33);
  InfoPatchChooser() = chooser;

  // No open output port: message 44 and no list.
  TrackLinks().openOutputPorts = [] { return std::vector<PortChoice>{}; };
  quiet_->reports.clear();
  QTest::mouseClick(view_, Qt::LeftButton, {}, Cell(kColumnPort, 2));
  EXPECT_EQ(quiet_->Ids(), (std::vector<int>{msg::kNoOutputPorts}));
  EXPECT_EQ(view_->CurrentPortList(), nullptr);
  TrackLinks().openOutputPorts = [] { return std::vector<PortChoice>{{0, "Out A"}, {1, "Out B"}}; };
  QTest::mouseClick(view_, Qt::LeftButton, {}, Cell(kColumnPort, 2));
  EXPECT_NE(view_->CurrentPortList(), nullptr);
}

TEST_F(TrackListWidgetTest, SoloOnTrackTwoThenFourThenOffBringsBackTheMutes) {
  Song& song = TheSong();
  Show(kColumnMute);
  Show(kColumnSolo);
  QTest::mouseClick(view_, Qt::LeftButton, {}, Cell(kColumnMute, 5));  // the user's own mute
  ASSERT_EQ(song.tracks[5].mute, 1);
  // Taken after the user's own mute and before the first solo: this is the state that switching
  // the last solo off has to restore.
  const std::vector<uint8_t> before = Image();
  auto mutes = [&] {
    std::vector<int16_t> m;
    for (int i = 0; i < 6; ++i) m.push_back(song.tracks[size_t(i)].mute);
    return m;
  };
  QTest::mouseClick(view_, Qt::LeftButton, {}, Cell(kColumnSolo, 1));  // track 2
  EXPECT_EQ(mutes(), (std::vector<int16_t>{1, 0, 1, 1, 1, 1}));
  Paint();
  QTest::mouseClick(view_, Qt::LeftButton, {}, Cell(kColumnSolo, 3));  // track 4
  EXPECT_EQ(song.tracks[1].solo, 0);
  EXPECT_EQ(song.tracks[3].solo, 1);
  // Moving the solo mutes track 2 again and opens track 4. The mutes saved for later must stay
  // those from before the first solo, not the ones the first solo made.
  EXPECT_EQ(mutes(), (std::vector<int16_t>{1, 1, 1, 0, 1, 1}));
  Paint();
  QTest::mouseClick(view_, Qt::LeftButton, {}, Cell(kColumnSolo, 3));  // off
  EXPECT_EQ(mutes(), (std::vector<int16_t>{0, 0, 0, 0, 0, 1}));
  EXPECT_EQ(Image(), before);
  // The cells show it: the Solo picture of track 4 is up again.
  EXPECT_STREQ(TrackCellPicture(kColumnSolo, song.tracks[3]), "MUTE_BUT");
}

// The Solo cells remember the mutes of the last solo switched off, so that
// soloing the same track again brings them back; another song must not get
// the old one's. A mute changed while track 2 soloed tells the two apart.
TEST_F(TrackListWidgetTest, NewAndAnOpenedSongForgetTheSolosOfTheSongBefore) {
  QTemporaryDir files;
  ASSERT_TRUE(files.isValid());
  const std::string songPath = files.filePath("PLAIN.SNG").toStdString();
  {
    std::vector<uint8_t> plain = Image();
    // The file object ends with this block, which closes the file and writes out its buffer before
    // the Open case reads it.
    QFile file(QString::fromStdString(songPath));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(reinterpret_cast<const char*>(plain.data()), qint64(plain.size()));
  }
  const std::pair<const char*, std::function<void()>> replacements[] = {
      {"New",
       [this] {
         // Set up before the command, because the message box holds up DispatchCommand until it is
         // answered. Pressing No lets New go on without saving.
         test::OnNextModal([](QWidget* modal) {
           if (auto* box = qobject_cast<QMessageBox*>(modal)) box->button(QMessageBox::No)->click();
         });
         frame().DispatchCommand(kCmdNew);
       }},
      {"Open", [&] { ASSERT_TRUE(LoadFileOfTypeQuietly(kSongType, songPath)); }},
  };
  for (const auto& [name, replace] : replacements) {
    SCOPED_TRACE(name);
    Song& song = TheSong();
    Show(kColumnMute);
    Show(kColumnSolo);
    QTest::mouseClick(view_, Qt::LeftButton, {}, Cell(kColumnSolo, 1));  // track 2 alone
    QTest::mouseClick(view_, Qt::LeftButton, {}, Cell(kColumnMute, 3));  // track 4 heard too
    ASSERT_EQ(song.tracks[3].mute, 0);
    QTest::mouseClick(view_, Qt::LeftButton, {}, Cell(kColumnSolo, 1));  // off
    // The window now remembers a solo of track 2 with track 4 left audible. If that outlived the
    // song, the solo below would leave track 4 unmuted instead of muting it.
    ASSERT_EQ(view_->Solos().lastSwitchedOff, 1);

    replace();
    test::ProcessQueuedEvents();
    EXPECT_EQ(view_->Solos().lastSwitchedOff, -1);
    Show(kColumnMute);
    Show(kColumnSolo);
    ASSERT_EQ(TheSong().tracks[3].mute, 0);
    QTest::mouseClick(view_, Qt::LeftButton, {}, Cell(kColumnSolo, 1));
    // A first solo in this song: every other track is muted, track 4 too.
    EXPECT_EQ(TheSong().tracks[1].mute, 0);
    EXPECT_EQ(TheSong().tracks[3].mute, 1);
    // Switching off brings back the unmuted track 4 and leaves no solo on for the next round of
    // the loop.
    QTest::mouseClick(view_, Qt::LeftButton, {}, Cell(kColumnSolo, 1));
    EXPECT_EQ(TheSong().tracks[3].mute, 0);
  }
}

TEST_F(TrackListWidgetTest, DraggingANameMovesTheTrackAndUndoPutsItBack) {
  Song& song = TheSong();
  int16_t a = AddPattern(1, 0, kBar);
  SetName(song.tracks[1].name, "Lead");
  SetName(song.tracks[2].name, "Bass");
  Paint();
  const QPoint from = Cell(kColumnName, 1);
  const QPoint to = Cell(kColumnName, 4);
  QTest::mousePress(view_, Qt::LeftButton, {}, from);
  EXPECT_EQ(song.selection.currentTrack, 1);  // the press makes it current
  // The press has already changed the current track, so the image is taken after it and Undo is
  // compared with the state the drag started from.
  const std::vector<uint8_t> before = Image();
  QTest::mouseMove(view_, to);
  // The row's frame follows the pointer up and down.
  ASSERT_NE(view_->DragFrame(), nullptr);
  EXPECT_EQ(view_->DragFrame()->geometry().top(), song.tracks[1].rowTop + (to.y() - from.y()));
  QTest::mouseRelease(view_, Qt::LeftButton, {}, to);
  EXPECT_EQ(NameText(song.tracks[4].name), "Lead");
  // Track 2's row moves to index 4 and the rows between close up, so Bass goes from index 2 to
  // index 1. The pattern's track number has to follow its row.
  EXPECT_EQ(NameText(song.tracks[1].name), "Bass");
  EXPECT_EQ(song.patterns[size_t(a)].track, 4);
  frame().DispatchCommand(kCmdUndo);
  test::ProcessQueuedEvents();
  EXPECT_EQ(Image(), before);
}

TEST_F(TrackListWidgetTest, RulerClicksSetTheLocatorsAndCtrlMovesTheSongPosition) {
  Song& song = TheSong();
  std::vector<int32_t> located;
  TrackLinks().locate = [&](int32_t tick) { located.push_back(tick); };
  Paint();
  const int y = view_->RulerRect().center().y();
  // A little past bar 3's line snaps to it with Snap "Bar".
  QTest::mouseClick(view_, Qt::LeftButton, {}, QPoint(XOf(2 * kBar) + 2, y));
  EXPECT_EQ(song.settings.leftLocator, 2 * kBar);
  // Two pixels before tick 3840 snaps forward to it, so the ruler takes the nearest bar line and
  // not the one to the left.
  QTest::mouseClick(view_, Qt::RightButton, {}, QPoint(XOf(5 * kBar) - 2, y));
  EXPECT_EQ(song.settings.rightLocator, 5 * kBar);
  QTest::mouseClick(view_, Qt::LeftButton, Qt::ControlModifier, QPoint(XOf(kBar) + 1, y));
  EXPECT_EQ(located, (std::vector<int32_t>{kBar}));
  EXPECT_EQ(view_->MarkerTick(), kBar);
  EXPECT_EQ(song.settings.leftLocator, 2 * kBar);  // Ctrl left the locators alone
}

TEST_F(TrackListWidgetTest, APressOnAHeadingOpensTheColumnDialogOnThatColumn) {
  Paint();
  const TrackColumn& ch = TrackSettings().columns[kColumnCh];
  const QPoint at(ch.x + ch.pixelWidth / 2, ch.y + 3);
  bool opened = false, focused = false;
  QString caption;
  // The click below does not return while the dialog is open, so the checks are made from this
  // callback, which must also press Cancel to let the test continue.
  test::OnNextModal([&](QWidget* modal) {
    opened = qobject_cast<QDialog*>(modal) != nullptr;
    caption = modal->windowTitle();
    focused =
        modal->focusWidget() == FindControl(modal, kFirstColumnBox + ScreenPositionOf(kColumnCh));
    FindControlAs<QPushButton>(modal, kColumnDialogCancel)->click();
  });
  QTest::mouseClick(view_, Qt::LeftButton, {}, at);
  EXPECT_TRUE(opened);
  EXPECT_EQ(caption.toStdString(), "Select Track Columns");
  EXPECT_TRUE(focused);
}

TEST_F(TrackListWidgetTest, DraggingTheSplitterMovesTheBoundaryAndShowsTheResizeCursor) {
  Paint();
  const int natural = view_->ColumnAreaWidth();
  const int y = view_->RowsTop() + 40;
  QTest::mouseMove(view_, QPoint(natural, y));
  EXPECT_EQ(view_->cursor().shape(), Qt::SplitHCursor);
  QTest::mouseMove(view_, QPoint(natural + 60, y));
  EXPECT_NE(view_->cursor().shape(), Qt::SplitHCursor);

  // A release where the press was changes nothing.
  QTest::mousePress(view_, Qt::LeftButton, {}, QPoint(natural, y));
  QTest::mouseRelease(view_, Qt::LeftButton, {}, QPoint(natural, y));
  EXPECT_EQ(view_->ColumnAreaWidth(), natural);

  QTest::mousePress(view_, Qt::LeftButton, {}, QPoint(natural + 1, y));
  QTest::mouseMove(view_, QPoint(natural - 25, y));
  ASSERT_NE(view_->DragFrame(), nullptr);  // the line follows the pointer
  EXPECT_EQ(view_->DragFrame()->geometry().left(), natural - 25);
  QTest::mouseRelease(view_, Qt::LeftButton, {}, QPoint(natural - 25, y));
  // The press was one pixel right of the boundary, yet the result is natural - 25 and not natural
  // - 26: the boundary goes to where the pointer is released, not by the distance it travelled.
  EXPECT_EQ(view_->ColumnAreaWidth(), natural - 25);
  EXPECT_EQ(view_->Area().areaLeft, natural - 25);
  EXPECT_EQ(TrackSettings().splitter, natural - 25);
  // The window layout keeps the new width for the next start.
  EXPECT_EQ(TheWindowLayout().track.listWidth, natural - 25);
}

TEST_F(TrackListWidgetTest, ZoomButtonsStepTheZoomWithinItsRange) {
  Song& song = TheSong();
  song.settings.trackZoom = 31;
  Paint();
  auto press = [&](int16_t kind) {
    // Finds the button by its kind among the controls as last laid out and clicks its centre. A
    // kind that is not there fails the test instead of passing silently.
    for (const ControlRecord& c : Descriptor(kTrackWindow).laidOut)
      if (c.kind == kind) {
        QTest::mouseClick(view_, Qt::LeftButton, {}, QPoint(c.x + c.width / 2, c.y + c.height / 2));
        return;
      }
    ADD_FAILURE() << "no button " << kind;
  };
  press(kControlZoomInButton);
  EXPECT_EQ(TrackZoom(song), 32);
  press(kControlZoomInButton);
  // 32 is the upper end of the range, so a second press on zoom in leaves it there and one press
  // on zoom out gives 31.
  EXPECT_EQ(TrackZoom(song), 32);
  press(kControlZoomOutButton);
  EXPECT_EQ(TrackZoom(song), 31);
  EXPECT_EQ(TheWindowLayout().track.zoom, 31);
}

TEST_F(TrackListWidgetTest, TheArrowButtonsGoToTheEndsAndTheDoubleArrowsFitAndFind) {
  Song& song = TheSong();
  // Sixty tracks in use, with a pattern on index 50 and another at bar index 200, give the view
  // room to scroll both down and across.
  for (int t = 0; t < 60; ++t) song.tracks[size_t(t)].inUse = 1;
  AddPattern(2, 0, kBar);
  AddPattern(50, 200 * kBar, 201 * kBar);
  song.settings.trackZoom = 20;
  Paint();
  auto press = [&](int16_t kind) {
    for (const ControlRecord& c : Descriptor(kTrackWindow).laidOut)
      if (c.kind == kind) {
        QTest::mouseClick(view_, Qt::LeftButton, {}, QPoint(c.x + c.width / 2, c.y + c.height / 2));
        // Lays out again after the press, so that the next button and the checks use current
        // positions.
        Paint();
        return;
      }
    ADD_FAILURE() << "no button " << kind;
  };
  press(kControlRightButton);
  EXPECT_GT(view_->FirstBarIndex(), 150);
  press(kControlLeftButton);
  EXPECT_EQ(view_->FirstBarIndex(), 0);
  press(kControlBottomButton);
  EXPECT_GT(view_->FirstTrack(), 20);
  press(kControlTopButton);
  EXPECT_EQ(view_->FirstTrack(), 0);
  SetCurrentTrack(song, 25);
  press(kControlVertButton);
  EXPECT_EQ(view_->FirstTrack(), 25);
  // The whole song across: its end lies inside the pattern area.
  press(kControlHorizButton);
  EXPECT_LT(TrackZoom(song), 20);
  EXPECT_EQ(view_->FirstBarIndex(), 0);
  // QRect's right() is the last pixel inside, so the added 1 allows the song's end to fall exactly
  // on the area's edge.
  EXPECT_LE(XOf(201 * kBar), view_->PatternArea().right() + 1);
}

TEST_F(TrackListWidgetTest, APatternDragAtTheRightEdgeScrollsTheView) {
  Song& song = TheSong();
  int16_t a = AddPattern(2, 0, kBar);
  ClearPatternSelection(song);
  Paint();
  const auto& box = song.patterns[size_t(a)].box;
  // The box holds left, top, right and bottom. The point is four pixels in from the left edge at
  // half height, so the press lands on the pattern's body.
  const QPoint from(box[0] + 4, (box[1] + box[3]) / 2);
  QTest::mousePress(view_, Qt::LeftButton, {}, from);
  EXPECT_TRUE(view_->AutoScrolling());
  const QRect area = view_->PatternArea();
  const QPoint edge(area.right(), from.y());
  QTest::mouseMove(view_, edge);
  const int firstBar = view_->FirstBarIndex();
  // The scroll step is called directly instead of waiting for a timer. With the pointer at the
  // right edge one call moves the view by one bar.
  view_->AutoScrollTick(edge);
  EXPECT_EQ(view_->FirstBarIndex(), firstBar + 1);
  view_->AutoScrollTick(edge);
  EXPECT_EQ(view_->FirstBarIndex(), firstBar + 2);
  QTest::mouseRelease(view_, Qt::LeftButton, {}, edge);
  EXPECT_FALSE(view_->AutoScrolling());
  // The drop takes the scrolled view: the pattern lands right of the old edge.
  EXPECT_GT(song.patterns[size_t(a)].start, PixelsToTicks(area.width(), view_->Area().scale));
}

TEST_F(TrackListWidgetTest, APressOnAnotherPatternSwitchesTheOpenEditorToIt) {
  Song& song = TheSong();
  int16_t a = AddPattern(1, 0, kBar);
  int16_t b = AddPattern(3, kBar, 2 * kBar);
  ClearPatternSelection(song);
  SelectPattern(song, a);
  ASSERT_EQ(OpenWindow(kPianoRollWindow), OpenResult::Opened);
  ASSERT_EQ(song.selection.openPattern, a);
  view_->SubWindow()->raise();
  Paint();
  const auto& box = song.patterns[size_t(b)].box;
  QTest::mouseClick(view_, Qt::LeftButton, {}, QPoint(box[0] + 4, (box[1] + box[3]) / 2));
  test::ProcessQueuedEvents();
  EXPECT_EQ(song.selection.openPattern, b);
  EXPECT_EQ(song.patterns[size_t(a)].selected, 0);
  EXPECT_EQ(song.patterns[size_t(b)].selected, 1);
  EXPECT_NE(FindOpenView(kPianoRollWindow), nullptr);
  // Nothing else happened: the pattern did not move.
  EXPECT_EQ(song.patterns[size_t(b)].start, kBar);
  EXPECT_EQ(song.patterns[size_t(b)].track, 3);
}

TEST_F(TrackListWidgetTest, TheChColumnShowsOffWholeAtEveryDisplaySize) {
  Song& song = TheSong();
  song.tracks[16].inUse = 1;
  song.tracks[16].channel = 0;
  for (TrackColumn& c : TrackSettings().columns) c.shown = 1;
  for (int percent : {100, 125, 150, 200}) {
    ApplyDisplaySize(percent);
    TrackSettings().splitter = kSplitterNatural;
    Paint();
    // The font is fetched after the new display size is applied, so text is measured at the size
    // the columns were laid out for.
    QFontMetrics fm(FontOf(Descriptor(kTrackWindow).font));
    for (int column = 0; column < kTrackColumnCount; ++column) {
      const TrackColumn& c = TrackSettings().columns[size_t(column)];
      // Channel 0 gives OFF in the Ch column, but the loop goes through the other columns too,
      // checking cell text with 4 pixels to spare and headings with 1.
      std::string text = TrackCellText(column, song.tracks[16], nullptr);
      EXPECT_LE(fm.horizontalAdvance(QString::fromStdString(text)) + 4, c.pixelWidth)
          << c.heading << " at " << percent << "%";
      EXPECT_LE(fm.horizontalAdvance(QString::fromUtf8(c.heading)) + 1, c.pixelWidth)
          << c.heading << " at " << percent << "%";
    }
  }
}

}  // namespace
}  // namespace tessera

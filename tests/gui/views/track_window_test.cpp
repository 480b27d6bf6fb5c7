/*
 * Drives the track window in a started program and checks what it shows and what it changes. A
 * typical test puts patterns into the song or imports a MIDI file, paints the view into an image,
 * and compares pattern boxes, scroll state and pixel colours with positions worked out from ticks.
 * Painting is part of the sequence, because row positions and pattern boxes come from the last
 * paint and click points are read from them. Clicks, button presses, dialogs and engine messages
 * then change the song, the window settings or the engine, which the tests read back directly.
 * Tests of calls out of the window replace the callbacks in TrackLinks() with their own.
 */
#include "views/track_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QImage>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>

#include "editing/track_selection.h"
#include "engine/play_state.h"
#include "engine/scheduler.h"
#include "files/midi_import.h"
#include "frame/display_size.h"
#include "frame/drawing_objects.h"
#include "frame/engine_link.h"
#include "frame/frame_services.h"
#include "frame/resources.h"
#include "frame/shell_state.h"
#include "gui/gui_fixture.h"
#include "model/message_ids.h"
#include "model/musical_time.h"
#include "model/patterns.h"
#include "model/play_change.h"
#include "model/tracks.h"
#include "shell/main_frame.h"
#include "shell/service_links.h"
#include "shell/window_manager.h"
#include "support/bracket_watch.h"
#include "support/midi_file_bytes.h"
#include "support/test_support.h"

namespace tessera {
namespace {

using Bytes = std::vector<uint8_t>;

// The start of a bar of the fixture's map: two bars of 4/4, then 3/4.
int32_t FixtureBarStart(int bar) { return bar <= 3 ? (bar - 1) * 768 : 1536 + (bar - 3) * 576; }

// A format-1 file of 16 named tracks at 192 ticks; track i holds one note
// and ends its last bar just before bar i + 2, so that its pattern ends on
// that bar line. The last track starts in 4/4 and switches to 3/4 at bar 3.
Bytes SixteenTrackFile() {
  std::vector<test::Track> tracks(16);
  for (int i = 0; i < 16; ++i) {
    test::Track& t = tracks[size_t(i)];
    t.Name("Part " + std::to_string(i + 1));
    // The second data byte of a time signature event is a power of two, so {4, 2} is 4/4 and {3,
    // 2} is 3/4. Tick 1536 is two 4/4 bars of 768 ticks.
    if (i == 15)
      t.Meta(0, 0x58, {0x04, 0x02, 0x18, 0x08}).Meta(1536, 0x58, {0x03, 0x02, 0x18, 0x08});
    // Event times are deltas, and the 3/4 event has already moved the last track to tick 1536, so
    // its note length is counted from there. Track 15 ends at 1536 + 14 * 576 - 1 = 9599, a delta
    // of 8063; track 0 ends at 767.
    int32_t now = i == 15 ? 1536 : 0;
    int32_t last = FixtureBarStart(i + 2) - 1;
    t.On(0, i, 60).Off(uint32_t(last - now), i, 60).End();
  }
  // 192 ticks to the quarter note make a whole note 768 ticks, the unit FixtureBarStart counts in.
  return test::MidiFile(1, 192, tracks);
}

// Gives each test the track window at a known size, with message boxes recorded instead of shown.
// The helpers turn patterns, cells and ticks into view pixels; those that read boxes or row
// positions are valid for the last paint, so a test renders first.
class TrackWindowTest : public test::ShellTest {
 protected:
  // The base class has to start the shell first, since the window is looked up right after it.
  // Queued events are run after the resize so that the first test step sees the new size.
  void SetUp() override {
    ShellTest::SetUp();
    view_ = TrackWindow();
    ASSERT_NE(view_, nullptr);
    view_->SubWindow()->showNormal();
    view_->SubWindow()->resize(900, 420);
    test::ProcessQueuedEvents();
    // A message box would wait for a click that never comes.
    quiet_ = std::make_unique<test::MessageRecorder>();
  }
  // The links are emptied before the shell goes down: callbacks set by a test may hold references
  // to its local variables, which are gone by now.
  void TearDown() override {
    quiet_.reset();
    TrackLinks() = TrackWindowLinks();
    ShellTest::TearDown();
  }
  // Paints the view off screen and returns the picture. The paint also brings the row positions,
  // pattern boxes and ruler marks up to date, so some tests call this only for that effect. The
  // fill is needed because a new QImage starts with undefined pixels.
  QImage Render() {
    QImage image(view_->size(), QImage::Format_RGB32);
    image.fill(Qt::red);
    view_->render(&image);
    return image;
  }
  // Adds a four-byte pattern to a track and returns its index, or -1 when NewPattern gives no
  // block. NewPattern takes no track, so the record track is set first, and it stays on this track
  // afterwards; tests that care about the record track set it themselves.
  int16_t AddPattern(int16_t track, int32_t start, int32_t end, const char* name = "") {
    Song& song = TheSong();
    SetRecordTrack(song, track);
    int16_t created = -1;
    uint8_t* block = NewPattern(song, 4, start, end, false, &created);
    if (!block) return -1;
    block[0] = block[1] = block[2] = 0;
    block[3] = 0xFC;
    SetName(song.patterns[size_t(created)].name, name);
    return created;
  }
  // A point dx pixels from the block's left edge and halfway down it. The box holds left, top,
  // right and bottom in view pixels.
  QPoint Inside(int16_t pattern, int dx = 4) const {
    const auto& b = TheSong().patterns[size_t(pattern)].box;
    return QPoint(b[0] + dx, (b[1] + b[3]) / 2);
  }
  // The middle of a cell. The column must be shown: a hidden one has width 0, and the point would
  // fall on the edge of its neighbour.
  QPoint CellOf(int column, int16_t track) const {
    const TrackColumn& c = TrackSettings().columns[size_t(column)];
    return QPoint(c.x + c.pixelWidth / 2,
                  TheSong().tracks[size_t(track)].rowTop + view_->Area().rowHeight / 2);
  }
  // Works out the x of a tick from the zoom and the view start, independently of the boxes that
  // the paint stored. With the view at bar 1, tick 0 gives the left edge of the pattern area.
  int ExpectedX(int32_t tick) const {
    return view_->Area().areaLeft +
           int(TicksToPixels(tick - view_->Area().viewStart, view_->Area().scale));
  }
  TrackWindowView* view_ = nullptr;
  std::unique_ptr<test::MessageRecorder> quiet_;
};

// Close All must leave the track window alone while it closes the others. Comparing the pointer
// also rules out that the window was closed and opened anew.
TEST_F(TrackWindowTest, TheFrameShowsTheTrackWindowAtStartAndKeepsItOnCloseAll) {
  EXPECT_EQ(Descriptor(kTrackWindow).open, 1);
  EXPECT_EQ(view_->windowTitle().toStdString(), "Track - (Untitled)");
  // A bare child view stands in for the notepad, so that there is a second window for Close All to
  // close.
  RegisterViewFactory(kNotepadWindow, [] { return new ChildView(kNotepadWindow); });
  ASSERT_EQ(OpenWindow(kNotepadWindow), OpenResult::Opened);
  test::MessageRecorder recorder;
  frame().DispatchCommand(kCmdCloseAll);
  test::ProcessQueuedEvents();
  EXPECT_EQ(TrackWindow(), view_);
  EXPECT_EQ(Descriptor(kNotepadWindow).open, 0);
  EXPECT_TRUE(recorder.reports.empty());
}

TEST_F(TrackWindowTest, ASixteenTrackMidiFileShowsSixteenRowsWithBlocksOnTheBarLines) {
  Song& song = TheSong();
  ASSERT_EQ(ImportMidiFile(song, SixteenTrackFile(), true).result, ImportResult::Done);
  ASSERT_TRUE(song.conductor.conductorOn);
  QImage image = Render();
  const TrackArea& area = view_->Area();
  const int h = area.rowHeight;
  // A whole note is half a character per zoom step, but at least one pixel: 6-pixel characters at
  // zoom 8 give 3 * 8 = 24.
  EXPECT_EQ(area.scale.wholeNote, std::max(MetricsOf(0).charWidth / 2, 1) * TrackZoom(song));
  // Sixteen rows less the rows that fit on a page; if all of them fit, the maximum is 0 and not
  // negative.
  EXPECT_EQ(view_->ScrollState(Qt::Vertical).maximum,
            std::max(16 - view_->ScrollState(Qt::Vertical).page, 0));

  std::map<int32_t, int> rulerX;
  for (const RulerMark& m : view_->RulerMarks()) rulerX[m.bar] = m.x;
  const int nameX = TrackSettings().columns[kColumnName].x + 3;
  for (int16_t track = 0; track < 16; ++track) {
    const TrackRecord& t = song.tracks[size_t(track)];
    ASSERT_TRUE(t.inUse);
    EXPECT_EQ(NameText(t.name), "Part " + std::to_string(track + 1));
    EXPECT_EQ(t.rowTop, view_->RowsTop() + track * h);
    EXPECT_EQ(t.rowHeight, h);
    const PatternRecord& p = song.patterns[size_t(t.patterns[0])];
    // Bars count from 1 and tracks from 0: track 0 fills bar 1 and so ends on the line of bar 2,
    // track 15 on that of bar 17.
    const int bar = track + 2;
    // From BarToTicks and the zoom, and from the bar the file was made to end on.
    ASSERT_EQ(BarToTicks(song, bar).tick, FixtureBarStart(bar));
    EXPECT_EQ(p.box[0], ExpectedX(BarToTicks(song, 1).tick)) << track;
    // The right edge is exclusive, one pixel past the bar line, which is why the ruler comparison
    // further down takes 1 off again.
    EXPECT_EQ(p.box[2], ExpectedX(BarToTicks(song, bar).tick) + 1) << track;
    EXPECT_EQ(p.box[1], area.areaTop + track * h + 2);
    EXPECT_EQ(p.box[3], area.areaTop + (track + 1) * h + 1);
    EXPECT_EQ(p.track, track);
    // Each block ends on the ruler's line for its bar, which the ruler draws.
    ASSERT_TRUE(rulerX.count(bar)) << bar;
    EXPECT_EQ(p.box[2] - 1, rulerX[bar]);
    EXPECT_EQ(image.pixelColor(rulerX[bar], area.areaTop - 1), QColor(Qt::black)) << bar;
    // The row's name is written in its Name cell.
    bool ink = false;
    // Looks for a single dark pixel in the first 20 columns of the text, which is enough to show
    // writing without depending on the font's shapes.
    for (int x = nameX; x < nameX + 20 && !ink; ++x)
      for (int y = t.rowTop + 1; y < t.rowTop + h && !ink; ++y)
        ink = image.pixelColor(x, y).lightness() < 128;
    // The current track's cells are drawn inverted, so dark pixels say nothing about its name and
    // the row is let through.
    EXPECT_TRUE(ink || t.current) << track;
  }
}

TEST_F(TrackWindowTest, ChildrenAreDottedMutedPatternsGreyAndSelectedOnesInverted) {
  Song& song = TheSong();
  song.settings.trackZoom = 16;
  song.settings.leftLocator = song.settings.rightLocator = 768 * 40;  // out of the way
  int16_t parent = AddPattern(0, 0, 3072);
  // The copy becomes the child. It is moved to the four bars after its parent, ticks 3072 to 6144,
  // and put on the same track, so that the two blocks do not overlap.
  int16_t child = CopyPattern(song, parent, false);
  ASSERT_GE(child, 0);
  song.patterns[size_t(child)].start = 3072;
  song.patterns[size_t(child)].end = 6144;
  ASSERT_TRUE(MovePatternToTrack(song, 0, child));
  int16_t muted = AddPattern(1, 0, 3072);
  song.patterns[size_t(muted)].mute = 1;
  int16_t selected = AddPattern(2, 0, 3072);
  // Drops any selection left by the steps above, so that only the one pattern picked next is drawn
  // inverted.
  ClearPatternSelection(song);
  editing::SelectPattern(song, selected, false);
  QImage image = Render();

  // Reads a pixel relative to a block. Negative offsets count from the right or bottom edge, and
  // as those are exclusive, -1 is the last line inside the block.
  auto at = [&](int16_t p, int dx, int dy) {
    const auto& b = song.patterns[size_t(p)].box;
    return image.pixelColor(dx >= 0 ? b[0] + dx : b[2] + dx, dy >= 0 ? b[1] + dy : b[3] + dy);
  };
  auto middle = [&](int16_t p) {
    return (song.patterns[size_t(p)].box[3] - song.patterns[size_t(p)].box[1]) / 2;
  };
  const auto& pb = song.patterns[size_t(parent)].box;
  // The dot count below reads up to 25 pixels into the block, so a narrower one would make it
  // meaningless.
  ASSERT_GT(pb[2] - pb[0], 30);
  // An independent pattern: white inside a black frame, with a grey shadow right and below.
  EXPECT_EQ(at(parent, 0, middle(parent)), QColor(Qt::black));
  EXPECT_EQ(at(parent, 8, middle(parent)), QColor(Qt::white));
  EXPECT_EQ(at(parent, 8, -1), QColor(Qt::black));                       // the frame's bottom line
  EXPECT_EQ(image.pixelColor(pb[0] + 8, pb[3]), QColor(128, 128, 128));  // the shadow below it
  const auto& mb = song.patterns[size_t(muted)].box;
  EXPECT_EQ(image.pixelColor(mb[2], mb[1] + 3), QColor(128, 128, 128));  // and right of it
  // Counts black pixels along the line just inside the top frame, over the 24 columns from 2 to
  // 25. A dotted line sets every other one, giving 12; the parent has none there.
  int parentDots = 0, childDots = 0;
  for (int x = 2; x < 26; ++x) {
    parentDots += at(parent, x, 1) == QColor(Qt::black);
    childDots += at(child, x, 1) == QColor(Qt::black);
  }
  EXPECT_EQ(parentDots, 0);
  // A child: a dotted rectangle inside its frame, every other pixel, and no shadow.
  EXPECT_EQ(childDots, 12);
  EXPECT_NE(at(child, 2, 1), at(child, 3, 1));
  const auto& cb = song.patterns[size_t(child)].box;
  // Light grey is the background of the pattern area, so these two points, where an independent
  // pattern has its shadow, show that nothing was drawn.
  EXPECT_EQ(image.pixelColor(cb[2], cb[1] + 3), QColor(192, 192, 192));
  EXPECT_EQ(image.pixelColor(cb[0] + 8, cb[3]), QColor(192, 192, 192));
  // Muted: light grey inside, the frame unchanged.
  EXPECT_EQ(at(muted, 8, middle(muted)), QColor(192, 192, 192));
  EXPECT_EQ(at(muted, 0, middle(muted)), QColor(Qt::black));
  // Selected: the whole block inverted.
  EXPECT_EQ(at(selected, 8, middle(selected)), QColor(Qt::black));
  EXPECT_EQ(at(selected, 8, 0), QColor(Qt::white));
}

TEST_F(TrackWindowTest, TheColumnDialogShowsTheColumnsAndOkChangesThem) {
  Render();
  TrackWindowSettings& s = TrackSettings();
  const QPoint pointer(300, 300);
  bool underPointer = false, focused = false, startTicks = false;
  // The handler has to be in place before the dialog is run, because RunColumnDialog returns only
  // once the dialog has ended. It notes what it sees in local flags, which are checked afterwards.
  test::OnNextModal([&](QWidget* modal) {
    // The box numbers follow the order of the columns on the screen, not the column constants,
    // hence the conversion.
    auto* ch = FindControlAs<QCheckBox>(modal, kFirstColumnBox + ScreenPositionOf(kColumnCh));
    auto* prog = FindControlAs<QCheckBox>(modal, 552);
    auto* vol = FindControlAs<QCheckBox>(modal, 557);
    ASSERT_TRUE(ch && prog && vol);
    startTicks = prog->isChecked() && ch->isChecked() && !vol->isChecked();
    // The dialog is expected to open with the box of the clicked column under the pointer; both
    // are compared in screen coordinates.
    underPointer = QRect(ch->mapToGlobal(QPoint(0, 0)), ch->size()).contains(pointer);
    focused = modal->focusWidget() == ch;
    prog->setChecked(false);
    vol->setChecked(true);
    FindControlAs<QPushButton>(modal, kColumnDialogOk)->click();
  });
  EXPECT_TRUE(view_->RunColumnDialog(kColumnCh, pointer));
  EXPECT_TRUE(startTicks);
  EXPECT_TRUE(underPointer);
  EXPECT_TRUE(focused);
  EXPECT_EQ(s.columns[kColumnProg].shown, 0);
  EXPECT_EQ(s.columns[kColumnVol].shown, 1);
  EXPECT_EQ(s.columns[kColumnProg].pixelWidth, 0);
  // "Vol" now starts where "Port" ends, since hidden columns between them take no width.
  EXPECT_EQ(s.columns[kColumnVol].x, s.columns[kColumnPort].x + s.columns[kColumnPort].pixelWidth);
  // The column area took its natural width.
  const TrackColumn& midi = s.columns[kColumnMidi];
  // "Midi" is the last column on the screen, so its right edge is the natural width, and the
  // pattern area begins there.
  EXPECT_EQ(view_->ColumnAreaWidth(), midi.x + midi.pixelWidth);
  EXPECT_EQ(view_->Area().areaLeft, view_->ColumnAreaWidth());
}

TEST_F(TrackWindowTest, CancelChangesNoColumnAndUntickingAllLeavesInfo) {
  Render();
  TrackColumns before = TrackSettings().columns;
  test::OnNextModal([](QWidget* modal) {
    for (int id = kFirstColumnBox; id < kFirstColumnBox + kTrackColumnCount; ++id)
      FindControlAs<QCheckBox>(modal, id)->setChecked(false);
    // Every box has been cleared, but leaving through Cancel must discard that, including the rule
    // that keeps "Info..." shown.
    FindControlAs<QPushButton>(modal, kColumnDialogCancel)->click();
  });
  EXPECT_FALSE(view_->RunColumnDialog(kColumnName, QPoint(50, 50)));
  for (int i = 0; i < kTrackColumnCount; ++i)
    EXPECT_EQ(TrackSettings().columns[size_t(i)].shown, before[size_t(i)].shown);

  bool firstFocused = false;
  test::OnNextModal([&](QWidget* modal) {
    firstFocused = modal->focusWidget() == FindControl(modal, kFirstColumnBox);
    for (int id = kFirstColumnBox; id < kFirstColumnBox + kTrackColumnCount; ++id)
      FindControlAs<QCheckBox>(modal, id)->setChecked(false);
    FindControlAs<QPushButton>(modal, kColumnDialogOk)->click();
  });
  // 99 is not a column, as when the dialog is not opened from a heading; the focus then goes to
  // the first box.
  EXPECT_TRUE(view_->RunColumnDialog(99, QPoint(50, 50)));
  EXPECT_TRUE(firstFocused);
  for (int i = 0; i < kTrackColumnCount; ++i)
    EXPECT_EQ(TrackSettings().columns[size_t(i)].shown, i == kColumnInfo) << i;
}

TEST_F(TrackWindowTest, TheColumnDialogStaysOnTheScreen) {
  Render();
  QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  QRect placed;
  test::OnNextModal([&](QWidget* modal) {
    placed = modal->geometry();
    FindControlAs<QPushButton>(modal, kColumnDialogCancel)->click();
  });
  // With the pointer in the bottom right corner, a dialog placed by the pointer alone would hang
  // off the screen, so this checks that it is pushed back.
  view_->RunColumnDialog(kColumnMidi, screen.bottomRight());
  EXPECT_TRUE(screen.contains(placed)) << placed.x() << "," << placed.y();
}

TEST_F(TrackWindowTest, ClicksSelectPatternsAndTheNameCellSelectsATrack) {
  Song& song = TheSong();
  // The patterns lie on different tracks and overlap in bar 2, so the clicks have to be told apart
  // by row as well as by time.
  int16_t a = AddPattern(0, 0, 1536);
  int16_t b = AddPattern(1, 768, 2304);
  ClearPatternSelection(song);
  SetCurrentTrack(song, 0);
  Render();
  QTest::mouseClick(view_, Qt::LeftButton, {}, Inside(a));
  EXPECT_EQ(song.selection.currentPattern, a);
  EXPECT_EQ(song.patterns[size_t(a)].selected, 1);
  QTest::mouseClick(view_, Qt::LeftButton, Qt::ShiftModifier, Inside(b));
  EXPECT_EQ(ListLength(song.selection.selectedPatterns), 2);
  QTest::mouseClick(view_, Qt::LeftButton, {}, Inside(b));
  EXPECT_EQ(ListLength(song.selection.selectedPatterns), 2);  // a press on the selection keeps it
  // Track 8 has no pattern, so this press lands on empty pattern area and must clear the whole
  // selection.
  QTest::mouseClick(view_, Qt::LeftButton, {},
                    QPoint(view_->Area().areaLeft + 5, song.tracks[8].rowTop + 3));
  EXPECT_EQ(song.selection.currentPattern, -1);
  EXPECT_EQ(song.patterns[size_t(a)].selected + song.patterns[size_t(b)].selected, 0);

  QTest::mouseClick(view_, Qt::LeftButton, {}, CellOf(kColumnName, 3));
  EXPECT_EQ(song.selection.currentTrack, 3);
  EXPECT_EQ(song.tracks[3].current, 1);
  EXPECT_EQ(song.tracks[0].current, 0);
  QTest::mouseClick(view_, Qt::LeftButton, {}, CellOf(kColumnCh, 5));  // the value cells come later
  EXPECT_EQ(song.selection.currentTrack, 3);
  // The current track's cells up to "Mute" are drawn inverted.
  QImage image = Render();
  // The sample point sits close to the cell's corner, away from any text in its middle.
  const TrackColumn& prog = TrackSettings().columns[kColumnProg];
  EXPECT_EQ(image.pixelColor(prog.x + 2, song.tracks[3].rowTop + 1), QColor(Qt::black));
  EXPECT_EQ(image.pixelColor(prog.x + 2, song.tracks[4].rowTop + 1), QColor(Qt::white));
}

TEST_F(TrackWindowTest, AClickLandsOnTheSameTrackRowAndBarAtEveryDisplaySize) {
  // Neighbours on every side of the target: the rows above and below, the
  // bars before and after on the target's own row.
  Song& song = TheSong();
  const int16_t target = AddPattern(5, 2 * 768, 3 * 768, "T");  // bar 3 of track 5
  const int16_t before = AddPattern(5, 768, 2 * 768, "B");      // bar 2
  const int16_t after = AddPattern(5, 3 * 768, 4 * 768, "A");   // bar 4
  const int16_t above = AddPattern(4, 0, 4 * 768, "U");
  const int16_t below = AddPattern(6, 0, 4 * 768, "D");
  int rowHeightAt100 = 0;
  int barWidthAt100 = 0;
  // The order matters: the pass at 100 percent records the sizes that the pass at 200 percent is
  // compared with.
  for (int percent : {100, 200}) {
    SCOPED_TRACE(percent);
    ApplyDisplaySize(percent);
    ASSERT_EQ(DisplaySize(), percent);
    view_->SubWindow()->showNormal();
    view_->SubWindow()->resize(1200, 700);
    test::ProcessQueuedEvents();
    // The marks and row positions read below still belong to the old size until the window has
    // been painted again.
    Render();
    std::map<int32_t, int> rulerX;
    for (const RulerMark& m : view_->RulerMarks()) rulerX[m.bar] = m.x;
    ASSERT_TRUE(rulerX.count(3) && rulerX.count(4));
    const TrackRecord& row = song.tracks[5];
    const int barWidth = rulerX[4] - rulerX[3];
    if (percent == 100) {
      rowHeightAt100 = row.rowHeight;
      barWidthAt100 = barWidth;
    } else {
      // The sizes really changed, and the hit rectangles moved with them.
      EXPECT_GT(row.rowHeight, rowHeightAt100 * 3 / 2);
      // The width need not double exactly, because half a character is rounded down to whole
      // pixels: 7 gives 3, but 14 gives 7. Half as much again is therefore the limit.
      EXPECT_GT(barWidth, barWidthAt100 * 3 / 2);
    }
    // The middle of bar 3 on track 5's row, as the window draws it.
    QPoint click((rulerX[3] + rulerX[4]) / 2, row.rowTop + row.rowHeight / 2);
    // Without this the selection made in the first pass would still stand, and a missed click in
    // the second would go unnoticed.
    ClearPatternSelection(song);
    QTest::mouseClick(view_, Qt::LeftButton, {}, click);
    EXPECT_EQ(song.selection.currentPattern, target);
    for (int16_t other : {before, after, above, below})
      EXPECT_EQ(song.patterns[size_t(other)].selected, 0) << other;
    // The name cell of a row selects that track.
    QTest::mouseClick(view_, Qt::LeftButton, {}, CellOf(kColumnName, 6));
    EXPECT_EQ(song.selection.currentTrack, 6);
    QTest::mouseClick(view_, Qt::LeftButton, {}, CellOf(kColumnName, 5));
    EXPECT_EQ(song.selection.currentTrack, 5);
  }
  // The display size belongs to the whole program, so it is put back for the tests that follow.
  ApplyDisplaySize(kDefaultDisplaySize);
}

TEST_F(TrackWindowTest, AfterAScrollPressesWaitForThePaintAndHitTheTracksNowShown) {
  Song& song = TheSong();
  int16_t top = AddPattern(0, 0, 1536);
  int16_t second = AddPattern(1, 0, 768);
  ClearPatternSelection(song);
  // A low window, so that not all rows fit and there is something to scroll.
  view_->SubWindow()->resize(900, 160);
  test::ProcessQueuedEvents();
  Render();
  ASSERT_GT(view_->ScrollState(Qt::Vertical).maximum, 0);
  // Kept from before the scroll on purpose: after it, the same point lies on the second track's
  // row, beyond the end of its block.
  QPoint onFirstRow = Inside(top, 30);  // right of the second track's block
  view_->Scroll(Qt::Vertical, kScrollLineDown);
  ASSERT_EQ(view_->FirstTrack(), 1);
  QTest::mouseClick(view_, Qt::LeftButton, {}, Inside(top));
  EXPECT_EQ(song.selection.currentPattern, -1);  // not repainted yet: ignored
  Render();
  QTest::mouseClick(view_, Qt::LeftButton, {}, Inside(second));
  EXPECT_EQ(song.selection.currentPattern, second);
  // Track 0's box from before the scroll still covers this point; it is not hit.
  QTest::mouseClick(view_, Qt::LeftButton, {}, onFirstRow);
  EXPECT_EQ(song.selection.currentPattern, -1);
  EXPECT_EQ(song.patterns[size_t(top)].selected, 0);
}

// Activity is a counter per track that playback raises. An interface update takes it back to zero
// and lights the lamp, and later updates without activity count it down.
TEST_F(TrackWindowTest, ALampLightsOnActivityAndGoesOutAfterEightUpdates) {
  engine::Engine* e = TheEngine();
  ASSERT_NE(e, nullptr);
  ASSERT_NE(TheTransport(), nullptr);
  Render();
  const QRect lamp = view_->LampRect(3);
  ASSERT_FALSE(lamp.isEmpty());
  EXPECT_EQ(Render().pixelColor(lamp.center()), QColor(Qt::white));
  // Playback sent two events on track 4 since the last update.
  e->tracks[3].activity.store(2);
  frame().RunUserInterfaceUpdate(false);
  EXPECT_EQ(e->tracks[3].activity.load(), 0u);
  EXPECT_TRUE(view_->LampLit(3));
  EXPECT_FALSE(view_->LampLit(4));
  QImage lit = Render();
  EXPECT_EQ(lit.pixelColor(lamp.center()), QColor(255, 0, 0));
  // One row lower is the lamp of the next track, which had no activity and stays white.
  EXPECT_EQ(lit.pixelColor(lamp.center() + QPoint(0, view_->Area().rowHeight)), QColor(Qt::white));
  // The lamp fills the middle of the "Midi" cell: a quarter to three quarters across, half the row
  // high.
  const TrackColumn& midi = TrackSettings().columns[kColumnMidi];
  EXPECT_EQ(lamp.left(), midi.x + midi.pixelWidth / 4);
  EXPECT_EQ(lamp.width(), midi.pixelWidth / 2);
  EXPECT_EQ(lamp.height(), view_->Area().rowHeight / 2);
  // The update that lit the lamp does not count: seven more leave it lit and the eighth puts it
  // out.
  for (int run = 1; run < 8; ++run) {
    frame().RunUserInterfaceUpdate(false);
    EXPECT_TRUE(view_->LampLit(3)) << run;
  }
  frame().RunUserInterfaceUpdate(false);
  EXPECT_FALSE(view_->LampLit(3));
  EXPECT_EQ(Render().pixelColor(lamp.center()), QColor(Qt::white));
}

TEST_F(TrackWindowTest, ThePositionMessageMovesTheSongPositionMarker) {
  engine::Engine* e = TheEngine();
  ASSERT_NE(e, nullptr);
  // Moves both locators to bar 41, so that their black letter boxes cannot be mistaken for the
  // marker in the ruler.
  TheSong().settings.leftLocator = TheSong().settings.rightLocator = 768 * 40;
  Render();
  const int32_t tick = 768 + 384;  // between bar lines
  const int x = ExpectedX(tick);
  const int y = view_->Area().areaTop - 3;
  EXPECT_EQ(Render().pixelColor(x, y), QColor(Qt::white));
  {
    // The position is changed with the song's interrupts held off, and the inner scope releases
    // them before the message is posted.
    InterruptsOff off(TheSong());
    engine::SetSongPosition(*e, tick);
  }
  ASSERT_TRUE(e->update.Post(12345));
  // The message reaches the window through the event loop, so events are run until the marker has
  // moved. After 100 rounds the loop gives up, and the check below reports the failure.
  for (int i = 0; i < 100 && view_->MarkerTick() != tick; ++i)
    QApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
  EXPECT_EQ(view_->MarkerTick(), tick);
  QImage image = Render();
  EXPECT_EQ(image.pixelColor(x, y), QColor(Qt::black));
  // Two pixels to the side, because the line of bar 1 itself is black at tick 0.
  EXPECT_EQ(image.pixelColor(ExpectedX(0) + 2, y), QColor(Qt::white));  // gone from the start
}

TEST_F(TrackWindowTest, LocatorsAreGreyLinesWithTheirLettersInTheRuler) {
  Song& song = TheSong();
  song.settings.leftLocator = 768 * 2;
  song.settings.rightLocator = 768 * 4;
  QImage image = Render();
  const int left = ExpectedX(768 * 2);
  const int right = ExpectedX(768 * 4);
  const int rowY = song.tracks[10].rowTop + 3;  // no block there
  EXPECT_EQ(image.pixelColor(left, rowY), QColor(128, 128, 128));
  EXPECT_EQ(image.pixelColor(right, rowY), QColor(128, 128, 128));
  // Two pixels beside the line the plain background shows again, so the locator is a thin line and
  // not a filled range.
  EXPECT_EQ(image.pixelColor(left + 2, rowY), QColor(192, 192, 192));
  const int w = MetricsOf(0).charWidth;
  EXPECT_EQ(image.pixelColor(left - w - 2, kHeadingsTop + 2),
            QColor(Qt::black));  // "L" box left of the line
  EXPECT_EQ(image.pixelColor(right + w + 3, kHeadingsTop + 2),
            QColor(Qt::black));  // "R" box right of it
  // The "R" box must lie wholly to the right of its line and not spill over to the left as the "L"
  // box does.
  EXPECT_NE(image.pixelColor(right - 3, kHeadingsTop + 2), QColor(Qt::black));
}

TEST_F(TrackWindowTest, ABlockTooWideToDrawLowersTheZoom) {
  Song& song = TheSong();
  song.settings.trackZoom = kMaxTrackZoom;
  // 64 bits, as the product in the length below may pass 32.
  const int64_t perStep = std::max(MetricsOf(0).charWidth / 2, 1);
  // Just too wide at zoom 32, drawable one step lower.
  const int32_t length = int32_t((kWidestBlock + 64) * 768 / (perStep * 32));
  // At zoom 32 the block is about kWidestBlock + 64 pixels wide, at 31 it is 31/32 of that. The
  // paint is expected to lower the zoom by just that one step and store it in the song.
  AddPattern(0, 0, length);
  Render();
  EXPECT_EQ(TrackZoom(song), kMaxTrackZoom - 1);
  EXPECT_LE(song.patterns[size_t(song.tracks[0].patterns[0])].box[2],
            kWidestBlock + view_->Area().areaLeft);
}

TEST_F(TrackWindowTest, ABlockTooWideEvenAtTheLowestZoomIsDrawnCutInsteadOfForever) {
  Song& song = TheSong();
  song.settings.trackZoom = kMinTrackZoom;
  // The longest pattern a 32-bit tick can end. Even at 3 pixels to the whole note it would be over
  // eight million pixels wide, and the zoom cannot go lower to help.
  int16_t huge = AddPattern(0, 0, 0x7FFFFFFF);
  Render();
  EXPECT_EQ(TrackZoom(song), kMinTrackZoom);
  EXPECT_EQ(song.patterns[size_t(huge)].box[0], view_->Area().areaLeft);
  // The right edge stops at 32767, the largest signed 16-bit value.
  EXPECT_EQ(song.patterns[size_t(huge)].box[2], 32767);
}

TEST_F(TrackWindowTest, PageRightAtTheEndExtendsTheRangeAndThePaintKeepsIt) {
  Render();
  // A reference, so it shows the live state after each scroll and paint, while the end position
  // below is copied as a number to compare with.
  const ScrollBarState& bar = view_->ScrollState(Qt::Horizontal);
  view_->Scroll(Qt::Horizontal, kScrollThumbTrack, bar.maximum);
  view_->Scroll(Qt::Horizontal, kScrollEnd);
  Render();
  const int end = bar.position;
  // At the end of the range less than a whole page is left, so the next page can only be reached
  // if the range grows.
  ASSERT_GT(end + bar.page, bar.maximum);
  view_->Scroll(Qt::Horizontal, kScrollPageDown);
  EXPECT_EQ(bar.position, end + bar.page);
  Render();
  EXPECT_EQ(bar.position, end + bar.page);
  EXPECT_EQ(view_->FirstBarIndex(), end + bar.page);
  // The scroll position counts bars from 0 and BarToTicks from 1, hence the extra 1.
  EXPECT_EQ(view_->Area().viewStart, BarToTicks(TheSong(), end + bar.page + 1).tick);
}

TEST_F(TrackWindowTest, EveryTrackInUseCanBeScrolledToEvenBelowEmptyRows) {
  Song& song = TheSong();
  song.tracks[40].inUse = 1;  // rows 16..39 are empty
  Render();
  const ScrollBarState& bar = view_->ScrollState(Qt::Vertical);
  // The range runs to the highest track in use, index 40, which makes 41 rows; counting only the
  // tracks in use would leave it out of reach.
  EXPECT_EQ(bar.maximum, 41 - bar.page);
}

TEST_F(TrackWindowTest, TheResetTogglesFlipTheSongsFlagsAndTheirText) {
  Song& song = TheSong();
  QPushButton* gm = view_->ToggleButton(kCmdGmReset);
  QPushButton* gs = view_->ToggleButton(kCmdGsReset);
  ASSERT_TRUE(gm && gs);
  EXPECT_EQ(gm->text(), "Off");
  gm->click();
  EXPECT_EQ(song.settings.gmReset, 1);
  EXPECT_EQ(gm->text(), "On");
  EXPECT_EQ(song.settings.gsReset, 0);
  // Two clicks bring the flag back to where it was, which shows that the button toggles and does
  // not merely switch on.
  gs->click();
  gs->click();
  EXPECT_EQ(song.settings.gsReset, 0);
  EXPECT_EQ(gs->text(), "Off");
  // A loaded song's flags show on the buttons at the next paint.
  song.settings.gsReset = 1;
  // The flag was written straight into the song, past the button, so only a paint can bring the
  // text up to date.
  Render();
  EXPECT_EQ(gs->text(), "On");
}

TEST_F(TrackWindowTest, SwitchingMultitrackRecordingOffKeepsOnlyTheFirstRecordingTrack) {
  Song& song = TheSong();
  std::vector<std::pair<int16_t, int16_t>> silenced;
  int rebuilt = 0;
  TrackLinks().allNotesOff = [&](int16_t port, int16_t channel) {
    silenced.push_back({port, channel});
  };
  TrackLinks().recordRoutingChanged = [&] { ++rebuilt; };
  QPushButton* multi = view_->ToggleButton(kCmdMultitrackRecording);
  ASSERT_NE(multi, nullptr);
  SetRecordTrack(song, 2);
  song.selection.recordPort = 1;
  multi->click();
  EXPECT_TRUE(TrackSettings().multitrackRecording);
  EXPECT_EQ(multi->text(), "On");
  // Switching on silences the record track on the record port: port 1, and channel 3 for track 2.
  EXPECT_EQ(silenced, (std::vector<std::pair<int16_t, int16_t>>{{1, 3}}));
  song.tracks[5].record = 1;
  song.tracks[7].record = 1;
  song.tracks[7].port = 2;
  silenced.clear();
  multi->click();
  EXPECT_FALSE(TrackSettings().multitrackRecording);
  EXPECT_EQ(multi->text(), "Off");
  EXPECT_EQ(song.tracks[2].record, 1);
  EXPECT_EQ(song.tracks[5].record + song.tracks[7].record, 0);
  EXPECT_EQ(song.selection.recordTrack, 2);
  // Switching off silences the tracks that lose their Rec flag, each on its own port: track 5 on
  // port 0, channel 6, and track 7 on port 2, channel 8. Track 2 is missing because it goes on
  // recording.
  EXPECT_EQ(silenced, (std::vector<std::pair<int16_t, int16_t>>{{0, 6}, {2, 8}}));
  EXPECT_EQ(rebuilt, 2);
}

// Punch-in reads the Rec flags on the input thread: the switch clears them
// inside the track bracket.
TEST_F(TrackWindowTest, SwitchingMultitrackOffClearsTheFlagsInsideTheTrackBracket) {
  Song& song = TheSong();
  TrackLinks().allNotesOff = [](int16_t, int16_t) {};
  QPushButton* multi = view_->ToggleButton(kCmdMultitrackRecording);
  ASSERT_NE(multi, nullptr);
  multi->click();
  ASSERT_TRUE(TrackSettings().multitrackRecording);
  SetRecordTrack(song, 2);
  song.tracks[5].record = 1;
  // The sum tells how many of the two tracks are recording, so a change shows up as a different
  // number at the start and end of the bracket.
  auto flags = [&] { return song.tracks[2].record + song.tracks[5].record; };
  // Created only after the set-up, so that it records the bracket of the click below and none from
  // the preparations.
  test::BracketWatch watch(song, flags);
  multi->click();
  EXPECT_EQ(watch.tracks, std::vector<int16_t>{2});
  // Both flags are still set when the bracket opens and only one when it closes, so the clearing
  // happened in between, with the lock still held at the end.
  EXPECT_EQ(watch.atBegin, std::vector<int>{2});
  EXPECT_EQ(watch.atEnd, std::vector<int>{1});
  EXPECT_EQ(watch.lockedAtEnd, std::vector<bool>{true});
}

TEST_F(TrackWindowTest, TheSnapBoxStoresItsChoice) {
  QComboBox* snap = view_->SnapBox();
  ASSERT_NE(snap, nullptr);
  EXPECT_EQ(snap->currentText(), "Bar");
  EXPECT_EQ(snap->count(), 5);
  snap->setCurrentIndex(1);
  // Qt sends this signal only for a choice made by the user, not for setCurrentIndex, so the test
  // sends it itself.
  Q_EMIT snap->activated(1);
  EXPECT_EQ(TrackSettings().patternSnap, 1);
}

TEST_F(TrackWindowTest, ThePortListNeedsAnOpenOutputPort) {
  test::MessageRecorder recorder;
  // Two ways of having no port are covered: no callback set at all, and a callback that returns an
  // empty list. Each must give the message and no list.
  TrackLinks().openOutputPorts = nullptr;
  EXPECT_EQ(view_->OpenPortList(0, QPoint(40, 40)), nullptr);
  EXPECT_EQ(recorder.Ids(), std::vector<int>{msg::kNoOutputPorts});
  TrackLinks().openOutputPorts = [] { return std::vector<PortChoice>{}; };
  EXPECT_EQ(view_->OpenPortList(0, QPoint(40, 40)), nullptr);
  EXPECT_EQ(recorder.Ids(), (std::vector<int>{msg::kNoOutputPorts, msg::kNoOutputPorts}));
}

TEST_F(TrackWindowTest, ThePortListStoresTheChosenPortAndTheRecordPortFollows) {
  Song& song = TheSong();
  TrackLinks().openOutputPorts = [] {
    return std::vector<PortChoice>{{0, "A: Synth"}, {2, "C: Expander"}};
  };
  SetRecordTrack(song, 4);
  // Port 2 is the second entry, so row 1 must be preselected: the row is a place in the list, not
  // a port number.
  song.tracks[4].port = 2;
  Render();
  PortList* list = view_->OpenPortList(4, QPoint(30, 60));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(view_->CurrentPortList(), list);
  ASSERT_EQ(list->count(), 2);
  EXPECT_EQ(list->item(1)->text(), "C: Expander");
  EXPECT_EQ(list->currentRow(), 1);
  EXPECT_EQ(song.tracks[4].port, 2);  // the preselection chose nothing
  // Moving to another row counts as the choice: it stores the port of that entry and closes the
  // list. As track 4 is the record track, the record port changes with it.
  list->setCurrentRow(0);
  EXPECT_EQ(song.tracks[4].port, 0);
  EXPECT_EQ(song.selection.recordPort, 0);
  EXPECT_EQ(view_->CurrentPortList(), nullptr);
  test::ProcessQueuedEvents();
  EXPECT_EQ(Render().pixelColor(CellOf(kColumnPort, 4)).lightness() < 255, true);
}

TEST_F(TrackWindowTest, ThePortLinkWritesTheEnginesTrackThroughTheServices) {
  // Start-up linked the window to the program's engine.
  engine::Engine* e = TheEngine();
  ASSERT_NE(e, nullptr);
  ASSERT_TRUE(TrackLinks().trackPortChanged);
  const int16_t before = e->tracks[3].port;
  // Picks a port that differs from the present one whatever that is, so the write cannot pass
  // unnoticed.
  TrackLinks().trackPortChanged(3, int16_t(before == 2 ? 1 : 2));
  EXPECT_EQ(e->tracks[3].port, before == 2 ? 1 : 2);
  EXPECT_EQ(e->tracks[4].port, TheSong().tracks[4].port);  // the other tracks stay
  // A track outside the table changes nothing.
  std::vector<int16_t> ports;
  // A copy of all ports, to show that the indexes just below and just above the table leave every
  // entry as it was.
  for (const auto& t : e->tracks) ports.push_back(t.port);
  TrackLinks().trackPortChanged(-1, 5);
  TrackLinks().trackPortChanged(kTrackCount, 5);
  for (size_t i = 0; i < ports.size(); ++i) EXPECT_EQ(e->tracks[i].port, ports[i]) << i;
}

// Thru on the input thread sends to the record port: the list changes it
// inside the track bracket.
TEST_F(TrackWindowTest, AChosenPortReachesTheRecordPortInsideTheTrackBracket) {
  Song& song = TheSong();
  TrackLinks().openOutputPorts = [] {
    return std::vector<PortChoice>{{0, "A: Synth"}, {2, "C: Expander"}};
  };
  SetRecordTrack(song, 4);
  PortList* list = view_->OpenPortList(4, QPoint(30, 60));
  ASSERT_NE(list, nullptr);
  // The watch starts once the list is open, so it sees only the bracket of the choice, in which
  // the record port goes from 0 to 2.
  test::BracketWatch watch(song, [&] { return int(song.selection.recordPort); });
  list->setCurrentRow(1);
  EXPECT_EQ(watch.tracks, std::vector<int16_t>{4});
  EXPECT_EQ(watch.atBegin, std::vector<int>{0});
  EXPECT_EQ(watch.atEnd, std::vector<int>{2});
  EXPECT_EQ(watch.lockedAtEnd, std::vector<bool>{true});
}

TEST_F(TrackWindowTest, APressOutsideThePortListClosesItUnchosen) {
  Song& song = TheSong();
  TrackLinks().openOutputPorts = [] {
    return std::vector<PortChoice>{{0, "A: Synth"}, {1, "B: Other"}};
  };
  PortList* list = view_->OpenPortList(2, QPoint(30, 60));
  ASSERT_NE(list, nullptr);
  // The point is relative to the list and lies above and to the left of it, so the press falls
  // outside.
  QTest::mousePress(list->viewport(), Qt::LeftButton, {}, QPoint(-20, -20));
  EXPECT_EQ(view_->CurrentPortList(), nullptr);
  // QTest remembers the button as held until a release: let it go, or the
  // next test's clicks arrive with the left button still down.
  QTest::mouseRelease(view_, Qt::LeftButton, {}, QPoint(-20, -20));
  EXPECT_EQ(song.tracks[2].port, 0);
}

TEST_F(TrackWindowTest, OpeningAMidiFileFitsTheSongIntoThePatternArea) {
  QTemporaryDir dir;
  QString path = dir.filePath("song16.mid");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  Bytes bytes = SixteenTrackFile();
  file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
  file.close();
  ASSERT_TRUE(LoadFileQuietly(DefaultFileKind::MidiFile, path.toStdString()));
  Render();
  const Song& song = TheSong();
  const int zoom = TrackZoom(song);
  const int width = view_->PatternArea().width();
  const int w = MetricsOf(0).charWidth;
  // The last track ends on the line of bar 17, at 1536 + 14 * 576 = 9600 ticks, which is the
  // length of the whole song.
  const int32_t length = FixtureBarStart(17);
  EXPECT_LE(TicksToPixels(length, MakeTrackScale(song, w, zoom)), width);
  // The zoom must be the largest that fits, so one step more has to be too wide. At the highest
  // zoom there is no further step to try.
  if (zoom < kMaxTrackZoom) {
    EXPECT_GT(TicksToPixels(length, MakeTrackScale(song, w, zoom + 1)), width);
  }
  // The opened MIDI file becomes a song, and the title shows its name with the song file's ending.
  EXPECT_EQ(view_->windowTitle().toStdString(), "Track - song16.SNG");
}

}  // namespace
}  // namespace tessera

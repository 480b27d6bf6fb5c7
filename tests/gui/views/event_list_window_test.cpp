/*
 * Drives the event list window as a user would, with synthetic clicks, keys and drags, and
 * compares the outcome with the panel's rows and selection and with the bytes of the song's edit
 * buffer. Open builds a pattern from hand-made event bytes, selects it and opens the window,
 * leaving the view in view_ for the panel helpers, so it has to run before them. Edits are mostly
 * judged by bytes: a test copies the buffer, acts, and expects one undo to bring the copy back.
 * Timed repeats and deferred closing need the event loop, which the tests run by processing queued
 * events, waiting or polling.
 */
#include "views/event_list_window.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTest>

#include "engine/play_state.h"
#include "engine/scheduler.h"
#include "frame/display_size.h"
#include "frame/engine_link.h"
#include "frame/frame_services.h"
#include "frame/resources.h"
#include "frame/shell_state.h"
#include "gui/gui_fixture.h"
#include "instruments/sysex_dialog.h"
#include "model/message_ids.h"
#include "model/patterns.h"
#include "model/tracks.h"
#include "shell/window_manager.h"
#include "support/event_bytes.h"
#include "support/test_support.h"

namespace tessera {
namespace {

using editing::EventKind;
using editing::EventListColumn;
using test::Bytes;
using test::Cat;
using test::Event;
using test::NoteEvent;

// Appends the closing F7 itself, so the body must leave it out: the body 43 10 4C becomes the
// message F0 43 10 4C F7.
Bytes Sysex(uint32_t time, std::initializer_list<uint8_t> body) {
  Bytes e = Event(time, 0xF0, body);
  e.push_back(0xF7);
  return e;
}

// Holds every kind the list can filter, in ascending time. The tests' row numbers count into this
// order: with all kinds listed the controller is row 3, the bend row 6 and the message row 7,
// while the default filter makes the program change row 2.
const Bytes kMixed = Cat({
    NoteEvent(0, 0x90, 60, 100, 48),
    NoteEvent(10, 0x90, 62, 90, 0),
    Event(20, 0xA0, {64, 5}),
    Event(30, 0xB0, {7, 100}),
    Event(40, 0xC0, {12}),
    Event(50, 0xD0, {70}),
    Event(60, 0xE0, {1, 64}),
    Sysex(70, {0x43, 0x10, 0x4C}),
});

class EventListWindowTest : public test::ShellTest {
 protected:
  // The pattern covers 768 units of song time from start, and event times are relative to start:
  // an event at 50 in a pattern at 768 is listed at 818.
  void Open(const Bytes& events, int32_t start = 0) {
    Song& song = TheSong();
    SetRecordTrack(song, 0);
    // The end event is joined on before the size is taken, because NewPattern is given the exact
    // byte count and the copy below fills the block with it.
    Bytes all = Cat({events, test::End(0)});
    int16_t created = -1;
    uint8_t* block = NewPattern(song, uint32_t(all.size()), start, start + 768, false, &created);
    ASSERT_NE(block, nullptr);
    std::copy(all.begin(), all.end(), block);
    // The window lists the selected pattern, so the selection has to be in place before OpenWindow
    // runs.
    ClearPatternSelection(song);
    SelectPattern(song, created);
    ASSERT_EQ(OpenWindow(kEventWindow), OpenResult::Opened);
    view_ = qobject_cast<EventListWindow*>(OpenView(kEventWindow));
    ASSERT_NE(view_, nullptr);
    view_->SubWindow()->resize(560, 420);
    test::ProcessQueuedEvents();
  }
  EventListPanel* panel() { return view_->Panel(); }
  // The filter buttons are rectangles within the panel, not widgets of their own, so the click
  // goes to the panel at the rectangle's centre.
  void ClickFilter(EventKind kind) {
    QTest::mouseClick(panel(), Qt::LeftButton, {}, panel()->FilterButton(int(kind)).center());
  }
  // Counts on the default filter, which already lists notes, program changes and bends; these four
  // kinds are the ones it leaves out.
  void ListEverything() {
    for (EventKind k :
         {EventKind::Aftertouch, EventKind::Controller, EventKind::Pressure, EventKind::Sysex})
      ClickFilter(k);
  }
  // Sends press and release together, so a right click on a value cell makes one step. Tests of
  // held buttons and drags send the two apart.
  void Click(int row, EventListColumn column, Qt::MouseButton button = Qt::LeftButton) {
    QTest::mouseClick(panel(), button, {}, panel()->CellCentre(row, column));
  }
  // Copies the bytes up to endOffset, so later edits leave the copy alone and comparing two copies
  // also compares their lengths.
  Bytes Buffer() const {
    const Song& song = TheSong();
    return Bytes(song.edit.buffer.get(), song.edit.buffer.get() + song.edit.endOffset);
  }

  // Set by Open and not owned by the fixture. It is no longer valid once the window has closed, so
  // a test that opens the window again has to assign it again.
  EventListWindow* view_ = nullptr;
};

TEST_F(EventListWindowTest, AMixedListShowsTheKindNamesAndColours) {
  Open(kMixed);
  EXPECT_EQ(panel()->Rows().size(), 4u);  // notes, program and bend by default
  ListEverything();
  const auto& rows = panel()->Rows();
  ASSERT_EQ(rows.size(), 8u);
  struct Expect {
    const char* name;
    QColor colour;
  };
  // Both notes have the same name but not the same colour: the one built with 48 as its last
  // argument is black, the one built with 0 is not.
  const Expect expected[] = {
      {"Note", QColor(0, 0, 0)},
      {"Note", QColor(128, 128, 0)},
      {"Aftertouch", QColor(0, 128, 0)},
      {"Channel Volume", QColor(0, 0, 128)},
      {"Program Number", QColor(0, 128, 128)},
      {"Chan Pressure", QColor(128, 0, 128)},
      {"Pitch Bend", QColor(128, 0, 0)},
      {"SysEx Yamaha", QColor(128, 128, 128)},
  };
  QImage image = panel()->grab().toImage();
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].name, expected[i].name);
    // The row's text is drawn in its colour.
    int y0 = panel()->CellCentre(int(i), EventListColumn::Event).y() - panel()->RowHeight() / 2;
    // Counts pixels of exactly the expected colour in the row's band. Smoothed glyph edges blend
    // with the background and do not match, so a handful of hits is enough.
    int found = 0;
    for (int y = y0; y < y0 + panel()->RowHeight(); ++y)
      for (int x = 0; x < panel()->ColumnsWidth(); ++x)
        found += QColor(image.pixel(x, y)) == expected[i].colour;
    EXPECT_GT(found, 3) << expected[i].name;
  }
}

TEST_F(EventListWindowTest, HeadingsFollowTheCurrentEvent) {
  Open(kMixed);
  ListEverything();
  struct Case {
    int row;
    const char* first;
    const char* second;
  };
  // The headings name the two data bytes of the clicked row's kind, so the order goes from one
  // kind to another. The padding is part of the comparison, and a message, which has no such pair,
  // gets blanks of the same width.
  const Case cases[] = {{3, "   Ctrl  ", "   Val   "},
                        {0, "   Key   ", "   Vel   "},
                        {6, "   LSB   ", "   MSB   "},
                        {7, "         ", "         "}};
  for (const Case& c : cases) {
    Click(c.row, EventListColumn::Event);
    EXPECT_EQ(panel()->CurrentRow(), c.row);
    EXPECT_STREQ(panel()->Headings().first, c.first);
    EXPECT_STREQ(panel()->Headings().second, c.second);
  }
}

TEST_F(EventListWindowTest, PressesStepValuesAndSysexRowsRefuseThem) {
  Open(kMixed);
  ListEverything();
  Bytes before = Buffer();
  // Row 7 is the message, which has no channel, key or velocity to step. Comparing the whole
  // buffer also catches a step that lands on one of its data bytes.
  for (EventListColumn column :
       {EventListColumn::Channel, EventListColumn::Key, EventListColumn::Velocity}) {
    Click(7, column, Qt::RightButton);
    EXPECT_EQ(Buffer(), before);
  }
  Click(0, EventListColumn::Velocity, Qt::RightButton);  // 100 -> 101
  // In the buffer's first event the key stands at offset 4 and the velocity at offset 5; the later
  // tests read the same two offsets.
  EXPECT_EQ(TheSong().edit.buffer[5], 101);
  EXPECT_EQ(panel()->Rows()[0].second, "101");
  ASSERT_EQ(TheSong().undo.Undo(TheSong(), UndoKind::Event), UndoResult::Restored);
  EXPECT_EQ(Buffer(), before);
}

TEST_F(EventListWindowTest, InsertLandsAtThePatternStartWhenThePositionIsBeforeIt) {
  Open(NoteEvent(100, 0x90, 64), 768);
  // The controller entries follow the controller numbers from kInsertFirstController on, so adding
  // 10 picks controller 10, which is Pan in MIDI.
  view_->InsertTypeBox()->setCurrentIndex(editing::kInsertFirstController + 10);
  // Controllers are off in the default filter; without this the inserted event would have no row
  // to check.
  ListEverything();
  QTest::mouseClick(view_->Button(kCmdEventInsert), Qt::LeftButton);
  const auto& rows = panel()->Rows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].name, "Pan");
  EXPECT_EQ(rows[0].second, "64");
  // The song position is still 0, which lies before the pattern's start at 768, so the event is
  // placed at the start. The note at 768 + 100 therefore follows it as row 1.
  EXPECT_EQ(rows[0].songTime, 768);
  EXPECT_EQ(panel()->CurrentRow(), 0);
}

TEST_F(EventListWindowTest, ArrowKeysMoveTheSingleSelection) {
  Open(kMixed);
  Click(0, EventListColumn::Event);
  QTest::keyClick(panel(), Qt::Key_Up);  // the first row: nothing
  EXPECT_EQ(panel()->CurrentRow(), 0);
  QTest::keyClick(panel(), Qt::Key_Down);
  QTest::keyClick(panel(), Qt::Key_Down);
  EXPECT_EQ(panel()->CurrentRow(), 2);
  EXPECT_EQ(panel()->Rows()[2].name, "Program Number");
  // The selection holds buffer offsets, not row numbers. They differ here, since the aftertouch
  // and controller events lie before this one in the buffer but are not listed.
  EXPECT_EQ(panel()->Selection(), editing::EventSelection{panel()->Rows()[2].offset});
}

TEST_F(EventListWindowTest, DeletingTheOnlyEventLeavesNoCurrentRow) {
  Open(NoteEvent(0, 0x90, 60));
  Click(0, EventListColumn::Event);
  ASSERT_EQ(panel()->CurrentRow(), 0);
  QTest::mouseClick(view_->Button(kCmdEventDelete), Qt::LeftButton);
  EXPECT_TRUE(panel()->Rows().empty());
  // With no row left to move to, the current row is -1 and the selection is empty, so the next
  // insert has no event to refer to.
  EXPECT_EQ(panel()->CurrentRow(), -1);
  EXPECT_TRUE(panel()->Selection().empty());
  // Insert afterwards goes to the song position, not to a stale selection.
  QTest::mouseClick(view_->Button(kCmdEventInsert), Qt::LeftButton);
  EXPECT_EQ(panel()->Rows().size(), 1u);
}

TEST_F(EventListWindowTest, CloneWithoutASelectionSaysSelectOneEvent) {
  Open(kMixed);
  test::MessageRecorder messages;
  QTest::mouseClick(view_->Button(kCmdEventClone), Qt::LeftButton);
  // Opening the window selects nothing, so the first Clone only reports. Once row 1 is selected,
  // the same button adds a fifth row to the four listed by default.
  EXPECT_EQ(messages.Ids(), std::vector<int>{msg::kSelectOneEvent});
  Click(1, EventListColumn::Event);
  QTest::mouseClick(view_->Button(kCmdEventClone), Qt::LeftButton);
  EXPECT_EQ(panel()->Rows().size(), 5u);
}

TEST_F(EventListWindowTest, ADoubleClickOnASysexRowOpensItsEditorAndOkIsOneUndoStep) {
  Open(kMixed);
  ClickFilter(EventKind::Sysex);
  const int row = 4;  // notes, program, bend, then the message
  ASSERT_EQ(panel()->Rows()[row].name, "SysEx Yamaha");
  Bytes before = Buffer();
  // Cancel comes first because it must leave the buffer and the undo depth untouched, which gives
  // the OK pass the same starting point.
  for (int button : {kSysexCancel, kSysexOk}) {
    int depth = TheSong().undo.UndoDepth();
    // The handler is registered before the double click because the dialog is modal: it has to be
    // filled in and closed from inside its own event loop.
    test::OnNextModal([&](QWidget* modal) {
      auto* text = FindControlAs<QPlainTextEdit>(modal, kSysexText);
      ASSERT_NE(text, nullptr);
      text->setPlainText("F0,43,10,4C,00,F7");
      QTest::mouseClick(FindControlAs<QPushButton>(modal, button), Qt::LeftButton);
    });
    QTest::mouseDClick(panel(), Qt::LeftButton, {},
                       panel()->CellCentre(row, EventListColumn::Event));
    if (button == kSysexCancel) {
      EXPECT_EQ(Buffer(), before);
      EXPECT_EQ(TheSong().undo.UndoDepth(), depth);
    } else {
      EXPECT_EQ(panel()->Rows()[row].name, "SysEx Yamaha");
      // The typed text has one data byte, 00, more than the stored F0 43 10 4C F7, so the buffer
      // grows by exactly one byte.
      EXPECT_EQ(Buffer().size(), before.size() + 1);
      ASSERT_EQ(TheSong().undo.Undo(TheSong(), UndoKind::Event), UndoResult::Restored);
      EXPECT_EQ(Buffer(), before);
    }
  }
}

TEST_F(EventListWindowTest, APatternWithMoreRowsThanTheListHoldsSaysSoAndCloses) {
  Bytes events;
  for (uint32_t i = 0; i < uint32_t(editing::kMaxEventListRows); ++i) {
    // Eight events share a time, so times never fall: events 0 to 7 are at 0 and 8 to 15 at 1. The
    // modulo keeps the program number within the 0 to 127 of a MIDI data byte.
    Bytes e = Event(i / 8, 0xC0, {uint8_t(i % 128)});
    events.insert(events.end(), e.begin(), e.end());
  }
  // The recorder has to exist before Open, since the message comes up while the window is being
  // opened.
  test::MessageRecorder messages;
  Open(events);
  test::ProcessQueuedEvents();
  EXPECT_EQ(messages.Ids(), std::vector<int>{msg::kPatternTooLarge});
  // Open still received a view, so the window is closed afterwards through the event loop. From
  // here on view_ must not be used.
  EXPECT_EQ(OpenView(kEventWindow), nullptr);
}

TEST_F(EventListWindowTest, PasteLandsAtTheSongPosition) {
  Open(Cat({NoteEvent(0, 0x90, 60), NoteEvent(50, 0x90, 64)}), 768);
  panel()->SelectAll();
  editing::Clipboard clip;
  ASSERT_TRUE(panel()->Copy(clip));
  // The notes were copied from 0 and 50 within the pattern. The first one pasted lands on the song
  // position, 1068, and the second keeps its distance of 50, giving 1118.
  engine::SetSongPosition(*TheEngine(), 768 + 300);
  Bytes before = Buffer();
  ASSERT_TRUE(panel()->Paste(clip));
  const auto& rows = panel()->Rows();
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[2].songTime, 768 + 300);
  EXPECT_EQ(rows[3].songTime, 768 + 350);
  // The selection has moved from the copied notes to the two pasted ones.
  EXPECT_EQ(panel()->Selection().size(), 2u);
  ASSERT_EQ(TheSong().undo.Undo(TheSong(), UndoKind::Event), UndoResult::Restored);
  EXPECT_EQ(Buffer(), before);
}

TEST_F(EventListWindowTest, CtrlOnTheMarginMovesTheSongPositionToTheEvent) {
  Open(Cat({NoteEvent(0, 0x90, 60), NoteEvent(50, 0x90, 64)}), 768);
  QTest::mouseClick(panel(), Qt::LeftButton, {}, panel()->CellCentre(1, EventListColumn::Margin));
  // A plain click on the margin must leave the song position alone; only with Ctrl does it move,
  // to the pattern's start plus the event's time, 818.
  EXPECT_EQ(engine::ReadPosition(*TheEngine()).songPosition, 0);
  QTest::mouseClick(panel(), Qt::LeftButton, Qt::ControlModifier,
                    panel()->CellCentre(1, EventListColumn::Margin));
  EXPECT_EQ(engine::ReadPosition(*TheEngine()).songPosition, 768 + 50);
}

TEST_F(EventListWindowTest, AHeldButtonRepeatsTheStepAndReleaseIsOneUndoStep) {
  Open(NoteEvent(0, 0x90, 60, 100, 48));
  Bytes before = Buffer();
  QPoint cell = panel()->CellCentre(0, EventListColumn::Key);
  QTest::mousePress(panel(), Qt::RightButton, {}, cell);
  // The press itself makes the first step, before any repeat is due.
  EXPECT_EQ(TheSong().edit.buffer[4], 61);
  // The first repeat comes after 350 ms, then one every 50 ms.
  QTRY_VERIFY_WITH_TIMEOUT(TheSong().edit.buffer[4] >= 63, 3000);
  QTest::mouseRelease(panel(), Qt::RightButton, {}, cell);
  // Read only after the release, because the key may have gone past 63 between the last poll and
  // the release.
  int key = TheSong().edit.buffer[4];
  // Longer than two repeat intervals of 50 ms, so a timer that was still running would show as a
  // changed key.
  QTest::qWait(120);
  EXPECT_EQ(TheSong().edit.buffer[4], key);  // the release stopped it
  // One undo takes back the first step and the repeats together, back to key 60.
  ASSERT_EQ(TheSong().undo.Undo(TheSong(), UndoKind::Event), UndoResult::Restored);
  EXPECT_EQ(Buffer(), before);
}

TEST_F(EventListWindowTest, RecallReturnsToTheCommittedPatternAndCloseKeepsTheEdits) {
  Open(NoteEvent(0, 0x90, 60, 100, 48));
  Bytes committed = Buffer();
  Click(0, EventListColumn::Velocity, Qt::RightButton);  // 100 -> 101
  Bytes edited = Buffer();
  ASSERT_NE(edited, committed);
  QTest::mouseClick(view_->Button(kCmdEventRecall), Qt::LeftButton);
  EXPECT_EQ(Buffer(), committed);
  EXPECT_EQ(panel()->Rows()[0].second, "100");
  EXPECT_TRUE(panel()->Selection().empty());
  // Recall itself can be undone.
  ASSERT_EQ(TheSong().undo.Undo(TheSong(), UndoKind::Event), UndoResult::Restored);
  EXPECT_EQ(Buffer(), edited);
  // Remembered before closing, because closing resets openPattern to -1 and the number is needed
  // to select the same pattern again.
  const int16_t pattern = TheSong().selection.openPattern;
  QTest::mouseClick(view_->Button(kCmdEventClose), Qt::LeftButton);
  test::ProcessQueuedEvents();
  EXPECT_EQ(OpenView(kEventWindow), nullptr);
  EXPECT_EQ(TheSong().selection.openPattern, -1);
  // The stored pattern holds the edit: opened again it lists velocity 101.
  ClearPatternSelection(TheSong());
  // Open is not used here, since it would create a new pattern instead of showing the stored one.
  SelectPattern(TheSong(), pattern);
  ASSERT_EQ(OpenWindow(kEventWindow), OpenResult::Opened);
  view_ = qobject_cast<EventListWindow*>(OpenView(kEventWindow));
  ASSERT_NE(view_, nullptr);
  ASSERT_EQ(panel()->Rows().size(), 1u);
  EXPECT_EQ(panel()->Rows()[0].second, "101");
}

TEST_F(EventListWindowTest, TheWindowKeepsTheWidthOfItsColumns) {
  Open(kMixed);
  QMdiSubWindow* sub = view_->SubWindow();
  // Wider, narrower and in between: whatever width is asked for, the window goes back to its fixed
  // outer width once the queued events have run.
  for (int asked : {1600, 200, 700}) {
    sub->resize(asked, 400);
    test::ProcessQueuedEvents();
    EXPECT_EQ(sub->width(), view_->FixedOuterWidth()) << asked;
  }
  // The rows end where the list's scroll bar begins, with nothing to spare.
  int bar = panel()->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  EXPECT_GE(panel()->width(), panel()->ColumnsWidth() + bar - 1);
  // The width may exceed columns plus scroll bar only where the scaled minimum of 336 is larger.
  // One pixel either way is allowed for rounding.
  EXPECT_LE(panel()->width(), std::max(panel()->ColumnsWidth() + bar, ScaledPixels(336)) + 1);
  // The list's scroll bar stands inside the window at its right edge.
  auto* listBar = panel()->findChild<QScrollBar*>();
  ASSERT_NE(listBar, nullptr);
  EXPECT_TRUE(listBar->isVisible());
  // Mapped into the subwindow's coordinates, because a bar that fits the panel could still be cut
  // off by the window's frame.
  QRect barInWindow(listBar->mapTo(sub, QPoint(0, 0)), listBar->size());
  EXPECT_TRUE(sub->rect().contains(barInWindow)) << barInWindow.x() << " " << sub->width();
  EXPECT_GE(listBar->x(), panel()->ColumnsWidth() - 1);
  // A window too low for two rows is made taller.
  sub->resize(sub->width(), 20);
  test::ProcessQueuedEvents();
  EXPECT_GE(panel()->VisibleRows(), 2);
}

TEST_F(EventListWindowTest, FilterListsAndTogglesAreKeptInTheLayout) {
  // A reference to the live layout, so values set here are what the window reads on opening, and
  // its later changes can be read back without saving.
  EventListViewOptions& stored = TheWindowLayout().eventList;
  // What the layout holds when the list opens decides its filter and lists.
  stored.typeShown = {0, 0, 1, 0, 0, 0, 1};
  // The note length is stored as its index plus one, which leaves 0 to mean that none was stored;
  // choosing index 0 further down therefore stores 1. The insert type in view[1] is the plain
  // index, and view[2] and view[3] hold the two toggles.
  stored.view[0] = uint8_t(editing::kNoteLengthSixteenth + 1);
  stored.view[1] = uint8_t(editing::kInsertBend);
  stored.view[3] = 1;
  Open(kMixed);
  ASSERT_EQ(panel()->Rows().size(), 2u);  // the controller and the message
  EXPECT_EQ(panel()->Rows()[0].name, "Channel Volume");
  EXPECT_EQ(view_->NoteLengthBox()->currentIndex(), editing::kNoteLengthSixteenth);
  EXPECT_EQ(view_->InsertTypeBox()->currentIndex(), editing::kInsertBend);
  EXPECT_EQ(view_->ToggleState(0), 0);
  EXPECT_EQ(view_->ToggleState(1), 1);
  // Every change is written back at once.
  ClickFilter(EventKind::Note);
  EXPECT_EQ(stored.typeShown, (std::array<uint8_t, 7>{1, 0, 1, 0, 0, 0, 1}));
  view_->NoteLengthBox()->setCurrentIndex(0);
  view_->InsertTypeBox()->setCurrentIndex(editing::kInsertSysex);
  EXPECT_EQ(stored.view[0], 1);
  EXPECT_EQ(stored.view[1], editing::kInsertSysex);
  QTest::mouseClick(view_, Qt::LeftButton, {},
                    QPoint(ScaledPixels(113 + 10), ScaledPixels(8)));  // the first toggle
  EXPECT_EQ(view_->ToggleState(0), 1);
  EXPECT_EQ(stored.view[2], 1);
  // A layout that never held a note length gives the usual eighth.
  view_->SubWindow()->close();
  test::ProcessQueuedEvents();
  // Reset only after the old window has gone, so that the next Open builds its view from the
  // default options.
  stored = EventListViewOptions{};
  Open(kMixed);
  EXPECT_EQ(view_->NoteLengthBox()->currentIndex(), editing::EventListChoice{}.noteLength);
  EXPECT_EQ(panel()->Rows().size(), 4u);
}

TEST_F(EventListWindowTest, DraggingOverRowsSelectsEveryRowPassed) {
  Open(kMixed);
  ListEverything();
  // Builds the mouse events by hand so that each one states which buttons are held, which is what
  // separates a drag from a plain move.
  auto send = [&](QEvent::Type type, int row, Qt::MouseButtons buttons) {
    QPoint at = panel()->CellCentre(row, EventListColumn::Event);
    QMouseEvent event(type, at, panel()->mapToGlobal(at), Qt::LeftButton, buttons, {});
    QApplication::sendEvent(panel(), &event);
  };
  send(QEvent::MouseButtonPress, 5, Qt::LeftButton);
  EXPECT_EQ(panel()->Selection(), editing::EventSelection{panel()->Rows()[5].offset});
  // Jumps from row 5 to row 3 without an event on row 4, which must be selected all the same.
  send(QEvent::MouseMove, 3, Qt::LeftButton);
  send(QEvent::MouseMove, 2, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, 2, Qt::NoButton);
  const auto& rows = panel()->Rows();
  // The offsets are in ascending order although the drag went upwards, and the current row stays
  // the one that was pressed.
  EXPECT_EQ(panel()->Selection(), (editing::EventSelection{rows[2].offset, rows[3].offset,
                                                           rows[4].offset, rows[5].offset}));
  EXPECT_EQ(panel()->CurrentRow(), 5);
  // After the release a move selects nothing more.
  send(QEvent::MouseMove, 0, Qt::NoButton);
  EXPECT_EQ(panel()->Selection().size(), 4u);
}

TEST_F(EventListWindowTest, TheTopAndBottomArrowsStepTheRows) {
  Bytes events;
  for (uint32_t i = 0; i < 200; ++i) {
    Bytes e = NoteEvent(i, 0x90, uint8_t(40 + i % 40));
    events.insert(events.end(), e.begin(), e.end());
  }
  Open(events);
  ASSERT_LT(panel()->VisibleRows(), 200);
  // The arrows are drawn from control records and are not widgets, so their place is looked up by
  // kind in the laid-out descriptor. If none matches, the point lies outside the view and the row
  // checks fail.
  auto arrow = [&](int kind) {
    for (const ControlRecord& c : view_->OwnDescriptor().laidOut)
      if (c.kind == kind) return QRect(c.x, c.y, c.bitmapWidth, c.bitmapHeight).center();
    return QPoint(-1, -1);
  };
  QTest::mouseClick(view_, Qt::LeftButton, {}, arrow(kControlTopButton));
  EXPECT_EQ(panel()->TopRow(), 0);  // already at the top
  QTest::mouseClick(view_, Qt::LeftButton, {}, arrow(kControlBottomButton));
  QTest::mouseClick(view_, Qt::LeftButton, {}, arrow(kControlBottomButton));
  EXPECT_EQ(panel()->TopRow(), 2);
  QTest::mouseClick(view_, Qt::LeftButton, {}, arrow(kControlTopButton));
  EXPECT_EQ(panel()->TopRow(), 1);
}

TEST_F(EventListWindowTest, ADragHeldBelowTheRowsScrollsAndSelectsOn) {
  Bytes events;
  for (uint32_t i = 0; i < 300; ++i) {
    Bytes e = NoteEvent(i, 0x90, uint8_t(40 + i % 40));
    events.insert(events.end(), e.begin(), e.end());
  }
  Open(events);
  const int visible = panel()->VisibleRows();
  ASSERT_LT(visible, 300);
  QPoint press = panel()->CellCentre(0, EventListColumn::Event);
  // The panel's last pixel line, below the rows. The pointer stays there after a single move, so
  // further scrolling has to come from the timer.
  QPoint below(press.x(), panel()->height() - 1);
  auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
    QMouseEvent event(type, at, panel()->mapToGlobal(at), Qt::LeftButton, buttons, {});
    QApplication::sendEvent(panel(), &event);
  };
  send(QEvent::MouseButtonPress, press, Qt::LeftButton);
  send(QEvent::MouseMove, below, Qt::LeftButton);
  // Every 50 ms the list moves on a row and the selection follows to the last one shown.
  QTRY_VERIFY_WITH_TIMEOUT(panel()->TopRow() >= 3, 3000);
  send(QEvent::MouseButtonRelease, below, Qt::NoButton);
  const int top = panel()->TopRow();
  QTest::qWait(120);
  EXPECT_EQ(panel()->TopRow(), top);  // the release stopped it
  const auto& selection = panel()->Selection();
  ASSERT_FALSE(selection.empty());
  EXPECT_EQ(selection.front(), panel()->Rows()[0].offset);
  // Rows 0 to top + visible - 1 have been shown. The check allows one row fewer: with top 3 and 20
  // visible rows, at least 22 of the 23 must be selected.
  EXPECT_GE(int(selection.size()), top + visible - 1);
}

// The first value steps after opening show at once: what the screen holds
// of the stepped row (the window's backing store, not a fresh render) is
// what a new paint would draw, and a paint of the row was asked for.
TEST_F(EventListWindowTest, TheFirstStepsAfterOpeningRedrawTheRow) {
  Open(kMixed);
  QWidget* window = panel()->window();
  window->show();
  test::ProcessQueuedEvents();
  QPoint cell = panel()->CellCentre(0, EventListColumn::Velocity);
  // The distance between the centres of two neighbouring rows gives the row height, from which the
  // full-width strip of row 0 is built.
  int rowHeight = panel()->CellCentre(1, EventListColumn::Velocity).y() - cell.y();
  ASSERT_GT(rowHeight, 0);
  QRect row(0, cell.y() - rowHeight / 2, panel()->width(), rowHeight);
  struct PaintCounter : QObject {
    QRect watched;
    int paints = 0;
    // Counts only paints whose region touches the watched row, and returns false so that the panel
    // still receives the event and draws.
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Paint &&
          static_cast<QPaintEvent*>(event)->region().intersects(watched))
        ++paints;
      return false;
    }
  } counter;
  counter.watched = row;
  panel()->installEventFilter(&counter);
  auto onScreen = [&] {
    QPixmap screen = window->screen()->grabWindow(window->winId());
    return screen.toImage().copy(QRect(panel()->mapTo(window, row.topLeft()), row.size()));
  };
  for (int step = 1; step <= 3; ++step) {
    SCOPED_TRACE(step);
    // Taken anew for each step, so a paint left over from opening or from an earlier step cannot
    // satisfy the check.
    int paints = counter.paints;
    QTest::mousePress(panel(), Qt::RightButton, {}, cell);
    test::ProcessQueuedEvents();
    EXPECT_EQ(TheSong().edit.buffer[5], 100 + step);
    EXPECT_EQ(panel()->Rows()[0].second, std::to_string(100 + step));
    EXPECT_GT(counter.paints, paints);
    QImage shown = onScreen();
    // Converted to the screenshot's format because QImage treats pictures of different formats as
    // unequal even if they look the same.
    QImage fresh = panel()->grab(row).toImage().convertToFormat(shown.format());
    ASSERT_FALSE(shown.isNull());
    ASSERT_EQ(shown.size(), fresh.size());
    EXPECT_EQ(shown, fresh);
    QTest::mouseRelease(panel(), Qt::RightButton, {}, cell);
    test::ProcessQueuedEvents();
  }
  panel()->removeEventFilter(&counter);
}

}  // namespace
}  // namespace tessera

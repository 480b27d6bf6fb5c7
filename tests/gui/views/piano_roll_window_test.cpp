/*
 * Drives the piano roll with simulated mouse, key, wheel and transport input, then checks the
 * event bytes in the song's edit buffer, the panel's state or the drawn pixels. The fixture adds a
 * pattern to track 0, selects it and opens the window; gestures change the edit buffer, and
 * closing writes it back to the pattern. Events are addressed by byte offset in that buffer, so an
 * offset can mean another event after an insertion, removal or move. Times are ticks, 192 to a
 * quarter and 768 to a bar. Layout options, editor toggles and the last tool live outside the
 * window.
 */
#include "views/piano_roll_window.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include "editing/piano_roll_geometry.h"
#include "editing/piano_roll_options.h"
#include "engine/host/midi.h"
#include "engine/host/virtual_midi.h"
#include "engine/midi_input.h"
#include "engine/play_state.h"
#include "engine/transport_view.h"
#include "frame/engine_link.h"
#include "frame/shell_state.h"
#include "frame/tool_palette.h"
#include "frame/window_geometry.h"
#include "gui/drawn_text.h"
#include "gui/gui_fixture.h"
#include "model/events.h"
#include "model/message_ids.h"
#include "model/patterns.h"
#include "model/song.h"
#include "shell/window_manager.h"
#include "support/event_bytes.h"
#include "support/pattern_builder.h"
#include "support/test_support.h"

namespace tessera {
namespace {

using test::Bytes;

class PianoRollWindowTest : public test::ShellTest {
 protected:
  // Adds a pattern of two bars with the given events and opens the window on it. The selection is
  // cleared first, so the new pattern is the only one selected. A failed ASSERT in here returns
  // from this helper only, not from the calling test.
  void Open(const Bytes& events) {
    Song& song = TheSong();
    song.tracks[0].inUse = 1;
    pattern_ = test::AddPattern(song, 0, 0, 768 * 2, events);
    ASSERT_GE(pattern_, 0);
    ClearPatternSelection(song);
    SelectPattern(song, pattern_);
    ASSERT_EQ(OpenWindow(kPianoRollWindow), OpenResult::Opened);
    view_ = qobject_cast<PianoRollWindow*>(OpenView(kPianoRollWindow));
    ASSERT_NE(view_, nullptr);
    // The fixed size gives the panel known room for the positions clicked later; running the
    // queued events lets the resulting layout settle before the panel is asked for pixels.
    view_->SubWindow()->resize(760, 560);
    test::ProcessQueuedEvents();
  }
  PianoRollPanel* panel() { return view_->Panel(); }
  // Returns a copy without the four bytes of the end mark, so an empty pattern gives an empty
  // vector. Being a copy, it can be kept and compared after later gestures have changed the
  // buffer.
  Bytes Events() {
    const Song& song = TheSong();
    return Bytes(song.edit.buffer.get(), song.edit.buffer.get() + song.edit.endOffset - 4);
  }
  // A point on the pitch's note row at a song time.
  // (Rows of white keys lie partly under their black neighbours': the point
  // is one that the key itself owns.)
  QPoint At(int32_t time, int pitch) {
    // The scan goes from the row's bottom upwards and takes the first pixel that PitchAtY maps
    // back to the same pitch. If no pixel does, a failure is recorded and the point (0, 0) is
    // returned.
    auto [top, bottom] = panel()->RowPixels(pitch);
    for (int y = bottom; y >= top; --y)
      if (panel()->PitchAtY(y) == pitch) return {panel()->XOfTime(time), y};
    ADD_FAILURE() << "no pixel row of key " << pitch;
    return {};
  }
  // A move event has no button of its own, but the held buttons must include the left one for the
  // panel to see a drag. sendEvent delivers it before returning, so the next step sees its effect.
  void Move(QPoint to) {
    QMouseEvent move(QEvent::MouseMove, QPointF(to), panel()->mapToGlobal(QPointF(to)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(panel(), &move);
  }
  // The halfway move gives the panel a position between press and release, as a real drag would.
  void Drag(QPoint from, QPoint to) {
    QTest::mousePress(panel(), Qt::LeftButton, {}, from);
    Move((from + to) / 2);
    Move(to);
    QTest::mouseRelease(panel(), Qt::LeftButton, {}, to);
  }
  int16_t pattern_ = -1;
  PianoRollWindow* view_ = nullptr;
};

TEST_F(PianoRollWindowTest, DrawMoveResizeAndEraseANoteWithTheMouse) {
  Open({});
  // Set before the first gesture, so that the snapshots of all four gestures below fit into the
  // undo history.
  TheSong().undo.SetLevels(10);
  const Bytes empty = Events();
  panel()->tool = PianoTool::Pencil;
  // Time 100 is snapped down to the grid of 48 ticks: 2 x 48 = 96. The new note gets velocity 96
  // and one grid step, 48 ticks, as its length.
  QTest::mouseClick(panel(), Qt::LeftButton, {}, At(100, 60));
  ASSERT_EQ(Events(), test::NoteEvent(96, 0x90, 60, 96, 48));
  // The drawn bar is black-framed white at the note's place.
  QRect bar = panel()->NoteBar(0);
  ASSERT_FALSE(bar.isEmpty());
  QImage shot = panel()->grab().toImage();
  EXPECT_EQ(QColor(shot.pixel(bar.left(), bar.center().y())), QColor(Qt::black));

  // Arrow: drag the bar one quarter later and two keys up.
  panel()->tool = PianoTool::Arrow;
  QPoint grab = bar.center();
  // The distance is measured from times and rows instead of being given in pixels, so it holds at
  // any zoom. dy comes out negative, because higher keys lie further up.
  int dx = panel()->XOfTime(96 + 192) - panel()->XOfTime(96);
  int dy = panel()->RowPixels(62).second - panel()->RowPixels(60).second;
  Drag(grab, grab + QPoint(dx, dy));
  ASSERT_EQ(Events(), test::NoteEvent(288, 0x90, 62, 96, 48));

  // Pencil on the bar's right half: the end follows the pointer.
  panel()->tool = PianoTool::Pencil;
  bar = panel()->NoteBar(0);
  // The pointer ends at 488, which snaps to 480. The start stays at 288, so the length becomes 480
  // - 288 = 192.
  Drag(QPoint(bar.right() - 1, bar.center().y()),
       QPoint(panel()->XOfTime(288 + 200), bar.center().y()));
  ASSERT_EQ(Events(), test::NoteEvent(288, 0x90, 62, 96, 192));

  panel()->tool = PianoTool::Eraser;
  bar = panel()->NoteBar(0);
  QTest::mouseClick(panel(), Qt::LeftButton, {}, bar.center());
  EXPECT_EQ(Events(), Bytes{});
  // Each gesture took its own snapshot: undone in turn they give back every step.
  Song& song = TheSong();
  // Listed from the newest state to the oldest: before the erasing, before the resize, before the
  // move and before the drawing.
  const Bytes steps[] = {test::NoteEvent(288, 0x90, 62, 96, 192),
                         test::NoteEvent(288, 0x90, 62, 96, 48),
                         test::NoteEvent(96, 0x90, 60, 96, 48), empty};
  for (const Bytes& step : steps) {
    ASSERT_EQ(song.undo.Undo(song, UndoKind::Event), UndoResult::Restored);
    EXPECT_EQ(Events(), step);
  }
}

TEST_F(PianoRollWindowTest, ALaneDragLeavingTheLaneWritesOnlyDataBytes) {
  Open({});
  panel()->tool = PianoTool::Pencil;
  panel()->display = {editing::LaneKind::Controller, 7};
  QRect lane = panel()->LaneArea();
  QPoint start(lane.left() + 10, lane.center().y());
  QTest::mousePress(panel(), Qt::LeftButton, {}, start);
  // The moves swing 400 pixels above and below the lane's middle while going right. Values taken
  // straight from the pointer would leave the range 0 to 127, so they have to be held at its ends.
  for (int i = 1; i <= 8; ++i) Move(start + QPoint(i * 6, i % 2 ? -400 : 400));
  QTest::mouseRelease(panel(), Qt::LeftButton, {}, start + QPoint(54, 400));
  Bytes events = Events();
  ASSERT_FALSE(events.empty());
  // A controller event takes six bytes: status at 3, controller number at 4 and value at 5. The
  // remainder check makes sure that the loop reads whole events.
  ASSERT_EQ(events.size() % 6, 0u);
  std::vector<int> values;
  for (size_t i = 0; i < events.size(); i += 6) {
    EXPECT_EQ(events[i + 3], 0xB0);
    EXPECT_EQ(events[i + 4], 7);
    values.push_back(events[i + 5]);
  }
  // Both ends have to occur, which shows that the drag went past the lane's top and bottom and was
  // held there, instead of being ignored outside.
  EXPECT_NE(std::find(values.begin(), values.end(), 127), values.end());
  EXPECT_NE(std::find(values.begin(), values.end(), 0), values.end());
  for (int v : values) EXPECT_LE(v, 127);
}

TEST_F(PianoRollWindowTest, AKeyClickSoundsTheKeyOnTheTracksPort) {
  Open({});
  auto* backend = dynamic_cast<host::VirtualMidiBackend*>(TheEngine()->midi->Backend(0));
  ASSERT_NE(backend, nullptr);
  // Cleared here so that the capture holds only what the click sends.
  backend->ClearCapture();
  QRect keys = panel()->KeyboardArea();
  auto [top, bottom] = panel()->RowPixels(60);
  QPoint key(keys.right() - 6, bottom - 1);  // the white part of C3
  QTest::mousePress(panel(), Qt::LeftButton, {}, key);
  EXPECT_TRUE(panel()->keyDown());
  QTest::mouseRelease(panel(), Qt::LeftButton, {}, key);
  std::vector<uint32_t> sent;
  for (const auto& m : backend->Capture()) sent.push_back(m.packed);
  // The press sends note-on with velocity 96, and the release is a note-on with velocity 0, which
  // MIDI treats as note-off; a 0x80 message would fail the comparison.
  EXPECT_EQ(sent,
            (std::vector<uint32_t>{host::PackShort(0x90, 60, 96), host::PackShort(0x90, 60, 0)}));
}

TEST_F(PianoRollWindowTest, SelectedNotesAreFilledBlackAndVelocitiesDrawnGrey) {
  Open(test::Cat({test::NoteEvent(0, 0x90, 60, 127, 192), test::NoteEvent(192, 0x90, 64, 64, 96),
                  test::NoteEvent(384, 0x90, 67, 30, 384)}));
  // The selection holds byte offsets. A note takes eight bytes, so 8 is the second note, at time
  // 192, while the first at offset 0 stays unselected.
  panel()->selection = {8};
  panel()->update();
  QImage shot = panel()->grab().toImage();
  QRect selected = panel()->NoteBar(8), plain = panel()->NoteBar(0);
  EXPECT_EQ(QColor(shot.pixel(selected.center())), QColor(Qt::black));
  EXPECT_EQ(QColor(shot.pixel(plain.center())), QColor(Qt::white));
  // Velocity 127 reaches the lane's top; the bar is mid grey.
  QRect lane = panel()->LaneArea();
  EXPECT_EQ(QColor(shot.pixel(panel()->XOfTime(0), lane.top() + 1)), QColor(128, 128, 128));
  // The third note, at 384, has velocity 30, so its bar ends well below and the same row is still
  // white there.
  EXPECT_EQ(QColor(shot.pixel(panel()->XOfTime(384), lane.top() + 1)), QColor(Qt::white));
  if (const char* path = std::getenv("TESSERA_PIANO_ROLL_SHOT")) view_->grab().save(QString(path));
}

// The rows of the pale lines at the bottom of each white key's note row, in
// one pixel column of the drawn note area, top to bottom.
std::vector<int> WhiteRowLines(const QImage& shot, int x, QRect area) {
  std::vector<int> rows;
  for (int y = area.top() + 1; y < area.bottom(); ++y)
    if (QColor(shot.pixel(x, y)) == QColor(194, 194, 194)) rows.push_back(y);
  return rows;
}

TEST_F(PianoRollWindowTest, ZoomButtonsStepThroughKeyHeightsAndStopAtTheEnds) {
  Open(test::NoteEvent(0, 0x90, 60, 100, 192));
  auto click = [this](int kind) {
    QRect r = view_->HeaderButtonRect(kind);
    ASSERT_FALSE(r.isEmpty());
    QTest::mouseClick(view_, Qt::LeftButton, {}, r.center());
  };
  // Three steps out bring the key height to its lowest setting, 0, so the loop can walk upwards
  // from a known start.
  for (int i = 0; i < 3; ++i) click(kControlKeyZoomOutButton);
  EXPECT_EQ(panel()->verticalZoom, 0);
  // White key heights for the vertical zooms 0 to 4. With 6 pixels an octave is 6 x 21 / 2 = 63
  // pixels high, with 14 it is 147.
  const int white[] = {6, 8, 10, 12, 14};
  for (int step = 0; step <= 4; ++step) {
    SCOPED_TRACE(step);
    EXPECT_EQ(panel()->verticalZoom, step);
    // An octave is w x 21 / 2 pixels on the screen: every seventh white
    // key's line lies that far below the one before, read from the pixels.
    QImage shot = panel()->grab().toImage();
    std::vector<int> lines =
        WhiteRowLines(shot, panel()->NoteArea().left() + 2, panel()->NoteArea());
    // Eight lines are the least that give one pair seven apart; with fewer the loop below would
    // compare nothing and still pass.
    ASSERT_GE(lines.size(), 8u);
    for (size_t i = 0; i + 7 < lines.size(); ++i)
      EXPECT_EQ(lines[i + 7] - lines[i], white[step] * 21 / 2) << "line " << i;
    if (const char* dir = std::getenv("TESSERA_PIANO_ROLL_SHOTS"))
      view_->grab().save(QString("%1/zoom%2.png").arg(dir).arg(step));
    click(kControlKeyZoomInButton);
  }
  // The loop also clicks after its last check at 4, so this shows that zooming in stops at the top
  // setting.
  EXPECT_EQ(panel()->verticalZoom, 4);
  // Horizontally: 24 pixels per quarter by default, 32 after one step in.
  int before = panel()->XOfTime(192) - panel()->XOfTime(0);
  click(kControlZoomInButton);
  EXPECT_EQ(before, 24);
  EXPECT_EQ(panel()->XOfTime(192) - panel()->XOfTime(0), 32);
  // Both are kept in the layout for the next opening.
  editing::PianoRollOptions kept = editing::ReadPianoRollOptions(TheWindowLayout().pianoRoll);
  EXPECT_EQ(kept.verticalZoom, 4);
  // The horizontal zoom is a step number, not a pixel count: in these tests 1 gives 6 pixels a
  // quarter, 25 gives 24, 27 gives 32 and 29 gives 48.
  EXPECT_EQ(kept.zoom, 27);
}

TEST_F(PianoRollWindowTest, VeryHighNotesOpenInsideTheScrollRange) {
  Open(test::Cat({test::NoteEvent(0, 0x90, 120), test::NoteEvent(0, 0x90, 127)}));
  const ScrollBarState& v = view_->ScrollState(Qt::Vertical);
  // Keys 120 and 127 lie at the top of the key range, where a view centred on them would need a
  // position below 0.
  EXPECT_GE(v.position, 0);
  EXPECT_LE(v.position, v.maximum);
  QRect keys = panel()->KeyboardArea();
  EXPECT_GE(panel()->RowPixels(127).first, keys.top());
  EXPECT_LE(panel()->RowPixels(120).second, keys.bottom());
  // A wheel step down shows lower keys; the top stays at 127 when scrolled back past it.
  QWheelEvent down(QPointF(50, 200), view_->mapToGlobal(QPointF(50, 200)), {}, QPoint(0, -120),
                   Qt::NoButton, {}, Qt::NoScrollPhase, false);
  QApplication::sendEvent(view_, &down);
  EXPECT_EQ(panel()->topKey, 124);
  // One wheel notch is 120, and one notch down led to top key 124. These 600 are five notches,
  // more than the way back needs, so the key has to be held at 127.
  QWheelEvent up(QPointF(50, 200), view_->mapToGlobal(QPointF(50, 200)), {}, QPoint(0, 600),
                 Qt::NoButton, {}, Qt::NoScrollPhase, false);
  QApplication::sendEvent(view_, &up);
  EXPECT_EQ(panel()->topKey, 127);
}

TEST_F(PianoRollWindowTest, RecallGoesBackToTheCommittedPatternAndUndoBringsTheEdit) {
  const Bytes committed = test::NoteEvent(0, 0x90, 60, 100, 192);
  Open(committed);
  panel()->tool = PianoTool::Eraser;
  QTest::mouseClick(panel(), Qt::LeftButton, {}, panel()->NoteBar(0).center());
  ASSERT_EQ(Events(), Bytes{});
  // Recall brings back the committed events and keeps the pattern open. It can itself be undone,
  // which returns to the state just before it, here the erased note.
  view_->Command(kCmdPianoRollRecall);
  EXPECT_EQ(Events(), committed);
  EXPECT_EQ(TheSong().selection.openPattern, pattern_);
  ASSERT_EQ(TheSong().undo.Undo(TheSong(), UndoKind::Event), UndoResult::Restored);
  EXPECT_EQ(Events(), Bytes{});
}

TEST_F(PianoRollWindowTest, GridSixteenAtSixPixelsPerQuarterIsDrawnAsQuarters) {
  Open({});
  panel()->zoom = 1;  // 6 pixels per quarter: 16ths 1.5 and 8ths 3 pixels apart
  panel()->gridChoice = editing::kNoteLengthSixteenth;
  QImage shot = panel()->grab().toImage();
  int y = panel()->RowPixels(61).first + 1;  // between the white keys' lines
  // Times 288 and 240 are the 8th and 16th places after the line at 192. Both have to be blank at
  // this zoom, although the chosen grid is a 16th; only the quarter at 192 and the bar at 768
  // show.
  EXPECT_EQ(QColor(shot.pixel(panel()->XOfTime(192 + 96), y)), QColor(Qt::white));
  EXPECT_EQ(QColor(shot.pixel(panel()->XOfTime(192 + 48), y)), QColor(Qt::white));
  EXPECT_EQ(QColor(shot.pixel(panel()->XOfTime(192), y)), QColor(128, 128, 128));
  EXPECT_EQ(QColor(shot.pixel(panel()->XOfTime(768), y)), QColor(Qt::black));
  // At 24 pixels per quarter the 16th lines are there, light grey.
  panel()->zoom = 25;
  // The same time, 240, is read again. Only the zoom has changed, so the line depends on the room
  // between lines and not on the grid choice, which stayed as it was.
  shot = panel()->grab().toImage();
  EXPECT_EQ(QColor(shot.pixel(panel()->XOfTime(192 + 48), y)), QColor(192, 192, 192));
}

TEST_F(PianoRollWindowTest, InfoFieldPressesStepTheSelectedNote) {
  Open(test::NoteEvent(0, 0x90, 60, 100, 192));
  panel()->selection = {0};
  QTest::mouseClick(panel(), Qt::RightButton, {}, QPoint(270, 10));                // Vel + 1
  QTest::mouseClick(panel(), Qt::LeftButton, Qt::ShiftModifier, QPoint(200, 10));  // Pitch - 10
  QTest::mouseClick(panel(), Qt::RightButton, {}, QPoint(60, 10));  // Position: one beat on
  // A right press steps up and a left press down, and Shift makes the step ten. The start goes
  // from 0 to 192, the pitch from 60 to 50 and the velocity from 100 to 101; the length stays.
  EXPECT_EQ(Events(), test::NoteEvent(192, 0x90, 50, 101, 192));
  QImage shot = panel()->grab().toImage();
  EXPECT_EQ(QColor(shot.pixel(2, 2)), QColor(192, 192, 192));
}

TEST_F(PianoRollWindowTest, CloseCommitsTheDrawnNotesToThePattern) {
  Open({});
  panel()->tool = PianoTool::Pencil;
  // Time 200 snaps to 192, four grid steps of 48. Until the close, the note is in the edit buffer
  // and not yet in the pattern's own data.
  QTest::mouseClick(panel(), Qt::LeftButton, {}, At(200, 64));
  view_->Command(kCmdPianoRollClose);
  test::ProcessQueuedEvents();
  Song& song = TheSong();
  EXPECT_EQ(song.selection.openPattern, -1);
  const PatternRecord& p = song.patterns[size_t(pattern_)];
  // One note of eight bytes and the end mark of four make 12, so the eight bytes read next lie
  // within the data.
  ASSERT_GE(p.dataSize, 12);
  EXPECT_EQ(Bytes(p.events, p.events + 8), test::NoteEvent(192, 0x90, 64, 96, 48));
}

TEST_F(PianoRollWindowTest, CtrlOnTheRulerMovesTheSongPositionToTheGrid) {
  Open({});
  // 400 is no grid time: eight steps of 48 give 384, so the result also shows that the position is
  // snapped.
  QPoint on(panel()->XOfTime(400), panel()->RulerArea().center().y());
  QTest::mouseClick(panel(), Qt::LeftButton, {}, on);  // without Ctrl: nothing
  EXPECT_EQ(engine::ReadPosition(*TheEngine()).songPosition, 0);
  QTest::mouseClick(panel(), Qt::LeftButton, Qt::ControlModifier, on);
  EXPECT_EQ(engine::ReadPosition(*TheEngine()).songPosition, 384);
  // The panel keeps its own copy of the position for drawing, which has to follow the engine's.
  EXPECT_EQ(panel()->songPosition, 384);
}

TEST_F(PianoRollWindowTest, FollowTurnsTheGridToTheBarOfTheSongPosition) {
  Song& song = TheSong();
  song.tracks[0].inUse = 1;
  Open({});
  // A long pattern: 40 bars.
  song.patterns[size_t(pattern_)].end = 768 * 40;
  // At 24 pixels a quarter a bar takes 96 pixels, so 400 pixels show four bars at most and bar 30
  // can be seen only after scrolling.
  view_->SubWindow()->resize(400, 400);
  test::ProcessQueuedEvents();
  engine::TransportUpdate update;
  update.view.markerPosition = 768 * 3;
  view_->TransportUpdated(update);  // no follow: the grid stays
  EXPECT_EQ(panel()->firstBar, 0);
  // Ten ticks past the start of bar 30, counted from 0. The first bar shown is the whole bar, 30,
  // while the song position keeps the ten ticks.
  update.view.markerPosition = 768 * 30 + 10;
  update.view.followScrolls = true;
  view_->TransportUpdated(update);
  EXPECT_EQ(panel()->firstBar, 30);
  EXPECT_EQ(panel()->songPosition, 768 * 30 + 10);
}

TEST_F(PianoRollWindowTest, HeaderTogglesFlipExcludeEachOtherAndEndWithTheWindow) {
  Open({});
  auto press = [this](int i) {
    QTest::mouseClick(view_, Qt::LeftButton, {},
                      view_->HeaderButtonRect(kControlToggleFirst + i).center());
  };
  engine::MidiInput* input = TheMidiInput();
  ASSERT_NE(input, nullptr);
  // The state is checked in three places: the window's toggles, the program-wide ones and the flag
  // that the MIDI input reads. All three have to change together.
  press(2);  // step entry
  EXPECT_TRUE(view_->Toggles().stepEntry);
  EXPECT_TRUE(editing::ProgramEditorToggles().stepEntry);
  EXPECT_TRUE(input->stepRecord.load());
  press(1);  // MIDI edit switches step entry off
  EXPECT_EQ(view_->Toggles(), (editing::EditorToggles{false, true, false}));
  EXPECT_FALSE(input->stepRecord.load());
  // Toggle 0 is switched on beside toggle 1 without clearing it, unlike toggle 1, which has just
  // switched off step entry.
  press(0);
  EXPECT_EQ(editing::ProgramEditorToggles(), (editing::EditorToggles{true, true, false}));
  // The pictures follow the states.
  QImage on = view_->grab(view_->HeaderButtonRect(kControlToggleFirst + 1)).toImage();
  press(1);
  QImage off = view_->grab(view_->HeaderButtonRect(kControlToggleFirst + 1)).toImage();
  EXPECT_NE(on, off);
  // Closing clears the program-wide toggles too, although toggle 0 is still on, so the next editor
  // starts with none set.
  view_->Command(kCmdPianoRollClose);
  test::ProcessQueuedEvents();
  EXPECT_EQ(editing::ProgramEditorToggles(), editing::EditorToggles{});
}

TEST_F(PianoRollWindowTest, StepEntryFromTheKeyboardEntersNotesAndMovesOn) {
  Open({});
  QTest::mouseClick(view_, Qt::LeftButton, {},
                    view_->HeaderButtonRect(kControlToggleFirst + 2).center());
  ASSERT_TRUE(view_->Toggles().stepEntry);
  QRect keys = panel()->KeyboardArea();
  // At supplies a y that belongs to the key itself; x lies near the keyboard's right end, past the
  // black keys.
  for (int pitch : {60, 64})
    QTest::mouseClick(panel(), Qt::LeftButton, {}, QPoint(keys.right() - 6, At(0, pitch).y()));
  engine::TransportUpdate update;
  // One update is given before the events are compared, so that keys waiting to be entered have
  // been taken up.
  view_->TransportUpdated(update);
  // " 16" at timebase 192: 48 ticks each, the second a step later.
  EXPECT_EQ(Events(), test::Cat({test::NoteEvent(0, 0x90, 60, 96, 48),
                                 test::NoteEvent(48, 0x90, 64, 96, 48)}));
  // Two steps of 48 ticks leave the position at 96, right after the second note and where a
  // further one would go.
  EXPECT_EQ(engine::ReadPosition(*TheEngine()).songPosition, 96);
}

TEST_F(PianoRollWindowTest, NotesFromTheMidiInputPressAndReleaseTheirKeys) {
  Open({});
  engine::MidiInput* input = TheMidiInput();
  ASSERT_NE(input, nullptr);
  QRect key = panel()->KeyRect(62);  // D3, a white key
  QPoint probe(key.right() - 2, panel()->RowPixels(62).second - 1);
  // Grabs the panel anew at every call, so each comparison sees what is drawn at that moment.
  auto colour = [&] { return QColor(panel()->grab().toImage().pixel(probe)); };
  EXPECT_EQ(colour(), QColor(Qt::white));
  // Stands in for a key arriving at the MIDI input: pitch first, then velocity, with velocity 0
  // meaning release. The panel is checked after TransportUpdated, which is when the window takes
  // up such keys.
  input->keyboard.Push({62, 90});
  engine::TransportUpdate update;
  view_->TransportUpdated(update);
  EXPECT_TRUE(panel()->KeyShownDown(62));
  EXPECT_EQ(colour(), QColor(192, 192, 192));
  input->keyboard.Push({62, 0});
  view_->TransportUpdated(update);
  EXPECT_FALSE(panel()->KeyShownDown(62));
  EXPECT_EQ(colour(), QColor(Qt::white));
}

TEST_F(PianoRollWindowTest, UpAndDownSelectTheNeighbouringEvents) {
  Open(test::Cat({test::NoteEvent(0, 0x90, 60, 100, 96), test::NoteEvent(96, 0x90, 64, 100, 96),
                  test::NoteEvent(192, 0x90, 67, 100, 96)}));
  // Offset 8 is the middle one of three notes, so Down has one event to go to, 16, and then none.
  // Up goes back through 8 to 0.
  panel()->selection = {8};
  QTest::keyClick(view_, Qt::Key_Down);
  EXPECT_EQ(panel()->selection, (editing::EventSelection{16}));
  QTest::keyClick(view_, Qt::Key_Down);  // the last stays
  EXPECT_EQ(panel()->selection, (editing::EventSelection{16}));
  QTest::keyClick(view_, Qt::Key_Up);
  QTest::keyClick(view_, Qt::Key_Up);
  EXPECT_EQ(panel()->selection, (editing::EventSelection{0}));
}

TEST_F(PianoRollWindowTest, TheRightButtonPaletteChoosesTheTool) {
  Open({});
  panel()->tool = PianoTool::Arrow;
  QPoint at = panel()->NoteArea().center();
  // The press opens the palette as a child of the panel. The button is not released here, because
  // the release over a cell makes the choice.
  QTest::mousePress(panel(), Qt::RightButton, {}, at);
  auto* palette = panel()->findChild<ToolPalette*>();
  ASSERT_NE(palette, nullptr);
  // Tool 5 (glue) sits in the third column, second row.
  Rect16 cell = ToolCellRect(ToolsOf(kPianoRollWindow), 5);
  QPoint inside(cell.x + cell.width / 2, cell.y + cell.height / 2);
  // Sent to the palette itself with the right button as the one released and none held any more,
  // which ends the press that opened it.
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(inside),
                      palette->mapToGlobal(QPointF(inside)), Qt::RightButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(palette, &release);
  EXPECT_EQ(panel()->tool, PianoTool::Glue);
  EXPECT_EQ(LastPianoTool(), PianoTool::Glue);  // the next piano roll starts with it
  // The last tool outlives the window and this test, so it is set back; otherwise later tests in
  // the same process would start with Glue.
  LastPianoTool() = PianoTool::Arrow;
}

TEST_F(PianoRollWindowTest, VelocityLaneArrowSelectsBandsAndDragsAndTheEraserErases) {
  Open(test::Cat({test::NoteEvent(0, 0x90, 60, 100, 96), test::NoteEvent(192, 0x90, 72, 40, 96),
                  test::NoteEvent(384, 0x90, 48, 64, 96)}));
  TheSong().undo.SetLevels(10);
  panel()->tool = PianoTool::Arrow;
  QRect lane = panel()->LaneArea();
  // A band across the first two bars' x, whatever their pitches.
  Drag(QPoint(panel()->XOfTime(0) - 2, lane.top() + 2),
       QPoint(panel()->XOfTime(200), lane.bottom() - 2));
  // The band ends at time 200, past the second note at 192 and well before the third at 384, so
  // offsets 0 and 8 are taken and 16 is not.
  EXPECT_EQ(panel()->selection, (editing::EventSelection{0, 8}));
  // Dragging a selected bar one quarter on moves both notes in time only.
  QRect bar = panel()->LaneBar(8);
  ASSERT_FALSE(bar.isEmpty());
  QPoint grab(bar.center().x(), bar.bottom() - 1);
  Drag(grab, grab + QPoint(panel()->XOfTime(192) - panel()->XOfTime(0), -10));
  // Both notes move by 192 and keep pitch and velocity despite the 10 pixels upwards. The one now
  // at 384 is placed after the pitch 48 already there, so it has gone from offset 8 to 16.
  EXPECT_EQ(Events(), test::Cat({test::NoteEvent(192, 0x90, 60, 100, 96),
                                 test::NoteEvent(384, 0x90, 48, 64, 96),
                                 test::NoteEvent(384, 0x90, 72, 40, 96)}));
  panel()->tool = PianoTool::Eraser;
  // Emptied so that the pointer alone decides what is erased. Offset 0 is now the note at 192, and
  // its bar is asked for again because it has moved.
  panel()->selection.clear();
  bar = panel()->LaneBar(0);
  QTest::mouseClick(panel(), Qt::LeftButton, {}, QPoint(bar.center().x(), bar.bottom() - 1));
  EXPECT_EQ(Events(), test::Cat({test::NoteEvent(384, 0x90, 48, 64, 96),
                                 test::NoteEvent(384, 0x90, 72, 40, 96)}));
}

TEST_F(PianoRollWindowTest, PanAndPitchBendBarsGrowFromTheMiddleLine) {
  auto event = [](uint32_t time, uint8_t status, uint8_t a, uint8_t b) {
    // NoteEvent builds eight bytes with a length at the end. Controller and pitch bend events have
    // six, so the last two are cut off.
    test::Bytes e = test::NoteEvent(time, status, a, b, 0);
    e.resize(6);
    return e;
  };
  Open(test::Cat({event(0, 0xB0, 10, 64), event(96, 0xB0, 10, 63), event(192, 0xB0, 10, 127),
                  event(288, 0xB0, 10, 0), event(384, 0xE0, 0, 127)}));
  QRect lane = panel()->LaneArea();
  const int middle = lane.top() + 24;
  struct Case {
    editing::LaneDisplay display;
    uint32_t offset;
    int top, height;
  };
  // The middle line belongs to neither side: 64 is the first value above it and 63 the first
  // below. The ends, 127 and 0, fill 24 rows each. Offsets go up by 6, the size of one event.
  const Case cases[] = {
      {{editing::LaneKind::Controller, 10}, 0, middle - 1, 1},  // 64: one pixel above
      {{editing::LaneKind::Controller, 10}, 6, middle + 1, 1},  // 63: one pixel below
      {{editing::LaneKind::Controller, 10}, 12, middle - 24, 24},
      {{editing::LaneKind::Controller, 10}, 18, middle + 1, 24},
      {{editing::LaneKind::PitchBend, 7}, 24, middle - 24, 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    panel()->display = c.display;
    QRect bar = panel()->LaneBar(c.offset);
    EXPECT_EQ(bar.top(), c.top);
    EXPECT_EQ(bar.height(), c.height);
    QImage shot = panel()->grab().toImage();
    QColor colour =
        c.display.kind == editing::LaneKind::PitchBend ? QColor(255, 0, 0) : QColor(0, 0, 255);
    // Drawn from the row next to the middle line outwards.
    int inner = bar.top() < middle ? bar.bottom() : bar.top();
    // QRect::bottom() is top + height - 1, so a bar of 24 rows from middle - 24 ends at middle -
    // 1, right beside the line.
    EXPECT_EQ(inner, bar.top() < middle ? middle - 1 : middle + 1);
    EXPECT_EQ(QColor(shot.pixel(bar.left(), inner)), colour);
    EXPECT_EQ(QColor(shot.pixel(bar.left(), bar.center().y())), colour);
  }
}

TEST_F(PianoRollWindowTest, TheLayoutsOptionsAreReadAtOpening) {
  editing::PianoRollOptions kept;
  kept.zoom = 29;
  kept.gridChoice = 11;
  kept.display = {editing::LaneKind::Controller, 10};
  kept.verticalZoom = 3;
  // Written before Open, because the window reads the layout while opening.
  editing::WritePianoRollOptions(kept, TheWindowLayout().pianoRoll);
  Open({});
  EXPECT_EQ(view_->Options(), kept);
  EXPECT_EQ(panel()->XOfTime(192) - panel()->XOfTime(0), 48);
  // A grid choice is written back at once.
  auto* grid = view_->findChildren<QComboBox*>().value(0);
  ASSERT_NE(grid, nullptr);
  // Setting the index emits the combo box's change signal, as a user's choice does. The layout is
  // read while the window is still open, so it cannot have been written by the close.
  grid->setCurrentIndex(5);
  EXPECT_EQ(editing::ReadPianoRollOptions(TheWindowLayout().pianoRoll).gridChoice, 5);
}

TEST_F(PianoRollWindowTest, APlacePastTheClientBottomIsPulledInside) {
  Open({});
  QMdiSubWindow* sub = view_->SubWindow();
  // Taken as a copy while the window is open, since the subwindow may not be used after the close.
  QRect client = sub->mdiArea()->viewport()->rect();
  view_->Command(kCmdPianoRollClose);
  test::ProcessQueuedEvents();
  // The stored place starts 100 pixels above the client's bottom but is 378 high, so 278 rows
  // would hang below if it were used unchanged.
  StoreDescriptorRect(kPianoRollWindow, {0, client.height() - 100, client.width(), 378});
  ClearPatternSelection(TheSong());
  SelectPattern(TheSong(), pattern_);
  ASSERT_EQ(OpenWindow(kPianoRollWindow), OpenResult::Opened);
  test::ProcessQueuedEvents();
  auto* view = qobject_cast<PianoRollWindow*>(OpenView(kPianoRollWindow));
  ASSERT_NE(view, nullptr);
  QRect place = view->SubWindow()->geometry();
  EXPECT_LE(place.bottom(), client.bottom());
  EXPECT_GE(place.top(), 0);
  // The lane ends above the horizontal scroll bar.
  QRect lane = view->Panel()->LaneArea().translated(view->Panel()->pos());
  // The lane was moved by the panel's position, so both rectangles are in the window's coordinates
  // and can be compared.
  EXPECT_LT(lane.bottom(), view->ScrollBarWidget(Qt::Horizontal)->geometry().top());
}

TEST_F(PianoRollWindowTest, APatternOfMoreEventsThanTheIndexHoldsIsReportedAndClosed) {
  // 6,240 channel pressure events: one more than the index holds.
  test::Bytes events;
  for (int i = 0; i < 6240; ++i) {
    test::Bytes e = test::NoteEvent(uint32_t(i % 768), 0xD0, 10, 0, 0);
    // Channel pressure has a single data byte, so the event ends after five bytes.
    e.resize(5);
    events.insert(events.end(), e.begin(), e.end());
  }
  // In place before Open, so that a message raised at any point from the opening on is recorded.
  test::MessageRecorder messages;
  Open(events);
  panel()->repaint();
  // Two rounds are run, because an event handled in the first may post another that finishes the
  // closing.
  test::ProcessQueuedEvents();
  test::ProcessQueuedEvents();
  // Exactly one message is expected, so the pattern must not be reported again when it is painted
  // more than once.
  EXPECT_EQ(messages.Ids(), std::vector<int>{msg::kPatternTooLarge});
  EXPECT_EQ(TheSong().selection.openPattern, -1);
}

// The information line names its fields whether or not a note is selected,
// each heading left of its value.
TEST_F(PianoRollWindowTest, TheInformationLineShowsItsHeadings) {
  Open(test::NoteEvent(192, 0x90, 60, 100, 96));
  const std::vector<QString> headings = {"Position", "Chan", "Pitch", "Vel", "Length"};
  // Without a selection the line draws the five headings and no values, so the lists have to be
  // equal and not merely contain each other.
  EXPECT_EQ(test::TextsInside(test::TextsDrawnBy(panel()), panel()->InfoArea()), headings);
  panel()->selection = {0};
  std::vector<QString> shown = test::TextsInside(test::TextsDrawnBy(panel()), panel()->InfoArea());
  for (QString& text : shown) text = text.trimmed();
  // Time 192 is bar 1, beat 2, tick 0, counting bars and beats from 1. Status 0x90 is shown as
  // channel 1, and pitch 60 as C 3.
  EXPECT_EQ(shown, (std::vector<QString>{"Position", "1:02:000", "Chan", "1", "Pitch", "C 3", "Vel",
                                         "100", "Length", "96"}));
}

// A stroke over ten 1-pixel velocity bars in one or two big pointer jumps
// changes all ten: every column between two pointer positions is stepped.
TEST_F(PianoRollWindowTest, AFastLaneStrokeReachesEveryBarItCrosses) {
  // Ten notes 96 ticks apart, which is 12 pixels at the default zoom. All start at velocity 127,
  // so a bar that the stroke skipped is recognised by its unchanged value.
  Bytes notes;
  for (int i = 0; i < 10; ++i)
    notes = test::Cat({notes, test::NoteEvent(uint32_t(i) * 96, 0x90, uint8_t(60 + i), 127, 48)});
  struct Case {
    const char* name;
    PianoTool tool;
    int fromY, toY;  // pixels below the lane's top at the first and the last bar
  };
  const Case cases[] = {{"modify level", PianoTool::Modify, 8, 8},
                        {"modify slope", PianoTool::Modify, 8, 44}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open(notes);
    panel()->tool = c.tool;
    QRect lane = panel()->LaneArea();
    // The stroke begins one pixel before the first bar and ends one pixel after the last, so all
    // ten lie strictly inside it.
    int left = panel()->XOfTime(0) - 1, right = panel()->XOfTime(9 * 96) + 1;
    ASSERT_LT(right, lane.right());
    ASSERT_GT(right - left, 40);  // the bars lie well apart
    QPoint from(left, lane.top() + c.fromY), to(right, lane.top() + c.toY);
    QTest::mousePress(panel(), Qt::LeftButton, {}, from);
    Move((from + to) / 2);
    Move(to);
    QTest::mouseRelease(panel(), Qt::LeftButton, {}, to);
    Bytes events = Events();
    ASSERT_EQ(events.size(), 10 * kNoteEventSize);
    // One above the highest velocity, so the first note passes the comparison whatever its value.
    int previous = 128;
    for (int i = 0; i < 10; ++i) {
      int velocity = events[size_t(i) * kNoteEventSize + 5];
      EXPECT_NE(velocity, 127) << "note " << i;
      EXPECT_LE(velocity, previous) << "note " << i;  // the values follow the line down
      previous = velocity;
    }
    // Only the level stroke has to give the first and last note the same velocity; the sloping one
    // goes down from 8 to 44 pixels below the top.
    if (c.fromY == c.toY) {
      EXPECT_EQ(events[5], events[9 * kNoteEventSize + 5]);
    }
    // Closes the editor so that the next case opens its own pattern, with all velocities at 127
    // again.
    CloseEventEditors();
  }
}

}  // namespace
}  // namespace tessera

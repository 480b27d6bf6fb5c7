// The open event editor's selection is the frame's: the Edit menu acts on
// exactly the events selected in the piano roll, the drum editor or the
// event list, and what an edit from the menu changes shows in the editor.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMdiSubWindow>
#include <QTest>
#include <vector>

#include "engine/play_state.h"
#include "engine/scheduler.h"
#include "frame/editor_selection.h"
#include "frame/engine_link.h"
#include "frame/frame_services.h"
#include "frame/shell_state.h"
#include "gui/gui_fixture.h"
#include "model/patterns.h"
#include "model/song.h"
#include "model/tracks.h"
#include "score/score_window.h"
#include "shell/commands.h"
#include "shell/edit_commands.h"
#include "shell/main_frame.h"
#include "shell/window_manager.h"
#include "support/event_bytes.h"
#include "support/test_support.h"
#include "views/drum_window.h"
#include "views/event_list_window.h"
#include "views/piano_roll_window.h"

namespace tessera {
namespace {

using test::Bytes;
using test::Cat;
using test::NoteEvent;

// Puts one pattern into the song, opens an editor on it and sends keys and clicks as a user would.
// Note events take eight bytes each, so the selections below are byte offsets: 0, 8 and 16 are the
// first, second and third note.
class SharedSelectionTest : public test::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    ShowActiveFrame();
  }
  // Call this before Open, since the editors show the selected pattern. The end event is appended
  // here, so callers pass notes only. A failed ASSERT_NE leaves this helper but not the calling
  // test.
  void OpenPattern(const Bytes& events) {
    Song& song = TheSong();
    SetRecordTrack(song, 0);
    Bytes all = Cat({events, test::End(0)});
    int16_t created = -1;
    // The block is requested at the exact size of the events including the end event, because the
    // copy below fills it with all of them.
    uint8_t* block = NewPattern(song, uint32_t(all.size()), 0, 768 * 2, false, &created);
    ASSERT_NE(block, nullptr);
    std::copy(all.begin(), all.end(), block);
    ClearPatternSelection(song);
    SelectPattern(song, created);
  }
  // Gives null when the window is refused or its view is of another class, so each caller asserts
  // on the result before using it. The queued events are run after the resize so that later clicks
  // meet the final geometry.
  template <typename Window>
  Window* Open(int type, QSize size) {
    if (OpenWindow(type) != OpenResult::Opened) return nullptr;
    auto* view = qobject_cast<Window*>(OpenView(type));
    if (view) view->SubWindow()->resize(size);
    test::ProcessQueuedEvents();
    return view;
  }
  // The frame is made the active window and the target gets the focus first, because Qt matches
  // window shortcuts such as Ctrl+C only in the active window.
  void Key(QWidget* target, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QApplication::setActiveWindow(&frame());
    target->setFocus();
    QTest::keyClick(target, key, modifiers);
  }
  // Reads the edit buffer, not the stored pattern, and leaves off the last four bytes, where the
  // end event lies. An emptied pattern therefore compares equal to Bytes{}.
  Bytes Events() {
    const Song& song = TheSong();
    return Bytes(song.edit.buffer.get(), song.edit.buffer.get() + song.edit.endOffset - 4);
  }
  // grab() paints the widget anew, so the colour shows its present state without waiting for a
  // paint event; p is in the widget's own coordinates.
  static QColor PixelAt(QWidget* widget, QPoint p) {
    return QColor(widget->grab().toImage().pixel(p));
  }
};

TEST_F(SharedSelectionTest, AnEditorsSelectionIsTheOneTheFrameHolds) {
  OpenPattern(Cat({NoteEvent(0, 0x90, 60, 100, 96), NoteEvent(192, 0x90, 64, 100, 96),
                   NoteEvent(384, 0x90, 67, 100, 96)}));
  auto* list = Open<EventListWindow>(kEventWindow, {560, 420});
  ASSERT_NE(list, nullptr);
  EventListPanel* rows = list->Panel();
  // Row 2 is the third note, which starts after two notes of eight bytes: offset 16.
  QTest::mouseClick(rows, Qt::LeftButton, {}, rows->CellCentre(2, editing::EventListColumn::Event));
  EXPECT_EQ(OpenPatternSelection(), (editing::EventSelection{16}));
  EXPECT_TRUE(EventsSelectedInEditor(TheSong(), TheEventIndex()));

  // The piano roll replaces the list; it starts with nothing selected and
  // what it selects is again the frame's.
  auto* roll = Open<PianoRollWindow>(kPianoRollWindow, {760, 560});
  ASSERT_NE(roll, nullptr);
  EXPECT_EQ(OpenView(kEventWindow), nullptr);
  PianoRollPanel* panel = roll->Panel();
  EXPECT_TRUE(panel->selection.empty());
  panel->tool = PianoTool::Arrow;
  QTest::mouseClick(panel, Qt::LeftButton, {}, panel->NoteBar(8).center());
  EXPECT_EQ(OpenPatternSelection(), (editing::EventSelection{8}));
  // A selected bar is black in its middle and an unselected one white, so the painting is checked
  // along with the stored offsets.
  EXPECT_EQ(PixelAt(panel, panel->NoteBar(8).center()), QColor(Qt::black));
  EXPECT_EQ(PixelAt(panel, panel->NoteBar(16).center()), QColor(Qt::white));
}

TEST_F(SharedSelectionTest, AnUndoFromTheMenuRebuildsTheEventListsRows) {
  OpenPattern(Cat({NoteEvent(0, 0x90, 60, 100, 96), NoteEvent(192, 0x90, 64, 100, 96)}));
  auto* list = Open<EventListWindow>(kEventWindow, {560, 420});
  ASSERT_NE(list, nullptr);
  EventListPanel* rows = list->Panel();
  QTest::mouseClick(rows, Qt::LeftButton, {}, rows->CellCentre(0, editing::EventListColumn::Event));
  Key(rows, Qt::Key_Delete);
  ASSERT_EQ(Events(), NoteEvent(192, 0x90, 64, 100, 96));
  ASSERT_EQ(rows->Rows().size(), 1u);
  // The command goes through the frame, not through the list's key handling, so the second row
  // returns only if the undo reaches the open editor.
  frame().DispatchCommand(kCmdUndo);
  ASSERT_EQ(rows->Rows().size(), 2u);
  EXPECT_EQ(rows->Rows()[0].offset, 0u);
  EXPECT_EQ(rows->Rows()[1].songTime, 192);
}

TEST_F(SharedSelectionTest, TheEditMenuActsOnThePianoRollsSelection) {
  OpenPattern(Cat({NoteEvent(0, 0x90, 60, 100, 96), NoteEvent(192, 0x90, 64, 100, 96)}));
  // Paste, clear and cut each become a step of their own in this history: the Ctrl+Z at the end
  // brings back the two cut notes, but not the pasted one that was cleared before.
  TheSong().undo.SetLevels(10);
  auto* roll = Open<PianoRollWindow>(kPianoRollWindow, {760, 560});
  ASSERT_NE(roll, nullptr);
  PianoRollPanel* panel = roll->Panel();
  panel->tool = PianoTool::Arrow;
  QTest::mouseClick(panel, Qt::LeftButton, {}, panel->NoteBar(8).center());
  ASSERT_EQ(ActiveWindowType(), kPianoRollWindow);

  // Copy the second note and paste it at bar 2: the pasted note alone is
  // selected afterwards.
  Key(panel, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(TheClipboard().count, 1);
  // Paste starts at the engine's song position. The copied note stood at 192 and lands at 768, not
  // at 960, so clipboard times count from the first copied event.
  engine::SetSongPosition(*TheEngine(), 768);
  Key(panel, Qt::Key_V, Qt::ControlModifier);
  ASSERT_EQ(Events(), Cat({NoteEvent(0, 0x90, 60, 100, 96), NoteEvent(192, 0x90, 64, 100, 96),
                           NoteEvent(768, 0x90, 64, 100, 96)}));
  EXPECT_EQ(panel->selection, (editing::EventSelection{16}));
  EXPECT_FALSE(panel->NoteBar(16).isEmpty());

  // Clear takes exactly the selection; Select All then Cut empties the pattern.
  frame().DispatchCommand(kCmdClear);
  EXPECT_EQ(Events(), Cat({NoteEvent(0, 0x90, 60, 100, 96), NoteEvent(192, 0x90, 64, 100, 96)}));
  Key(panel, Qt::Key_A, Qt::ControlModifier);
  // Two notes are left after the clear, at offsets 0 and 8.
  EXPECT_EQ(panel->selection, (editing::EventSelection{0, 8}));
  Key(panel, Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(Events(), Bytes{});
  // The offsets would point at notes that are gone, so the cut has to empty the selection too.
  EXPECT_TRUE(panel->selection.empty());
  Key(panel, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Events(), Cat({NoteEvent(0, 0x90, 60, 100, 96), NoteEvent(192, 0x90, 64, 100, 96)}));
}

TEST_F(SharedSelectionTest, CtrlZUndoesAGestureAtOnce) {
  // The undo keys follow the menu's greying, which every editor gesture
  // brings up to date: no menu needs opening first.
  OpenPattern({});
  TheSong().undo.SetLevels(10);
  auto* roll = Open<PianoRollWindow>(kPianoRollWindow, {760, 560});
  ASSERT_NE(roll, nullptr);
  PianoRollPanel* panel = roll->Panel();
  panel->tool = PianoTool::Pencil;
  // Sets the starting point: with nothing edited, Undo is greyed. The test does not call this
  // again, so the enabled Undo after the click comes from the gesture itself.
  RefreshMenuGreying();
  ASSERT_FALSE(frame().MenuAction(kCmdUndo)->isEnabled());
  // The click goes to the middle of key 60's row, at the column of time 100, where the pencil adds
  // a note.
  auto [top, bottom] = panel->RowPixels(60);
  QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(panel->XOfTime(100), (top + bottom) / 2));
  ASSERT_FALSE(Events().empty());
  EXPECT_TRUE(frame().MenuAction(kCmdUndo)->isEnabled());
  Key(panel, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Events(), Bytes{});
  EXPECT_TRUE(frame().MenuAction(kCmdRedo)->isEnabled());
}

TEST_F(SharedSelectionTest, SelectAllInTheDrumEditorLeavesOutNotesNoDrumUses) {
  // Key 36 is a drum of the built-in kit; key 1 belongs to none.
  OpenPattern(Cat({NoteEvent(0, 0x99, 36, 100, 24), NoteEvent(96, 0x99, 1, 100, 24)}));
  auto* drums = Open<DrumWindow>(kDrumWindow, {700, 500});
  ASSERT_NE(drums, nullptr);
  ASSERT_EQ(ActiveWindowType(), kDrumWindow);
  Key(drums->Panel(), Qt::Key_A, Qt::ControlModifier);
  // The second note, at offset 8, is missing from the set although it is in the pattern.
  EXPECT_EQ(OpenPatternSelection(), (editing::EventSelection{0}));
}

TEST_F(SharedSelectionTest, TheScoreTakesTheClipboardKeysOnItsNotes) {
  OpenPattern(Cat({NoteEvent(0, 0x90, 60, 100, 192), NoteEvent(192, 0x90, 64, 100, 192)}));
  TheSong().undo.SetLevels(10);
  // ScoreView holds the selection and takes the keys itself, so no panel is fetched here as it is
  // for the other editors.
  auto* score = Open<ScoreView>(kScoreWindow, {800, 500});
  ASSERT_NE(score, nullptr);
  ASSERT_EQ(ActiveWindowType(), kScoreWindow);
  Key(score, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(score->selection, (editing::EventSelection{0, 8}));
  Key(score, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(TheClipboard().count, 2);
  frame().DispatchCommand(kCmdClear);
  EXPECT_EQ(Events(), Bytes{});
  // The score lays the pattern out again: no note is left to draw.
  EXPECT_EQ(score->NoteHeadAt(0), QPoint(-1, -1));
  engine::SetSongPosition(*TheEngine(), 768);
  Key(score, Qt::Key_V, Qt::ControlModifier);
  // Both notes move by the same amount: 0 becomes 768 and 192 becomes 768 + 192 = 960, so their
  // distance is kept.
  EXPECT_EQ(Events(),
            Cat({NoteEvent(768, 0x90, 60, 100, 192), NoteEvent(960, 0x90, 64, 100, 192)}));
  EXPECT_NE(score->NoteHeadAt(0), QPoint(-1, -1));
}

TEST_F(SharedSelectionTest, ClosingTheEditorsForgetsTheSelection) {
  OpenPattern(Cat({NoteEvent(0, 0x90, 60, 100, 96)}));
  auto* roll = Open<PianoRollWindow>(kPianoRollWindow, {760, 560});
  ASSERT_NE(roll, nullptr);
  roll->Panel()->tool = PianoTool::Arrow;
  QTest::mouseClick(roll->Panel(), Qt::LeftButton, {}, roll->Panel()->NoteBar(0).center());
  ASSERT_EQ(OpenPatternSelection(), (editing::EventSelection{0}));
  roll->SubWindow()->close();
  // Runs what the close left in the event queue before the selection is looked at.
  test::ProcessQueuedEvents();
  EXPECT_TRUE(OpenPatternSelection().empty());
  // A stale offset never reaches an operation: beyond the buffer it is dropped.
  OpenPatternSelection() = {4000};
  EXPECT_TRUE(SelectedEventOffsets(TheSong(), TheEventIndex()).empty());
}

}  // namespace
}  // namespace tessera

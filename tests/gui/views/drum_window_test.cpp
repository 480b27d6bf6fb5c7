/*
 * Plays mouse, key and command input into the drum editor and checks the pattern bytes, the drum
 * kit, the stored layout, the MIDI sent and the pixels drawn. Open prepares the shared kit and
 * song, selects one new pattern and opens the window on it, so a layout the window should start
 * with must be stored beforehand and kit changes made afterwards. Hits are addressed by byte
 * offset in the event buffer, eight bytes to a note, and an empty Ball rectangle means the note is
 * not shown. Drums reach notes through the kit's key map, which is rebuilt after direct kit
 * changes.
 */
#include "views/drum_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <algorithm>

#include "engine/host/midi.h"
#include "engine/host/virtual_midi.h"
#include "engine/play_state.h"
#include "engine/transport_view.h"
#include "files/drumkit_file.h"
#include "frame/engine_link.h"
#include "frame/resources.h"
#include "frame/shell_state.h"
#include "frame/tool_palette.h"
#include "frame/window_geometry.h"
#include "gui/drawn_text.h"
#include "gui/gui_fixture.h"
#include "model/drum_kit.h"
#include "model/patterns.h"
#include "model/song.h"
#include "shell/window_manager.h"
#include "support/event_bytes.h"
#include "support/pattern_builder.h"
#include "support/test_support.h"
#include "views/info_dialogs.h"

namespace tessera {
namespace {

using test::Bytes;
using test::NoteEvent;

class DrumWindowTest : public test::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    // Set before the window opens, because the view takes its zoom from the layout at that point.
    TheWindowLayout().drum.zoom = 25;  // 24 pixels a quarter: the balls lie apart
  }
  // Makes a two-bar pattern at the given song tick, with 768 ticks to a bar, and opens the editor
  // on it. The kit is reset first: drum n then has key 24 + n, so drum 12 has key 36, except that
  // drum 14 is moved from 38 to 50. That leaves key 38 without a drum.
  void Open(const Bytes& events, int32_t start = 0) {
    DrumKit& kit = TheDrumKit();
    InitDrumKit(kit);
    kit.drums[12].velocity = 100;
    kit.drums[14].key = 50;
    // The map must follow the key change, or notes on key 50 would not find drum 14.
    BuildDrumKeyMap(kit);
    Song& song = TheSong();
    song.tracks[0].inUse = 1;
    int16_t pattern = test::AddPattern(song, 0, start, start + 768 * 2, events);
    ASSERT_GE(pattern, 0);
    // Leaves the new pattern as the sole selection, so the window opens on it.
    ClearPatternSelection(song);
    SelectPattern(song, pattern);
    ASSERT_EQ(OpenWindow(kDrumWindow), OpenResult::Opened);
    view_ = qobject_cast<DrumWindow*>(OpenView(kDrumWindow));
    ASSERT_NE(view_, nullptr);
    view_->SubWindow()->resize(760, 560);
    test::ProcessQueuedEvents();
  }
  DrumGridPanel* panel() { return view_->Panel(); }
  QPoint CellPoint(int drum, int column) {
    QRect cell = panel()->Cell(drum, column);
    // An EXPECT, since the fatal ASSERT macros cannot be used in a function that returns a value.
    EXPECT_FALSE(cell.isEmpty()) << drum << " " << column;
    return cell.center();
  }
  // Sends a move with the left button held, which is what continues a drag. As in any Qt move
  // event, the button that caused it is NoButton and the held one is in the buttons argument.
  void Move(QPoint to) {
    QMouseEvent move(QEvent::MouseMove, QPointF(to), panel()->mapToGlobal(QPointF(to)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(panel(), &move);
  }
  std::vector<uint32_t> Sent() {
    std::vector<uint32_t> sent;
    for (const auto& m : Backend()->Capture()) sent.push_back(m.packed);
    return sent;
  }
  host::VirtualMidiBackend* Backend() {
    // Gives null when backend 0 is not the virtual one, so the tests that read the capture assert
    // on it first.
    return dynamic_cast<host::VirtualMidiBackend*>(TheEngine()->midi->Backend(0));
  }
  Bytes Events() {
    const Song& song = TheSong();
    // Leaves off the last four bytes before endOffset, so the result compares directly with the
    // output of NoteEvent.
    return Bytes(song.edit.buffer.get(), song.edit.buffer.get() + song.edit.endOffset - 4);
  }
  DrumWindow* view_ = nullptr;
};

// The drum's own velocity is 100, and the hits at 100, 95, 80 and 30 come out red, magenta, blue
// and grey. The fifth note, at byte 32, has a key without a drum.
TEST_F(DrumWindowTest, HitColoursFollowTheVelocityBelowTheDrums) {
  // Drum 12 (key 36, velocity 100); key 127 has no drum and gets no ball.
  Open(test::Cat({NoteEvent(0, 0x99, 36, 100), NoteEvent(192, 0x99, 36, 95),
                  NoteEvent(384, 0x99, 36, 80), NoteEvent(576, 0x99, 36, 30),
                  NoteEvent(600, 0x99, 127, 30)}));
  QImage shot = panel()->grab().toImage();
  const QColor expected[] = {QColor(255, 0, 0), QColor(255, 0, 255), QColor(0, 0, 255),
                             QColor(194, 194, 194)};
  for (uint32_t i = 0; i < 4; ++i) {
    QRect ball = panel()->Ball(i * 8);
    ASSERT_FALSE(ball.isEmpty()) << i;
    // Samples just beside the centre of the ball to read its fill colour.
    EXPECT_EQ(QColor(shot.pixel(ball.center() + QPoint(1, 1))), expected[i]) << i;
  }
  EXPECT_TRUE(panel()->Ball(32).isEmpty());
  // Saves a picture of the whole window when the environment variable is set. It has no part in
  // the checks.
  if (const char* path = std::getenv("TESSERA_DRUM_SHOT")) view_->grab().save(QString(path));
}

// The click at tick 100 lands on the grid at 96 and takes the key, velocity and length from drum
// 12. The drag keeps x, so the time stays 96 while the key becomes drum 14's 50. The hit keeps its
// velocity and length.
TEST_F(DrumWindowTest, Drum1AddsAHitAndADragTwoRowsDownTakesThatDrumsKey) {
  Open({});
  panel()->tool = DrumEditorTool::Drum1;
  QPoint at(panel()->XOfTime(100), panel()->RowTop(12) + 6);
  QTest::mouseClick(panel(), Qt::LeftButton, {}, at);
  ASSERT_EQ(Events(), NoteEvent(96, 0x99, 36, 100, 48));
  panel()->tool = DrumEditorTool::Arrow;
  QRect ball = panel()->Ball(0);
  QPoint from = ball.center();
  QPoint to = from + QPoint(0, panel()->RowTop(14) - panel()->RowTop(12));
  QTest::mousePress(panel(), Qt::LeftButton, {}, from);
  QMouseEvent move(QEvent::MouseMove, QPointF(to), panel()->mapToGlobal(QPointF(to)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(panel(), &move);
  QTest::mouseRelease(panel(), Qt::LeftButton, {}, to);
  EXPECT_EQ(Events(), NoteEvent(96, 0x99, 50, 100, 48));
  panel()->tool = DrumEditorTool::DrumPlus;
  QTest::mouseClick(panel(), Qt::LeftButton, {}, panel()->Ball(0).center());
  // Byte 5 of a note is its velocity, and the plus tool adds 10 to the 100.
  EXPECT_EQ(Events()[5], 110);
  // One undo takes back the velocity step alone; the earlier drag to key 50 remains.
  ASSERT_EQ(TheSong().undo.Undo(TheSong(), UndoKind::Event), UndoResult::Restored);
  EXPECT_EQ(Events(), NoteEvent(96, 0x99, 50, 100, 48));
}

TEST_F(DrumWindowTest, NotesWithoutADrumGetNoRowAndAreLeftUntouched) {
  // Key 127 and key 10 have no drum in use; key 36 is drum 12's.
  const Bytes foreign = test::Cat({NoteEvent(0, 0x99, 127, 64), NoteEvent(96, 0x90, 10, 50)});
  Open(test::Cat({foreign, NoteEvent(192, 0x99, 36, 100)}));
  EXPECT_TRUE(panel()->Ball(0).isEmpty());
  EXPECT_TRUE(panel()->Ball(8).isEmpty());
  ASSERT_FALSE(panel()->Ball(16).isEmpty());
  panel()->SelectAll();
  EXPECT_EQ(panel()->selection, editing::EventSelection{16});
  // Cleared so that the band below has to find the hit itself instead of inheriting the result of
  // SelectAll.
  panel()->selection.clear();
  // A band over the whole grid selects only the drum's hit, and the eraser
  // on it leaves the other notes byte for byte.
  panel()->tool = DrumEditorTool::Arrow;
  QRect grid = panel()->GridArea();
  QTest::mousePress(panel(), Qt::LeftButton, {}, grid.topLeft() + QPoint(4, 1));
  Move(grid.bottomRight() - QPoint(1, 1));
  QTest::mouseRelease(panel(), Qt::LeftButton, {}, grid.bottomRight() - QPoint(1, 1));
  EXPECT_EQ(panel()->selection, editing::EventSelection{16});
  panel()->tool = DrumEditorTool::Eraser;
  QTest::mouseClick(panel(), Qt::LeftButton, {}, panel()->Ball(16).center());
  EXPECT_EQ(Events(), foreign);
}

// The channel is looked for in the pattern, then the track, then the drum, and 0 means that none
// is set. Pattern 7 wins over track 5 and gives status 0x96, since the low four bits hold the
// channel less one. The note ends with a note-on of velocity 0, and a muted drum sends nothing.
TEST_F(DrumWindowTest, ANameClickSoundsTheDrumUnlessItIsMuted) {
  Open({});
  ASSERT_NE(Backend(), nullptr);
  struct Case {
    int16_t patternChannel, trackChannel, mute;
    std::vector<uint32_t> sent;
  };
  // Drum 12: key 36, velocity 100, channel 3 in this case table.
  const Case cases[] = {
      {0, 0, 0, {host::PackShort(0x92, 36, 100), host::PackShort(0x92, 36, 0)}},
      {0, 5, 0, {host::PackShort(0x94, 36, 100), host::PackShort(0x94, 36, 0)}},
      {7, 5, 0, {host::PackShort(0x96, 36, 100), host::PackShort(0x96, 36, 0)}},
      {0, 0, 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.patternChannel << " " << c.trackChannel << " " << c.mute);
    DrumKit& kit = TheDrumKit();
    kit.drums[12].channel = 3;
    kit.drums[12].mute = c.mute;
    // Channel and mute were written straight into the record, so the map has to be rebuilt.
    BuildDrumKeyMap(kit);
    Song& song = TheSong();
    song.patterns[size_t(song.selection.openPattern)].channel = c.patternChannel;
    song.tracks[0].channel = c.trackChannel;
    Backend()->ClearCapture();
    QPoint name = CellPoint(12, editing::kDrumColumnName);
    QTest::mousePress(panel(), Qt::LeftButton, {}, name);
    EXPECT_EQ(CurrentDrum(kit), 12);
    QTest::mouseRelease(panel(), Qt::LeftButton, {}, name);
    EXPECT_EQ(Sent(), c.sent);
    EXPECT_EQ(NameText(kit.drums[12].name), "Drum 12");  // released on its own row
  }
}

// The dragged drum is inserted, not swapped: drum 3 lands in row 6 with its key 27, and drum 4
// moves up into row 3. The current drum and the key map follow the move.
TEST_F(DrumWindowTest, ANameDraggedToAnotherRowMovesTheDrumThere) {
  Open({});
  QPoint from = CellPoint(3, editing::kDrumColumnName);
  QPoint to = CellPoint(6, editing::kDrumColumnName);
  QTest::mousePress(panel(), Qt::LeftButton, {}, from);
  Move(to);
  QTest::mouseRelease(panel(), Qt::LeftButton, {}, to);
  const DrumKit& kit = TheDrumKit();
  EXPECT_EQ(NameText(kit.drums[6].name), "Drum 3");
  EXPECT_EQ(kit.drums[6].key, 27);
  EXPECT_EQ(NameText(kit.drums[3].name), "Drum 4");
  EXPECT_EQ(CurrentDrum(kit), 6);
  EXPECT_EQ(kit.keyMap[27].drum, 6);
}

// The right button steps up by 1, the left one down, and Shift makes the step 10. From 120 a step
// of 10 would give 130, so the value stops at 127.
TEST_F(DrumWindowTest, ValueCellsStepWithTheButtonsAndMuteShowsItsPicture) {
  Open({});
  const DrumKit& kit = TheDrumKit();
  struct Step {
    Qt::MouseButton button;
    Qt::KeyboardModifiers modifiers;
    int expected;
  };
  const Step steps[] = {{Qt::RightButton, {}, 101},
                        {Qt::LeftButton, {}, 100},
                        {Qt::RightButton, Qt::ShiftModifier, 110},
                        {Qt::RightButton, Qt::ShiftModifier, 120},
                        {Qt::RightButton, Qt::ShiftModifier, 127}};
  QPoint vel = CellPoint(12, editing::kDrumColumnVel);
  for (const Step& s : steps) {
    QTest::mouseClick(panel(), s.button, s.modifiers, vel);
    EXPECT_EQ(kit.drums[12].velocity, s.expected);
  }
  // A key step onto drum 13's key on the same channel is reported; the change stays.
  test::MessageRecorder messages;
  QTest::mouseClick(panel(), Qt::RightButton, {}, CellPoint(12, editing::kDrumColumnKey));
  EXPECT_EQ(kit.drums[12].key, 37);
  EXPECT_EQ(messages.Ids(), std::vector<int>{70});
  // Mute: the cell shows the pressed picture and the key map knows it.
  QRect mute = panel()->Cell(12, editing::kDrumColumnMute);
  QImage off = panel()->grab(mute).toImage();
  QTest::mouseClick(panel(), Qt::LeftButton, {}, mute.center());
  EXPECT_EQ(kit.drums[12].mute, 1);
  // Drums 12 and 13 now share key 37, and the map entry belongs to drum 12.
  EXPECT_EQ(kit.keyMap[37].drum, 12);
  EXPECT_EQ(kit.keyMap[37].mute, 1);
  QImage on = panel()->grab(mute).toImage();
  EXPECT_NE(on, off);
  // Converted to the format of the grabbed image so that raw pixel values can be compared. A
  // missing picture stays null and is caught by the next line.
  QImage pressed = NamedBitmap("MUTE_PRESSED").toImage().convertToFormat(on.format());
  ASSERT_FALSE(pressed.isNull());
  // Works out where the 27 by 12 picture sits: centred in the cell less its last column and row,
  // then shifted to coordinates relative to the grab.
  QRect place(0, 0, 27, 12);
  place.moveCenter(mute.adjusted(0, 0, -1, -1).center());
  QPoint corner = place.topLeft() - mute.topLeft();
  int same = 0;
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 27; ++x)
      same += on.pixel(corner + QPoint(x, y)) == pressed.scaled(27, 12).pixel(x, y);
  // Asks for more than 291 of the 324 pixels, so a few differing ones do not fail the test.
  EXPECT_GT(same, 27 * 12 * 9 / 10);
}

// The press on the grid opens the palette and the release goes to the palette itself, over the
// cell of the wanted tool. The choice changes the panel's tool and is also stored as option 0 in
// the layout.
TEST_F(DrumWindowTest, TheRightButtonPaletteChoosesTheDrumTools) {
  Open(NoteEvent(0, 0x99, 36, 120));
  panel()->tool = DrumEditorTool::Drum1;
  QPoint at = panel()->GridArea().center();
  QTest::mousePress(panel(), Qt::RightButton, {}, at);
  auto* palette = panel()->findChild<ToolPalette*>();
  ASSERT_NE(palette, nullptr);
  ToolSet tools = ToolsOf(kDrumWindow);
  Rect16 plus = ToolCellRect(tools, int(DrumEditorTool::DrumPlus));
  QPoint onPlus(plus.x + plus.width / 2, plus.y + plus.height / 2);
  QTest::mouseRelease(palette, Qt::RightButton, {}, onPlus);
  EXPECT_EQ(panel()->tool, DrumEditorTool::DrumPlus);
  EXPECT_EQ(TheWindowLayout().drum.options[0], uint8_t(DrumEditorTool::DrumPlus));
  test::ProcessQueuedEvents();
  QTest::mouseClick(panel(), Qt::LeftButton, {}, panel()->Ball(0).center());
  EXPECT_EQ(Events()[5], 127);  // 120 + 10, at most 127
}

TEST_F(DrumWindowTest, UpAndDownSelectTheShownHitBeforeAndAfter) {
  // The second note has no drum: it is stepped over.
  Open(test::Cat(
      {NoteEvent(0, 0x99, 36, 100), NoteEvent(48, 0x99, 127, 100), NoteEvent(96, 0x99, 40, 100)}));
  // Notes take eight bytes each, so the hits with a drum are at offsets 0 and 16 and the foreign
  // note is at 8.
  panel()->selection = {0};
  QTest::keyClick(view_, Qt::Key_Down);
  EXPECT_EQ(panel()->selection, editing::EventSelection{16});
  QTest::keyClick(view_, Qt::Key_Down);  // the last one stays
  EXPECT_EQ(panel()->selection, editing::EventSelection{16});
  QTest::keyClick(view_, Qt::Key_Up);
  EXPECT_EQ(panel()->selection, editing::EventSelection{0});
}

// Stores unusual values before opening to show that the window reads them, then changes zoom,
// audition and name width to show that each is written back. Option 0 holds the tool and option 1
// the audition switch.
TEST_F(DrumWindowTest, ViewOptionsComeFromTheLayoutAndGoBackOnChange) {
  DrumViewOptions& stored = TheWindowLayout().drum;
  stored.columnShown = {1, 0, 1, 1, 1, 1, 1, 1};
  stored.nameWidth = 9;
  stored.zoom = 9;
  stored.options = {uint8_t(DrumEditorTool::Eraser), 1, 0, 0};
  Open({});
  EXPECT_FALSE(panel()->columns[editing::kDrumColumnCh].shown);
  EXPECT_TRUE(panel()->columns[editing::kDrumColumnInfo].shown);
  EXPECT_TRUE(panel()->Cell(12, editing::kDrumColumnCh).isEmpty());
  EXPECT_EQ(panel()->columns[editing::kDrumColumnName].width, 9);
  EXPECT_EQ(panel()->zoom, 9);
  EXPECT_EQ(panel()->tool, DrumEditorTool::Eraser);
  // The layout's audition is the drum editor's, and opening makes it the program's.
  EXPECT_TRUE(view_->Toggles().audition);
  EXPECT_TRUE(editing::ProgramEditorToggles().audition);
  view_->ZoomHorizontally(true);
  // One step in goes from 9 to 17.
  EXPECT_EQ(TheWindowLayout().drum.zoom, 17);
  // The audition picture in the header flips the option.
  for (const ControlRecord& c : view_->OwnDescriptor().laidOut)
    if (c.kind == kControlToggleFirst)
      QTest::mouseClick(view_, Qt::LeftButton, {}, QRect(c.x, c.y, c.width, c.height).center());
  EXPECT_FALSE(view_->Toggles().audition);
  EXPECT_FALSE(editing::ProgramEditorToggles().audition);
  EXPECT_EQ(TheWindowLayout().drum.options[1], 0);
  // The drum commands refit the name column and store its width.
  TheDrumKit().drums[0].name = {};
  std::string longName = "A rather long drum";
  std::copy(longName.begin(), longName.end(), TheDrumKit().drums[0].name.begin());
  view_->Command(kCmdAddDrum);
  EXPECT_GT(TheWindowLayout().drum.nameWidth, 9);
  EXPECT_EQ(TheWindowLayout().drum.nameWidth, panel()->columns[editing::kDrumColumnName].width);
}

// Starts from an emptied kit, where no drum is current and deleting one gives message 68. The
// first added drum takes row 0 with channel 10 and key 36. Once all rows are filled, one more add
// gives message 67.
TEST_F(DrumWindowTest, TheDrumCommandsChangeTheKitAndReport) {
  Open({});
  test::MessageRecorder messages;
  view_->Command(kCmdDeleteAllDrums);
  EXPECT_EQ(CurrentDrum(TheDrumKit()), -1);
  view_->Command(kCmdDeleteDrum);
  EXPECT_EQ(messages.Ids(), std::vector<int>{68});
  view_->Command(kCmdAddDrum);
  const DrumRecord& first = TheDrumKit().drums[0];
  EXPECT_EQ(first.inUse, 1);
  EXPECT_EQ(first.channel, 10);
  EXPECT_EQ(first.key, 36);
  EXPECT_EQ(TheDrumKit().keyMap[36].drum, 0);
  for (int i = 1; i < kDrumCount; ++i) view_->Command(kCmdAddDrum);
  view_->Command(kCmdAddDrum);
  std::vector<int> ids = messages.Ids();
  // Looks at the last id alone, as the earlier 68 is still in the list.
  EXPECT_EQ(ids.back(), 67);
  // The scroll range counts rows: with the position at its maximum, the page ends at the last
  // drum.
  EXPECT_EQ(view_->ScrollState(Qt::Vertical).maximum + view_->ScrollState(Qt::Vertical).page,
            kDrumCount);
}

TEST_F(DrumWindowTest, TheColumnDialogShowsTheTickedColumnsAndInfoWhenNoneIs) {
  Open({});
  bool startTicks = false;
  // Must be registered before the click, which runs the dialog modally. The initial ticks are
  // noted here and checked after it closes.
  test::OnNextModal([&](QWidget* modal) {
    auto* ch = FindControlAs<QCheckBox>(modal, kFirstDrumColumnBox + editing::kDrumColumnCh);
    auto* info = FindControlAs<QCheckBox>(modal, kFirstDrumColumnBox + editing::kDrumColumnInfo);
    ASSERT_TRUE(ch && info);
    startTicks = ch->isChecked() && !info->isChecked();
    ch->setChecked(false);
    FindControlAs<QPushButton>(modal, kDrumColumnDialogOk)->click();
  });
  // A press on the headings opens it for the column under the pointer.
  QRect heading = panel()->HeadingArea();
  QTest::mouseClick(
      panel(), Qt::LeftButton, {},
      QPoint(panel()->Cell(12, editing::kDrumColumnCh).center().x(), heading.center().y()));
  EXPECT_TRUE(startTicks);
  EXPECT_TRUE(panel()->Cell(12, editing::kDrumColumnCh).isEmpty());
  EXPECT_EQ(TheWindowLayout().drum.columnShown[editing::kDrumColumnCh], 0);
  test::OnNextModal([](QWidget* modal) {
    for (int i = 0; i < kDrumColumnCount; ++i)
      FindControlAs<QCheckBox>(modal, kFirstDrumColumnBox + i)->setChecked(false);
    FindControlAs<QPushButton>(modal, kDrumColumnDialogOk)->click();
  });
  // With every box cleared the view falls back to the Info column, so the panel is not left
  // without any.
  EXPECT_TRUE(view_->RunColumnDialog(editing::kDrumColumnName, QPoint(50, 50)));
  for (int i = 0; i < kDrumColumnCount; ++i)
    EXPECT_EQ(panel()->columns[size_t(i)].shown, i == editing::kDrumColumnInfo) << i;
  EXPECT_FALSE(panel()->Cell(12, editing::kDrumColumnInfo).isEmpty());
  EXPECT_EQ(TheWindowLayout().drum.columnShown,
            (std::array<uint8_t, kDrumColumnCount>{0, 0, 0, 0, 0, 0, 0, 1}));
}

// Field 0 is the position, field 2 the pitch and field 3 the velocity, with the same steps as the
// value cells: 100 goes to 101, then Shift and the left button bring it to 91. A pitch step must
// reach a key that has a drum, so 37 is accepted, while 38 gives message 77 and leaves the note as
// it was.
TEST_F(DrumWindowTest, InfoFieldsStepTheSelectedHitAndAPitchMustKeepADrum) {
  // Drum 12 is key 36, drum 13 key 37; key 50 belongs to drum 14 and key 38
  // to none after the fixture moved drum 14 away from it.
  Open(NoteEvent(0, 0x99, 36, 100));
  panel()->selection = {0};
  const QPoint vel = panel()->InfoField(3).center();
  QTest::mouseClick(panel(), Qt::RightButton, {}, vel);
  EXPECT_EQ(Events()[5], 101);
  QTest::mouseClick(panel(), Qt::LeftButton, Qt::ShiftModifier, vel);
  EXPECT_EQ(Events()[5], 91);
  const QPoint pitch = panel()->InfoField(2).center();
  QTest::mouseClick(panel(), Qt::RightButton, {}, pitch);
  EXPECT_EQ(Events()[4], 37);
  EXPECT_FALSE(panel()->Ball(0).isEmpty());
  test::MessageRecorder messages;
  QTest::mouseClick(panel(), Qt::RightButton, {}, pitch);  // 38 has no drum
  EXPECT_EQ(messages.Ids(), std::vector<int>{77});
  EXPECT_EQ(Events(), NoteEvent(0, 0x99, 37, 91));
  // The position's right end steps ticks, its left part bars.
  QRect position = panel()->InfoField(0);
  QTest::mouseClick(panel(), Qt::RightButton, {},
                    QPoint(position.right() - 5, position.center().y()));
  EXPECT_EQ(Events(), NoteEvent(1, 0x99, 37, 91));
  QTest::mouseClick(panel(), Qt::RightButton, {},
                    QPoint(position.left() + 45, position.center().y()));
  // A bar step adds 768 to tick 1 and so keeps the odd tick.
  EXPECT_EQ(Events(), NoteEvent(769, 0x99, 37, 91));
}

// The pattern starts at tick 0, so song positions can go straight into XOfTime. After the second
// update the old column must no longer be black, which proves the line was moved and not drawn
// twice.
TEST_F(DrumWindowTest, TheSongPositionLineMovesWithoutARepaintOfTheGrid) {
  Open({});
  engine::TransportUpdate update;
  update.view.markerPosition = 384;
  view_->TransportUpdated(update);
  test::ProcessQueuedEvents();
  QImage shot = panel()->grab().toImage();
  int x = panel()->XOfTime(384);
  int y = panel()->RowTop(20) + 3;  // between the row lines
  EXPECT_EQ(QColor(shot.pixel(x, y)), QColor(Qt::black));
  EXPECT_EQ(QColor(shot.pixel(x + 2, y)), QColor(Qt::white));
  update.view.markerPosition = 500;
  view_->TransportUpdated(update);
  shot = panel()->grab().toImage();
  EXPECT_NE(QColor(shot.pixel(x, y)), QColor(Qt::black));
  EXPECT_EQ(QColor(shot.pixel(panel()->XOfTime(500), y)), QColor(Qt::black));
}

TEST_F(DrumWindowTest, ADamagedKitFileOpensWithItsValuesBroughtInside) {
  DrumKit sound;
  InitDrumKit(sound);
  std::vector<uint8_t> image = BuildDrumImage(sound);
  // The kit block starts after the 32-byte header: the grid choice at 21,
  // then drum 0's channel, key and velocity words.
  auto put = [&](size_t at, int16_t v) {
    image[32 + at] = uint8_t(v & 0xFF);
    image[32 + at + 1] = uint8_t((v >> 8) & 0xFF);
  };
  put(21, 40);        // grid choice beyond the 22 lengths
  put(23 + 21, 99);   // channel
  put(23 + 23, 300);  // key
  put(23 + 25, -7);   // velocity
  // Open resets the kit, so the damaged image has to be parsed afterwards.
  Open({});
  test::MessageRecorder messages;
  const DrumKit& kit = TheDrumKit();
  ASSERT_TRUE(ParseDrumImage(image, TheDrumKit(), "BROKEN.DRM"));
  // Channel, key and velocity go to the nearest limit, 99 to 16, 300 to 127 and -7 to 1. A bad
  // grid choice falls back to the default instead.
  EXPECT_EQ(kit.drums[0].channel, 16);
  EXPECT_EQ(kit.drums[0].key, 127);
  EXPECT_EQ(kit.drums[0].velocity, 1);
  EXPECT_EQ(kit.gridChoice, kDefaultGridChoice);
  panel()->tool = DrumEditorTool::Drum2;
  QTest::mouseClick(panel(), Qt::LeftButton, {},
                    QPoint(panel()->XOfTime(0), panel()->RowTop(0) + 6));
  // Drum 2 on a drum of velocity 1 still gives a note-on, not a note-off.
  EXPECT_EQ(Events(), NoteEvent(0, 0x9F, 127, 1, 48));
  EXPECT_TRUE(messages.Ids().empty());
}

// The splitter lies just right of the headings. Released one pixel past the Ch column, it leaves
// Ch visible, cuts off Key and lets the grid begin one pixel further on.
TEST_F(DrumWindowTest, TheSplitterCutsTheColumnsWhereItIsReleased) {
  Open({});
  int edge = panel()->HeadingArea().right() + 1;
  int y = panel()->RowTop(3) + 4;
  int chRight = panel()->Cell(3, editing::kDrumColumnCh).right();
  QTest::mousePress(panel(), Qt::LeftButton, {}, QPoint(edge, y));
  QTest::mouseRelease(panel(), Qt::LeftButton, {}, QPoint(chRight + 1, y));
  EXPECT_FALSE(panel()->Cell(3, editing::kDrumColumnCh).isEmpty());
  EXPECT_TRUE(panel()->Cell(3, editing::kDrumColumnKey).isEmpty());
  EXPECT_EQ(panel()->GridArea().left(), chRight + 2);
  // A press and release at the same place changes nothing.
  edge = panel()->HeadingArea().right() + 1;
  QTest::mouseClick(panel(), Qt::LeftButton, {}, QPoint(edge, y));
  EXPECT_EQ(panel()->HeadingArea().right() + 1, edge);
  // Never past the columns' own width.
  QTest::mousePress(panel(), Qt::LeftButton, {}, QPoint(edge, y));
  // Far beyond the columns: all of them up to Solo show again, and the grid still starts left of
  // 400.
  QTest::mouseRelease(panel(), Qt::LeftButton, {}, QPoint(700, y));
  EXPECT_FALSE(panel()->Cell(3, editing::kDrumColumnSolo).isEmpty());
  EXPECT_LT(panel()->GridArea().left(), 400);
}

TEST_F(DrumWindowTest, ADoubleClickOnANameOpensTheDrumSettingsAndRefitsTheNames) {
  Open({});
  int before = panel()->columns[editing::kDrumColumnName].width;
  bool opened = false;
  test::OnNextModal([&](QWidget* modal) {
    auto* name = FindControlAs<QLineEdit>(modal, kDrumInfoDrumName);
    ASSERT_NE(name, nullptr);
    opened = name->text() == "Drum 5";
    // Longer than a name can be, so the check below sees it cut to fit.
    name->setText("A very much longer drum name");
    FindControlAs<QPushButton>(modal, kDrumInfoOk)->click();
  });
  QPoint name = CellPoint(5, editing::kDrumColumnName);
  QTest::mouseDClick(panel(), Qt::LeftButton, {}, name);
  // The dialog took the double click's release: give it back, as the button is up.
  QTest::mouseRelease(panel(), Qt::LeftButton, {}, name);
  EXPECT_TRUE(opened);
  EXPECT_EQ(NameText(TheDrumKit().drums[5].name), "A very much longer d");  // 20 characters
  int after = panel()->columns[editing::kDrumColumnName].width;
  EXPECT_GT(after, before);
  EXPECT_EQ(TheWindowLayout().drum.nameWidth, after);
}

// The press itself makes the first step, from 48 to 49, before any timer runs.
TEST_F(DrumWindowTest, AHeldValueCellRepeatsItsStep) {
  Open({});
  QPoint len = CellPoint(12, editing::kDrumColumnLen);
  QTest::mousePress(panel(), Qt::RightButton, {}, len);
  EXPECT_EQ(TheDrumKit().drums[12].length, 49);
  QTest::qWait(600);  // the first repeat comes after 350 ms, then one every 50 ms
  QTest::mouseRelease(panel(), Qt::RightButton, {}, len);
  int held = TheDrumKit().drums[12].length;
  // About five repeats fit into the wait, but two are enough, which leaves room for a slow
  // machine.
  EXPECT_GE(held, 51);
  // Longer than two repeat periods, so a timer still running would change the length.
  QTest::qWait(120);
  EXPECT_EQ(TheDrumKit().drums[12].length, held);  // the release stopped it
}

TEST_F(DrumWindowTest, WithAuditionOnANewHitSoundsAndWithItOffItDoesNot) {
  Open({});
  ASSERT_NE(Backend(), nullptr);
  ASSERT_EQ(TheSong().tracks[0].channel, 1);
  panel()->tool = DrumEditorTool::Drum1;
  for (bool on : {true, false}) {
    SCOPED_TRACE(on);
    // PressToggle flips the switch, so it is pressed only when the state differs from the wanted
    // one.
    if (view_->Toggles().audition != on) view_->PressToggle(editing::EditorToggle::Audition);
    Backend()->ClearCapture();
    QTest::mouseClick(panel(), Qt::LeftButton, {},
                      QPoint(panel()->XOfTime(on ? 192 : 384), panel()->RowTop(12) + 6));
    std::vector<uint32_t> expected;
    // On the track's channel 1, which comes before the drum's own.
    if (on) expected = {host::PackShort(0x90, 36, 100), host::PackShort(0x90, 36, 0)};
    EXPECT_EQ(Sent(), expected);
  }
  EXPECT_EQ(Events().size(), 16u);
}

// A pattern that starts in song bar 32: the ruler counts song bars and the
// Position field a note's song position, as the piano roll shows them.
TEST_F(DrumWindowTest, TheRulerAndThePositionFieldCountSongBars) {
  // The note is at pattern tick 197. With 31 whole bars before the pattern, that is bar 32, beat 2
  // (192 ticks in) and 5 ticks, shown as 32:02:005.
  Open({NoteEvent(192 + 5, 0x99, 36, 100)}, 31 * 768);
  panel()->selection = {0};
  std::vector<test::DrawnText> texts = test::TextsDrawnBy(panel());
  std::vector<QString> ruler = test::TextsInside(texts, panel()->RulerArea());
  // Guards the range below, which reads five entries from the start.
  ASSERT_GE(ruler.size(), 5u);
  // Bar 32, its beats 2 to 4, then bar 33.
  EXPECT_EQ(std::vector<QString>(ruler.begin(), ruler.begin() + 5),
            (std::vector<QString>{"32", "2", "3", "4", "33"}));
  std::vector<QString> info = test::TextsInside(texts, panel()->InfoArea());
  bool found = false;
  for (const QString& text : info) found |= text.trimmed() == QStringLiteral("32:02:005");
  EXPECT_TRUE(found);
}

}  // namespace
}  // namespace tessera

// The three editors' header toggles (audition, MIDI edit, step entry) on
// real mouse presses, and the notes of the virtual MIDI input that step
// entry and MIDI edit put into the open pattern, in the piano roll, the
// drum editor and the score alike.
#include <gtest/gtest.h>

#include <QImage>
#include <QMdiSubWindow>
#include <QTest>
#include <QToolButton>
#include <ostream>
#include <string>

#include "editing/editor_toggles.h"
#include "engine/host/midi.h"
#include "engine/host/virtual_midi.h"
#include "engine/midi_input.h"
#include "engine/play_state.h"
#include "engine/transport.h"
#include "engine/transport_view.h"
#include "frame/editor_selection.h"
#include "frame/engine_link.h"
#include "frame/frame_services.h"
#include "frame/shell_state.h"
#include "gui/gui_fixture.h"
#include "model/drum_kit.h"
#include "model/patterns.h"
#include "model/song.h"
#include "score/score_window.h"
#include "shell/window_manager.h"
#include "support/event_bytes.h"
#include "support/pattern_builder.h"
#include "support/test_support.h"
#include "views/drum_window.h"
#include "views/piano_roll_window.h"

namespace tessera {
namespace {

using editing::EditorToggle;
using editing::EditorToggles;
using test::Bytes;
using test::NoteEvent;

constexpr int32_t kPatternStart = 768;

struct EditorCase {
  const char* name;
  int windowType;
  editing::ToggleEditor editor;
  int noteValue;      // the step entry's value chosen in the editor
  int32_t stepTicks;  // its length at timebase 192
};

void PrintTo(const EditorCase& c, std::ostream* os) { *os << c.name; }

const EditorCase kEditors[] = {
    {"PianoRoll", kPianoRollWindow, editing::ToggleEditor::PianoRoll, 8, 48},  // " 16"
    {"Drum", kDrumWindow, editing::ToggleEditor::Drum, 11, 96},                // " 8"
    {"Score", kScoreWindow, editing::ToggleEditor::Score, 14, 192},            // " 4"
};

class EditorTogglesWidgetTest : public test::ShellTest,
                                public ::testing::WithParamInterface<EditorCase> {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    quiet_ = std::make_unique<test::MessageRecorder>();
    Song& song = TheSong();
    song.tracks[0].inUse = 1;
    song.tracks[0].channel = 1;
    original_ = NoteEvent(0, 0x90, 60, 100, 96);
    pattern_ = test::AddPattern(song, 0, kPatternStart, kPatternStart + 768 * 2, original_);
    ASSERT_GE(pattern_, 0);
    DrumKit& kit = TheDrumKit();
    InitDrumKit(kit);
    BuildDrumKeyMap(kit);
  }
  void TearDown() override {
    quiet_.reset();
    ShellTest::TearDown();
  }
  ChildView* Open() {
    Song& song = TheSong();
    ClearPatternSelection(song);
    SelectPattern(song, pattern_);
    if (OpenWindow(GetParam().windowType) != OpenResult::Opened) return nullptr;
    ChildView* view = OpenView(GetParam().windowType);
    if (!view) return nullptr;
    view->SubWindow()->resize(760, 480);
    test::ProcessQueuedEvents();
    // The editor's note value for step entry.
    if (auto* roll = qobject_cast<PianoRollWindow*>(view))
      roll->Panel()->gridChoice = GetParam().noteValue;
    if (qobject_cast<DrumWindow*>(view)) TheDrumKit().gridChoice = int16_t(GetParam().noteValue);
    if (auto* score = qobject_cast<ScoreView*>(view)) score->SetNoteValue(GetParam().noteValue);
    return view;
  }
  void Close(ChildView* view) {
    view->SubWindow()->close();
    test::ProcessQueuedEvents();
  }
  // Where a real press on the toggle lands: the widget and the point in it.
  std::pair<QWidget*, QPoint> ToggleButton(ChildView* view, EditorToggle which) {
    int kind = kControlToggleFirst + int(which);
    if (auto* roll = qobject_cast<PianoRollWindow*>(view))
      return {roll, roll->HeaderButtonRect(kind).center()};
    if (auto* drum = qobject_cast<DrumWindow*>(view))
      return {drum, drum->HeaderButtonRect(kind).center()};
    static const char* const kNames[] = {"audition", "midiEdit", "stepEntry"};
    auto* button = view->findChild<QToolButton*>(kNames[int(which)]);
    if (!button) return {nullptr, {}};
    return {button, button->rect().center()};
  }
  void Press(ChildView* view, EditorToggle which) {
    auto [widget, at] = ToggleButton(view, which);
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, Qt::LeftButton, {}, at);
  }
  QImage Picture(ChildView* view, EditorToggle which) {
    auto [widget, at] = ToggleButton(view, which);
    return widget->grab(QRect(at - QPoint(8, 7), QSize(16, 14))).toImage();
  }
  const EditorToggles& Own() { return editing::OwnEditorToggles(GetParam().editor); }
  host::VirtualMidiBackend* Backend() {
    return dynamic_cast<host::VirtualMidiBackend*>(TheEngine()->midi->Backend(0));
  }
  void Play(uint8_t status, uint8_t key, uint8_t velocity) {
    ASSERT_TRUE(Backend()->InjectShort(0, host::PackShort(status, key, velocity)));
  }
  // The user-interface update that serves the editor's input.
  void Update(ChildView* view) {
    engine::TransportUpdate update;
    update.view.markerPosition = SongPositionNow();
    view->TransportUpdated(update);
  }
  Bytes Events() const {
    const Song& song = TheSong();
    return Bytes(song.edit.buffer.get(), song.edit.buffer.get() + song.edit.endOffset - 4);
  }

  std::unique_ptr<test::MessageRecorder> quiet_;
  Bytes original_;
  int16_t pattern_ = -1;
};

TEST_P(EditorTogglesWidgetTest, PressesFlipTheEditorsStatesAndTheProgramFlags) {
  ChildView* view = Open();
  ASSERT_NE(view, nullptr);
  engine::MidiInput* input = TheMidiInput();
  ASSERT_NE(input, nullptr);
  QImage stepOff = Picture(view, EditorToggle::StepEntry);
  Press(view, EditorToggle::StepEntry);
  EXPECT_EQ(Own(), (EditorToggles{false, false, true}));
  EXPECT_EQ(editing::ProgramEditorToggles(), (EditorToggles{false, false, true}));
  EXPECT_TRUE(input->stepRecord.load());
  EXPECT_NE(Picture(view, EditorToggle::StepEntry), stepOff);
  // Switched on while stopped, with the position before the pattern: the
  // position moves to the pattern's start.
  EXPECT_EQ(SongPositionNow(), kPatternStart);
  Press(view, EditorToggle::MidiEdit);  // switches step entry off
  EXPECT_EQ(Own(), (EditorToggles{false, true, false}));
  EXPECT_FALSE(input->stepRecord.load());
  EXPECT_EQ(Picture(view, EditorToggle::StepEntry), stepOff);
  Press(view, EditorToggle::Audition);
  EXPECT_EQ(editing::ProgramEditorToggles(), (EditorToggles{true, true, false}));
  // Closing the editor clears the program's flags; the editor keeps its own
  // and makes them the program's again when it opens.
  Close(view);
  EXPECT_EQ(editing::ProgramEditorToggles(), EditorToggles{});
  EXPECT_EQ(Own(), (EditorToggles{true, true, false}));
  view = Open();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(editing::ProgramEditorToggles(), (EditorToggles{true, true, false}));
  Press(view, EditorToggle::MidiEdit);
  EXPECT_EQ(editing::ProgramEditorToggles(), (EditorToggles{true, false, false}));
}

TEST_P(EditorTogglesWidgetTest, StepEntryPutsTheInputsNoteAtTheSongPositionWithUndo) {
  ChildView* view = Open();
  ASSERT_NE(view, nullptr);
  ASSERT_NE(Backend(), nullptr);
  Press(view, EditorToggle::StepEntry);
  engine::Locate(*TheTransport(), kPatternStart + 384);
  Play(0x90, 64, 90);
  Update(view);
  Play(0x80, 64, 0);  // the note-off moves the position on by one step
  Update(view);
  const int32_t step = GetParam().stepTicks;
  EXPECT_EQ(Events(), test::Cat({original_, NoteEvent(384, 0x90, 64, 90, uint32_t(step))}));
  EXPECT_EQ(SongPositionNow(), kPatternStart + 384 + step);
  Song& song = TheSong();
  ASSERT_EQ(song.undo.Undo(song, UndoKind::Event), UndoResult::Restored);
  EXPECT_EQ(Events(), original_);
}

TEST_P(EditorTogglesWidgetTest, MidiEditChangesTheSelectedNoteFromTheInputWithUndo) {
  ChildView* view = Open();
  ASSERT_NE(view, nullptr);
  ASSERT_NE(Backend(), nullptr);
  Press(view, EditorToggle::MidiEdit);
  OpenPatternSelection() = {0};
  Update(view);       // the update arms MIDI edit for the single selected note
  Play(0xB0, 7, 20);  // another type: nothing
  Play(0x90, 67, 80);
  Play(0x80, 67, 0);
  Update(view);
  EXPECT_EQ(Events(), NoteEvent(0, 0x90, 67, 80, 96));
  Song& song = TheSong();
  ASSERT_EQ(song.undo.Undo(song, UndoKind::Event), UndoResult::Restored);
  EXPECT_EQ(Events(), original_);
  // With MIDI edit off a played note changes nothing.
  Press(view, EditorToggle::MidiEdit);
  Update(view);
  Play(0x90, 72, 50);
  Update(view);
  EXPECT_EQ(Events(), original_);
}

INSTANTIATE_TEST_SUITE_P(Editors, EditorTogglesWidgetTest, ::testing::ValuesIn(kEditors),
                         [](const ::testing::TestParamInfo<EditorCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace tessera

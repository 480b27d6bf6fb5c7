#include "editing/editor_toggles.h"

#include <gtest/gtest.h>

namespace tessera::editing {
namespace {

class EditorTogglesTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetEditorToggles(); }
  void TearDown() override { ResetEditorToggles(); }
};

TEST_F(EditorTogglesTest, MidiEditAndStepEntryExcludeEachOther) {
  struct Case {
    EditorToggles before;
    EditorToggle press;
    EditorToggles after;
  };
  const Case cases[] = {
      {{false, false, true}, EditorToggle::MidiEdit, {false, true, false}},
      {{false, true, false}, EditorToggle::StepEntry, {false, false, true}},
      {{true, true, false}, EditorToggle::MidiEdit, {true, false, false}},
      {{false, false, true}, EditorToggle::StepEntry, {false, false, false}},
      {{false, true, false}, EditorToggle::Audition, {true, true, false}},
      {{true, false, false}, EditorToggle::Audition, {false, false, false}},
  };
  for (const Case& c : cases) {
    EditorToggles t = c.before;
    FlipToggle(t, c.press);
    EXPECT_EQ(t, c.after) << "press " << int(c.press);
  }
}

TEST_F(EditorTogglesTest, APressMakesTheEditorsNewStateTheProgramWideFlag) {
  const EditorToggles& drum = PressEditorToggle(ToggleEditor::Drum, EditorToggle::StepEntry);
  EXPECT_EQ(drum, (EditorToggles{false, false, true}));
  EXPECT_EQ(ProgramEditorToggles(), (EditorToggles{false, false, true}));
  // Another editor's own states are untouched by the drum editor's press.
  EXPECT_EQ(OwnEditorToggles(ToggleEditor::Score), EditorToggles{});
  // The score's MIDI edit switches the program's step entry off, though the
  // score's own step entry was off already.
  PressEditorToggle(ToggleEditor::Score, EditorToggle::MidiEdit);
  EXPECT_EQ(ProgramEditorToggles(), (EditorToggles{false, true, false}));
  EXPECT_EQ(OwnEditorToggles(ToggleEditor::Drum), (EditorToggles{false, false, true}));
  // Only the pressed kind is taken over: the piano roll's audition press leaves
  // the program's MIDI edit as it was.
  PressEditorToggle(ToggleEditor::PianoRoll, EditorToggle::Audition);
  EXPECT_EQ(ProgramEditorToggles(), (EditorToggles{true, true, false}));
  EXPECT_EQ(OwnEditorToggles(ToggleEditor::PianoRoll), (EditorToggles{true, false, false}));
  // A second press switches the flag off again, program-wide as well.
  PressEditorToggle(ToggleEditor::PianoRoll, EditorToggle::Audition);
  EXPECT_FALSE(ProgramEditorToggles().audition);
}

TEST_F(EditorTogglesTest, CreationTakesTheEditorsStatesAndClosingClearsTheProgramFlags) {
  PressEditorToggle(ToggleEditor::PianoRoll, EditorToggle::Audition);
  PressEditorToggle(ToggleEditor::PianoRoll, EditorToggle::MidiEdit);
  EditorTogglesClosed();
  EXPECT_EQ(ProgramEditorToggles(), EditorToggles{});
  // The piano roll remembers its states for the next window.
  EXPECT_EQ(OwnEditorToggles(ToggleEditor::PianoRoll), (EditorToggles{true, true, false}));
  EditorTogglesCreated(ToggleEditor::Score);  // the score's are all off
  EXPECT_EQ(ProgramEditorToggles(), EditorToggles{});
  PressEditorToggle(ToggleEditor::Score, EditorToggle::StepEntry);
  EditorTogglesClosed();
  EditorTogglesCreated(ToggleEditor::PianoRoll);
  EXPECT_EQ(ProgramEditorToggles(), (EditorToggles{true, true, false}));
  EditorTogglesClosed();
  EditorTogglesCreated(ToggleEditor::Score);
  EXPECT_EQ(ProgramEditorToggles(), (EditorToggles{false, false, true}));
}

}  // namespace
}  // namespace tessera::editing

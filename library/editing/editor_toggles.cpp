/*
 * Holds one set of toggles for each editor and one program-wide set, in function-local statics
 * handed out by reference. A press changes the editor's set first and then carries the result to
 * the program-wide set, so both must be updated together.
 */
#include "editing/editor_toggles.h"

#include <array>
#include <cstddef>

namespace tessera::editing {
namespace {

std::array<EditorToggles, kToggleEditorCount>& OwnStates() {
  static std::array<EditorToggles, kToggleEditorCount> states;
  return states;
}

}  // namespace

bool EditorToggles::On(EditorToggle t) const {
  switch (t) {
    case EditorToggle::Audition:
      return audition;
    case EditorToggle::MidiEdit:
      return midiEdit;
    case EditorToggle::StepEntry:
      return stepEntry;
  }
  return false;
}

void EditorToggles::Set(EditorToggle t, bool on) {
  switch (t) {
    case EditorToggle::Audition:
      audition = on;
      break;
    case EditorToggle::MidiEdit:
      midiEdit = on;
      break;
    case EditorToggle::StepEntry:
      stepEntry = on;
      break;
  }
}

void FlipToggle(EditorToggles& toggles, EditorToggle which) {
  bool on = !toggles.On(which);
  toggles.Set(which, on);
  // Switching a toggle off leaves its rival alone, so both may be off.
  if (!on) return;
  if (which == EditorToggle::MidiEdit) toggles.stepEntry = false;
  if (which == EditorToggle::StepEntry) toggles.midiEdit = false;
}

EditorToggles& ProgramEditorToggles() {
  static EditorToggles toggles;
  return toggles;
}

EditorToggles& OwnEditorToggles(ToggleEditor editor) {
  int i = int(editor);
  // An editor value outside the range shares the first set, which keeps the returned reference
  // valid.
  if (i < 0 || i >= kToggleEditorCount) i = 0;
  return OwnStates()[std::size_t(i)];
}

const EditorToggles& PressEditorToggle(ToggleEditor editor, EditorToggle which) {
  EditorToggles& own = OwnEditorToggles(editor);
  FlipToggle(own, which);
  EditorToggles& program = ProgramEditorToggles();
  bool on = own.On(which);
  // Only the pressed kind is carried over; the program-wide audition flag, for one, survives a
  // MIDI edit press.
  program.Set(which, on);
  // The exclusion holds program-wide too, whichever editor set the other flag.
  if (on && which == EditorToggle::MidiEdit) program.stepEntry = false;
  if (on && which == EditorToggle::StepEntry) program.midiEdit = false;
  return own;
}

void EditorTogglesCreated(ToggleEditor editor) {
  // This is a copy, so later changes to the editor's own set do not reach the program-wide one by
  // themselves.
  ProgramEditorToggles() = OwnEditorToggles(editor);
}

void EditorTogglesClosed() { ProgramEditorToggles() = {}; }

void ResetEditorToggles() {
  OwnStates() = {};
  ProgramEditorToggles() = {};
}

}  // namespace tessera::editing

// The event editors' three header toggles (audition, MIDI edit, step entry)
// and the program-wide flags the gestures and the MIDI input read. The piano
// roll, the drum editor and the score each keep their own states; a press
// flips one of them and makes it the program-wide flag of its kind, an
// editor that opens makes all of its states the program-wide flags, and a
// closing editor clears them. MIDI edit and step entry exclude each other.
#pragma once

namespace tessera::editing {

enum class EditorToggle { Audition = 0, MidiEdit = 1, StepEntry = 2 };
enum class ToggleEditor { PianoRoll = 0, Drum = 1, Score = 2 };
inline constexpr int kToggleEditorCount = 3;

struct EditorToggles {
  bool audition = false;
  bool midiEdit = false;
  bool stepEntry = false;
  bool On(EditorToggle t) const;
  void Set(EditorToggle t, bool on);
  bool operator==(const EditorToggles&) const = default;
};

// A press on a toggle: it flips, and switching MIDI edit or step entry on
// switches the other off.
void FlipToggle(EditorToggles& toggles, EditorToggle which);

// The program-wide states.
EditorToggles& ProgramEditorToggles();
// An editor's own states: they outlive its window for the rest of the run,
// so an editor opened again shows what it was left with.
EditorToggles& OwnEditorToggles(ToggleEditor editor);

// A press in an editor's header: its own state flips and becomes the
// program-wide flag of that kind (with the exclusion applied to both).
// Returns the editor's new states.
const EditorToggles& PressEditorToggle(ToggleEditor editor, EditorToggle which);
// An editor opening: its states become the program-wide flags.
void EditorTogglesCreated(ToggleEditor editor);
// An event editor closing: the program-wide flags are cleared; the
// editors' own states stay.
void EditorTogglesClosed();
// Every state off (a new run; the tests' fixtures).
void ResetEditorToggles();

}  // namespace tessera::editing

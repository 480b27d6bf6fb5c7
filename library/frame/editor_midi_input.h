// The open event editor's side of the MIDI input and of its header toggles,
// shared by the piano roll, the drum editor and the score: a toggle press
// and an editor's opening and closing keep the program-wide flags and the
// input's modes in step, and every user-interface update the open editor
// drains the keyboard display and, while the song is stopped, applies MIDI
// edit to the single selected event and enters step-entry notes at the
// song position, each change one Undo away.
#pragma once

#include <functional>

#include "editing/editor_toggles.h"
#include "engine/step_entry.h"

class QObject;

namespace tessera {

// The editor's window opens: its own states become the program-wide flags.
void OpenEditorToggles(editing::ToggleEditor editor);
// An event editor closes: the program-wide flags are cleared.
void CloseEditorToggles();
// A press on one of the editor's toggles. Switching step entry on while
// the transport is stopped moves the song position to the open pattern's
// start when it lies outside the pattern.
const editing::EditorToggles& PressEditorToggleInWindow(editing::ToggleEditor editor,
                                                        editing::EditorToggle which);

// One user-interface update's input for the open editor `origin`: every
// keyboard display entry goes to `showKey` (or is dropped without one);
// MIDI edit changes the shared selection's single event; step entry puts
// notes of `noteValue` (an index of the note-length table, or -1 for a
// beat) at the song position. True when the open pattern's events changed:
// it is then re-sorted keeping the selection and the other editors are told.
bool ServiceEditorInput(engine::StepEntryState& state, int noteValue,
                        const std::function<void(int pitch, bool down)>& showKey,
                        const QObject* origin);

}  // namespace tessera

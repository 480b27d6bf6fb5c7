#include "frame/editor_midi_input.h"

#include <algorithm>
#include <atomic>

#include "engine/midi_input.h"
#include "engine/play_state.h"
#include "engine/transport.h"
#include "frame/editor_selection.h"
#include "frame/engine_link.h"
#include "frame/open_pattern_watch.h"
#include "frame/shell_state.h"
#include "model/event_sort.h"
#include "model/events.h"
#include "model/song.h"

namespace tessera {
namespace {

// The input's modes follow the program-wide flags; MIDI edit is armed by the
// update only while exactly one event is selected.
void ApplyInputModes() {
  engine::MidiInput* input = TheMidiInput();
  if (!input) return;
  const editing::EditorToggles& flags = editing::ProgramEditorToggles();
  input->stepRecord.store(flags.stepEntry, std::memory_order_release);
  if (!flags.midiEdit) input->midiEdit.store(false, std::memory_order_release);
}

bool Stopped() {
  engine::Engine* engine = TheEngine();
  return engine && engine->active == engine::ActiveState::Stopped;
}

// The single selected event of the open pattern, or nullptr.
uint8_t* SingleSelectedEvent(Song& song, const editing::EventSelection& selection) {
  if (song.selection.openPattern < 0 || selection.size() != 1 || !song.edit.buffer) return nullptr;
  uint32_t offset = selection.front();
  if (uint64_t(offset) + kEndMarkerSize >= song.edit.endOffset) return nullptr;
  return song.edit.buffer.get() + offset;
}

}  // namespace

void OpenEditorToggles(editing::ToggleEditor editor) {
  editing::EditorTogglesCreated(editor);
  ApplyInputModes();
}

void CloseEditorToggles() {
  editing::EditorTogglesClosed();
  ApplyInputModes();
}

const editing::EditorToggles& PressEditorToggleInWindow(editing::ToggleEditor editor,
                                                        editing::EditorToggle which) {
  const editing::EditorToggles& own = editing::PressEditorToggle(editor, which);
  const Song& song = TheSong();
  if (which == editing::EditorToggle::StepEntry && own.stepEntry && Stopped() &&
      song.selection.openPattern >= 0) {
    // Step entry starts inside the pattern.
    const PatternRecord& p = song.patterns[size_t(song.selection.openPattern)];
    engine::Transport* transport = TheTransport();
    int32_t position = engine::ReadPosition(*TheEngine()).songPosition;
    if (transport && (position < p.start || position >= p.end)) engine::Locate(*transport, p.start);
  }
  ApplyInputModes();
  return own;
}

bool ServiceEditorInput(engine::StepEntryState& state, int noteValue,
                        const std::function<void(int, bool)>& showKey, const QObject* origin) {
  engine::MidiInput* input = TheMidiInput();
  if (!input) return false;
  engine::KeyboardEntry key;
  while (input->keyboard.Pop(key))
    if (showKey) showKey(key.note, key.velocity > 0);
  Song& song = TheSong();
  if (song.selection.openPattern < 0) return false;
  const editing::EditorToggles& flags = editing::ProgramEditorToggles();
  editing::EventSelection& selection = OpenPatternSelection();
  uint8_t* single = SingleSelectedEvent(song, selection);
  input->midiEdit.store(flags.midiEdit && single, std::memory_order_release);
  input->stepRecord.store(flags.stepEntry, std::memory_order_release);
  // The snapshot is taken only before a message that changes the events, so
  // the note-off after an entered note leaves that note one Undo away.
  auto snapshot = [&song, &selection] {
    std::sort(selection.begin(), selection.end());
    song.undo.TakeEventUndo(song, &selection);
  };
  bool changed = false;
  if (!input->midiEdits.Empty()) {
    // Played after MIDI edit was switched off or the selection changed: dropped.
    changed = engine::ServiceMidiEdit(*input, flags.midiEdit ? single : nullptr, snapshot);
  }
  if (!input->steps.Empty()) {
    if (flags.stepEntry) {
      engine::StepEntryResult result = engine::ServiceStepEntry(*input, state, noteValue, snapshot);
      if (result.resort) {
        SortPatternEvents(song, song.selection.openPattern, &selection);
        changed = true;
      }
    } else {
      engine::StepInput stale;
      while (input->steps.Pop(stale)) {
      }
    }
  }
  if (changed) OpenPatternEdited(origin);
  return changed;
}

}  // namespace tessera

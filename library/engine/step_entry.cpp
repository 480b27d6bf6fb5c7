/*
 * Drains the step and edit queues of the MIDI input and turns their entries into changes of the
 * open pattern. A step entry either writes a note at the song position or moves that position, and
 * the caller's StepEntryState carries the chord flag from one service call to the next. An edit is
 * matched against the selected event's own status before any of its data bytes are overwritten.
 */
#include "engine/step_entry.h"

#include <algorithm>

#include "engine/midi_input.h"
#include "engine/scheduler.h"
#include "engine/song_position.h"
#include "model/events.h"
#include "model/message_ids.h"
#include "model/messages.h"
#include "model/pattern_memory.h"
#include "model/song.h"

namespace tessera::engine {
namespace {

void MoveOn(Engine& e, int32_t step) {
  InterruptsOff off(*e.song);
  // Added in 64 bits, so a position near INT32_MAX stops there instead of overflowing.
  int64_t next = std::min<int64_t>(int64_t(e.pos.songPosition) + step, INT32_MAX);
  SetSongPosition(e, int32_t(next));
  ComputeBarBeatTick(e.pos, *e.song, e.pos.songPosition);
}

bool EnterNote(Song& song, int16_t open, int32_t position, const StepInput& in, int32_t step) {
  const PatternRecord& p = song.patterns[size_t(open)];
  uint8_t event[kNoteEventSize];
  // Event times count from the pattern's start: position 1000 in a pattern starting at 768 is
  // stored as 232. The caller has already ruled out positions before the start.
  SetEventTime(event, uint32_t(std::min<int64_t>(int64_t(position) - p.start, kMaxEventTime)));
  event[3] = in.status;
  event[4] = in.note & 0x7F;
  event[5] = in.velocity & 0x7F;
  SetNoteLength(event, uint32_t(std::max(step, 1)));
  return AppendEvent(song, event, kNoteEventSize);
}

}  // namespace

int32_t StepLength(const Song& song, int noteValue, int32_t position) {
  // At timebase 96, value 8 gives 48 x 96 / 192 = 24 ticks; value 0 would give 0 and is raised to
  // 1, so a step still moves the position.
  if (noteValue >= 0 && noteValue < kStepValueCount)
    return std::max<int32_t>(kStepValues[size_t(noteValue)] * song.settings.timebase / 192, 1);
  PositionState pos;
  ApplyTimeSignature(pos, song, FindConductorState(song, position).timeSig);
  return pos.ticksPerBeat;
}

void QueueStepRest(MidiInput& input) {
  InterruptsOff off(*input.engine->song);
  input.steps.Push({kStepRest, 0, 0});
}

StepEntryResult ServiceStepEntry(MidiInput& input, StepEntryState& state, int noteValue,
                                 const BeforeEditorChange& beforeChange) {
  StepEntryResult result;
  bool prepared = false;
  Engine& e = *input.engine;
  Song& song = *e.song;
  StepInput in;
  while (input.steps.Pop(in)) {
    int16_t open = song.selection.openPattern;
    if (open < 0 || open >= kPatternCount) continue;
    // Read again for each entry, because an earlier one in the same queue may have moved the
    // position.
    int32_t position = ReadPosition(e).songPosition;
    const PatternRecord& p = song.patterns[size_t(open)];
    if (position < p.start || position >= p.end) continue;
    int32_t step = StepLength(song, noteValue, position);
    if (in.status == kStepRest) {
      MoveOn(e, step);
      ++result.steps;
    } else if (in.velocity > 0) {
      if (!prepared && beforeChange) beforeChange();
      prepared = true;
      if (EnterNote(song, open, position, in, step)) {
        ++result.notesEntered;
        result.resort = true;
        state.chord = true;
      } else if (!result.tooLarge) {
        ShowMessage(msg::kTooLargeToEdit, {}, MessageIcon::Warning);
        result.tooLarge = true;
      }
    } else if (state.chord) {
      // The first release after a chord moves the position and clears the flag. For three held
      // keys, the other two releases then find it false and do nothing.
      MoveOn(e, step);
      ++result.steps;
      state.chord = false;
    }
  }
  return result;
}

bool ApplyMidiEdit(uint8_t* event, uint32_t packed) {
  if (!event) return false;
  uint8_t status = uint8_t(packed);
  uint8_t data1 = uint8_t(packed >> 8) & 0x7F;
  uint8_t data2 = uint8_t(packed >> 16) & 0x7F;
  uint8_t type = status & 0xF0;
  uint8_t own = event[3];
  if (own >= kSysex || own < 0x80) return false;
  // Only the message type is compared, so a message on another channel still matches; the event's
  // status byte is not written and keeps its channel.
  uint8_t ownType = IsNote(own) ? 0x90 : own & 0xF0;
  if (type != ownType) return false;
  switch (type) {
    case 0x90:
      if (data2 == 0) return false;
      event[4] = data1;
      event[5] = data2;
      return true;
    case 0xB0:
      if (event[4] != data1) return false;
      event[5] = data2;
      return true;
    case 0xC0:
    case 0xD0:
      event[4] = data1;
      return true;
    case 0xA0:
    case 0xE0:
      event[4] = data1;
      event[5] = data2;
      return true;
    default:
      return false;
  }
}

bool ServiceMidiEdit(MidiInput& input, uint8_t* selectedEvent,
                     const BeforeEditorChange& beforeChange) {
  Song& song = *input.engine->song;
  bool changed = false;
  uint32_t packed = 0;
  while (input.midiEdits.Pop(packed)) {
    int16_t open = song.selection.openPattern;
    // The message is already popped here, so it cannot be applied later to an event selected
    // afterwards.
    if (open < 0 || !selectedEvent) continue;
    // Tried on a copy first (the edit reads no byte past the fifth): a
    // message of another type changes nothing and takes no snapshot.
    uint8_t trial[kNoteEventSize] = {};
    std::copy(selectedEvent, selectedEvent + 5, trial);
    if (!ApplyMidiEdit(trial, packed)) continue;
    if (!changed && beforeChange) beforeChange();
    BeginPatternChange(song, open);
    ApplyMidiEdit(selectedEvent, packed);
    EndTrackChange(song);
    changed = true;
  }
  return changed;
}

}  // namespace tessera::engine

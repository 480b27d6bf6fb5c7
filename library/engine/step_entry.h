// The editors' side of MIDI input, run by the user-interface update while
// the song is stopped: step entry puts queued notes into the open pattern
// at the song position and moves the position on by the chosen note value
// (a chord moves it once); MIDI edit changes the selected event from what
// is played.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

namespace tessera {
struct Song;
}

namespace tessera::engine {

struct MidiInput;

inline constexpr int kStepValueCount = 20;
// "OFF", 64T, 64, 64., 32T, 32, 32., 16T, 16, 16., 8T, 8, 8., 4T, 4, 4., 2T,
// 2, 2., 1T in ticks at timebase 192.
inline constexpr std::array<int32_t, kStepValueCount> kStepValues{
    1, 8, 12, 18, 16, 24, 36, 32, 48, 72, 64, 96, 144, 128, 192, 288, 256, 384, 576, 512};

// The step in ticks: the note value (0..19) x timebase / 192, or, for -1
// (none chosen), one beat of the time signature in force at the position.
int32_t StepLength(const Song& song, int noteValue, int32_t position);

struct StepEntryState {
  bool chord = false;  // a note went in since the position last moved
};

struct StepEntryResult {
  int notesEntered = 0;
  int steps = 0;          // times the position moved on
  bool resort = false;    // the editor re-sorts and redraws
  bool tooLarge = false;  // a note did not fit (message 7 shown)
};

// The Stop button while stopped, in step entry: a rest.
void QueueStepRest(MidiInput& input);
// Runs once before the first change of a service call (the editor's undo
// snapshot), so that rests, note-offs and refused messages take none.
using BeforeEditorChange = std::function<void()>;

// Empties the step queue into the open pattern; entries that find no open
// pattern, or the position outside it, are dropped.
StepEntryResult ServiceStepEntry(MidiInput& input, StepEntryState& state, int noteValue,
                                 const BeforeEditorChange& beforeChange = nullptr);

// Changes the event when the message's type agrees with it: a note-on with
// a velocity sets a note's key and velocity; a controller of the same number
// its value; program change and channel pressure their byte; aftertouch and
// pitch bend both bytes. True when the event changed.
bool ApplyMidiEdit(uint8_t* event, uint32_t packed);
// Empties the MIDI edit queue onto the selected event of the open pattern.
bool ServiceMidiEdit(MidiInput& input, uint8_t* selectedEvent,
                     const BeforeEditorChange& beforeChange = nullptr);

}  // namespace tessera::engine

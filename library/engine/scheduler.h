// The playback scheduler: the periodic sequencer timer turns elapsed
// milliseconds into ticks under the current tempo, and each tick advances
// the song position, applies cycle and conductor, ends due notes and plays
// every track's due events. Also relocate, release, reset controllers and
// the track settings sent on demand.
#pragma once

#include <cstdint>

#include "engine/play_state.h"

namespace tessera::engine {

// Starts the periodic sequencer timer at the current position; false when
// the host cannot make the timer.
bool StartTimer(Engine& engine);
void StopTimer(Engine& engine);

// The sequencer timer's callback (context: the Engine). It takes the engine
// lock with TryLock: when the lock is busy the period is skipped and the
// next one catches up from the frame clock.
void SequencerTimerCallback(void* context, uint32_t timerId);
// One tick at the current song position; the caller holds the engine lock.
void ProcessOneTick(Engine& engine);

void SetSongPosition(Engine& engine, int32_t position);
// Re-finds everything at the song position set before: conductor state,
// bar and beat, every track's cursor; pending notes are ended first.
void Relocate(Engine& engine);
// The play-change re-finds while playing: a track's cursors at the tick that
// plays next, and the conductor state (tempo under the internal clock, time
// signature, the next entries) at the song position.
void RefindTrack(Engine& engine, int16_t track);
void RefindConductor(Engine& engine);

// Set tempo from the transport: the song's tempo and the engine's, and the
// tick timing while the song is active.
void SetTempo(Engine& engine, int32_t tempo);
// The sequencer timer's period and resolution (Preferences); the period is
// passed on to every MIDI backend.
void SetTimerPeriod(Engine& engine, int32_t periodMs, int32_t resolutionMs);

// Controllers 1, 64, 121 and 123 to 0, channel pressure 0 and pitch bend
// centre on every channel of every open output port.
void ResetControllers(Engine& engine);

enum class TrackSetting { All, Bank, Program, Volume, Pan, Reverb, Chorus };
// A track's setting sent at once on its port and channel (nothing when the
// track is muted or has no channel); bank is followed by the program.
void SendTrackSettings(Engine& engine, int16_t track, TrackSetting which);

// Play start and stop as the transport composes them: the track copies,
// relocate and the timer; stop ends the timer, resets the controllers when
// that option is on, and releases the pending notes.
bool StartPlaying(Engine& engine, int32_t position);
void StopPlaying(Engine& engine);

// Posts the position message when none is pending (also for the winding timer).
void PostPositionUpdate(Engine& engine);

}  // namespace tessera::engine

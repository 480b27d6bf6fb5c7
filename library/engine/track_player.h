// Playing one track at a song position: the primary stream walks the
// track's pattern entries in order, the overlap stream plays an entry that
// starts before the primary pattern ends, and seeking puts both cursors at
// a tick. Events are read from pattern memory within each block's bounds.
#pragma once

#include <cstdint>

namespace tessera::engine {

struct Engine;

// Copies port, channel, velocity, transpose and time adjust of every track
// into its play state.
void TakeTrackCopies(Engine& engine);
void TakeTrackPortCopies(Engine& engine);

void SeekTrack(Engine& engine, int16_t track, int32_t tick);
void SeekAllTracks(Engine& engine, int32_t tick);

// Plays what is due at the current song position.
void PlayPrimaryStream(Engine& engine, int16_t track);
void PlayOverlapStream(Engine& engine, int16_t track);

// Sends a pattern's set values on a channel: bank (controller 0), program,
// volume (7), pan (10, + 64), reverb (91), chorus (93); the controllers are
// also offered to the mixer.
void SendPatternSettingsOn(Engine& engine, int16_t port, uint8_t channel, int16_t pattern);

}  // namespace tessera::engine

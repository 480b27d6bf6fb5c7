// What happens to an event between pattern memory and the port: the
// effective channel, transposition and velocity offsets with their clamps,
// and the mute rules of tracks, patterns, recording and edit solo.
#pragma once

#include <cstdint>

namespace tessera {
struct Song;
}

namespace tessera::engine {

inline constexpr uint8_t kKeepChannel = 255;

// A track's channel copy: channel - 1, or keep for 0 (and anything damaged).
uint8_t TrackChannelCopy(int16_t trackChannel);
// The pattern's channel when set (1..16 gives 0..15), else the track's copy.
uint8_t EffectiveChannel(int16_t patternChannel, uint8_t trackChannel);
// Replaces the status's channel unless the channel is keep.
uint8_t ChannelStatus(uint8_t status, uint8_t channel);

// key + offset clamped to 0..127; unchanged (but kept in range) when the
// offset is zero.
uint8_t TransposedKey(uint8_t key, int offset);
// velocity + offset clamped to 1..127, so that a note-on never becomes a
// note-off; unchanged when the offset is zero.
uint8_t OffsetVelocity(uint8_t velocity, int offset);

// A controller-like setting (program, bank, volume, reverb, chorus) is sent
// when it lies in 0..127; pan when it lies in -64..63 (sent + 64).
bool SettingSet(int16_t value);
bool PanSet(int16_t pan);

struct MuteContext {
  bool recordingReplace = false;  // recording, not overdubbing
  bool editSolo = false;
};
// The track's or the pattern's mute; the record track while recording in
// replace mode; with edit solo on and a pattern open, every other pattern.
bool StreamMuted(const Song& song, int16_t track, int16_t pattern, const MuteContext& context);

}  // namespace tessera::engine

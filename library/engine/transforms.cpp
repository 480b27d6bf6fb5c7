/*
 * Stateless rules that settle the channel, key, velocity and audibility of an event from the
 * values passed in and the song's mute and selection fields.
 */
#include "engine/transforms.h"

#include <algorithm>

#include "model/song.h"

namespace tessera::engine {

uint8_t TrackChannelCopy(int16_t trackChannel) {
  return trackChannel >= 1 && trackChannel <= 16 ? uint8_t(trackChannel - 1) : kKeepChannel;
}

uint8_t EffectiveChannel(int16_t patternChannel, uint8_t trackChannel) {
  if (patternChannel >= 1 && patternChannel <= 16) return uint8_t(patternChannel - 1);
  return trackChannel < 16 ? trackChannel : kKeepChannel;
}

uint8_t ChannelStatus(uint8_t status, uint8_t channel) {
  // Status 0x93 with channel 5 becomes 0x95.
  return channel == kKeepChannel ? status : uint8_t((status & 0xF0) | (channel & 0x0F));
}

uint8_t TransposedKey(uint8_t key, int offset) {
  if (offset == 0) return key & 0x7F;
  // Key 120 raised by 12 stops at 127.
  return uint8_t(std::clamp(int(key) + offset, 0, 127));
}

uint8_t OffsetVelocity(uint8_t velocity, int offset) {
  if (offset == 0) return velocity & 0x7F;
  return uint8_t(std::clamp(int(velocity) + offset, 1, 127));
}

bool SettingSet(int16_t value) { return value >= 0 && value <= 127; }
bool PanSet(int16_t pan) { return pan >= -64 && pan <= 63; }

bool StreamMuted(const Song& song, int16_t track, int16_t pattern, const MuteContext& context) {
  // An index out of range counts as muted, which also guards the array reads below.
  if (track < 0 || track >= kTrackCount || pattern < 0 || pattern >= kPatternCount) return true;
  if (song.tracks[size_t(track)].mute || song.patterns[size_t(pattern)].mute) return true;
  if (context.recordingReplace && track == song.selection.recordTrack) return true;
  int16_t open = song.selection.openPattern;
  // With no pattern open, edit solo mutes nothing.
  return context.editSolo && open >= 0 && pattern != open;
}

}  // namespace tessera::engine

// The mixer's gestures reach the instruments here: their messages go out on
// the mixer output port (and into the take while recording with "Record
// mixer movements" on), and the strips' mute switches become the channel
// switches the players test before each note.
#pragma once

#include <vector>

#include "editing/mixer_gestures.h"

namespace tessera::engine {

struct Engine;

void SendMixerMessages(Engine& engine, const std::vector<MixerMessage>& messages);
// The channel switches follow the strips' Mute values, under the engine lock.
void SetMixerChannelSwitches(Engine& engine, const MixerState& mixer);
// The feed's controls and options follow the mixer's definitions.
void SetMixerFeed(Engine& engine, const MixerState& mixer, const Definitions& definitions);

}  // namespace tessera::engine

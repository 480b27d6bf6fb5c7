/*
 * Carries the mixer's results into the engine. Messages are passed on one at a time in their given
 * order, while the strip mutes and the control definitions are copied into engine fields under the
 * engine lock, so that code holding the same lock meets a whole set and not half of one.
 */
#include "engine/mixer_send.h"

#include "engine/instrument_settings.h"
#include "engine/play_state.h"

namespace tessera::engine {

void SendMixerMessages(Engine& engine, const std::vector<MixerMessage>& messages) {
  for (const MixerMessage& m : messages) {
    if (m.allNotesOff)
      MixerAllNotesOff(engine, m.channel);
    else
      SendMixerMessage(engine, m.status, m.channel, m.data1, m.value);
  }
}

void SetMixerChannelSwitches(Engine& engine, const MixerState& mixer) {
  InterruptsOff off(*engine.song);
  for (int strip = 0; strip < kMixerStrips; ++strip)
    engine.mixerChannelOn[size_t(strip)] = !StripMuted(mixer, strip);
}

void SetMixerFeed(Engine& engine, const MixerState& mixer, const Definitions& d) {
  InterruptsOff off(*engine.song);
  MixerFeed& feed = engine.mixer;
  for (int i = 0; i < kMixerControls; ++i) {
    const MixerControlDef& def = mixer.defs[size_t(i)];
    // A two-byte message's value is its first data byte: any "controller" matches.
    feed.controls[size_t(i)] = {def.status, def.data1};
  }
  // The definitions keep these options as numbers; anything but 0 counts as on.
  feed.songDataToMixer = d.songDataToMixer != 0;
  feed.midiInputToMixer = d.midiInputToMixer != 0;
  feed.recordMixerMoves = d.recordMixerMovements != 0;
}

}  // namespace tessera::engine

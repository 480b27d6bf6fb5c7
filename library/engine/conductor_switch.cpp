#include "engine/conductor_switch.h"

#include "engine/play_state.h"
#include "engine/scheduler.h"
#include "engine/song_position.h"
#include "model/play_change.h"
#include "model/song.h"

namespace tessera::engine {

void SetConductorOn(Song& song, Engine* engine, bool on) {
  BeginConductorChange(song);
  song.conductor.conductorOn = on;
  EndConductorChange(song);
  if (!engine) return;
  // Stopped too: the tempo and the bar display at the song position change.
  InterruptsOff off(song);
  RefindConductor(*engine);
  ComputeBarBeatTick(engine->pos, song, engine->pos.songPosition);
}

}  // namespace tessera::engine

// Switching the conductor map on or off from the UI thread. The timer
// callback reads the switch at every tick, so the change is made inside the
// conductor change bracket, and the engine's tempo position and bar, beat
// and tick are found again at once so that the displays follow.
#pragma once

namespace tessera {
struct Song;
}

namespace tessera::engine {

struct Engine;

// `engine` is the engine that plays `song`, or nullptr when none is open
// (nothing but the UI thread reads the song then).
void SetConductorOn(Song& song, Engine* engine, bool on);

}  // namespace tessera::engine

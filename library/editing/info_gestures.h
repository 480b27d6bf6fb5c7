// What follows an OK of the settings dialogs opened from the track window.
// A pattern's new settings are sent at once, except while the transport runs
// at or past the pattern's start: the player is sending that pattern's
// settings and events itself, and a resend would jump back its controllers.
#pragma once

#include <cstdint>

namespace tessera {
struct Song;
}

namespace tessera::editing {

bool SendsPatternSettingsAfterOk(bool transportRunning, int32_t songPosition, int32_t patternStart);
// The pattern's start for that choice; false for a pattern not in use.
bool PatternSettingsAfterOk(const Song& song, int16_t pattern, bool transportRunning,
                            int32_t songPosition);

}  // namespace tessera::editing

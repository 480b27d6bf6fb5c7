/*
 * Decides whether a pattern's settings go out right after OK, by comparing the song position with
 * the pattern's start.
 */
#include "editing/info_gestures.h"

#include "model/song.h"

namespace tessera::editing {

bool SendsPatternSettingsAfterOk(bool transportRunning, int32_t songPosition,
                                 int32_t patternStart) {
  // Equality counts as reached: start 960 at position 960 sends nothing while running.
  return !(transportRunning && songPosition >= patternStart);
}

bool PatternSettingsAfterOk(const Song& song, int16_t pattern, bool transportRunning,
                            int32_t songPosition) {
  if (pattern < 0 || pattern >= kPatternCount || !song.patterns[size_t(pattern)].inUse)
    return false;
  return SendsPatternSettingsAfterOk(transportRunning, songPosition,
                                     song.patterns[size_t(pattern)].start);
}

}  // namespace tessera::editing

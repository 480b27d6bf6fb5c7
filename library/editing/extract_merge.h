// Extract Pattern splits the current pattern by channel onto new tracks;
// Merge Patterns bakes the selected patterns, with their tracks' and their
// own settings, into one new pattern on a new track. Both leave the sources
// in place and are one undo step each.
#pragma once

#include <cstdint>
#include <vector>

namespace tessera {
struct Song;
}

namespace tessera::editing {

// The number of patterns made; message 14 (caption "Extract Pattern") when
// there is no current pattern. Each channel that occurs gets a track
// "Extracted" at the row after the highest row in use; message 19 when the
// rows run out. `created`, when given, receives the new patterns.
int ExtractPattern(Song& song, std::vector<int16_t>* created = nullptr);

// The new pattern, or -1: message 15 (caption "Merge Patterns") when nothing
// is selected, 19 when every track row is in use, each before any change.
int16_t MergePatterns(Song& song);

// Moves the first program change and the first bank, volume, pan, reverb
// and chorus controllers of the pattern into its track's settings (and the
// channel, when only one occurs). Nothing happens while a pattern is open.
void TakeLeadingSettings(Song& song, int16_t pattern);

}  // namespace tessera::editing

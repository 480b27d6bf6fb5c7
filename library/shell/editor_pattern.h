// Which pattern an event editor edits: the choice made before a piano roll,
// event list, drum editor or score opens, so that at most one pattern is
// open for editing.
#pragma once

#include <cstdint>
#include <vector>

namespace tessera {

struct Song;

// With nothing selected, the current track's first pattern is selected; of
// several selected patterns the one with the smallest start (then the
// smaller track, then the earlier in the list) stays selected and becomes
// the current pattern. Returns it, or -1 when none can be chosen.
// `deselected` receives the patterns that lost their selection (to redraw).
int16_t ChoosePatternForEditor(Song& song, std::vector<int16_t>* deselected = nullptr);

}  // namespace tessera

// Selecting in the track window: which pattern or track row lies under the
// pointer, from the rectangles the window stored when it last drew, and
// the selection changes a press makes there.
#pragma once

#include <cstdint>

namespace tessera {
struct Song;
}

namespace tessera::editing {

// The pattern whose stored box holds the point, scanning the tracks in use
// from the first one shown and each track's entries from its last to its
// first, so the later of two overlapping boxes wins; -1 for none. Tracks
// above the first one shown keep boxes of an earlier scroll position and
// are not looked at.
int16_t PatternAtPoint(const Song& song, int16_t firstTrack, int x, int y);
// The track in use whose stored row holds y, from the first one shown; -1.
int16_t TrackAtRow(const Song& song, int16_t firstTrack, int y);

// Toggles the pattern's selection; a pattern that becomes selected without
// `additive` is then the only one. SelectedPatterns is rebuilt in
// pattern-index order and CurrentPattern is its first entry.
void SelectPattern(Song& song, int16_t pattern, bool additive);
void DeselectAllPatterns(Song& song);
// Select All in the track window: every pattern that lies on a used track.
void SelectAllPatterns(Song& song);
// Moves the current mark; returns the track that had it (-1 for none) so
// that both rows can be redrawn.
int16_t MakeCurrentTrack(Song& song, int16_t track);

// A press of the arrow in the arrangement on `pattern` (-1: empty space).
// Shift toggles the pattern into the selection; a press on an unselected
// pattern selects it alone and one on a selected pattern keeps the
// selection for a drag; empty space deselects everything. While a pattern
// is open in an editor nothing changes here. True when the selection changed.
bool PressOnArrangement(Song& song, int16_t pattern, bool shift);

}  // namespace tessera::editing

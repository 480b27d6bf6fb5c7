/*
 * Hit-tests the track window's stored rectangles and applies selection changes to the song. Each
 * pattern's own flag is what a selection change edits; the packed list of selected patterns and
 * the current pattern are then derived from the flags, or reset together with them. A press goes
 * through PressOnArrangement, which picks between toggling, selecting alone, deselecting and
 * leaving things alone.
 */
#include "editing/track_selection.h"

#include <algorithm>

#include "model/song.h"
#include "model/tracks.h"

namespace tessera::editing {
namespace {

// The right and bottom edges are outside: a box of {10, 0, 20, 5} holds x 10 to 19 and y 0 to 4,
// so boxes that share an edge never both match.
bool BoxHolds(const std::array<int16_t, 4>& box, int x, int y) {
  return x >= box[0] && x < box[2] && y >= box[1] && y < box[3];
}

// Filling with -1 first ends the list after the last entry and leaves the current pattern at -1
// when nothing is selected. Patterns 3 and 7 give {3, 7, -1, ...} and current pattern 3.
void RebuildSelectedPatterns(Song& song) {
  SelectionState& sel = song.selection;
  sel.selectedPatterns.fill(-1);
  size_t n = 0;
  for (int16_t p = 0; p < kPatternCount; ++p)
    if (song.patterns[size_t(p)].inUse && song.patterns[size_t(p)].selected)
      sel.selectedPatterns[n++] = p;
  sel.currentPattern = sel.selectedPatterns[0];
}

bool ValidPattern(const Song& song, int16_t pattern) {
  return pattern >= 0 && pattern < kPatternCount && song.patterns[size_t(pattern)].inUse;
}

}  // namespace

int16_t PatternAtPoint(const Song& song, int16_t firstTrack, int x, int y) {
  for (int track = std::max<int>(firstTrack, 0); track < kTrackCount; ++track) {
    const TrackRecord& t = song.tracks[size_t(track)];
    if (!t.inUse) continue;
    // A track's entries end at the first negative one.
    int count = 0;
    while (count < kTrackEntries && t.patterns[size_t(count)] >= 0) ++count;
    for (int slot = count - 1; slot >= 0; --slot) {
      int16_t p = t.patterns[size_t(slot)];
      if (p < kPatternCount && BoxHolds(song.patterns[size_t(p)].box, x, y)) return p;
    }
  }
  return -1;
}

int16_t TrackAtRow(const Song& song, int16_t firstTrack, int y) {
  for (int track = std::max<int>(firstTrack, 0); track < kTrackCount; ++track) {
    const TrackRecord& t = song.tracks[size_t(track)];
    if (t.inUse && y >= t.rowTop && y < t.rowTop + t.rowHeight) return int16_t(track);
  }
  return -1;
}

void SelectPattern(Song& song, int16_t pattern, bool additive) {
  if (!ValidPattern(song, pattern)) return;
  PatternRecord& p = song.patterns[size_t(pattern)];
  p.selected = p.selected ? 0 : 1;
  // Toggling a pattern off leaves the other flags as they are, even without `additive`.
  if (p.selected && !additive)
    for (int16_t other = 0; other < kPatternCount; ++other)
      if (other != pattern) song.patterns[size_t(other)].selected = 0;
  RebuildSelectedPatterns(song);
}

void DeselectAllPatterns(Song& song) {
  for (PatternRecord& p : song.patterns) p.selected = 0;
  song.selection.selectedPatterns.fill(-1);
  song.selection.currentPattern = -1;
}

void SelectAllPatterns(Song& song) {
  for (PatternRecord& p : song.patterns) p.selected = 0;
  for (const TrackRecord& t : song.tracks) {
    if (!t.inUse) continue;
    for (int16_t pattern : t.patterns)
      if (ValidPattern(song, pattern)) song.patterns[size_t(pattern)].selected = 1;
  }
  RebuildSelectedPatterns(song);
}

int16_t MakeCurrentTrack(Song& song, int16_t track) {
  int16_t previous = song.selection.currentTrack;
  SetCurrentTrack(song, track >= 0 && track < kTrackCount ? track : int16_t(-1));
  return previous;
}

bool PressOnArrangement(Song& song, int16_t pattern, bool shift) {
  if (song.selection.openPattern >= 0) return false;
  if (!ValidPattern(song, pattern)) {
    // Read before the list is cleared; entry 0 is enough because the list is packed to the front.
    bool any = song.selection.selectedPatterns[0] != -1;
    DeselectAllPatterns(song);
    return any;
  }
  if (shift) {
    SelectPattern(song, pattern, true);
    return true;
  }
  if (song.patterns[size_t(pattern)].selected) return false;
  SelectPattern(song, pattern, false);
  return true;
}

}  // namespace tessera::editing

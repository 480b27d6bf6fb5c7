/*
 * Reduces the song's selection to the single pattern that an event editor opens, first selecting
 * one if the list is empty.
 */
#include "shell/editor_pattern.h"

#include "model/patterns.h"
#include "model/song.h"

namespace tessera {

int16_t ChoosePatternForEditor(Song& song, std::vector<int16_t>* deselected) {
  SelectionState& sel = song.selection;
  if (sel.selectedPatterns[0] == -1 && sel.currentTrack >= 0 && sel.currentTrack < kTrackCount) {
    int16_t first = song.tracks[size_t(sel.currentTrack)].patterns[0];
    if (first >= 0 && first < kPatternCount && song.patterns[size_t(first)].inUse)
      SelectPattern(song, first);
  }
  if (sel.selectedPatterns[0] == -1) return -1;
  int16_t chosen = sel.selectedPatterns[0];
  // The selection list ends at its first -1. With starts 960, 480, 480 on tracks 0, 3, 1, the
  // choice moves to the second entry, then to the third for its smaller track; a full tie keeps
  // the earlier entry.
  for (int i = 1; i < kPatternCount && sel.selectedPatterns[size_t(i)] != -1; ++i) {
    const PatternRecord& candidate = song.patterns[size_t(sel.selectedPatterns[size_t(i)])];
    const PatternRecord& best = song.patterns[size_t(chosen)];
    if (candidate.start < best.start ||
        (candidate.start == best.start && candidate.track < best.track))
      chosen = sel.selectedPatterns[size_t(i)];
  }
  // Collected before deselecting, so the walk does not depend on how DeselectPattern alters the
  // list.
  std::vector<int16_t> others;
  for (int i = 0; i < kPatternCount && sel.selectedPatterns[size_t(i)] != -1; ++i)
    if (sel.selectedPatterns[size_t(i)] != chosen)
      others.push_back(sel.selectedPatterns[size_t(i)]);
  for (int16_t p : others) DeselectPattern(song, p);
  sel.currentPattern = chosen;
  if (deselected) *deselected = std::move(others);
  return chosen;
}

}  // namespace tessera

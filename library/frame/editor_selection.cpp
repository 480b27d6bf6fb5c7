#include "frame/editor_selection.h"

#include <algorithm>

#include "frame/shell_state.h"
#include "model/song.h"

namespace tessera {
namespace {

// Only offsets inside the open pattern's events survive: a selection left
// from a longer version of the pattern must never reach an operation.
editing::EventSelection InBuffer(const Song& song, editing::EventSelection offsets) {
  std::sort(offsets.begin(), offsets.end());
  offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
  const uint32_t end = uint32_t(song.edit.endOffset);
  offsets.erase(std::lower_bound(offsets.begin(), offsets.end(), end), offsets.end());
  return offsets;
}

}  // namespace

editing::EventSelection& OpenPatternSelection() {
  if (EventIndex* index = Shell().eventIndex.get()) return index->selection;
  static editing::EventSelection alone;
  return alone;
}

bool EventsSelectedInEditor(const Song& song, const EventIndex& index) {
  return song.selection.openPattern >= 0 && !InBuffer(song, index.selection).empty();
}

editing::EventSelection SelectedEventOffsets(const Song& song, const EventIndex& index) {
  if (song.selection.openPattern < 0) return {};
  return InBuffer(song, index.selection);
}

void StoreEventSelection(const Song& song, EventIndex& index,
                         const editing::EventSelection& offsets) {
  index.selection = InBuffer(song, offsets);
}

}  // namespace tessera

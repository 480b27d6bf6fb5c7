#include "frame/editor_selection.h"

#include <algorithm>

#include "frame/shell_state.h"
#include "model/song.h"

namespace tessera {
namespace {

// The entry's offset in the edit buffer, or -1 for an entry that names no
// event there (a rest of the score, an empty slot).
int64_t OffsetOf(const Song& song, const EventIndexEntry& entry) {
  const uint8_t* buffer = song.edit.buffer.get();
  if (!entry.event || entry.event < buffer || entry.event >= buffer + song.edit.endOffset)
    return -1;
  return entry.event - buffer;
}

}  // namespace

bool EventsSelectedInEditor(const Song& song, const EventIndex& index) {
  return song.selection.openPattern >= 0 && index.selectedEvents[0] != -1;
}

editing::EventSelection SelectedEventOffsets(const Song& song, const EventIndex& index) {
  editing::EventSelection offsets;
  if (song.selection.openPattern < 0) return offsets;
  for (int16_t entry : index.selectedEvents) {
    if (entry < 0 || entry >= kEventIndexEntries) break;
    int64_t offset = OffsetOf(song, index.entries[size_t(entry)]);
    if (offset >= 0) offsets.push_back(uint32_t(offset));
  }
  std::sort(offsets.begin(), offsets.end());
  offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
  return offsets;
}

void StoreEventSelection(const Song& song, EventIndex& index,
                         const editing::EventSelection& selection) {
  editing::EventSelection offsets = selection;
  std::sort(offsets.begin(), offsets.end());
  index.selectedEvents.fill(-1);
  size_t n = 0;
  for (size_t i = 0; i < index.entries.size(); ++i) {
    EventIndexEntry& entry = index.entries[i];
    int64_t offset = OffsetOf(song, entry);
    entry.selected =
        offset >= 0 && std::binary_search(offsets.begin(), offsets.end(), uint32_t(offset)) ? 1 : 0;
    if (entry.selected && n + 1 < index.selectedEvents.size())
      index.selectedEvents[n++] = int16_t(i);
  }
}

}  // namespace tessera

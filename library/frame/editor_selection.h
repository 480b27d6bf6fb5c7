// The open pattern's event selection, shared by every event editor and
// handed to the edit operations as byte offsets in the edit buffer. Each
// offset names its own event, so an editor that filters or skips events
// never hands a neighbour's offset to an operation.
#pragma once

#include "editing/edit_operations.h"

namespace tessera {

struct EventIndex;
struct Song;

// The one selection list the piano roll, the drum editor, the event list
// and the score work on (ascending offsets). Without the shell's tables (a
// lone view in a test) a list of this module's own.
editing::EventSelection& OpenPatternSelection();

// A pattern is open and at least one of its events is selected.
bool EventsSelectedInEditor(const Song& song, const EventIndex& index);
// The selected offsets that lie in the edit buffer, ascending; empty
// without an open pattern.
editing::EventSelection SelectedEventOffsets(const Song& song, const EventIndex& index);
// After an operation: the events at these offsets are the selection.
void StoreEventSelection(const Song& song, EventIndex& index,
                         const editing::EventSelection& offsets);

}  // namespace tessera

// The open pattern's event selection as the edit operations take it: the
// byte offsets in the edit buffer of the events the editors' index marks
// selected. Each entry names its own event, so an editor that filters or
// skips events never hands a neighbour's offset to an operation.
#pragma once

#include "editing/edit_operations.h"

namespace tessera {

struct EventIndex;
struct Song;

// A pattern is open and at least one of its events is selected.
bool EventsSelectedInEditor(const Song& song, const EventIndex& index);
// The selected entries' offsets, ascending; empty without an open pattern.
editing::EventSelection SelectedEventOffsets(const Song& song, const EventIndex& index);
// After an operation: the entries whose events lie at the given offsets are
// the selection, in index order (the editors rebuild their index first).
void StoreEventSelection(const Song& song, EventIndex& index,
                         const editing::EventSelection& offsets);

}  // namespace tessera

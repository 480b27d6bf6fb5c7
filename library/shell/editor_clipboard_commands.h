// The Edit menu's clipboard commands in the event list and the conductor
// window: each goes to the open window of the focused kind, on the clipboard
// the track window shares.
#pragma once

namespace tessera {

void RegisterEditorClipboardCommands();

// The open event list lists its rows again: its rows hold event offsets,
// which an undo step or an edit from the menus moves.
void ReloadOpenEventList();

}  // namespace tessera

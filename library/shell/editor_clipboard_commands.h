// The Edit menu's clipboard commands in the event editors and the conductor
// window: each goes to the open window of the focused kind, on the clipboard
// the track window shares.
#pragma once

namespace tessera {

void RegisterEditorClipboardCommands();

// Every open event editor rebuilds what it holds of the open pattern: an
// undo step or an edit from the menus moves the events' offsets.
void RefreshOpenPatternEditors();

}  // namespace tessera

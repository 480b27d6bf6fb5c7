// The Edit, Options and Procedures menus: Undo and Redo by the focused
// window's kind, the program's clipboard for patterns from the track
// window, the edit dialogs and the procedures run through the one edit
// driver, and the Q key's quantize. Each command leaves the song's undo
// store as the menu greying reads it.
#pragma once

#include "editing/clipboard.h"
#include "editing/edit_operations.h"

namespace tessera {

// The Q key: quantize with the remembered settings, without the dialog.
inline constexpr int kCmdQuickQuantize = 10023;

void RegisterEditCommands();

// The program's own clipboard, empty at start-up.
editing::Clipboard& TheClipboard();

// The driver over the song's scope with the editors' selection, under the
// hourglass (and the busy window titled `title` when the scope is large),
// then every window redrawn.
editing::EditOutcome RunEditOperation(const editing::EditParams& params, const char* title);

// Message 11 captioned `caption` when neither a pattern nor a track is
// chosen; true when the command may go on.
bool CheckPatternOrTrack(const char* caption);

}  // namespace tessera

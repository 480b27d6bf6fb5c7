// The window manager over the MDI client: the opening of windows by type
// with the rules for the event editors, focus and the editor order, and
// Cascade, Tile, Arrange Icons and Close All over the editor windows.
#pragma once

#include <cstdint>
#include <vector>

#include "frame/child_view.h"
#include "frame/frame_services.h"

namespace tessera {

enum class OpenResult { Opened, AlreadyOpen, NoPattern, Unavailable, PatternTooLarge };

// Opens a window of a type by the rules of the open request.
OpenResult OpenWindow(int type);
// The editors bar's button: opens, or restores and focuses an open window;
// message 13 when no pattern can be chosen.
void OpenFromEditorsBar(int type);
// The window calls of the frame services (frame/frame_services.h) on the MDI client.
ChildView* FindOpenView(int type);
ChildView* MakePlainWindow(int type);
void RepaintEveryWindow();
int16_t ActiveClientWindowType();
void FocusEditorAfter(ChildView* view);
void RestoreAndFocus(int type);
// Writes the open pattern back once and closes every event editor; false
// (nothing closed) when the pattern could not be stored.
bool CloseEventEditors();
void InvalidateWindow(int type);
// Titles the track window, the conductor and the notepad with the song file name.
void RetitleSongWindows();

// The view of the active MDI child.
ChildView* ActiveChildView();
// The MDI children that answer the editor query, in creation order.
std::vector<ChildView*> EditorViews();

void CascadeEditorWindows();
void TileEditorWindows();
void ArrangeEditorIcons();
void CloseAllEditorWindows();

// Draws every window at a new display size: the fonts and pictures are
// made again, the transport row, the editors bar and the track window take
// the start-up places of the new size (the other windows keep theirs), and
// every view lays itself out again. Nothing happens at the current size
// or before the frame is made.
void ChangeDisplaySize(int percent);

// The area below the transport row in which editor windows are arranged.
Rect16 EditorArrangeArea();

}  // namespace tessera

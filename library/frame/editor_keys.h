// The keyboard handler every child window shares: the function keys press
// and release the editors bar's buttons wherever the focus is, Insert is the
// open event list's Insert button, W shows or hides the title bar of the
// child window under the pointer. The transport keys are the transport
// window's own key filter's.
#pragma once

#include <functional>

class QKeyEvent;

namespace tessera {

// The shell's editors bar: shows button `button` pressed (`down`) or
// releases it, which opens its window.
using EditorsBarKeyTarget = std::function<void(int button, bool down)>;
// An empty target uninstalls.
void SetEditorsBarKeyTarget(EditorsBarKeyTarget target);

// The command of the event list's Insert button, which Insert presses.
inline constexpr int kEventListInsertCommand = 10017;

// A key press or release of a window; true when it was an editor key and
// has been acted on (the event is then accepted).
bool EditorKey(QKeyEvent* event);

}  // namespace tessera

// The keys every window shares besides the transport's: what a key press or
// release does, decided from the key alone so the windows only carry it out.
#pragma once

#include <array>
#include <cstddef>

namespace tessera::editing {

// The function key (F2 to F9) of each editors-bar button, in the bar's
// order: the right-hand keys come in the order the buttons sit.
inline constexpr std::array<int, 8> kEditorsBarFunctionKeys = {2, 3, 4, 9, 6, 8, 7, 5};

// The editors-bar button that function key Fn presses, -1 for none.
int EditorsBarButtonOfFunctionKey(int n);

enum class EditorKeyAction {
  None,              // not an editor key: the window's own handling goes on
  PressBarButton,    // key down: the button shows pressed
  ReleaseBarButton,  // key up: the button rises and acts
  Swallow,           // an auto-repeat of a press: taken, nothing happens
};

struct EditorKeyDecision {
  EditorKeyAction action = EditorKeyAction::None;
  int button = -1;
};

// `functionKey` is n for Fn, 0 for any other key. A function key with Shift,
// Ctrl or Alt is left to the menus' accelerators (Shift+F4, Ctrl+F6...).
EditorKeyDecision DecideEditorKey(int functionKey, bool modified, bool press, bool autoRepeat);

}  // namespace tessera::editing

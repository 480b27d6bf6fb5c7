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

// The keys this decides on; any other is Other.
enum class EditorKeyName { Other, Function, Insert, W };

struct EditorKeyEvent {
  EditorKeyName name = EditorKeyName::Other;
  int functionKey = 0;    // n of Fn
  bool modified = false;  // Shift, Ctrl, Alt or Meta held
  bool press = true;      // false: the key's release
  bool autoRepeat = false;
};

enum class EditorKeyAction {
  None,              // not an editor key: the window's own handling goes on
  PressBarButton,    // key down: the button shows pressed
  ReleaseBarButton,  // key up: the button rises and acts
  EventListInsert,   // the open event list's Insert button
  ToggleTitleBar,    // of the child window under the pointer
  Swallow,           // a repeat, or the release of a key that acts on its press
};

struct EditorKeyDecision {
  EditorKeyAction action = EditorKeyAction::None;
  int button = -1;
};

// Keys with Shift, Ctrl or Alt are left to the menus' accelerators
// (Shift+F4, Ctrl+F6, Shift+Insert...). Auto-repeats act once: a held key
// would open, insert or flip again and again.
EditorKeyDecision DecideEditorKey(const EditorKeyEvent& key);

}  // namespace tessera::editing

#include "editing/editor_keys.h"

namespace tessera::editing {

int EditorsBarButtonOfFunctionKey(int n) {
  for (std::size_t i = 0; i < kEditorsBarFunctionKeys.size(); ++i)
    if (kEditorsBarFunctionKeys[i] == n) return int(i);
  return -1;
}

EditorKeyDecision DecideEditorKey(int functionKey, bool modified, bool press, bool autoRepeat) {
  if (modified) return {};
  int button = EditorsBarButtonOfFunctionKey(functionKey);
  if (button < 0) return {};
  // A held key presses once: its repeats would open and focus the window again and again.
  if (autoRepeat) return {EditorKeyAction::Swallow, button};
  return {press ? EditorKeyAction::PressBarButton : EditorKeyAction::ReleaseBarButton, button};
}

}  // namespace tessera::editing

/*
 * Maps one key event to an action and, for function keys, a button index, keeping no state between
 * calls. Modified keys drop out first, then the key's name picks the rule.
 */
#include "editing/editor_keys.h"

namespace tessera::editing {

int EditorsBarButtonOfFunctionKey(int n) {
  for (std::size_t i = 0; i < kEditorsBarFunctionKeys.size(); ++i)
    if (kEditorsBarFunctionKeys[i] == n) return int(i);
  // The result is a table index: F9 gives 3 and F5 gives 7.
  return -1;
}

EditorKeyDecision DecideEditorKey(const EditorKeyEvent& key) {
  if (key.modified) return {};
  switch (key.name) {
    case EditorKeyName::Function: {
      int button = EditorsBarButtonOfFunctionKey(key.functionKey);
      // Tested before auto-repeat, so a function key without a button is never swallowed.
      if (button < 0) return {};
      if (key.autoRepeat) return {EditorKeyAction::Swallow, button};
      return {key.press ? EditorKeyAction::PressBarButton : EditorKeyAction::ReleaseBarButton,
              button};
    }
    case EditorKeyName::Insert:
      if (key.autoRepeat || !key.press) return {EditorKeyAction::Swallow};
      return {EditorKeyAction::EventListInsert};
    case EditorKeyName::W:
      if (key.autoRepeat || !key.press) return {EditorKeyAction::Swallow};
      return {EditorKeyAction::ToggleTitleBar};
    case EditorKeyName::Other:
      break;
  }
  return {};
}

}  // namespace tessera::editing

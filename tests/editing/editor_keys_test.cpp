/*
 * Feeds key events to DecideEditorKey and compares the action it returns, plus the button number
 * for keys that belong to the bar. One table runs function keys through a press and a release. The
 * other covers repeats, modified keys, Insert, W and a key with no meaning here, where the flags
 * of the event decide as much as the key does.
 */
#include "editing/editor_keys.h"

#include <gtest/gtest.h>

namespace tessera::editing {
namespace {

// Takes press, repeat and modified in that order, while EditorKeyEvent wants modified ahead of the
// other two, so the return line reorders them.
EditorKeyEvent Function(int n, bool press = true, bool repeat = false, bool modified = false) {
  return {EditorKeyName::Function, n, modified, press, repeat};
}

TEST(EditorKeysTest, FunctionKeysPressTheBarButtonsInTheBarsOrder) {
  struct Case {
    int functionKey;
    int button;
  };
  // Buttons do not follow the key numbers: F9 is button 3 and F5 is button 7. A button of -1
  // stands for a key outside the bar, such as F1 or F10.
  const Case cases[] = {{2, 0}, {3, 1}, {4, 2},  {9, 3},   {6, 4}, {8, 5},
                        {7, 6}, {5, 7}, {1, -1}, {10, -1}, {0, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.functionKey);
    EXPECT_EQ(EditorsBarButtonOfFunctionKey(c.functionKey), c.button);
    EditorKeyDecision down = DecideEditorKey(Function(c.functionKey, true));
    EditorKeyDecision up = DecideEditorKey(Function(c.functionKey, false));
    if (c.button < 0) {
      EXPECT_EQ(down.action, EditorKeyAction::None);
      EXPECT_EQ(up.action, EditorKeyAction::None);
      continue;
    }
    EXPECT_EQ(down.action, EditorKeyAction::PressBarButton);
    EXPECT_EQ(up.action, EditorKeyAction::ReleaseBarButton);
    EXPECT_EQ(down.button, c.button);
    EXPECT_EQ(up.button, c.button);
  }
}

TEST(EditorKeysTest, RepeatsAndReleasesActOnceAndModifiedKeysGoToTheAccelerators) {
  struct Case {
    const char* what;
    EditorKeyEvent key;
    EditorKeyAction action;
  };
  // The repeat flag counts on a release too: F5 going up with it set is swallowed, though a plain
  // F5 release gives ReleaseBarButton in the test above.
  const Case cases[] = {
      {"F5 repeat", Function(5, true, true), EditorKeyAction::Swallow},
      {"F5 repeat's release", Function(5, false, true), EditorKeyAction::Swallow},
      // Shift+F5 cascades and Ctrl+F6 moves between editors: not the bar's.
      {"Shift+F5", Function(5, true, false, true), EditorKeyAction::None},
      {"Ctrl+F6 release", Function(6, false, false, true), EditorKeyAction::None},
      {"Insert", {EditorKeyName::Insert}, EditorKeyAction::EventListInsert},
      {"Insert repeat", {EditorKeyName::Insert, 0, false, true, true}, EditorKeyAction::Swallow},
      {"Insert release", {EditorKeyName::Insert, 0, false, false}, EditorKeyAction::Swallow},
      {"Shift+Insert", {EditorKeyName::Insert, 0, true}, EditorKeyAction::None},
      {"W", {EditorKeyName::W}, EditorKeyAction::ToggleTitleBar},
      {"W repeat", {EditorKeyName::W, 0, false, true, true}, EditorKeyAction::Swallow},
      {"Ctrl+W", {EditorKeyName::W, 0, true}, EditorKeyAction::None},
      {"another key", {EditorKeyName::Other}, EditorKeyAction::None},
  };
  for (const Case& c : cases) EXPECT_EQ(DecideEditorKey(c.key).action, c.action) << c.what;
}

}  // namespace
}  // namespace tessera::editing

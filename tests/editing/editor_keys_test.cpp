#include "editing/editor_keys.h"

#include <gtest/gtest.h>

namespace tessera::editing {
namespace {

TEST(EditorKeysTest, FunctionKeysPressTheBarButtonsInTheBarsOrder) {
  struct Case {
    int functionKey;
    int button;
  };
  const Case cases[] = {{2, 0}, {3, 1}, {4, 2},  {9, 3},   {6, 4}, {8, 5},
                        {7, 6}, {5, 7}, {1, -1}, {10, -1}, {0, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.functionKey);
    EXPECT_EQ(EditorsBarButtonOfFunctionKey(c.functionKey), c.button);
    EditorKeyDecision down = DecideEditorKey(c.functionKey, false, true, false);
    EditorKeyDecision up = DecideEditorKey(c.functionKey, false, false, false);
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

TEST(EditorKeysTest, RepeatsAreSwallowedAndModifiedKeysLeftToTheAccelerators) {
  EditorKeyDecision repeat = DecideEditorKey(5, false, true, true);
  EXPECT_EQ(repeat.action, EditorKeyAction::Swallow);
  EXPECT_EQ(repeat.button, 7);
  // Shift+F5 cascades and Ctrl+F6 moves between editors: not the bar's.
  EXPECT_EQ(DecideEditorKey(5, true, true, false).action, EditorKeyAction::None);
  EXPECT_EQ(DecideEditorKey(6, true, false, false).action, EditorKeyAction::None);
}

}  // namespace
}  // namespace tessera::editing

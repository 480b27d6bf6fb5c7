#include "shell/editor_switch.h"

#include <vector>

#include "editing/track_selection.h"
#include "frame/shell_state.h"
#include "frame/window_descriptor.h"
#include "model/song.h"
#include "shell/window_manager.h"

namespace tessera {

bool SwitchEditorsToPattern(int16_t pattern) {
  Song& song = TheSong();
  if (pattern < 0 || pattern >= kPatternCount || song.patterns[size_t(pattern)].memHandle == -1 ||
      pattern == song.selection.openPattern)
    return false;
  std::vector<int> types;
  for (ChildView* view : EditorViews())
    if (NeedsPattern(view->Type())) types.push_back(view->Type());
  if (!CloseEventEditors()) return false;
  editing::DeselectAllPatterns(song);
  editing::SelectPattern(song, pattern, false);
  // Each editor opens at the place it had; the first one chooses the
  // pattern (the only one selected) and opens it for editing.
  for (int type : types) OpenWindow(type);
  RepaintEveryWindow();
  return true;
}

}  // namespace tessera

// Helpers of the child-window and window-manager tests: framework children
// standing in for views, a one-note pattern, and the open editors' types.
#pragma once

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "frame/child_view.h"
#include "frame/shell_state.h"
#include "model/patterns.h"
#include "model/tracks.h"
#include "shell/window_manager.h"
#include "support/event_bytes.h"

namespace tessera::test {

// The framework's own child stands in for views that are not built.
inline void UseFrameworkChildFor(std::initializer_list<int> types) {
  for (int type : types) RegisterViewFactory(type, [type] { return new ChildView(type); });
}

// A pattern on `track` starting at `start` with one note.
inline int16_t AddPattern(int16_t track, int32_t start) {
  Song& song = TheSong();
  SetRecordTrack(song, track);
  test::Bytes events = test::Cat({test::NoteEvent(0, 0x90, 60), test::End(96)});
  int16_t created = -1;
  uint8_t* block = NewPattern(song, uint32_t(events.size()), start, start + 96, false, &created);
  if (!block) return -1;
  std::copy(events.begin(), events.end(), block);
  return created;
}

inline std::vector<int> OpenTypes() {
  std::vector<int> types;
  for (ChildView* view : EditorViews()) types.push_back(view->Type());
  return types;
}

}  // namespace tessera::test

/*
 * Keeps the program's single ShellState, and builds and releases the song and the tables it owns
 * as one set. The accessors dereference their pointers unchecked, so they may be called only
 * between a successful AllocateFixedMemory and ReleaseFixedMemory.
 */
#include "shell/shell_state.h"

#include <new>

#include "files/layout_file.h"
#include "model/definitions.h"
#include "model/messages.h"
#include "model/message_ids.h"
#include "model/patch_list.h"

namespace tessera {

// The entries stay in the index; -1 in the other fields means no event.
void ClearEventSelection(EventIndex& index) {
  for (EventIndexEntry& e : index.entries) e.selected = 0;
  index.selectedEvents.fill(-1);
  index.currentEvent = -1;
}

ShellState::ShellState() = default;
ShellState::~ShellState() = default;

ShellState& Shell() {
  static ShellState state;
  return state;
}

Song& TheSong() { return *Shell().song; }
DrumKit& TheDrumKit() { return *Shell().drumKit; }
EventIndex& TheEventIndex() { return *Shell().eventIndex; }
Definitions& TheDefinitions() { return *Shell().definitions; }
PatchListTable& ThePatchLists() { return *Shell().patchLists; }
WindowLayout& TheWindowLayout() { return *Shell().windowLayout; }

TransportStates CurrentTransportStates() {
  const ShellState& s = Shell();
  return s.transportStates ? s.transportStates() : TransportStates{};
}

bool AllocateFixedMemory() {
  ShellState& s = Shell();
  // A song stands for the whole set, since a failed attempt releases everything; a repeated call
  // does nothing.
  if (s.song) return true;
  // Each failed table is reported as it fails, as every large allocation is.
  bool failed = false;
  // After a failure the remaining tables are still tried, and the failed one is left empty.
  auto attempt = [&](auto make) {
    try {
      return make();
    } catch (const std::bad_alloc&) {
      ShowMessage(msg::kRunningShortOfMemory, {}, MessageIcon::Error);
      failed = true;
      return decltype(make())();
    }
  };
  s.song = attempt([] { return MakeSong(); });
  s.drumKit = attempt([] { return std::make_unique<DrumKit>(); });
  s.eventIndex = attempt([] { return std::make_unique<EventIndex>(); });
  s.definitions = attempt([] { return std::make_unique<Definitions>(); });
  s.patchLists = attempt([] {
    auto lists = std::make_unique<PatchListTable>();
    InitPatchListTable(*lists);
    return lists;
  });
  s.windowLayout = attempt([] { return std::make_unique<WindowLayout>(); });
  if (failed) {
    // A song left behind would make the next call report success with tables absent.
    ReleaseFixedMemory();
    return false;
  }
  return true;
}

void ReleaseFixedMemory() {
  ShellState& s = Shell();
  s.windowLayout.reset();
  s.patchLists.reset();
  s.definitions.reset();
  s.eventIndex.reset();
  s.drumKit.reset();
  s.song.reset();
}

}  // namespace tessera

/*
 * Holds the program's one ShellState and hands out the large tables it owns. AllocateFixedMemory
 * must succeed before the table accessors are called, since they dereference the owning pointers
 * directly, and references from them end with ReleaseFixedMemory. Saving the user settings and
 * reading the transport states use the same shared state but none of those tables.
 */
#include "frame/shell_state.h"

#include <filesystem>
#include <new>

#include "engine/play_state.h"
#include "engine/transport.h"
#include "frame/engine_link.h"
#include "model/message_ids.h"
#include "model/messages.h"

namespace tessera {

void ClearEventSelection(EventIndex& index) { index.selection.clear(); }

ShellState& Shell() {
  static ShellState state;
  return state;
}

Song& TheSong() { return *Shell().song; }
DrumKit& TheDrumKit() { return *Shell().drumKit; }
EventIndex& TheEventIndex() { return *Shell().eventIndex; }
Definitions& TheDefinitions() { return *Shell().definitions; }
PatchListTable& ThePatchLists() { return *Shell().patchLists; }
WindowLayout& TheWindowLayout() { return *Shell().layout; }

bool SaveUserSettings() {
  const ShellState& s = Shell();
  if (s.userSettingsPath.empty()) return false;
  std::error_code error;
  // The error_code form keeps a failure from throwing; the result returned comes from the write
  // alone.
  std::filesystem::create_directories(std::filesystem::path(s.userSettingsPath).parent_path(),
                                      error);
  return WriteUserSettings(s.userSettingsPath, s.userSettings);
}

TransportStates CurrentTransportStates() {
  const ShellState& s = Shell();
  // Once a callback is set, its answer replaces the engine's state altogether.
  if (s.transportStates) return s.transportStates();
  // Until the transport says more, the engine's active state stands for both.
  TransportStates states;
  if (const engine::Engine* e = TheEngine()) {
    states.activeState = e->active;
    // Any active state other than Recording or Playing counts as a stopped run state.
    states.runState = e->active == engine::ActiveState::Recording ? engine::RunState::Record
                      : e->active == engine::ActiveState::Playing ? engine::RunState::Play
                                                                  : engine::RunState::Stopped;
  }
  return states;
}

bool AllocateFixedMemory() {
  ShellState& s = Shell();
  // The song stands for the whole set: a failed attempt releases every table, so later calls can
  // rely on this one pointer.
  if (s.song) return true;
  // Each failed table is reported as it fails, as every large allocation is.
  bool failed = false;
  // Runs one maker and turns a bad_alloc into an empty pointer of the same type, so the remaining
  // tables are still tried. Two failures thus show two messages.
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
  s.patchLists = attempt([] { return std::make_unique<PatchListTable>(); });
  s.layout = attempt([] { return std::make_unique<WindowLayout>(); });
  if (failed) {
    // Gives back the tables that did succeed, so that another call starts from nothing.
    ReleaseFixedMemory();
    return false;
  }
  return true;
}

// Releases in the reverse order of allocation. Resetting an empty pointer does nothing, so this
// also works after a partial allocation or when called twice.
void ReleaseFixedMemory() {
  ShellState& s = Shell();
  s.layout.reset();
  s.patchLists.reset();
  s.definitions.reset();
  s.eventIndex.reset();
  s.drumKit.reset();
  s.song.reset();
}

}  // namespace tessera

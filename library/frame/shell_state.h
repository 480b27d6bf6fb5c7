// What the windows share for the life of the program: the song, the drum
// kit, the editors' event index, the definitions, the patch list slots and
// the window layout's view options, made once at start-up; the quiet flag
// and the minimum busy time; the painting flag; and where the transport's
// states come from.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "files/layout_file.h"
#include "files/user_settings.h"
#include "frame/transport_states.h"
#include "model/definitions.h"
#include "model/drum_kit.h"
#include "model/patch_list.h"
#include "model/song.h"

namespace tessera {

inline constexpr int kEventIndexEntries = 6240;
inline constexpr int kMaxEventIndexEntries = 6239;

// What the event editors share of the open pattern. Each editor indexes the
// events it draws itself (at most kMaxEventIndexEntries of them); the
// selection is common to all of them.
struct EventIndex {
  // The open pattern's selected events as edit-buffer offsets, ascending.
  // Every event editor works on this one list, so what is selected in one
  // is what the others show and what the Edit menu acts on.
  std::vector<uint32_t> selection;
};
void ClearEventSelection(EventIndex& index);

inline constexpr int kBusyTimeStartup = 100;
inline constexpr int kBusyTimeInteractive = 500;

struct ShellState {
  std::unique_ptr<Song> song;
  std::unique_ptr<DrumKit> drumKit;
  std::unique_ptr<EventIndex> eventIndex;
  std::unique_ptr<Definitions> definitions;
  std::unique_ptr<PatchListTable> patchLists;
  std::unique_ptr<WindowLayout> layout;  // the views keep their options here
  bool quiet = false;                    // no messages and no busy window while set
  int minimumBusyMs = kBusyTimeStartup;
  bool painting = false;             // a view is painting; the update skips the lamps
  bool closingEventEditors = false;  // the closer has written the open pattern back
  bool closingAll = false;           // Close All runs: the track window refuses silently
  bool messageLoopRunning = false;
  int trackWindowCount = 0;
  std::string songFileName;  // the window titles' file name; the file commands set it
  std::string midiFileName;
  std::string drumKitFileName = "GM.DRM";
  // The preferences of our own settings file; start-up reads them from
  // `userSettingsPath` (empty: nothing is written).
  UserSettings userSettings;
  std::string userSettingsPath;
  // Set by the transport; until then the engine's active state.
  std::function<TransportStates()> transportStates;
};

ShellState& Shell();
Song& TheSong();
DrumKit& TheDrumKit();
EventIndex& TheEventIndex();
Definitions& TheDefinitions();
PatchListTable& ThePatchLists();
WindowLayout& TheWindowLayout();
TransportStates CurrentTransportStates();
// Writes the settings file at once, so a change survives whatever follows.
bool SaveUserSettings();

// Makes the fixed tables once; false (and nothing kept) when memory runs out.
bool AllocateFixedMemory();
void ReleaseFixedMemory();

}  // namespace tessera

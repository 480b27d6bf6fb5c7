/*
 * Joins the patch list dialogs to the engine, the file dialog and the song. Registration leaves a
 * factory for the dialogs' services and puts the command in the table; running the command checks
 * the current track, asks for a patch and stores the answer in that track. The track window is
 * refreshed both by the command itself and through the callback handed to the dialogs.
 */
#include "shell/instrument_commands.h"

#include "editing/info_settings.h"
#include "engine/play_state.h"
#include "engine/ports.h"
#include "files/patch_list_commands.h"
#include "frame/engine_link.h"
#include "frame/shell_state.h"
#include "instruments/patch_dialog.h"
#include "model/messages.h"
#include "shell/commands.h"
#include "shell/file_commands.h"
#include "shell/main_frame.h"
#include "views/track_window.h"

namespace tessera {
namespace {

constexpr int kNoChannelForPatchList = 64;

// Keeps the slot index beside each name, so the list may have gaps: with only outputs 0 and 2 open
// it holds ports 0 and 2. Without an engine it is empty.
InstrumentPorts OpenOutputPorts() {
  InstrumentPorts ports;
  if (engine::Engine* e = TheEngine())
    for (int16_t i = 0; i < engine::kPorts; ++i)
      if (e->ports.outputs[size_t(i)].handle != 0)
        ports.push_back({i, engine::PortName(e->ports.outputs[size_t(i)])});
  return ports;
}

void RefreshTrackWindow() {
  if (TrackWindowView* window = TrackWindow()) {
    window->RefitColumns(true);
    window->update();
  }
}

}  // namespace

bool RunPatchListsCommand() {
  Song& song = TheSong();
  int16_t track = song.selection.currentTrack;
  if (track < 0 || track >= kTrackCount) return false;
  const TrackRecord& t = song.tracks[size_t(track)];
  if (t.channel < 1 || t.channel > 16) {
    ShowMessage(kNoChannelForPatchList, {}, MessageIcon::Warning);
    return false;
  }
  // A track counts its channels from 1 to 16, but the chooser is passed one counted from 0:
  // channel 10 goes in as 9.
  int chosen = ChoosePatch(t.port, t.channel - 1, t.program);
  // The lists may have changed even when the choice was cancelled.
  RefreshTrackWindow();
  if (!editing::StoreTrackProgram(song, track, chosen)) return false;
  RefreshTrackWindow();
  return true;
}

void RegisterInstrumentCommands(const ProgramDirectories& dirs) {
  // Both lambdas copy dirs, because they may run after the caller's object is gone. The open ports
  // are read anew each time the services are built.
  SetPatchDialogServices([dirs] {
    PatchDialogServices services;
    services.dirs = dirs;
    services.ports = OpenOutputPorts();
    services.chooseFile = [dirs](bool save,
                                 const std::string& preset) -> std::optional<std::string> {
      FileDialogRequest request;
      request.mode = save ? DialogMode::SavePatchList : DialogMode::PatchList;
      request.type = kPatchListType;
      request.enabled = EnabledTypes(request.mode);
      // Lists are saved in the patch list directory, so the dialog starts there.
      request.preset = save ? PatchListSavePath(dirs, preset) : preset;
      // The hook is looked up at each call, so one set after registration is still used. An empty
      // hook counts as a cancelled dialog.
      const auto& choose = TheFileSession().hooks.chooseFile;
      std::optional<FileDialogChoice> choice = choose ? choose(request) : std::nullopt;
      if (!choice) return std::nullopt;
      return choice->path;
    };
    services.listsChanged = RefreshTrackWindow;
    return services;
  });
  RegisterCommand(kCmdPatchLists, [](const CommandContext&) { RunPatchListsCommand(); });
}

}  // namespace tessera

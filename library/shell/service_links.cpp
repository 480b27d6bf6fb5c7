#include "shell/service_links.h"

#include <QAction>
#include <QTimer>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/capture_file.h"
#include "engine/host/midi_host.h"
#include "engine/host/sound.h"
#include "engine/host/timer.h"
#include "engine/host/virtual_midi.h"
#include "engine/metronome.h"
#include "engine/midi_input.h"
#include "engine/midi_settings.h"
#include "engine/play_state.h"
#include "engine/ports.h"
#include "engine/recording.h"
#include "engine/scheduler.h"
#include "engine/transport.h"
#include "files/patchlist_file.h"
#include "frame/engine_link.h"
#include "frame/frame_services.h"
#include "frame/shell_state.h"
#include "model/play_change.h"
#include "score/score_window.h"
#include "shell/commands.h"
#include "shell/editor_switch.h"
#include "shell/edit_commands.h"
#include "shell/file_commands.h"
#include "shell/main_frame.h"
#include "shell/startup_files.h"
#include "shell/window_manager.h"
#include "instruments/patch_dialog.h"
#include "shell/instrument_commands.h"
#include "views/drum_window.h"
#include "views/fast_menu_dialog.h"
#include "views/fast_menu_window.h"
#include "views/piano_roll_window.h"
#include "views/about_dialog.h"
#include "views/definition_dialog.h"
#include "views/devices_dialog.h"
#include "views/metronome_dialog.h"
#include "views/mixer_window.h"
#include "views/conductor_window.h"
#include "views/event_list_window.h"
#include "views/notepad_window.h"
#include "views/preferences_dialog.h"
#include "views/sync_dialog.h"
#include "views/track_window.h"
#include "views/transport_window.h"

namespace tessera {
namespace {

// With TESSERA_CAPTURE naming a file and the virtual backend in use, every
// message the program sends is written there: system tests check what the
// real program played.
struct MessageCapture {
  host::VirtualMidiBackend* backend = nullptr;
  engine::CaptureFile file;
  QTimer drainTimer;
};

struct EngineServices {
  std::unique_ptr<MessageCapture> capture;
  std::unique_ptr<host::MidiHost> midi;
  std::unique_ptr<host::TimerService> timers;
  std::unique_ptr<engine::Engine> engine;
  std::unique_ptr<engine::MidiInput> input;  // recording, thru and the sync slave
  std::unique_ptr<engine::Metronome> metronome;
  std::unique_ptr<engine::Transport> transport;
  std::unique_ptr<engine::MidiSettings> midiSettings;
  bool soundOpen = false;
};

EngineServices& Services() {
  static EngineServices services;
  return services;
}

ProgramDirectories Directories() {
  std::vector<std::filesystem::path> directories = DefaultDirectories();
  ProgramDirectories dirs;
  dirs.config = directories[0].string();
  if (directories.size() > 1) dirs.data = directories[1].string();
  return dirs;
}

int16_t TypeOfKind(DefaultFileKind kind) {
  switch (kind) {
    case DefaultFileKind::Definitions:
      return kDefinitionsType;
    case DefaultFileKind::WindowLayout:
      return kLayoutType;
    case DefaultFileKind::PatchList:
      return kPatchListType;
    case DefaultFileKind::DrumKit:
      return kDrumKitType;
    case DefaultFileKind::Song:
      return kSongType;
    case DefaultFileKind::MidiFile:
      return kMidiType;
  }
  return kSongType;
}

// The main menu's items as the frame shows them, for the fast menu's captions.
std::vector<MenuCommandEntry> MainMenuEntries() {
  std::vector<MenuCommandEntry> entries;
  MainFrame* frame = Frame();
  if (!frame) return entries;
  for (int command = 0; command <= kFastMenuLastCommand; ++command)
    if (QAction* action = frame->MenuAction(command))
      entries.push_back({command, action->text().toStdString()});
  return entries;
}

}  // namespace

void RegisterViewsAndCommands() {
  RegisterFileCommands();
  RegisterTrackWindow();
  TrackLinks().switchEditors = [](int16_t pattern) { SwitchEditorsToPattern(pattern); };
  RegisterTransportWindows();
  RegisterMixerWindow();
  RegisterEditCommands();
  RegisterCommand(kCmdSynchronization, [](const CommandContext&) { RunSyncDialog(); });
  RegisterCommand(kCmdMidiSettings, [](const CommandContext&) { RunDefinitionDialog(); });
  RegisterCommand(kCmdPreferences, [](const CommandContext&) { RunPreferencesDialog(); });
  RegisterCommand(kCmdMetronome, [](const CommandContext&) { RunMetronomeDialog(); });
  RegisterCommand(kCmdDevices, [](const CommandContext&) { RunDevicesDialog(); });
  RegisterNotepadWindow();
  RegisterPianoRollWindow();
  RegisterDrumWindow();
  RegisterEventListWindow();
  RegisterConductorWindow();
  RegisterScoreWindow();
  RegisterInstrumentCommands(Directories());
  RegisterCommand(kCmdAbout, [](const CommandContext&) { RunAboutDialog(); });
  RegisterFastMenuWindow({[](int command) {
                            if (MainFrame* frame = Frame()) frame->DispatchCommand(command);
                          },
                          [] { return MainMenuEntries(); }});
  RegisterCommand(kCmdConfigureFastMenu, [](const CommandContext&) { RunConfigureFastMenu(); });
}

namespace {

int32_t SongPositionOf(void* engine) {
  return static_cast<engine::Engine*>(engine)->pos.songPosition;
}

void DrainCaptureToFile(EngineServices& s) {
  if (!s.capture || !s.engine) return;
  {
    InterruptsOff off(*s.engine->song);
    s.capture->file.Drain(*s.capture->backend);
  }
  s.capture->file.Write();
}

void OpenCaptureWhenAsked(EngineServices& s) {
  const char* path = std::getenv("TESSERA_CAPTURE");
  if (!path || !*path) return;
  for (int i = 0; i < s.midi->BackendCount(); ++i) {
    host::MidiBackend* backend = s.midi->Backend(i);
    if (std::string(backend->Name()) != "virtual") continue;
    auto capture = std::make_unique<MessageCapture>();
    capture->backend = static_cast<host::VirtualMidiBackend*>(backend);
    if (!capture->file.Open(path, engine::LettersOfDevices(s.engine->ports), s.timers->NowMicros()))
      return;
    // The virtual backend the host made has no clock of its own: the send
    // times come from the engine's timers, as the ideal times do.
    capture->backend->SetClock(s.timers.get());
    capture->backend->SetTickSource(&SongPositionOf, s.engine.get());
    QObject::connect(&capture->drainTimer, &QTimer::timeout, [&s] { DrainCaptureToFile(s); });
    capture->drainTimer.start(30);
    s.capture = std::move(capture);
    return;
  }
}

void CloseCapture(EngineServices& s) {
  if (!s.capture) return;
  s.capture->drainTimer.stop();
  DrainCaptureToFile(s);
  s.capture->file.Close();
  s.capture.reset();
}

}  // namespace

namespace {

void ChangeRecordRouting(bool multitrack) {
  engine::MidiInput* input = Services().input.get();
  if (!input) return;
  // The input callback reads both.
  InterruptsOff off(*input->engine->song);
  input->recorder.multitrack = multitrack;
  engine::RebuildChannelMap(input->recorder, *input->engine->song);
}

void ChangeTrackPort(int16_t track, int16_t port) {
  engine::Engine* e = Services().engine.get();
  if (!e || track < 0 || track >= kTrackCount) return;
  // The timer sends through the engine's copy of the track.
  InterruptsOff off(*e->song);
  e->tracks[size_t(track)].port = port;
}

// What the framework and the views ask of the program: the main frame and
// its window manager, the undo store (nothing until it lands) and the engine.
class ShellFrameServices final : public FrameServices {
 public:
  QWidget* MainWindow() override { return Frame(); }
  QWidget* ClientViewport() override { return Frame() ? Frame()->ClientViewport() : nullptr; }
  void RefreshMenuGreying() override {
    if (MainFrame* frame = Frame()) frame->RefreshMenuGreying();
  }
  void SetUserInterfaceUpdate(UserInterfaceUpdate update) override {
    if (MainFrame* frame = Frame()) frame->SetUserInterfaceUpdate(std::move(update));
  }
  ChildView* OpenView(int type) override { return FindOpenView(type); }
  ChildView* OpenPlainWindow(int type) override { return MakePlainWindow(type); }
  void RepaintAllWindows() override { RepaintEveryWindow(); }
  int16_t ActiveWindowType() override { return ActiveClientWindowType(); }
  void FocusTrackWindow() override { RestoreAndFocus(kTrackWindow); }
  void FocusNextEditor(ChildView* view) override { FocusEditorAfter(view); }
  void ApplyDisplaySize(int percent) override { ChangeDisplaySize(percent); }
  void ClearUndoAndRedo() override {
    TheSong().undo.Clear();
    // Undo and Redo grey at once, whichever path cleared them.
    if (MainFrame* frame = Frame()) frame->RefreshMenuGreying();
  }
  bool UndoSnapshotExists() override { return TheSong().undo.UndoExists(UndoKind::Event); }
  // The overflowing edit is taken back at once and cannot be redone.
  void UndoLastEdit() override {
    Song& song = TheSong();
    song.undo.Undo(song, UndoKind::Event);
    song.undo.ClearRedo();
  }
  engine::Engine* Engine() override { return Services().engine.get(); }
  engine::Transport* Transport() override { return Services().transport.get(); }
  engine::Metronome* Metronome() override { return Services().metronome.get(); }
  engine::MidiInput* MidiInput() override { return Services().input.get(); }
  engine::MidiSettings* MidiSettings() override { return Services().midiSettings.get(); }
  void RecordRoutingChanged(bool multitrack) override { ChangeRecordRouting(multitrack); }
  void TrackPortChanged(int16_t track, int16_t port) override { ChangeTrackPort(track, port); }
};

// Installed as the library loads, so the views find the program's services
// whichever start-up path (the launcher or a test) runs first.
const bool kFrameServicesInstalled = [] {
  static ShellFrameServices services;
  InstallFrameServices(&services);
  return true;
}();

}  // namespace

void OpenSoundAndMidi() {
  EngineServices& s = Services();
  if (s.engine) return;
  // Without an audio device the speaker stays silent; nothing is reported.
  s.soundOpen = engine::OpenSpeaker();
  s.midi = std::make_unique<host::MidiHost>();
  s.midi->OpenBackends(host::ChooseMidiBackends({}), host::MakeMidiBackend);
  s.timers = host::MakeRealTimeTimers();
  s.engine = std::make_unique<engine::Engine>(TheSong(), *s.midi, *s.timers);
  // The input callback is in place before the input ports open.
  s.input = std::make_unique<engine::MidiInput>(*s.engine);
  engine::InstallMidiInput(*s.input);
  engine::StartPorts(s.engine->ports, TheSong());
  OpenCaptureWhenAsked(s);
  s.metronome = std::make_unique<engine::Metronome>();
  s.transport = std::make_unique<engine::Transport>(*s.engine, *s.metronome);
  engine::LinkTransport(*s.input, *s.transport);
  RecordRoutingChanged(TrackSettings().multitrackRecording);
  s.midiSettings = std::make_unique<engine::MidiSettings>();
  Shell().transportStates = [] {
    TransportStates states;
    if (engine::Transport* t = TheTransport()) {
      InterruptsOff off(*t->engine->song);
      states.activeState = t->engine->active;
      states.runState = t->run.load();
    }
    return states;
  };
  if (TransportWindow* window = TheTransportWindow()) window->Refresh();
  if (MainFrame* frame = Frame()) {
    engine::PositionUpdate& update = s.engine->update;
    frame->WatchPositionMessages(
        update.Fd(), [&update] { return update.Take(); }, [&update] { update.Done(); });
  }
}

void CloseSoundAndMidi() {
  EngineServices& s = Services();
  if (MainFrame* frame = Frame()) frame->WatchPositionMessages(-1, {}, {});
  if (s.soundOpen) engine::CloseSpeaker();
  s.soundOpen = false;
  Shell().transportStates = nullptr;
  // No timer or input callback may reach the input, the transport or the
  // engine once they begin to go.
  if (s.engine) {
    engine::StopTimer(*s.engine);
    engine::CloseAllPorts(s.engine->ports);
  }
  // The transport stops its winding timer and leaves the engine's seams.
  s.transport.reset();
  CloseCapture(s);
  s.metronome.reset();
  s.midiSettings.reset();
  s.input.reset();
  s.engine.reset();
  s.timers.reset();
  s.midi.reset();
}

bool LoadFileQuietly(DefaultFileKind kind, const std::string& path) {
  return LoadFileOfTypeQuietly(TypeOfKind(kind), path);
}

void LoadDefaultPatchLists() { LoadPatchListSlots(ThePatchLists(), Directories()); }

bool SaveFileQuietly(DefaultFileKind kind, const std::string& path) {
  return SaveFileOfTypeQuietly(TypeOfKind(kind), path);
}

}  // namespace tessera

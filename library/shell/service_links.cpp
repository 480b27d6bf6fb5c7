#include "shell/service_links.h"

#include <cstdint>
#include <vector>

#include "engine/host/midi_host.h"
#include "engine/host/sound.h"
#include "engine/host/timer.h"
#include "engine/metronome.h"
#include "engine/play_state.h"
#include "engine/ports.h"
#include "engine/transport.h"
#include "files/definitions_file.h"
#include "files/drumkit_file.h"
#include "files/file_io.h"
#include "files/layout_file.h"
#include "files/midi_import.h"
#include "files/patchlist_file.h"
#include "files/song_file.h"
#include "model/message_ids.h"
#include "model/messages.h"
#include "model/play_change.h"
#include "shell/child_window.h"
#include "shell/engine_link.h"
#include "shell/main_frame.h"
#include "shell/shell_state.h"
#include "shell/startup_files.h"
#include "shell/window_layout.h"
#include "views/transport_window.h"

namespace tessera {
namespace {

struct EngineServices {
  std::unique_ptr<host::MidiHost> midi;
  std::unique_ptr<host::TimerService> timers;
  std::unique_ptr<engine::Engine> engine;
  std::unique_ptr<engine::Metronome> metronome;
  std::unique_ptr<engine::Transport> transport;
  bool soundOpen = false;
};

EngineServices& Services() {
  static EngineServices services;
  return services;
}

// Every loader refuses a file of 13 bytes or less.
constexpr size_t kSmallestFile = 14;

ProgramDirectories Directories() {
  std::vector<std::filesystem::path> directories = DefaultDirectories();
  ProgramDirectories dirs;
  dirs.config = directories[0].string();
  if (directories.size() > 1) dirs.data = directories[1].string();
  return dirs;
}

// A song or MIDI file became the song: the editors were closed, the titles
// follow the new names and nothing is modified.
void AdoptLoadedSong(const std::string& songName, const std::string& midiName) {
  ShellState& shell = Shell();
  shell.songFileName = songName;
  shell.midiFileName = midiName;
  TheSong().selection.modifiedCount = 0;
  RetitleSongWindows();
  RepaintAllWindows();
}

bool OpenSong(const std::string& path) {
  if (!CloseEventEditors()) return false;
  if (!LoadSongFile(TheSong(), path, false, {})) return false;
  AdoptLoadedSong(FileNameOf(path), {});
  return true;
}

// The song is named after a MIDI file with ".SNG", so that Save Song writes beside it.
bool OpenMidiFile(const std::string& path) {
  std::string name = FileNameOf(path);
  std::vector<uint8_t> image;
  FileResult read = ReadWholeFile(path, image);
  if (read == FileResult::TooLarge) {
    ShowMessage(msg::kUnableToAllocate, {}, MessageIcon::Warning, {name});
    return false;
  }
  if (read != FileResult::Ok || image.size() < kSmallestFile) {
    ShowMessage(msg::kCannotOpenFile, {}, MessageIcon::Warning, {name});
    return false;
  }
  if (!CloseEventEditors()) return false;
  MidiImportReport report = ImportMidiFile(TheSong(), image, true);
  if (report.result == ImportResult::NotEnoughTracks)
    ShowMessage(msg::kNotEnoughTracksToLoad, {}, MessageIcon::Warning, {name});
  else if (report.result == ImportResult::NotEnoughPatterns)
    ShowMessage(msg::kNotEnoughPatternsToLoad, {}, MessageIcon::Warning, {name});
  if (report.result != ImportResult::Done) return false;
  size_t dot = name.rfind('.');
  AdoptLoadedSong((dot == std::string::npos ? name : name.substr(0, dot)) + ".SNG", name);
  return true;
}

}  // namespace

void RegisterViewsAndCommands() { RegisterTransportWindows(); }

engine::Engine* TheEngine() { return Services().engine.get(); }
engine::Transport* TheTransport() { return Services().transport.get(); }
engine::Metronome* TheMetronome() { return Services().metronome.get(); }

void OpenSoundAndMidi() {
  EngineServices& s = Services();
  if (s.engine) return;
  // Without an audio device the speaker stays silent; nothing is reported.
  s.soundOpen = host::OpenSound();
  s.midi = std::make_unique<host::MidiHost>();
  s.midi->OpenBackends(host::ChooseMidiBackends({}), host::MakeMidiBackend);
  s.timers = host::MakeRealTimeTimers();
  s.engine = std::make_unique<engine::Engine>(TheSong(), *s.midi, *s.timers);
  engine::StartPorts(s.engine->ports, TheSong());
  s.metronome = std::make_unique<engine::Metronome>();
  s.transport = std::make_unique<engine::Transport>(*s.engine, *s.metronome);
  Shell().transportStates = [] {
    TransportStates states;
    if (engine::Transport* t = TheTransport()) {
      InterruptsOff off(*t->engine->song);
      states.activeState = int16_t(t->engine->active);
      states.runState = int16_t(t->run.load());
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
  if (s.soundOpen) host::CloseSound();
  s.soundOpen = false;
  Shell().transportStates = nullptr;
  // The transport stops its winding timer and leaves the engine's seams first.
  s.transport.reset();
  s.metronome.reset();
  if (s.engine) engine::CloseAllPorts(s.engine->ports);
  s.engine.reset();
  s.timers.reset();
  s.midi.reset();
}

bool LoadFileQuietly(DefaultFileKind kind, const std::string& path) {
  switch (kind) {
    case DefaultFileKind::Definitions:
      return LoadDefinitionsFile(path, TheSong(), TheDefinitions(), ThePatchLists(), Directories());
    case DefaultFileKind::WindowLayout:
      if (!LoadLayoutFile(path, TheWindowLayout())) return false;
      ApplyWindowLayout(TheWindowLayout());
      return true;
    case DefaultFileKind::DrumKit:
      if (!LoadDrumKitFile(path, TheDrumKit())) return false;
      Shell().drumKitFileName = FileNameOf(path);
      if (ChildView* drum = OpenView(kDrumWindow)) drum->SetTitle(Shell().drumKitFileName);
      return true;
    case DefaultFileKind::Song:
      return OpenSong(path);
    case DefaultFileKind::MidiFile:
      return OpenMidiFile(path);
    case DefaultFileKind::PatchList:
      break;
  }
  return false;
}

void LoadDefaultPatchLists() { LoadPatchListSlots(ThePatchLists(), Directories()); }

bool SaveFileQuietly(DefaultFileKind kind, const std::string& path) {
  switch (kind) {
    case DefaultFileKind::Definitions:
      return SaveDefinitionsFile(path, TheSong(), TheDefinitions(), ThePatchLists());
    case DefaultFileKind::WindowLayout:
      GatherWindowLayout(TheWindowLayout());
      return SaveLayoutFile(path, TheWindowLayout());
    default:
      return false;
  }
}

void ClearUndoAndRedo() {}

bool UndoSnapshotExists() { return false; }

void UndoLastEdit() {}

}  // namespace tessera

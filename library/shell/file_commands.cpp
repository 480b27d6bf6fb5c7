/*
 * Joins the file commands to the windows and the engine. Each menu command runs through
 * RunFileCommand on the one file session, and the session reaches dialogs, cursor, editors and
 * engine through the hooks set here. After a load, ShowLoaded refreshes what that type of file
 * affects. RegisterFileCommands has to run after the shell's song and other records exist, because
 * the session takes plain pointers to them.
 */
#include "shell/file_commands.h"

#include <QApplication>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <filesystem>
#include <system_error>
#include <vector>

#include "engine/engine_definitions.h"
#include "engine/play_state.h"
#include "engine/scheduler.h"
#include "frame/busy_window.h"
#include "frame/child_view.h"
#include "frame/engine_link.h"
#include "frame/shell_state.h"
#include "frame/string_resources.h"
#include "model/message_ids.h"
#include "model/messages.h"
#include "model/play_change.h"
#include "shell/commands.h"
#include "shell/main_frame.h"
#include "shell/service_links.h"
#include "shell/startup_files.h"
#include "shell/window_layout.h"
#include "shell/window_manager.h"
#include "views/fast_menu_window.h"
#include "views/mixer_window.h"
#include "views/notepad_window.h"
#include "views/open_file_dialog.h"
#include "views/track_window.h"

namespace tessera {
namespace fs = std::filesystem;
namespace {

// When set, it answers file requests in place of the dialog; empty means the dialog is used.
FileDialogRunner gRunner;
// Remembers whether our own override cursor is on Qt's stack, so that it is pushed and popped once
// however often the session asks.
bool gWaitCursorShown = false;

void ShowWaitCursor(bool on) {
  // Quiet mode stops the cursor from appearing but not from being taken away, so one shown before
  // quiet was switched on is still restored.
  if (on && !gWaitCursorShown && !Shell().quiet) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    gWaitCursorShown = true;
  } else if (!on && gWaitCursorShown) {
    QApplication::restoreOverrideCursor();
    gWaitCursorShown = false;
  }
}

void CloseNotepadWindow() {
  // A view can be without a subwindow, so that is tested before closing.
  for (ChildView* view : EditorViews())
    if (view->Type() == kNotepadWindow && view->SubWindow()) view->SubWindow()->close();
}

// A loaded definitions record reaches the engine, when it is open, with
// every dialog's limits; the song's share was applied by the load itself.
void ApplyDefinitionsToEngine() {
  engine::Transport* transport = TheTransport();
  engine::MidiSettings* settings = TheMidiSettings();
  // Does nothing until the transport, the settings and a definitions record are all there, so
  // definitions loaded before the engine opens are not applied here.
  if (!transport || !settings || !TheFileSession().definitions) return;
  engine::ApplyEngineDefinitions(*transport, *settings, *TheFileSession().definitions);
}

// With the engine closed the record keeps the values it has, so saving then writes those.
void GatherEngineSettings(Definitions& definitions) {
  engine::Transport* transport = TheTransport();
  engine::MidiSettings* settings = TheMidiSettings();
  if (transport && settings) engine::GatherEngineDefinitions(*transport, *settings, definitions);
}

// The Solo cells' saved mutes belong to the song they were taken from.
void ForgetTrackSolos() {
  for (ChildView* view : EditorViews())
    if (auto* trackWindow = qobject_cast<TrackWindowView*>(view)) trackWindow->ForgetSolos();
}

// What a loaded file changes on the screen.
void ShowLoaded(int16_t type) {
  // An opened song or MIDI file (or New) replaces the tracks; a merge adds to them.
  const FileSession& session = TheFileSession();
  if ((type == kSongType && session.songOpen) || (type == kMidiType && session.midiOpen))
    ForgetTrackSolos();
  // Refreshes by type: songs, MIDI files, patterns and layouts repaint everything, while a drum
  // kit or a patch list touches only the window that shows it. A type not listed changes only the
  // menu greying.
  switch (type) {
    case kSongType:
      // An opened song's notepad shows when it has text.
      if (NotepadView* notepad = TheNotepad()) notepad->ReloadFromSong();
      // Tested after the reload, and only for an opened song: a merge does not bring up the
      // notepad.
      if (TheFileSession().songOpen && !TheSong().notepad.empty()) OpenWindow(kNotepadWindow);
      RepaintAllWindows();
      break;
    case kMidiType:
      // An opened file is shown whole in the track window.
      if (TheFileSession().midiOpen)
        if (TrackWindowView* trackWindow = TrackWindow()) trackWindow->FitZoomToSong();
      RepaintAllWindows();
      break;
    case kPatternType:
      RepaintAllWindows();
      break;
    case kDrumKitType:
      InvalidateWindow(kDrumWindow);
      break;
    case kPatchListType:
      InvalidateWindow(kTrackWindow);
      break;
    case kDefinitionsType:
      // The engine takes the new values before the mixer is reset and the windows are marked for
      // redrawing, so that nothing is drawn from the old ones.
      ApplyDefinitionsToEngine();
      ResetMixerFromDefinitions();
      for (int window : {kTrackWindow, kTransportWindow, kMixerWindow}) InvalidateWindow(window);
      break;
    case kLayoutType:
      ApplyWindowLayout(TheWindowLayout());
      RestoreFastMenuFromLayout();
      RepaintAllWindows();
      break;
  }
  if (MainFrame* frame = Frame()) frame->RefreshMenuGreying();
}

// The position goes back to the start and the engine finds its place there.
void ResetSongPosition() {
  engine::Engine* e = TheEngine();
  if (!e) return;
  // Held until the function returns, so the new position and the search for its place happen as
  // one step with interrupts off; between the two calls the engine would have a position it has
  // not yet located.
  InterruptsOff off(TheSong());
  engine::SetSongPosition(*e, 0);
  engine::Relocate(*e);
}

// Collects everything the session needs from the user interface. An added hook must be set here as
// well, since registration starts from a fresh session.
FileCommandHooks WindowHooks() {
  FileCommandHooks hooks;
  hooks.chooseFile = [](const FileDialogRequest& request) -> std::optional<FileDialogChoice> {
    // Looked up at each request, so a runner set after registration still takes effect.
    if (gRunner) return gRunner(request);
    return RunFileDialog(request, DialogDirectory(), Frame());
  };
  hooks.askSaveChanges = AskSaveChangesBox;
  hooks.closeEditors = [] { return CloseEventEditors(); };
  hooks.closeNotepad = CloseNotepadWindow;
  hooks.clearUndo = ClearUndoAndRedo;
  hooks.resetSongPosition = ResetSongPosition;
  hooks.openBusy = OpenBusyWindow;
  hooks.closeBusy = CloseBusyWindow;
  hooks.waitCursor = ShowWaitCursor;
  hooks.loaded = ShowLoaded;
  hooks.namesChanged = ShowFileNamesInTitles;
  hooks.gatherLayout = GatherWindowLayout;
  hooks.gatherDefinitions = GatherEngineSettings;
  return hooks;
}

// Takes the wait cursor down after the command returns, whether it succeeded or not. The result is
// dropped here; a caller who needs it must keep it inside the lambda.
void RunFileCommand(const std::function<bool(FileSession&)>& command) {
  command(TheFileSession());
  ShowWaitCursor(false);
}

}  // namespace

bool OpenHandedOverFile(int16_t type, const std::string& path) {
  bool opened = false;
  // The assignment inside the lambda carries the result out, since RunFileCommand returns nothing.
  RunFileCommand([&](FileSession& session) { return opened = OpenNamedFile(session, type, path); });
  return opened;
}

FileSession& TheFileSession() {
  static FileSession session;
  return session;
}

void RegisterFileCommands() {
  ShellState& shell = Shell();
  FileSession& session = TheFileSession();
  // Starts from a fresh session, so names and open flags from an earlier registration do not
  // survive.
  session = FileSession{};
  // The shell keeps ownership of these records. Replacing one of them in the shell would leave the
  // session with a dangling pointer until it is set again.
  session.song = shell.song.get();
  session.drumKit = shell.drumKit.get();
  session.definitions = shell.definitions.get();
  session.patchLists = shell.patchLists.get();
  session.layout = shell.layout.get();
  std::vector<fs::path> directories = DefaultDirectories();
  session.configDirectory = directories[0].string();
  // The list gives the configuration directory first and the data directory second; with a single
  // entry the data directory keeps its default.
  if (directories.size() > 1) session.dataDirectory = directories[1].string();
  session.hooks = WindowHooks();
  std::error_code error;
  // The overload with an error code does not throw: on failure it returns an empty path, and the
  // dialog directory is then empty.
  DialogDirectory() = fs::current_path(error).string();

  RegisterCommand(kCmdNew, [](const CommandContext&) { RunFileCommand(NewSongCommand); });
  RegisterCommand(kCmdOpen, [](const CommandContext&) { RunFileCommand(OpenCommand); });
  RegisterCommand(kCmdSaveSong, [](const CommandContext&) { RunFileCommand(SaveSongCommand); });
  RegisterCommand(kCmdSave, [](const CommandContext&) {
    RunFileCommand([](FileSession& s) { return SaveCommand(s, SaveKind::Preset); });
  });
  RegisterCommand(kCmdSaveAs, [](const CommandContext&) {
    RunFileCommand([](FileSession& s) { return SaveCommand(s, SaveKind::SaveAs); });
  });
  RegisterCommand(kCmdMergeSong, [](const CommandContext&) {
    RunFileCommand([](FileSession& s) { return MergeCommand(s, kSongType); });
  });
  RegisterCommand(kCmdMergeMidi, [](const CommandContext&) {
    RunFileCommand([](FileSession& s) { return MergeCommand(s, kMidiType); });
  });
  RegisterCommand(kCmdDeleteFile, [](const CommandContext&) { RunFileCommand(DeleteFileCommand); });
}

void SetFileDialogRunner(FileDialogRunner runner) { gRunner = std::move(runner); }

std::string& DialogDirectory() {
  static std::string directory;
  return directory;
}

// Asks whether to save the named file. In quiet mode no box appears and the answer is Cancel, so
// changes are neither saved nor thrown away without a decision by the user.
SaveChangesAnswer AskSaveChangesBox(const std::string& name) {
  if (Shell().quiet) return SaveChangesAnswer::Cancel;
  std::string text = FormatResourceString(msg::kFileChanged, {name});
  // Falls back to the built-in message when the resources have no text for it.
  if (text.empty()) text = FormatMessage(msg::kFileChanged, {name});
  // A dialog already open in front becomes the owner, so the question appears above it; the frame
  // is the owner otherwise.
  QWidget* owner = QApplication::activeModalWidget();
  if (!owner) owner = Frame();
  QMessageBox box(QMessageBox::Question, QString::fromUtf8(kAppTitle), QString::fromStdString(text),
                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, owner);
  box.setDefaultButton(QMessageBox::Yes);
  box.setEscapeButton(QMessageBox::Cancel);
  switch (box.exec()) {
    case QMessageBox::Yes:
      return SaveChangesAnswer::Yes;
    case QMessageBox::No:
      return SaveChangesAnswer::No;
    // Closing the box or pressing Escape also counts as Cancel.
    default:
      return SaveChangesAnswer::Cancel;
  }
}

// Calls the loader directly instead of through RunFileCommand, so it has to take the wait cursor
// down itself.
bool LoadFileOfTypeQuietly(int16_t type, const std::string& path) {
  bool loaded = LoadFileOfType(TheFileSession(), type, path);
  ShowWaitCursor(false);
  return loaded;
}

bool SaveFileOfTypeQuietly(int16_t type, const std::string& path) {
  return SaveFileOfType(TheFileSession(), type, path);
}

// Renews the shell's copies of the names before the windows are retitled. The drum window gets its
// title separately, from the drum kit's name, and only when it is open.
void ShowFileNamesInTitles() {
  ShellState& shell = Shell();
  const CurrentNames& names = TheFileSession().names;
  shell.songFileName = DisplayName(names.song);
  shell.midiFileName = DisplayName(names.midi);
  shell.drumKitFileName = DisplayName(names.drumKit);
  RetitleSongWindows();
  if (ChildView* drum = OpenView(kDrumWindow)) drum->SetTitle(shell.drumKitFileName);
}

}  // namespace tessera

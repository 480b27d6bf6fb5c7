#include "shell/file_commands.h"

#include <QApplication>
#include <QMdiSubWindow>
#include <QMessageBox>

#include <system_error>

#include "model/memory.h"
#include "model/message_ids.h"
#include "model/messages.h"
#include "shell/busy_window.h"
#include "shell/child_window.h"
#include "shell/commands.h"
#include "shell/main_frame.h"
#include "shell/service_links.h"
#include "shell/shell_state.h"
#include "shell/startup_files.h"
#include "shell/string_resources.h"
#include "views/open_file_dialog.h"

namespace tessera {
namespace fs = std::filesystem;
namespace {

FileDialogRunner gRunner;
bool gWaitCursorShown = false;

// The window of each block of the layout file, in file order.
constexpr int kLayoutWindowTypes[kLayoutWindowCount] = {
    kTrackWindow,     kPianoRollWindow, kEventWindow, kScoreWindow,     kDrumWindow,     kConductorWindow,
    kNotepadWindow,   kMixerWindow,     kTransportWindow, kFastMenuWindow, kEditorsWindow,
};

fs::path ProgramDirectory() {
  std::error_code error;
  fs::path program = fs::read_symlink("/proc/self/exe", error);
  return error ? fs::path() : program.parent_path();
}

// Any open view of a type: an MDI child or one of the plain children.
ChildView* FindAnyView(int type) {
  if (ChildView* view = OpenView(type)) return view;
  MainFrame* frame = Frame();
  if (!frame) return nullptr;
  for (ChildView* view : frame->findChildren<ChildView*>())
    if (view->Type() == type) return view;
  return nullptr;
}

void ShowWaitCursor(bool on) {
  if (on && !gWaitCursorShown && !Shell().quiet) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    gWaitCursorShown = true;
  } else if (!on && gWaitCursorShown) {
    QApplication::restoreOverrideCursor();
    gWaitCursorShown = false;
  }
}

void CloseNotepadWindow() {
  for (ChildView* view : EditorViews())
    if (view->Type() == kNotepadWindow && view->SubWindow()) view->SubWindow()->close();
}

// What a loaded file changes on the screen.
void ShowLoaded(int16_t type) {
  switch (type) {
    case kSongType:
      // An opened song's notepad shows when it has text.
      if (TheFileSession().songOpen && !TheSong().notepad.empty()) OpenWindow(kNotepadWindow);
      RepaintAllWindows();
      break;
    case kPatternType:
    case kMidiType: RepaintAllWindows(); break;
    case kDrumKitType: InvalidateWindow(kDrumWindow); break;
    case kPatchListType: InvalidateWindow(kTrackWindow); break;
    case kDefinitionsType:
      for (int window : {kTrackWindow, kTransportWindow, kMixerWindow}) InvalidateWindow(window);
      break;
    case kLayoutType:
      ApplyWindowLayout(TheWindowLayout());
      RepaintAllWindows();
      break;
  }
  if (MainFrame* frame = Frame()) frame->RefreshMenuGreying();
}

void ResetSongPosition() {
  if (Shell().setSongPosition) Shell().setSongPosition(0);
}

FileCommandHooks WindowHooks() {
  FileCommandHooks hooks;
  hooks.chooseFile = [](const FileDialogRequest& request) -> std::optional<FileDialogChoice> {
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
  return hooks;
}

void RunFileCommand(const std::function<bool(FileSession&)>& command) {
  command(TheFileSession());
  ShowWaitCursor(false);
}

}  // namespace

FileSession& TheFileSession() {
  static FileSession session;
  return session;
}

void RegisterFileCommands() {
  ShellState& shell = Shell();
  FileSession& session = TheFileSession();
  session = FileSession{};
  session.song = shell.song.get();
  session.drumKit = shell.drumKit.get();
  session.definitions = shell.definitions.get();
  session.patchLists = shell.patchLists.get();
  session.layout = shell.windowLayout.get();
  session.configDirectory = ConfigDirectory().string();
  session.dataDirectory = DataDirectory(ProgramDirectory()).string();
  session.hooks = WindowHooks();
  std::error_code error;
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

SaveChangesAnswer AskSaveChangesBox(const std::string& name) {
  if (Shell().quiet) return SaveChangesAnswer::Cancel;
  std::string text = FormatResourceString(msg::kFileChanged, {name});
  if (text.empty()) text = FormatMessage(msg::kFileChanged, {name});
  QWidget* owner = QApplication::activeModalWidget();
  if (!owner) owner = Frame();
  QMessageBox box(QMessageBox::Question, QString::fromUtf8(kAppTitle), QString::fromStdString(text),
                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, owner);
  box.setDefaultButton(QMessageBox::Yes);
  box.setEscapeButton(QMessageBox::Cancel);
  switch (box.exec()) {
    case QMessageBox::Yes: return SaveChangesAnswer::Yes;
    case QMessageBox::No: return SaveChangesAnswer::No;
    default: return SaveChangesAnswer::Cancel;
  }
}

bool LoadFileOfTypeQuietly(int16_t type, const std::string& path) {
  bool loaded = LoadFileOfType(TheFileSession(), type, path);
  ShowWaitCursor(false);
  return loaded;
}

bool SaveFileOfTypeQuietly(int16_t type, const std::string& path) {
  return SaveFileOfType(TheFileSession(), type, path);
}

bool LoadPatchListsFrom(const std::vector<fs::path>& directories) {
  FileSession& session = TheFileSession();
  if (!directories.empty()) session.configDirectory = directories[0].string();
  session.dataDirectory = directories.size() > 1 ? directories[1].string() : std::string();
  LoadSessionPatchLists(session);
  InvalidateWindow(kTrackWindow);
  return !AllocFailed();
}

void GatherWindowLayout(WindowLayout& layout) {
  for (int i = 0; i < kLayoutWindowCount; ++i) {
    int type = kLayoutWindowTypes[i];
    const WindowDescriptor& d = Descriptor(type);
    WindowPlacement p;
    if (HasStoredPlace(type)) {
      Rect16 r = DescriptorRect(type);
      p = {int16_t(r.x), int16_t(r.y), int16_t(r.width), int16_t(r.height)};
    }
    ChildView* view = FindAnyView(type);
    if (view && d.open) {
      p.open = 1;
      p.titleBar = d.caption ? 1 : 0;
      if (QMdiSubWindow* sub = view->SubWindow()) {
        p.minimised = sub->isMinimized() ? 1 : 0;
        p.maximised = sub->isMaximized() ? 1 : 0;
      } else {
        p.minimised = view->isMinimized() ? 1 : 0;
      }
      p.hScroll = int16_t(view->ScrollState(Qt::Horizontal).position);
      p.vScroll = int16_t(view->ScrollState(Qt::Vertical).position);
    }
    layout.placements[size_t(i)] = p;
  }
}

void ApplyWindowLayout(const WindowLayout& layout) {
  for (int i = 0; i < kLayoutWindowCount; ++i) {
    int type = kLayoutWindowTypes[i];
    const WindowPlacement& p = layout.placements[size_t(i)];
    if (p.width > 0 && p.height > 0) StoreDescriptorRect(type, {p.left, p.top, p.width, p.height});
    if (IsEditorWindowType(type) && !Descriptor(type).open) Descriptor(type).caption = p.titleBar ? 1 : 0;
    bool opensByLayout = type == kMixerWindow || type == kNotepadWindow || type == kConductorWindow;
    if (p.open && opensByLayout && !Descriptor(type).open) OpenWindow(type);
  }
  for (int i = 0; i < kLayoutWindowCount; ++i) {
    int type = kLayoutWindowTypes[i];
    const WindowPlacement& p = layout.placements[size_t(i)];
    ChildView* view = FindAnyView(type);
    if (!view || !Descriptor(type).open) continue;
    bool placed = p.width > 0 && p.height > 0;
    if (QMdiSubWindow* sub = view->SubWindow()) {
      if (sub->isMinimized() || sub->isMaximized()) sub->showNormal();
      view->SetCaptionShown(p.titleBar != 0);
      if (placed) sub->setGeometry(p.left, p.top, p.width, p.height);
      if (p.minimised) sub->showMinimized();
      else if (p.maximised) sub->showMaximized();
    } else if (placed) {
      // The plain windows (transport, fast menu, editors bar) keep their own showing.
      view->setGeometry(p.left, p.top, p.width, p.height);
    }
    if (type == kTrackWindow) {
      for (auto [bar, position] : {std::pair{Qt::Horizontal, p.hScroll}, std::pair{Qt::Vertical, p.vScroll}}) {
        view->Scroll(bar, kScrollThumbTrack, position);
        view->Scroll(bar, kScrollEnd);
      }
    }
  }
}

void ShowFileNamesInTitles() {
  ShellState& shell = Shell();
  const CurrentNames& names = TheFileSession().names;
  shell.songFileName = DisplayName(names.song);
  shell.midiFileName = DisplayName(names.midi);
  RetitleSongWindows();
}

}  // namespace tessera

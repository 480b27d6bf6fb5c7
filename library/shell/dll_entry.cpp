#include "shell/dll_entry.h"

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QLayout>
#include <QMdiArea>
#include <QProxyStyle>
#include <QScreen>
#include <QSocketNotifier>
#include <filesystem>
#include <memory>

#include "frame/busy_window.h"
#include "frame/child_view.h"
#include "frame/display_size.h"
#include "frame/drawing_objects.h"
#include "frame/message_box_sink.h"
#include "frame/resources.h"
#include "frame/shell_state.h"
#include "frame/string_resources.h"
#include "model/drum_kit.h"
#include "model/memory.h"
#include "model/message_ids.h"
#include "model/messages.h"
#include "model/patch_list.h"
#include "model/patterns.h"
#include "model/tracks.h"
#include "shell/editors_bar.h"
#include "shell/help_window.h"
#include "shell/main_frame.h"
#include "shell/service_links.h"
#include "shell/startup_files.h"
#include "shell/window_layout.h"
#include "shell/window_manager.h"

namespace tessera {
namespace fs = std::filesystem;
namespace {

// Menu bar popups after a separator go to the right end; disabled menu
// items can be highlighted, so that F1 explains a greyed command too.
class ShellStyle : public QProxyStyle {
 public:
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override {
    if (hint == SH_DrawMenuBarSeparator || hint == SH_Menu_AllowActiveAndDisabled) return 1;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }
};

int gSignalPipe[2] = {-1, -1};
QSocketNotifier* gSignalNotifier = nullptr;

void OnTerminationSignal(int) {
  char byte = 1;
  [[maybe_unused]] ssize_t written = write(gSignalPipe[1], &byte, 1);
}

// The handlers are in place before anything else, so that a signal during
// start-up is kept in the pipe and acted on once the frame is there.
void CatchTerminationSignals() {
  if (gSignalPipe[0] < 0 && socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, gSignalPipe) != 0)
    return;
  struct sigaction action {};
  action.sa_handler = OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &action, nullptr);
}

void WatchTerminationSignals() {
  if (gSignalPipe[0] < 0 || gSignalNotifier) return;
  gSignalNotifier = new QSocketNotifier(gSignalPipe[0], QSocketNotifier::Read);
  QObject::connect(gSignalNotifier, &QSocketNotifier::activated, [] {
    char byte;
    [[maybe_unused]] ssize_t got = read(gSignalPipe[0], &byte, 1);
    if (MainFrame* frame = Frame()) frame->Destroy();
    // A dialog of the start-up (the greeting) runs its own loop; end it too.
    for (int guard = 0; guard < 16; ++guard) {
      QWidget* modal = QApplication::activeModalWidget();
      if (!modal) break;
      modal->close();
    }
    if (Shell().messageLoopRunning) QCoreApplication::exit(0);
  });
}

// The handlers stay: a signal during the releases only fills the pipe.
void StopWatchingSignals() {
  delete gSignalNotifier;
  gSignalNotifier = nullptr;
}

// DEFAULT.WND, read quietly before any window opens: each window then
// opens at its stored place and reads its view options from the layout.
// False when there is none or it could not be read.
bool LoadDefaultLayout() {
  ShellState& shell = Shell();
  shell.quiet = true;
  fs::path found = FindDefaultFile(DefaultDirectories(), kDefaultWindowLayout);
  bool read = !found.empty() && LoadFileQuietly(DefaultFileKind::WindowLayout, found.string());
  shell.quiet = false;
  return read;
}

// Step 19: the definitions (which install their patch lists), the built-in
// patch lists when no definitions were read, the drum
// kit. Each file is looked up in the configuration directory, then in the
// data directory; a missing one keeps the built-in defaults. False when
// memory ran out.
bool LoadDefaultFiles() {
  ShellState& shell = Shell();
  shell.quiet = true;
  shell.minimumBusyMs = kBusyTimeStartup;
  std::vector<fs::path> directories = DefaultDirectories();
  auto load = [&](DefaultFileKind kind, const char* name) {
    fs::path found = FindDefaultFile(directories, name);
    return !found.empty() && LoadFileQuietly(kind, found.string());
  };
  bool definitions = load(DefaultFileKind::Definitions, kDefaultDefinitions);
  if (AllocFailed()) return false;
  // The window layout was read before the windows opened (LoadDefaultLayout).
  if (!definitions) LoadDefaultPatchLists();
  if (AllocFailed()) return false;
  load(DefaultFileKind::DrumKit, kDefaultDrumKit);
  return !AllocFailed();
}

EditorsBar* gEditorsBar = nullptr;
MainFrame* gOwnFrame = nullptr;

}  // namespace

StartupResult StartApplication(const StartupOptions& options) {
  ShellState& shell = Shell();
  static ShellStyle* style = nullptr;
  if (!style) {
    style = new ShellStyle;
    QApplication::setStyle(style);
  }
  LoadStringResources();
  InstallMessageBoxSink();
  if (!AllocateFixedMemory()) {
    ShowMessage(msg::kInsufficientMemoryToRun, {}, MessageIcon::Error);
    return StartupResult::NoWindow;
  }
  ResetDescriptors();
  LoadControlBitmaps();
  LoadGlyphPictures();
  CreateBrushesAndPens();
  LoadCursorsAndIcons();
  ClearCommandRegistry();
  RegisterFrameCommands();
  RegisterViewsAndCommands();

  gOwnFrame = new MainFrame();
  MainFrame* frame = gOwnFrame;
  if (!frame->LoadMenus()) {
    delete frame;
    gOwnFrame = nullptr;
    return StartupResult::NoWindow;
  }
  if (!Resources().about.isNull()) frame->setWindowIcon(Resources().about);
  shell.userSettingsPath = (ConfigDirectory() / kUserSettingsFile).string();
  shell.userSettings = ReadUserSettings(shell.userSettingsPath);
  frame->PlaceOnScreen(shell.userSettings.frame);
  // The settings file, read after the defaults, brings the chosen display size.
  SetDisplaySize(kDefaultDisplaySize);
  BuildFonts(frame);
  // The client's size is known once the frame has laid itself out.
  frame->layout()->activate();
  QMdiArea* area = frame->Client();
  QSize client = area->geometry().size() - QSize(2 * area->frameWidth(), 2 * area->frameWidth());
  ComputeStartupLayout(ReadSystemMetrics(frame, client.width(), client.height()),
                       FontMetricsTable());
  bool layoutRead = LoadDefaultLayout();
  if (options.showFrame) frame->ShowPlaced(shell.userSettings.frame);
  OpenWindow(kTrackWindow);
  InitAllTracks(TheSong());

  ChildView* transport = OpenPlainWindow(kTransportWindow);
  ChildView* fastMenu = OpenPlainWindow(kFastMenuWindow);
  gEditorsBar = CreateEditorsBar();
  if (options.showFrame) {
    for (QWidget* plain : {static_cast<QWidget*>(transport), static_cast<QWidget*>(gEditorsBar)})
      if (plain) plain->show();
    // A plain child has no icon of its own: the fast menu's view draws its
    // minimized state. A layout read says how the user left it.
    const bool asIcon =
        !layoutRead || TheWindowLayout().Placement(LayoutWindow::FastMenu).minimised != 0;
    if (fastMenu) {
      if (asIcon) fastMenu->setWindowState(Qt::WindowMinimized);
      fastMenu->show();
    }
  }

  InitDrumKit(TheDrumKit());
  InitAllPatterns(TheSong());
  OpenSoundAndMidi();
  InitPatchListTable(ThePatchLists());

  if (options.handleSignals) WatchTerminationSignals();
  bool ok = LoadDefaultFiles();
  // The states (minimised, maximised, title bar, scroll) and the windows the
  // layout opens come after the devices and the definitions, as the layout
  // file is read after them; the places were used as the windows opened.
  if (ok && layoutRead) ApplyWindowLayout(TheWindowLayout());
  TheSong().undo.SetLevels(shell.userSettings.undoLevels);
  ChangeDisplaySize(shell.userSettings.displaySize);
  shell.minimumBusyMs = kBusyTimeInteractive;
  shell.quiet = false;
  CloseBusyWindow();
  frame->RefreshMenuGreying();
  return ok ? StartupResult::Ready : StartupResult::DefaultsFailed;
}

void ShowGreeting() {
  MainFrame* frame = Frame();
  if (!frame || frame->Destroyed()) return;
  CommandContext context = frame->CurrentContext();
  if (CommandEnabled(kCmdAbout, context)) RunCommand(kCmdAbout, context);
}

void LoadCommandLineFile(const std::string& argument) {
  if (argument.empty() || !Frame() || Frame()->Destroyed()) return;
  std::string path = AbsoluteCommandLinePath(argument);
  CommandLineKind kind = ClassifyCommandLineFile(path);
  if (kind == CommandLineKind::None) return;
  ShellState& shell = Shell();
  shell.quiet = true;
  LoadFileQuietly(kind == CommandLineKind::Song ? DefaultFileKind::Song : DefaultFileKind::MidiFile,
                  path);
  shell.quiet = false;
}

int RunMessageLoop() {
  MainFrame* frame = Frame();
  if (!frame || frame->Destroyed()) return 0;
  FocusTrackWindow();
  ShellState& shell = Shell();
  shell.messageLoopRunning = true;
  int code = QApplication::exec();
  shell.messageLoopRunning = false;
  return code;
}

void SaveDefaults() {
  ShellState& shell = Shell();
  shell.minimumBusyMs = kBusyTimeStartup;
  fs::path directory = ConfigDirectory();
  std::error_code error;
  fs::create_directories(directory, error);
  SaveFileQuietly(DefaultFileKind::Definitions, (directory / kDefaultDefinitions).string());
  SaveFileQuietly(DefaultFileKind::WindowLayout, (directory / kDefaultWindowLayout).string());
  // The frame's place has no field in the layout file: our own settings keep it.
  if (MainFrame* frame = Frame(); frame && !shell.userSettingsPath.empty()) {
    shell.userSettings.frame = frame->Place();
    SaveUserSettings();
  }
}

void ReleaseApplication() {
  ReleaseHelpWindow();
  CloseBusyWindow();
  CloseSoundAndMidi();
  StopWatchingSignals();
  delete gEditorsBar;
  gEditorsBar = nullptr;
  if (gOwnFrame) {
    // The editors are destroyed with the frame; their patterns stay as they are.
    Shell().closingEventEditors = true;
    delete gOwnFrame;
    gOwnFrame = nullptr;
    Shell().closingEventEditors = false;
  }
  ClearCommandRegistry();
  ClearViewFactories();
  ReleaseDrawingObjects();
  ReleaseResourceTables();
  ResetDescriptors();
  ShellState& shell = Shell();
  shell.trackWindowCount = 0;
  shell.painting = false;
  shell.quiet = false;
  shell.songFileName.clear();
  shell.midiFileName.clear();
  shell.drumKitFileName = kDefaultDrumKit;
  shell.userSettings = UserSettings{};
  shell.userSettingsPath.clear();
  ReleaseFixedMemory();
  RemoveMessageBoxSink();
  ReleaseStringResources();
}

}  // namespace tessera

extern "C" int DLL_ENTRY(int argc, char** argv) {
  using namespace tessera;
  CatchTerminationSignals();
  std::unique_ptr<QApplication> application;
  if (!QApplication::instance()) application = std::make_unique<QApplication>(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Tessera Pro"));
  std::string file;
  QStringList arguments = QApplication::arguments();
  if (arguments.size() > 1) file = arguments.at(1).toStdString();

  StartupOptions options;
  options.handleSignals = true;
  StartupResult started = StartApplication(options);
  int code = 0;
  if (started == StartupResult::Ready) {
    if (options.greeting) ShowGreeting();
    LoadCommandLineFile(file);
    code = RunMessageLoop();
    SaveDefaults();
  }
  ReleaseApplication();
  return code;
}

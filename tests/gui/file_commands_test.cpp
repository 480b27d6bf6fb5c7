/*
 * Drives the File commands through the real frame, with the file dialog replaced by a runner that
 * answers from a queue. A test writes files into a temporary directory, queues a choice,
 * dispatches a command, and then reads the song, the window titles, the kept paths and the disk.
 * Message boxes are modal, so the watch that presses their button is set before the command that
 * raises them. Later tests cover window layouts and default files across restarts, and the last
 * one runs the built program as a separate process.
 */
#include "shell/file_commands.h"

#include <QFile>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "gui/gui_fixture.h"
#include "model/message_ids.h"
#include "model/patterns.h"
#include "model/tracks.h"
#include "shell/child_window.h"
#include "shell/dll_entry.h"
#include "shell/shell_state.h"
#include "support/event_bytes.h"

namespace tessera {
namespace {

namespace fs = std::filesystem;

// A format 0 file of one note.
const std::vector<uint8_t> kSmallMidiFile = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 0x60,
                                             'M', 'T', 'r', 'k', 0, 0, 0, 12, 0, 0x90, 0x3C, 0x64,
                                             0x60, 0x80, 0x3C, 0, 0, 0xFF, 0x2F, 0};

// Adds a pattern of one note, 96 ticks long, to the running song and returns its number, or -1
// when none was made. NewPattern is not given a track, so the record track is set first, and it
// stays changed afterwards.
int16_t AddPattern(int16_t track) {
  Song& song = TheSong();
  SetRecordTrack(song, track);
  test::Bytes events = test::Cat({test::NoteEvent(0, 0x90, 60), test::End(96)});
  int16_t created = -1;
  uint8_t* block = NewPattern(song, uint32_t(events.size()), 0, 96, false, &created);
  if (block) std::copy(events.begin(), events.end(), block);
  return created;
}

// Reads in binary, so line ends and zero bytes arrive unchanged. A file that cannot be opened
// gives an empty string.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// What a message box showed, copied out because the box may be gone by the time the test looks.
// While `seen` is false the other fields mean nothing.
struct SeenBox {
  bool seen = false;
  QString caption, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons buttons;
};

// Call this before the command that raises the box: the command does not return until the box is
// answered. The result is shared with the watch and filled in later, so read it only after the
// command. `press` must be a button the box offers.
std::shared_ptr<SeenBox> PressOnNextBox(QMessageBox::StandardButton press) {
  auto seen = std::make_shared<SeenBox>();
  test::OnNextModal([seen, press](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    if (!box) return;
    *seen = {true, box->windowTitle(), box->text(), box->icon(), box->standardButtons()};
    // The click ends the box, so its texts and buttons are copied first.
    box->button(press)->click();
  });
  return seen;
}

// Gives each test an empty directory and a scripted file dialog. `choices` holds the answers still
// to be given, first in first out, and `requests` records what the program asked for.
class FileCommandsGuiTest : public test::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    // Set after the base start-up, which leaves a minimum of 500 ms; with 0 a busy window closes
    // without waiting.
    Shell().minimumBusyMs = 0;
    ASSERT_TRUE(files_.isValid());
    dir = fs::path(files_.path().toStdString());
    // Each request is recorded before it is answered. An empty queue answers with no choice, as a
    // cancelled dialog does, so a test that queues nothing loads and saves nothing.
    SetFileDialogRunner([this](const FileDialogRequest& request) -> std::optional<FileDialogChoice> {
      requests.push_back(request);
      if (choices.empty()) return std::nullopt;
      FileDialogChoice next = choices.front();
      choices.pop_front();
      return next;
    });
  }
  // The runner captures this fixture and the position hook may capture a test's locals, so both
  // are dropped before the application is torn down.
  void TearDown() override {
    SetFileDialogRunner({});
    Shell().setSongPosition = nullptr;
    ShellTest::TearDown();
  }
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    fs::create_directories((dir / name).parent_path());
    // The stream is a temporary that closes at the end of the statement, so the bytes are on disk
    // before the path is returned.
    std::ofstream(dir / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return (dir / name).string();
  }
  // Builds a song of its own with the given number of one-note patterns on track 0 and saves it;
  // the running song is not touched. An existing file of that name is replaced, which lets a test
  // put a file back to a known state.
  std::string WriteSong(const std::string& name, int patterns) {
    fs::create_directories((dir / name).parent_path());
    auto song = MakeSong();
    SetRecordTrack(*song, 0);
    for (int i = 0; i < patterns; ++i) {
      test::Bytes events = test::Cat({test::NoteEvent(0, 0x90, 60), test::End(96)});
      uint8_t* block = NewPattern(*song, uint32_t(events.size()), 0, 96, false);
      std::copy(events.begin(), events.end(), block);
    }
    EXPECT_TRUE(SaveSongFile(*song, (dir / name).string(), {}));
    return (dir / name).string();
  }
  // Queues the answer for a later dialog; it must come before the command that asks.
  void Choose(const std::string& path, int16_t type, bool exists = false) {
    choices.push_back({path, type, exists});
  }
  std::string TrackTitle() { return OpenView(kTrackWindow)->windowTitle().toStdString(); }

  // Owns the directory and deletes it with its contents when the fixture goes.
  QTemporaryDir files_;
  fs::path dir;
  std::deque<FileDialogChoice> choices;
  std::vector<FileDialogRequest> requests;
};

// No choice is queued, so each dialog counts as cancelled and the song stays as it was for the
// next command. Save Song asks here, but not in the kept-path test below, where a loaded file has
// already given the song a path.
TEST_F(FileCommandsGuiTest, EveryFileCommandIsEnabledAndRunsItsDialog) {
  const std::pair<int, DialogMode> cases[] = {
      {kCmdOpen, DialogMode::Open},          {kCmdSaveSong, DialogMode::Save},
      {kCmdSave, DialogMode::Save},          {kCmdSaveAs, DialogMode::Save},
      {kCmdMergeSong, DialogMode::MergeSong}, {kCmdMergeMidi, DialogMode::MergeMidi},
      {kCmdDeleteFile, DialogMode::Delete},
  };
  for (auto [command, mode] : cases) {
    EXPECT_TRUE(frame().MenuAction(command)->isEnabled()) << command;
    // Cleared on each pass, so the count of one belongs to this command alone.
    requests.clear();
    frame().DispatchCommand(command);
    ASSERT_EQ(requests.size(), 1u) << command;
    EXPECT_EQ(requests[0].mode, mode) << command;
  }
  EXPECT_TRUE(frame().MenuAction(kCmdNew)->isEnabled());
}

TEST_F(FileCommandsGuiTest, TitlesShowTheFileNameAndTheSessionKeepsThePath) {
  std::string path = WriteSong("songs/SONG.SNG", 2);
  Choose(path, kSongType);
  frame().DispatchCommand(kCmdOpen);
  EXPECT_EQ(TrackTitle(), "Track - SONG.SNG");
  EXPECT_EQ(TheFileSession().names.song, path);
  EXPECT_EQ(CountUsedPatterns(TheSong()), 2);

  std::string midi = Write("midi/TUNE.MID", kSmallMidiFile);
  Choose(midi, kMidiType);
  frame().DispatchCommand(kCmdOpen);
  // Loading a MIDI file names the song after it: same directory and base name, with the extension
  // SNG. The MIDI name is kept separately.
  EXPECT_EQ(TrackTitle(), "Track - TUNE.SNG");
  EXPECT_EQ(Shell().midiFileName, "TUNE.MID");
  EXPECT_EQ(TheFileSession().names.song, (dir / "midi" / "TUNE.SNG").string());

  frame().DispatchCommand(kCmdNew);
  EXPECT_EQ(TrackTitle(), "Track - (Untitled)");
  EXPECT_EQ(CountUsedPatterns(TheSong()), 0);
  EXPECT_EQ(Shell().midiFileName, "");
}

TEST_F(FileCommandsGuiTest, TheSaveChangesBoxAnswersYesNoOrCancel) {
  std::string current = WriteSong("SONG.SNG", 1);
  std::string next = WriteSong("NEXT.SNG", 3);
  // Each row gives the button, the patterns left afterwards and whether the old file was written.
  // Yes and No go on to NEXT.SNG with its 3 patterns; Cancel keeps the loaded pattern plus the
  // added one, which makes 2.
  const std::tuple<QMessageBox::StandardButton, int, bool> cases[] = {
      {QMessageBox::Yes, 3, true},
      {QMessageBox::No, 3, false},
      {QMessageBox::Cancel, 2, false},
  };
  for (auto [press, patterns, saved] : cases) {
    SCOPED_TRACE(int(press));
    // Written afresh on each pass, because the Yes case saves the added pattern into this file and
    // the next pass expects one pattern again.
    WriteSong("SONG.SNG", 1);
    Choose(current, kSongType);
    frame().DispatchCommand(kCmdOpen);
    ASSERT_EQ(CountUsedPatterns(TheSong()), 1);
    AddPattern(1);
    // The change counter is set by hand so that the next Open finds an unsaved song and asks.
    TheSong().selection.modifiedCount = 1;
    // The file is dated a day back, so a save shows as a changed time even where the file system's
    // clock is coarse.
    fs::file_time_type old = fs::last_write_time(current) - std::chrono::hours(24);
    fs::last_write_time(current, old);

    std::shared_ptr<SeenBox> box = PressOnNextBox(press);
    Choose(next, kSongType);
    frame().DispatchCommand(kCmdOpen);
    ASSERT_TRUE(box->seen);
    EXPECT_EQ(box->text.toStdString(), "SONG.SNG has changed. Do you want to save it?");
    EXPECT_EQ(box->caption.toStdString(), "Tessera Pro");
    EXPECT_EQ(box->icon, QMessageBox::Question);
    EXPECT_EQ(box->buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    EXPECT_EQ(CountUsedPatterns(TheSong()), patterns);
    EXPECT_EQ(fs::last_write_time(current) != old, saved);
    EXPECT_EQ(TrackTitle(), press == QMessageBox::Cancel ? "Track - SONG.SNG" : "Track - NEXT.SNG");
  }
}

TEST_F(FileCommandsGuiTest, SaveSongWritesToTheKeptPathNotWhereTheDialogWasLast) {
  std::string midi = Write("midi/TUNE.MID", kSmallMidiFile);
  Choose(midi, kMidiType);
  frame().DispatchCommand(kCmdOpen);
  fs::create_directories(dir / "elsewhere");
  // The dialog's directory is moved away from the song's, so a save that used it would land in
  // "elsewhere", which must stay empty.
  DialogDirectory() = (dir / "elsewhere").string();
  // Drops the request made by Open, so an empty list below proves that Save Song asked nothing.
  requests.clear();
  TheSong().selection.modifiedCount = 1;
  frame().DispatchCommand(kCmdSaveSong);
  EXPECT_TRUE(requests.empty());
  EXPECT_EQ(ReadText(dir / "midi" / "TUNE.SNG").substr(0, 4), "song");
  EXPECT_TRUE(fs::is_empty(dir / "elsewhere"));
  EXPECT_EQ(TheSong().selection.modifiedCount, 0);
  EXPECT_EQ(TrackTitle(), "Track - TUNE.SNG");
}

TEST_F(FileCommandsGuiTest, AFailedSaveKeepsTheOldFileAndSaysSo) {
  std::string path = Write("SONG.SNG", {'o', 'l', 'd'});
  // With a path already kept, Save Song writes without asking for a name.
  TheFileSession().names.song = path;
  AddPattern(0);
  std::shared_ptr<SeenBox> box = PressOnNextBox(QMessageBox::Ok);
  rlimit limit{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
  rlimit small = limit;
  // Only the soft limit is lowered, since a process may raise that again up to the hard limit.
  // Writing a file past 512 bytes now fails.
  small.rlim_cur = 512;
  // Exceeding the limit also raises SIGXFSZ, whose default action ends the process; ignored, the
  // write returns an error instead.
  auto previous = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  frame().DispatchCommand(kCmdSaveSong);
  // Limit and signal handler are put back before the checks, because a failing ASSERT leaves the
  // test at once and later tests share this process.
  setrlimit(RLIMIT_FSIZE, &limit);
  signal(SIGXFSZ, previous);
  ASSERT_TRUE(box->seen);
  EXPECT_EQ(box->text.toStdString(), "Cannot Write file SONG.SNG to disk");
  EXPECT_EQ(box->icon, QMessageBox::Warning);
  EXPECT_EQ(ReadText(path), "old");
}

TEST_F(FileCommandsGuiTest, QuietLoadsShowNothingAndLoudOnesSayWhy) {
  auto box = std::make_shared<SeenBox>();
  // Closes whatever modal appears, so a box shown by mistake fails the check below instead of
  // blocking the test.
  test::OnNextModal([box](QWidget* modal) {
    box->seen = true;
    modal->close();
  });
  Shell().quiet = true;
  EXPECT_FALSE(LoadFileOfTypeQuietly(kSongType, (dir / "missing.SNG").string()));
  EXPECT_EQ(AskSaveChangesBox("SONG.SNG"), SaveChangesAnswer::Cancel);
  Shell().quiet = false;
  EXPECT_FALSE(box->seen);
  // The first watch never fired. Left in place, it could take the box meant for the next one.
  test::CancelModalWatches();

  box = PressOnNextBox(QMessageBox::Ok);
  EXPECT_FALSE(LoadFileOfTypeQuietly(kSongType, (dir / "missing.SNG").string()));
  ASSERT_TRUE(box->seen);
  EXPECT_EQ(box->text.toStdString(), "Cannot open file missing.SNG");
}

TEST_F(FileCommandsGuiTest, AnOpenEditorIsClosedAndThePositionResetBeforeALoadShows) {
  RegisterViewFactory(kPianoRollWindow, [] { return new ChildView(kPianoRollWindow); });
  int16_t pattern = AddPattern(0);
  SelectPattern(TheSong(), pattern);
  ASSERT_EQ(OpenWindow(kPianoRollWindow), OpenResult::Opened);
  ASSERT_EQ(TheSong().selection.openPattern, pattern);
  // Adding the pattern may have counted as a change; with the counter at 0, Open has no reason to
  // ask about saving, and no watch is set to answer it.
  TheSong().selection.modifiedCount = 0;
  std::vector<int32_t> positions;
  Shell().setSongPosition = [&](int32_t position) { positions.push_back(position); };

  Choose(WriteSong("SONG.SNG", 2), kSongType);
  frame().DispatchCommand(kCmdOpen);
  // Lets closing work that was posted to the event queue finish before the windows are checked.
  test::ProcessQueuedEvents();
  EXPECT_EQ(TheSong().selection.openPattern, -1);
  EXPECT_EQ(OpenView(kPianoRollWindow), nullptr);
  EXPECT_EQ(CountUsedPatterns(TheSong()), 2);
  // Exactly one reset, to position 0.
  EXPECT_EQ(positions, (std::vector<int32_t>{0}));
}

TEST_F(FileCommandsGuiTest, RelativeCommandLineNamesResolveWhereTheyWereGiven) {
  Write("sub/Tune.Mid", kSmallMidiFile);
  fs::path before = fs::current_path();
  fs::current_path(dir);
  LoadCommandLineFile("sub/Tune.Mid");
  fs::path after = fs::current_path();
  // The working directory belongs to the whole process, so it is restored before any check. The
  // copy in `after` shows that the load did not change it.
  fs::current_path(before);
  EXPECT_EQ(after, dir);
  EXPECT_EQ(TheFileSession().names.midi, (dir / "sub" / "Tune.Mid").string());
  EXPECT_EQ(TheFileSession().names.song, (dir / "sub" / "Tune.SNG").string());
  EXPECT_EQ(TrackTitle(), "Track - Tune.SNG");
  EXPECT_FALSE(Shell().quiet);
}

TEST_F(FileCommandsGuiTest, TheLayoutCarriesPlacesTitleBarsAndOpenWindows) {
  RegisterViewFactory(kMixerWindow, [] { return new ChildView(kMixerWindow); });
  QMdiSubWindow* track = OpenView(kTrackWindow)->SubWindow();
  track->setGeometry(10, 120, 400, 200);
  WindowLayout layout;
  GatherWindowLayout(layout);
  const WindowPlacement& stored = layout.Placement(LayoutWindow::Track);
  EXPECT_EQ((std::array<int, 4>{stored.left, stored.top, stored.width, stored.height}),
            (std::array<int, 4>{10, 120, 400, 200}));
  EXPECT_EQ(stored.open, 1);
  EXPECT_EQ(stored.titleBar, 1);
  EXPECT_EQ(layout.Placement(LayoutWindow::Mixer).open, 0);
  EXPECT_EQ(layout.Placement(LayoutWindow::Transport).open, Descriptor(kTransportWindow).open);

  // The window is moved after the layout was gathered, so it can only be back at (10, 120) if
  // applying the layout put it there.
  track->setGeometry(0, 100, 300, 150);
  layout.Placement(LayoutWindow::Track).titleBar = 0;
  // The first four values are left, top, width and height. Apart from their places the two rows
  // differ only in the eighth value: the mixer's 1 opens its window, the piano roll's 0 leaves it
  // closed.
  layout.Placement(LayoutWindow::Mixer) = {30, 140, 200, 160, 0, 0, 1, 1, 0, 0};
  layout.Placement(LayoutWindow::PianoRoll) = {50, 60, 250, 170, 0, 0, 1, 0, 0, 0};
  ApplyWindowLayout(layout);
  EXPECT_EQ(track->pos(), QPoint(10, 120));
  EXPECT_TRUE(track->windowFlags().testFlag(Qt::FramelessWindowHint));
  ASSERT_NE(OpenView(kMixerWindow), nullptr);
  EXPECT_EQ(OpenView(kMixerWindow)->SubWindow()->geometry(), QRect(30, 140, 200, 160));
  // A closed window keeps its place for its next opening.
  EXPECT_EQ(OpenView(kPianoRollWindow), nullptr);
  EXPECT_EQ(DescriptorRect(kPianoRollWindow), (Rect16{50, 60, 250, 170}));
}

TEST_F(FileCommandsGuiTest, DefaultsWrittenAtExitAreReadAtTheNextStart) {
  fs::path config = fs::path(config_.path().toStdString()) / "tessera-pro";
  ASSERT_FALSE(fs::exists(config / "DEFAULT.DEF"));
  // Ends the running application and starts another in the same process, so the next start has
  // only the files on disk to read from.
  auto restart = [] {
    ReleaseApplication();
    StartupOptions options;
    options.greeting = false;
    return StartApplication(options);
  };
  // Of the built-in patch list names only GM.PLS is there, in another case.
  fs::create_directories(config);
  std::ofstream(config / "gm.pls", std::ios::binary) << "patc\r\nGeneral MIDI\r\nGM\r\nPiano\r\n";
  // This start lets the program find the patch list just written, before the defaults are saved.
  ASSERT_EQ(restart(), StartupResult::Ready);
  TheSong().settings.timebase = 96;
  OpenView(kTrackWindow)->SubWindow()->setGeometry(20, 130, 500, 220);
  SaveDefaults();
  EXPECT_EQ(fs::file_size(config / "DEFAULT.DEF"), 1895u);
  EXPECT_EQ(fs::file_size(config / "DEFAULT.WND"), 800u);
  std::string definitions = ReadText(config / "DEFAULT.DEF");
  // The name is stored in capitals although the file on disk is gm.pls. Entries are 13 bytes
  // apart, so the next starts at 1431 + 13 = 1444 and is all zeros because its file was not found.
  EXPECT_EQ(definitions.substr(1431, 7), std::string("GM.PLS\0", 7));
  EXPECT_EQ(definitions.substr(1444, 13), std::string(13, '\0'));

  ASSERT_EQ(restart(), StartupResult::Ready);
  EXPECT_EQ(TheSong().settings.timebase, 96);
  EXPECT_EQ(OpenView(kTrackWindow)->SubWindow()->pos(), QPoint(20, 130));
  EXPECT_EQ(TheFileSession().names.definitions, (config / "DEFAULT.DEF").string());
  EXPECT_EQ(TheFileSession().names.layout, (config / "DEFAULT.WND").string());
}

// The real program, started without any default files and ended as Quit does.
TEST(FileCommandsSystemTest, WithoutDefaultFilesTheProgramWritesBothAtExit) {
  QTemporaryDir runtime, config;
  ASSERT_TRUE(runtime.isValid() && config.isValid());
  QProcess program;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // Runtime and configuration directories are temporary, so the program sees no defaults of the
  // user's and writes none there; the offscreen platform needs no display.
  env.insert("XDG_RUNTIME_DIR", runtime.path());
  env.insert("XDG_CONFIG_HOME", config.path());
  env.insert("QT_QPA_PLATFORM", "offscreen");
  program.setProcessEnvironment(env);
  program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  program.start(QStringLiteral(TESSERA2_PATH), {});
  ASSERT_TRUE(program.waitForStarted(5000));
  // Ready once it catches SIGTERM: the signal then ends it as Quit does.
  auto catchesTerm = [&program] {
    // SigCgt is a hexadecimal mask of the caught signals, with signal n at bit n - 1. SIGTERM is
    // 15 on Linux, so bit 14 (0x4000) is tested.
    QFile status(QStringLiteral("/proc/%1/status").arg(program.processId()));
    if (!status.open(QIODevice::ReadOnly)) return false;
    for (const QByteArray& line : status.readAll().split('\n'))
      if (line.startsWith("SigCgt:")) return ((line.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGTERM - 1)) & 1) != 0;
    return false;
  };
  // Polls up to 500 times with 20 ms between, about 10 seconds, and stops early if the program has
  // ended.
  for (int i = 0; i < 500 && !catchesTerm() && program.state() == QProcess::Running; ++i) QThread::msleep(20);
  // The loop also ends on a timeout or an exit, so the state is checked again. A SIGTERM sent
  // before the handler is in place would kill the program before it could write its files.
  ASSERT_TRUE(catchesTerm());
  program.terminate();
  ASSERT_TRUE(program.waitForFinished(20000));
  EXPECT_EQ(program.exitCode(), 0);
  fs::path written = fs::path(config.path().toStdString()) / "tessera-pro";
  ASSERT_TRUE(fs::exists(written / "DEFAULT.DEF"));
  ASSERT_TRUE(fs::exists(written / "DEFAULT.WND"));
  EXPECT_EQ(ReadText(written / "DEFAULT.DEF").substr(0, 4), "defi");
  EXPECT_EQ(ReadText(written / "DEFAULT.WND").substr(0, 4), "wind");
  EXPECT_EQ(fs::file_size(written / "DEFAULT.DEF"), 1895u);
  EXPECT_EQ(fs::file_size(written / "DEFAULT.WND"), 800u);
}

}  // namespace
}  // namespace tessera

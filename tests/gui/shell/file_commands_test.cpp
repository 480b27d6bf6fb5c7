/*
 * Runs the file commands through the frame as a user would, with real files in a temporary folder
 * and scripted answers to the dialogs. A command runs its dialogs before DispatchCommand returns,
 * so a test first queues its file choices and arms the watch for a message box, then dispatches.
 * Afterwards it checks the song, the window title, the session's file names and the files on disk.
 * The fixture's runner replaces the file dialog for the length of each test.
 */
#include "shell/file_commands.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QFile>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/play_state.h"
#include "files/file_io.h"
#include "frame/child_view.h"
#include "frame/display_size.h"
#include "frame/drawing_objects.h"
#include "frame/engine_link.h"
#include "frame/frame_services.h"
#include "frame/shell_state.h"
#include "gui/gui_fixture.h"
#include "model/message_ids.h"
#include "model/patterns.h"
#include "model/tracks.h"
#include "shell/dll_entry.h"
#include "shell/window_manager.h"
#include "support/event_bytes.h"
#include "views/track_window.h"

namespace tessera {
namespace {

namespace fs = std::filesystem;

// A format 0 file of one note.
const std::vector<uint8_t> kSmallMidiFile = {
    'M', 'T', 'h', 'd', 0,  0, 0,    6,    0,    0,    0,    1,    0, 0x60, 'M',  'T',  'r',
    'k', 0,   0,   0,   12, 0, 0x90, 0x3C, 0x64, 0x60, 0x80, 0x3C, 0, 0,    0xFF, 0x2F, 0};

// Puts a one-note pattern of length 96 on the given track of the program's own song. The result
// stays -1 when NewPattern sets no index, and a null block is not written to.
int16_t AddPattern(int16_t track) {
  Song& song = TheSong();
  SetRecordTrack(song, track);
  test::Bytes events = test::Cat({test::NoteEvent(0, 0x90, 60), test::End(96)});
  int16_t created = -1;
  uint8_t* block = NewPattern(song, uint32_t(events.size()), 0, 96, false, &created);
  if (block) std::copy(events.begin(), events.end(), block);
  return created;
}

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// What a message box showed, copied while it was up so that it can be checked after the command
// has returned.
struct SeenBox {
  bool seen = false;
  QString caption, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons buttons;
};

// Has to be called before the command that shows the box. The record is shared by the caller and
// the watch, so it stays valid whichever of them ends first. A modal widget that is not a message
// box is left alone and seen stays false.
std::shared_ptr<SeenBox> PressOnNextBox(QMessageBox::StandardButton press) {
  auto seen = std::make_shared<SeenBox>();
  test::OnNextModal([seen, press](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    if (!box) return;
    *seen = {true, box->windowTitle(), box->text(), box->icon(), box->standardButtons()};
    // The click comes last because it closes the box that the values above are read from.
    box->button(press)->click();
  });
  return seen;
}

class FileCommandsGuiTest : public test::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    Shell().minimumBusyMs = 0;
    ASSERT_TRUE(files_.isValid());
    dir = fs::path(files_.path().toStdString());
    // Every request is recorded, then answered with the oldest queued choice. With an empty queue
    // the answer is no choice at all, so a test that queues nothing can still see which dialog was
    // asked for.
    SetFileDialogRunner(
        [this](const FileDialogRequest& request) -> std::optional<FileDialogChoice> {
          requests.push_back(request);
          if (choices.empty()) return std::nullopt;
          FileDialogChoice next = choices.front();
          choices.pop_front();
          return next;
        });
  }
  void TearDown() override {
    // The runner captures this fixture, so it is taken out before the fixture goes away.
    SetFileDialogRunner({});
    ShellTest::TearDown();
  }
  // The name may hold subfolders, which are made first. The result is the full path, ready for
  // Choose.
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    fs::create_directories((dir / name).parent_path());
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // its path is returned.
    std::ofstream(dir / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return (dir / name).string();
  }
  // Saves a separate song and leaves the program's own one untouched. The tests recognise a loaded
  // file by its number of patterns, so files to be told apart get different counts.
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
  // Adds to the end of the queue; several choices are used in the order they were added.
  void Choose(const std::string& path, int16_t type, bool exists = false) {
    choices.push_back({path, type, exists});
  }
  std::string TrackTitle() { return OpenView(kTrackWindow)->windowTitle().toStdString(); }

  QTemporaryDir files_;
  fs::path dir;
  std::deque<FileDialogChoice> choices;
  std::vector<FileDialogRequest> requests;
};

// No choices are queued, so each dialog is asked for and nothing is loaded, written or deleted.
// Save Song asks too, as the song has no file name yet.
TEST_F(FileCommandsGuiTest, EveryFileCommandIsEnabledAndRunsItsDialog) {
  const std::pair<int, DialogMode> cases[] = {
      {kCmdOpen, DialogMode::Open},           {kCmdSaveSong, DialogMode::Save},
      {kCmdSave, DialogMode::Save},           {kCmdSaveAs, DialogMode::Save},
      {kCmdMergeSong, DialogMode::MergeSong}, {kCmdMergeMidi, DialogMode::MergeMidi},
      {kCmdDeleteFile, DialogMode::Delete},
  };
  for (auto [command, mode] : cases) {
    EXPECT_TRUE(frame().MenuAction(command)->isEnabled()) << command;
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
  // A MIDI file gives the song a name of its own in the same folder: TUNE.MID becomes TUNE.SNG,
  // while the MIDI name is kept beside it.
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
  // Button, patterns afterwards, and whether SONG.SNG was written. The changed song has 1 + 1 = 2
  // patterns and NEXT.SNG has 3, so 3 means the new file was loaded and 2 that the old song
  // stayed.
  const std::tuple<QMessageBox::StandardButton, int, bool> cases[] = {
      {QMessageBox::Yes, 3, true},
      {QMessageBox::No, 3, false},
      {QMessageBox::Cancel, 2, false},
  };
  for (auto [press, patterns, saved] : cases) {
    SCOPED_TRACE(int(press));
    // The Yes round saves two patterns into this file, so each round puts the one-pattern version
    // back.
    WriteSong("SONG.SNG", 1);
    Choose(current, kSongType);
    frame().DispatchCommand(kCmdOpen);
    ASSERT_EQ(CountUsedPatterns(TheSong()), 1);
    AddPattern(1);
    TheSong().selection.modifiedCount = 1;
    // Moving the time back a day makes a new write show even where file times are coarse.
    fs::file_time_type old = fs::last_write_time(current) - std::chrono::hours(24);
    fs::last_write_time(current, old);

    // Armed only now, after the first open, so that it meets the question and nothing earlier.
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
  // The dialog's folder is moved away from the song's; a save that followed it would leave a file
  // in elsewhere.
  DialogDirectory() = (dir / "elsewhere").string();
  requests.clear();
  TheSong().selection.modifiedCount = 1;
  frame().DispatchCommand(kCmdSaveSong);
  // Loading the MIDI file already gave the song a path, so Save Song needs no dialog here.
  EXPECT_TRUE(requests.empty());
  EXPECT_EQ(ReadText(dir / "midi" / "TUNE.SNG").substr(0, 4), "song");
  EXPECT_TRUE(fs::is_empty(dir / "elsewhere"));
  EXPECT_EQ(TheSong().selection.modifiedCount, 0);
  EXPECT_EQ(TrackTitle(), "Track - TUNE.SNG");
}

TEST_F(FileCommandsGuiTest, AFailedSaveKeepsTheOldFileAndSaysSo) {
  std::string path = Write("SONG.SNG", {'o', 'l', 'd'});
  TheFileSession().names.song = path;
  AddPattern(0);
  std::shared_ptr<SeenBox> box = PressOnNextBox(QMessageBox::Ok);
  rlimit limit{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
  rlimit small = limit;
  // Only the soft limit is lowered, as a process may raise that again up to the hard one. Writing
  // a file past 512 bytes now fails.
  small.rlim_cur = 512;
  // Going over the limit raises SIGXFSZ, which would end the test program by default. Ignored, it
  // lets the write return an error instead.
  auto previous = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  frame().DispatchCommand(kCmdSaveSong);
  // Limit and signal are put back before any check, so a failed one cannot leave them changed for
  // later tests.
  setrlimit(RLIMIT_FSIZE, &limit);
  signal(SIGXFSZ, previous);
  ASSERT_TRUE(box->seen);
  EXPECT_EQ(box->text.toStdString(), "Cannot Write file SONG.SNG to disk");
  EXPECT_EQ(box->icon, QMessageBox::Warning);
  // The old bytes must survive, so the failed write may not have truncated the file first.
  EXPECT_EQ(ReadText(path), "old");
}

TEST_F(FileCommandsGuiTest, ADefinitionsFileNoLongerCarriesTheDisplaySize) {
  // Saved at 150 % and loaded at 100 %: the size stays where it is and the
  // file's reserved header words are zero, as in every older file.
  const std::string path = (dir / "BIG.DEF").string();
  ApplyDisplaySize(150);
  ASSERT_EQ(DisplaySize(), 150);
  ASSERT_TRUE(SaveFileOfTypeQuietly(kDefinitionsType, path));
  std::vector<uint8_t> image;
  ASSERT_EQ(ReadWholeFile(path, image), FileResult::Ok);
  ASSERT_GE(image.size(), 32u);
  for (size_t i = 6; i < 32; ++i) EXPECT_EQ(image[i], 0) << i;
  // Back to the default before loading, so a load that applied the saved 150 would be noticed.
  ApplyDisplaySize(kDefaultDisplaySize);
  ASSERT_TRUE(LoadFileOfTypeQuietly(kDefinitionsType, path));
  EXPECT_EQ(DisplaySize(), kDefaultDisplaySize);
}

TEST_F(FileCommandsGuiTest, QuietLoadsShowNothingAndLoudOnesSayWhy) {
  auto box = std::make_shared<SeenBox>();
  // This watch only notes that something appeared and closes it; in the quiet half it must not
  // fire.
  test::OnNextModal([box](QWidget* modal) {
    box->seen = true;
    modal->close();
  });
  Shell().quiet = true;
  EXPECT_FALSE(LoadFileOfTypeQuietly(kSongType, (dir / "missing.SNG").string()));
  // With no one to ask, the question answers itself with Cancel, the choice that loses nothing.
  EXPECT_EQ(AskSaveChangesBox("SONG.SNG"), SaveChangesAnswer::Cancel);
  Shell().quiet = false;
  EXPECT_FALSE(box->seen);
  // The unused watch is removed, or it would take the box meant for the next one.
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
  // Counts the song as unchanged, so the load does not stop to ask about saving.
  TheSong().selection.modifiedCount = 0;
  ASSERT_NE(TheEngine(), nullptr);
  // Any place but the start will do; it makes the reset to position 0 and bar 1 visible.
  TheEngine()->pos.songPosition = 768;

  Choose(WriteSong("SONG.SNG", 2), kSongType);
  frame().DispatchCommand(kCmdOpen);
  test::ProcessQueuedEvents();
  EXPECT_EQ(TheSong().selection.openPattern, -1);
  EXPECT_EQ(OpenView(kPianoRollWindow), nullptr);
  EXPECT_EQ(CountUsedPatterns(TheSong()), 2);
  EXPECT_EQ(TheEngine()->pos.songPosition, 0);
  EXPECT_EQ(TheEngine()->pos.bar, 1);
}

TEST_F(FileCommandsGuiTest, RelativeCommandLineNamesResolveWhereTheyWereGiven) {
  Write("sub/Tune.Mid", kSmallMidiFile);
  fs::path before = fs::current_path();
  // The working folder belongs to the whole process, so it is read into after and put back before
  // the first check.
  fs::current_path(dir);
  LoadCommandLineFile("sub/Tune.Mid");
  fs::path after = fs::current_path();
  fs::current_path(before);
  EXPECT_EQ(after, dir);
  EXPECT_EQ(TheFileSession().names.midi, (dir / "sub" / "Tune.Mid").string());
  EXPECT_EQ(TheFileSession().names.song, (dir / "sub" / "Tune.SNG").string());
  EXPECT_EQ(TrackTitle(), "Track - Tune.SNG");
  EXPECT_FALSE(Shell().quiet);
}

TEST_F(FileCommandsGuiTest, TheDefaultFilesReadAtStartAreTheCurrentNamesWithTheirPaths) {
  fs::path config = fs::path(config_.path().toStdString()) / "tessera-pro";
  // Writes the default files, then ends and restarts the program, so that the names come from a
  // real read at start.
  SaveDefaults();
  ReleaseApplication();
  StartupOptions options;
  options.greeting = false;
  ASSERT_EQ(StartApplication(options), StartupResult::Ready);
  EXPECT_EQ(TheFileSession().names.definitions, (config / "DEFAULT.DEF").string());
  EXPECT_EQ(TheFileSession().names.layout, (config / "DEFAULT.WND").string());
  // Save... of the definitions starts from that file.
  TheFileSession().currentType = kDefinitionsType;
  frame().DispatchCommand(kCmdSave);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].preset, (config / "DEFAULT.DEF").string());
  EXPECT_EQ(requests[0].type, kDefinitionsType);
}

}  // namespace
}  // namespace tessera

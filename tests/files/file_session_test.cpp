/*
 * Runs the file commands for opening, saving, merging, clearing and deleting against real files,
 * with the user and the windows replaced by hooks. A test queues dialog choices and answers, calls
 * a command, and then checks the song, the files, the session's current names, the messages and
 * the order of the hook calls. The session, the queues and the records last for a whole test, so
 * later steps build on the type, names and change count that earlier ones left. Tests clear a
 * record or set the count again where they need a fresh start.
 */
#include "files/file_session.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "files/drumkit_file.h"
#include "files/patchlist_file.h"
#include "files/pattern_file.h"
#include "model/definitions.h"
#include "model/message_ids.h"
#include "model/pattern_memory.h"
#include "model/patterns.h"
#include "model/tracks.h"
#include "support/test_support.h"

namespace tessera {
namespace {

namespace fs = std::filesystem;

// The byte at index 4 is the key, 60 here; the test of writing back an open pattern changes it to
// 61 and looks for it at the same index.
const std::vector<uint8_t> kNoteEvents = {0, 0, 0, 0x90, 60, 100, 0, 96, 0, 0, 192, 0xFC};

// A format 0 file of one note.
const std::vector<uint8_t> kSmallMidiFile = {
    'M', 'T', 'h', 'd', 0,  0, 0,    6,    0,    0,    0,    1,    0, 0x60, 'M',  'T',  'r',
    'k', 0,   0,   0,   12, 0, 0x90, 0x3C, 0x64, 0x60, 0x80, 0x3C, 0, 0,    0xFF, 0x2F, 0};

// Makes the given track the record track, asks for a new pattern large enough for the events, and
// copies them into the block it gets. The result is the pattern's index, or -1 if none was set.
int16_t AddParent(Song& song, int16_t track) {
  SetRecordTrack(song, track);
  int16_t index = -1;
  uint8_t* block = NewPattern(song, uint32_t(kNoteEvents.size()), 0, 768, false, &index);
  // The ASSERT macros only work in functions returning void, so a missing block is reported here
  // and the copy is skipped by hand.
  EXPECT_NE(block, nullptr);
  if (block) std::memcpy(block, kNoteEvents.data(), kNoteEvents.size());
  return index;
}

// A file that cannot be opened reads as an empty string, so a check on its first bytes fails
// instead of crashing.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Owns all objects the session points to and plays the user through its hooks. The directory name
// combines process id and test name, so tests running side by side do not meet, and leftovers of
// an earlier run are removed before it is made.
class FileCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("tessera-filecmd-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir / "config");
    song = MakeSong();
    InitDrumKit(kit);
    InitPatchListTable(lists);
    // The session only points at the fixture's objects, so a test may change the song, kit or
    // lists directly and the next command sees it.
    session.song = song.get();
    session.drumKit = &kit;
    session.definitions = &definitions;
    session.patchLists = &lists;
    session.layout = &layout;
    session.configDirectory = (dir / "config").string();
    FileCommandHooks& h = session.hooks;
    h.chooseFile = [this](const FileDialogRequest& request) -> std::optional<FileDialogChoice> {
      requests.push_back(request);
      calls.push_back("dialog");
      // An empty queue counts as a cancelled dialog. A dialog the test did not expect therefore
      // ends its command, and still shows up in the recorded requests.
      if (choices.empty()) return std::nullopt;
      std::optional<FileDialogChoice> next = choices.front();
      choices.pop_front();
      return next;
    };
    h.askSaveChanges = [this](const std::string& name) {
      asked.push_back(name);
      // Cancel is the default because it ends the question. A default of Yes could repeat it
      // without end, since Yes asks again while the save does not happen.
      SaveChangesAnswer a = answers.empty() ? SaveChangesAnswer::Cancel : answers.front();
      if (!answers.empty()) answers.pop_front();
      return a;
    };
    h.closeEditors = [this] {
      calls.push_back("closeEditors");
      int16_t open = song->selection.openPattern;
      // Writes the open pattern back as the real editors would. With editorsClose false the
      // pattern is not touched and stays open, which plays an editor that could not finish.
      return editorsClose && (open < 0 || ClosePatternEdit(*song, open, true));
    };
    h.clearUndo = [this] { calls.push_back("clearUndo"); };
    h.resetSongPosition = [this] { calls.push_back("position"); };
    h.openBusy = [this](const std::string& text) { busy.push_back(text); };
    h.namesChanged = [this] { calls.push_back("names"); };
    h.loaded = [this](int16_t type) { calls.push_back("loaded " + std::to_string(type)); };
    h.closeNotepad = [this] { calls.push_back("closeNotepad"); };
    h.gatherLayout = [this](WindowLayout& l) {
      calls.push_back("gather");
      // Leaves a mark in the layout, so that a test can tell from the saved file that the windows
      // were asked before it was written.
      l.Placement(LayoutWindow::Mixer).open = 1;
    };
  }
  void TearDown() override { fs::remove_all(dir); }

  std::string Path(const std::string& name) const { return (dir / name).string(); }
  // Does not create directories: for a name such as "midi/TUNE.MID" the test must make the
  // subdirectory first.
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream(dir / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return Path(name);
  }
  // A song file of `patterns` one-note patterns on track 0.
  std::string WriteSong(const std::string& name, int patterns) {
    // The file is built from a song of its own, so the fixture's song, its names and its change
    // count stay as they are.
    auto other = MakeSong();
    for (int i = 0; i < patterns; ++i) AddParent(*other, 0);
    EXPECT_TRUE(SaveSongFile(*other, Path(name), {}));
    return Path(name);
  }
  // The last argument is what the dialog reports about the file, and it is not checked against the
  // disk. Tests about replacing a file must pass it themselves.
  void Choose(const std::string& path, int16_t type, bool exists = false) {
    choices.push_back(FileDialogChoice{path, type, exists});
  }
  void ChooseCancel() { choices.push_back(std::nullopt); }

  fs::path dir;
  std::unique_ptr<Song> song;
  DrumKit kit;
  Definitions definitions;
  PatchListTable lists;
  WindowLayout layout;
  FileSession session;
  // Collects the messages of the whole test. Its answer is the reply to questions such as
  // replacing or deleting a file; the save changes question goes through the queue of answers
  // instead.
  test::MessageRecorder messages;
  std::deque<std::optional<FileDialogChoice>> choices;
  std::vector<FileDialogRequest> requests;
  std::deque<SaveChangesAnswer> answers;
  std::vector<std::string> asked;
  // Hook calls in the order they came. Save changes questions and busy texts have their own lists
  // and do not appear here.
  std::vector<std::string> calls;
  std::vector<std::string> busy;
  bool editorsClose = true;
};

TEST(FileNamesTest, TheQuestionNamesTheMidiFileThenTheSongThenUntitled) {
  CurrentNames names;
  EXPECT_EQ(SaveChangesName(names), "(Untitled)");
  names.song = "/a/SONG.SNG";
  EXPECT_EQ(SaveChangesName(names), "SONG.SNG");
  // The MIDI name wins although a song name is set: opening a MIDI file sets both, and the user
  // knows the file by the MIDI name.
  names.midi = "/b/TUNE.MID";
  EXPECT_EQ(SaveChangesName(names), "TUNE.MID");
}

TEST(FileNamesTest, AnyNonZeroCountIsAChange) {
  auto song = MakeSong();
  // The count can go below zero, for instance by an undo after a save, so a test for "greater than
  // zero" would miss a change.
  for (auto [count, changed] : {std::pair{0, false}, {1, true}, {-1, true}, {7, true}}) {
    song->selection.modifiedCount = count;
    EXPECT_EQ(SongChanged(*song), changed) << count;
  }
}

TEST_F(FileCommandsTest, ListsShowMatchingFilesAndTheDirectories) {
  for (const char* name : {"b.SNG", "A.sng", "c.mid", "d.sng.bak"}) Write(name, {1});
  fs::create_directories(dir / "songs");
  fs::create_directories(dir / ".hidden");
  fs::create_directories(dir / "x.SNG");
  // The directory x.SNG matches the wildcard but is not a file, so it appears only among the
  // directories.
  EXPECT_EQ(ListMatchingFiles(dir.string(), "*.SNG"), (std::vector<std::string>{"A.sng", "b.SNG"}));
  // The parent comes first and hidden directories come last. The root has no parent to offer, so
  // its list does not begin with "..".
  EXPECT_EQ(ListSubdirectories(dir.string()),
            (std::vector<std::string>{"..", "config", "songs", "x.SNG", ".hidden"}));
  EXPECT_NE(ListSubdirectories("/").front(), "..");
}

TEST_F(FileCommandsTest, TheDialogReadsTypedTextAgainstItsDirectory) {
  fs::create_directories(dir / "songs");
  const std::string d = dir.string();
  struct Case {
    std::string text;
    DialogEntryKind kind;
    std::string directory, pattern, path;
  };
  // Text ending in a slash or holding a wildcard asks for a new list, the bare name of an existing
  // directory asks to go there, and the rest names a file that need not exist. Thus "songs/" lists
  // with the default pattern while "songs" only changes directory. Blanks around a name are
  // dropped and ".." is resolved. Fields that do not belong to the kind stay empty.
  const Case cases[] = {
      {"", DialogEntryKind::Wildcard, d, "*.SNG", ""},
      {"songs/", DialogEntryKind::Wildcard, d + "/songs", "*.SNG", ""},
      {"*.MID", DialogEntryKind::Wildcard, d, "*.MID", ""},
      {"songs/a*", DialogEntryKind::Wildcard, d + "/songs", "a*", ""},
      {"missing/*.SNG", DialogEntryKind::Invalid, "", "", ""},
      {"songs", DialogEntryKind::Directory, d + "/songs", "", ""},
      {"..", DialogEntryKind::Directory, dir.parent_path().string(), "", ""},
      {" SONG ", DialogEntryKind::File, "", "", d + "/SONG"},
      {"songs/../x.sng", DialogEntryKind::File, "", "", d + "/x.sng"},
      {d + "/songs/y.sng", DialogEntryKind::File, "", "", d + "/songs/y.sng"},
  };
  for (const Case& c : cases) {
    DialogEntry e = InterpretDialogText(d, c.text, "*.SNG");
    EXPECT_EQ(e.kind, c.kind) << c.text;
    EXPECT_EQ(e.directory, c.directory) << c.text;
    EXPECT_EQ(e.pattern, c.pattern) << c.text;
    EXPECT_EQ(e.path, c.path) << c.text;
  }
}

TEST_F(FileCommandsTest, OpenFindsTheNameAsTypedOrWithTheExtension) {
  Write("SONG.SNG", {1});
  Write("tune.mid", {1});
  Write("SONG", {1});
  // The name exactly as typed wins over the one with the extension, so SONG must be removed before
  // SONG.SNG can be found.
  EXPECT_EQ(ResolveOpenFile(Path("SONG"), "SNG"), Path("SONG"));
  fs::remove(dir / "SONG");
  EXPECT_EQ(ResolveOpenFile(Path("SONG"), "SNG"), Path("SONG.SNG"));
  // Case is ignored in the search, but the result is spelled as on the disk, which matters where
  // file names are case sensitive.
  EXPECT_EQ(ResolveOpenFile(Path("song"), "SNG"), Path("SONG.SNG"));
  EXPECT_EQ(ResolveOpenFile(Path("TUNE"), "MID"), Path("tune.mid"));
  EXPECT_EQ(ResolveOpenFile(Path("other"), "SNG"), "");
  EXPECT_EQ(ResolveOpenFile(Path("missing/SONG"), "SNG"), "");
}

TEST_F(FileCommandsTest, AFileCanBeCreatedOnlyInAnExistingDirectory) {
  EXPECT_TRUE(CanCreateFile(Path("new.SNG")));
  EXPECT_FALSE(CanCreateFile(Path("missing/new.SNG")));
  // The path of an existing directory is refused too, since no file can take that name.
  EXPECT_FALSE(CanCreateFile(Path("config")));
}

TEST_F(FileCommandsTest, OpeningASongKeepsItsPathAndTellsTheWindows) {
  std::string path = WriteSong("SONG.SNG", 2);
  song->selection.modifiedCount = 0;
  // A leftover MIDI name must be cleared by opening a song, or the next save changes question
  // would name the wrong file.
  session.names.midi = "/old/TUNE.MID";
  Choose(path, kSongType);
  ASSERT_TRUE(OpenCommand(session));
  EXPECT_EQ(requests[0].mode, DialogMode::Open);
  EXPECT_EQ(requests[0].preset, "*.SNG");
  EXPECT_EQ(session.names.song, path);
  EXPECT_EQ(session.names.notepad, path);
  EXPECT_EQ(session.names.midi, "");
  EXPECT_EQ(CountUsedPatterns(*song), 2);
  EXPECT_EQ(song->selection.modifiedCount, 0);
  EXPECT_EQ(busy, (std::vector<std::string>{"Reading SONG.SNG"}));
  // The editors close before the song is replaced, so that an open pattern is not written into the
  // new one. Undo and the position are reset next, and the windows hear of the names before they
  // hear of the load; 411 is the song type.
  EXPECT_EQ(calls, (std::vector<std::string>{"dialog", "closeEditors", "clearUndo", "position",
                                             "names", "loaded 411"}));
  EXPECT_TRUE(messages.Ids().empty());
}

// A file handed over skips the dialog but goes through the same question and load as Open. Cancel
// must leave both the song and its name alone.
TEST_F(FileCommandsTest, AFileHandedOverOpensAsOpenDoesWithTheSaveChangesQuestion) {
  std::string path = WriteSong("HANDED.SNG", 3);
  struct Case {
    bool changed;
    std::deque<SaveChangesAnswer> answers;
    bool loads;
    size_t questions;
  } cases[] = {
      {false, {}, true, 0},
      {true, {SaveChangesAnswer::Cancel}, false, 1},
      {true, {SaveChangesAnswer::No}, true, 1},
  };
  for (const Case& c : cases) {
    session.names.song.clear();
    asked.clear();
    calls.clear();
    answers = c.answers;
    // Each round starts with a pattern more than before, so a count of exactly 3 shows that the
    // file replaced the song. Had it been added, the first round would give 4.
    AddParent(*song, 1);
    song->selection.modifiedCount = c.changed ? 1 : 0;
    EXPECT_EQ(OpenNamedFile(session, kSongType, path), c.loads);
    EXPECT_EQ(asked.size(), c.questions);
    EXPECT_EQ(session.names.song, c.loads ? path : "");
    EXPECT_TRUE(std::find(calls.begin(), calls.end(), "dialog") == calls.end());
    if (c.loads) {
      EXPECT_EQ(CountUsedPatterns(*song), 3);
    }
  }
  std::string midi = Write("HANDED.MID", kSmallMidiFile);
  song->selection.modifiedCount = 0;
  ASSERT_TRUE(OpenNamedFile(session, kMidiType, midi));
  EXPECT_EQ(session.names.midi, midi);
  EXPECT_EQ(session.currentType, kMidiType);
  // Only songs and MIDI files come this way; nothing while a merge runs.
  EXPECT_FALSE(OpenNamedFile(session, kDrumKitType, Path("X.DRM")));
  session.songOpen = false;
  EXPECT_FALSE(OpenNamedFile(session, kSongType, path));
  session.songOpen = true;
}

TEST_F(FileCommandsTest, TheOpenPatternIsWrittenBackBeforeALoad) {
  int16_t pattern = AddParent(*song, 0);
  ASSERT_TRUE(OpenPatternForEdit(*song, pattern));
  // The edit is only in the buffer so far; the pattern itself changes when the editor closes,
  // which the merge must bring about before it loads.
  song->edit.buffer[4] = 61;  // the edit: another key
  Choose(WriteSong("OTHER.SNG", 1), kSongType);
  ASSERT_TRUE(MergeCommand(session, kSongType));
  EXPECT_EQ(song->selection.openPattern, -1);
  EXPECT_EQ(PatternEvents(*song, pattern)[4], 61);
  // One pattern was there and one came from the merged file.
  EXPECT_EQ(CountUsedPatterns(*song), 2);

  // When the pattern cannot be written back nothing is loaded.
  ASSERT_TRUE(OpenPatternForEdit(*song, pattern));
  editorsClose = false;
  // Without changes the save question is not due. Its empty queue would answer Cancel and make the
  // command fail for another reason than the editor.
  song->selection.modifiedCount = 0;
  calls.clear();
  Choose(WriteSong("THIRD.SNG", 3), kSongType);
  EXPECT_FALSE(OpenCommand(session));
  EXPECT_EQ(CountUsedPatterns(*song), 2);
  EXPECT_EQ(session.names.song, "");
  // Nothing follows the failed closing: undo, position and names are left alone because the song
  // is still the old one.
  EXPECT_EQ(calls, (std::vector<std::string>{"dialog", "closeEditors"}));
}

TEST_F(FileCommandsTest, ShortAndForeignFilesAreRefusedWithTheirTypesMessage) {
  // 13 bytes is one below the shortest file that is read, so it fails like a missing file. The 40
  // bytes are read and fail later, when the content does not fit the type.
  const std::vector<uint8_t> thirteen(13, 'x');
  const std::vector<uint8_t> foreign(40, 'x');
  const std::pair<int16_t, int> cases[] = {
      {kSongType, msg::kNotASongFile},     {kPatternType, msg::kNotAPatternFile},
      {kDrumKitType, msg::kNotADrumFile},  {kPatchListType, msg::kNotAPatchListFile},
      {kMidiType, msg::kBadDataAborted},   {kDefinitionsType, msg::kNotADefinitionFile},
      {kLayoutType, msg::kNotALayoutFile},
  };
  // A MIDI file of the wrong content reports bad data, while the other types each have a message
  // of their own.
  for (auto [type, notA] : cases) {
    CurrentNames before = session.names;
    std::string extension = TypeInfo(type).extension;
    messages.reports.clear();
    EXPECT_FALSE(LoadFileOfType(session, type, Write("short." + extension, thirteen))) << type;
    EXPECT_FALSE(LoadFileOfType(session, type, Path("missing." + extension))) << type;
    EXPECT_EQ(messages.Ids(), (std::vector<int>{msg::kCannotOpenFile, msg::kCannotOpenFile}))
        << type;
    EXPECT_EQ(messages.reports[0].args, (std::vector<std::string>{"short." + extension}));
    messages.reports.clear();
    EXPECT_FALSE(LoadFileOfType(session, type, Write("foreign." + extension, foreign))) << type;
    ASSERT_EQ(messages.Ids(), (std::vector<int>{notA})) << type;
    // No current name follows a file that was not loaded.
    EXPECT_EQ(NameOfType(session.names, type), NameOfType(before, type)) << type;
  }
  EXPECT_EQ(CountUsedPatterns(*song), 0);
}

TEST_F(FileCommandsTest, OpeningAMidiFileNamesTheSongAfterItAndSaveSongWritesThere) {
  fs::create_directories(dir / "midi");
  std::string midi = Write("midi/TUNE.MID", kSmallMidiFile);
  Choose(midi, kMidiType);
  ASSERT_TRUE(OpenCommand(session));
  EXPECT_EQ(session.names.midi, midi);
  // The song name is the MIDI path with the song extension. It gives Save Song a place to write
  // although no song file has been opened or saved yet.
  EXPECT_EQ(session.names.song, Path("midi/TUNE.SNG"));
  EXPECT_EQ(CountUsedPatterns(*song), 1);
  EXPECT_EQ(session.currentType, kMidiType);
  // Save Song writes to the kept path: no dialog, whatever it showed last.
  requests.clear();
  song->selection.modifiedCount = 3;
  // The save writes a song even though the MIDI type was current, and makes the song type current.
  ASSERT_TRUE(SaveSongCommand(session));
  EXPECT_TRUE(requests.empty());
  EXPECT_TRUE(fs::exists(dir / "midi" / "TUNE.SNG"));
  EXPECT_EQ(song->selection.modifiedCount, 0);
  EXPECT_EQ(session.currentType, kSongType);
}

// A RIFF MIDI file around the small MIDI file, after an INFO chunk.
std::vector<uint8_t> RiffMidiFile() {
  // RIFF sizes are 32 bits with the lowest byte first, the reverse of the sizes inside the MIDI
  // file. The MIDI file's 34 bytes become 0x22, 0, 0, 0.
  auto le = [](uint32_t v) {
    return std::vector<uint8_t>{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
  };
  // The INFO chunk holds nothing but its four-letter name. It is there so that a reader must step
  // over a chunk by its size to reach the data.
  std::vector<uint8_t> body = {'R', 'M', 'I', 'D', 'L', 'I', 'S', 'T', 4,   0,
                               0,   0,   'I', 'N', 'F', 'O', 'd', 'a', 't', 'a'};
  std::vector<uint8_t> size = le(uint32_t(kSmallMidiFile.size()));
  body.insert(body.end(), size.begin(), size.end());
  body.insert(body.end(), kSmallMidiFile.begin(), kSmallMidiFile.end());
  std::vector<uint8_t> out = {'R', 'I', 'F', 'F'};
  // The form size counts what follows it: 20 bytes up to the data name, 4 for the data size and 34
  // of MIDI, 58 together.
  std::vector<uint8_t> form = le(uint32_t(body.size()));
  out.insert(out.end(), form.begin(), form.end());
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

TEST_F(FileCommandsTest, ARiffMidiFileOpensAndMergesAndSavesAsAMidFile) {
  std::string rmi = Write("Tune.Rmi", RiffMidiFile());
  Choose(rmi, kMidiType);
  ASSERT_TRUE(OpenCommand(session));
  EXPECT_EQ(session.names.midi, rmi);
  EXPECT_EQ(session.names.song, Path("Tune.SNG"));
  EXPECT_EQ(CountUsedPatterns(*song), 1);
  Choose(rmi, kMidiType);
  ASSERT_TRUE(MergeCommand(session, kMidiType));
  EXPECT_EQ(CountUsedPatterns(*song), 2);
  // Saving under the RIFF file's name writes a Standard MIDI File beside it.
  ASSERT_TRUE(SaveFileOfType(session, kMidiType, rmi));
  // The extension is changed before writing, so the chosen .Rmi file is not overwritten with
  // content of another format.
  EXPECT_EQ(session.names.midi, Path("Tune.MID"));
  std::string saved = ReadText(dir / "Tune.MID");
  EXPECT_EQ(saved.substr(0, 4), "MThd");
  std::vector<uint8_t> original = RiffMidiFile();  // the RIFF file is left as it was
  EXPECT_EQ(ReadText(rmi), std::string(original.begin(), original.end()));
  // A damaged wrapper is bad data.
  std::vector<uint8_t> damaged = RiffMidiFile();
  // This is the lowest byte of the form size. It changes from 58 to 240, far more than the bytes
  // that follow.
  damaged[4] = 0xF0;
  Choose(Write("BAD.RMI", damaged), kMidiType);
  messages.reports.clear();
  EXPECT_FALSE(OpenCommand(session));
  EXPECT_EQ(messages.Ids(), std::vector<int>{msg::kBadDataAborted});
  EXPECT_EQ(CountUsedPatterns(*song), 2);
}

TEST_F(FileCommandsTest, TheMidiTypeListsEveryMidiFileName) {
  for (const char* name : {"a.mid", "B.MIDI", "c.rmi", "D.RMI", "e.sng", "f.rmi.bak"})
    Write(name, {1});
  // The type's standard wildcard is widened for MIDI files to .mid, .midi and .rmi in either case.
  // The list is sorted without regard to case, or the capital names would come first.
  EXPECT_EQ(ListDialogFiles(dir.string(), "*.MID", kMidiType),
            (std::vector<std::string>{"a.mid", "B.MIDI", "c.rmi", "D.RMI"}));
  // A wildcard of the user's own lists what it matches.
  EXPECT_EQ(ListDialogFiles(dir.string(), "*.RMI", kMidiType),
            (std::vector<std::string>{"c.rmi", "D.RMI"}));
  EXPECT_EQ(ListDialogFiles(dir.string(), "*.SNG", kSongType), (std::vector<std::string>{"e.sng"}));
}

TEST_F(FileCommandsTest, AnUntitledSongIsSavedThroughTheDialogAsSaveAs) {
  Write("SONG.SNG", {'o', 'l', 'd'});
  Choose(Path("SONG.SNG"), kSongType, true);
  // The user declines to replace the file: it keeps its content, and the song stays untitled
  // because a name is taken only after a save that happened.
  messages.answer = false;
  EXPECT_FALSE(SaveSongCommand(session));
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].mode, DialogMode::Save);
  EXPECT_EQ(requests[0].preset, "*.SNG");
  // Patch lists are saved through a dialog mode of their own, so the common one must not offer
  // them.
  EXPECT_FALSE(TypeEnabled(requests[0].enabled, kPatchListType));
  ASSERT_EQ(messages.Ids(), (std::vector<int>{msg::kReplaceExisting}));
  EXPECT_EQ(messages.reports[0].args, (std::vector<std::string>{"SONG.SNG"}));
  EXPECT_EQ(ReadText(dir / "SONG.SNG"), "old");
  EXPECT_EQ(session.names.song, "");

  messages.answer = true;
  Choose(Path("SONG.SNG"), kSongType, true);
  ASSERT_TRUE(SaveSongCommand(session));
  EXPECT_EQ(session.names.song, Path("SONG.SNG"));
  EXPECT_EQ(busy.back(), "Writing SONG.SNG");
  EXPECT_EQ(ReadText(dir / "SONG.SNG").substr(0, 4), "song");
}

TEST_F(FileCommandsTest, OnlySaveAsAndSavingOverAnotherFileAskToReplace) {
  std::string current = WriteSong("SONG.SNG", 1);
  std::string other = WriteSong("OTHER.SNG", 1);
  session.names.song = current;
  struct Case {
    SaveKind kind;
    std::string chosen;
    bool asks;
  };
  // The question is left out only when a plain save goes to the file the song came from, or when
  // the chosen file does not exist. Save As asks even for the song's own file, because there the
  // user is naming a target anew.
  const Case cases[] = {
      {SaveKind::Preset, current, false},
      {SaveKind::Preset, other, true},
      {SaveKind::SaveAs, current, true},
      {SaveKind::Preset, Path("NEW.SNG"), false},
  };
  messages.answer = true;
  for (const Case& c : cases) {
    messages.reports.clear();
    requests.clear();
    Choose(c.chosen, kSongType, fs::exists(c.chosen));
    EXPECT_TRUE(SaveCommand(session, c.kind)) << c.chosen;
    // Save As starts from the bare wildcard, a plain save from the current path.
    EXPECT_EQ(requests[0].preset, c.kind == SaveKind::SaveAs ? "*.SNG" : current);
    EXPECT_EQ(messages.Ids().size(), c.asks ? 1u : 0u) << c.chosen;
    // A successful save makes the chosen path the current one. Without this reset the next row
    // would be compared with the wrong file.
    session.names.song = current;
  }
}

TEST_F(FileCommandsTest, SaveFollowsTheTypeChosenInTheDialog) {
  AddParent(*song, 0);
  session.names.song = Path("SONG.SNG");
  Choose(Path("TUNE.MID"), kMidiType);
  // The type chosen in the dialog decides the format, although the song type was current and the
  // preset was a song path.
  ASSERT_TRUE(SaveCommand(session, SaveKind::Preset));
  EXPECT_EQ(requests[0].preset, Path("SONG.SNG"));
  EXPECT_EQ(ReadText(dir / "TUNE.MID").substr(0, 4), "MThd");
  EXPECT_EQ(session.names.midi, Path("TUNE.MID"));
  EXPECT_EQ(session.currentType, kMidiType);
  EXPECT_EQ(song->selection.modifiedCount, 0);
}

TEST_F(FileCommandsTest, APatternSaveNeedsASelectedPattern) {
  session.currentType = kPatternType;
  // With the pattern type current the selection is checked first, so the user is not sent through
  // a dialog for nothing.
  EXPECT_FALSE(SaveCommand(session, SaveKind::SaveAs));
  EXPECT_TRUE(requests.empty());
  ASSERT_EQ(messages.Ids(), (std::vector<int>{msg::kSelectPattern}));
  EXPECT_EQ(messages.reports[0].caption, "Save Pattern");

  // Choosing .PAT in the dialog of another type is refused the same way.
  messages.reports.clear();
  session.currentType = kSongType;
  Choose(Path("P.PAT"), kPatternType);
  // Here the type is known only after the dialog, so the same check has to come again before the
  // file is made.
  EXPECT_FALSE(SaveCommand(session, SaveKind::SaveAs));
  EXPECT_EQ(messages.Ids(), (std::vector<int>{msg::kSelectPattern}));
  EXPECT_FALSE(fs::exists(dir / "P.PAT"));

  int16_t pattern = AddParent(*song, 0);
  SelectPattern(*song, pattern);
  Choose(Path("P.PAT"), kPatternType);
  ASSERT_TRUE(SaveCommand(session, SaveKind::SaveAs));
  EXPECT_EQ(session.names.pattern, Path("P.PAT"));
  EXPECT_EQ(ReadText(dir / "P.PAT").substr(0, 4), "patt");
}

TEST_F(FileCommandsTest, TheSaveChangesQuestionsThreeAnswers) {
  // The three songs have different pattern counts: 3 in the next file, 1 in the current file and 2
  // in memory. The count after the command thus tells which song is loaded.
  std::string next = WriteSong("NEXT.SNG", 3);
  std::string current = WriteSong("SONG.SNG", 1);
  struct Case {
    SaveChangesAnswer answer;
    bool opened;
    bool savedOld;
  };
  const Case cases[] = {
      {SaveChangesAnswer::Yes, true, true},
      {SaveChangesAnswer::No, true, false},
      {SaveChangesAnswer::Cancel, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.answer));
    NewSong(*song);
    AddParent(*song, 0);
    AddParent(*song, 1);
    // The rounds share one session. Names, song and change count are set again so that a round
    // does not depend on what the one before it opened.
    session.names = CurrentNames{};
    session.names.song = current;
    song->selection.modifiedCount = 1;
    // The file's time is moved back a day so that a new save is visible in it even when the clock
    // of the file system is coarse.
    fs::file_time_type old = fs::last_write_time(current) - std::chrono::hours(24);
    fs::last_write_time(current, old);
    asked.clear();
    answers = {c.answer};
    Choose(next, kSongType);
    EXPECT_EQ(OpenCommand(session), c.opened);
    EXPECT_EQ(asked, (std::vector<std::string>{"SONG.SNG"}));
    EXPECT_EQ(CountUsedPatterns(*song), c.opened ? 3 : 2);
    EXPECT_EQ(session.names.song, c.opened ? next : current);
    EXPECT_EQ(fs::last_write_time(current) != old, c.savedOld);
  }
}

TEST_F(FileCommandsTest, YesAsksAgainWhileTheSaveDidNotHappen) {
  session.names.midi = Path("TUNE.MID");
  song->selection.modifiedCount = -1;  // Save, then Undo
  answers = {SaveChangesAnswer::Yes, SaveChangesAnswer::No};
  // Yes leads to a dialog here because the current name is a MIDI file. Cancelling it means
  // nothing was saved, so the question comes again, and No then lets the command go on.
  ChooseCancel();  // the Save... dialog of the MIDI file
  EXPECT_TRUE(AskToSaveChanges(session));
  EXPECT_EQ(asked, (std::vector<std::string>{"TUNE.MID", "TUNE.MID"}));
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].type, kMidiType);
  EXPECT_EQ(requests[0].preset, Path("TUNE.MID"));
  // The save inside the question used the MIDI type but must not leave it as the current type of
  // the session.
  EXPECT_EQ(session.currentType, kSongType);

  // A song file name is saved straight there, and the question ends.
  session.names = CurrentNames{};
  session.names.song = Path("SONG.SNG");
  // A type that has nothing to do with songs is set on purpose, to show that the question saves
  // the song and then puts this type back.
  session.currentType = kDefinitionsType;
  asked.clear();
  answers = {SaveChangesAnswer::Yes};
  EXPECT_TRUE(AskToSaveChanges(session));
  EXPECT_EQ(asked.size(), 1u);
  EXPECT_TRUE(fs::exists(dir / "SONG.SNG"));
  EXPECT_EQ(session.currentType, kDefinitionsType);
}

TEST_F(FileCommandsTest, MergingNeverAsksAndAddsToTheSong) {
  std::string other = WriteSong("OTHER.SNG", 2);
  std::string midi = Write("TUNE.MID", kSmallMidiFile);
  AddParent(*song, 0);
  session.names.song = Path("SONG.SNG");
  // Set after the pattern is added, so that the final 3 is this 1 and one for each of the two
  // merges.
  song->selection.modifiedCount = 1;
  Choose(other, kSongType);
  ASSERT_TRUE(MergeCommand(session, kSongType));
  EXPECT_EQ(requests.back().mode, DialogMode::MergeSong);
  EXPECT_EQ(CountUsedPatterns(*song), 3);
  Choose(midi, kMidiType);
  ASSERT_TRUE(MergeCommand(session, kMidiType));
  EXPECT_EQ(requests.back().mode, DialogMode::MergeMidi);
  EXPECT_EQ(CountUsedPatterns(*song), 4);
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(song->selection.modifiedCount, 3);
  EXPECT_EQ(session.names.song, Path("SONG.SNG"));
  EXPECT_EQ(session.names.midi, "");
  // Both flags are down only while a merge runs, and a file handed over is refused meanwhile. A
  // flag left down would block opening for good.
  EXPECT_TRUE(session.songOpen);
  EXPECT_TRUE(session.midiOpen);
  // A cancelled merge puts the flag back too.
  ChooseCancel();
  // The early way out through a cancelled dialog must restore the flag as well.
  EXPECT_FALSE(MergeCommand(session, kSongType));
  EXPECT_TRUE(session.songOpen);
}

TEST_F(FileCommandsTest, AMergeWithoutFreeTracksSaysSoAndChangesNothing) {
  // Takes all tracks of the song, so a merge finds none to put its patterns on. The files to merge
  // are made from other songs and are not affected.
  for (int16_t track = 0; track < kTrackCount; ++track) InitTrackRecord(*song, track, 1, 1);
  song->selection.modifiedCount = 0;
  const std::pair<int16_t, std::string> cases[] = {
      {kSongType, WriteSong("OTHER.SNG", 1)},
      {kMidiType, Write("TUNE.MID", kSmallMidiFile)},
  };
  for (const auto& [type, path] : cases) {
    messages.reports.clear();
    Choose(path, type);
    EXPECT_FALSE(MergeCommand(session, type)) << type;
    ASSERT_EQ(messages.Ids(), (std::vector<int>{msg::kNotEnoughTracksToLoad})) << type;
    EXPECT_EQ(messages.reports[0].args, (std::vector<std::string>{DisplayName(path)}));
  }
  // The missing tracks must be noticed before the first pattern is added: neither the patterns nor
  // the change count may show a half-done merge.
  EXPECT_EQ(CountUsedPatterns(*song), 0);
  EXPECT_EQ(song->selection.modifiedCount, 0);
}

TEST_F(FileCommandsTest, NewEmptiesTheSongAndItsNamesUnlessCancelled) {
  AddParent(*song, 0);
  session.names.song = Path("SONG.SNG");
  session.names.midi = Path("TUNE.MID");
  song->selection.modifiedCount = 2;
  answers = {SaveChangesAnswer::Cancel};
  // Cancel stops the command before the song is emptied.
  EXPECT_FALSE(NewSongCommand(session));
  EXPECT_EQ(CountUsedPatterns(*song), 1);

  answers = {SaveChangesAnswer::No};
  calls.clear();
  ASSERT_TRUE(NewSongCommand(session));
  EXPECT_EQ(CountUsedPatterns(*song), 0);
  EXPECT_EQ(song->selection.modifiedCount, 0);
  EXPECT_EQ(session.names.song, "");
  EXPECT_EQ(session.names.midi, "");
  // The notepad is closed as well, since its text belongs to the old song. The last call is the
  // same as after opening a song, so the windows need no separate case for a new one.
  EXPECT_EQ(calls, (std::vector<std::string>{"closeEditors", "closeNotepad", "clearUndo",
                                             "position", "names", "loaded 411"}));
}

TEST_F(FileCommandsTest, DeleteAsksFirstAndReportsAFailure) {
  std::string path = Write("OLD.PAT", {1, 2, 3});
  session.currentType = kDefinitionsType;
  Choose(path, kPatternType);
  messages.answer = false;
  EXPECT_FALSE(DeleteFileCommand(session));
  EXPECT_EQ(requests[0].mode, DialogMode::Delete);
  // The dialog starts with the wildcard of the current type, not of the type that is chosen later.
  // Only the delete that went through makes the chosen type current.
  EXPECT_EQ(requests[0].preset, "*.DEF");
  ASSERT_EQ(messages.Ids(), (std::vector<int>{msg::kConfirmDelete}));
  EXPECT_EQ(messages.reports[0].caption, "Delete File");
  // The question offers OK and Cancel, not Yes and No.
  EXPECT_EQ(messages.reports[0].buttons, AnswerButtons::OkCancel);
  EXPECT_TRUE(fs::exists(path));

  messages.answer = true;
  Choose(path, kPatternType);
  ASSERT_TRUE(DeleteFileCommand(session));
  EXPECT_FALSE(fs::exists(path));
  EXPECT_EQ(busy, (std::vector<std::string>{"Deleting OLD.PAT"}));
  EXPECT_EQ(session.currentType, kPatternType);

  messages.reports.clear();
  Choose(path, kPatternType);
  EXPECT_FALSE(DeleteFileCommand(session));
  // The file is already gone, but that shows only when the delete is tried, so the question comes
  // before the failure message.
  EXPECT_EQ(messages.Ids(), (std::vector<int>{msg::kConfirmDelete, msg::kCannotDeleteFile}));
  EXPECT_EQ(messages.reports[1].args, (std::vector<std::string>{"OLD.PAT"}));
  messages.reports.clear();
  Choose(Path("config"), kPatternType);
  // The answer is still OK here, so it is the delete itself that must refuse a directory.
  EXPECT_FALSE(DeleteFileCommand(session));
  EXPECT_TRUE(fs::is_directory(dir / "config"));
}

TEST_F(FileCommandsTest, AFailedWriteKeepsTheOldFileAndShowsMessage26) {
  std::string path = Write("SONG.SNG", {'o', 'l', 'd'});
  session.names.song = path;
  AddParent(*song, 0);
  song->selection.modifiedCount = 1;
  // Files may not grow past 512 bytes: the song's image does not fit.
  rlimit limit{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
  rlimit small = limit;
  small.rlim_cur = 512;
  // Without this the signal for passing the limit would end the test program instead of making the
  // write fail.
  auto previous = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  bool saved = SaveSongCommand(session);
  // Limit and signal are restored before the first check, because a failing ASSERT leaves the test
  // at once and later tests would then run under the limit.
  setrlimit(RLIMIT_FSIZE, &limit);
  signal(SIGXFSZ, previous);
  EXPECT_FALSE(saved);
  ASSERT_EQ(messages.Ids(), (std::vector<int>{msg::kCannotWriteFile}));
  EXPECT_EQ(messages.reports[0].args, (std::vector<std::string>{"SONG.SNG"}));
  EXPECT_EQ(ReadText(path), "old");
  // The change count stays, so the user is still asked about the unsaved song later.
  EXPECT_EQ(song->selection.modifiedCount, 1);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()),
            2);  // config and SONG.SNG

  messages.reports.clear();
  // A missing directory fails one step earlier than a full write: no file can be made, and the
  // message is the other one.
  session.names.song = Path("missing/SONG.SNG");
  EXPECT_FALSE(SaveSongCommand(session));
  EXPECT_EQ(messages.Ids(), (std::vector<int>{msg::kCannotCreateFile}));
}

TEST_F(FileCommandsTest, ProgramFilesKeepTheirNamesAndBareDefaultsGoToTheConfiguration) {
  // Without the dialog the defaults' bare names are saved in the configuration directory.
  session.currentType = kDefinitionsType;
  ASSERT_TRUE(SaveFile(session, false, SaveKind::CurrentName));
  EXPECT_TRUE(fs::exists(dir / "config" / "DEFAULT.DEF"));
  EXPECT_EQ(session.names.definitions, (dir / "config" / "DEFAULT.DEF").string());
  session.currentType = kLayoutType;
  ASSERT_TRUE(SaveFile(session, false, SaveKind::CurrentName));
  EXPECT_EQ(calls.back(), "names");
  // The layout is gathered from the windows before it is written, and the change of names is
  // announced last.
  EXPECT_NE(std::find(calls.begin(), calls.end(), "gather"), calls.end());

  WindowLayout loaded;
  // Reading the file back shows that the mark set by the gather hook reached the disk.
  ASSERT_TRUE(LoadLayoutFile((dir / "config" / "DEFAULT.WND").string(), loaded));
  EXPECT_EQ(loaded.Placement(LayoutWindow::Mixer).open, 1);

  // A value other than the saved one, so that the 192 found after loading must have come from the
  // file.
  song->settings.timebase = 96;
  ASSERT_TRUE(LoadFileOfType(session, kDefinitionsType, session.names.definitions));
  EXPECT_EQ(song->settings.timebase, 192);
  EXPECT_EQ(calls.back(), "loaded 416");

  SetName(kit.name, "Studio Kit");
  ASSERT_TRUE(SaveFileOfType(session, kDrumKitType, Path("KIT.DRM")));
  EXPECT_EQ(session.names.drumKit, Path("KIT.DRM"));
  // Resetting the kit removes the name from memory; what is found after the load can only come
  // from the file.
  InitDrumKit(kit);
  ASSERT_TRUE(LoadFileOfType(session, kDrumKitType, Path("KIT.DRM")));
  EXPECT_EQ(NameText(kit.name), "Studio Kit");

  // A song has no such place: untitled without the dialog is not saved.
  session.currentType = kSongType;
  EXPECT_FALSE(SaveFile(session, false, SaveKind::CurrentName));
}

TEST_F(FileCommandsTest, APatchListLoadsIntoItsSlotUnlessAnotherSlotHoldsIt) {
  // Slot 0 gets a list with a file name of its own, which the save below replaces by PIANO.PLS.
  InitNewPatchList(lists.slots[0]);
  SetFieldText(lists.slots[0].fileName, "GM.PLS");
  SetInstrumentName(lists.slots[0], "Piano");
  session.patchListSlot = 0;
  session.currentType = kPatchListType;
  Choose(Path("PIANO.PLS"), kPatchListType);
  ASSERT_TRUE(SaveFile(session, true, SaveKind::SaveAs));
  // A current type of patch list selects the patch list modes, for the save here and for the load
  // further down.
  EXPECT_EQ(requests[0].mode, DialogMode::SavePatchList);
  EXPECT_EQ(session.names.patchList, Path("PIANO.PLS"));

  InitNewPatchList(lists.slots[1]);
  session.patchListSlot = 1;
  Choose(Path("PIANO.PLS"), kPatchListType);
  // Slot 0 already holds PIANO.PLS, so loading it into slot 1 is refused; two slots with one file
  // could overwrite each other's changes.
  EXPECT_FALSE(LoadFile(session, true));
  EXPECT_EQ(requests[1].mode, DialogMode::PatchList);
  EXPECT_EQ(messages.Ids(), (std::vector<int>{msg::kPatchListInUse}));
  session.patchListSlot = 0;
  Choose(Path("PIANO.PLS"), kPatchListType);
  // Loading into the slot that holds the file is no conflict and simply reads it again.
  EXPECT_TRUE(LoadFile(session, true));
}

TEST_F(FileCommandsTest, AChoiceOfATypeTheModeDoesNotOfferIsIgnored) {
  std::string midi = Write("TUNE.MID", kSmallMidiFile);
  Choose(midi, kMidiType);
  // A song merge offers only songs, so a MIDI choice coming back is dropped although the file
  // itself is good.
  EXPECT_FALSE(MergeCommand(session, kSongType));
  EXPECT_EQ(CountUsedPatterns(*song), 0);
  session.currentType = kPatchListType;
  Choose(midi, kMidiType);
  // Open does not offer patch lists, but having that type current does not prevent it: the
  // ordinary dialog appears and its MIDI choice is loaded.
  ASSERT_TRUE(OpenCommand(session));
  EXPECT_EQ(requests.back().mode, DialogMode::Open);
}

}  // namespace
}  // namespace tessera

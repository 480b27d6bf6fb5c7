/*
 * Builds pattern, drum kit, patch list, definitions and layout files in memory, writes them to
 * disk, loads them through LoadProgramFile and checks the text summary and the JSON made from the
 * result. The good images come from the Build functions, so builder and loader are tested as a
 * pair; the damaged ones are altered or shortened copies, or short byte lists written by hand.
 * Messages gather in the fixture's sink, which must stay empty after a good load and hold exactly
 * one message after a failed one.
 */
#include "program_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "commands.h"
#include "files/definitions_file.h"
#include "files/drumkit_file.h"
#include "files/patchlist_file.h"
#include "files/pattern_file.h"
#include "model/message_ids.h"
#include "model/pattern_memory.h"
#include "model/patterns.h"
#include "support/event_bytes.h"
#include "support/test_support.h"

namespace tessera::cli {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::Cat;
using test::End;
using test::Event;
using test::NoteEvent;

// This is a plain substring search, so the expected text does its own anchoring: a trailing
// newline proves that nothing more follows on the line, and leading spaces pin the column padding.
bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Each test writes its files into a directory of its own and collects what
// the core reports, as the tool's main does.
class ProgramFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name together keep tests that run at the same time in separate
    // processes from sharing, and deleting, each other's files.
    dir = fs::temp_directory_path() /
          ("tessera_cli_files_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
    previous = SetMessageSink(&sink);
  }
  void TearDown() override {
    // The sink is a member of the fixture, so the earlier one has to be put back before the
    // fixture is destroyed, or the core would keep a dangling pointer.
    SetMessageSink(previous);
    fs::remove_all(dir);
  }
  std::string Write(const std::string& name, const Bytes& bytes) {
    std::string path = (dir / name).string();
    // The stream is a temporary that closes at the end of this statement, so the bytes are flushed
    // before the path is handed to a loader.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
  }
  std::vector<int> Ids() const {
    std::vector<int> ids;
    for (const CollectedMessage& m : sink.messages) ids.push_back(m.id);
    return ids;
  }
  // Loads a file that must load, and returns it.
  ProgramFile Load(const std::string& name, const Bytes& bytes) {
    // ASSERT macros need a function returning void, so failures here are only recorded and the
    // caller carries on with whatever is in file. The sink must be empty beforehand, as earlier
    // messages would fail the second check.
    ProgramFile file;
    EXPECT_EQ(LoadProgramFile(Write(name, bytes), sink, file), kExitDone) << name;
    EXPECT_TRUE(sink.messages.empty()) << name;
    return file;
  }

  fs::path dir;
  CollectingSink sink;
  MessageSink* previous = nullptr;
};

TEST(FileKinds, TheExtensionDecidesInAnyCase) {
  struct Case {
    const char* path;
    FileKind kind;
    const char* name;
  };
  // Only the part after the last dot counts, so riff.pat.bak is unsupported, and so is pat, which
  // has no dot. Songs and MIDI files share the name "song".
  for (const Case& c :
       {Case{"a.sng", FileKind::SongFile, "song"}, Case{"dir/B.Mid", FileKind::MidiFile, "song"},
        Case{"c.MIDI", FileKind::MidiFile, "song"},
        Case{"riff.pat", FileKind::PatternFile, "pattern"},
        Case{"GM.DRM", FileKind::DrumKitFile, "drumKit"},
        Case{"gm.Pls", FileKind::PatchListFile, "patchList"},
        Case{"DEFAULT.DEF", FileKind::DefinitionsFile, "definitions"},
        Case{"default.wNd", FileKind::LayoutFile, "layout"},
        Case{"notes.txt", FileKind::Unsupported, ""}, Case{"pat", FileKind::Unsupported, ""},
        Case{"riff.pat.bak", FileKind::Unsupported, ""}}) {
    EXPECT_EQ(KindOfFile(c.path), c.kind) << c.path;
    EXPECT_STREQ(KindName(c.kind), c.name) << c.path;
    // Songs have a name but are not program files, and unsupported files have an empty name; every
    // other kind in the table must be one.
    EXPECT_EQ(IsProgramFileKind(c.kind), std::string(c.name) != "song" && c.name[0] != 0) << c.path;
  }
}

// A pattern stored at bars 11-12 with its events out of order: the file
// loads as the program loads it, from tick 0 and sorted.
Bytes PatternImage() {
  Bytes events = Cat({Event(30, 0xC3, {5}), NoteEvent(0, 0x92, 60, 100, 96),
                      Event(10, 0xB2, {7, 90}), Event(20, 0xF0, {0x43, 0x10, 0xF7}), End(96)});
  auto song = MakeSong();
  int16_t p = -1;
  // The pattern runs from 1920 to 2304, which gives the length of 384 the tests expect. The block
  // is sized for the events exactly, and the copy below fills it in their unsorted order.
  uint8_t* block = NewPattern(*song, uint32_t(events.size()), 1920, 2304, false, &p);
  EXPECT_NE(block, nullptr);
  std::memcpy(block, events.data(), events.size());
  SetName(song->patterns[p].name, "Riff");
  song->patterns[p].channel = 3;
  song->patterns[p].transpose = -12;
  song->patterns[p].volume = 100;
  return BuildPatternImage(*song, p);
}

TEST_F(ProgramFileTest, APatternFileShowsItsRecordAndItsEventsAsLoaded) {
  ProgramFile file = Load("riff.PAT", PatternImage());
  ASSERT_EQ(file.kind, FileKind::PatternFile);
  std::string text = PatternFileSummary(*file.song, file.pattern);
  for (const char* line :
       {"Type:        pattern file\n", "Name:        Riff\n", "Length:      384 ticks\n",
        "Settings:    channel 3, volume 100, transpose -12\n",
        "Events:      4 (notes 1, controllers 1, programs 1, system exclusive 1, other 0)\n",
        "Times:       first event at 0, last at 30\n"})
    EXPECT_TRUE(Contains(text, line)) << line << "in\n" << text;

  Json json = PatternFileJson(*file.song, file.pattern);
  // Pins the key order of the output: if keys were sorted by name, "channel" would come before
  // "kind".
  EXPECT_EQ(json.begin().key(), "kind");
  EXPECT_EQ(json["kind"], "pattern");
  EXPECT_EQ(json["name"], "Riff");
  EXPECT_EQ(json["length"], 384);
  EXPECT_EQ(json["channel"], 3);
  EXPECT_EQ(json["transpose"], -12);
  EXPECT_EQ(json["volume"], 100);
  // PatternImage sets neither program nor pan. The JSON gives the values that stand for unset, -1
  // and -65, while the settings line of the summary leaves both out.
  EXPECT_EQ(json["program"], -1);
  EXPECT_EQ(json["pan"], -65);
  // The events were stored at ticks 30, 0, 10 and 20 and come back sorted. A status is the whole
  // byte in decimal, 0x92 being 146, and only the note has a length. The end event is not listed.
  EXPECT_EQ(json["events"], Json::parse(R"([
      {"t": 0, "status": 146, "data": [60, 100], "length": 96},
      {"t": 10, "status": 178, "data": [7, 90]},
      {"t": 20, "status": 240, "data": [67, 16, 247]},
      {"t": 30, "status": 195, "data": [5]}])"));
}

TEST_F(ProgramFileTest, ADrumKitFileListsTheDrumsInUse) {
  DrumKit kit;
  InitDrumKit(kit);
  SetName(kit.name, "Studio");
  kit.gridChoice = 12;
  SetName(kit.drums[3].name, "Snare");
  kit.drums[3].key = 38;
  kit.drums[3].mute = 1;
  kit.drums[3].length = 24;
  // Drum 100 goes in and drum 71 comes out, so the count stays at 72: drums 0 to 70 and drum 100.
  // Its key 90 is F# 5, as C 3 is 60 and 90 = 60 + 24 + 6.
  InitDrumRecord(kit, 100, 11, 90, 1);
  kit.drums[100].solo = 1;
  kit.drums[71].inUse = 0;
  SetCurrentDrum(kit, 3);
  ProgramFile file = Load("studio.drm", BuildDrumImage(kit));

  std::string text = DrumKitFileSummary(file.drumKit);
  for (const char* line :
       {"Name:        Studio\n", "Grid:        choice 12\n", "Drums:       72 in use, current 3\n"})
    EXPECT_TRUE(Contains(text, line)) << line << "in\n" << text;
  EXPECT_TRUE(Contains(text, "     3  Snare                   10  D  1   127      24  mute\n"))
      << text;
  EXPECT_TRUE(Contains(text, "   100  Drum 100                11  F# 5   127      48  solo\n"))
      << text;
  EXPECT_FALSE(Contains(text, "    71  ")) << "a drum out of use is not listed";

  Json json = DrumKitFileJson(file.drumKit);
  EXPECT_EQ(json.begin().key(), "kind");
  EXPECT_EQ(json["kind"], "drumKit");
  EXPECT_EQ(json["name"], "Studio");
  EXPECT_EQ(json["gridChoice"], 12);
  EXPECT_EQ(json["currentDrum"], 3);
  ASSERT_EQ(json["drums"].size(), 72u);
  EXPECT_EQ(json["drums"][3], Json::parse(R"({"index": 3, "name": "Snare", "channel": 10,
      "key": 38, "velocity": 127, "length": 24, "mute": true, "solo": false})"));
  EXPECT_EQ(json["drums"][70]["index"], 70);
  // The list holds only drums in use, so position and drum number part after 70: position 71 holds
  // drum 100, and "index" is what identifies a drum.
  EXPECT_EQ(json["drums"][71]["index"], 100);
  EXPECT_EQ(json["drums"][71]["solo"], true);
}

TEST_F(ProgramFileTest, APatchListFileGivesItsInstrumentPrefixAndPrograms) {
  PatchList list{};
  SetInstrumentName(list, "Tone Module");
  SetPatchPrefix(list, "TM");
  SetPatchName(list, 0, "Grand Piano");
  // The name holds the single byte 0xE9. The summary passes it through unchanged, while the JSON
  // must carry it as UTF-8. The escape ends at the l, which is not a hex digit.
  SetPatchName(list, 5, "Glass \xE9lectrique");
  SetPatchName(list, 127, "Gunshot");
  // Any file name is looked at, not only one a slot could carry.
  ProgramFile file = Load("tone module list.PLS", BuildPatchListImage(list));

  std::string text = PatchListFileSummary(file.patchList);
  for (const char* line :
       {"Instrument:  Tone Module\n", "Prefix:      TM\n", "Programs:    3 named, 125 empty\n",
        "     0  Grand Piano\n", "     5  Glass \xE9lectrique\n", "   127  Gunshot\n"})
    EXPECT_TRUE(Contains(text, line)) << line << "in\n" << text;
  // The five leading spaces matter: without them the text could also match the end of a longer
  // number.
  EXPECT_FALSE(Contains(text, "     1  ")) << "empty programs are not listed";

  Json json = PatchListFileJson(file.patchList);
  EXPECT_EQ(json.begin().key(), "kind");
  EXPECT_EQ(json["kind"], "patchList");
  EXPECT_EQ(json["instrument"], "Tone Module");
  EXPECT_EQ(json["prefix"], "TM");
  ASSERT_EQ(json["programs"].size(), 128u);
  EXPECT_EQ(json["programs"][0], "Grand Piano");
  EXPECT_EQ(json["programs"][1], "");
  EXPECT_EQ(json["programs"][5], "Glass \u00E9lectrique") << "8-bit names become UTF-8";
  EXPECT_EQ(json["programs"][127], "Gunshot");
}

TEST_F(ProgramFileTest, ADefinitionsFileShowsTheSetUpAsStored) {
  Definitions d;
  d.timebase = 480;
  d.songStart = {1, 2, 3, 4};
  d.frameRateControl = 902;
  d.leftLocator = 768;
  d.rightLocator = 3840;
  d.sendMidiClock = 1;
  // Channels are stored from 0: the summary adds one and prints channel 4, but the JSON keeps the
  // stored 3. The channel filter at index 4 likewise prints as channel 5.
  d.metronomeChannel = 3;
  d.countInBars = 2;
  d.timerPeriod = 5;
  d.channelFilters[4] = 1;
  // The two note entries show as one "notes" item. System exclusive is not set here, yet is
  // expected as filtered, so it comes from the defaults of Definitions.
  d.messageFilters[1] = d.messageFilters[0] = 1;  // notes
  SetFieldText(d.outputPorts[0], "A: One");
  SetFieldText(d.outputPorts[1], "C: Two");
  SetFieldText(d.inputPorts[0], "B: Keys");
  SetFieldText(d.metronomePort, "C: Two");
  SetFieldText(d.mixerControls[6].name, "Flat");
  // An emptied slot is skipped in the summary, which goes from 1 to 3, but stays in the JSON as an
  // empty string so that positions still match the list numbers used by the routing.
  d.patchListFiles[2] = {};
  // One changed entry makes the summary print the whole row for port B. The 1 in its tenth place
  // is the built-in routing, which port A still has, so port A gets no row.
  d.patchRouting[1][0] = 2;
  ProgramFile file = Load("studio.def", BuildDefinitionsImage(d));

  std::string text = DefinitionsFileSummary(file.definitions);
  for (const char* line :
       {"Timebase:    480\n",
        "Song start:  01:02:03:04   Frame rate: 24 fps (control 902, rate 2400)\n",
        "Locators:    left 768, right 3840\n", "send MIDI clock on",
        "Input filtered: channels 5; messages notes, system exclusive\n",
        "MIDI notes on, channel 4,", "count-in 2 bars\n", "Preferences: timer 5 ms",
        "        7  Flat        none                0  127      100\n",
        "        4  Pan         controller 10       0  127       64\n",
        "Output ports: A: One, C: Two\n", "Input ports:  B: Keys\n",
        "Role ports:  metronome C: Two, mixer -,", "Patch lists: 0 GM.PLS, 1 GMDRUMS.PLS, 3 ",
        "  port B: 2 0 0 0 0 0 0 0 0 1 0 0 0 0 0 0\n"})
    EXPECT_TRUE(Contains(text, line)) << line << "in\n" << text;
  EXPECT_FALSE(Contains(text, "port A:")) << "ports routed as built in are not listed";

  Json json = DefinitionsFileJson(file.definitions);
  EXPECT_EQ(json.begin().key(), "kind");
  EXPECT_EQ(json["kind"], "definitions");
  EXPECT_EQ(json["timebase"], 480);
  EXPECT_EQ(json["songStart"], Json::parse("[1, 2, 3, 4]"));
  EXPECT_EQ(json["locators"], Json::parse(R"({"left": 768, "right": 3840})"));
  EXPECT_EQ(json["sync"]["sendMidiClock"], true);
  EXPECT_EQ(json["sync"]["framesPerSecond"], 24);
  EXPECT_EQ(json["midi"]["channelFilters"][4], true);
  EXPECT_EQ(json["midi"]["channelFilters"][5], false);
  EXPECT_EQ(json["midi"]["messageFilters"], Json::parse(R"({"notes": true, "aftertouch": false,
      "controllers": false, "programChange": false, "channelPressure": false,
      "pitchBend": false, "systemExclusive": true})"));
  EXPECT_EQ(json["metronome"]["channel"], 3);
  EXPECT_EQ(json["preferences"]["timerPeriod"], 5);
  EXPECT_EQ(json["mixer"]["controls"][6], Json::parse(R"({"name": "Flat", "status": 255,
      "controller": 0, "minimum": 0, "maximum": 127, "initial": 100})"));
  EXPECT_EQ(json["ports"], Json::parse(R"({"outputs": ["A: One", "C: Two"],
      "inputs": ["B: Keys"], "metronome": "C: Two", "mixer": "", "syncOutput": "",
      "syncInput": ""})"));
  EXPECT_EQ(json["patchLists"]["files"].size(), 16u);
  EXPECT_EQ(json["patchLists"]["files"][1], "GMDRUMS.PLS");
  EXPECT_EQ(json["patchLists"]["files"][2], "");
  EXPECT_EQ(json["patchLists"]["routing"][1][0], 2);
  EXPECT_EQ(json["patchLists"]["routing"][0][9], 1);
}

TEST_F(ProgramFileTest, ALayoutFileShowsEveryWindowAndItsViewOptions) {
  WindowLayout l;
  // The values are left, top, width, height, minimised, maximised, title bar, open, and the two
  // scroll positions. The three windows differ in their flags so that swapped fields would show:
  // the piano roll has a title bar but is closed, the mixer is open and minimised without one.
  l.Placement(LayoutWindow::Track) = {0, 0, 640, 480, 0, 1, 1, 1, 2, 10};
  l.Placement(LayoutWindow::PianoRoll) = {40, 30, 500, 300, 0, 0, 1, 0, 0, 0};
  l.Placement(LayoutWindow::Mixer) = {10, 20, 625, 300, 1, 0, 0, 1, 0, 0};
  l.track.columnShown.fill(0);
  l.track.columnShown[0] = l.track.columnShown[17] = 1;
  l.track.listWidth = 200;
  l.pianoRoll[0] = 17;
  l.eventList.typeShown = {1, 0, 1, 0, 0, 0, 1};
  l.drum.zoom = 9;
  l.conductorZoom = 4;
  l.transport[kTransportConductorSwitch] = 1;
  // The gap comes after three commands, so the six behind it must not appear in the summary or the
  // JSON.
  l.fastMenu = {20, 21, 23, kFastMenuNoCommand, 1, 2, 3, 4, 5, 6};
  ProgramFile file = Load("studio.wnd", BuildLayoutImage(l));

  std::string text = LayoutFileSummary(file.layout);
  for (const char* line :
       {"  Track        maximised       0       0     640     480  yes    2, 10\n",
        "  Piano roll   closed         40      30     500     300  yes    0, 0\n",
        "  Mixer        minimised      10      20     625     300  no     0, 0\n",
        "Track window: columns Name, Midi; list width 200, zoom 8,", "Piano roll:  zoom 17,",
        "Event list:  shows notes, controllers, system exclusive;",
        "Drum editor: columns Name, Ch, Key, Vel, Len, Mute, Solo; name width 0, zoom 9,",
        "Conductor:   zoom 4, option 0\n",
        "Transport:   switches 0 0 0 0 0 0 0 1 0 (conductor on)\n",
        "Fast menu:   commands 20 21 23\n"})
    EXPECT_TRUE(Contains(text, line)) << line << "in\n" << text;

  Json json = LayoutFileJson(file.layout);
  EXPECT_EQ(json.begin().key(), "kind");
  EXPECT_EQ(json["kind"], "layout");
  ASSERT_EQ(json["windows"].size(), 11u);
  EXPECT_EQ(json["windows"][1], Json::parse(R"({"window": "pianoRoll", "open": false,
      "left": 40, "top": 30, "width": 500, "height": 300, "minimised": false,
      "maximised": false, "titleBar": true, "hScroll": 0, "vScroll": 0})"));
  EXPECT_EQ(json["windows"][7]["window"], "mixer");
  EXPECT_EQ(json["windows"][7]["minimised"], true);
  EXPECT_EQ(json["windows"][10]["window"], "editorsBar");
  EXPECT_EQ(json["track"]["columns"].size(), 18u);
  EXPECT_EQ(json["track"]["columns"]["Midi"], true);
  EXPECT_EQ(json["track"]["columns"]["Prog"], false);
  EXPECT_EQ(json["track"]["listWidth"], 200);
  EXPECT_EQ(json["pianoRoll"]["zoom"], 17);
  EXPECT_EQ(json["pianoRoll"]["view"].size(), 6u);
  EXPECT_EQ(json["eventList"]["shown"]["systemExclusive"], true);
  EXPECT_EQ(json["eventList"]["shown"]["pitchBend"], false);
  EXPECT_EQ(json["score"].size(), 32u);
  EXPECT_EQ(json["drum"]["zoom"], 9);
  EXPECT_EQ(json["conductor"], Json::parse(R"({"zoom": 4, "option": 0})"));
  EXPECT_EQ(json["transport"]["conductorOn"], true);
  EXPECT_EQ(json["fastMenu"], Json::parse("[20, 21, 23]")) << "the list ends at the first gap";
}

// Every kind refuses a damaged file with its own message and exit 3, and
// nothing shorter than 14 bytes is read at all.
TEST_F(ProgramFileTest, ADamagedFileOfEachKindIsRefusedWithTheProgramsMessage) {
  Bytes pattern = PatternImage();
  Bytes patternBadTag = pattern;
  patternBadTag[0] = 'P';
  Bytes patternCut(pattern.begin(), pattern.end() - 1);  // the stored size runs past the end
  Bytes patternBadEvent = pattern;
  patternBadEvent[109 + 3] = 0x85;  // not a status a pattern holds
  DrumKit kit;
  InitDrumKit(kit);
  Bytes drum = BuildDrumImage(kit);
  Bytes drumCut(drum.begin(), drum.end() - 1);
  Bytes drumBadTag = drum;
  drumBadTag[3] = 'n';
  // Exactly 14 bytes, the least that is read, so the refusal comes from the content and not from
  // the length.
  Bytes patchBadTag = {'p', 'a', 't', 't', '\r', '\n', 'X', '\r', '\n', 'Y', '\r', '\n', 'Z', 'Z'};
  Bytes definitions = BuildDefinitionsImage(Definitions{});
  Bytes definitionsCut(definitions.begin(), definitions.end() - 1);
  Bytes layout = BuildLayoutImage(WindowLayout{});
  Bytes layoutBadTag = layout;
  layoutBadTag[0] = 'W';
  Bytes layoutCut(layout.begin(), layout.begin() + 799);
  struct Case {
    const char* name;
    // A reference, so the images must be named locals that outlive the loop.
    const Bytes& bytes;
    int message;
  };
  const Bytes tiny(13, 'x');
  // The 13-byte files get the message for a file that cannot be opened, but still count as
  // refused; a missing file gives the same message with a different exit code.
  for (const Case& c :
       {Case{"tag.pat", patternBadTag, msg::kNotAPatternFile},
        Case{"cut.pat", patternCut, msg::kNotAPatternFile},
        Case{"event.pat", patternBadEvent, msg::kNotAPatternFile},
        Case{"cut.drm", drumCut, msg::kNotADrumFile},
        Case{"tag.drm", drumBadTag, msg::kNotADrumFile},
        Case{"tag.pls", patchBadTag, msg::kNotAPatchListFile},
        Case{"cut.def", definitionsCut, msg::kNotADefinitionFile},
        Case{"tag.wnd", layoutBadTag, msg::kNotALayoutFile},
        Case{"cut.wnd", layoutCut, msg::kNotALayoutFile},
        Case{"tiny.pat", tiny, msg::kCannotOpenFile}, Case{"tiny.drm", tiny, msg::kCannotOpenFile},
        Case{"tiny.pls", tiny, msg::kCannotOpenFile}, Case{"tiny.def", tiny, msg::kCannotOpenFile},
        Case{"tiny.wnd", tiny, msg::kCannotOpenFile}}) {
    // All cases share one sink, and Ids() must return this case's message alone.
    sink.messages.clear();
    ProgramFile file;
    EXPECT_EQ(LoadProgramFile(Write(c.name, c.bytes), sink, file), kExitRefused) << c.name;
    EXPECT_EQ(Ids(), std::vector<int>{c.message}) << c.name;
    ASSERT_FALSE(sink.messages.empty());
    EXPECT_TRUE(Contains(sink.messages[0].text, c.name)) << sink.messages[0].text;
  }
}

TEST_F(ProgramFileTest, AMissingFileIsAnInputOutputError) {
  for (const char* name : {"absent.pat", "absent.drm", "absent.pls", "absent.def", "absent.wnd"}) {
    sink.messages.clear();
    ProgramFile file;
    EXPECT_EQ(LoadProgramFile((dir / name).string(), sink, file), kExitInputOutput) << name;
    EXPECT_EQ(Ids(), std::vector<int>{msg::kCannotOpenFile}) << name;
  }
}

TEST_F(ProgramFileTest, APatternWithoutMemoryForItsCopyIsOutOfMemory) {
  // Building the image allocates a song and a pattern, so it has to be written before the budget
  // drops to zero; only the load may run out.
  std::string path = Write("riff.pat", PatternImage());
  test::AllocBudget budget(0);
  ProgramFile file;
  EXPECT_EQ(LoadProgramFile(path, sink, file), kExitOutOfMemory);
  EXPECT_EQ(Ids(), std::vector<int>{msg::kRunningShortOfMemory});
}

}  // namespace
}  // namespace tessera::cli

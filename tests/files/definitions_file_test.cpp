/*
 * Pins down the byte layout of the definitions image and the way its values reach a song and a
 * patch list table. A Definitions value sits in the middle: it is built into an image and parsed
 * back, applied to a song, or gathered from a song and table. The image tests patch single bytes
 * of a freshly built image, parse it and look at what survives. The file tests run the whole path
 * through a temporary directory, and the recorded messages show which failures were reported.
 */
#include "files/definitions_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "files/file_io.h"
#include "model/message_ids.h"
#include "model/patterns.h"
#include "support/test_support.h"

namespace tessera {
namespace {

namespace fs = std::filesystem;

// Reads low byte first, and the narrowing to int16_t turns FF FF into -1.
int16_t WordAt(const std::vector<uint8_t>& image, size_t offset) {
  return int16_t(image[offset] | (image[offset + 1] << 8));
}
// A negative value goes through uint16_t before the shift, so -4 is stored as FC FF.
void SetWordAt(std::vector<uint8_t>& image, size_t offset, int16_t value) {
  image[offset] = uint8_t(value);
  image[offset + 1] = uint8_t(uint16_t(value) >> 8);
}
// Setting 1 sits at 32, right after the header, and setting 35 at 100, so the words end at 102
// where the locators begin.
size_t SettingAt(int number) { return 32 + size_t(number - 1) * 2; }  // 1-based as listed
// Reads up to the first zero byte, so the field must be terminated, and whatever follows the
// terminator is not compared.
std::string TextAt(const std::vector<uint8_t>& image, size_t offset) {
  return reinterpret_cast<const char*>(&image[offset]);
}

template <size_t N>
void Set(std::array<char, N>& field, std::string_view text) {
  SetFieldText(field, text);
}

// The values must already lie within the limits that parsing applies, because the round-trip tests
// expect them back unchanged.
Definitions Sample() {
  Definitions d;
  d.songStart = {1, 2, 3, 4};
  d.timebase = 480;
  d.sendMidiClock = 1;
  d.relocateDelay = 1500;
  d.frameRateControl = 905;
  d.framesPerSecond = 30;
  d.frameRate100 = 3000;
  d.userKnob2Type = 3;
  // This channel, the count-in, the timer choice and the timer period each sit on their upper
  // limit, so a limit set one too low breaks the round trip.
  d.metronomeChannel = 15;
  d.countInBars = 4;
  d.timerChoice = 10;
  d.timerPeriod = 20;
  // Four different bytes make a wrong byte order show up.
  d.leftLocator = 0x01020304;
  d.rightLocator = 768000;
  d.channelFilters[3] = 1;
  // The first two entries have to agree, since parsing makes entry 0 follow entry 1.
  d.messageFilters = {1, 1, 0, 1, 0, 0, 1, 0};
  d.mixerControls[4].status = 0xE0;
  d.mixerControls[4].controller = 0;
  d.mixerControls[4].minimum = 10;
  d.mixerControls[4].maximum = 100;
  d.mixerControls[4].initial = 64;
  Set(d.mixerControls[4].name, "Bend");
  Set(d.outputPorts[0], "A: Synth");
  Set(d.outputPorts[1], "B: USB MIDI");
  Set(d.inputPorts[0], "A: Keyboard");
  Set(d.metronomePort, "B: USB MIDI");
  Set(d.mixerPort, "A: Synth");
  Set(d.syncOutputPort, "B: USB MIDI");
  Set(d.syncInputPort, "A: Keyboard");
  Set(d.patchListFiles[2], "MINE.PLS");
  d.patchRouting[4][9] = 2;
  return d;
}

TEST(DefinitionsImage, FieldsSitAtTheirOffsets) {
  std::vector<uint8_t> image = BuildDefinitionsImage(Sample());
  // Stops the test here on a wrong size, as the checks below index the image directly.
  ASSERT_EQ(image.size(), kDefinitionsFileSize);
  // The length of 6 takes in the zero byte after the 2, which a string comparison would stop at.
  EXPECT_EQ(std::memcmp(image.data(), "defi\x02\x00", 6), 0);
  for (size_t i = 6; i < 32; ++i) EXPECT_EQ(image[i], 0) << i;
  EXPECT_EQ(WordAt(image, SettingAt(1)), 1);
  EXPECT_EQ(WordAt(image, SettingAt(4)), 4);
  EXPECT_EQ(WordAt(image, SettingAt(5)), 480);
  EXPECT_EQ(WordAt(image, SettingAt(8)), 1);
  EXPECT_EQ(WordAt(image, SettingAt(9)), 1500);
  EXPECT_EQ(WordAt(image, SettingAt(15)), 30);
  EXPECT_EQ(WordAt(image, SettingAt(16)), 905);
  // Sample leaves this one alone, so the built-in 906 is expected.
  EXPECT_EQ(WordAt(image, SettingAt(17)), 906);
  EXPECT_EQ(WordAt(image, SettingAt(18)), 2);
  EXPECT_EQ(WordAt(image, SettingAt(19)), 3000);
  EXPECT_EQ(WordAt(image, SettingAt(20)), 3);
  EXPECT_EQ(WordAt(image, SettingAt(21)), 11);
  EXPECT_EQ(WordAt(image, SettingAt(29)), 15);
  EXPECT_EQ(WordAt(image, SettingAt(32)), 4);
  EXPECT_EQ(WordAt(image, SettingAt(34)), 10);
  EXPECT_EQ(WordAt(image, SettingAt(35)), 20);
  EXPECT_EQ(SettingAt(35) + 2, 102u);
  // Locators are big-endian.
  EXPECT_EQ((std::vector<uint8_t>(&image[102], &image[106])), (std::vector<uint8_t>{1, 2, 3, 4}));
  // 768000 is 0x000BB800, written high byte first.
  EXPECT_EQ((std::vector<uint8_t>(&image[106], &image[110])),
            (std::vector<uint8_t>{0x00, 0x0B, 0xB8, 0x00}));
  // One byte per channel from 110, and 16 of them reach the message filters at 126.
  EXPECT_EQ(image[110 + 3], 1);
  EXPECT_EQ((std::vector<uint8_t>(&image[126], &image[134])),
            (std::vector<uint8_t>{1, 1, 0, 1, 0, 0, 1, 0}));
  // Minimum, maximum and initial are three tables of 7 words, 14 bytes each, at 134, 148 and 162.
  // Control 4 is therefore 8 bytes into each table.
  EXPECT_EQ(WordAt(image, 134 + 8), 10);   // minimum of control 4
  EXPECT_EQ(WordAt(image, 148 + 8), 100);  // maximum
  EXPECT_EQ(WordAt(image, 162 + 8), 64);   // initial
  EXPECT_EQ(WordAt(image, 162), 127);      // the volume starts at 127
  // Seven names of 11 bytes fill 176 to 252. The 7 status bytes follow at 253 and the 7 controller
  // numbers at 260, ending at 267.
  EXPECT_EQ(TextAt(image, 176), "Volume");
  EXPECT_EQ(TextAt(image, 176 + 4 * 11), "Bend");
  EXPECT_EQ(TextAt(image, 176 + 5 * 11), "Chorus");
  EXPECT_EQ(image[253 + 4], 0xE0);
  EXPECT_EQ(image[253 + 6], 0xFF);
  // Entry 4 is the 0 set by Sample; the other entries are built-in values.
  EXPECT_EQ((std::vector<uint8_t>(&image[260], &image[267])),
            (std::vector<uint8_t>{7, 7, 7, 10, 0, 93, 0}));
  // Port names take 32 bytes each, so the 512 bytes from 267 to 779 have room for 16 outputs, and
  // the same again for inputs up to 1291.
  EXPECT_EQ(TextAt(image, 267 + 32), "B: USB MIDI");
  EXPECT_EQ(image[267 + 64], 0);
  EXPECT_EQ(TextAt(image, 779), "A: Keyboard");
  // The song start is stored a second time as text: 11 characters and a terminator, which puts the
  // next field at 1303.
  EXPECT_EQ(TextAt(image, 1291), "01:02:03:04");
  EXPECT_EQ(TextAt(image, 1303), "B: USB MIDI");
  EXPECT_EQ(TextAt(image, 1335), "A: Synth");
  EXPECT_EQ(TextAt(image, 1367), "B: USB MIDI");
  EXPECT_EQ(TextAt(image, 1399), "A: Keyboard");
  // Patch list names take 13 bytes each, so 16 of them run from 1431 to 1639, where the routing
  // table starts.
  EXPECT_EQ(TextAt(image, 1431), "GM.PLS");
  EXPECT_EQ(TextAt(image, 1431 + 13), "GMDRUMS.PLS");
  EXPECT_EQ(TextAt(image, 1431 + 26), "MINE.PLS");
  EXPECT_EQ(TextAt(image, 1431 + 15 * 13), "EVS1.PLS");
  EXPECT_EQ(image[1639 + 9], 1);  // channel 10 of port 0: the drum list
  // Routing is stored as one row of 16 channels per port: port 4, channel index 9 is byte 4 * 16 +
  // 9 = 73.
  EXPECT_EQ(image[1639 + 4 * 16 + 9], 2);
  EXPECT_EQ(image[1639 + 255], 0);
}

TEST(DefinitionsImage, BuiltInDefaultsAreWritten) {
  std::vector<uint8_t> image = BuildDefinitionsImage(Definitions{});
  // Pairs of setting number and expected word. Changing a built-in default means changing its pair
  // here.
  const std::pair<int, int16_t> words[] = {
      {5, 192}, {10, 1},    {11, 0}, {12, 1},   {13, 0},  {14, 1}, {15, 25}, {16, 903}, {17, 906},
      {18, 2},  {19, 2500}, {20, 9}, {21, 11},  {22, 1},  {23, 0}, {24, 1},  {25, 1},   {26, 0},
      {27, 1},  {28, 1},    {29, 9}, {30, 100}, {31, 70}, {32, 1}, {33, 0},  {34, 5},   {35, 10}};
  for (auto [number, value] : words) EXPECT_EQ(WordAt(image, SettingAt(number)), value) << number;
  EXPECT_EQ(image[126 + 7], 1);  // system exclusive input is filtered
  EXPECT_EQ(TextAt(image, 1291), "00:00:00:00");
}

TEST(DefinitionsImage, BuildThenParseGivesTheSameDefinitions) {
  for (const Definitions& d : {Definitions{}, Sample()}) {
    Definitions back;
    // Neither definition uses 48, so a parse that left the target untouched could not pass, not
    // even for the defaults.
    back.timebase = 48;
    ASSERT_TRUE(ParseDefinitionsImage(BuildDefinitionsImage(d), back, "A.DEF"));
    EXPECT_EQ(back, d);
  }
}

TEST(DefinitionsImage, TheHeadersReservedWordsAreWrittenAsZeroAndNeverRead) {
  // The display size once lived in the first reserved word; the settings file
  // keeps it now, so every header is written as the original layout has it.
  std::vector<uint8_t> image = BuildDefinitionsImage(Sample());
  ASSERT_EQ(image.size(), kDefinitionsFileSize);
  for (size_t i = 6; i < 32; ++i) EXPECT_EQ(image[i], 0) << i;
  // A file that carries a value there reads the same as one that does not.
  std::vector<uint8_t> marked = image;
  // Puts the little-endian word 150 into the first reserved place.
  marked[6] = 150;
  marked[7] = 0;
  Definitions plain, withWord;
  ASSERT_TRUE(ParseDefinitionsImage(image, plain, "A.DEF"));
  ASSERT_TRUE(ParseDefinitionsImage(marked, withWord, "A.DEF"));
  // Comparing rebuilt images also shows that the 150 is not carried into the next save.
  EXPECT_EQ(BuildDefinitionsImage(withWord), BuildDefinitionsImage(plain));
}

TEST(DefinitionsImage, ShortOrForeignImagesAreRefused) {
  test::MessageRecorder messages;
  Definitions d = Sample();
  std::vector<uint8_t> image = BuildDefinitionsImage(Definitions{});
  // A single missing byte is enough for refusal; the size is not rounded or padded.
  std::vector<uint8_t> shortImage(image.begin(), image.end() - 1);
  std::vector<uint8_t> foreign = image;
  std::memcpy(foreign.data(), "wind", 4);
  EXPECT_FALSE(ParseDefinitionsImage(shortImage, d, "SHORT.DEF"));
  // The name holds format specifiers, which must come out literally in the message text checked
  // below.
  EXPECT_FALSE(ParseDefinitionsImage(foreign, d, "%d%s.DEF"));
  // A refused image leaves the caller's definitions as they were.
  EXPECT_EQ(d, Sample());
  // The ids are asserted first because the next lines index into the reports.
  ASSERT_EQ(messages.Ids(), (std::vector<int>{msg::kNotADefinitionFile, msg::kNotADefinitionFile}));
  EXPECT_EQ(messages.reports[0].args, std::vector<std::string>{"SHORT.DEF"});
  EXPECT_EQ(messages.reports[1].text, "%d%s.DEF is not a Tessera Definition File");
}

TEST(DefinitionsImage, SettingsAreLimitedToWhatTheirDialogsAllow) {
  struct Case {
    int number;
    int16_t stored;
    int16_t loaded;
  };
  // Out-of-range values are treated in two ways. Quantities move to the nearest limit, as 5000
  // becomes 2000 and -20 becomes 0 for setting 9. Choices from a fixed set return to their
  // default, as timebase 100 becomes 192 and setting 20 goes from 14 to 9, not to 13. Flags turn
  // any of the nonzero values tried here into 1, while setting 18 keeps 77 unchanged.
  const Case cases[] = {
      {1, 30, 23},    {2, 75, 59},    {3, -4, 0},      {4, 40, 24},    // frames below 25 fps
      {5, 100, 192},  {5, 0, 192},    {5, 720, 720},   {5, 224, 224},  // one of the 12 timebases
      {6, 3, 1},      {8, -1, 1},     {9, 5000, 2000}, {9, -20, 0},   {16, 901, 903},
      {16, 902, 902}, {17, 905, 906}, {17, 907, 907},  {18, 77, 77},  {20, 14, 9},
      {21, -1, 11},   {20, 13, 13},   {29, 16, 15},    {29, -1, 0},   {30, 0, 1},
      {31, 128, 127}, {32, 5, 4},     {32, -1, 0},     {33, 2, 1},    {34, 11, 10},
      {34, -1, 0},    {35, 0, 1},     {35, -10, 1},    {35, 500, 20},
  };
  for (const Case& c : cases) {
    // Each case starts from a clean default image, so one bad value cannot influence the next
    // case.
    std::vector<uint8_t> image = BuildDefinitionsImage(Definitions{});
    SetWordAt(image, SettingAt(c.number), c.stored);
    Definitions d;
    ASSERT_TRUE(ParseDefinitionsImage(image, d, "A.DEF"));
    // Building again lets the table name a setting by its number alone, without mapping it to a
    // member of Definitions.
    std::vector<uint8_t> again = BuildDefinitionsImage(d);
    EXPECT_EQ(WordAt(again, SettingAt(c.number)), c.loaded) << c.number << " " << c.stored;
  }
}

TEST(DefinitionsImage, FrameRateFollowsItsButton) {
  // Each row holds the control value, the whole frames per second and the rate times 100. Both 904
  // and 905 count 30 frames, and only the last column tells them apart.
  const std::array<int16_t, 3> rows[] = {
      {902, 24, 2400}, {903, 25, 2500}, {904, 30, 2997}, {905, 30, 3000}};
  for (const auto& row : rows) {
    std::vector<uint8_t> image = BuildDefinitionsImage(Definitions{});
    // The stored 99 here and the 1 in setting 19 must both be overruled by the value derived from
    // setting 16.
    SetWordAt(image, SettingAt(15), 99);
    SetWordAt(image, SettingAt(16), row[0]);
    SetWordAt(image, SettingAt(19), 1);
    Definitions d;
    ASSERT_TRUE(ParseDefinitionsImage(image, d, "A.DEF"));
    EXPECT_EQ(d.framesPerSecond, row[1]);
    EXPECT_EQ(d.frameRate100, row[2]);
  }
}

TEST(DefinitionsImage, MixerControlsAreLimited) {
  std::vector<uint8_t> image = BuildDefinitionsImage(Definitions{});
  SetWordAt(image, 134 + 0, 127);  // minimum 127: stored as 126
  // With the minimum cut to 126, the maximum becomes 127, and the default initial value of 127
  // still fits.
  SetWordAt(image, 148 + 0, 50);   // maximum below minimum: minimum + 1
  // Control 1 exceeds the range on both sides: -5 rises to 0, while 300 and 200 drop to 127.
  SetWordAt(image, 134 + 2, -5);
  SetWordAt(image, 148 + 2, 300);
  SetWordAt(image, 162 + 2, 200);
  SetWordAt(image, 134 + 4, 20);
  SetWordAt(image, 148 + 4, 40);
  // An initial value of 10 lies below this control's minimum of 20 and is raised to it.
  SetWordAt(image, 162 + 4, 10);
  SetWordAt(image, 134 + 6, 60);  // minimum = maximum: the scaling would divide by zero
  SetWordAt(image, 148 + 6, 60);
  // Fills the whole 11-byte name without a terminator; parsing keeps 10 characters so that the
  // text still ends inside its field.
  std::memset(&image[176 + 3 * 11], 'N', 11);
  // 0x90 is not accepted as a mixer status and becomes kMixerStatusNone, whereas 0xD0 on control 5
  // is kept.
  image[253 + 3] = 0x90;
  image[253 + 5] = 0xD0;
  image[260 + 4] = 200;
  Definitions d;
  ASSERT_TRUE(ParseDefinitionsImage(image, d, "A.DEF"));
  EXPECT_EQ(d.mixerControls[0].minimum, 126);
  EXPECT_EQ(d.mixerControls[0].maximum, 127);
  EXPECT_EQ(d.mixerControls[0].initial, 127);
  EXPECT_EQ(d.mixerControls[1].minimum, 0);
  EXPECT_EQ(d.mixerControls[1].maximum, 127);
  EXPECT_EQ(d.mixerControls[1].initial, 127);
  EXPECT_EQ(d.mixerControls[2].initial, 20);
  EXPECT_EQ(d.mixerControls[3].minimum, 60);
  EXPECT_EQ(d.mixerControls[3].maximum, 61);
  EXPECT_EQ(FieldText(d.mixerControls[3].name), std::string(10, 'N'));
  EXPECT_EQ(d.mixerControls[3].status, kMixerStatusNone);
  EXPECT_EQ(d.mixerControls[5].status, 0xD0);
  EXPECT_EQ(d.mixerControls[4].controller, 91);  // back to its built-in controller
}

TEST(DefinitionsImage, FlagsPortListsAndRoutingAreLimited) {
  Definitions sample = Sample();
  // Leaves a gap in the list: the entry after it must not come back.
  Set(sample.outputPorts[1], "");
  Set(sample.outputPorts[2], "C: After The Gap");
  std::vector<uint8_t> image = BuildDefinitionsImage(sample);
  // A filter byte of 5 counts as set and is normalised to 1.
  image[110] = 5;
  image[126] = 0;  // the note-off copy disagrees with Notes
  // This entry decides: 9 becomes 1, and entry 0 takes that value in place of its stored 0.
  image[127] = 9;
  // The second input name has no terminator in its 32 bytes, so 31 characters remain.
  std::memset(&image[779 + 32], 'x', 32);
  // Bytes 17 and 18 are port 1, channel indexes 1 and 2. Slots run from 0 to 15, so 16 is the
  // first invalid number, and it falls back to slot 0 just as 255 does.
  image[1639 + 17] = 16;
  image[1639 + 18] = 255;
  // All 13 bytes are filled, so 12 characters are kept.
  std::memset(&image[1431 + 13 * 3], 'P', 13);
  Definitions d;
  ASSERT_TRUE(ParseDefinitionsImage(image, d, "A.DEF"));
  EXPECT_EQ(d.channelFilters[0], 1);
  EXPECT_EQ(d.messageFilters[0], 1);
  EXPECT_EQ(d.messageFilters[1], 1);
  EXPECT_EQ(FieldText(d.outputPorts[0]), "A: Synth");
  EXPECT_EQ(FieldText(d.outputPorts[2]), "");  // the list ended at the empty entry
  EXPECT_EQ(FieldText(d.inputPorts[1]), std::string(31, 'x'));
  EXPECT_EQ(d.patchRouting[1][1], 0);
  EXPECT_EQ(d.patchRouting[1][2], 0);
  EXPECT_EQ(FieldText(d.patchListFiles[3]), std::string(12, 'P'));
}

TEST(DefinitionsSong, LoadingSetsTheSongsValuesWithoutRescaling) {
  auto song = MakeSong();
  uint8_t* events = NewPattern(*song, 4, 768, 1536, false);
  // A pattern has to exist, as patterns[0] is read below.
  ASSERT_NE(events, nullptr);
  Definitions d = Sample();
  d.timebase = 96;
  d.copyPatternsAsParents = 1;
  ApplyDefinitionsToSong(*song, d);
  EXPECT_EQ(song->settings.timebase, 96);
  // Four beats of 96 ticks give 384, so bar lengths are worked out afresh from the new timebase.
  EXPECT_EQ(song->time.bar, 384);  // 4/4 at the new timebase
  EXPECT_EQ(song->time.barLength[3], 384);
  // The tick is kept as it is: 768 was one bar into the song and is now two bars in.
  EXPECT_EQ(song->patterns[0].start, 768);
  EXPECT_EQ(song->settings.smpteOffset, (std::array<int16_t, 4>{1, 2, 3, 4}));
  EXPECT_EQ(song->settings.smpteText, "01:02:03:04");
  EXPECT_EQ(song->settings.frameRate, 30);
  EXPECT_EQ(song->settings.frameRate100, 3000);
  EXPECT_EQ(song->settings.frameRateControl, 905);
  EXPECT_EQ(song->settings.leftLocator, 0x01020304);
  EXPECT_EQ(song->settings.rightLocator, 768000);
  EXPECT_TRUE(song->prefs.copyPatternsAsParents);
}

TEST(DefinitionsSong, SavingGathersTheSongsValuesAndTheSlots) {
  auto song = MakeSong();
  song->settings.timebase = 240;
  song->settings.smpteOffset = {0, 10, 0, 5};
  song->settings.frameRate = 24;
  song->settings.frameRate100 = 2400;
  song->settings.frameRateControl = 902;
  song->settings.leftLocator = 960;
  song->settings.rightLocator = 1920;
  PatchListTable table;
  InitPatchListTable(table);
  // Removing slot 0 moves the later lists up one place, so GMDRUMS.PLS is saved first and the last
  // name is empty.
  RemovePatchListSlot(table, 0);
  // Set after the removal, so the 5 is expected in the file exactly as written here.
  table.routing[2][3] = 5;
  Definitions d;
  GatherDefinitions(*song, table, d);
  std::vector<uint8_t> image = BuildDefinitionsImage(d);
  EXPECT_EQ(WordAt(image, SettingAt(5)), 240);
  EXPECT_EQ(WordAt(image, SettingAt(15)), 24);
  EXPECT_EQ(TextAt(image, 1291), "00:10:00:05");
  // The left locator 960 is 0x3C0, and its low byte comes last in the big-endian field at 102 to
  // 105.
  EXPECT_EQ(image[105], 0xC0);
  EXPECT_EQ(TextAt(image, 1431), "GMDRUMS.PLS");
  EXPECT_EQ(TextAt(image, 1431 + 15 * 13), "");
  EXPECT_EQ(image[1639 + 2 * 16 + 3], 5);
}

// Gives each test its own directory tree, a freshly initialised patch list table and an empty
// message recorder, since GoogleTest builds a new fixture object per test.
class DefinitionsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's files.
    dir = fs::temp_directory_path() / ("tessera_def_" + std::to_string(::getpid()));
    // Clears what an earlier run with the same process id may have left behind.
    fs::remove_all(dir);
    fs::create_directories(dir / "data");
    dirs = {(dir / "config").string(), (dir / "data").string()};
    InitPatchListTable(table);
  }
  void TearDown() override { fs::remove_all(dir); }
  // Saves a list that is empty apart from its prefix, which later identifies the list found in a
  // slot. The ASSERT returns from this helper only, so the calling test carries on after a
  // failure.
  void WriteList(const std::string& name, std::string_view prefix) {
    PatchList list;
    SetPatchPrefix(list, prefix);
    std::vector<uint8_t> image = BuildPatchListImage(list);
    ASSERT_EQ(SaveFileAtomically((dir / "data" / name).string(), image), FileResult::Ok);
  }
  fs::path dir;
  ProgramDirectories dirs;
  PatchListTable table;
  test::MessageRecorder messages;
};

TEST_F(DefinitionsFileTest, LoadingInstallsTheNamedPatchLists) {
  WriteList("GM.PLS", "GM");
  WriteList("MINE.PLS", "MY");
  Definitions saved;
  // The built-in names must go first, or loading would look for lists that this test has not
  // written and report them too.
  for (auto& name : saved.patchListFiles) Set(name, "");
  Set(saved.patchListFiles[0], "GM.PLS");
  // This list cannot be loaded. It costs one message and its slot, but the load as a whole still
  // succeeds.
  Set(saved.patchListFiles[1], "/etc/X.PLS");
  Set(saved.patchListFiles[2], "MINE.PLS");
  // Points at MINE.PLS in slot 2; once slot 1 drops out, that list and this number both become 1.
  saved.patchRouting[0][0] = 2;
  saved.timebase = 384;
  std::string path = (dir / "SETUP.DEF").string();
  ASSERT_EQ(SaveFileAtomically(path, BuildDefinitionsImage(saved)), FileResult::Ok);
  auto song = MakeSong();
  Definitions d;
  ASSERT_TRUE(LoadDefinitionsFile(path, *song, d, table, dirs));
  EXPECT_EQ(song->settings.timebase, 384);
  ASSERT_EQ(CountUsedSlots(table), 2);
  EXPECT_EQ(PatchPrefix(table.slots[0]), "GM");
  EXPECT_EQ(PatchListFileName(table.slots[1]), "MINE.PLS");
  EXPECT_EQ(PatchPrefix(table.slots[1]), "MY");
  EXPECT_EQ(table.routing[0][0], 1);  // followed its list down
  EXPECT_EQ(messages.Ids(), std::vector<int>{msg::kCannotOpenFile});
  EXPECT_EQ(messages.reports[0].args, std::vector<std::string>{"/etc/X.PLS"});
}

TEST_F(DefinitionsFileTest, BadFilesChangeNothing) {
  std::string tiny = (dir / "TINY.DEF").string();
  // A file of only 13 bytes is reported as one that cannot be opened, not as a foreign file.
  ASSERT_EQ(SaveFileAtomically(tiny, std::vector<uint8_t>(13, 'd')), FileResult::Ok);
  std::string foreign = (dir / "SONG.DEF").string();
  std::vector<uint8_t> image = BuildDefinitionsImage(Definitions{});
  // Changes the leading "defi" to "defx" and keeps the size right, so only the signature can cause
  // the refusal.
  image[3] = 'x';
  ASSERT_EQ(SaveFileAtomically(foreign, image), FileResult::Ok);
  auto song = MakeSong();
  Definitions d = Sample();
  // Copied before the failed loads, to show that they leave the slots alone.
  PatchListTable before = table;
  EXPECT_FALSE(LoadDefinitionsFile(tiny, *song, d, table, dirs));
  EXPECT_FALSE(LoadDefinitionsFile(foreign, *song, d, table, dirs));
  EXPECT_FALSE(LoadDefinitionsFile((dir / "NONE.DEF").string(), *song, d, table, dirs));
  EXPECT_EQ(d, Sample());
  EXPECT_EQ(song->settings.timebase, 192);
  EXPECT_EQ(table.slots, before.slots);
  EXPECT_EQ(messages.Ids(), (std::vector<int>{msg::kCannotOpenFile, msg::kNotADefinitionFile,
                                              msg::kCannotOpenFile}));
}

TEST_F(DefinitionsFileTest, SaveThenLoadRestoresTheSetUp) {
  WriteList("GM.PLS", "GM");
  WriteList("GMDRUMS.PLS", "DR");
  auto song = MakeSong();
  song->settings.leftLocator = 384;
  // Only the two lists written above may remain, or the later load would report the missing ones.
  for (int slot = 2; slot < kPatchListSlotCount; ++slot) ClearPatchList(table.slots[slot]);
  Definitions d = Sample();
  std::string path = (dir / "DEFAULT.DEF").string();
  // Saving also updates d from the song and table: its timebase goes from 480 to the song's 192,
  // which is why the loaded copy can equal d below.
  ASSERT_TRUE(SaveDefinitionsFile(path, *song, d, table));
  // The directory "no" does not exist, so this save fails and leaves the one message expected at
  // the end.
  EXPECT_FALSE(SaveDefinitionsFile((dir / "no" / "X.DEF").string(), *song, d, table));
  auto other = MakeSong();
  Definitions back;
  PatchListTable slots;
  // Starts with the built-in slots filled, so the count of 2 below shows that loading replaces the
  // old lists and does not add to them.
  InitPatchListTable(slots);
  ASSERT_TRUE(LoadDefinitionsFile(path, *other, back, slots, dirs));
  EXPECT_EQ(back, d);
  EXPECT_EQ(other->settings.leftLocator, 384);
  EXPECT_EQ(other->settings.timebase, 192);
  EXPECT_EQ(CountUsedSlots(slots), 2);
  EXPECT_EQ(PatchPrefix(slots.slots[1]), "DR");
  EXPECT_EQ(messages.Ids(), std::vector<int>{msg::kCannotCreateFile});
}

}  // namespace
}  // namespace tessera

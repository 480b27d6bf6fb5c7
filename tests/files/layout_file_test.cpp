/*
 * Checks the byte image of a window layout file, from building and parsing it in memory to saving
 * and loading it on disk. Sample() is the layout the tests share; several of them build its image,
 * overwrite bytes at known offsets and parse the result. An image with the wrong size or signature
 * is refused with a message and leaves the caller's layout as it was, while a bad value inside a
 * good image is replaced and parsing still succeeds.
 */
#include "files/layout_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>

#include "files/file_io.h"
#include "model/message_ids.h"
#include "support/test_support.h"

namespace tessera {
namespace {

namespace fs = std::filesystem;

// Words are stored high byte first. The result is unsigned, so a negative field reads as its two's
// complement; the caller must keep offset + 1 inside the image.
uint16_t BigWordAt(const std::vector<uint8_t>& image, size_t offset) {
  return uint16_t((image[offset] << 8) | image[offset + 1]);
}
void SetBigWordAt(std::vector<uint8_t>& image, size_t offset, uint16_t value) {
  image[offset] = uint8_t(value >> 8);
  image[offset + 1] = uint8_t(value);
}
// A 96-byte header comes first, then one 64-byte block per window in enum order, so value 1 gives
// 96 + 64 = 160. The first 16 bytes of a block hold the placement and the window's own settings
// follow, which is why offsets below add 16.
size_t BlockAt(LayoutWindow w) { return 96 + size_t(w) * 64; }

WindowLayout Sample() {
  WindowLayout l;
  WindowPlacement& track = l.Placement(LayoutWindow::Track);
  // The values run position, size, minimised, maximised, title bar, open, then the two scroll
  // words.
  track = {10, 20, 600, 400, 0, 1, 1, 1, 3, 250};
  // This window is closed, so its flags and scroll values are already the ones a closed window is
  // stored with. Other values would not survive the round trip in the tests that compare with
  // Sample().
  l.Placement(LayoutWindow::PianoRoll) = {-5, 30, 320, 200, 0, 0, 1, 0, 0, 0};
  l.Placement(LayoutWindow::Mixer) = {100, 50, 625, 300, 1, 0, 0, 1, 0, 7};
  l.track.columnShown[1] = 1;
  l.track.listWidth = 300;
  l.track.zoom = 12;
  l.track.options = {1, 0};
  l.pianoRoll = {29, 8, 1, 7, 2, 0, 1};
  l.eventList.view = {1, 2, 3, 4, 5};
  l.eventList.typeShown = {1, 1, 0, 0, 1, 1, 1};
  for (size_t i = 0; i < l.score.size(); ++i) l.score[i] = uint8_t(i * 3);
  l.drum.columnShown[7] = 1;
  l.drum.nameWidth = 80;
  l.drum.zoom = 21;
  l.drum.options = {1, 2, 3, 4};
  l.conductorZoom = 32;
  l.conductorOption = 1;
  l.transport = {1, 0, 1, 0, 0, 0, 1, 1, 0};
  // The unused slots must come after the commands, because the parser closes gaps and ends the
  // list at the first kFastMenuNoCommand.
  l.fastMenu = {20,
                66,
                9,
                kFastMenuNoCommand,
                kFastMenuNoCommand,
                kFastMenuNoCommand,
                kFastMenuNoCommand,
                kFastMenuNoCommand,
                kFastMenuNoCommand,
                kFastMenuNoCommand};
  return l;
}

TEST(LayoutImage, FieldsSitAtTheirOffsets) {
  std::vector<uint8_t> image = BuildLayoutImage(Sample());
  ASSERT_EQ(image.size(), kLayoutFileSize);
  EXPECT_EQ(std::memcmp(image.data(), "wind\x02\x00", 6), 0);
  for (size_t i = 6; i < 96; ++i) EXPECT_EQ(image[i], 0) << i;
  size_t track = BlockAt(LayoutWindow::Track);
  EXPECT_EQ(track, 96u);
  EXPECT_EQ(BigWordAt(image, track), 10);
  EXPECT_EQ(BigWordAt(image, track + 2), 20);
  EXPECT_EQ(BigWordAt(image, track + 4), 600);
  EXPECT_EQ(BigWordAt(image, track + 6), 400);
  EXPECT_EQ((std::vector<uint8_t>(&image[track + 8], &image[track + 12])),
            (std::vector<uint8_t>{0, 1, 1, 1}));
  EXPECT_EQ(BigWordAt(image, track + 12), 3);
  EXPECT_EQ(BigWordAt(image, track + 14), 250);
  EXPECT_EQ(image[track + 16], 1);       // Name shown
  EXPECT_EQ(image[track + 17], 1);       // Patch shown
  // The column flags take one byte each from 16, so index 17 is at 33, right before the list width
  // word at 34.
  EXPECT_EQ(image[track + 16 + 17], 1);  // Midi shown
  EXPECT_EQ(BigWordAt(image, track + 34), 300);
  EXPECT_EQ(image[track + 36], 12);
  EXPECT_EQ(image[track + 37], 1);
  EXPECT_EQ(BlockAt(LayoutWindow::PianoRoll), 160u);
  EXPECT_EQ(BigWordAt(image, 160), 0xFFFB);  // -5
  EXPECT_EQ(image[160 + 16], 29);
  EXPECT_EQ(image[224 + 16 + 4], 5);
  EXPECT_EQ(image[224 + 16 + 5], 1);  // notes listed
  EXPECT_EQ(image[224 + 16 + 7], 0);  // controllers not listed
  EXPECT_EQ(image[288 + 16 + 31], 93);
  size_t drum = BlockAt(LayoutWindow::Drum);
  EXPECT_EQ(drum, 352u);
  EXPECT_EQ(image[drum + 16 + 7], 1);
  EXPECT_EQ(BigWordAt(image, drum + 24), 80);
  EXPECT_EQ(image[drum + 26], 21);
  EXPECT_EQ(image[drum + 30], 4);
  EXPECT_EQ(image[416 + 16], 32);
  EXPECT_EQ(image[416 + 17], 1);
  EXPECT_EQ(image[544 + 8], 1);  // the mixer is minimised
  EXPECT_EQ(BigWordAt(image, 544 + 14), 7);
  EXPECT_EQ(image[608 + 16 + 7], 1);  // the conductor switch
  EXPECT_EQ(BigWordAt(image, 672 + 16), 20);
  EXPECT_EQ(BigWordAt(image, 672 + 18), 66);
  EXPECT_EQ(BigWordAt(image, 672 + 22), 0xFFFF);
  EXPECT_EQ(BlockAt(LayoutWindow::EditorsBar) + 64, kLayoutFileSize);
}

TEST(LayoutImage, AClosedWindowKeepsOnlyItsRectangle) {
  WindowLayout l = Sample();
  // The flags and scroll values here are the opposite of what a closed window stores, so the
  // builder has to replace them: 1, 1, 0, 0 becomes 0, 0, 1, 0 and both scroll words become 0. The
  // parsed placement therefore differs from this one.
  l.Placement(LayoutWindow::PianoRoll) = {40, 50, 300, 200, 1, 1, 0, 0, 9, 9};
  std::vector<uint8_t> image = BuildLayoutImage(l);
  EXPECT_EQ(BigWordAt(image, 160 + 4), 300);
  EXPECT_EQ((std::vector<uint8_t>(&image[168], &image[176])),
            (std::vector<uint8_t>{0, 0, 1, 0, 0, 0, 0, 0}));
  WindowLayout back;
  ASSERT_TRUE(ParseLayoutImage(image, back, "A.WND"));
  EXPECT_EQ(back.Placement(LayoutWindow::PianoRoll),
            (WindowPlacement{40, 50, 300, 200, 0, 0, 1, 0, 0, 0}));
}

TEST(LayoutImage, BuildThenParseGivesTheSameLayout) {
  for (const WindowLayout& l : {WindowLayout{}, Sample()}) {
    WindowLayout back;
    // Preset so that a parser which leaves this field alone fails here. The default layout goes
    // through as well, which shows that the defaults lie within the limits the parser enforces.
    back.conductorZoom = 5;
    ASSERT_TRUE(ParseLayoutImage(BuildLayoutImage(l), back, "A.WND"));
    EXPECT_EQ(back, l);
  }
}

TEST(LayoutImage, ShortOrForeignImagesAreRefused) {
  test::MessageRecorder messages;
  // The target holds Sample() while the image comes from a default layout, so fields written
  // before the checks are done would show in the comparison below.
  WindowLayout l = Sample();
  std::vector<uint8_t> image = BuildLayoutImage(WindowLayout{});
  std::vector<uint8_t> shortImage(image.begin(), image.end() - 1);
  std::vector<uint8_t> foreign = image;
  std::memcpy(foreign.data(), "defi", 4);
  EXPECT_FALSE(ParseLayoutImage(shortImage, l, "SHORT.WND"));
  // The %s in the name must come out as plain text; a name used as a format string would garble
  // the message.
  EXPECT_FALSE(ParseLayoutImage(foreign, l, "%s.WND"));
  EXPECT_EQ(l, Sample());
  ASSERT_EQ(messages.Ids(), (std::vector<int>{msg::kNotALayoutFile, msg::kNotALayoutFile}));
  EXPECT_EQ(messages.reports[0].args, std::vector<std::string>{"SHORT.WND"});
  EXPECT_EQ(messages.reports[1].text, "%s.WND is not a Tessera Window Layout File");
}

TEST(LayoutImage, StoredValuesAreLimited) {
  std::vector<uint8_t> image = BuildLayoutImage(Sample());
  size_t track = BlockAt(LayoutWindow::Track);
  SetBigWordAt(image, track + 4, 0x8000);   // negative width
  SetBigWordAt(image, track + 12, 0xFFFF);  // negative scroll
  // Sample() has already set the maximised byte next to this one; when both are set, minimised
  // wins.
  image[track + 8] = 1;                     // minimised and maximised at once
  // A gap inside the zoom range is rounded down, 28 to 27, unlike 0 or 40, which take the default
  // in the next test.
  image[160 + 16] = 28;                     // not a piano roll zoom value: the next lower one
  WindowLayout l;
  ASSERT_TRUE(ParseLayoutImage(image, l, "A.WND"));
  const WindowPlacement& p = l.Placement(LayoutWindow::Track);
  EXPECT_EQ(p.width, 0);
  EXPECT_EQ(p.hScroll, 0);
  EXPECT_EQ(p.minimised, 1);
  EXPECT_EQ(p.maximised, 0);
  EXPECT_EQ(l.pianoRoll[0], 27);
}

// One bad byte (or word) at a time: the value read is the built-in default,
// never the stored one, and nothing else of the block changes.
TEST(LayoutImage, OutOfRangeIndicesTakeTheBuiltInDefault) {
  const WindowLayout defaults;
  const size_t track = BlockAt(LayoutWindow::Track) + 16;
  const size_t drum = BlockAt(LayoutWindow::Drum) + 16;
  struct Case {
    const char* what;
    size_t offset;
    uint8_t bad;
    std::function<int(const WindowLayout&)> read;
    int expected;
  };
  // Track zoom is tried just outside its range, at 0 and 33, and far beyond it at 255. A flag
  // other than 0 or 1 is not taken as set: an open byte of 7 reads as closed.
  const Case cases[] = {
      {"Name column flag 2", track + 0, 2, [](auto& l) { return l.track.columnShown[0]; }, 1},
      {"Patch column flag 0xFF", track + 1, 0xFF, [](auto& l) { return l.track.columnShown[1]; },
       defaults.track.columnShown[1]},
      {"Midi column flag 7", track + 17, 7, [](auto& l) { return l.track.columnShown[17]; }, 1},
      {"track zoom 0", track + 20, 0, [](auto& l) { return l.track.zoom; }, kDefaultTrackZoomStep},
      {"track zoom 33", track + 20, 33, [](auto& l) { return l.track.zoom; },
       kDefaultTrackZoomStep},
      {"track zoom 255", track + 20, 255, [](auto& l) { return l.track.zoom; },
       kDefaultTrackZoomStep},
      {"snap 5", track + 21, 5, [](auto& l) { return l.track.options[kTrackOptionSnap]; },
       kDefaultTrackSnap},
      {"snap 0x80", track + 21, 0x80, [](auto& l) { return l.track.options[kTrackOptionSnap]; },
       kDefaultTrackSnap},
      {"multitrack 2", track + 22, 2,
       [](auto& l) { return l.track.options[kTrackOptionMultitrack]; }, 0},
      {"track window open 7", BlockAt(LayoutWindow::Track) + 11, 7,
       [](auto& l) { return l.Placement(LayoutWindow::Track).open; }, 0},
      {"title bar 9", BlockAt(LayoutWindow::Mixer) + 10, 9,
       [](auto& l) { return l.Placement(LayoutWindow::Mixer).titleBar; }, 1},
      {"piano roll zoom 0", 160 + 16, 0, [](auto& l) { return l.pianoRoll[0]; },
       defaults.pianoRoll[0]},
      {"piano roll zoom 40", 160 + 16, 40, [](auto& l) { return l.pianoRoll[0]; },
       defaults.pianoRoll[0]},
      {"drum column flag 3", drum + 2, 3, [](auto& l) { return l.drum.columnShown[2]; }, 1},
      {"drum zoom 200", drum + 10, 200, [](auto& l) { return l.drum.zoom; }, defaults.drum.zoom},
      {"conductor zoom 0", BlockAt(LayoutWindow::Conductor) + 16, 0,
       [](auto& l) { return l.conductorZoom; }, defaults.conductorZoom},
      {"conductor zoom 33", BlockAt(LayoutWindow::Conductor) + 16, 33,
       [](auto& l) { return l.conductorZoom; }, defaults.conductorZoom},
      {"event type flag 4", 224 + 16 + 6, 4, [](auto& l) { return l.eventList.typeShown[1]; },
       defaults.eventList.typeShown[1]},
      {"transport switch 2", 608 + 16 + 2, 2, [](auto& l) { return l.transport[2]; },
       defaults.transport[2]},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> image = BuildLayoutImage(Sample());
    image[c.offset] = c.bad;
    WindowLayout l;
    ASSERT_TRUE(ParseLayoutImage(image, l, "A.WND")) << c.what;
    EXPECT_EQ(c.read(l), c.expected) << c.what;
    // A view option's neighbours keep what Sample() stored.
    if ((c.offset - 96) % 64 < 16) continue;
    // Cases in the first 16 bytes of a block have been skipped, because placement bytes depend on
    // one another. The track's open byte is at 107, or 11 within its block; once it reads as
    // closed, the builder clears other flags and the scroll words too.
    std::vector<uint8_t> original = BuildLayoutImage(Sample());
    std::vector<uint8_t> again = BuildLayoutImage(l);
    for (size_t i = 0; i < original.size(); ++i) {
      if (i == c.offset) continue;
      EXPECT_EQ(again[i], original[i]) << c.what << " at " << i;
    }
  }
}

TEST(LayoutImage, TheFastMenuKeepsOnlyMainMenuCommands) {
  using Words = std::array<uint16_t, kFastMenuSlotCount>;
  constexpr uint16_t kNone = kFastMenuNoCommand;
  // Each pair is the ten stored words and the ten slots expected after parsing. In the first, 20,
  // 21, 66 and 1 survive in that order and the six freed slots become kNone.
  const std::pair<Words, Words> cases[] = {
      // 0, 18, 19, 41, 67 and 0x8000 name no menu item; kept ones move up.
      {{20, 0, 21, 18, 19, 41, 67, 0x8000, 66, 1},
       {20, 21, 66, 1, kNone, kNone, kNone, kNone, kNone, kNone}},
      // 0xFFFF ends the list: what follows is not a button.
      {{2, 4, kNone, 9, 12, 13, 14, 20, 21, 22},
       {2, 4, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone}},
      {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       {kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone}},
      {{1, 17, 27, 33, 40, 46, 54, 60, 65, 66}, {1, 17, 27, 33, 40, 46, 54, 60, 65, 66}},
  };
  for (const auto& [stored, kept] : cases) {
    std::vector<uint8_t> image = BuildLayoutImage(Sample());
    for (size_t i = 0; i < stored.size(); ++i) SetBigWordAt(image, 672 + 16 + 2 * i, stored[i]);
    WindowLayout l;
    ASSERT_TRUE(ParseLayoutImage(image, l, "A.WND"));
    EXPECT_EQ(l.fastMenu, kept) << stored[0] << " " << stored[1];
  }
  int commands = 0;
  // The counter is an int because a uint16_t could never pass 0xFFFF and the loop would not end.
  for (int number = 0; number <= 0xFFFF; ++number) commands += IsMainMenuCommand(uint16_t(number));
  EXPECT_EQ(commands, 47);
}

// The process id in the directory name keeps simultaneous runs apart, and the first remove_all
// clears what an earlier run with the same id may have left behind.
class LayoutFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("tessera_wnd_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
  test::MessageRecorder messages;
};

TEST_F(LayoutFileTest, SaveThenLoadGivesTheSameLayout) {
  std::string path = (dir / "DEFAULT.WND").string();
  ASSERT_TRUE(SaveLayoutFile(path, Sample()));
  WindowLayout l;
  ASSERT_TRUE(LoadLayoutFile(path, l));
  EXPECT_EQ(l, Sample());
  // The folder "none" does not exist and saving does not create it. The single message also proves
  // that the earlier save and load reported nothing.
  EXPECT_FALSE(SaveLayoutFile((dir / "none" / "A.WND").string(), l));
  EXPECT_EQ(messages.Ids(), std::vector<int>{msg::kCannotCreateFile});
}

TEST_F(LayoutFileTest, UnreadableFilesAreReportedAndChangeNothing) {
  std::string tiny = (dir / "TINY.WND").string();
  ASSERT_EQ(SaveFileAtomically(tiny, std::vector<uint8_t>{'w', 'i', 'n', 'd'}), FileResult::Ok);
  std::string shortFile = (dir / "SHORT.WND").string();
  std::vector<uint8_t> image = BuildLayoutImage(Sample());
  image.resize(500);
  ASSERT_EQ(SaveFileAtomically(shortFile, image), FileResult::Ok);
  WindowLayout l = Sample();
  EXPECT_FALSE(LoadLayoutFile(tiny, l));
  EXPECT_FALSE(LoadLayoutFile(shortFile, l));
  EXPECT_FALSE(LoadLayoutFile((dir / "NONE.WND").string(), l));
  EXPECT_EQ(l, Sample());
  // The four-byte file is reported like the missing one, as a file that cannot be opened. The
  // 500-byte file has a good signature, so its length alone gets it refused as no layout file.
  EXPECT_EQ(messages.Ids(),
            (std::vector<int>{msg::kCannotOpenFile, msg::kNotALayoutFile, msg::kCannotOpenFile}));
}

}  // namespace
}  // namespace tessera

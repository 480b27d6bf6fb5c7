/*
 * Checks how a drum kit is stored, limited on loading and saved to disk. SampleKit() makes a kit
 * with one edited drum, BuildDrumImage writes it as bytes, and the tests inspect or damage those
 * bytes before ParseDrumImage reads them into another kit. The fixture tests then do the same
 * through real files, with a MessageRecorder collecting the messages of failed loads and saves.
 */
#include "files/drumkit_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "files/file_io.h"
#include "model/message_ids.h"
#include "support/test_support.h"

namespace tessera {
namespace {

namespace fs = std::filesystem;

constexpr size_t kKitAt = 32;
// A 21-byte name and the grid word make 23 bytes, so the drums start at 55. Each drum is a 21-byte
// name and 13 words, 47 bytes, which puts drum 5 at 55 + 5 * 47 = 290.
constexpr size_t kDrumsAt = kKitAt + 23;
constexpr size_t kDrumSize = 47;

int16_t WordAt(const std::vector<uint8_t>& image, size_t offset) {
  return int16_t(image[offset] | (image[offset + 1] << 8));
}
void SetWordAt(std::vector<uint8_t>& image, size_t offset, int16_t value) {
  image[offset] = uint8_t(value);
  image[offset + 1] = uint8_t(uint16_t(value) >> 8);
}
size_t DrumAt(int drum) { return kDrumsAt + size_t(drum) * kDrumSize; }

DrumKit SampleKit() {
  DrumKit kit;
  InitDrumKit(kit);
  SetName(kit.name, "Studio Kit");
  kit.gridChoice = 13;
  DrumRecord& snare = kit.drums[5];
  SetName(snare.name, "Snare");
  snare.channel = 11;
  snare.key = 38;
  snare.velocity = 90;
  snare.length = 120;
  snare.mute = 1;
  snare.reserved = 7;
  kit.drums[100].inUse = 1;
  SetCurrentDrum(kit, 5);
  // The map leads from keys to drums, so it has to be built after drum 5 has been given key 38.
  BuildDrumKeyMap(kit);
  return kit;
}

TEST(DrumImage, FieldsSitAtTheirOffsets) {
  DrumKit kit = SampleKit();
  std::vector<uint8_t> image = BuildDrumImage(kit);
  ASSERT_EQ(image.size(), kDrumFileSize);
  EXPECT_EQ(std::memcmp(image.data(), "drum", 4), 0);
  EXPECT_EQ(image[4], 0x02);
  EXPECT_EQ(image[5], 0x00);
  for (size_t i = 6; i < 32; ++i) EXPECT_EQ(image[i], 0) << i;
  EXPECT_STREQ(reinterpret_cast<const char*>(&image[kKitAt]), "Studio Kit");
  EXPECT_EQ(WordAt(image, kKitAt + 21), 13);
  size_t snare = DrumAt(5);
  EXPECT_STREQ(reinterpret_cast<const char*>(&image[snare]), "Snare");
  EXPECT_EQ(WordAt(image, snare + 21), 11);   // channel
  EXPECT_EQ(WordAt(image, snare + 23), 38);   // key
  EXPECT_EQ(WordAt(image, snare + 25), 90);   // velocity
  EXPECT_EQ(WordAt(image, snare + 27), 120);  // length
  EXPECT_EQ(WordAt(image, snare + 29), 1);    // mute
  EXPECT_EQ(WordAt(image, snare + 31), 0);    // solo
  EXPECT_EQ(WordAt(image, snare + 33), 7);    // reserved
  EXPECT_EQ(WordAt(image, snare + 35), 1);    // inUse
  EXPECT_EQ(WordAt(image, snare + 45), 1);    // current
  EXPECT_EQ(WordAt(image, DrumAt(0) + 45), 0);
  // Drum 127 is as InitDrumKit made it, with its own number as its key.
  EXPECT_EQ(WordAt(image, DrumAt(127) + 23), 127);
}

TEST(DrumImage, BuildThenParseGivesTheSameKit) {
  DrumKit kit = SampleKit();
  DrumKit back;
  InitDrumKit(back);
  ASSERT_TRUE(ParseDrumImage(BuildDrumImage(kit), back, "KIT.DRM"));
  EXPECT_EQ(back, kit);
  EXPECT_EQ(CurrentDrum(back), 5);
  // After a load, key 38 must lead to drum 5 again, or the kit would look right and answer to the
  // wrong key.
  EXPECT_EQ(back.keyMap[38].drum, 5);
}

TEST(DrumImage, ShortOrForeignImagesAreRefused) {
  test::MessageRecorder messages;
  DrumKit kit = SampleKit();
  DrumKit before = kit;
  std::vector<uint8_t> image = BuildDrumImage(DrumKit{});
  std::vector<uint8_t> shortImage(image.begin(), image.end() - 1);
  std::vector<uint8_t> foreign = image;
  // One capital letter is enough for a refusal: the signature is compared with case.
  foreign[0] = 'D';
  EXPECT_FALSE(ParseDrumImage(shortImage, kit, "SHORT.DRM"));
  EXPECT_FALSE(ParseDrumImage(foreign, kit, "%s.DRM"));
  EXPECT_EQ(kit, before);
  ASSERT_EQ(messages.Ids(), (std::vector<int>{msg::kNotADrumFile, msg::kNotADrumFile}));
  EXPECT_EQ(messages.reports[0].args, std::vector<std::string>{"SHORT.DRM"});
  EXPECT_EQ(messages.reports[1].text, "%s.DRM is not a Tessera Drum File");
}

TEST(DrumImage, StoredValuesAreLimitedToWhatCanBeEntered) {
  struct Case {
    size_t field;
    int16_t stored;
    int16_t loaded;
  };
  // Numbers are cut to the nearer end, such as channel 20 to 16 or length 5000 to 999. The flags
  // are limited as numbers too and not tested for being non-zero, so 2 becomes 1 but -1 becomes 0.
  const Case cases[] = {
      {21, 0, 1},     {21, 20, 16},     {23, -5, 0},     {23, 200, 127}, {25, 0, 1},
      {25, 300, 127}, {27, 0, 1},       {27, 5000, 999}, {29, 2, 1},     {31, -1, 0},
      {35, 9, 1},     {33, 1234, 1234},  // the reserved word is carried as it is
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> image = BuildDrumImage(SampleKit());
    SetWordAt(image, DrumAt(9) + c.field, c.stored);
    DrumKit kit;
    ASSERT_TRUE(ParseDrumImage(image, kit, "K.DRM"));
    std::vector<uint8_t> again = BuildDrumImage(kit);
    EXPECT_EQ(WordAt(again, DrumAt(9) + c.field), c.loaded) << c.field << " " << c.stored;
  }
}

TEST(DrumImage, GridChoiceOutsideTheGridListBecomesTheDefault) {
  // The valid choices are 0 to 21. Anything outside becomes 8, even 22, which a cut to the nearer
  // end would have turned into 21.
  const std::pair<int16_t, int16_t> cases[] = {{0, 0}, {21, 21}, {22, 8}, {-1, 8}, {999, 8}};
  for (auto [stored, loaded] : cases) {
    std::vector<uint8_t> image = BuildDrumImage(SampleKit());
    SetWordAt(image, kKitAt + 21, stored);
    DrumKit kit;
    ASSERT_TRUE(ParseDrumImage(image, kit, "K.DRM"));
    EXPECT_EQ(kit.gridChoice, loaded) << stored;
  }
}

TEST(DrumImage, NamesAreTerminatedAndOneDrumAtMostIsCurrent) {
  std::vector<uint8_t> image = BuildDrumImage(SampleKit());
  std::memset(&image[kKitAt], 'K', 21);
  std::memset(&image[DrumAt(3)], 'D', 21);
  // With drum 5 from SampleKit(), drums 2, 5 and 7 are now all marked as current. The load keeps
  // the lowest, drum 2, and clears the others.
  SetWordAt(image, DrumAt(2) + 45, 1);
  SetWordAt(image, DrumAt(7) + 45, 1);
  DrumKit kit;
  ASSERT_TRUE(ParseDrumImage(image, kit, "K.DRM"));
  EXPECT_EQ(NameText(kit.name), std::string(20, 'K'));
  EXPECT_EQ(NameText(kit.drums[3].name), std::string(20, 'D'));
  EXPECT_EQ(CurrentDrum(kit), 2);
  int current = 0;
  for (const DrumRecord& d : kit.drums) current += d.current;
  EXPECT_EQ(current, 1);

  // The same kit is parsed into again, so -1 also shows that the earlier current drum does not
  // survive a load.
  for (int drum = 0; drum < kDrumCount; ++drum) SetWordAt(image, DrumAt(drum) + 45, 0);
  ASSERT_TRUE(ParseDrumImage(image, kit, "K.DRM"));
  EXPECT_EQ(CurrentDrum(kit), -1);
}

class DrumKitFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("tessera_drm_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
  test::MessageRecorder messages;
};

TEST_F(DrumKitFileTest, SaveThenLoadGivesTheSameKit) {
  std::string path = (dir / "STUDIO.DRM").string();
  ASSERT_TRUE(SaveDrumKitFile(path, SampleKit()));
  EXPECT_EQ(fs::file_size(path), kDrumFileSize);
  DrumKit kit;
  InitDrumKit(kit);
  ASSERT_TRUE(LoadDrumKitFile(path, kit));
  EXPECT_EQ(kit, SampleKit());
  EXPECT_TRUE(messages.Ids().empty());
}

TEST_F(DrumKitFileTest, UnreadableFilesAreReportedAndChangeNothing) {
  std::string tiny = (dir / "TINY.DRM").string();
  // The signature is right but the file is 13 bytes long, so it gets the same message as a missing
  // file. The message names the file without its directory.
  ASSERT_EQ(
      SaveFileAtomically(tiny, std::vector<uint8_t>{'d', 'r', 'u', 'm', 2, 0, 0, 0, 0, 0, 0, 0, 0}),
      FileResult::Ok);
  DrumKit kit = SampleKit();
  EXPECT_FALSE(LoadDrumKitFile((dir / "NONE.DRM").string(), kit));
  EXPECT_FALSE(LoadDrumKitFile(tiny, kit));
  EXPECT_EQ(kit, SampleKit());
  ASSERT_EQ(messages.Ids(), (std::vector<int>{msg::kCannotOpenFile, msg::kCannotOpenFile}));
  EXPECT_EQ(messages.reports[1].args, std::vector<std::string>{"TINY.DRM"});
}

TEST_F(DrumKitFileTest, FailedSaveIsReportedWithTheFileName) {
  // A save does not create a missing directory; it fails and reports the bare file name.
  EXPECT_FALSE(SaveDrumKitFile((dir / "missing" / "GM.DRM").string(), SampleKit()));
  ASSERT_EQ(messages.Ids(), std::vector<int>{msg::kCannotCreateFile});
  EXPECT_EQ(messages.reports[0].text, "Cannot create file GM.DRM");
}

}  // namespace
}  // namespace tessera

/*
 * Follows captured MIDI messages from the virtual backend's buffer into a text file. Drain empties
 * the buffer into the capture file object, Write may put lines on disk during play, and Close
 * finishes the job and gives the file its final name. The line format and the port letters are
 * checked on their own first.
 */
#include "engine/capture_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/host/virtual_clock.h"

namespace tessera::engine {
namespace {

namespace fs = std::filesystem;
using host::PackShort;

std::string ReadText(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(CaptureLine, TimesTickPortAndTheBytesInHex) {
  const uint8_t note[] = {0x90, 0x3C, 0x64};
  EXPECT_EQ(CaptureLine(10000, 9875, 5, 'B', note, 3), "10000\t9875\t5\tB\t90 3C 64\n");
  const uint8_t program[] = {0xC2, 0x05};
  // A time or tick of -1 is printed as it stands, and a two-byte message gives two hex pairs.
  EXPECT_EQ(CaptureLine(0, -1, -1, 'A', program, 2), "0\t-1\t-1\tA\tC2 05\n");
  EXPECT_EQ(CaptureHeader()[0], '#');
}

TEST(PortLetters, EachDeviceGetsItsPortsLetter) {
  engine::PortTables ports;
  std::strcpy(ports.outputs[0].name.data(), "A: Synth");
  ports.outputs[0].device = engine::kMapperDevice;
  std::strcpy(ports.outputs[1].name.data(), "B: Out 1");
  ports.outputs[1].device = 0;
  std::strcpy(ports.outputs[2].name.data(), "C: Out 2");
  ports.outputs[2].device = 1;
  // Letters are indexed by device, not by port: port 1 is device 0, so letters[0] is 'B'. The
  // mapper takes no entry, and unused devices read '?'.
  PortLetters letters = LettersOfDevices(ports);
  EXPECT_EQ(letters[0], 'B');
  EXPECT_EQ(letters[1], 'C');
  EXPECT_EQ(letters[2], '?');
}

class CaptureFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host::VirtualMidiConfig config;
    config.outputs = {{"One"}, {"Two"}};
    // Room for only four messages lets the drain test overflow the buffer on purpose.
    config.captureMessages = 4;
    backend = host::MakeVirtualBackend(config, &clock);
    ASSERT_EQ(backend->OpenOutput(0, &first), host::kMidiOk);
    ASSERT_EQ(backend->OpenOutput(1, &second), host::kMidiOk);
    letters.fill('?');
    letters[0] = 'A';
    letters[1] = 'B';
    // The process id keeps test runs going on at the same time out of each other's folder.
    folder = fs::temp_directory_path() / ("tessera-capture-" + std::to_string(getpid()));
    fs::create_directories(folder);
  }
  void TearDown() override { fs::remove_all(folder); }

  host::VirtualClock clock;
  std::unique_ptr<host::VirtualMidiBackend> backend;
  int first = 0, second = 0;
  PortLetters letters;
  fs::path folder;
};

TEST_F(CaptureFileTest, DrainsAsPlayGoesOnAndRenamesTheFileWhenClosed) {
  fs::path path = folder / "take.tsv";
  CaptureFile file;
  ASSERT_TRUE(file.Open(path.string(), letters, 5000));
  clock.RunFor(10);
  int32_t tick = 7;
  // The callback reads tick through the pointer, so changing the variable later changes the tick
  // of later messages.
  backend->SetTickSource([](void* c) { return *static_cast<int32_t*>(c); }, &tick);
  backend->SendShort(first, PackShort(0x90, 60, 100), 9500);
  const uint8_t sysex[] = {0xF0, 0x43, 0x12, 0xF7};
  backend->SendLong(second, sysex, sizeof sysex, -1);
  file.Drain(*backend);
  EXPECT_EQ(backend->CaptureCount(), 0u);  // room again for what follows
  file.Write();
  EXPECT_FALSE(fs::exists(path));  // only the part file until it is complete
  tick = 8;
  // Six messages meet four places: values 0 to 3 stay and the last two count as lost.
  for (int i = 0; i < 6; ++i) backend->SendShort(first, PackShort(0xB0, 7, uint8_t(i)), -1);
  file.Drain(*backend);
  // No Write follows the second Drain, so Close has to write those four lines itself.
  ASSERT_TRUE(file.Close());
  EXPECT_FALSE(fs::exists(path.string() + ".part"));
  EXPECT_EQ(file.Written(), 6u);
  EXPECT_EQ(file.Lost(), 2u);
  // Times count from the origin given to Open: 10000 - 5000 = 5000 and 9500 - 5000 = 4500, while
  // -1 is not shifted.
  std::string expected = CaptureHeader() + "5000\t4500\t7\tA\t90 3C 64\n" +
                         "5000\t-1\t7\tB\tF0 43 12 F7\n" + "5000\t-1\t8\tA\tB0 07 00\n" +
                         "5000\t-1\t8\tA\tB0 07 01\n" + "5000\t-1\t8\tA\tB0 07 02\n" +
                         "5000\t-1\t8\tA\tB0 07 03\n";
  EXPECT_EQ(ReadText(path), expected);
}

TEST_F(CaptureFileTest, AFolderThatCannotBeWrittenIsReportedAtOpen) {
  CaptureFile file;
  EXPECT_FALSE(file.Open((folder / "absent" / "take.tsv").string(), letters, 0));
  EXPECT_FALSE(file.Close());
}

TEST_F(CaptureFileTest, AnUnclosedCaptureLeavesNoPartFile) {
  fs::path path = folder / "take.tsv";
  {
    // The inner scope destroys the file object before the folder is examined.
    CaptureFile file;
    ASSERT_TRUE(file.Open(path.string(), letters, 0));
  }
  EXPECT_TRUE(fs::is_empty(folder));
}

}  // namespace
}  // namespace tessera::engine

/*
 * Covers the ALSA backend on machines with and without a sequencer, plus the time stamping of its
 * input. The first two tests exclude each other: each skips itself when the machine is of the
 * other kind. The stamping test is pure arithmetic and runs everywhere.
 */
#include "engine/host/alsa_midi.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace tessera::host {
namespace {

// access returns 0 only if the device exists and this user may both read and write it.
bool HasSequencer() { return access("/dev/snd/seq", R_OK | W_OK) == 0; }

TEST(AlsaMidi, WithoutSequencerListsNothingAndSaysWhyOnce) {
  if (HasSequencer()) GTEST_SKIP() << "this machine has an ALSA sequencer";
  auto backend = MakeAlsaBackend();
  EXPECT_STREQ(backend->Name(), "alsa");
  EXPECT_EQ(backend->Problem(), "no ALSA sequencer");
  EXPECT_FALSE(backend->IsMapper());
  EXPECT_EQ(backend->OutputCount(), 0);
  EXPECT_EQ(backend->InputCount(), 0);
  EXPECT_EQ(backend->OutputCaps(0).name, "");
  EXPECT_EQ(backend->InputCaps(0).name, "");
  // Starting from -1 shows that a refused open writes 0 into the handle and does not leave it
  // untouched.
  int handle = -1;
  EXPECT_EQ(backend->OpenOutput(0, &handle), kMidiNotReady);
  EXPECT_EQ(handle, 0);
  handle = -1;
  EXPECT_EQ(backend->OpenInput(
                0, [](void*, int, const MidiInputEvent&) {}, nullptr, &handle),
            kMidiNotReady);
  EXPECT_EQ(handle, 0);
  // Messages to handles that are not open are lost without harm.
  backend->SendShort(1, PackShort(0x90, 60, 100), -1);
  const uint8_t sysex[] = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
  backend->SendLong(1, sysex, sizeof sysex, -1);
  backend->StartInput(1);
  backend->ResetInput(1);
  backend->CloseInput(1);
  backend->CloseOutput(1);
  EXPECT_EQ(MakeAlsaBackend()->Problem(), "no ALSA sequencer") << "a second backend fares alike";
}

TEST(AlsaMidi, WithSequencerListsOthersPortsAndRefusesBadDevices) {
  if (!HasSequencer()) GTEST_SKIP() << "no ALSA sequencer here";
  auto backend = MakeAlsaBackend();
  ASSERT_EQ(backend->Problem(), "");
  for (int i = 0; i < backend->OutputCount(); ++i) {
    // rfind with position 0 gives 0 only when the name begins with the prefix, so this rules out
    // the client's own ports.
    EXPECT_NE(backend->OutputCaps(i).name.rfind(std::string(kAlsaClientName) + ":", 0), 0u);
    EXPECT_LE(backend->OutputCaps(i).name.size(), 31u);
  }
  int handle = 0;
  // The count is one past the last index, which makes it a bad device even when the list is empty.
  EXPECT_EQ(backend->OpenOutput(backend->OutputCount(), &handle), kMidiBadDevice);
  EXPECT_EQ(backend->OpenOutput(-1, &handle), kMidiBadDevice);
  EXPECT_EQ(backend->OpenInput(
                backend->InputCount(), [](void*, int, const MidiInputEvent&) {}, nullptr, &handle),
            kMidiBadDevice);
}

TEST(StampFromDelta, KeepsTheSequencersSpacingWithinTheClock) {
  struct Case {
    const char* label;
    int64_t previous;
    double delta;
    int64_t now;
    int64_t expected;
  };
  // Deltas are in seconds and clock values in microseconds: 5'000'000 plus 0.002604 s gives
  // 5'002'604. A sum beyond the clock is cut to it, as 5'010'000 becomes 5'008'000, and one 29'000
  // behind is dropped for the clock.
  const Case cases[] = {
      {"first message: the clock", -1, 0.0, 5'000'000, 5'000'000},
      {"spacing kept although the callback came late", 5'000'000, 0.002604, 5'004'000, 5'002'604},
      {"a burst of messages at one time", 5'002'604, 0.0, 5'004'100, 5'002'604},
      {"never ahead of the clock", 5'000'000, 0.010, 5'008'000, 5'008'000},
      {"too far behind: resync", 5'000'000, 0.001, 5'030'000, 5'030'000},
      {"a broken delta: the clock", 5'000'000, -1.0, 5'001'000, 5'001'000},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StampFromDelta(c.previous, c.delta, c.now), c.expected) << c.label;
  }
}

}  // namespace
}  // namespace tessera::host

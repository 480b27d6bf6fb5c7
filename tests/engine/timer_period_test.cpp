// The sequencer timer's period reaches every MIDI backend, and the backends
// that place messages at their ideal time delay them by it.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <thread>

#include "engine/host/jack_midi.h"
#include "engine/host/midi_host.h"
#include "engine/host/synth_midi.h"
#include "engine/host/timer.h"
#include "engine/host/virtual_clock.h"
#include "engine/host/virtual_midi.h"
#include "engine/jack_test_server.h"
#include "engine/play_state.h"
#include "engine/ports.h"
#include "engine/scheduler.h"
#include "engine_fixture.h"
#include "model/song.h"

namespace tessera::engine {
namespace {

using host::kMidiOk;
using host::PackShort;

constexpr int32_t kPeriods[] = {1, 5, 20};

host::VirtualMidiConfig PlacingBackend() {
  host::VirtualMidiConfig config;
  config.outputs = {{"Placed"}};
  config.outputLatencyMicros = 250;  // its own part, as a JACK period
  config.latencyFollowsTimerPeriod = true;
  return config;
}

TEST(TimerPeriod, ReachesTheVirtualBackendsAndTheirLatency) {
  test::EngineRig rig(PlacingBackend());
  Engine& e = *rig.engine;
  const int handle = PortHandle(e.ports, 0);  // the rig opened the ports
  ASSERT_NE(handle, 0);
  // The engine starts the backends at its own period.
  EXPECT_EQ(rig.backend->TimerPeriodMs(), 10u);
  EXPECT_EQ(rig.midi.OutputLatencyMicros(handle), 10'250);
  for (int32_t period : kPeriods) {
    SetTimerPeriod(e, period, period / 2);
    EXPECT_EQ(rig.backend->TimerPeriodMs(), uint32_t(period));
    EXPECT_EQ(rig.midi.OutputLatencyMicros(handle), period * 1000 + 250) << period << " ms";
    // A backend added later (ports reopened) starts at the chosen period.
    auto later = host::MakeVirtualBackend(PlacingBackend(), &rig.clock);
    host::VirtualMidiBackend* added = later.get();
    rig.midi.AddBackend(std::move(later));
    EXPECT_EQ(added->TimerPeriodMs(), uint32_t(period));
  }
}

// One engine on a MIDI host with a single backend; the timer itself is not
// used, so the virtual clock serves.
struct HostedEngine {
  explicit HostedEngine(std::unique_ptr<host::MidiBackend> backend) {
    midi.AddBackend(std::move(backend));
    engine = std::make_unique<Engine>(*song, midi, clock);
  }
  host::VirtualClock clock;
  host::MidiHost midi;
  std::unique_ptr<Song> song = MakeSong();
  std::unique_ptr<Engine> engine;
};

int64_t FramesToMicros(int64_t frames) {
  return frames * 1'000'000 / test::PrivateJackServer::kRate;
}
int64_t TimerFrames(int32_t periodMs) { return periodMs * test::PrivateJackServer::kRate / 1000; }

class TimerPeriodOnJack : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server_ = new test::PrivateJackServer(); }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override {
    if (!server_->Running()) GTEST_SKIP() << "jackd is not installed or did not start";
    probe_ = std::make_unique<test::ProbeClient>();
    ASSERT_TRUE(probe_->Ok());
  }
  static test::PrivateJackServer* server_;
  std::unique_ptr<test::ProbeClient> probe_;
};
test::PrivateJackServer* TimerPeriodOnJack::server_ = nullptr;

TEST_F(TimerPeriodOnJack, MessagesLandOneTimerPeriodAndOneJackPeriodAfterTheirIdealTime) {
  HostedEngine h(host::MakeJackBackend());
  const std::string target = std::string(test::ProbeClient::kName) + ":in";
  int device = -1;
  for (int i = 0; i < h.midi.OutputCount(); ++i)
    if (h.midi.OutputCaps(i).name == target) device = i;
  ASSERT_GE(device, 0);
  int handle = 0;
  ASSERT_EQ(h.midi.OpenOutput(device, &handle), kMidiOk);
  for (int32_t period : kPeriods) {
    SCOPED_TRACE(std::to_string(period) + " ms");
    SetTimerPeriod(*h.engine, period, period / 2);
    const int64_t latencyFrames = TimerFrames(period) + 256;
    EXPECT_EQ(h.midi.OutputLatencyMicros(handle), FramesToMicros(latencyFrames));
    // The dummy driver's clock can jump on a busy machine; a spoilt round
    // is run again. The bound tells a period apart from the next (48 frames
    // at 1 ms) but leaves the precision to the timing harness.
    int32_t worst = 0;
    for (int round = 0; round < 5; ++round) {
      probe_->ClearReceived();
      const int64_t base = host::MonotonicMicros() + 40'000;
      const int64_t ideal[] = {base, base + 2'604, base + 13'021};
      for (int i = 0; i < 3; ++i)
        h.midi.SendShort(handle, PackShort(0x90, uint8_t(60 + i), 100), ideal[i]);
      ASSERT_TRUE(test::WaitFor([&] { return probe_->ReceivedCount() == 3; }));
      const int64_t jackAhead = probe_->JackAhead();
      worst = 0;
      for (int i = 0; i < 3; ++i) {
        const jack_nframes_t expected =
            jack_time_to_frames(probe_->Client(), jack_time_t(ideal[i] + jackAhead)) +
            jack_nframes_t(latencyFrames);
        EXPECT_EQ(probe_->ReceivedAt(i).bytes[1], 60 + i);
        worst = std::max(worst, std::abs(int32_t(probe_->ReceivedAt(i).frame - expected)));
      }
      if (worst <= 1) break;
    }
    EXPECT_LE(worst, 20) << "frames away from ideal + timer period + JACK period";
  }
  h.midi.CloseOutput(handle);
}

TEST_F(TimerPeriodOnJack, TheSynthesizerRendersEachNoteOneTimerPeriodAndOneBlockLate) {
  if (host::FindSoundFont().empty()) GTEST_SKIP() << "no SoundFont installed";
  HostedEngine h(host::MakeSynthBackend());
  ASSERT_TRUE(h.midi.HasMapper()) << h.midi.Problems().front();
  int handle = 0;
  ASSERT_EQ(h.midi.OpenOutput(-1, &handle), kMidiOk);
  ASSERT_EQ(jack_connect(probe_->Client(), (std::string(host::kSynthDeviceName) + ":left").c_str(),
                         (std::string(test::ProbeClient::kName) + ":audio").c_str()),
            0);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the stream settles
  // No reverb or chorus tail, so that each round starts from silence.
  h.midi.SendShort(handle, PackShort(0xB0, 91, 0));
  h.midi.SendShort(handle, PackShort(0xB0, 93, 0));
  for (int32_t period : kPeriods) {
    SCOPED_TRACE(std::to_string(period) + " ms");
    SetTimerPeriod(*h.engine, period, period / 2);
    const int64_t latencyFrames = TimerFrames(period) + 256;
    EXPECT_EQ(h.midi.OutputLatencyMicros(handle), FramesToMicros(latencyFrames));
    probe_->RecordAudio();
    ASSERT_TRUE(test::WaitFor([&] { return probe_->AudioStartFrame() != 0; }));
    const int64_t ideal = host::MonotonicMicros() + 150'000 + 1'234;
    h.midi.SendShort(handle, PackShort(0x90, 72, 120), ideal);
    h.midi.SendShort(handle, PackShort(0xB0, 120, 0), ideal + 150'000);  // all sound off
    ASSERT_TRUE(test::WaitFor([&] { return probe_->AudioDone(); }));
    const jack_nframes_t expected =
        jack_time_to_frames(probe_->Client(), jack_time_t(ideal + probe_->JackAhead())) +
        jack_nframes_t(latencyFrames);
    int64_t first = -1;
    for (int i = 0; i < test::ProbeClient::kAudioFrames && first < 0; ++i)
      if (std::abs(probe_->Audio()[i]) > 1e-4f) first = i;
    ASSERT_GE(first, 0) << "the note was not heard";
    const int32_t error = int32_t(probe_->AudioStartFrame() + jack_nframes_t(first) - expected);
    // Up to one 64-frame synthesizer step and the attack late, give or take
    // the driver's wake-up jitter.
    EXPECT_GE(error, -24);
    EXPECT_LE(error, 64 + 20 + 32);
  }
  h.midi.CloseOutput(handle);
}

}  // namespace
}  // namespace tessera::engine

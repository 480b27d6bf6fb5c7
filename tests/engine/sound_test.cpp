/*
 * Checks the speaker tones at two levels: as bare samples from ToneGenerator, then through
 * OpenSound, PlayTone and CloseSound, with and without a JACK server. Measure condenses rendered
 * or recorded samples into a Burst, so both levels are judged by the same numbers. The Speaker
 * tests skip themselves when the machine does not offer the condition they need.
 */
#include "engine/host/sound.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/jack_test_server.h"

namespace tessera::host {
namespace {

struct Burst {
  // Stays -1 when no sample sounds, since 0 is a valid frame.
  int firstFrame = -1;
  int soundingFrames = 0;
  int crossings = 0;
  float peak = 0.0f;
  bool channelsEqual = true;
};

Burst Measure(const std::vector<float>& left, const std::vector<float>& right) {
  Burst burst;
  float previous = 0.0f;
  for (size_t i = 0; i < left.size(); ++i) {
    if (left[i] != right[i]) burst.channelsEqual = false;
    // An exact zero is not counted and leaves previous alone, so the samples 0.1, 0, -0.1 still
    // give one crossing. The loop runs to the size of left, so right must be at least as long.
    if (left[i] == 0.0f) continue;
    if (burst.firstFrame < 0) burst.firstFrame = int(i);
    ++burst.soundingFrames;
    burst.peak = std::max(burst.peak, std::abs(left[i]));
    if ((previous < 0.0f) != (left[i] < 0.0f) && previous != 0.0f) ++burst.crossings;
    previous = left[i];
  }
  return burst;
}

TEST(ToneGenerator, RendersBurstsOfTheAskedPitchAndLength) {
  struct Case {
    uint32_t hz, ms;
    int rate;
    int soundingFrames;  // the first sample sits at phase 0 and is silent
    int crossings;       // two per period, give or take one
  };
  const Case cases[] = {
      {1024, 10, 48000, 479, 20},
      {512, 10, 48000, 479, 10},
      {1024, 10, 44100, 440, 20},
      {440, 50, 48000, 2399, 44},
      {1024, 0, 48000, 0, 0},
      {61440, 1, 48000, 0, 0},   // the driver's "ready" tone: beyond hearing, no alias
      {23000, 10, 44100, 0, 0},  // above half the rate it would fold back
  };
  for (const Case& c : cases) {
    ToneGenerator tone;
    tone.Start(c.hz, c.ms);
    // A tenth of a second holds the longest case, 50 ms, with room after it, so a burst that runs
    // on is counted as too long.
    std::vector<float> left(c.rate / 10), right(c.rate / 10);
    // In driver-sized pieces, as the audio thread asks for them.
    for (size_t done = 0; done < left.size(); done += 256) {
      const int frames = int(std::min<size_t>(256, left.size() - done));
      tone.Render(frames, left.data() + done, right.data() + done, c.rate);
    }
    const Burst burst = Measure(left, right);
    EXPECT_EQ(burst.soundingFrames, c.soundingFrames) << c.hz << " Hz " << c.ms << " ms";
    EXPECT_NEAR(burst.crossings, c.crossings, 1) << c.hz << " Hz";
    EXPECT_TRUE(burst.channelsEqual);
    if (c.soundingFrames > 0) {
      EXPECT_GT(burst.peak, 0.1f);
      EXPECT_LE(burst.peak, 0.25f);
    }
  }
}

TEST(ToneGenerator, ANewToneCutsTheOldOneAndSilenceAddsNothing) {
  ToneGenerator tone;
  // Starting at 0.5 rather than 0 tells an untouched buffer from one overwritten with silence.
  std::vector<float> left(4800, 0.5f), right(4800, 0.5f);
  tone.Render(4800, left.data(), right.data(), 48000);
  EXPECT_EQ(left, std::vector<float>(4800, 0.5f)) << "no tone: the buffer is left alone";
  std::fill(left.begin(), left.end(), 0.0f);
  std::fill(right.begin(), right.end(), 0.0f);
  tone.Start(512, 50);
  tone.Render(480, left.data(), right.data(), 48000);
  // Only 10 of the first tone's 50 ms are rendered by now; if it went on, its remaining 1920
  // frames would push the count past 479.
  tone.Start(1024, 10);
  tone.Render(4320, left.data() + 480, right.data() + 480, 48000);
  const Burst second = Measure(std::vector<float>(left.begin() + 480, left.end()),
                               std::vector<float>(right.begin() + 480, right.end()));
  EXPECT_EQ(second.soundingFrames, 479) << "the second tone replaced the first";
  EXPECT_NEAR(second.crossings, 20, 1);
}

TEST(Speaker, WithoutAudioDeviceDoesNothingAndNeverBlocks) {
  test::JackServerName absent("tessera-absent-" + std::to_string(getpid()));
  PlayTone(1024, 10);  // before opening: nothing
  const bool opened = OpenSound();
  if (opened) GTEST_SKIP() << "this machine has an audio output";
  PlayTone(61440, 1);
  PlayTone(1024, 10);
  CloseSound();
  CloseSound();
  EXPECT_FALSE(OpenSound());
  CloseSound();
}

TEST(Speaker, PlaysItsTonesThroughJack) {
  // Declared before the probe and so destroyed after it: the client goes before its server.
  test::PrivateJackServer server;
  if (!server.Running()) GTEST_SKIP() << "jackd is not installed or did not start";
  test::ProbeClient probe;
  ASSERT_TRUE(probe.Ok());
  ASSERT_TRUE(OpenSound());
  EXPECT_TRUE(OpenSound()) << "a second open keeps the first output";
  ASSERT_EQ(jack_connect(probe.Client(), "Tessera Speaker:left",
                         (std::string(test::ProbeClient::kName) + ":audio").c_str()),
            0);
  probe.RecordAudio();
  // The tones must wait until recording runs, or the burst could fall before the first recorded
  // frame.
  ASSERT_TRUE(test::WaitFor([&] { return probe.AudioStartFrame() != 0; }));
  PlayTone(61440, 1);  // the "ready" tone stays silent
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  PlayTone(1024, 10);
  ASSERT_TRUE(test::WaitFor([&] { return probe.AudioDone(); }));
  const std::vector<float> left(probe.Audio(), probe.Audio() + test::ProbeClient::kAudioFrames);
  // One channel is recorded and passed twice, so channelsEqual says nothing here.
  const Burst burst = Measure(left, left);
  // The 100 ms pause is about 4800 frames at 48 kHz, so a sound before frame 2400 must belong to
  // the ready tone.
  EXPECT_GE(burst.firstFrame, 48000 / 20) << "the ready tone was heard";
  EXPECT_EQ(burst.soundingFrames, 479);
  EXPECT_NEAR(burst.crossings, 20, 1);
  CloseSound();
  PlayTone(1024, 10);  // after closing: nothing, no crash
}

}  // namespace
}  // namespace tessera::host

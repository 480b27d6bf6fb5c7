/*
 * Tests the built-in synthesizer from the SoundFont search up to live playback through JACK. The
 * search and the sample clock are checked on their own, then messages are rendered to a WAV file
 * that is read back byte by byte, and last the backend plays to a probe client that records its
 * output. Temporary directories and environment overrides undo themselves at scope end, so tests
 * do not affect each other. Tests that need a SoundFont, a JACK server or the absence of either
 * skip themselves when the machine does not fit.
 */
#include "engine/host/synth_midi.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "engine/host/timer.h"
#include "engine/jack_test_server.h"
#include "files/file_io.h"

namespace tessera::host {
namespace {

namespace fs = std::filesystem;

// Sets an environment variable for one scope, or removes it when value is null, and puts the
// earlier state back at the end. An empty previous_ means the variable was not set, which differs
// from set to an empty string, so the destructor unsets it in that case.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // The old value is copied before the change because setenv and unsetenv may invalidate the
    // pointer getenv returned.
    if (const char* old = std::getenv(name)) previous_ = old;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (previous_) {
      setenv(name_, previous_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  // Only the pointer is kept, so the name must outlive the object; the tests pass string literals.
  const char* name_;
  std::optional<std::string> previous_;
};

class TempDir {
 public:
  TempDir() {
    // mkdtemp writes the chosen name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/tessera-synth-XXXXXX";
    path_ = mkdtemp(pattern);
  }
  ~TempDir() {
    // The overload with an error code keeps remove_all from reporting a failure by exception,
    // which would end the program if it left a destructor.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Creates a file of four bytes: enough for a search that looks at existence and extension, too
// little to load as a SoundFont. The stream is a temporary, so the file is flushed and closed when
// the statement ends.
void Touch(const std::string& path) { std::ofstream(path) << "RIFF"; }

TEST(FindSoundFont, PrefersTheCallerThenTheEnvironmentThenTheSystem) {
  TempDir dir;
  const std::string mine = dir.File("mine.sf2");
  const std::string fromEnv = dir.File("env.SF3");
  Touch(mine);
  Touch(fromEnv);
  {
    ScopedEnv env("TESSERA_SOUNDFONT", fromEnv.c_str());
    EXPECT_EQ(FindSoundFont(mine), mine);
    EXPECT_EQ(FindSoundFont(dir.File("missing.sf2")), fromEnv);
    EXPECT_EQ(FindSoundFont(), fromEnv);
  }
  ScopedEnv env("TESSERA_SOUNDFONT", dir.File("").c_str());  // a directory is no SoundFont
  const std::string system = FindSoundFont();
  const std::string debianDefault = "/usr/share/sounds/sf2/default-GM.sf2";
  // Without this file the result depends on the machine, so an empty answer passes and a non-empty
  // one needs only a SoundFont extension.
  if (fs::is_regular_file(debianDefault)) {
    EXPECT_EQ(system, debianDefault);
  } else if (!system.empty()) {
    const std::string ext = fs::path(system).extension().string();
    EXPECT_TRUE(ext == ".sf2" || ext == ".sf3" || ext == ".SF2" || ext == ".SF3") << system;
  }
}

TEST(SampleClock, MapsSteadyBlocksExactly) {
  SampleClock clock(48000);
  const int64_t start = 1'000'000'000;
  // At 48000 Hz a block of 480 frames lasts exactly 10,000 microseconds, so these updates carry no
  // jitter and the mapping must be exact.
  for (int block = 0; block < 100; ++block) {
    clock.Update(block * 480, start + block * 10'000);
  }
  EXPECT_EQ(clock.FrameAt(start + 99 * 10'000), 99 * 480);
  EXPECT_EQ(clock.FrameAt(start + 99 * 10'000 + 1'000), 99 * 480 + 48);
  // One microsecond is 0.048 of a frame. Truncating that offset toward zero would give 47520;
  // rounding down gives 47519.
  EXPECT_EQ(clock.FrameAt(start + 99 * 10'000 - 1), 99 * 480 - 1)
      << "rounds down before the anchor";
}

TEST(SampleClock, IgnoresLateWakeUpsFollowsDriftAndResyncsAfterAStall) {
  SampleClock clock(48000);
  const int64_t start = 5'000'000;
  // The driver wakes up to 3 ms late at random; the blocks' true times are
  // the earliest ones.
  uint32_t seed = 12345;
  int64_t worst = 0;
  for (int block = 0; block < 400; ++block) {
    // The fixed seed and unsigned wrap-around give the same jitter on each run, so a failure can
    // be repeated.
    seed = seed * 1664525u + 1013904223u;
    // The delay is 0 to 2999 microseconds, up to about 144 frames. A clock that simply trusted
    // each wake-up would miss the 24-frame limit below.
    const int64_t late = (seed >> 8) % 3000;
    const int64_t truth = start + block * 10'000;
    clock.Update(block * 480, truth + late);
    // The first 51 blocks are not measured, which gives the clock time to meet some early
    // wake-ups.
    if (block > 50) worst = std::max<int64_t>(worst, std::abs(clock.FrameAt(truth) - block * 480));
  }
  EXPECT_LE(worst, 24) << "within half a millisecond of the true times";
  // The audio clock runs 100 ppm slow against the engine clock.
  int64_t frame = 400 * 480;
  int64_t micros = start + 400 * 10'000;
  for (int block = 0; block < 2000; ++block) {
    frame += 480;
    // 10,001 instead of 10,000 microseconds a block adds up to 2000 microseconds, or 96 frames,
    // over the loop. That is four times the tolerance, so a clock that kept the nominal rate from
    // its old anchor would fail.
    micros += 10'001;
    seed = seed * 1664525u + 1013904223u;
    clock.Update(frame, micros + int64_t((seed >> 8) % 3000));
  }
  EXPECT_LE(std::abs(clock.FrameAt(micros) - frame), 24) << "the drift is followed";
  // A stall of half a second: the next block maps to its own time at once.
  clock.Update(frame + 480, micros + 500'000);
  // Equality is exact here: after such a gap the clock must take the new block as its anchor and
  // not blend it with the old mapping.
  EXPECT_EQ(clock.FrameAt(micros + 500'000), frame + 480);
}

struct Wav {
  uint32_t rate = 0;
  uint16_t channels = 0, bits = 0, format = 0;
  uint32_t dataBytes = 0;
  std::vector<int16_t> samples;  // interleaved
  size_t fileSize = 0;
};

// Reads up to four bytes, lowest first. The caller must make sure they lie within the buffer;
// ReadWav does so by demanding 44 bytes first.
uint32_t Le(const std::vector<uint8_t>& b, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= uint32_t(b[at + i]) << (8 * i);
  return v;
}

// Accepts just the plain layout with a 44-byte header and the data chunk at byte 36, and returns
// nothing for other files. The RIFF size must be the file size less 8; the data size is only
// stored, for the tests to compare.
std::optional<Wav> ReadWav(const std::string& path) {
  std::vector<uint8_t> image;
  if (ReadWholeFile(path, image) != FileResult::Ok || image.size() < 44) return std::nullopt;
  if (std::string(image.begin(), image.begin() + 4) != "RIFF" ||
      std::string(image.begin() + 8, image.begin() + 16) != "WAVEfmt " ||
      std::string(image.begin() + 36, image.begin() + 40) != "data" ||
      Le(image, 4, 4) != image.size() - 8) {
    return std::nullopt;
  }
  Wav wav;
  wav.fileSize = image.size();
  wav.format = uint16_t(Le(image, 20, 2));
  wav.channels = uint16_t(Le(image, 22, 2));
  wav.rate = Le(image, 24, 4);
  wav.bits = uint16_t(Le(image, 34, 2));
  wav.dataBytes = Le(image, 40, 4);
  // The condition at + 1 leaves out an odd last byte, which would otherwise be read past the end.
  for (size_t at = 44; at + 1 < image.size(); at += 2) {
    wav.samples.push_back(int16_t(Le(image, at, 2)));
  }
  return wav;
}

RenderMessage Msg(int64_t micros, std::vector<uint8_t> bytes) { return {micros, std::move(bytes)}; }

// Skipping in SetUp keeps the test body from running, so the tests below can rely on FindSoundFont
// finding something.
class OfflineRender : public ::testing::Test {
 protected:
  void SetUp() override {
    if (FindSoundFont().empty()) GTEST_SKIP() << "no SoundFont installed";
  }
  TempDir dir;
};

// A negative durationMicros lets the last message and the tail set the length: at 48000 Hz, 600 ms
// plus 500 ms make 52800 frames. Otherwise the duration alone decides.
struct LengthCase {
  const char* label;
  int rate;
  int64_t durationMicros;
  int64_t tailMicros;
  int64_t expectedFrames;
};

TEST_F(OfflineRender, FileHasTheRightLengthAndFormat) {
  // The last message is at 600 ms.
  const LengthCase cases[] = {
      {"fixed length", 22050, 1'000'000, 0, 22050},
      {"fixed length cuts later messages", 44100, 300'000, 0, 13230},
      {"last message plus tail", 48000, -1, 500'000, 28800 + 24000},
      {"no tail", 44100, -1, 0, 26460},
  };
  for (const LengthCase& c : cases) {
    const std::vector<RenderMessage> messages = {Msg(0, {0xC0, 0}), Msg(100'000, {0x90, 60, 100}),
                                                 Msg(600'000, {0x80, 60, 0})};
    OfflineRenderOptions options;
    options.sampleRate = c.rate;
    options.durationMicros = c.durationMicros;
    options.tailMicros = c.tailMicros;
    const std::string path = dir.File("length.wav");
    // Starts non-empty so that the check after the call proves a successful render clears it.
    std::string error = "stale";
    ASSERT_TRUE(RenderToWav(messages, options, path, &error)) << c.label << ": " << error;
    EXPECT_EQ(error, "");
    const auto wav = ReadWav(path);
    ASSERT_TRUE(wav) << c.label;
    EXPECT_EQ(wav->format, 1);
    EXPECT_EQ(wav->channels, 2);
    EXPECT_EQ(wav->bits, 16);
    EXPECT_EQ(wav->rate, uint32_t(c.rate)) << c.label;
    // A frame is two channels of two bytes, so 22050 frames take 88200 bytes.
    EXPECT_EQ(wav->dataBytes, uint32_t(c.expectedFrames * 4)) << c.label;
    EXPECT_EQ(wav->fileSize, size_t(44 + c.expectedFrames * 4)) << c.label;
    EXPECT_FALSE(fs::exists(path + ".part"));
  }
}

TEST_F(OfflineRender, NotesSoundFromTheirOwnFrame) {
  const int rate = 44100;
  const int64_t onset = 400'000;
  // Hands out one message per call, in time order, and returns false once they are used up. The
  // step counter lives inside the lambda, hence mutable.
  const RenderPull pull = [step = 0](RenderMessage& next) mutable {
    switch (step++) {
      case 0:
        next = Msg(0, {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7});  // General MIDI on
        return true;
      case 1:
        next = Msg(0, {0xC0, 0});
        return true;
      case 2:
        next = Msg(onset, {0x90, 64, 110});
        return true;
      case 3:
        next = Msg(onset, {0x90, 67, 110});
        return true;
      case 4:
        next = Msg(900'000, {0x80, 64, 0});
        return true;
      case 5:
        next = Msg(900'000, {0x90, 67, 0});  // note-on with velocity 0 ends the note
        return true;
      default:
        return false;
    }
  };
  OfflineRenderOptions options;
  options.sampleRate = rate;
  options.tailMicros = 300'000;
  const std::string path = dir.File("notes.wav");
  std::string error;
  ASSERT_TRUE(RenderToWav(pull, options, path, &error)) << error;
  const auto wav = ReadWav(path);
  ASSERT_TRUE(wav);
  // The last message at 900 ms plus the 300 ms tail give 1.2 s, which is 52920 frames or 105840
  // interleaved samples.
  ASSERT_EQ(wav->samples.size(), size_t(2 * (rate * 12 / 10)));
  const int64_t onsetFrame = onset * rate / 1'000'000;
  int64_t first = -1;
  int peak = 0;
  for (size_t i = 0; i < wav->samples.size(); ++i) {
    const int value = std::abs(int(wav->samples[i]));
    // Samples are interleaved, so half the index is the frame; the expected onset is frame 17640.
    if (value > 0 && first < 0) first = int64_t(i / 2);
    peak = std::max(peak, value);
  }
  EXPECT_GT(peak, 1000) << "the notes are heard";
  // FluidSynth applies a message at its next 64-frame step.
  EXPECT_GE(first, onsetFrame) << "silence before the notes";
  EXPECT_LE(first, onsetFrame + 64 + 16) << "sound from the notes' frame on";
  int lastLoud = 0;
  for (size_t i = 0; i < wav->samples.size(); ++i) {
    if (std::abs(int(wav->samples[i])) > 300) lastLoud = int(i / 2);
  }
  // The last twentieth of a second, 2205 frames, must stay at or below the threshold of 300. A
  // note that ignored its note-off would still sound there.
  EXPECT_LT(lastLoud, rate * 12 / 10 - rate / 20) << "the notes end after their note-offs";
}

TEST_F(OfflineRender, FailsCleanly) {
  struct Case {
    const char* label;
    std::string path;
    std::string soundFont;
    int rate;
    const char* errorPart;
  };
  const Case cases[] = {
      {"rate too low", dir.File("a.wav"), "", 4000, "sample rate"},
      {"rate too high", dir.File("b.wav"), "", 400000, "sample rate"},
      {"named SoundFont missing", dir.File("c.wav"), dir.File("none.sf2"), 44100, "none.sf2"},
      {"unwritable place", dir.File("no/such/dir/d.wav"), "", 44100, "cannot write"},
      {"not a SoundFont", dir.File("e.wav"), dir.File("fake.sf2"), 44100, "fake.sf2"},
  };
  // The file has to exist before the loop, or the last case would test a missing SoundFont again
  // and not an unreadable one.
  Touch(dir.File("fake.sf2"));
  for (const Case& c : cases) {
    OfflineRenderOptions options;
    options.soundFont = c.soundFont;
    options.sampleRate = c.rate;
    std::string error;
    EXPECT_FALSE(
        RenderToWav(std::vector<RenderMessage>{Msg(0, {0x90, 60, 100})}, options, c.path, &error))
        << c.label;
    EXPECT_NE(error.find(c.errorPart), std::string::npos) << c.label << ": " << error;
    EXPECT_FALSE(fs::exists(c.path)) << c.label;
    EXPECT_FALSE(fs::exists(c.path + ".part")) << c.label;
  }
}

TEST_F(OfflineRender, FailedRenderKeepsTheOldFile) {
  const std::string path = dir.File("keep.wav");
  std::ofstream(path) << "old";
  OfflineRenderOptions options;
  // The rate is out of range, so the render fails and the finished file already at the path must
  // survive.
  options.sampleRate = 1;
  std::string error;
  EXPECT_FALSE(RenderToWav(std::vector<RenderMessage>{}, options, path, &error));
  std::vector<uint8_t> image;
  ASSERT_EQ(ReadWholeFile(path, image), FileResult::Ok);
  EXPECT_EQ(std::string(image.begin(), image.end()), "old");
}

TEST(SynthBackendWithoutAudio, ListsNoDeviceAndSaysWhy) {
  // The process id makes it very unlikely that a running server has this name.
  test::JackServerName absent("tessera-absent-" + std::to_string(getpid()));
  auto synth = MakeSynthBackend();
  EXPECT_STREQ(synth->Name(), "synth");
  EXPECT_TRUE(synth->IsMapper());
  if (synth->OutputCount() == 1) GTEST_SKIP() << "this machine has an audio output";
  EXPECT_EQ(synth->OutputCount(), 0);
  EXPECT_EQ(synth->InputCount(), 0);
  EXPECT_NE(synth->Problem(), "");
  // Starts at -1 so that the later check for 0 shows the failed open wrote to it.
  int handle = -1;
  EXPECT_EQ(synth->OpenOutput(0, &handle), kMidiNotReady);
  EXPECT_EQ(handle, 0);
  // Nothing is expected of this call except that it returns without a crash, though no output was
  // opened.
  synth->SendShort(1, PackShort(0x90, 60, 100), -1);
}

TEST(SynthBackendWithoutAudio, MissingSoundFontIsTheProblem) {
  TempDir dir;
  ScopedEnv env("TESSERA_SOUNDFONT", nullptr);
  // A missing named SoundFont falls back to an installed one, so the problem can be seen only
  // where none exists.
  if (!FindSoundFont().empty()) GTEST_SKIP() << "a SoundFont is installed";
  auto synth = MakeSynthBackend(dir.File("none.sf2"));
  EXPECT_EQ(synth->OutputCount(), 0);
  EXPECT_NE(synth->Problem().find("SoundFont"), std::string::npos) << synth->Problem();
}

TEST(SynthBackendOnJack, PlaysEachNoteAtItsIdealFramePlusTheLatency) {
  if (FindSoundFont().empty()) GTEST_SKIP() << "no SoundFont installed";
  // Declared before the probe and the synth so that it is destroyed after them, while its clients
  // have already gone.
  test::PrivateJackServer server;
  if (!server.Running()) GTEST_SKIP() << "jackd is not installed or did not start";
  test::ProbeClient probe;
  ASSERT_TRUE(probe.Ok());
  auto synth = MakeSynthBackend();
  ASSERT_EQ(synth->OutputCount(), 1) << synth->Problem();
  EXPECT_EQ(synth->OutputCaps(0).name, kSynthDeviceName);
  synth->SetTimerPeriod(10);
  int handle = 0;
  ASSERT_EQ(synth->OpenOutput(0, &handle), kMidiOk);
  ASSERT_EQ(jack_connect(probe.Client(), (std::string(kSynthDeviceName) + ":left").c_str(),
                         (std::string(test::ProbeClient::kName) + ":audio").c_str()),
            0);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the stream settles
  probe.RecordAudio();
  ASSERT_TRUE(test::WaitFor([&] { return probe.AudioStartFrame() != 0; }));
  // The lead of about 151 ms lets both messages reach the backend well before they are due, so the
  // test measures scheduling and not how fast the call is.
  const int64_t ideal = MonotonicMicros() + 150'000 + 1'234;
  synth->SendShort(handle, PackShort(0x90, 72, 120), ideal);
  synth->SendShort(handle, PackShort(0x80, 72, 0), ideal + 200'000);
  ASSERT_TRUE(test::WaitFor([&] { return probe.AudioDone(); }));
  const jack_nframes_t expected =
      jack_time_to_frames(probe.Client(), jack_time_t(ideal + probe.JackAhead())) + 480 + 256;
  int64_t first = -1;
  for (int i = 0; i < test::ProbeClient::kAudioFrames && first < 0; ++i) {
    // The reverb keeps a tiny offset against denormals; a note is far louder.
    if (std::abs(probe.Audio()[i]) > 1e-4f) first = i;
  }
  ASSERT_GE(first, 0) << "the note was not heard";
  // Frame counters are unsigned and wrap. Subtracting first and then casting to signed gives a
  // small error even across the wrap: 10 frames early comes out as -10, not as a huge number.
  const int32_t error = int32_t(probe.AudioStartFrame() + jack_nframes_t(first) - expected);
  // Late by up to one 64-frame synthesizer step plus the instrument's attack
  // (about 20 frames to the threshold), give or take the driver's wake-up
  // jitter; the timer's own jitter alone would be up to 480 frames.
  EXPECT_GE(error, -24);
  EXPECT_LE(error, 64 + 20 + 32);
  synth->CloseOutput(handle);
}

}  // namespace
}  // namespace tessera::host

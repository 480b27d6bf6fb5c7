#include "engine/host/synth_midi.h"

#include <alsa/asoundlib.h>
#include <fluidsynth.h>
#include <jack/jack.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "engine/host/jack_server.h"
#include "engine/host/message_ring.h"
#include "engine/host/timer.h"

namespace tessera::host {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t kRingBytes = 64 * 1024;
// A time further ahead than this is bogus and plays now.
constexpr int64_t kFarMicros = 1'000'000;
constexpr int kScratchFrames = 4096;
constexpr int kOfflineBlock = 4096;
constexpr const char* kSoundFontDirs[] = {"/usr/share/sounds/sf2", "/usr/share/sounds/sf3"};

void QuietFluid() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (int level : {FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG}) {
      fluid_set_log_function(level, nullptr, nullptr);
    }
  });
}

void SilentJack(const char*) {}

void SilentAlsa(const char*, int, const char*, int, const char*, ...) {}

// The running JACK server's sample rate; 0 when none runs.
int JackServerRate() {
  jack_set_error_function(SilentJack);
  jack_set_info_function(SilentJack);
  jack_status_t status{};
  if (!JackServerSocketExists()) return 0;
  jack_client_t* probe = jack_client_open("Tessera Probe", JackNoStartServer, &status);
  if (probe == nullptr) return 0;
  const int rate = int(jack_get_sample_rate(probe));
  jack_client_close(probe);
  return rate;
}

bool IsFile(const std::string& path) {
  // The error_code overload turns an unreadable path into false instead of an exception.
  std::error_code ignored;
  return !path.empty() && fs::is_regular_file(path, ignored);
}

bool IsSoundFontName(const fs::path& path) {
  std::string ext = path.extension().string();
  for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".sf2" || ext == ".sf3";
}

// Applies one short or system exclusive message to the synthesizer.
void ApplyMessage(fluid_synth_t* synth, const uint8_t* bytes, uint32_t size) {
  // Size must be at least 1; the send calls and PullSource drop empty messages before they get
  // here.
  const uint8_t status = bytes[0];
  if (status == 0xF0) {
    // FluidSynth wants the bytes between F0 and F7, so a 6-byte message passes 4. A chunk without
    // its closing F7 is ignored.
    if (size >= 3 && bytes[size - 1] == 0xF7) {
      fluid_synth_sysex(synth, reinterpret_cast<const char*>(bytes + 1), int(size - 2), nullptr,
                        nullptr, nullptr, 0);
    }
    return;
  }
  if (status == 0xFF) {
    fluid_synth_system_reset(synth);
    return;
  }
  const uint32_t length = ShortMessageLength(status);
  // System common and the remaining real-time messages have no effect here, and a message cut
  // short is dropped rather than read past its end.
  if (length == 0 || size < length || status >= 0xF0) return;
  const int channel = status & 0x0F;
  const int data1 = length > 1 ? bytes[1] & 0x7F : 0;
  const int data2 = length > 2 ? bytes[2] & 0x7F : 0;
  switch (status & 0xF0) {
    case 0x80:
      fluid_synth_noteoff(synth, channel, data1);
      break;
    case 0x90:
      if (data2 == 0) {
        fluid_synth_noteoff(synth, channel, data1);
      } else {
        fluid_synth_noteon(synth, channel, data1, data2);
      }
      break;
    case 0xA0:
      fluid_synth_key_pressure(synth, channel, data1, data2);
      break;
    case 0xB0:
      fluid_synth_cc(synth, channel, data1, data2);
      break;
    case 0xC0:
      fluid_synth_program_change(synth, channel, data1);
      break;
    case 0xD0:
      fluid_synth_channel_pressure(synth, channel, data1);
      break;
    case 0xE0:
      // The low seven bits come first: data 0 and 64 make 8192, the centre of the wheel.
      fluid_synth_pitch_bend(synth, channel, data1 | (data2 << 7));
      break;
  }
}

// Renders one block, applying each queued message at its frame. `frameOf`
// gives a message's frame relative to the block: below 0 it is late and
// goes at once; at or past the block's end it waits for a later block.
// FluidSynth applies a message at its next 64-frame step.
template <typename Source, typename FrameOf>
void RenderBlock(fluid_synth_t* synth, int frames, float* left, float* right, Source& source,
                 FrameOf frameOf) {
  // For a 256-frame block with messages due at -5 and 100, the first is applied at once, 100
  // frames are rendered, the second is applied and the last 156 frames follow.
  int done = 0;
  int64_t micros = 0;
  const uint8_t* data = nullptr;
  uint32_t size = 0;
  while (source.Peek(&micros, &data, &size)) {
    const int64_t due = frameOf(micros);
    if (due >= frames) break;
    // Does not go back before what is already rendered, so a message out of time order is applied
    // at the current frame.
    const int at = int(std::max<int64_t>(due, done));
    if (at > done) {
      fluid_synth_write_float(synth, at - done, left, done, 1, right, done, 1);
      done = at;
    }
    ApplyMessage(synth, data, size);
    source.Pop();
  }
  if (done < frames) fluid_synth_write_float(synth, frames - done, left, done, 1, right, done, 1);
}

struct FluidSynth {
  fluid_settings_t* settings = nullptr;
  fluid_synth_t* synth = nullptr;

  ~FluidSynth() {
    if (synth != nullptr) delete_fluid_synth(synth);
    if (settings != nullptr) delete_fluid_settings(settings);
  }

  bool Load(const std::string& soundFont, int sampleRate, std::string* error) {
    QuietFluid();
    settings = new_fluid_settings();
    if (settings == nullptr) {
      *error = "the synthesizer could not be made";
      return false;
    }
    fluid_settings_setnum(settings, "synth.sample-rate", double(sampleRate));
    fluid_settings_setint(settings, "synth.threadsafe-api", 0);  // one thread renders and applies
    synth = new_fluid_synth(settings);
    if (synth == nullptr) {
      *error = "the synthesizer could not be made";
      return false;
    }
    if (fluid_synth_sfload(synth, soundFont.c_str(), 1) == FLUID_FAILED) {
      *error = "cannot load the SoundFont " + soundFont;
      return false;
    }
    return true;
  }
};

// Turns an ideal time into a queue time no more than one second from now. A negative time or one
// more than a second ahead becomes now; one three seconds old is raised to one second old.
int64_t Stamp(int64_t idealMicros) {
  const int64_t now = MonotonicMicros();
  if (idealMicros < 0 || idealMicros > now + kFarMicros) return now;
  return std::max(idealMicros, now - kFarMicros);
}

class SynthMidi final : public MidiBackend {
 public:
  explicit SynthMidi(const std::string& soundFont) {
    const std::string path = FindSoundFont(soundFont);
    if (path.empty()) {
      problem_ = "no SoundFont found (install a General MIDI SoundFont or set TESSERA_SOUNDFONT)";
      return;
    }
    // The stream first: a driver may insist on its own rate (JACK's), and
    // the synthesizer must render at that rate. Until it is loaded the
    // stream plays silence.
    stream_ = AudioStream::Open(&SynthMidi::RenderThunk, this, kSynthSampleRate, kSynthDeviceName,
                                &problem_);
    if (!stream_) return;
    sampleRate_ = stream_->SampleRate();
    // The driver may already be calling Render, which returns before it reads clock_ or synth_
    // while ready_ is false.
    clock_ = SampleClock(sampleRate_);
    if (!synth_.Load(path, sampleRate_, &problem_)) {
      stream_.reset();
      return;
    }
    ready_.store(true);
  }

  // Stops the driver's thread before the ring and the synthesizer it uses are destroyed.
  ~SynthMidi() override { stream_.reset(); }

  const char* Name() const override { return "synth"; }
  std::string Problem() const override { return stream_ ? std::string() : problem_; }
  bool IsMapper() const override { return true; }
  void SetTimerPeriod(uint32_t ms) override { timerPeriodMs_.store(ms); }
  int64_t OutputLatencyMicros() const override {
    // With a 10 ms timer and 512-frame blocks at 48000 Hz this is 10000 + 10666 = 20666
    // microseconds; before the first block only the timer's part counts.
    return int64_t(timerPeriodMs_.load()) * 1000 +
           int64_t(blockFrames_.load()) * 1'000'000 / sampleRate_;
  }

  int OutputCount() override { return stream_ ? 1 : 0; }
  OutputDeviceCaps OutputCaps(int device) override {
    OutputDeviceCaps caps;
    if (stream_ && (device == 0 || device == -1)) caps.name = kSynthDeviceName;
    return caps;
  }
  // Every open shares the one synthesizer, as the mapper is shared.
  int OpenOutput(int device, int* handle) override {
    *handle = 0;
    if (!stream_) return kMidiNotReady;
    if (device != 0 && device != -1) return kMidiBadDevice;
    opens_.fetch_add(1);
    *handle = 1;
    return kMidiOk;
  }
  void CloseOutput(int handle) override {
    if (handle != 1) return;
    int open = opens_.load();
    while (open > 0 && !opens_.compare_exchange_weak(open, open - 1)) {
    }
  }
  void SendShort(int handle, uint32_t packed, int64_t idealMicros) override {
    if (handle != 1 || opens_.load() == 0) return;
    ring_.PushShort(Stamp(idealMicros), packed);
  }
  void SendLong(int handle, const uint8_t* data, uint32_t size, int64_t idealMicros) override {
    if (handle != 1 || opens_.load() == 0) return;
    ring_.PushLong(Stamp(idealMicros), data, size);
  }

  int InputCount() override { return 0; }
  InputDeviceCaps InputCaps(int) override { return {}; }
  int OpenInput(int, MidiInputCallback, void*, int* handle) override {
    *handle = 0;
    return kMidiBadDevice;
  }
  void StartInput(int) override {}
  void ResetInput(int) override {}
  void CloseInput(int) override {}

 private:
  static void RenderThunk(void* self, int frames, float* left, float* right) {
    static_cast<SynthMidi*>(self)->Render(frames, left, right);
  }

  // On the audio driver's thread. A message is due one timer period plus
  // one block after its ideal time, so that one sent a period late is still
  // placed exactly.
  void Render(int frames, float* left, float* right) {
    if (!ready_.load()) return;
    if (opens_.load() == 0) ring_.Clear();  // what was sent before the last close is dropped
    clock_.Update(rendered_, MonotonicMicros());
    blockFrames_.store(frames, std::memory_order_relaxed);
    // At 48000 Hz, 10 ms and 512 frames make 480 + 512 = 992 frames; an ideal time equal to the
    // block's start thus falls due 992 frames on, in a later block.
    const int64_t latency = int64_t(timerPeriodMs_.load()) * sampleRate_ / 1000 + frames;
    RenderBlock(synth_.synth, frames, left, right, ring_,
                [&](int64_t micros) { return clock_.FrameAt(micros) + latency - rendered_; });
    rendered_ += frames;
  }

  std::string problem_;
  MessageRing ring_{kRingBytes};
  int sampleRate_ = kSynthSampleRate;
  SampleClock clock_{kSynthSampleRate};
  int64_t rendered_ = 0;  // render thread only
  std::atomic<uint32_t> timerPeriodMs_{kDefaultTimerPeriodMs};
  std::atomic<int> blockFrames_{0};  // the audio driver's last block
  std::atomic<int> opens_{0};
  std::atomic<bool> ready_{false};  // publishes the synthesizer and the clock to the render thread
  FluidSynth synth_;
  std::unique_ptr<AudioStream> stream_;
};

// Reads messages from a RenderPull for RenderBlock.
class PullSource {
 public:
  explicit PullSource(const RenderPull& pull) : pull_(pull) {}

  bool Peek(int64_t* micros, const uint8_t** data, uint32_t* size) {
    // Holds one message until Pop, so repeated peeks return the same one. Empty messages are
    // skipped, and once the pull says false it is not called again.
    while (!ready_ && !exhausted_) {
      if (!pull_(current_)) {
        exhausted_ = true;
      } else if (!current_.bytes.empty()) {
        ready_ = true;
        lastMicros_ = std::max(lastMicros_, current_.micros);
      }
    }
    if (!ready_) return false;
    *micros = current_.micros;
    *data = current_.bytes.data();
    *size = uint32_t(current_.bytes.size());
    return true;
  }
  void Pop() { ready_ = false; }
  int64_t LastMicros() const { return lastMicros_; }

 private:
  const RenderPull& pull_;
  RenderMessage current_;
  bool ready_ = false;
  bool exhausted_ = false;
  int64_t lastMicros_ = 0;
};

// Lowest byte first, as WAV wants whatever the machine's order: 44100 is 0xAC44 and becomes 44 AC
// 00 00.
void PutLe(uint8_t* at, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = uint8_t(value >> (8 * i));
}

void WavHeader(uint8_t header[44], int sampleRate, uint32_t dataBytes) {
  std::copy_n("RIFF", 4, header);
  // The RIFF size leaves out the first 8 bytes of the file: 44 - 8 = 36, plus the samples.
  PutLe(header + 4, 36 + dataBytes, 4);
  std::copy_n("WAVEfmt ", 8, header + 8);
  PutLe(header + 16, 16, 4);
  PutLe(header + 20, 1, 2);  // PCM
  PutLe(header + 22, 2, 2);  // stereo
  PutLe(header + 24, uint32_t(sampleRate), 4);
  PutLe(header + 28, uint32_t(sampleRate) * 4, 4);
  PutLe(header + 32, 4, 2);
  PutLe(header + 34, 16, 2);
  std::copy_n("data", 4, header + 36);
  PutLe(header + 40, dataBytes, 4);
}

int16_t ToPcm(float sample) {
  // Clamped while still a long, so that loud passages flatten at the limits instead of wrapping:
  // 2.0 gives 65534 and is cut to 32767.
  return int16_t(std::clamp<long>(std::lrintf(sample * 32767.0f), -32768, 32767));
}

}  // namespace

// Tries the preferred path, then TESSERA_SOUNDFONT, then the default names in the system
// directories, then other fonts there. A path that is not a file is passed over without a word; an
// empty result means none was found.
std::string FindSoundFont(const std::string& preferred) {
  if (IsFile(preferred)) return preferred;
  if (const char* env = std::getenv("TESSERA_SOUNDFONT"); env != nullptr && IsFile(env)) return env;
  for (const char* dir : kSoundFontDirs) {
    for (const char* name : {"default-GM.sf2", "default-GM.sf3"}) {
      const std::string path = std::string(dir) + "/" + name;
      if (IsFile(path)) return path;
    }
  }
  for (const char* dir : kSoundFontDirs) {
    std::error_code ignored;
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(dir, ignored)) {
      if (IsSoundFontName(entry.path()) && IsFile(entry.path().string())) {
        found.push_back(entry.path().string());
      }
    }
    // Directory order is unspecified; taking the smallest path gives the same font each time.
    if (!found.empty()) return *std::min_element(found.begin(), found.end());
  }
  return {};
}

// Tries the drivers in turn and keeps the first that starts. The stream's fields and scratch
// buffer are filled before that, since the driver gets the stream's address and may call back
// before this function returns. On failure why is set and the stream's destructor frees the
// settings.
std::unique_ptr<AudioStream> AudioStream::Open(AudioRender render, void* context, int sampleRate,
                                               const char* clientName, std::string* why) {
  QuietFluid();
  std::unique_ptr<AudioStream> stream(new AudioStream());
  stream->render_ = render;
  stream->context_ = context;
  stream->sampleRate_ = sampleRate;
  stream->scratch_ = std::make_unique<float[]>(kScratchFrames);
  fluid_settings_t* settings = new_fluid_settings();
  if (settings == nullptr) {
    *why = "no audio output";
    return nullptr;
  }
  stream->settings_ = settings;
  fluid_settings_setnum(settings, "synth.sample-rate", double(sampleRate));
  fluid_settings_setstr(settings, "audio.jack.id", clientName);
  fluid_settings_setint(settings, "audio.jack.autoconnect", 1);
  fluid_settings_getint(settings, "audio.period-size", &stream->periodFrames_);
  std::string tried;
  snd_lib_error_set_handler(SilentAlsa);
  for (const char* driver : {"pulseaudio", "pipewire", "alsa", "jack"}) {
    if (std::string(driver) == "jack") {
      // JACK runs every client at the server's rate.
      const int jackRate = JackServerRate();
      if (jackRate == 0) continue;
      // Overrides the caller's rate, which is why callers read SampleRate() afterwards. As JACK is
      // last in the list, the changed setting reaches no other driver.
      stream->sampleRate_ = jackRate;
      fluid_settings_setnum(settings, "synth.sample-rate", double(jackRate));
    }
    tried += tried.empty() ? driver : std::string(", ") + driver;
    if (fluid_settings_setstr(settings, "audio.driver", driver) != FLUID_OK) continue;
    stream->driver_ = driver;
    fluid_audio_driver_t* opened =
        new_fluid_audio_driver2(settings, &AudioStream::Callback, stream.get());
    if (opened != nullptr) {
      stream->driverHandle_ = opened;
      return stream;
    }
  }
  *why = "no audio output (tried " + tried + ")";
  return nullptr;
}

AudioStream::~AudioStream() {
  if (driverHandle_ != nullptr) {
    // Deleting the driver ends the callbacks; the settings it was made from go after it.
    delete_fluid_audio_driver(static_cast<fluid_audio_driver_t*>(driverHandle_));
  }
  if (settings_ != nullptr) delete_fluid_settings(static_cast<fluid_settings_t*>(settings_));
}

int AudioStream::Callback(void* self, int len, int /*nfx*/, float* /*fx*/[], int nout,
                          float* out[]) {
  auto* stream = static_cast<AudioStream*>(self);
  if (nout >= 2) {
    stream->render_(stream->context_, len, out[0], out[1]);
  } else if (nout == 1) {
    // A mono output hears the left channel alone, and the right one goes to the scratch buffer.
    // That holds 4096 frames, so 10000 are rendered as 4096, 4096 and 1808.
    for (int done = 0; done < len; done += kScratchFrames) {
      const int frames = std::min(kScratchFrames, len - done);
      stream->render_(stream->context_, frames, out[0] + done, stream->scratch_.get());
    }
  }
  return FLUID_OK;
}

// Keeps an anchor, a pair of frame and time, from which FrameAt extrapolates. The first call, or
// an error of 50 ms or more such as after a stall, sets the pair afresh.
void SampleClock::Update(int64_t frame, int64_t nowMicros) {
  constexpr int64_t kResyncMicros = 50'000;
  if (anchored_) {
    // With frame 0 anchored at 1000000 and 48000 Hz, frame 4800 is expected at 1100000. Arriving
    // 2560 microseconds late moves the anchor by 10; arriving 300 early moves it by the full 300.
    const int64_t predicted = anchorMicros_ + (frame - anchorFrame_) * 1'000'000 / sampleRate_;
    const int64_t error = nowMicros - predicted;
    if (error < kResyncMicros && error > -kResyncMicros) {
      // A driver wakes up late, never early: an early block shows where the
      // clock is; a late one moves it only a little, enough to follow a slow
      // drift between the audio clock and the engine clock.
      anchorMicros_ += error < 0 ? error : error / 256;
      return;
    }
  }
  anchored_ = true;
  anchorFrame_ = frame;
  anchorMicros_ = nowMicros;
}

int64_t SampleClock::FrameAt(int64_t micros) const {
  const int64_t delta = (micros - anchorMicros_) * sampleRate_;
  // Rounds towards minus infinity, so that a time just before the anchor is
  // the frame before it.
  int64_t frames = delta / 1'000'000;
  // C++ division rounds towards zero: one microsecond before the anchor at 48000 Hz gives 0 with a
  // negative remainder, which becomes -1.
  if (delta % 1'000'000 < 0) --frames;
  return anchorFrame_ + frames;
}

std::unique_ptr<MidiBackend> MakeSynthBackend(const std::string& soundFont) {
  return std::make_unique<SynthMidi>(soundFont);
}

// Renders into a .part file, which takes the final name once complete, so a failure leaves a file
// already at wavPath as it was. On false, error holds the reason; a null error is allowed.
bool RenderToWav(const RenderPull& pull, const OfflineRenderOptions& options,
                 const std::string& wavPath, std::string* error) {
  std::string ignored;
  if (error == nullptr) error = &ignored;
  error->clear();
  const int rate = options.sampleRate;
  if (rate < 8000 || rate > 192000) {
    *error = "unsupported sample rate " + std::to_string(rate);
    return false;
  }
  // A font asked for by name must exist; FindSoundFont would quietly pick another.
  if (!options.soundFont.empty() && !IsFile(options.soundFont)) {
    *error = "SoundFont not found: " + options.soundFont;
    return false;
  }
  const std::string soundFont = FindSoundFont(options.soundFont);
  if (soundFont.empty()) {
    *error = "no SoundFont found (install a General MIDI SoundFont or set TESSERA_SOUNDFONT)";
    return false;
  }
  FluidSynth synth;
  if (!synth.Load(soundFont, rate, error)) return false;

  auto framesOf = [rate](int64_t micros) {
    return micros <= 0 ? int64_t(0) : micros * rate / 1'000'000;
  };
  const std::string partPath = wavPath + ".part";
  FILE* file = std::fopen(partPath.c_str(), "wb");
  if (file == nullptr) {
    *error = "cannot write " + wavPath;
    return false;
  }
  uint8_t header[44];
  WavHeader(header, rate, 0);
  bool ok = std::fwrite(header, 1, sizeof header, file) == sizeof header;

  // Messages are applied between writes, at their own frames; the length is
  // known from the options or once the pull has no more messages.
  PullSource source(pull);
  bool lengthKnown = options.durationMicros >= 0;
  int64_t total = lengthKnown ? framesOf(options.durationMicros) : 0;
  int64_t rendered = 0;
  std::vector<float> left(kOfflineBlock), right(kOfflineBlock);
  std::vector<int16_t> pcm(2 * kOfflineBlock);
  while (ok) {
    if (lengthKnown && rendered >= total) break;
    int64_t micros = 0;
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    bool more = source.Peek(&micros, &data, &size);
    // Several messages can fall on one frame, so all that are due are applied before more is
    // rendered. Times at or below 0 land on frame 0.
    while (more && framesOf(micros) <= rendered) {
      ApplyMessage(synth.synth, data, size);
      source.Pop();
      more = source.Peek(&micros, &data, &size);
    }
    if (!lengthKnown && !more) {
      lengthKnown = true;
      // A last message at 2 s with a 1 s tail at 44100 Hz ends at 88200 + 44100 = 132300 frames.
      // The loop then starts over, since with no tail there may be nothing left to render.
      total = std::max(rendered, framesOf(source.LastMicros())) +
              framesOf(std::max<int64_t>(options.tailMicros, 0));
      continue;
    }
    int64_t end = rendered + kOfflineBlock;
    if (lengthKnown) end = std::min(end, total);
    // Stops the block at the next message, which lies past rendered after the loop above, so each
    // block has at least one frame.
    if (more) end = std::min(end, framesOf(micros));
    const int frames = int(end - rendered);
    if (end * 4 > int64_t(0xFFFFFFFFu) - 36) {
      *error = "the rendering is too long for a WAV file";
      ok = false;
      break;
    }
    fluid_synth_write_float(synth.synth, frames, left.data(), 0, 1, right.data(), 0, 1);
    for (int i = 0; i < frames; ++i) {
      pcm[2 * i] = ToPcm(left[i]);
      pcm[2 * i + 1] = ToPcm(right[i]);
    }
    ok = std::fwrite(pcm.data(), 4, size_t(frames), file) == size_t(frames);
    rendered = end;
  }
  if (ok) {
    WavHeader(header, rate, uint32_t(rendered * 4));
    // Flushed and synced before the rename, so the final name does not come to stand for data
    // still on its way to the disk.
    ok = std::fseek(file, 0, SEEK_SET) == 0 &&
         std::fwrite(header, 1, sizeof header, file) == sizeof header && std::fflush(file) == 0 &&
         fsync(fileno(file)) == 0;
  }
  // Closing can report a write that failed late, so its result counts too.
  if (std::fclose(file) != 0) ok = false;
  if (ok && std::rename(partPath.c_str(), wavPath.c_str()) != 0) ok = false;
  if (!ok) {
    std::remove(partPath.c_str());
    if (error->empty()) *error = "cannot write " + wavPath;
    return false;
  }
  return true;
}

bool RenderToWav(const std::vector<RenderMessage>& messages, const OfflineRenderOptions& options,
                 const std::string& wavPath, std::string* error) {
  // Hands the messages out in vector order without sorting; one timed before its predecessor is
  // applied as soon as it is reached.
  size_t next = 0;
  const RenderPull pull = [&](RenderMessage& out) {
    if (next >= messages.size()) return false;
    out = messages[next++];
    return true;
  };
  return RenderToWav(pull, options, wavPath, error);
}

}  // namespace tessera::host

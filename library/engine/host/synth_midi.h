// The built-in synthesizer: FluidSynth playing a General MIDI SoundFont
// through the first audio driver that opens. It is the engine's mapper: one
// output device, "Tessera Synth". Messages are queued with their ideal time
// and applied at that frame inside the audio render, not when the timer
// happened to send them. The same render also writes WAV files offline.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/host/midi.h"

namespace tessera::host {

inline constexpr const char* kSynthDeviceName = "Tessera Synth";
inline constexpr int kSynthSampleRate = 44100;

// The SoundFont to play: `preferred` when it names a file, else the file in
// $TESSERA_SOUNDFONT, else Debian's default-GM link, else any .sf2/.sf3
// installed beside it. Empty when there is none.
std::string FindSoundFont(const std::string& preferred = {});

// A stereo audio output: the driver's thread asks for blocks of frames.
using AudioRender = void (*)(void* context, int frames, float* left, float* right);

class AudioStream {
 public:
  // Tries pulseaudio, pipewire, alsa and jack in that order (jack only when
  // a server is already running: none is ever started). nullptr when none
  // opens, with `why` saying so.
  static std::unique_ptr<AudioStream> Open(AudioRender render, void* context, int sampleRate,
                                           const char* clientName, std::string* why);
  ~AudioStream();
  AudioStream(const AudioStream&) = delete;
  AudioStream& operator=(const AudioStream&) = delete;

  int SampleRate() const { return sampleRate_; }
  int PeriodFrames() const { return periodFrames_; }
  const std::string& Driver() const { return driver_; }

 private:
  AudioStream() = default;
  static int Callback(void* self, int len, int nfx, float* fx[], int nout, float* out[]);

  AudioRender render_ = nullptr;
  void* context_ = nullptr;
  int sampleRate_ = 0;
  int periodFrames_ = 0;
  std::string driver_;
  void* settings_ = nullptr;
  void* driverHandle_ = nullptr;
  std::unique_ptr<float[]> scratch_;
};

// Maps the engine clock to the frames of an audio stream from the moments
// the driver asks for blocks. It follows the earliest of those moments, so
// that the driver's late wake-ups do not reach the frame positions. Render
// thread only.
class SampleClock {
 public:
  explicit SampleClock(int sampleRate) : sampleRate_(sampleRate) {}
  // At the start of a block: `frame` = frames rendered before it.
  void Update(int64_t frame, int64_t nowMicros);
  int64_t FrameAt(int64_t micros) const;

 private:
  int sampleRate_;
  bool anchored_ = false;
  int64_t anchorFrame_ = 0;
  int64_t anchorMicros_ = 0;
};

// The live backend; `soundFont` as for FindSoundFont. Without a SoundFont
// or an audio device it lists no devices and Problem() says why.
std::unique_ptr<MidiBackend> MakeSynthBackend(const std::string& soundFont = {});

// One message to render: a short message or a complete system exclusive
// message, at `micros` from the start of the rendering.
struct RenderMessage {
  int64_t micros = 0;
  std::vector<uint8_t> bytes;
};

// Gives the next message in time order; false when there are no more.
using RenderPull = std::function<bool(RenderMessage& next)>;

struct OfflineRenderOptions {
  std::string soundFont;  // as for FindSoundFont
  int sampleRate = kSynthSampleRate;
  int64_t durationMicros = -1;     // the file's length; -1: the last message + tail
  int64_t tailMicros = 2'000'000;  // lets the last notes ring out
};

// Renders stereo 16-bit PCM to a WAV file without an audio device. The file
// is written beside `wavPath` and renamed over it when complete. False with
// `error` set when there is no SoundFont, bad options or a write failure.
bool RenderToWav(const RenderPull& pull, const OfflineRenderOptions& options,
                 const std::string& wavPath, std::string* error);
bool RenderToWav(const std::vector<RenderMessage>& messages, const OfflineRenderOptions& options,
                 const std::string& wavPath, std::string* error);

}  // namespace tessera::host

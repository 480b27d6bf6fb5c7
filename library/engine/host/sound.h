// The speaker: short tone bursts for the metronome (1024 Hz on the bar,
// 512 Hz on the beat) on the audio output. Without an audio device the tones
// are silently not heard. A tone never blocks its caller: the timer callback
// only posts it, and the audio thread renders it.
#pragma once

#include <atomic>
#include <cstdint>

namespace tessera::host {

// Opens the audio output for the speaker; false (and nothing else) when no
// audio device exists. Opening twice keeps the first output.
bool OpenSound();
// Starts a tone of `hz` for `durationMs`, cutting off one that still sounds.
// Tones beyond hearing (the driver's 61440 Hz "ready" tone) stay silent.
// Safe from real-time callbacks; does nothing while the sound is closed.
void PlayTone(uint32_t hz, uint32_t durationMs);
void CloseSound();

// The tone source behind the speaker: Start on any thread, Render on the
// audio thread.
class ToneGenerator {
 public:
  void Start(uint32_t hz, uint32_t durationMs);
  // Adds nothing to the buffers' silence when no tone sounds; writes the
  // same signal to both channels.
  void Render(int frames, float* left, float* right, int sampleRate);

 private:
  std::atomic<uint64_t> request_{0};  // sequence, frequency, duration
  uint32_t sequence_ = 0;             // the rest: render thread only
  double phase_ = 0.0;
  double step_ = 0.0;
  int64_t remaining_ = 0;
  int64_t length_ = 0;
};

}  // namespace tessera::host

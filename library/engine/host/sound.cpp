/*
 * Plays short sine bursts on an audio stream of its own. PlayTone packs a request into one atomic
 * 64-bit word, and the audio callback picks it up at its next block, so the two threads share no
 * lock. Opening and closing are serialized by a mutex, while IsOpen gives PlayTone the state
 * without taking it.
 */
#include "engine/host/sound.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <string>

#include "engine/host/synth_midi.h"

namespace tessera::host {
namespace {

constexpr float kToneLevel = 0.25f;
constexpr double kHighestTone = 20000.0;
constexpr int kRampFrames = 48;  // softens the edges of the burst into no click
constexpr int kSpeakerRate = 48000;

ToneGenerator& Speaker() {
  static ToneGenerator speaker;
  return speaker;
}

std::mutex& OpenMutex() {
  static std::mutex mutex;
  return mutex;
}
std::unique_ptr<AudioStream>& Output() {
  static std::unique_ptr<AudioStream> output;
  return output;
}
std::atomic<bool>& IsOpen() {
  static std::atomic<bool> open{false};
  return open;
}

std::atomic<int>& OutputRate() {
  static std::atomic<int> rate{kSpeakerRate};
  return rate;
}

void RenderSpeaker(void*, int frames, float* left, float* right) {
  Speaker().Render(frames, left, right, OutputRate().load());
}

}  // namespace

// The word holds the sequence in the top 32 bits, then 16 bits of frequency and 16 of duration,
// both capped at 65535. The sequence lets Render tell a repeat of the same tone from one it
// already has.
void ToneGenerator::Start(uint32_t hz, uint32_t durationMs) {
  const uint64_t tone =
      (uint64_t(std::min<uint32_t>(hz, 0xFFFF)) << 16) | std::min<uint32_t>(durationMs, 0xFFFF);
  // Each start takes a new sequence number, even when two threads start at once.
  uint64_t old = request_.load();
  while (!request_.compare_exchange_weak(old, (((old >> 32) + 1) << 32) | tone)) {
  }
}

void ToneGenerator::Render(int frames, float* left, float* right, int sampleRate) {
  const uint64_t request = request_.load();
  const uint32_t sequence = uint32_t(request >> 32);
  if (sequence != sequence_) {
    sequence_ = sequence;
    const double hz = double((request >> 16) & 0xFFFF);
    const int64_t length = int64_t(request & 0xFFFF) * sampleRate / 1000;
    // A tone at or above half the rate would fold back into an audible one.
    const bool audible = hz > 0.0 && hz <= kHighestTone && hz < sampleRate / 2.0;
    phase_ = 0.0;
    step_ = 2.0 * M_PI * hz / sampleRate;
    // Length 0 for a silent tone still cuts off the one before it.
    length_ = audible ? length : 0;
    remaining_ = length_;
  }
  const int count = int(std::min<int64_t>(frames, remaining_));
  for (int i = 0; i < count; ++i) {
    const int64_t done = length_ - remaining_;
    const int64_t edge = std::min(done, remaining_ - 1);
    // The first and last frames get 1/49 of the level, and full level is reached 48 frames from an
    // edge.
    const float ramp = edge < kRampFrames ? float(edge + 1) / (kRampFrames + 1) : 1.0f;
    const float value = kToneLevel * ramp * float(std::sin(phase_));
    left[i] += value;
    right[i] += value;
    phase_ += step_;
    if (phase_ > 2.0 * M_PI) phase_ -= 2.0 * M_PI;
    --remaining_;
  }
}

bool OpenSound() {
  std::lock_guard<std::mutex> lock(OpenMutex());
  if (Output()) return true;
  std::string why;
  Output() = AudioStream::Open(&RenderSpeaker, nullptr, kSpeakerRate, "Tessera Speaker", &why);
  if (Output()) OutputRate().store(Output()->SampleRate());
  IsOpen().store(Output() != nullptr);
  return Output() != nullptr;
}

void PlayTone(uint32_t hz, uint32_t durationMs) {
  if (IsOpen().load()) Speaker().Start(hz, durationMs);
}

void CloseSound() {
  std::lock_guard<std::mutex> lock(OpenMutex());
  // Cleared before the stream is taken down, so that later PlayTone calls post nothing.
  IsOpen().store(false);
  Output().reset();
}

}  // namespace tessera::host

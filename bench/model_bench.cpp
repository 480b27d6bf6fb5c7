// Measures the model's hot paths: sorting a full edit buffer, converting a
// delta stream of the same size, and bar:beat:tick conversion over a song
// with many time-signature changes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "model/conductor.h"
#include "model/events.h"
#include "model/pattern_memory.h"
#include "model/patterns.h"
#include "model/song.h"

namespace tessera {
namespace {

constexpr uint32_t kPatternBytes = 50000;

// A pattern of notes and controllers in shuffled time order, ~50,000 bytes.
std::vector<uint8_t> ShuffledEvents() {
  // A fixed seed, so each run sorts the same events.
  std::mt19937 random(7);
  std::vector<uint8_t> bytes;
  // Room is kept for the longest event, 8 bytes, and the end marker, so the total never passes
  // kPatternBytes.
  while (bytes.size() + 8 + kEndMarkerSize <= kPatternBytes) {
    uint32_t t = random() % 200000;
    uint8_t e[8];
    SetEventTime(e, t);
    // About one event in four is a six-byte controller and the rest are eight-byte notes, so the
    // sort meets records of mixed size.
    if (random() % 4 == 0) {
      e[3] = 0xB0;
      e[4] = 7;
      e[5] = uint8_t(random() % 128);
      bytes.insert(bytes.end(), e, e + 6);
    } else {
      e[3] = 0x90;
      e[4] = uint8_t(random() % 128);
      e[5] = 100;
      e[6] = 0;
      e[7] = 96;
      bytes.insert(bytes.end(), e, e + 8);
    }
  }
  uint8_t end[4];
  WriteEndMarker(end, 0);
  bytes.insert(bytes.end(), end, end + 4);
  return bytes;
}

void BM_SortPatternEvents(benchmark::State& state) {
  auto song = MakeSong();
  std::vector<uint8_t> events = ShuffledEvents();
  int16_t pattern = -1;
  // The pattern's range of 400,000 ticks covers the event times, which stay below 200,000.
  uint8_t* block = NewPattern(*song, uint32_t(events.size()), 0, 400000, false, &pattern);
  for (auto _ : state) {
    // The shuffled bytes are put back outside the timing. Without this, each pass after the first
    // would be given events already in order.
    state.PauseTiming();
    std::memcpy(block, events.data(), events.size());
    state.ResumeTiming();
    benchmark::DoNotOptimize(SortPatternEvents(*song, pattern));
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(events.size()));
}
BENCHMARK(BM_SortPatternEvents)->Unit(benchmark::kMillisecond);

// A delta stream of note-on/note-off pairs of about 50,000 bytes.
std::vector<uint8_t> NoteStream() {
  std::vector<uint8_t> stream;
  uint8_t key = 0;
  // A pair takes 9 bytes and the ending 2, so the margin of 16 keeps the whole stream below
  // kPatternBytes.
  while (stream.size() + 16 < kPatternBytes) {
    const uint8_t on[] = {10, 0x90, uint8_t(36 + key % 48), 100};
    const uint8_t off[] = {0xF8, 20, 0x80, uint8_t(36 + key % 48), 0};
    stream.insert(stream.end(), on, on + 4);
    stream.insert(stream.end(), off, off + 5);
    // Advanced only after both events, so a release names the same key as its note-on. Keys run
    // from 36 to 83.
    ++key;
  }
  stream.push_back(0);
  stream.push_back(0xFC);
  return stream;
}

void BM_ConvertDeltaStream(benchmark::State& state) {
  std::vector<uint8_t> stream = NoteStream();
  // Kept outside the loop so that its storage can be used again from pass to pass.
  std::vector<uint8_t> out;
  int unterminated = 0;
  for (auto _ : state)
    benchmark::DoNotOptimize(ConvertDeltaStream(stream.data(), uint32_t(stream.size()), out, &unterminated));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(stream.size()));
}
BENCHMARK(BM_ConvertDeltaStream)->Unit(benchmark::kMicrosecond);

void BM_TicksToBarBeatTick(benchmark::State& state) {
  auto song = MakeSong();
  ConductorList& sigs = song->conductor.timeSig;
  int32_t t = 0;
  // Fills each slot but the last, which is needed for the end mark. The change times run 0, 768,
  // 1344, 2112, as bars of 768 and 576 ticks alternate.
  for (int i = 0; i < kSigCapacity - 1; ++i) {
    sigs.times[i] = t;
    sigs.values[i] = int16_t(i % 2 ? 2 : 3);  // alternate 3/4 and 4/4, one bar each
    t += i % 2 ? 576 : 768;
  }
  sigs.times[kSigCapacity - 1] = kConductorEnd;
  song->conductor.conductorOn = true;
  // Goes 7,680 ticks past the last bar written, so positions after the final change are measured
  // too.
  int32_t last = t + 768 * 10;
  int32_t tick = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(TicksToBarBeatTick(*song, tick));
    // The large stride scatters the positions over the list, where a step of 1 would ask for
    // nearly the same bar again and again. The remainder keeps tick within 0 to last - 1.
    tick = (tick + 7919) % last;
  }
}
BENCHMARK(BM_TicksToBarBeatTick);

}  // namespace
}  // namespace tessera

BENCHMARK_MAIN();

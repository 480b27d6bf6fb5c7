// Score layout of a full edit buffer: 6,250 note events (50,000 bytes) of
// mixed lengths and pitches into notation items.
#include <benchmark/benchmark.h>

#include "editing/score_layout.h"

namespace {

tessera::ScoreInput BusyPattern() {
  tessera::ScoreInput in;
  in.timebase = 192;
  const int lengths[] = {48, 96, 144, 192, 40, 432, 24, 300};
  int32_t t = 0;
  for (int i = 0; i < 6250; ++i) {
    tessera::ScoreNote n;
    n.time = t;
    n.length = lengths[i % 8];
    n.key = 48 + (i * 7) % 36;
    n.source = i * 8;
    in.notes.push_back(n);
    t += (i % 3 == 0) ? 0 : 48 * (1 + i % 4);  // chords now and then
  }
  in.length = t + 768;
  in.key = 2;
  return in;
}

void BM_LayOutFullPattern(benchmark::State& state) {
  tessera::ScoreInput in = BusyPattern();
  tessera::ScoreSettings settings;
  for (auto _ : state) {
    tessera::ScoreLayout layout = tessera::LayOutScore(in, settings, tessera::Clef::TrebleAndBass);
    benchmark::DoNotOptimize(layout.items.data());
  }
}
BENCHMARK(BM_LayOutFullPattern)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// Measures the score window on a pattern of 50,000 bytes (6,250 eighth and
// quarter notes) on the offscreen platform: laying the notation out again
// from the pattern's bytes (the events read, the clef chosen, the notes
// written and the printed pages counted, as after every edit), a repaint of
// the edit view, a repaint of the page view (one printed page drawn and
// reduced into the window), and the hit test a press runs.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QMdiSubWindow>
#include <cstring>
#include <vector>

#include "frame/shell_state.h"
#include "model/memory.h"
#include "model/patterns.h"
#include "model/song.h"
#include "model/tracks.h"
#include "score/score_window.h"
#include "shell/window_manager.h"
#include "window_bench_main.h"

namespace tessera {
namespace {

constexpr int kNotes = 6250;  // 8 bytes each: 50,000 bytes of events

std::vector<uint8_t> Melody() {
  std::vector<uint8_t> bytes;
  uint32_t seed = 4711, t = 0;
  for (int i = 0; i < kNotes; ++i) {
    seed = seed * 1103515245 + 12345;
    uint32_t length = (seed >> 20) % 3 == 0 ? 192 : 96;
    uint8_t e[8] = {uint8_t(t >> 16),
                    uint8_t(t >> 8),
                    uint8_t(t),
                    0x90,
                    uint8_t(55 + (seed >> 16) % 24),
                    100,
                    uint8_t(length >> 8),
                    uint8_t(length)};
    bytes.insert(bytes.end(), e, e + 8);
    t += length;
  }
  uint8_t end[4] = {0, 0, 0, 0xFC};
  bytes.insert(bytes.end(), end, end + 4);
  return bytes;
}

uint32_t melodyLength = 0;

bool OpenMelody() {
  Song& song = TheSong();
  InitTrackRecord(song, 0, 1, 1);
  std::vector<uint8_t> bytes = Melody();
  for (size_t at = 0; at + 8 <= bytes.size() - 4; at += 8)
    melodyLength = std::max<uint32_t>(
        melodyLength, (uint32_t(bytes[at]) << 16 | bytes[at + 1] << 8 | bytes[at + 2]) +
                          (uint32_t(bytes[at + 6]) << 8 | bytes[at + 7]));
  int16_t index = FindFreePattern(song);
  BlockHandle handle = AllocBlock(uint32_t(bytes.size()));
  if (index < 0 || !handle) return false;
  std::memcpy(BlockAddress(handle), bytes.data(), bytes.size());
  InitPatternRecord(song, index, 0, 1, handle, BlockAddress(handle));
  PatternRecord& p = song.patterns[size_t(index)];
  p.start = 0;
  p.end = int32_t((melodyLength + 767) / 768 * 768);
  p.dataSize = int32_t(bytes.size());
  p.track = 0;
  InsertPatternByTime(song, 0, index);
  SelectPattern(song, index);
  if (OpenWindow(kScoreWindow) != OpenResult::Opened || !TheScoreView()) return false;
  TheScoreView()->SubWindow()->resize(1200, 800);
  return true;
}

void BM_ScoreRebuildFromPattern(benchmark::State& state) {
  ScoreView* view = TheScoreView();
  for (auto _ : state) {
    view->Rebuild();
    benchmark::DoNotOptimize(view->Layout().items.data());
  }
  state.counters["pattern_bytes"] = double(TheSong().edit.endOffset - 4);
  state.counters["items"] = double(view->Layout().items.size());
  state.counters["pages"] = view->PageCount();
}
BENCHMARK(BM_ScoreRebuildFromPattern)->Unit(benchmark::kMillisecond);

void BM_ScoreEditViewRepaint(benchmark::State& state) {
  ScoreView* view = TheScoreView();
  QImage image(view->size(), QImage::Format_RGB32);
  for (auto _ : state) {
    view->render(&image);
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(BM_ScoreEditViewRepaint)->Unit(benchmark::kMillisecond);

void BM_ScoreHitTest(benchmark::State& state) {
  ScoreView* view = TheScoreView();
  int x = 100;
  for (auto _ : state) {
    x = x >= 1100 ? 100 : x + 7;
    benchmark::DoNotOptimize(view->NoteItemAt(QPoint(x, 120)));
  }
}
BENCHMARK(BM_ScoreHitTest)->Unit(benchmark::kMicrosecond);

// Last: it leaves the window in page view.
void BM_ScorePageViewRepaint(benchmark::State& state) {
  ScoreView* view = TheScoreView();
  if (!view->PageView()) view->Command(kCmdScorePageToggle);
  QImage image(view->size(), QImage::Format_RGB32);
  for (auto _ : state) {
    view->render(&image);
    benchmark::DoNotOptimize(image.constBits());
  }
  state.counters["reduction"] = view->Reduction();
}
BENCHMARK(BM_ScorePageViewRepaint)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tessera

int main(int argc, char** argv) {
  return tessera::RunWindowBenchmarks(argc, argv, tessera::OpenMelody);
}

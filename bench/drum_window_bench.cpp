// Measures the drum editor with all 128 drums in use and every row on the
// screen: a full repaint of the panel into an image, with the whole pattern
// across the grid (zoom 1, every ball drawn) and at 24 pixels a quarter
// (zoom 25), and the repaint of one row after a value step, on the
// offscreen platform. The pattern holds 6,000 hits spread over the 128 keys.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QMdiSubWindow>
#include <cstring>
#include <vector>

#include "frame/shell_state.h"
#include "model/drum_kit.h"
#include "model/memory.h"
#include "model/patterns.h"
#include "model/song.h"
#include "model/tracks.h"
#include "shell/window_manager.h"
#include "views/drum_window.h"
#include "window_bench_main.h"

namespace tessera {
namespace {

// Builds one long drum pattern, opens the drum editor on it and times full and single-row
// repaints. OpenDrumPattern prepares everything once: the kit, the track, the pattern made from
// Hits, the selection and a window tall enough for all the rows. The benchmarks then share that
// one window, so each sets the zoom it needs before it renders. Each also looks the view up again
// and skips with an error if there is none.
constexpr int kHits = 6000;
constexpr int kTicksApart = 12;

DrumWindow* Drums() { return qobject_cast<DrumWindow*>(OpenView(kDrumWindow)); }

// Writes eight-byte events: a three-byte time with the high byte first, note-on for channel 10,
// key, velocity and a two-byte length of 24. The last hit, 5999, falls at tick 71988 and so starts
// with the bytes 01 19 34. The fixed seed gives the same velocities, 1 to 127, on each run.
std::vector<uint8_t> Hits() {
  std::vector<uint8_t> bytes;
  uint32_t seed = 2027;
  for (int i = 0; i < kHits; ++i) {
    seed = seed * 1103515245 + 12345;
    uint32_t t = uint32_t(i) * kTicksApart;
    uint8_t e[8] = {uint8_t(t >> 16),
                    uint8_t(t >> 8),
                    uint8_t(t),
                    0x99,
                    uint8_t(i % 128),
                    uint8_t(1 + (seed >> 8) % 127),
                    0,
                    24};
    bytes.insert(bytes.end(), e, e + 8);
  }
  // The end marker is a four-byte event with status 0xFC, and it counts towards the pattern's
  // size.
  uint8_t end[4] = {0, 0, 0, 0xFC};
  bytes.insert(bytes.end(), end, end + 4);
  return bytes;
}

bool OpenDrumPattern() {
  DrumKit& kit = TheDrumKit();
  for (int16_t d = 0; d < kDrumCount; ++d) InitDrumRecord(kit, d, 10, d, 1);
  BuildDrumKeyMap(kit);
  Song& song = TheSong();
  InitTrackRecord(song, 0, 1, 1);
  std::vector<uint8_t> bytes = Hits();
  int16_t index = FindFreePattern(song);
  BlockHandle handle = AllocBlock(uint32_t(bytes.size()));
  // Checked before either is used: the index subscripts the pattern array and the block receives
  // the copy.
  if (index < 0 || !handle) return false;
  std::memcpy(BlockAddress(handle), bytes.data(), bytes.size());
  InitPatternRecord(song, index, 0, 1, handle, BlockAddress(handle));
  PatternRecord& p = song.patterns[size_t(index)];
  p.start = 0;
  // Comes to 72768, past the last hit, which ends at 71988 + 24 = 72012.
  p.end = kHits * kTicksApart + 768;
  p.dataSize = int32_t(bytes.size());
  p.track = 0;
  InsertPatternByTime(song, 0, index);
  SelectPattern(song, index);
  if (OpenWindow(kDrumWindow) != OpenResult::Opened || !Drums()) return false;
  DrumWindow* view = Drums();
  view->SubWindow()->resize(1000, 128 * view->Panel()->RowHeight() + 90);
  // Lets the resize and its layout events take effect before a benchmark reads the panel's size.
  QApplication::processEvents();
  return true;
}

void Repaint(benchmark::State& state, int zoom) {
  DrumWindow* view = Drums();
  if (!view) {
    state.SkipWithError("no drum editor");
    return;
  }
  DrumGridPanel* panel = view->Panel();
  panel->zoom = zoom;
  QImage image(panel->size(), QImage::Format_RGB32);
  for (auto _ : state) {
    panel->render(&image);
    benchmark::DoNotOptimize(image.constBits());
  }
  // The kit can end before the visible rows do, so the smaller count is reported.
  state.counters["rows_shown"] =
      std::min(panel->VisibleRows(), int(HighestUsedDrum(TheDrumKit())) + 1);
  state.counters["width"] = panel->width();
  state.counters["height"] = panel->height();
}

void BM_DrumEditorFullRepaintWholePattern(benchmark::State& state) { Repaint(state, 1); }
BENCHMARK(BM_DrumEditorFullRepaintWholePattern)->Unit(benchmark::kMillisecond);

void BM_DrumEditorFullRepaintZoom25(benchmark::State& state) { Repaint(state, 25); }
BENCHMARK(BM_DrumEditorFullRepaintZoom25)->Unit(benchmark::kMillisecond);

void BM_DrumEditorOneRowRepaint(benchmark::State& state) {
  DrumWindow* view = Drums();
  if (!view) {
    state.SkipWithError("no drum editor");
    return;
  }
  DrumGridPanel* panel = view->Panel();
  panel->zoom = 1;
  QImage image(panel->size(), QImage::Format_RGB32);
  QRect row(0, panel->RowTop(64), panel->width(), panel->RowHeight());
  for (auto _ : state) {
    // The region limits painting to row 64, and the offset puts it at its own place in the image.
    panel->render(&image, row.topLeft(), QRegion(row));
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(BM_DrumEditorOneRowRepaint)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tessera

int main(int argc, char** argv) {
  return tessera::RunWindowBenchmarks(argc, argv, tessera::OpenDrumPattern);
}

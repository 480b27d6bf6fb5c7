// Measures the conductor window's repaint with a full tempo list (999
// entries, one every beat) and a few signature changes, on the offscreen
// platform.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QMdiSubWindow>
#include <QTemporaryDir>

#include "frame/frame_services.h"
#include "frame/shell_state.h"
#include "model/conductor.h"
#include "model/messages.h"
#include "shell/dll_entry.h"
#include "shell/window_manager.h"
#include "views/conductor_window.h"
#include "window_bench_main.h"

namespace tessera {
namespace {

// Builds a full tempo list and 20 signature changes in the song, then times the conductor panel
// rendering itself into an image at three zoom levels. main's callback fills the lists first and
// opens the window afterwards, so the view comes up on finished data. The benchmark fetches that
// view again through OpenView and changes only its zoom.
void FillConductor(Song& song) {
  ConductorList& tempo = song.conductor.tempo;
  for (int i = 0; i < tempo.capacity - 1; ++i) {
    tempo.times[size_t(i)] = i * song.settings.timebase;
    // Values step by 7 and wrap within 60 to 209: entry 21 gets 207, entry 22 gets 64.
    tempo.values[size_t(i)] = int16_t(60 + (i * 7) % 150);
  }
  // The end entry takes the last slot, which is why the loop above stops at capacity - 1.
  tempo.times[size_t(tempo.capacity - 1)] = kConductorEnd;
  ConductorList& sig = song.conductor.timeSig;
  for (int i = 0; i < 20; ++i) {
    sig.times[size_t(i)] = i * 16 * song.settings.timebase;
    sig.values[size_t(i)] = int16_t(i % 2 ? 2 : 3);
  }
  sig.times[20] = kConductorEnd;
  // Runs once both lists are closed by their end entries.
  RebuildBarLengths(song);
}

void BM_ConductorRepaint(benchmark::State& state) {
  auto* view = qobject_cast<ConductorWindow*>(OpenView(kConductorWindow));
  if (!view) {
    state.SkipWithError("no conductor window");
    return;
  }
  ConductorPanel* panel = view->Panel();
  panel->SetZoom(int(state.range(0)));
  // Allocated outside the loop, so only rendering is timed.
  QImage image(panel->size(), QImage::Format_RGB32);
  for (auto _ : state) {
    panel->render(&image);
    benchmark::DoNotOptimize(image.constBits());
  }
  state.counters["tempo_entries"] = ConductorCount(TheSong().conductor.tempo);
}
// Zoom 1 puts every entry on screen; zoom 32 only the first few.
BENCHMARK(BM_ConductorRepaint)->Arg(1)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tessera

int main(int argc, char** argv) {
  return tessera::RunWindowBenchmarks(argc, argv, [] {
    tessera::FillConductor(tessera::TheSong());
    tessera::OpenWindow(tessera::kConductorWindow);
    if (auto* view = tessera::OpenView(tessera::kConductorWindow))
      view->SubWindow()->resize(1280, 400);
    return true;
  });
}

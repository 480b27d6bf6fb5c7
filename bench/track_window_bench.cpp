// Measures the track window's full repaint into an image: 100 tracks in use
// with 500 named patterns, some of them children, muted or selected, in a
// window the size of a large screen, on the offscreen platform.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <string>

#include "frame/shell_state.h"
#include "model/messages.h"
#include "model/patterns.h"
#include "model/tracks.h"
#include "shell/dll_entry.h"
#include "views/track_window.h"
#include "window_bench_main.h"

namespace tessera {
namespace {

void FillSong(Song& song) {
  for (int16_t track = 0; track < kTrackCount; ++track) {
    song.tracks[size_t(track)].inUse = 1;
    SetName(song.tracks[size_t(track)].name, "Track number " + std::to_string(track + 1));
    SetRecordTrack(song, track);
    for (int i = 0; i < 5; ++i) {
      int32_t start = (i * 4 + track % 3) * 768;
      int16_t created = -1;
      uint8_t* block = NewPattern(song, 4, start, start + 3 * 768, false, &created);
      if (!block) return;
      block[0] = block[1] = block[2] = 0;
      block[3] = 0xFC;
      PatternRecord& p = song.patterns[size_t(created)];
      p.mute = int16_t(i == 2);
      if (i == 4) SelectPattern(song, created);
    }
  }
  for (int16_t pattern = 1; pattern < kPatternCount; pattern += 7)
    song.patterns[size_t(pattern)].parent = 0;
  SetCurrentTrack(song, 3);
}

void BM_TrackWindowFullRepaint(benchmark::State& state) {
  TrackWindowView* view = TrackWindow();
  if (!view) {
    state.SkipWithError("no track window");
    return;
  }
  QImage image(view->size(), QImage::Format_RGB32);
  for (auto _ : state) {
    view->render(&image);
    benchmark::DoNotOptimize(image.constBits());
  }
  state.counters["width"] = view->width();
  state.counters["height"] = view->height();
}
BENCHMARK(BM_TrackWindowFullRepaint)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tessera

int main(int argc, char** argv) {
  return tessera::RunWindowBenchmarks(argc, argv, [] {
    tessera::FillSong(tessera::TheSong());
    if (tessera::TrackWindowView* view = tessera::TrackWindow()) {
      view->SubWindow()->showNormal();
      view->SubWindow()->resize(1280, 1024);
    }
    return true;
  });
}

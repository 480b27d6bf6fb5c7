// Measures the track window's full repaint into an image: 100 tracks in use
// with 500 named patterns of 48 notes each, drawn with their miniatures,
// some of them children, muted or selected, in a window the size of a large
// screen, on the offscreen platform. The cold repaint builds every
// miniature again, as after opening a song.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <string>

#include "editing/pattern_miniature.h"
#include "frame/shell_state.h"
#include "model/events.h"
#include "model/messages.h"
#include "model/patterns.h"
#include "model/tracks.h"
#include "shell/dll_entry.h"
#include "views/pattern_blocks.h"
#include "views/track_window.h"
#include "window_bench_main.h"

namespace tessera {
namespace {

constexpr int kNotesEach = 48;

// Sixteenths over three bars, climbing and falling over two octaves.
void WriteNotes(uint8_t* block, int seed) {
  for (int i = 0; i < kNotesEach; ++i) {
    uint8_t* e = block + i * kNoteEventSize;
    SetEventTime(e, uint32_t(i * 48));
    e[3] = 0x90;
    e[4] = uint8_t(48 + (i * 5 + seed) % 24);
    e[5] = 100;
    SetNoteLength(e, 40);
  }
  WriteEndMarker(block + kNotesEach * kNoteEventSize, uint32_t(kNotesEach * 48));
}

void FillSong(Song& song) {
  for (int16_t track = 0; track < kTrackCount; ++track) {
    song.tracks[size_t(track)].inUse = 1;
    SetName(song.tracks[size_t(track)].name, "Track number " + std::to_string(track + 1));
    SetRecordTrack(song, track);
    for (int i = 0; i < 5; ++i) {
      int32_t start = (i * 4 + track % 3) * 768;
      int16_t created = -1;
      uint8_t* block = NewPattern(song, kNotesEach * kNoteEventSize + kEndMarkerSize, start,
                                  start + 3 * 768, false, &created);
      if (!block) return;
      WriteNotes(block, track + i);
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
  // Made once at the view's size, so only the painting is timed.
  QImage image(view->size(), QImage::Format_RGB32);
  for (auto _ : state) {
    view->render(&image);
    benchmark::DoNotOptimize(image.constBits());
  }
  state.counters["width"] = view->width();
  state.counters["height"] = view->height();
}
BENCHMARK(BM_TrackWindowFullRepaint)->Unit(benchmark::kMillisecond);

// Every miniature built again before each repaint.
void BM_TrackWindowColdRepaint(benchmark::State& state) {
  TrackWindowView* view = TrackWindow();
  if (!view) {
    state.SkipWithError("no track window");
    return;
  }
  QImage image(view->size(), QImage::Format_RGB32);
  const int before = BlockMiniatures().Builds();
  for (auto _ : state) {
    BlockMiniatures().Clear();
    view->render(&image);
    benchmark::DoNotOptimize(image.constBits());
  }
  state.counters["builds"] = benchmark::Counter(double(BlockMiniatures().Builds() - before),
                                                benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TrackWindowColdRepaint)->Unit(benchmark::kMillisecond);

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

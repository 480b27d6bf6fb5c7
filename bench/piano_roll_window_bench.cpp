// Measures the piano roll on a pattern of 50,000 bytes (5,800 notes and
// three long system exclusive messages): a full repaint of the panel into an image, and one step of
// the moving song-position line (the update's report and the repaint of the strips the old and new
// line cover), on the offscreen platform.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QMdiSubWindow>
#include <QPainter>
#include <QTemporaryDir>
#include <cstring>
#include <string>
#include <vector>

#include "engine/transport_view.h"
#include "frame/shell_state.h"
#include "model/memory.h"
#include "model/messages.h"
#include "model/patterns.h"
#include "model/tracks.h"
#include "shell/dll_entry.h"
#include "shell/window_manager.h"
#include "views/piano_roll_window.h"
#include "window_bench_main.h"

namespace tessera {
namespace {

// Builds a dense pattern of notes and long system exclusive messages, opens the piano roll on it
// and times two kinds of repaint. OpenBusyPattern stores the bytes from BusyPattern in a block,
// links them to a pattern record, selects it and opens the window; main then sizes that window.
// Both benchmarks fetch the same view through Roll and set zoom 1 themselves. One renders the
// whole panel, the other moves the song position and renders a narrow strip around it.
constexpr int kNotes = 5800;
constexpr int kSysexSize = 1200;
int16_t busyPattern = -1;

PianoRollWindow* Roll() { return qobject_cast<PianoRollWindow*>(OpenView(kPianoRollWindow)); }

std::vector<uint8_t> BusyPattern() {
  std::vector<uint8_t> bytes;
  uint32_t seed = 12345;
  for (int i = 0; i < kNotes; ++i) {
    seed = seed * 1103515245 + 12345;
    // Notes start every 8 ticks but last 96, so about twelve sound at any time in the middle of
    // the pattern.
    uint32_t t = uint32_t(i) * 8;
    uint8_t e[8] = {uint8_t(t >> 16),
                    uint8_t(t >> 8),
                    uint8_t(t),
                    0x90,
                    uint8_t(36 + (seed >> 16) % 60),
                    uint8_t(1 + (seed >> 8) % 127),
                    0,
                    96};
    bytes.insert(bytes.end(), e, e + 8);
    // True for notes 0, 2000 and 4000. The three messages of 1200 bytes and 5800 notes of 8 bytes
    // make exactly 50,000 bytes before the end marker.
    if (i % 2000 == 0) {
      uint8_t head[4] = {uint8_t(t >> 16), uint8_t(t >> 8), uint8_t(t), 0xF0};
      bytes.insert(bytes.end(), head, head + 4);
      // The filler is 5 bytes short of the full size: 4 go to the time and status in front, 1 to
      // the closing 0xF7.
      bytes.insert(bytes.end(), kSysexSize - 5, 0x11);
      bytes.push_back(0xF7);
    }
  }
  uint8_t end[4] = {0, 0, 0, 0xFC};
  bytes.insert(bytes.end(), end, end + 4);
  return bytes;
}

bool OpenBusyPattern() {
  Song& song = TheSong();
  InitTrackRecord(song, 0, 1, 1);
  std::vector<uint8_t> bytes = BusyPattern();
  int16_t index = FindFreePattern(song);
  BlockHandle handle = AllocBlock(uint32_t(bytes.size()));
  // A missing record or block ends the setup here, before the index or the address is used.
  if (index < 0 || !handle) return false;
  std::memcpy(BlockAddress(handle), bytes.data(), bytes.size());
  InitPatternRecord(song, index, 0, 1, handle, BlockAddress(handle));
  PatternRecord& p = song.patterns[size_t(index)];
  p.start = 0;
  // Comes to 47168; the last note starts at 46392 and ends at 46488, well inside.
  p.end = kNotes * 8 + 768;
  p.dataSize = int32_t(bytes.size());
  p.track = 0;
  InsertPatternByTime(song, 0, index);
  busyPattern = index;
  SelectPattern(song, index);
  return OpenWindow(kPianoRollWindow) == OpenResult::Opened;
}

void BM_PianoRollFullRepaint(benchmark::State& state) {
  PianoRollWindow* view = Roll();
  if (!view) {
    state.SkipWithError("no piano roll");
    return;
  }
  view->Panel()->zoom = 1;  // the whole pattern across the panel: every bar is drawn
  QImage image(view->Panel()->size(), QImage::Format_RGB32);
  for (auto _ : state) {
    view->Panel()->render(&image);
    benchmark::DoNotOptimize(image.constBits());
  }
  // Takes the four-byte end marker off the count.
  state.counters["pattern_bytes"] = double(TheSong().edit.endOffset - 4);
  state.counters["width"] = view->Panel()->width();
  state.counters["height"] = view->Panel()->height();
}
BENCHMARK(BM_PianoRollFullRepaint)->Unit(benchmark::kMillisecond);

void BM_PianoRollSongPositionStep(benchmark::State& state) {
  PianoRollWindow* view = Roll();
  if (!view) {
    state.SkipWithError("no piano roll");
    return;
  }
  view->Panel()->zoom = 1;
  QImage image(view->Panel()->size(), QImage::Format_RGB32);
  engine::TransportUpdate update;
  int32_t position = 0;
  for (auto _ : state) {
    // The pattern's 46400 ticks are not a multiple of 24, so after 46392 the position wraps to 16
    // and the next lap falls on other ticks.
    position = (position + 24) % (kNotes * 8);
    update.view.markerPosition = position;
    view->TransportUpdated(update);
    // Asked for after the report, so that x matches the view as the update left it.
    int x = view->Panel()->XOfTime(position);
    // Three pixels wide: the line's column and one on either side.
    QRegion strip(x - 1, 0, 3, view->Panel()->height());
    // With an empty offset the strip lands in the image's top left corner, wherever it lies in the
    // panel.
    view->Panel()->render(&image, QPoint(), strip);
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(BM_PianoRollSongPositionStep)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tessera

int main(int argc, char** argv) {
  return tessera::RunWindowBenchmarks(argc, argv, [] {
    if (!tessera::OpenBusyPattern()) return false;
    if (auto* view = tessera::Roll()) view->SubWindow()->resize(1000, 700);
    return true;
  });
}

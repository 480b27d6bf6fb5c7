// Measures the event list on a pattern of 50,000 bytes (8,000 mixed events;
// the list's usual filter hides the controllers, so the 6,000 listed rows
// fit the list): one page of scrolling, which rebuilds the rows from the
// whole pattern and paints the visible ones into an image, on the offscreen
// platform.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <vector>

#include "frame/frame_services.h"
#include "frame/shell_state.h"
#include "model/messages.h"
#include "model/patterns.h"
#include "model/song.h"
#include "model/tracks.h"
#include "shell/dll_entry.h"
#include "shell/window_manager.h"
#include "views/event_list_window.h"
#include "window_bench_main.h"

namespace tessera {
namespace {

// 2,000 groups of a note (8 bytes), a controller and a bend (6 each) and a
// program change (5): 50,000 bytes, 8,000 events.
std::vector<uint8_t> BusyPattern() {
  std::vector<uint8_t> out;
  auto add = [&](uint32_t t, std::initializer_list<uint8_t> rest) {
    out.push_back(uint8_t(t >> 16));
    out.push_back(uint8_t(t >> 8));
    out.push_back(uint8_t(t));
    out.insert(out.end(), rest);
  };
  for (uint32_t i = 0; i < 2000; ++i) {
    uint32_t t = i * 24;
    add(t, {0x90, uint8_t(40 + i % 40), 100, 0, 24});
    add(t + 1, {0xB0, 7, uint8_t(i % 128)});
    add(t + 2, {0xC0, uint8_t(i % 128)});
    add(t + 3, {0xE0, 0, uint8_t(i % 128)});
  }
  add(0, {0xFC});
  return out;
}

void BM_EventListPageScroll(benchmark::State& state) {
  auto* view = qobject_cast<EventListWindow*>(OpenView(kEventWindow));
  if (!view) {
    state.SkipWithError("no event list");
    return;
  }
  EventListPanel* panel = view->Panel();
  panel->Filter() = editing::EventListFilter{};  // notes, programs and bends
  panel->Reload();
  QImage image(panel->size(), QImage::Format_RGB32);
  QKeyEvent down(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
  QKeyEvent home(QEvent::KeyPress, Qt::Key_PageUp, Qt::NoModifier);
  for (auto _ : state) {
    if (panel->TopRow() + panel->VisibleRows() >= int(panel->Rows().size())) {
      state.PauseTiming();
      while (panel->TopRow() > 0) QApplication::sendEvent(panel, &home);
      state.ResumeTiming();
    }
    QApplication::sendEvent(panel, &down);
    panel->Reload();  // each paint builds the rows from the pattern afresh
    panel->render(&image);
    benchmark::DoNotOptimize(image.constBits());
  }
  state.counters["rows"] = double(panel->Rows().size());
  state.counters["pattern_bytes"] = double(TheSong().edit.endOffset);
  state.counters["rows_per_page"] = panel->VisibleRows();
}
BENCHMARK(BM_EventListPageScroll)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tessera

int main(int argc, char** argv) {
  return tessera::RunWindowBenchmarks(argc, argv, [] {
    tessera::Song& song = tessera::TheSong();
    tessera::SetRecordTrack(song, 0);
    std::vector<uint8_t> events = tessera::BusyPattern();
    int16_t created = -1;
    uint8_t* block = tessera::NewPattern(song, uint32_t(events.size()), 0, 48768, false, &created);
    if (!block) return false;
    std::copy(events.begin(), events.end(), block);
    tessera::ClearPatternSelection(song);
    tessera::SelectPattern(song, created);
    tessera::OpenWindow(tessera::kEventWindow);
    if (auto* view = tessera::OpenView(tessera::kEventWindow)) view->SubWindow()->resize(560, 800);
    return true;
  });
}

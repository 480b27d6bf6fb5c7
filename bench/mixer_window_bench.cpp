// Measures the mixer: a full repaint of the 16 strips into an image, the
// whole window's repaint, and one fader drag step from the mouse event to
// its controller message in the virtual backend's capture (a step must be
// sent well within one timer period), on the offscreen platform.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QTemporaryDir>

#include "engine/host/virtual_midi.h"
#include "engine/play_state.h"
#include "frame/engine_link.h"
#include "frame/frame_services.h"
#include "frame/shell_state.h"
#include "model/messages.h"
#include "model/tracks.h"
#include "shell/dll_entry.h"
#include "shell/window_manager.h"
#include "views/mixer_window.h"
#include "window_bench_main.h"

namespace tessera {
namespace {

MixerWindow* Mixer() { return qobject_cast<MixerWindow*>(OpenView(kMixerWindow)); }

void BM_MixerStripsRepaint(benchmark::State& state) {
  MixerWindow* view = Mixer();
  if (!view) {
    state.SkipWithError("no mixer window");
    return;
  }
  QImage image(view->Panel()->size(), QImage::Format_RGB32);
  for (auto _ : state) {
    view->Panel()->render(&image);
    benchmark::DoNotOptimize(image.constBits());
  }
  state.counters["width"] = view->Panel()->width();
  state.counters["height"] = view->Panel()->height();
}
BENCHMARK(BM_MixerStripsRepaint)->Unit(benchmark::kMillisecond);

void BM_MixerWindowRepaint(benchmark::State& state) {
  MixerWindow* view = Mixer();
  if (!view) {
    state.SkipWithError("no mixer window");
    return;
  }
  QImage image(view->size(), QImage::Format_RGB32);
  for (auto _ : state) {
    view->render(&image);
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(BM_MixerWindowRepaint)->Unit(benchmark::kMillisecond);

// One pixel of a fader drag: the event, the gesture, the message sent and
// the strip's repaint request; the capture must grow by one message each time.
void BM_MixerFaderDragStep(benchmark::State& state) {
  MixerWindow* view = Mixer();
  engine::Engine* e = TheEngine();
  auto* backend = e ? dynamic_cast<host::VirtualMidiBackend*>(e->midi->Backend(0)) : nullptr;
  if (!view || !backend) {
    state.SkipWithError("no mixer window or virtual backend");
    return;
  }
  MixerStripPanel* panel = view->Panel();
  QPoint start = panel->ControlPixels(0, kSlotVolume).topLeft() + QPoint(15, 9);
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(start), panel->mapToGlobal(QPointF(start)),
                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(panel, &press);
  backend->ClearCapture();
  int64_t moves = 0, sent = 0;
  int dy = 0, step = 1;
  for (auto _ : state) {
    if (moves % 1024 == 1023) {  // the capture holds a limited number of messages
      state.PauseTiming();
      sent += int64_t(backend->CaptureCount());
      backend->ClearCapture();
      state.ResumeTiming();
    }
    dy += step;
    if (dy >= 78 || dy <= 0) step = -step;
    QPointF at(start + QPoint(0, dy));
    QMouseEvent move(QEvent::MouseMove, at, panel->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(panel, &move);
    ++moves;
  }
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(start),
                      panel->mapToGlobal(QPointF(start)), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(panel, &release);
  sent += int64_t(backend->CaptureCount());
  state.counters["sent_per_move"] = double(sent) / double(std::max<int64_t>(moves, 1));
}
BENCHMARK(BM_MixerFaderDragStep)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tessera

int main(int argc, char** argv) {
  return tessera::RunWindowBenchmarks(argc, argv, [] {
    tessera::Song& song = tessera::TheSong();
    for (int16_t track = 0; track < 16; ++track)
      tessera::InitTrackRecord(song, track, int16_t(track + 1), 1);
    tessera::OpenWindow(tessera::kMixerWindow);
    return true;
  });
}

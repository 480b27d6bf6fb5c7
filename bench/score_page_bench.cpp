// The score's page drawing: one page into a screen-sized image, and a
// 20-page PDF written through QPdfWriter.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <cstdlib>

#include "editing/score_layout.h"
#include "score/score_page.h"

namespace {

// Lays out a generated melody and times drawing it as score pages, once to a screen image and once
// to a PDF. Melody returns a finished layout, so layout time stays out of both measurements. The
// PDF case also paginates beforehand and then draws each page in turn on a single painter.
tessera::ScoreLayout Melody(int bars) {
  tessera::ScoreInput in;
  const int lengths[] = {96, 96, 192, 48, 48, 96, 288, 96};
  int32_t t = 0;
  // The eight lengths add up to 960 ticks, so 8 bars (6144 ticks) take 51 notes and end exactly on
  // the bar line.
  for (int i = 0; t < bars * 768; ++i) {
    in.notes.push_back({t, lengths[i % 8], 62 + (i * 5) % 14, i * 8, false});
    t += lengths[i % 8];
  }
  in.length = bars * 768;
  tessera::ScoreSettings settings;
  return tessera::LayOutScore(in, settings, tessera::Clef::Treble);
}

void BM_ScreenPage(benchmark::State& state) {
  tessera::ScoreLayout layout = Melody(8);
  tessera::ScorePageSetup setup;
  setup.printer = false;
  setup.title = "BENCH";
  QImage image(int(setup.width), int(setup.height), QImage::Format_RGB32);
  for (auto _ : state) {
    // Clears the page drawn by the previous pass.
    image.fill(Qt::white);
    QPainter painter(&image);
    tessera::DrawScorePage(&painter, setup, layout, 0, 1);
  }
}
BENCHMARK(BM_ScreenPage)->Unit(benchmark::kMillisecond);

void BM_TwentyPagePdf(benchmark::State& state) {
  tessera::ScoreLayout layout = Melody(160);  // two bars a row, four rows a page
  tessera::ScorePageSetup setup;
  setup.title = "BENCH";
  std::vector<int> pages = tessera::PaginateScore(setup, layout);
  QTemporaryDir dir;
  for (auto _ : state) {
    QPdfWriter writer(dir.filePath(QStringLiteral("bench.pdf")));
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setResolution(600);
    // Declared after the writer, so it is destroyed first and finishes the PDF while the writer
    // still exists.
    QPainter painter(&writer);
    // Maps units of 1/96 inch to the writer's 600 dots per inch, a factor of 6.25.
    painter.scale(600 / 96.0, 600 / 96.0);
    for (size_t p = 0; p < pages.size(); ++p) {
      // The writer starts with a page already open, so only later pages need a new one.
      if (p > 0) writer.newPage();
      tessera::DrawScorePage(&painter, setup, layout, pages[p], int(p) + 1);
    }
  }
  state.counters["pages"] = double(pages.size());
}
BENCHMARK(BM_TwentyPagePdf)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Must be set before the application object is built, which picks the platform; a value already
  // in the environment wins.
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}

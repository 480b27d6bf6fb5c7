#include "score/score_print.h"

#include <QPainter>
#include <QPrinter>

namespace tessera {

ScorePrintReport PrintScore(QPrinter& printer, const ScorePrintOptions& options,
                            ScorePageSetup setup, const ScoreLayout& layout,
                            const std::function<bool()>& cancelled) {
  ScorePrintReport report;
  // The score's own margins place everything from the paper's corner: a
  // printer that kept its printable-area offset would push the foot (the
  // page number) off the paper.
  printer.setFullPage(true);
  QRectF page = printer.pageLayout().fullRectPoints();
  setup.width = page.width() * 96.0 / 72.0;
  setup.height = page.height() * 96.0 / 72.0;
  setup.printer = true;
  // Every page's first bar; a page that holds no bar fails the job rather
  // than sending empty pages without end.
  std::vector<int> firstBars = PaginateScore(setup, layout);
  if (firstBars.empty()) return report;
  std::vector<ScorePrintStep> steps = PlanScorePrint(options, int(firstBars.size()));
  QPainter painter;
  if (!painter.begin(&printer)) return report;
  double scale = printer.resolution() / 96.0;
  painter.scale(scale, scale);
  for (const ScorePrintStep& step : steps) {
    if (cancelled && cancelled()) {
      report.cancelled = true;
      break;
    }
    report.laidOut.push_back(step.page);
    int firstBar = firstBars[size_t(step.page - 1)];
    if (!step.output) {
      DrawScorePage(nullptr, setup, layout, firstBar, step.page);
      continue;
    }
    if (report.pagesSent > 0 && !printer.newPage()) {
      painter.end();
      return report;
    }
    DrawScorePage(&painter, setup, layout, firstBar, step.page);
    ++report.pagesSent;
  }
  report.ok = painter.end() && (report.pagesSent > 0 || report.cancelled);
  return report;
}

}  // namespace tessera

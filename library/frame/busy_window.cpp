/*
 * Shows one small captioned window during a long operation. OpenBusyWindow closes an earlier one,
 * paints the new one and starts the clock; CloseBusyWindow sleeps for the rest of the minimum time
 * before it deletes the window.
 */
#include "frame/busy_window.h"

#include <QPainter>
#include <QPointer>
#include <QThread>
#include <algorithm>

#include "frame/drawing_objects.h"
#include "frame/frame_services.h"
#include "frame/shell_state.h"
#include "frame/window_descriptor.h"

namespace tessera {
namespace {

// Becomes null by itself when the parent viewport deletes the window, so a later close does
// nothing.
QPointer<BusyWindow> gBusy;
QElapsedTimer gOpened;

}  // namespace

// With a minimum of 500 ms, 300 elapsed leaves 200 and 700 elapsed leaves 0.
int64_t BusyWaitRemaining(int64_t elapsedMs, int minimumMs) {
  return std::max<int64_t>(0, int64_t(minimumMs) - elapsedMs);
}

BusyWindow::BusyWindow(const QString& title, QWidget* parent) : QWidget(parent), title_(title) {
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void BusyWindow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QRect all = rect();
  p.fillRect(all, Qt::white);
  int caption = std::max(height() - MetricsOf(0).charHeight - 2, 0);
  QRect bar(0, 0, width(), caption);
  p.fillRect(bar, palette().color(QPalette::Highlight));
  p.setPen(palette().color(QPalette::HighlightedText));
  p.setFont(FontOf(1));
  p.drawText(bar, Qt::AlignCenter | Qt::TextSingleLine, title_);
  p.setPen(Qt::black);
  p.drawRect(all.adjusted(0, 0, -1, -1));
}

void OpenBusyWindow(const std::string& title) {
  if (Shell().quiet || !ClientViewport()) return;
  CloseBusyWindow();
  gBusy = new BusyWindow(QString::fromStdString(title), ClientViewport());
  Rect16 r = DescriptorRect(kWorkingWindow);
  gBusy->setGeometry(r.x, r.y, r.width, r.height);
  gBusy->show();
  gBusy->raise();
  // Paints at once, because the operation that follows may not return to the event loop.
  gBusy->repaint();
  gOpened.start();
}

void CloseBusyWindow() {
  if (!gBusy) return;
  int64_t wait = BusyWaitRemaining(gOpened.elapsed(), Shell().minimumBusyMs);
  // Blocks the calling thread, so no events are handled during the wait.
  if (wait > 0) QThread::msleep(static_cast<unsigned long>(wait));
  delete gBusy.data();
}

BusyWindow* CurrentBusyWindow() { return gBusy.data(); }

}  // namespace tessera

/*
 * Keeps a small beat counter on screen for as long as a count-in has beats to show. ShowCountIn
 * takes the current display state: it creates the window when the first positive count arrives,
 * hands each count to SetBeats and deletes the window once the display is hidden or the count is 0
 * or less.
 */
#include "views/count_in_window.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPointer>

#include "frame/drawing_objects.h"
#include "frame/frame_services.h"

namespace tessera {
namespace {

// A QPointer turns null by itself when the widget is destroyed, so a window deleted elsewhere is
// never reached through a stale pointer.
QPointer<CountInWindow> gCountIn;

}  // namespace

CountInWindow::CountInWindow(QWidget* parent) : ChildView(kCountInWindow, parent) {
  setWindowTitle(QString::fromUtf8(OwnDescriptor().name));
  setFocusPolicy(Qt::NoFocus);
}

void CountInWindow::SetBeats(int beats) {
  // An unchanged count causes no repaint, so repeated updates within one beat cost nothing.
  if (beats == beats_) return;
  beats_ = beats;
  update();
}

// A plain child has no title bar of its own: the caption is drawn above the count.
void CountInWindow::AfterPaint(QPainter& p) {
  QRect all = rect();
  // The count row keeps one character height plus 2 pixels and the caption gets the rest: with a
  // height of 40 and characters of 16, the caption is 22 high and the count row 18. A window too
  // low for both gets no caption.
  int caption = std::max(all.height() - MetricsOf(0).charHeight - 2, 0);
  p.fillRect(all, Qt::white);
  p.fillRect(QRect(0, 0, all.width(), caption), QColor(0, 0, 128));
  p.setPen(Qt::white);
  // The window is five characters wide: a caption that does not fit wraps.
  QString title = QString::fromUtf8(OwnDescriptor().name);
  bool fits = QFontMetrics(FontOf(1)).horizontalAdvance(title) <= all.width() - 2;
  p.setFont(FontOf(fits ? 1 : 0));
  p.drawText(QRect(0, 0, all.width(), caption),
             Qt::AlignCenter | (fits ? Qt::TextSingleLine : Qt::TextWordWrap), title);
  p.setPen(Qt::black);
  p.setFont(FontOf(0));
  p.drawText(QRect(0, caption, all.width(), all.height() - caption),
             Qt::AlignCenter | Qt::TextSingleLine, QString::number(beats_));
  p.setBrush(Qt::NoBrush);
  // A one-pixel outline reaches one pixel past the rectangle's width and height, so the rectangle
  // is shrunk to keep the right and bottom edges visible.
  p.drawRect(all.adjusted(0, 0, -1, -1));
}

CountInWindow* OpenCountInWindow() { return gCountIn.data(); }

void ShowCountIn(const engine::CountInDisplay& display) {
  if (!display.shown || display.beats <= 0) {
    if (gCountIn) {
      delete gCountIn.data();
      Descriptor(kCountInWindow).open = 0;
    }
    return;
  }
  if (!gCountIn) {
    ChildView* view = OpenPlainWindow(kCountInWindow);
    gCountIn = qobject_cast<CountInWindow*>(view);
    if (!gCountIn) {
      delete view;
      Descriptor(kCountInWindow).open = 0;
      return;
    }
    gCountIn->show();
    gCountIn->raise();
  }
  gCountIn->SetBeats(display.beats);
}

}  // namespace tessera

/*
 * Shows output ports as a child list box over a view and reports the outcome by signals. The
 * constructor measures the names, gets the box from PortListPlace, preselects the track's port,
 * then connects the row change, and last takes focus and mouse. After that a changed row emits
 * chosen, while Escape or a press outside emits dismissed. Neither signal ends the list by itself:
 * the mouse stays captured until the destructor releases it.
 */
#include "views/port_list.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <algorithm>

#include "frame/drawing_objects.h"
#include "model/song.h"

namespace tessera {

Rect16 PortListPlace(int clickX, int clickY, int longestNamePixels, int portCount,
                     const CharMetrics& metrics, int windowHeight) {
  Rect16 r;
  r.width = longestNamePixels + 4 * metrics.charWidth;
  r.height = std::max(portCount, 1) * metrics.charHeight;
  r.x = clickX;
  // The floor of 0 is applied last, so a list taller than the window starts at the top. With 10
  // rows of 16 pixels and a click at 200, a window of 300 gives 300 - 160 = 140, and one of 100
  // gives 0.
  r.y = std::max(std::min(clickY, windowHeight - r.height), 0);
  return r;
}

PortList::PortList(QWidget* view, int16_t track, int16_t currentPort,
                   const std::vector<PortChoice>& ports, QPoint at)
    : QListWidget(view), track_(track), ports_(ports) {
  setFont(FontOf(0));
  setFrameShape(QFrame::Box);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setUniformItemSizes(true);
  CharMetrics metrics = MetricsOf(0);
  QFontMetrics fm(font());
  int longest = 0;
  for (const PortChoice& choice : ports_) {
    QString name = QString::fromStdString(choice.name);
    addItem(name);
    longest = std::max(longest, fm.horizontalAdvance(name));
  }
  for (int row = 0; row < count(); ++row) item(row)->setSizeHint(QSize(0, metrics.charHeight));
  Rect16 place = PortListPlace(at.x(), at.y(), longest, count(), metrics, view->height());
  // The computed place covers the rows alone; the frame is added on both sides so that it takes
  // nothing from them.
  setGeometry(place.x, place.y, place.width + 2 * frameWidth(), place.height + 2 * frameWidth());
  // A row and its index in ports_ are the same number because the items were added in that order;
  // the handler below relies on it too.
  for (int row = 0; row < count(); ++row)
    if (ports_[size_t(row)].port == currentPort) setCurrentRow(row);
  // The preselection is no choice: only a change made in the list stores a port.
  connect(this, &QListWidget::currentRowChanged, this, [this](int row) {
    // Qt reports row -1 when the list has no current item; that chooses nothing.
    if (row < 0 || row >= int(ports_.size())) return;
    Q_EMIT chosen(track_, ports_[size_t(row)].port);
  });
  show();
  raise();
  setFocus();
  // The items' clicks arrive at the viewport, so the capture is its.
  viewport()->grabMouse();
}

PortList::~PortList() { viewport()->releaseMouse(); }

void PortList::mousePressEvent(QMouseEvent* event) {
  // The captured mouse delivers presses from elsewhere too, with positions relative to the
  // viewport, so a point outside its rectangle means a press outside the list.
  if (!viewport()->rect().contains(event->position().toPoint())) {
    Q_EMIT dismissed();
    return;
  }
  QListWidget::mousePressEvent(event);
}

void PortList::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    Q_EMIT dismissed();
    return;
  }
  QListWidget::keyPressEvent(event);
}

}  // namespace tessera

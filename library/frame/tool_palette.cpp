/*
 * Shows a window's tools in a child widget that holds the mouse from Open to Close. Open sizes and
 * places the box with the geometry functions and grabs the mouse; moves push the pointer back
 * inside, and a button release only emits the tool it hit. The palette stays up until its owner
 * calls Close, which also frees it.
 */
#include "frame/tool_palette.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "frame/busy_window.h"
#include "frame/resources.h"
#include "frame/shell_state.h"

namespace tessera {

ToolPalette* ToolPalette::Open(QWidget* view, int windowType, QPoint pointer, int currentTool) {
  ToolSet tools = ToolsOf(windowType);
  if (!view || tools.count == 0 || CurrentBusyWindow() || Shell().painting) return nullptr;
  auto* palette = new ToolPalette(view, tools, currentTool);
  Rect16 box = ToolPaletteBox(tools, pointer.x(), pointer.y());
  // Kept inside the view, so that every tool can be reached.
  int x = std::clamp(box.x, 0, std::max(view->width() - box.width, 0));
  int y = std::clamp(box.y, 0, std::max(view->height() - box.height, 0));
  palette->setGeometry(x, y, box.width, box.height);
  palette->show();
  palette->raise();
  palette->grabMouse();
  return palette;
}

ToolPalette::ToolPalette(QWidget* view, const ToolSet& tools, int currentTool)
    : QWidget(view), tools_(tools), current_(currentTool) {
  // Qt does not erase the background with this attribute set, so paintEvent has to cover the whole
  // box itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);
}

ToolPalette::~ToolPalette() {
  if (QWidget::mouseGrabber() == this) releaseMouse();
}

int ToolPalette::ToolUnderPointer() const {
  QPoint at = mapFromGlobal(QCursor::pos());
  return ToolAtPoint(tools_, at.x(), at.y());
}

int ToolPalette::Close() {
  int tool = ToolUnderPointer();
  releaseMouse();
  hide();
  // Deferred deletion lets a handler of released call Close while mouseReleaseEvent is still
  // running on this object.
  deleteLater();
  return tool;
}

void ToolPalette::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor(64, 64, 64));
  for (int tool = 0; tool < tools_.count; ++tool) {
    Rect16 cell = ToolCellRect(tools_, tool);
    QRect target(cell.x, cell.y, cell.width, cell.height);
    const QPixmap& picture = NamedBitmap(tools_.pictures[tool]);
    p.fillRect(target, QColor(192, 192, 192));
    if (!picture.isNull()) p.drawPixmap(target, picture);
    if (tool == current_) {
      // XOR with white inverts the cell; the normal mode must come back before the next cell is
      // filled.
      p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
      p.fillRect(target, Qt::white);
      p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
  }
}

void ToolPalette::mouseMoveEvent(QMouseEvent* event) {
  // One column and one row less than the box: at width 100 the pointer is held to x 0 to 98.
  QRect inside = rect().adjusted(0, 0, -1, -1);
  QPoint at = event->position().toPoint();
  if (!inside.contains(at)) {
    QPoint kept(std::clamp(at.x(), inside.left(), inside.right()),
                std::clamp(at.y(), inside.top(), inside.bottom()));
    QCursor::setPos(mapToGlobal(kept));
  }
}

void ToolPalette::mouseReleaseEvent(QMouseEvent* event) {
  QPoint at = event->position().toPoint();
  Q_EMIT released(ToolAtPoint(tools_, at.x(), at.y()));
}

}  // namespace tessera

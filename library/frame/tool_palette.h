// The tool palette: the tool pictures of a window in a dark grey box at the
// pointer, the current tool inverted, the mouse captured and the pointer
// kept inside. The gestures decide when it opens and which tool is taken.
#pragma once

#include <QWidget>

#include "frame/window_geometry.h"

namespace tessera {

class ToolPalette : public QWidget {
  Q_OBJECT

 public:
  // Opens over `view` with the pointer at `pointer` (view coordinates);
  // nullptr when the window has no tools, the busy window is shown or a
  // paint is in progress.
  static ToolPalette* Open(QWidget* view, int windowType, QPoint pointer, int currentTool);
  ~ToolPalette() override;
  // The tool under the pointer, or -1.
  int ToolUnderPointer() const;
  // Puts back what lay under the box and answers the tool under the pointer.
  int Close();
  QRect BoxRect() const { return geometry(); }
  int CurrentTool() const { return current_; }

 Q_SIGNALS:
  void released(int toolUnderPointer);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  ToolPalette(QWidget* view, const ToolSet& tools, int currentTool);

  ToolSet tools_;
  int current_;
};

}  // namespace tessera

// The track window's port list: the open output ports in a list box at the
// pointer, from which one is chosen for a track. The place of the box and
// the port assignment are plain functions; the box itself is a widget.
#pragma once

#include <QListWidget>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "frame/window_descriptor.h"
#include "views/devices_dialog.h"  // PortChoice

namespace tessera {

struct Song;

// At the click, as wide as the longest name plus 4 characters and one
// character row per port, moved up (not above 0) so that it fits into the
// window's height.
Rect16 PortListPlace(int clickX, int clickY, int longestNamePixels, int portCount,
                     const CharMetrics& metrics, int windowHeight);

class PortList : public QListWidget {
  Q_OBJECT

 public:
  // A list of `ports` over `view` at `at`, the track's own port preselected
  // and the mouse captured; a press outside the list closes it unchosen.
  PortList(QWidget* view, int16_t track, int16_t currentPort, const std::vector<PortChoice>& ports,
           QPoint at);
  ~PortList() override;
  int16_t Track() const { return track_; }
  const std::vector<PortChoice>& Ports() const { return ports_; }

 Q_SIGNALS:
  void chosen(int16_t track, int16_t port);
  void dismissed();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  int16_t track_;
  std::vector<PortChoice> ports_;
};

}  // namespace tessera

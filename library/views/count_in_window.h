// The "Count In" window: a small plain child of the MDI client, right of
// the transport, that counts the beats of a count-in down and goes away
// when they reach 0 or the recording stops.
#pragma once

#include "engine/metronome.h"
#include "frame/child_view.h"

namespace tessera {

class CountInWindow : public ChildView {
  Q_OBJECT

 public:
  explicit CountInWindow(QWidget* parent = nullptr);
  int Beats() const { return beats_; }
  void SetBeats(int beats);

 protected:
  void AfterPaint(QPainter& painter) override;

 private:
  int beats_ = 0;
};

// The update's count-in step: opens the window when the count-in shows,
// writes the beats into it and closes it when the count-in ends.
void ShowCountIn(const engine::CountInDisplay& display);
// The open window, or nullptr.
CountInWindow* OpenCountInWindow();

}  // namespace tessera

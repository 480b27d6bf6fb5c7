// The transport window: the five transport buttons, the seven toggles,
// return to zero and go to end, the auto return and record mode texts and
// the six displays with their spinners, drawn from the control table and
// driving the engine's transport; the transport keys of every editor
// window; and the user-interface update that hands the transport's report
// to the displays, the Count In window and every other window.
#pragma once

#include <QPoint>
#include <QString>
#include <array>
#include <memory>
#include <vector>

#include "engine/transport.h"
#include "engine/transport_spinners.h"
#include "engine/transport_view.h"
#include "frame/child_view.h"
#include "views/transport_layout.h"

class QTimer;

namespace tessera {

class TransportWindow : public ChildView {
  Q_OBJECT

 public:
  // Without a transport the window drives the program's (TheTransport()),
  // runs the frame's user-interface update and takes the transport keys.
  explicit TransportWindow(engine::Transport* transport = nullptr, QWidget* parent = nullptr);
  ~TransportWindow() override;

  engine::Transport* Driven() const;
  const std::vector<ControlRecord>& Controls() const { return OwnDescriptor().laidOut; }
  // The name of the picture a button or toggle shows now.
  QString PictureShown(TransportPicture picture) const;
  // The text a display, auto return or record mode control shows now.
  QString TextShown(TransportTarget target) const;
  bool Greyed(TransportTarget target) const;

  // A press and a release as the mouse makes them on a control; the keys
  // press at the control's centre.
  void Press(TransportTarget target, Qt::MouseButton button, bool shift, QPoint at);
  void Release(TransportTarget target, Qt::MouseButton button);
  QPoint CentreOf(TransportTarget target) const;
  // The user-interface update: the transport's report shown here, in the
  // Count In window and handed to every other window.
  void RunUpdate(bool positionMessage);
  // Shows what the transport holds now, without its update's side effects.
  void Refresh();
  void DisplaySizeChanged() override;

 protected:
  bool DrawControl(QPainter& painter, const ControlRecord& control) override;
  void AfterPaint(QPainter& painter) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void LayOutControls();
  struct Spin {
    TransportTarget target = TransportTarget::None;
    int field = 0;
    int delta = 0;
    int repeats = 0;
    bool changed = false;
    int32_t value = 0;  // the cue or the locator being stepped
    engine::TimeCode time;
  };

  void Show(const engine::TransportView& view);
  void SetPictureStates();
  void Act(TransportTarget target);
  void StartSpin(TransportTarget target, int delta, QPoint at);
  void StepSpin();
  void EndSpin();
  std::vector<int> SeparatorsOf(TransportTarget target) const;
  QRect DisplayRect(TransportTarget target) const;
  void RepaintTarget(TransportTarget target);
  void AfterAction();

  engine::Transport* transport_;
  engine::TransportView shown_;
  // What this window's displays showed at its last update.
  engine::TransportShown updateShown_;
  std::array<bool, kTransportPictureCount> pictureOn_{};
  Spin spin_;
  QTimer* repeat_;
  TransportTarget held_ = TransportTarget::None;
  Qt::MouseButtons buttonsDown_;
  bool fileCommandsGreyed_ = false;
  std::unique_ptr<QObject> keys_;
};

// The window types of the transport and the Count In window, opened as
// plain children of the MDI client.
void RegisterTransportWindows();
// The program's transport window (nullptr before start-up made it).
TransportWindow* TheTransportWindow();

}  // namespace tessera

// The "Mixer" window: a header with the menu button, the scroll steppers
// and Close, the channel numbers, and the "mc" strip panel that paints the
// 16 channel strips and turns mouse presses and drags into the mixer
// gestures of the editing layer, sending their messages on the mixer port.
// The strips' values live as long as the program, not with the window.
#pragma once

#include <QWidget>
#include <vector>

#include "editing/mixer_gestures.h"
#include "frame/child_view.h"

class QTimer;

namespace tessera {

inline constexpr int kMixerDefineControls = 20;
inline constexpr int kMixerFlatten = 21;
inline constexpr int kMixerSendAll = 22;
inline constexpr int kMixerClose = 10025;
inline constexpr int kMixerStripsTop = 29;  // the panel's top, below the channel numbers

// The program's mixer, made from the definitions when first asked for.
MixerState& TheMixer();
// Made again from the definitions (a definitions file was loaded).
void ResetMixerFromDefinitions();
// Sends through the program's engine; nothing while it is not open.
void SendMixer(const std::vector<MixerMessage>& messages);

// The "mc" child: the strips in design pixels, scaled to the display size.
class MixerStripPanel : public QWidget {
  Q_OBJECT

 public:
  explicit MixerStripPanel(QWidget* parent = nullptr);
  // A control's rectangle in this widget's pixels.
  QRect ControlPixels(int strip, int slot) const;
  bool Dragging() const { return TheMixer().drag.active; }
  bool ResetShownPressed(int strip) const { return resetPressed_ == strip; }
  int DesignHeight() const { return TheMixer().stripHeight; }
  void RepaintStrip(int strip);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  double Scale() const;
  void PaintStrip(QPainter& p, int strip) const;
  void PaintControl(QPainter& p, int strip, int slot) const;
  void PaintLabel(QPainter& p, int strip, int slot) const;

  int pressY_ = 0;       // the pointer's y at the press, in widget pixels
  int pressOffset_ = 0;  // the control's pointer offset at the press, in design pixels
  int resetPressed_ = -1;
};

class MixerWindow : public ChildView {
  Q_OBJECT

 public:
  MixerWindow();
  MixerStripPanel* Panel() const { return panel_; }
  void Command(int number) override;
  void TransportUpdated(const engine::TransportUpdate& update) override;
  bool Dragging() const override { return panel_->Dragging(); }
  void DisplaySizeChanged() override;
  // The header buttons' places, for the clicks that step the strips.
  QRect HeaderButtonRect(int kind) const;
  // Strips scrolled out at the left.
  int FirstVisible() const { return TheMixer().firstVisible; }
  // The panel's top in the window: below the channel numbers, less the vertical scroll.
  int PanelTop() const;

 protected:
  void AfterPaint(QPainter& painter) override;
  void Scrolled(Qt::Orientation bar, const ScrollResult& result) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void EndEditing() override;

 private:
  void PlacePanel();
  void StepStrips();

  QWidget* holder_;
  MixerStripPanel* panel_;
  QTimer* stepper_;
  int stepDelta_ = 0;
  Qt::Orientation stepBar_ = Qt::Horizontal;
};

void RegisterMixerWindow();

}  // namespace tessera

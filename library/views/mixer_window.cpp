/*
 * Draws the channel strips of one program-wide MixerState and turns mouse gestures, header
 * commands and incoming transport values into changes of it. The window handles the header, the
 * channel numbers and the scrolling, and moves a clipped child panel that paints the strips in
 * design pixels and hit-tests the mouse in the same units. A gesture goes from the panel to the
 * mixer functions, which change the state and give back messages that SendMixer hands to the
 * engine. Values from the engine come in through TransportUpdated. The scroll position sets
 * firstVisible, from which both painting and numbering count.
 */
#include "views/mixer_window.h"

#include <QCursor>
#include <QFontMetrics>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <memory>

#include "engine/mixer_send.h"
#include "engine/play_state.h"
#include "engine/transport.h"
#include "engine/transport_view.h"
#include "frame/display_size.h"
#include "frame/drawing_objects.h"
#include "frame/engine_link.h"
#include "frame/frame_services.h"
#include "frame/resources.h"
#include "frame/shell_state.h"
#include "model/message_ids.h"
#include "model/song.h"
#include "model/string_table.h"
#include "views/mixdef_dialog.h"

namespace tessera {
namespace {

constexpr int kLabelFont = 2;
// The extra pixel holds the right border of the last strip: a rectangle 39 wide drawn with a
// one-pixel pen covers 40 columns, and neighbouring strips share the border column.
constexpr int kPanelWidth = kMixerStrips * kMixerStripWidth + 1;  // 625
// The flat button acts on the press, so its pressed picture is ended by a timer of this length and
// not by the release.
constexpr int kResetShownMs = 150;
// A held arrow steps at once, waits this long and then repeats every kNextStepMs: a hold of 450 ms
// steps at 0, 350, 400 and 450.
constexpr int kFirstStepMs = 350;
constexpr int kNextStepMs = 50;

// The table is static because the descriptor keeps the returned pointer after this call.
const PopupItem* HeaderItems() {
  static const PopupItem items[] = {{TableText(msg::kMixerPopupFirst), kMixerDefineControls},
                                    {TableText(msg::kMixerPopupFirst + 1), kMixerFlatten},
                                    {TableText(msg::kMixerPopupFirst + 2), kMixerSendAll},
                                    {"!", 0}};
  return items;
}

ControlRecord Control(int16_t kind, int16_t x, int16_t y, int16_t width, int16_t height) {
  ControlRecord c;
  c.kind = kind;
  c.x = x;
  c.y = y;
  c.width = width;
  c.height = height;
  return c;
}

// Header buttons carry pixels; the others are given in pixels as negative
// layout units, so the common layout scales them all to the display size.
std::vector<ControlRecord> HeaderControls() {
  std::vector<ControlRecord> controls;
  const int16_t kinds[] = {kControlMenuButton,  kControlHorizButton, kControlVertButton,
                           kControlLeftButton,  kControlRightButton, kControlTopButton,
                           kControlBottomButton};
  // The buttons are 20 wide but start 19 apart, so neighbours share one border column. The loop's
  // 7 must match the length of both arrays.
  const int16_t xs[] = {-1, 18, 37, 56, 75, 94, 113};
  for (int i = 0; i < 7; ++i) controls.push_back(Control(kinds[i], xs[i], -1, 20, 18));
  ControlRecord close = Control(kControlPushButton, -131, 0, -42, -17);
  close.text = TableText(msg::kMixerCloseText);
  close.command = kMixerClose;
  controls.push_back(close);
  controls.push_back(Control(kControlLine, 0, -16, -700, -16));  // a line's size is its end point
  // AfterPaint writes the channel numbers into this box with the same 17 and 13, so the two places
  // must change together. The box ends at 30, one pixel below the panel's top at 29.
  ControlRecord numbers = Control(kControlBox, 0, -17, -700, -13);
  numbers.colour = kLightGreyBrush;
  controls.push_back(numbers);
  return controls;
}

// The label row in design pixels, used for the strip layout and for the font size. A height of
// zero or less from the metrics falls back to 13, so the row is never empty.
int LabelHeight() {
  int height = DesignedMetricsOf(kLabelFont).charHeight;
  return height > 0 ? height : 13;
}

// The name of the first track in use on the strip's channel.
std::string TrackNameOfChannel(int strip) {
  // Strips count from 0 and channels from 1, so strip 0 looks for channel 1. With two tracks on a
  // channel the earlier one in the list wins; without a song or a match the result is empty.
  if (!Shell().song) return {};
  for (const TrackRecord& t : TheSong().tracks)
    if (t.inUse && t.channel == strip + 1) return NameText(t.name);
  return {};
}

// Names are shown until loaded definitions turn them off with a zero.
bool TrackNamesShown() {
  return !Shell().definitions || TheDefinitions().trackNamesUnderFaders != 0;
}

// The cast gives null when the window is not open, and then nothing happens.
void RepaintMixerWindow() {
  if (auto* w = qobject_cast<MixerWindow*>(OpenView(kMixerWindow))) {
    w->update();
    w->Panel()->update();
  }
}

// A static inside a function is built at its first use, so the store does not depend on the order
// in which global objects are initialised.
std::unique_ptr<MixerState>& MixerStore() {
  static std::unique_ptr<MixerState> mixer;
  return mixer;
}

}  // namespace

// The object is made once and later refilled in place by ResetMixerFromDefinitions, so references
// to it stay valid. Without loaded definitions it starts from default ones.
MixerState& TheMixer() {
  if (!MixerStore()) {
    MixerStore() = std::make_unique<MixerState>();
    InitMixer(*MixerStore(), Shell().definitions ? TheDefinitions() : Definitions{}, LabelHeight());
  }
  return *MixerStore();
}

void ResetMixerFromDefinitions() {
  MixerState& mixer = TheMixer();
  // The scroll position belongs to the window and not to the definitions, so it is carried across
  // InitMixer; an open window would otherwise risk showing strips that do not match its scroll
  // bar.
  int first = mixer.firstVisible;
  InitMixer(mixer, Shell().definitions ? TheDefinitions() : Definitions{}, LabelHeight());
  mixer.firstVisible = first;
  // A running engine got its feed from the old state and needs it again. With no engine this is
  // skipped, and the window's constructor sets the feed when a window is made.
  if (engine::Engine* e = TheEngine()) {
    engine::SetMixerFeed(*e, mixer, Shell().definitions ? TheDefinitions() : Definitions{});
    engine::SetMixerChannelSwitches(*e, mixer);
  }
  RepaintMixerWindow();
}

void SendMixer(const std::vector<MixerMessage>& messages) {
  engine::Engine* e = TheEngine();
  if (!e) return;
  engine::SendMixerMessages(*e, messages);
  // The switches are read from the mixer as it is now, so callers change the state first and send
  // afterwards. This happens for an empty message list too.
  engine::SetMixerChannelSwitches(*e, TheMixer());
}

MixerStripPanel::MixerStripPanel(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("mc"));
  // Qt then does not clear the background before a paint, so paintEvent has to cover the whole
  // exposed area itself, which its black fill does.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

// The display size is a percentage: 150 gives 1.5 widget pixels for each design pixel. Painting
// multiplies by this and the mouse handlers divide by it.
double MixerStripPanel::Scale() const { return DisplaySize() / 100.0; }

QRect MixerStripPanel::ControlPixels(int strip, int slot) const {
  // Position and size are truncated separately: at 150 percent an x of 5 becomes 7.
  MixerRect r = ControlRect(TheMixer(), strip, slot);
  double s = Scale();
  return QRect(int(r.x * s), int(r.y * s), int(r.width * s), int(r.height * s));
}

void MixerStripPanel::RepaintStrip(int strip) {
  double s = Scale();
  int x = (strip - TheMixer().firstVisible) * kMixerStripWidth;
  // One design pixel more than the strip takes in the shared right border, and rounding up keeps a
  // partly covered column. At 150 percent with firstVisible 2, strip 4 starts at 78 * 1.5 = 117
  // and is 60 wide.
  update(QRect(int(x * s), 0, int(std::ceil((kMixerStripWidth + 1) * s)), height()));
}

void MixerStripPanel::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  p.fillRect(event->rect(), Qt::black);
  double s = Scale();
  p.scale(s, s);
  const MixerState& mixer = TheMixer();
  // The event's rectangle is in widget pixels, so the strips' bounds are scaled by hand for the
  // comparison although the painter draws in design pixels. The margin of one pixel allows for
  // rounding at scaled edges.
  QRectF update = QRectF(event->rect()).adjusted(-1, -1, 1, 1);
  for (int strip = mixer.firstVisible; strip < kMixerStrips; ++strip) {
    int x = (strip - mixer.firstVisible) * kMixerStripWidth;
    QRectF bounds(x * s, 0, (kMixerStripWidth + 1) * s, mixer.stripHeight * s);
    if (!bounds.intersects(update)) continue;
    PaintStrip(p, strip);
  }
}

void MixerStripPanel::PaintStrip(QPainter& p, int strip) const {
  const MixerState& mixer = TheMixer();
  int x = (strip - mixer.firstVisible) * kMixerStripWidth;
  p.setPen(Qt::black);
  p.setBrush(QColor(0, 128, 128));
  // The height is one less because the pen adds a row; the outline then ends on the strip's last
  // row.
  p.drawRect(QRect(x, 0, kMixerStripWidth, mixer.stripHeight - 1));
  for (int slot = 0; slot < kMixerControlCount; ++slot) {
    PaintControl(p, strip, slot);
    PaintLabel(p, strip, slot);
  }
}

void MixerStripPanel::PaintControl(QPainter& p, int strip, int slot) const {
  const MixerState& mixer = TheMixer();
  const MixerControlDef& def = mixer.defs[size_t(slot)];
  MixerRect r = ControlRect(mixer, strip, slot);
  int value = mixer.values[size_t(strip)][size_t(slot)];
  // For a fader this is its travel in pixels and for a knob its place on the dial; a button looks
  // at the raw value instead.
  int scaled = ScaledValue(def, value);
  switch (def.kind) {
    case MixerKind::Fader: {
      p.fillRect(QRect(r.x, r.y, r.width, 96), QColor(192, 192, 192));
      p.drawPixmap(QRect(r.x, r.y, 31, 96), NamedBitmap("SLIDER_BM"));
      // The cap rises with the value: at 0 it sits pixelRange below the top, at pixelRange it
      // touches the top. With a range of 80 and a scaled value of 20 it is drawn 60 down.
      p.drawPixmap(QRect(r.x + 1, r.y + def.pixelRange - scaled, 29, 18),
                   NamedBitmap("16COLFADER"));
      break;
    }
    case MixerKind::Knob: {
      p.drawPixmap(QRect(r.x, r.y, 21, 25),
                   NamedBitmap(slot == kSlotPan ? "BLUE_KNOB" : "RED_KNOB"));
      // The clamp keeps the table index valid, so a value beyond the dial is drawn at its end
      // position.
      const DialPoint& end = DialPoints()[size_t(std::clamp(scaled, 0, kDialPositions - 1))];
      p.setPen(QPen(Qt::white, 1));
      // The line runs from the knob's centre at 10, 10 to the table's point, which counts from the
      // knob's top left corner.
      p.drawLine(r.x + 10, r.y + 10, r.x + end.x, r.y + end.y);
      break;
    }
    case MixerKind::Button: {
      // The pressed picture stands for the minimum, and any value above it shows the button as up.
      bool atMinimum = value <= def.minimum;
      p.drawPixmap(QRect(r.x, r.y, 27, 12), NamedBitmap(atMinimum ? "MUTE_PRESSED" : "MUTE_BUT"));
      break;
    }
    case MixerKind::Reset:
      p.drawPixmap(QRect(r.x, r.y, 33, 20),
                   NamedBitmap(resetPressed_ == strip ? "FLAT_PRESSED" : "FLAT_BUT"));
      break;
  }
}

void MixerStripPanel::PaintLabel(QPainter& p, int strip, int slot) const {
  if (slot == kSlotFlat) return;
  const MixerState& mixer = TheMixer();
  MixerRect r = ControlRect(mixer, strip, slot);
  int x = (strip - mixer.firstVisible) * kMixerStripWidth;
  QString text = QString::fromStdString(mixer.defs[size_t(slot)].name);
  // The area starts one pixel in and is one narrower than the strip, so clipped text leaves the
  // borders alone: for a strip at x 39 it covers 40 to 77, and the next border is at 78.
  QRect area(x + 1, r.y + r.height, kMixerStripWidth - 1, mixer.labelHeight);
  int alignment = Qt::AlignHCenter;
  // The track's name replaces the control's own name, so a channel without a named track gets no
  // text under its fader.
  if (slot == kSlotVolume && TrackNamesShown()) {
    text = QString::fromStdString(TrackNameOfChannel(strip));
    // Centred when it fits the fader's width and 5 pixels, otherwise from the left, clipped.
    QFont font = FontOf(kLabelFont);
    font.setPixelSize(std::max(1, LabelHeight() - 2));
    if (QFontMetrics(font).horizontalAdvance(text) > r.width + 5) alignment = Qt::AlignLeft;
  }
  if (text.isEmpty()) return;
  // All controls share this painter; without the restore, the clip set here would cut off whatever
  // is painted next.
  p.save();
  QFont font = FontOf(kLabelFont);
  font.setPixelSize(std::max(1, LabelHeight() - 2));  // design pixels: the painter scales
  p.setFont(font);
  p.setPen(Qt::white);
  p.setBackgroundMode(Qt::TransparentMode);
  p.setClipRect(area);
  p.drawText(area, alignment | Qt::AlignVCenter | Qt::TextSingleLine, text);
  p.restore();
}

void MixerStripPanel::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;  // the right button does nothing on the strips
  MixerState& mixer = TheMixer();
  // The state holds a single drag, so a second press must not replace one in progress.
  if (mixer.drag.active) return;
  double s = Scale();
  // The hit test works in design pixels: at 150 percent a click at 117 becomes 78.
  int x = int(event->position().x() / s), y = int(event->position().y() / s);
  int strip = 0, slot = 0;
  if (!MixerHitTest(mixer, x, y, strip, slot)) return;
  MixerRect r = ControlRect(mixer, strip, slot);
  bool ctrl = event->modifiers() & Qt::ControlModifier;
  // MixerPress changes the state itself, taking the point relative to the control's corner. Its
  // result says what is left to do: messages to send, strips to redraw, the pressed picture and
  // the start of a drag.
  MixerPressResult result = MixerPress(mixer, strip, slot, x - r.x, y - r.y, ctrl);
  SendMixer(result.messages);
  for (int changed : result.redrawStrips) RepaintStrip(changed);
  if (result.resetPressed) {
    resetPressed_ = strip;
    RepaintStrip(strip);
    // With this as the context object Qt drops the call if the panel is destroyed first. The strip
    // is captured because resetPressed_ is already cleared when the repaint needs it.
    QTimer::singleShot(kResetShownMs, this, [this, strip] {
      resetPressed_ = -1;
      RepaintStrip(strip);
    });
  }
  if (result.dragStarted) {
    // The pointer follows a vertical line over the control and is hidden meanwhile.
    pressY_ = int(event->position().y());
    pressOffset_ = result.pointerOffset;
    setCursor(Qt::BlankCursor);
  }
}

void MixerStripPanel::mouseMoveEvent(QMouseEvent* event) {
  MixerState& mixer = TheMixer();
  if (!mixer.drag.active) return;
  // The offset is worked out from the reference point and not from the previous move, so rounding
  // errors do not add up. At 200 percent, 30 pixels down from an offset of 40 gives 55.
  int offset = pressOffset_ + int((event->position().y() - pressY_) / Scale());
  std::vector<MixerMessage> sent = MixerDragTo(mixer, offset);
  // A movement inside the range keeps it as the new reference, so moving back undoes it.
  int range = mixer.defs[size_t(mixer.drag.slot)].pixelRange;
  // Once the pointer leaves the range, the reference moves to where it is now, and later moves
  // count from there.
  if (offset < 0 || offset > range) {
    pressOffset_ = mixer.drag.pointerY;
    pressY_ = int(event->position().y());
  }
  SendMixer(sent);
  RepaintStrip(mixer.drag.strip);
}

void MixerStripPanel::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  MixerState& mixer = TheMixer();
  if (!mixer.drag.active) return;
  // Values were sent with each move, so the release has nothing to send.
  MixerRelease(mixer);
  unsetCursor();
}

MixerWindow::MixerWindow() : ChildView(kMixerWindow) {
  holder_ = new QWidget(this);  // clips the strip below the channel numbers
  panel_ = new MixerStripPanel(holder_);
  stepper_ = new QTimer(this);
  connect(stepper_, &QTimer::timeout, this, [this] {
    // The first timeout comes after the longer delay and shortens the interval for the following
    // ones; start() in mousePressEvent sets the longer delay again for the next hold.
    stepper_->setInterval(kNextStepMs);
    StepStrips();
  });
  PlacePanel();
  if (engine::Engine* e = TheEngine()) {
    engine::SetMixerFeed(*e, TheMixer(), Shell().definitions ? TheDefinitions() : Definitions{});
    engine::SetMixerChannelSwitches(*e, TheMixer());
  }
}

// Fits scroll bars, holder, panel and window limits to the current sizes. It has to run after any
// change of the client area, the display size or the strip height. The bars are set first because
// the positions read afterwards place the strips and the panel.
void MixerWindow::PlacePanel() {
  double s = DisplaySize() / 100.0;
  int top = ScaledPixels(kMixerStripsTop);
  int stripHeight = int(std::ceil(TheMixer().stripHeight * s));
  QRect client = ClientArea();
  // Only whole strips count: a client 400 wide at 100 percent holds 400 / 39 = 10. At least one is
  // assumed, so a very narrow window still gives the bar a page.
  int visible = std::max(1, int(client.width() / (kMixerStripWidth * s)));
  SetScrollBar(Qt::Horizontal, std::min(visible, kMixerStrips), kMixerStrips);
  TheMixer().firstVisible = std::clamp(ScrollState(Qt::Horizontal).position, 0, kMixerStrips - 1);
  // The strip scrolls up by pixels when the window is lower than it.
  SetScrollBar(Qt::Vertical, std::max(1, client.height() - top), stripHeight);
  holder_->setGeometry(-1, top, int(std::ceil(kPanelWidth * s)),
                       std::max(0, client.height() - top));
  panel_->setGeometry(0, -ScrollState(Qt::Vertical).position, int(std::ceil(kPanelWidth * s)),
                      stripHeight);
  if (QMdiSubWindow* sub = SubWindow()) {
    // Never wider than the 16 strips, nor higher than a strip and the scroll bar need.
    int frameWidth = sub->width() - width();
    int frameHeight = sub->height() - height();
    sub->setMaximumWidth(int(std::ceil(kMixerStrips * kMixerStripWidth * s)) + frameWidth + 2);
    QScrollBar* bar = ScrollBarWidget(Qt::Horizontal);
    int barHeight = bar && bar->isVisible() ? bar->height() : 0;
    sub->setMaximumHeight(top + stripHeight + barHeight + frameHeight);
  }
}

int MixerWindow::PanelTop() const { return panel_->mapTo(this, QPoint(0, 0)).y(); }

void MixerWindow::resizeEvent(QResizeEvent* event) {
  ChildView::resizeEvent(event);
  PlacePanel();
}

void MixerWindow::DisplaySizeChanged() {
  // The order matters: the layout uses the new label height, and PlacePanel uses the strip height
  // that belongs to the layout.
  ChildView::DisplaySizeChanged();
  TheMixer().labelHeight = LabelHeight();
  LayOutStrip(TheMixer());
  PlacePanel();
  panel_->update();
}

void MixerWindow::Scrolled(Qt::Orientation bar, const ScrollResult&) {
  // Sideways scrolling moves no widget: strips and numbers are both repainted from a new first
  // strip. Vertical scrolling moves the panel inside its holder and leaves the numbers in place.
  if (bar == Qt::Horizontal) {
    TheMixer().firstVisible = ScrollState(Qt::Horizontal).position;
    update();
    panel_->update();
  } else {
    panel_->move(0, -ScrollState(Qt::Vertical).position);
  }
}

QRect MixerWindow::HeaderButtonRect(int kind) const {
  // The laid-out records are used so that the rectangle fits what is on screen. A kind that is not
  // found gives an empty rectangle, which contains no point, so a click cannot match it.
  for (const ControlRecord& c : OwnDescriptor().laidOut)
    if (c.kind == kind) return QRect(c.x, c.y, c.bitmapWidth, c.bitmapHeight);
  return {};
}

void MixerWindow::mousePressEvent(QMouseEvent* event) {
  QPoint at = event->position().toPoint();
  if (event->button() != Qt::LeftButton) return;
  if (HeaderButtonRect(kControlMenuButton).contains(at)) {
    if (QMenu* popup = HeaderPopup()) popup->popup(mapToGlobal(at - QPoint(0, 1)));
    return;
  }
  // The arrows step the strips while the button is held.
  struct Step {
    int kind;
    Qt::Orientation bar;
    int delta;
  };
  const Step steps[] = {{kControlLeftButton, Qt::Horizontal, -1},
                        {kControlRightButton, Qt::Horizontal, 1},
                        {kControlTopButton, Qt::Vertical, -1},
                        {kControlBottomButton, Qt::Vertical, 1}};
  for (const Step& step : steps) {
    if (!HeaderButtonRect(step.kind).contains(at)) continue;
    stepBar_ = step.bar;
    stepDelta_ = step.delta;
    // The first step is taken at once, so a short click moves the strips without waiting for the
    // timer.
    StepStrips();
    stepper_->start(kFirstStepMs);
    return;
  }
}

// The event is not examined, so the release of any button ends the stepping.
void MixerWindow::mouseReleaseEvent(QMouseEvent*) {
  stepper_->stop();
  stepDelta_ = 0;
}

void MixerWindow::StepStrips() {
  if (stepDelta_ == 0) return;
  // Only the sign of the delta counts; on the horizontal bar a line up means to the left.
  Scroll(stepBar_, stepDelta_ < 0 ? kScrollLineUp : kScrollLineDown);
}

void MixerWindow::AfterPaint(QPainter& p) {
  // A repaint of the window (a track's channel or name changed) repaints the strips too.
  panel_->update();
  // The channel numbers over the strips, one 39-pixel box each.
  double s = DisplaySize() / 100.0;
  p.setFont(FontOf(kLabelFont));
  p.setPen(Qt::black);
  int top = ScaledPixels(17), height = ScaledPixels(13);
  // With firstVisible 3 the box at the left edge shows 4, matching the strip painted below it.
  for (int strip = TheMixer().firstVisible; strip < kMixerStrips; ++strip) {
    int x = int((strip - TheMixer().firstVisible) * kMixerStripWidth * s);
    QRect box(x, top, int(kMixerStripWidth * s), height);
    p.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, QString::number(strip + 1));
  }
}

void MixerWindow::Command(int number) {
  MixerState& mixer = TheMixer();
  switch (number) {
    case kMixerDefineControls:
      // A changed definition can alter the layout, so the strip is laid out before the panel is
      // placed again; a false result leaves everything as it was.
      if (RunMixerDefinitionDialog()) {
        LayOutStrip(mixer);
        PlacePanel();
        panel_->update();
      }
      break;
    case kMixerFlatten:
      SendMixer(MixerFlatten(mixer));
      PlacePanel();
      panel_->update();
      break;
    case kMixerSendAll:
      SendMixer(MixerSendAll(mixer));
      break;
    case kMixerClose:
      CloseWindow();
      break;
    default:
      break;
  }
}

void MixerWindow::TransportUpdated(const engine::TransportUpdate& u) {
  if (!u.mixerAnyChanged) return;
  MixerState& mixer = TheMixer();
  for (int channel = 0; channel < kMixerStrips; ++channel)
    for (int control = 0; control < engine::kMixerControls; ++control) {
      if (!u.mixerChanged[size_t(channel)][size_t(control)]) continue;
      // The control in the user's hand stays where the user holds it.
      if (mixer.drag.active && mixer.drag.strip == channel && mixer.drag.slot == control) continue;
      // The strip is repainted only when MixerTakeValue reports true. Nothing is sent from here,
      // so values that came from the engine are not echoed back to it.
      if (MixerTakeValue(mixer, channel, control, u.mixerValues[size_t(channel)][size_t(control)]))
        panel_->RepaintStrip(channel);
    }
}

// Ends a drag or a held arrow when no mouse release has done so.
void MixerWindow::EndEditing() {
  MixerState& mixer = TheMixer();
  if (mixer.drag.active) MixerRelease(mixer);
  stepper_->stop();
}

// Has to run before the window is first opened, and after the string table can be read, because
// the menu and button texts are fetched here.
void RegisterMixerWindow() {
  WindowDescriptor& d = Descriptor(kMixerWindow);
  d.popupItems = HeaderItems();
  d.controls = HeaderControls();
  RegisterViewFactory(kMixerWindow, [] { return new MixerWindow; });
}

}  // namespace tessera

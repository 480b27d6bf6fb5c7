/*
 * Draws the transport window, turns mouse and key presses into calls on the engine's transport,
 * and shows the engine's state. Input is resolved to a TransportTarget; Press then starts a wind,
 * starts a spinner on a timer, or acts at once, and Release ends a wind or spin. held_ and spin_
 * carry that state between the two, while shown_ is the snapshot the drawing reads. A window built
 * without its own transport drives the program's, and only such a window installs the key filter
 * and the update callback.
 */
#include "views/transport_window.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <iterator>

#include "engine/play_state.h"
#include "frame/drawing_objects.h"
#include "frame/engine_link.h"
#include "frame/frame_services.h"
#include "frame/shell_state.h"
#include "views/count_in_window.h"

namespace tessera {
namespace {

// Set only by a window that drives the program's transport. It clears itself when that window is
// destroyed, so users must test it.
QPointer<TransportWindow> gTransportWindow;

// The window's one-pixel border: the controls are placed inside it.
constexpr int kBorder = 1;
// Shared by DrawControl and SeparatorsOf: if the two used different margins, a press near a
// separator would pick the wrong field.
constexpr int kDisplayMargin = 3;

// PictureShown checks a picture number against the count alone before indexing the names, so the
// two sizes must match.
static_assert(std::size(kTransportPictureNames) == kTransportPictureCount);

bool PictureOn(const engine::TransportButtons& b, int picture) {
  switch (picture) {
    case kPictureSync:
      return b.sync;
    case kPictureMetronome:
      return b.metronome;
    case kPictureCycle:
      return b.cycle;
    case kPicturePunch:
      return b.punch;
    case kPictureFollow:
      return b.follow;
    case kPictureConductor:
      return b.conductor;
    case kPictureEditSolo:
      return b.editSolo;
    case kPictureRewind:
      return b.rewind;
    case kPictureFastForward:
      return b.fastForward;
    case kPictureStop:
      return b.stop;
    case kPicturePlay:
      return b.play;
    case kPictureRecord:
      return b.record;
    default:
      return false;
  }
}

// Gives StartWinding the active window in the engine's terms. Any type but the four editors counts
// as Other.
engine::ChildKind ActiveChildKind() {
  switch (ActiveWindowType()) {
    case kPianoRollWindow:
      return engine::ChildKind::PianoRoll;
    case kEventWindow:
      return engine::ChildKind::EventList;
    case kDrumWindow:
      return engine::ChildKind::DrumEditor;
    case kScoreWindow:
      return engine::ChildKind::ScoreEditor;
    default:
      return engine::ChildKind::Other;
  }
}

// Sunken: white along the right and bottom edges, mid grey along the left
// and top, each one pixel outside the rectangle.
void DrawSunkenFrame(QPainter& p, const QRect& r) {
  // QRect's right and bottom are the last pixels inside, hence the + 1: a rectangle at x 10, 20
  // wide, gets its white line at 30 and its grey one at 9. Grey is drawn last and so takes the two
  // corners both colours share.
  p.setPen(Drawing().white.color());
  p.drawLine(r.right() + 1, r.top() - 1, r.right() + 1, r.bottom() + 1);
  p.drawLine(r.left() - 1, r.bottom() + 1, r.right() + 1, r.bottom() + 1);
  p.setPen(QColor(128, 128, 128));
  p.drawLine(r.left() - 1, r.top() - 1, r.left() - 1, r.bottom() + 1);
  p.drawLine(r.left() - 1, r.top() - 1, r.right() + 1, r.top() - 1);
}

QRect RectOf(const ControlRecord& c) { return QRect(c.x, c.y, c.width, c.height); }

// Leaves out the return-to-zero and go-to-end buttons, which carry a bitmap name in text and no
// picture number in index.
bool IsPicture(const ControlRecord& c) {
  return c.kind == kControlPictureButton ||
         (c.kind >= kKindSyncToggle && c.kind <= kKindEditSoloToggle);
}

QString KeyName(const QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Left:
      return QStringLiteral("Left");
    case Qt::Key_Right:
      return QStringLiteral("Right");
    case Qt::Key_Space:
      return QStringLiteral("Space");
    case Qt::Key_Return:
      return QStringLiteral("Return");
    case Qt::Key_Enter:
      return QStringLiteral("Enter");
    case Qt::Key_Plus:
      return QStringLiteral("Plus");
    case Qt::Key_Home:
      return QStringLiteral("Home");
    case Qt::Key_End:
      return QStringLiteral("End");
    default:
      // Letters come from the key code, not the typed text, so Shift makes no difference: Key_L is
      // 11 past Key_A and gives "L". Other keys give an empty name, which TargetOfKey maps to
      // None.
      if (event->key() >= Qt::Key_A && event->key() <= Qt::Key_Z)
        return QString(QChar('A' + (event->key() - Qt::Key_A)));
      return {};
  }
}

// The transport keys of every window in the frame: a window's own text
// fields keep their keys, dialogs are other windows.
class TransportKeys : public QObject {
 public:
  explicit TransportKeys(TransportWindow* window) : window_(window) {}

 protected:
  // Installed on the application, so it sees the events of every object and drops those that are
  // not keys first. Returning true keeps the key from the widget; false passes it on.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
    QWidget* frame = MainWindow();
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!frame || !widget || !window_ || widget->window() != frame) return false;
    // Only the frame, its MDI containers and the child views themselves are let through. A focused
    // control inside a view is none of these and gets its key as usual.
    if (!qobject_cast<ChildView*>(widget) && !qobject_cast<QMdiSubWindow*>(widget) &&
        !qobject_cast<QMdiArea*>(widget) && widget != frame && widget != ClientViewport())
      return false;
    auto* key = static_cast<QKeyEvent*>(event);
    Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    if (mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    TransportTarget target =
        TargetOfKey(KeyName(key).toStdString(), key->modifiers().testFlag(Qt::KeypadModifier));
    if (target == TransportTarget::None) return false;
    // Repeats are swallowed without acting. A held arrow key would otherwise stop and restart its
    // wind on each repeat, and a held toggle key would flip back and forth.
    if (key->isAutoRepeat()) return true;
    // A key stands in for the left button, down for Press and up for Release, so an arrow winds
    // for as long as it is held.
    if (event->type() == QEvent::KeyPress)
      window_->Press(target, Qt::LeftButton, false, window_->CentreOf(target));
    else
      window_->Release(target, Qt::LeftButton);
    return true;
  }

 private:
  QPointer<TransportWindow> window_;
};

}  // namespace

TransportWindow::TransportWindow(engine::Transport* transport, QWidget* parent)
    : ChildView(kTransportWindow, parent), transport_(transport), repeat_(new QTimer(this)) {
  // A click here does not take the keyboard focus; the transport keys arrive through the
  // application filter instead.
  setFocusPolicy(Qt::NoFocus);
  WindowDescriptor& d = OwnDescriptor();
  d.layoutInPixels = true;
  d.controls = TransportControlTable();
  LayOutControls();
  // Single shot because the delay changes after the first repeat; the handler starts the timer
  // again with the next delay. It tests the target after stepping, since StepSpin drops the spin
  // when there is no transport.
  repeat_->setSingleShot(true);
  connect(repeat_, &QTimer::timeout, this, [this] {
    StepSpin();
    if (spin_.target != TransportTarget::None)
      repeat_->start(int(SpinnerRepeatDelay(spin_.repeats)));
  });
  if (!transport_) {
    gTransportWindow = this;
    keys_ = std::make_unique<TransportKeys>(this);
    qApp->installEventFilter(keys_.get());
    // The callback captures nothing and goes through the guarded pointer, so it does nothing once
    // the window is gone.
    SetUserInterfaceUpdate([](bool positionMessage) {
      if (gTransportWindow) gTransportWindow->RunUpdate(positionMessage);
    });
  }
  Refresh();
}

// Starts from the untouched table each time, so the border is added once and never piles up.
// Unscaled, the rewind button moves from 103, 27 to 104, 28.
void TransportWindow::LayOutControls() {
  WindowDescriptor& d = OwnDescriptor();
  d.laidOut = LayOutTransport(d.controls, MetricsOf(0), DesignedMetricsOf(0));
  for (ControlRecord& c : d.laidOut) {
    c.x = int16_t(c.x + kBorder);
    c.y = int16_t(c.y + kBorder);
  }
}

void TransportWindow::DisplaySizeChanged() {
  LayOutControls();
  update();
}

TransportWindow::~TransportWindow() {
  if (keys_) qApp->removeEventFilter(keys_.get());
  // Only the window still registered takes the callback away. If a later window has replaced this
  // one, its callback stays.
  if (gTransportWindow == this) {
    SetUserInterfaceUpdate({});
    gTransportWindow = nullptr;
  }
}

// Looked up on each call, not stored, and null when there is no transport. Press checks it before
// calling Act and StartSpin, which dereference it unchecked.
engine::Transport* TransportWindow::Driven() const {
  return transport_ ? transport_ : TheTransport();
}

QString TransportWindow::PictureShown(TransportPicture picture) const {
  if (picture < 0 || picture >= kTransportPictureCount) return {};
  return QString::fromUtf8(kTransportPictureNames[picture][pictureOn_[size_t(picture)] ? 1 : 0]);
}

QString TransportWindow::TextShown(TransportTarget target) const {
  const engine::TransportView& v = shown_;
  std::string text;
  switch (target) {
    case TransportTarget::SongPositionDisplay:
      text = v.songPosition;
      break;
    case TransportTarget::TimeCodeDisplay:
      // Spinning the time code changes only spin_.time until EndSpin hands it to the engine, so
      // the new value has to be shown from there.
      text = spin_.target == TransportTarget::TimeCodeDisplay ? engine::FormatTimeCode(spin_.time)
                                                              : v.timeCode;
      break;
    case TransportTarget::LeftLocatorDisplay:
      text = v.leftLocator;
      break;
    case TransportTarget::RightLocatorDisplay:
      text = v.rightLocator;
      break;
    case TransportTarget::TempoDisplay:
      text = v.tempo;
      break;
    case TransportTarget::TimeSignatureDisplay:
      text = v.timeSignature;
      break;
    case TransportTarget::AutoReturn:
      text = v.autoReturnText;
      break;
    case TransportTarget::RecordMode:
      text = v.recordModeText;
      break;
    default:
      break;
  }
  return QString::fromStdString(text);
}

// Affects drawing only: Press does not consult it, and a greyed target still reaches the engine
// call.
bool TransportWindow::Greyed(TransportTarget target) const {
  const engine::TransportGrayed& g = shown_.grayed;
  switch (target) {
    case TransportTarget::Play:
      return g.play;
    case TransportTarget::GoToEnd:
      return g.goToEnd;
    case TransportTarget::ReturnToZero:
      return g.returnToZero;
    case TransportTarget::Rewind:
    case TransportTarget::FastForward:
      return g.wind;
    case TransportTarget::Sync:
      return g.sync;
    case TransportTarget::TimeSignatureDisplay:
      return g.timeSignature;
    case TransportTarget::Conductor:
      return g.conductorOff;
    case TransportTarget::Punch:
      return g.punch;
    default:
      return false;
  }
}

QPoint TransportWindow::CentreOf(TransportTarget target) const {
  const ControlRecord* c = ControlOf(Controls(), target);
  return c ? RectOf(*c).center() : QPoint();
}

QRect TransportWindow::DisplayRect(TransportTarget target) const {
  const ControlRecord* c = ControlOf(Controls(), target);
  return c ? RectOf(*c) : QRect();
}

// The x of each ':' of a display's text as it is drawn, right aligned.
std::vector<int> TransportWindow::SeparatorsOf(TransportTarget target) const {
  std::vector<int> separators;
  QString text = TextShown(target);
  QFontMetrics metrics(FontOf(1));
  int right = DisplayRect(target).right() - kDisplayMargin;
  // The text is right aligned, so a colon's x is the right edge less the width of the text from
  // that colon on. With the edge at 200 and characters 10 wide, "12:3:045" has its colons at 140
  // and 160, and a press at 150 falls in field 1. The font must be the one DrawControl uses.
  for (int i = 0; i < text.size(); ++i)
    if (text[i] == ':') separators.push_back(right - metrics.horizontalAdvance(text.mid(i)));
  return separators;
}

// Each window keeps its own states; the program's also writes them into the
// descriptor's state words, where the rest of the program reads them.
void TransportWindow::SetPictureStates() {
  for (int picture = 0; picture < kTransportPictureCount; ++picture)
    pictureOn_[size_t(picture)] = PictureOn(shown_.buttons, picture);
  if (transport_) return;
  // Clamping keeps the index inside pictureOn_, whose last picture is 11.
  for (ControlRecord& c : OwnDescriptor().laidOut)
    if (IsPicture(c)) c.command = pictureOn_[size_t(std::clamp<int>(c.index, 0, 11))] ? 1 : 0;
}

void TransportWindow::Show(const engine::TransportView& view) {
  shown_ = view;
  SetPictureStates();
  // While the position is being spun, its text comes from the spinner's value, so a periodic
  // update cannot put the engine's reading in its place. This has to follow the assignment of
  // shown_, which replaces all the texts.
  if (spin_.target == TransportTarget::SongPositionDisplay && Driven())
    shown_.songPosition = engine::FormatPosition(*Driven()->engine->song, spin_.value);
}

void TransportWindow::Refresh() {
  engine::Transport* t = Driven();
  if (!t) return;
  Show(engine::ViewTransport(*t));
  update();
  // The menus are redone only when the flag changes, as this also runs on every spinner step.
  bool greyed = t->fileCommandsGrayed;
  if (greyed != fileCommandsGreyed_) {
    fileCommandsGreyed_ = greyed;
    RefreshMenuGreying();
  }
}

// The two extra pixels on each side take in the sunken frame, which lies one pixel outside the
// control.
void TransportWindow::RepaintTarget(TransportTarget target) {
  if (const ControlRecord* c = ControlOf(Controls(), target))
    update(RectOf(*c).adjusted(-2, -2, 2, 2));
}

// Takes a fresh view from the engine, repaints the parts it flags, and then passes the update on
// to the other views.
void TransportWindow::RunUpdate(bool positionMessage) {
  engine::Transport* t = Driven();
  if (!t) return;
  engine::UiUpdateInput input;
  input.positionMessage = positionMessage;
  // The update may close the Count In window: the list must notice.
  std::vector<QPointer<ChildView>> views;
  if (QWidget* frame = MainWindow())
    for (ChildView* view : frame->findChildren<ChildView*>())
      if (view != this) views.emplace_back(view);
  // One view being dragged is enough to set the flag. This window is not in the list, so its own
  // state does not count.
  for (ChildView* view : views) input.userDragging = input.userDragging || view->Dragging();
  engine::TransportUpdate u = engine::TransportUiUpdate(*t, updateShown_, input);
  // Show stores the view without repainting. The flags below choose the rectangles, so a text
  // whose flag is not set stays as drawn until something else repaints it.
  Show(u.view);
  if (u.redrawPosition) RepaintTarget(TransportTarget::SongPositionDisplay);
  if (u.redrawTimeCode) RepaintTarget(TransportTarget::TimeCodeDisplay);
  if (u.redrawLocators) {
    RepaintTarget(TransportTarget::LeftLocatorDisplay);
    RepaintTarget(TransportTarget::RightLocatorDisplay);
  }
  if (u.redrawTempo) RepaintTarget(TransportTarget::TempoDisplay);
  if (u.redrawTimeSignature) RepaintTarget(TransportTarget::TimeSignatureDisplay);
  if (u.redrawButtons) update();
  ShowCountIn(u.countIn);
  if (t->fileCommandsGrayed != fileCommandsGreyed_) {
    fileCommandsGreyed_ = t->fileCommandsGrayed;
    RefreshMenuGreying();
  }
  if (u.repaintAll) RepaintAllWindows();
  // The other views are told last, when this window already holds the new state.
  for (const QPointer<ChildView>& view : views)
    if (view) view->TransportUpdated(u);
}

// Refresh redoes the menus only when fileCommandsGrayed flips. After an action they are redone
// regardless, whatever else it changed.
void TransportWindow::AfterAction() {
  Refresh();
  RefreshMenuGreying();
}

// Handles the targets that act once on a press; winds and displays go through held_ and spin_ in
// Press. There must be a transport.
void TransportWindow::Act(TransportTarget target) {
  engine::Transport& t = *Driven();
  using T = TransportTarget;
  switch (target) {
    case T::Stop:
      engine::StopButton(t);
      break;
    case T::Play:
      engine::PlayButton(t);
      break;
    case T::Record:
      engine::RecordButton(t);
      break;
    case T::Sync:
      engine::ToggleSync(t);
      break;
    case T::Metronome:
      engine::ToggleMetronome(t);
      break;
    case T::Cycle:
      engine::ToggleCycle(t);
      break;
    case T::Punch:
      engine::TogglePunch(t);
      break;
    case T::Follow:
      engine::ToggleFollow(t);
      break;
    case T::Conductor:
      engine::ToggleConductor(t);
      break;
    case T::EditSolo:
      engine::ToggleEditSolo(t);
      break;
    case T::ReturnToZero:
      engine::ReturnToZero(t);
      break;
    case T::GoToEnd:
      engine::GoToEnd(t);
      break;
    case T::LeftLocator:
      engine::GoToLeftLocator(t);
      break;
    case T::RightLocator:
      engine::GoToRightLocator(t);
      break;
    case T::AutoReturn:
      engine::StepAutoReturn(t);
      break;
    case T::RecordMode:
      engine::ToggleOverdub(t);
      break;
    default:
      break;
  }
  if (t.repaintAll) RepaintAllWindows();
}

void TransportWindow::Press(TransportTarget target, Qt::MouseButton button, bool shift, QPoint at) {
  engine::Transport* t = Driven();
  if (!t || target == TransportTarget::None) return;
  // Added before the branches, because the spinner code reads both buttons from buttonsDown_ to
  // decide on the tenfold step.
  buttonsDown_ |= button;
  if (IsWindTarget(target)) {
    // One wind at a time: a second button or the other arrow key is ignored until the first is
    // released.
    if (held_ != TransportTarget::None) return;
    auto direction = target == TransportTarget::Rewind ? engine::WindDirection::Rewind
                                                       : engine::WindDirection::FastForward;
    // held_ is set only if the engine accepts the wind, so Release never stops one that did not
    // start.
    if (engine::StartWinding(*t, direction, button == Qt::RightButton, ActiveChildKind()))
      held_ = target;
  } else if (IsDisplayTarget(target)) {
    // A spin in progress is not restarted, even by a press on another display. Its sign is kept,
    // so -1 becomes -10 from the next step on, and it stays at ten if one button is then let go.
    if (spin_.target != TransportTarget::None) {
      // The second button down makes the held spinner step by ten.
      if (buttonsDown_.testFlag(Qt::LeftButton) && buttonsDown_.testFlag(Qt::RightButton))
        spin_.delta = spin_.delta < 0 ? -10 : 10;
      return;
    }
    SpinnerPress press;
    press.leftDown = buttonsDown_.testFlag(Qt::LeftButton);
    press.rightDown = buttonsDown_.testFlag(Qt::RightButton);
    press.shift = shift;
    StartSpin(target, SpinnerDelta(press, button == Qt::RightButton), at);
  } else if (button == Qt::LeftButton) {
    // Buttons and toggles answer to the left button only.
    Act(target);
  }
  AfterAction();
}

void TransportWindow::Release(TransportTarget target, Qt::MouseButton button) {
  buttonsDown_ &= ~Qt::MouseButtons(button);
  engine::Transport* t = Driven();
  if (!t) return;
  // A wind ends when its own target is released, or None; letting go of another key leaves it
  // running. A spin goes on until the last button is up.
  if (held_ != TransportTarget::None && (target == held_ || target == TransportTarget::None)) {
    held_ = TransportTarget::None;
    engine::StopWinding(*t);
  } else if (spin_.target != TransportTarget::None && buttonsDown_ == Qt::NoButton) {
    EndSpin();
  }
  AfterAction();
}

// Reads the starting value, makes the first step at once and then starts the repeat. The target is
// set only after the early returns, so a refused spin leaves it None: no timer runs, and Release
// finds nothing to end.
void TransportWindow::StartSpin(TransportTarget target, int delta, QPoint at) {
  engine::Transport& t = *Driven();
  const Song& song = *t.engine->song;
  spin_ = Spin{};
  spin_.field = FieldAt(at.x(), SeparatorsOf(target));
  spin_.delta = delta;
  switch (target) {
    case TransportTarget::SongPositionDisplay:
      spin_.value = engine::ReadPosition(*t.engine).songPosition;
      break;
    case TransportTarget::TimeCodeDisplay:
      // Time code can be spun only when there are conversions in both directions.
      if (!t.sync.ticksToTimeCode || !t.sync.timeCodeToTicks) return;
      spin_.time = t.sync.ticksToTimeCode(engine::ReadPosition(*t.engine).songPosition);
      break;
    case TransportTarget::LeftLocatorDisplay:
      spin_.value = song.settings.leftLocator;
      break;
    case TransportTarget::RightLocatorDisplay:
      spin_.value = song.settings.rightLocator;
      break;
    case TransportTarget::TimeSignatureDisplay:
      // The time signature cannot be spun while the conductor is on.
      if (song.conductor.conductorOn) return;
      break;
    default:
      break;
  }
  spin_.target = target;
  StepSpin();
  // Passes 0 and not spin_.repeats, which the step above has already raised to 1; with 1 the long
  // first pause would be lost.
  repeat_->start(int(SpinnerRepeatDelay(0)));
}

void TransportWindow::StepSpin() {
  // The transport may have gone between two timer ticks, so the spin is dropped before anything is
  // dereferenced.
  if (!Driven()) {
    repeat_->stop();
    spin_ = Spin{};
    return;
  }
  engine::Transport& t = *Driven();
  const Song& song = *t.engine->song;
  // A position has three fields and a time code four, so each clamps the pressed field to its own
  // range. Tempo and time signature ignore the field.
  auto field = engine::PositionField(std::clamp(spin_.field, 0, 2));
  switch (spin_.target) {
    case TransportTarget::SongPositionDisplay:
      spin_.value = engine::StepPosition(song, spin_.value, field, spin_.delta);
      // The position is only cued while it spins, and EndSpin releases the cue. The locator cases
      // below write to the transport on every step and need no release.
      engine::HoldCue(t, spin_.value);
      break;
    case TransportTarget::TimeCodeDisplay:
      // Only the spinner's copy moves here. The frame rate comes from the definitions, or is 2500
      // when there are none.
      spin_.time = engine::StepTimeCode(
          spin_.time, engine::TimeCodeField(std::clamp(spin_.field, 0, 3)), spin_.delta,
          Shell().definitions ? TheDefinitions().frameRate100 : 2500);
      break;
    case TransportTarget::LeftLocatorDisplay:
      spin_.value = engine::StepPosition(song, spin_.value, field, spin_.delta);
      engine::SetLeftLocator(t, spin_.value);
      break;
    case TransportTarget::RightLocatorDisplay:
      spin_.value = engine::StepPosition(song, spin_.value, field, spin_.delta);
      engine::SetRightLocator(t, spin_.value);
      break;
    case TransportTarget::TempoDisplay:
      engine::StepTempo(t, spin_.delta);
      break;
    case TransportTarget::TimeSignatureDisplay:
      engine::StepTimeSignature(t, spin_.delta);
      break;
    default:
      return;
  }
  spin_.changed = true;
  ++spin_.repeats;
  Refresh();
}

void TransportWindow::EndSpin() {
  repeat_->stop();
  if (!Driven()) {
    spin_ = Spin{};
    return;
  }
  engine::Transport& t = *Driven();
  // The spin is copied and cleared before the engine is called, so whatever those calls set off
  // finds no spin in progress, and the next Refresh shows the engine's own position and time code
  // again.
  Spin ended = spin_;
  spin_ = Spin{};
  switch (ended.target) {
    case TransportTarget::SongPositionDisplay:
      engine::ReleaseCue(t);
      break;
    case TransportTarget::TimeCodeDisplay:
      engine::ReleaseTimeCode(t, ended.time);
      break;
    case TransportTarget::TimeSignatureDisplay:
      // Released only if at least one step was made.
      if (ended.changed) engine::ReleaseTimeSignature(t);
      if (t.repaintAll) RepaintAllWindows();
      break;
    default:
      break;
  }
}

// Returns true when the control has been drawn here and false to leave it to the caller.
bool TransportWindow::DrawControl(QPainter& p, const ControlRecord& c) {
  TransportTarget target = TargetOfControl(c);
  if (c.kind == kKindFrame) {
    DrawSunkenFrame(p, RectOf(c));
    return true;
  }
  if (c.kind == kKindLabel || c.kind == kKindLeftLocatorLabel || c.kind == kKindRightLocatorLabel) {
    p.setFont(FontOf(0));
    p.setPen(Qt::black);
    p.drawText(RectOf(c), Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine,
               QString::fromUtf8(c.text ? c.text : ""));
    // The label draws the frame of the display one row below it, with the same step as RowHeight.
    // That is why the display branches draw none themselves.
    QRect below = RectOf(c).translated(0, MetricsOf(0).charHeight + 2);
    DrawSunkenFrame(p, below);
    return true;
  }
  if (c.kind == kKindAutoReturn || c.kind == kKindRecordMode) {
    p.setFont(FontOf(1));
    p.setPen(Qt::black);
    p.drawText(RectOf(c), Qt::AlignCenter | Qt::TextSingleLine, TextShown(target));
    return true;
  }
  if (IsDisplayTarget(target)) {
    QRect r = RectOf(c);
    p.fillRect(r, Drawing().lightGrey);
    p.setFont(FontOf(1));
    p.setPen(Greyed(target) ? QColor(96, 96, 96) : QColor(Qt::black));
    p.drawText(r.adjusted(0, 0, -kDisplayMargin, 0),
               Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, TextShown(target));
    return true;
  }
  // Has to be set before the drawing below. The fields handled above return earlier and never get
  // the lowered opacity; a greyed display uses grey text instead.
  if (target != TransportTarget::None && Greyed(target)) p.setOpacity(0.45);
  if (IsPicture(c)) {
    // Draws from a copy with this window's own state, since a window with its own transport does
    // not write its states into the descriptor.
    ControlRecord own = c;
    own.command = pictureOn_[size_t(std::clamp<int>(c.index, 0, 11))] ? 1 : 0;
    DrawCommonControl(p, own);
    return true;
  }
  // Reached by the greyed return-to-zero and go-to-end buttons, which must be drawn while the
  // opacity is lowered. At full opacity they are left to the caller.
  if (p.opacity() < 1.0) {
    DrawCommonControl(p, c);
    return true;
  }
  return false;
}

void TransportWindow::AfterPaint(QPainter& p) {
  p.setPen(QColor(64, 64, 64));
  p.setBrush(Qt::NoBrush);
  // A one-pixel pen draws the right and bottom lines just past the rectangle's size, so it is
  // shrunk by one to keep them inside the window. The outline fills the pixel kBorder keeps free.
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}

// The buttons held come from the event: a release that went to a message
// box opened by the press must not count as held.
void TransportWindow::mousePressEvent(QMouseEvent* event) {
  // On a press Qt already counts the new button in buttons(). It is taken out here because Press
  // adds it itself.
  buttonsDown_ = event->buttons() & ~Qt::MouseButtons(event->button());
  QPoint at = event->position().toPoint();
  Press(TargetAt(Controls(), at.x(), at.y()), event->button(),
        event->modifiers().testFlag(Qt::ShiftModifier), at);
}

void TransportWindow::mouseReleaseEvent(QMouseEvent* event) {
  // On a release buttons() no longer has the button let go. It is put back so that Release removes
  // it and sees what remains.
  buttonsDown_ = event->buttons() | event->button();
  // Goes by what is in progress, not by the point, so letting go outside the control still ends
  // the wind or spin.
  Release(held_ != TransportTarget::None ? held_ : spin_.target, event->button());
}

// Null when no window drives the program's transport.
TransportWindow* TheTransportWindow() { return gTransportWindow.data(); }

void RegisterTransportWindows() {
  // Built without a transport, so the window follows the program's and takes over the keys and the
  // update callback.
  RegisterViewFactory(kTransportWindow, [] { return new TransportWindow(); });
  RegisterViewFactory(kCountInWindow, [] { return new CountInWindow(); });
}

}  // namespace tessera

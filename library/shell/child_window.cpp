/*
 * Runs the inner windows of the main frame: it opens, paints, scrolls, arranges and closes them.
 * OpenWindow takes a view from the factory registered for its type, wraps it in an MDI subwindow
 * and marks the type's descriptor open; closeEvent marks it closed again and stores its place. In
 * between, paintEvent draws the controls laid out in the descriptor, and Scroll changes the view's
 * own scroll state, which the scroll bar widgets then follow. The pattern editors share the song's
 * one open pattern, so it is opened before their view is built and stored before they close. Flags
 * in the shell state tell closeEvent when a caller has already dealt with the pattern.
 */
#include "shell/child_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <map>

#include "engine/conductor_switch.h"
#include "model/message_ids.h"
#include "model/messages.h"
#include "model/pattern_memory.h"
#include "model/play_change.h"
#include "shell/drawing_objects.h"
#include "shell/editor_pattern.h"
#include "shell/engine_link.h"
#include "shell/main_frame.h"
#include "shell/resources.h"
#include "shell/service_links.h"
#include "shell/shell_state.h"

namespace tessera {
namespace {

// The map is built on the first call, so a registration made during static initialisation finds it
// ready whatever the order of the files.
std::map<int, ViewFactory>& Factories() {
  static std::map<int, ViewFactory> factories;
  return factories;
}

QRect ToQRect(const ControlRecord& c) { return QRect(c.x, c.y, c.width, c.height); }

// A word that is not listed gives white. The hollow word must therefore be caught before this
// call, as DrawCommonControl does.
const QBrush& BrushOfColourWord(int colour) {
  DrawingObjects& d = Drawing();
  switch (colour) {
    case kLightGreyBrush:
      return d.lightGrey;
    case kGreyBrush:
      return d.midGrey;
    case kDarkGreyBrush:
      return d.darkGrey;
    case kBlackBrush:
      return d.black;
    default:
      return d.white;
  }
}

// Centre wins when its bit and the right or bottom bit are both set. A style with none of these
// bits gives top left.
Qt::Alignment TextAlignment(int16_t style) {
  Qt::Alignment align = (style & kAlignCentre)  ? Qt::AlignHCenter
                        : (style & kAlignRight) ? Qt::AlignRight
                                                : Qt::AlignLeft;
  align |= (style & kAlignVCentre)  ? Qt::AlignVCenter
           : (style & kAlignBottom) ? Qt::AlignBottom
                                    : Qt::AlignTop;
  return align;
}

// The off and on pictures of the transport's buttons and toggles, by picture number.
constexpr const char* kTransportPictures[12][2] = {
    {"SYNC_OFF", "SYNC_ON"},
    {"METRO_OFF", "METRO_ON"},
    {"CYCLE_OFF", "CYCLE_ON"},
    {"PUNCH_OFF", "PUNCH_ON"},
    {"FOLLOW_OFF", "FOLLOW_ON"},
    {"CONDUCTOR_OFF", "CONDUCTOR_ON"},
    {"EDSOLO_OFF", "EDSOLO_ON"},
    {"REWIND_BUT", "REWIND_PRESSED"},
    {"FASTFWD_BUT", "FASTFWD_PRESSED"},
    {"STOP_BUT", "STOP_PRESSED"},
    {"PLAY_BUT", "PLAY_PRESSED"},
    {"RECORD_BUT", "RECORD_PRESSED"},
};
// The event editors' three header toggles, kinds 75, 76 and 77.
constexpr const char* kEditorTogglePictures[3][2] = {
    {"EVMIDI_OFF", "EVMIDI_ON"}, {"MIDIEDIT_OFF", "MIDIEDIT_ON"}, {"STEP_OFF", "STEP_ON"}};

QMdiSubWindow* FindSubWindow(int type) {
  for (ChildView* view : EditorViews())
    if (view->Type() == type) return view->SubWindow();
  return nullptr;
}

// Searches everything below the frame, so it also finds the plain windows that have no subwindow;
// FindSubWindow goes through EditorViews and does not.
ChildView* FindView(int type) {
  MainFrame* frame = Frame();
  if (!frame) return nullptr;
  for (ChildView* view : frame->findChildren<ChildView*>())
    if (view->Type() == type) return view;
  return nullptr;
}

// A pattern editor takes the open pattern's name, or no name when none is open; the other windows
// take the song's file name.
std::string TitleNameFor(int type) {
  Song& song = TheSong();
  if (NeedsPattern(type)) {
    int16_t open = song.selection.openPattern;
    return open >= 0 ? NameText(song.patterns[size_t(open)].name) : std::string();
  }
  return Shell().songFileName;
}

}  // namespace

ChildView::ChildView(int windowType, QWidget* parent) : QWidget(parent), type_(windowType) {
  setFocusPolicy(Qt::StrongFocus);
  // paintEvent covers the whole update rectangle with the background itself, so Qt need not erase
  // it first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);
  WindowDescriptor& d = OwnDescriptor();
  LayoutControls(d, MetricsOf(d.font));
  // Must follow the layout: the buttons take their geometry from the laid-out records.
  CreateChildButtons();
}

ChildView::~ChildView() = default;

// Null for a plain window, whose parent is the client viewport. Many methods here use that to tell
// the two sorts of window apart.
QMdiSubWindow* ChildView::SubWindow() const { return qobject_cast<QMdiSubWindow*>(parentWidget()); }

// The area left beside the visible scroll bars. In a view 400 pixels wide with a 16 pixel vertical
// bar, the right edge goes from 399 to 383, which leaves a width of 384.
QRect ChildView::ClientArea() const {
  QRect area = rect();
  if (vBar_ && vBar_->isVisible()) area.setRight(area.right() - vBar_->width());
  if (hBar_ && hBar_->isVisible()) area.setBottom(area.bottom() - hBar_->height());
  return area;
}

void ChildView::InvalidateDataArea() { update(DataArea()); }

QScrollBar* ChildView::EnsureScrollBar(Qt::Orientation bar) {
  // A reference to the member, so the bar made below is stored in hBar_ or vBar_ and later calls
  // return it.
  QScrollBar*& widget = bar == Qt::Horizontal ? hBar_ : vBar_;
  if (widget) return widget;
  widget = new QScrollBar(bar, this);
  // The widget's value then stays put while the thumb is dragged; the drag reaches Scroll through
  // the SliderMove action instead.
  widget->setTracking(false);
  widget->setFocusPolicy(Qt::NoFocus);
  // actionTriggered comes after Qt has moved the slider position but before it becomes the value.
  // The handler can thus replace Qt's step with the result of Scroll.
  connect(widget, &QAbstractSlider::actionTriggered, this, [this, bar](int action) {
    QScrollBar* w = ScrollBarWidget(bar);
    switch (action) {
      case QAbstractSlider::SliderSingleStepSub:
        Scroll(bar, kScrollLineUp);
        break;
      case QAbstractSlider::SliderSingleStepAdd:
        Scroll(bar, kScrollLineDown);
        break;
      case QAbstractSlider::SliderPageStepSub:
        Scroll(bar, kScrollPageUp);
        break;
      case QAbstractSlider::SliderPageStepAdd:
        Scroll(bar, kScrollPageDown);
        break;
      case QAbstractSlider::SliderMove:
        Scroll(bar, kScrollThumbTrack, w->sliderPosition());
        // Leaves before the slider position is written back, so the thumb stays under the pointer
        // during the drag.
        return;
      default:
        break;
    }
    // Overrides the step Qt proposed. An action not handled above is undone here, since the state
    // has not moved.
    w->setSliderPosition(ScrollState(bar).position);
  });
  // The end code makes Scroll write the state's position into the bar, which it leaves alone while
  // the thumb is tracked.
  connect(widget, &QAbstractSlider::sliderReleased, this, [this, bar] { Scroll(bar, kScrollEnd); });
  widget->show();
  PlaceScrollBars();
  return widget;
}

QScrollBar* ChildView::ScrollBarWidget(Qt::Orientation bar) const {
  return bar == Qt::Horizontal ? hBar_ : vBar_;
}

// With both bars present each stops short of the shared corner. At 400 x 300 with an extent of 16,
// the horizontal bar is 384 wide at y 284 and the vertical one 284 high at x 384.
void ChildView::PlaceScrollBars() {
  int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  int right = vBar_ ? extent : 0;
  int bottom = hBar_ ? extent : 0;
  if (hBar_) hBar_->setGeometry(0, height() - extent, width() - right, extent);
  if (vBar_) vBar_->setGeometry(width() - extent, 0, extent, height() - bottom);
}

void ChildView::SetScrollBar(Qt::Orientation bar, int visible, int total) {
  ScrollBarState& state = bar == Qt::Horizontal ? hState_ : vState_;
  // The qualification is needed: inside the class the plain name finds this method, not the free
  // function that updates the state.
  tessera::SetScrollBar(state, visible, total);
  QScrollBar* widget = EnsureScrollBar(bar);
  // Keeps the widget quiet while it is brought in line with the state, so the update is not
  // reported as a new value.
  QSignalBlocker block(widget);
  widget->setRange(0, state.maximum);
  widget->setPageStep(std::max(state.page, 1));
  widget->setValue(state.position);
}

const ScrollBarState& ChildView::ScrollState(Qt::Orientation bar) const {
  return bar == Qt::Horizontal ? hState_ : vState_;
}

// The state is changed first and the widget follows, so scrolling also works for a bar that was
// never created. Scrolled is called just when the position really moved.
void ChildView::Scroll(Qt::Orientation bar, int code, int thumbPosition) {
  ScrollBarState& state = bar == Qt::Horizontal ? hState_ : vState_;
  ScrollResult result = ApplyScroll(state, code, thumbPosition, ExtendsPastEnd(bar));
  if (QScrollBar* widget = ScrollBarWidget(bar)) {
    QSignalBlocker block(widget);
    widget->setRange(0, state.maximum);
    // Writing the value during tracking would pull the thumb away from the pointer.
    if (code != kScrollThumbTrack) widget->setValue(state.position);
  }
  if (result.moved) Scrolled(bar, result);
}

// Jumps to a position without going through ApplyScroll or Scrolled, so the whole data area is
// repainted. A negative position becomes 0, but there is no upper limit: with a maximum of 10,
// position 15 widens the widget's range to 0..15, because the bar would otherwise stop at 10. The
// state's own maximum stays 10.
void ChildView::SetScrollPosition(Qt::Orientation bar, int position) {
  ScrollBarState& state = bar == Qt::Horizontal ? hState_ : vState_;
  state.position = std::max(position, 0);
  if (QScrollBar* widget = ScrollBarWidget(bar)) {
    QSignalBlocker block(widget);
    widget->setRange(0, std::max(state.maximum, state.position));
    widget->setValue(state.position);
  }
  InvalidateDataArea();
}

void ChildView::Scrolled(Qt::Orientation, const ScrollResult&) { InvalidateDataArea(); }

void ChildView::SetTitle(const std::string& fileOrPatternName) {
  QString title = QString::fromStdString(WindowTitle(OwnDescriptor().name, fileOrPatternName));
  setWindowTitle(title);
  if (QMdiSubWindow* sub = SubWindow()) sub->setWindowTitle(title);
}

void ChildView::SetCaptionShown(bool shown) {
  QMdiSubWindow* sub = SubWindow();
  // Recorded even without a subwindow, since OpenWindow reads it to decide how the window appears.
  OwnDescriptor().caption = shown ? 1 : 0;
  if (!sub) return;
  bool frameless = sub->windowFlags().testFlag(Qt::FramelessWindowHint);
  // Equal values mean the frame is already as wanted: shown is true and the window is not
  // frameless, or the reverse.
  if (frameless == !shown) return;
  // The view keeps its size; the outer rectangle grows or shrinks around it.
  QPoint corner = sub->pos();
  // Taken before the flag changes, because the new frame can resize the view.
  QSize inner = size();
  sub->setWindowFlag(Qt::FramelessWindowHint, !shown);
  // Changing a window flag hides the widget, so it has to be shown again, and the frame can then
  // be measured.
  sub->show();
  // What the frame adds around the view: an outer size of 408 x 330 around 400 x 300 gives 8 x 30.
  // Without a caption nothing is added.
  QSize overhead = sub->size() - sub->widget()->size();
  if (!shown) overhead = QSize(0, 0);
  sub->setGeometry(QRect(corner, inner + overhead));
}

void ChildView::Command(int) {}

// Built on the first request and kept. The item table ends at an entry with null text or text that
// starts with '!', so a table without such an entry would be read past its end.
QMenu* ChildView::HeaderPopup() {
  const PopupItem* items = OwnDescriptor().popupItems;
  if (!items) return nullptr;
  if (!headerPopup_) {
    headerPopup_ = new QMenu(this);
    for (const PopupItem* item = items; item->text && item->text[0] != '!'; ++item) {
      // Copied so that each action keeps its own number, not a pointer into the table.
      int number = item->command;
      headerPopup_->addAction(QString::fromUtf8(item->text), this,
                              [this, number] { Command(number); });
    }
  }
  return headerPopup_;
}

void ChildView::CreateChildButtons() {
  for (const ControlRecord& c : OwnDescriptor().laidOut) {
    if (c.kind != kControlPushButton) continue;
    auto* button = new QPushButton(QString::fromUtf8(c.text ? c.text : ""), this);
    button->setGeometry(ToQRect(c));
    // A click must not take the keyboard from the view, which handles the keys.
    button->setFocusPolicy(Qt::NoFocus);
    button->setFont(FontOf(c.index));
    int number = c.command;
    connect(button, &QPushButton::clicked, this, [this, number] { Command(number); });
  }
}

QColor ChildView::Background() const {
  return type_ == kTransportWindow || type_ == kEditorsWindow ? QColor(192, 192, 192)
                                                              : QColor(Qt::white);
}

// False passes the control on to DrawCommonControl. A view that draws a control itself returns
// true, or the common drawing would go on top.
bool ChildView::DrawControl(QPainter&, const ControlRecord&) { return false; }

void ChildView::DrawCommonControl(QPainter& p, const ControlRecord& c) {
  DrawingObjects& d = Drawing();
  if (IsTextKind(c.kind)) {
    p.setFont(FontOf(c.index));
    p.setPen(Qt::black);
    p.setBackgroundMode(Qt::TransparentMode);
    int flags = int(TextAlignment(c.style)) |
                ((c.style & kWordBreak) ? Qt::TextWordWrap : Qt::TextSingleLine);
    p.drawText(ToQRect(c), flags, QString::fromUtf8(c.text ? c.text : ""));
  } else if (IsHeaderButtonKind(c.kind)) {
    const QPixmap& picture =
        NamedBitmap(HeaderButtonBitmap(c.kind, c.text) ? HeaderButtonBitmap(c.kind, c.text) : "");
    if (!picture.isNull()) p.drawPixmap(QRect(c.x, c.y, c.bitmapWidth, c.bitmapHeight), picture);
  } else if (c.kind == kControlLine) {
    p.setPen(d.blackPen);
    // For a line the record's width and height hold the end point, not an extent; paintEvent works
    // out the line's bounds in the same way.
    p.drawLine(c.x, c.y, c.width, c.height);
  } else if (IsBoxKind(c.kind)) {
    p.setPen(d.blackPen);
    p.setBrush(c.colour == kHollowBrush ? QBrush(Qt::NoBrush) : BrushOfColourWord(c.colour));
    // An outline drawn with a one pixel pen covers one pixel more than its rectangle each way, so
    // a 20 x 10 box is drawn as 19 x 9 to fill exactly 20 x 10.
    p.drawRect(QRect(c.x, c.y, c.width - 1, c.height - 1));
  } else if (c.kind == kControlColumnHeading) {
    p.setPen(d.blackPen);
    p.setBrush(d.white);
    p.drawRect(QRect(c.x, c.y, c.width - 1, c.height - 1));
    p.setFont(FontOf(c.index));
    p.drawText(ToQRect(c), Qt::AlignCenter | Qt::TextSingleLine,
               QString::fromUtf8(c.text ? c.text : ""));
  } else if (c.kind == kControlPictureButton ||
             (c.kind >= kControlTransportToggleFirst && c.kind <= kControlTransportToggleLast)) {
    // 12 is the number of rows in kTransportPictures; the two must change together.
    if (c.index >= 0 && c.index < 12) {
      // For these kinds a nonzero command field selects the second picture, the on or pressed one.
      const QPixmap& picture = NamedBitmap(kTransportPictures[c.index][c.command ? 1 : 0]);
      if (!picture.isNull()) p.drawPixmap(ToQRect(c), picture);
    }
  } else if (c.kind >= kControlToggleFirst && c.kind <= kControlToggleLast) {
    // The record points at the flag it shows, so the picture follows the flag at each paint; a
    // null pointer counts as off.
    bool on = c.state && *c.state;
    const QPixmap& picture =
        NamedBitmap(kEditorTogglePictures[c.kind - kControlToggleFirst][on ? 1 : 0]);
    if (!picture.isNull()) p.drawPixmap(QRect(c.x, c.y, 20, 18), picture);
  }
}

void ChildView::paintEvent(QPaintEvent* event) {
  ShellState& shell = Shell();
  shell.painting = true;
  // Runs before the controls are read and even when the update rectangle is empty.
  PrepareView();
  QRect update = event->rect();
  if (!update.isEmpty()) {
    // One off-screen picture of the update rectangle, copied in one block.
    QPixmap offscreen(update.size() * devicePixelRatioF());
    // The pixmap is sized in device pixels and the ratio lets the painter keep using view
    // coordinates: 100 x 50 at a ratio of 1.5 is a 150 x 75 picture.
    offscreen.setDevicePixelRatio(devicePixelRatioF());
    {
      QPainter p(&offscreen);
      // Moves the view's coordinates so that the corner of the update rectangle falls on the
      // picture's origin; controls draw at their normal positions.
      p.translate(-update.topLeft());
      p.setClipRect(update);
      p.fillRect(update, Background());
      for (const ControlRecord& c : OwnDescriptor().laidOut) {
        // Normalised because a line may run leftwards or upwards, and a rectangle with negative
        // size would fail the intersection test.
        QRect bounds = c.kind == kControlLine
                           ? QRect(QPoint(c.x, c.y), QPoint(c.width, c.height)).normalized()
                           : ToQRect(c);
        if (!bounds.adjusted(-1, -1, 1, 1).intersects(update)) continue;
        // Each control starts from the same painter state, so a pen, font or clip set by one does
        // not leak into the next.
        p.save();
        if (!DrawControl(p, c)) DrawCommonControl(p, c);
        p.restore();
      }
      AfterPaint(p);
    }
    QPainter window(this);
    window.drawPixmap(update.topLeft(), offscreen);
  }
  shell.painting = false;
  // recoveryQueued_ stops further paints from queueing a second recovery before the first has run.
  if (shell.song && shell.song->edit.tooLarge && NeedsPattern(type_) && !recoveryQueued_) {
    // Closing or undoing from inside a paint is not safe; do it next.
    recoveryQueued_ = true;
    QTimer::singleShot(0, this, [this] { RecoverTooLarge(); });
  }
}

// With an undo snapshot the last edit is taken back and the editor stays open. Without one there
// is nothing to return to, so the edits are dropped and the window closes.
void ChildView::RecoverTooLarge() {
  recoveryQueued_ = false;
  Song& song = TheSong();
  // Several pattern editors can each queue a recovery for the same flag; the first to run clears
  // it and the others stop here.
  if (!song.edit.tooLarge) return;
  song.edit.tooLarge = false;
  int16_t open = song.selection.openPattern;
  if (UndoSnapshotExists()) {
    ShowMessage(msg::kTooLargeToEdit, {}, MessageIcon::Warning);
    UndoLastEdit();
    update();
    return;
  }
  ShowMessage(msg::kPatternTooLarge, {}, MessageIcon::Warning);
  // The edits are dropped: the pattern keeps the events it had when opened.
  if (open >= 0) ClosePatternEdit(song, open, false);
  // The pattern has just been dealt with, so closeEvent must not try to store it. The former value
  // is put back because this may run while a caller has the flag set.
  bool wasClosing = Shell().closingEventEditors;
  Shell().closingEventEditors = true;
  if (QMdiSubWindow* sub = SubWindow()) sub->close();
  Shell().closingEventEditors = wasClosing;
}

// Everything that can refuse the close comes first: the track window never closes, and a pattern
// editor closes only when its pattern is stored or a caller has set closingEventEditors. After
// that point the selection, the undo states and the open mark are given up, so a refusal placed
// later would leave a half-closed window.
void ChildView::closeEvent(QCloseEvent* event) {
  ShellState& shell = Shell();
  if (type_ == kTrackWindow) {
    if (!shell.closingAll) ShowMessage(msg::kRetainingTrackWindow, {}, MessageIcon::Error);
    event->ignore();
    return;
  }
  if (NeedsPattern(type_) && !shell.closingEventEditors) {
    Song& song = TheSong();
    int16_t open = song.selection.openPattern;
    // A pattern that cannot be stored keeps its editor open, so no edit is lost.
    if (open >= 0 && !ClosePatternEdit(song, open, true)) {
      event->ignore();
      return;
    }
  }
  EndEditing();
  if (NeedsPattern(type_) && shell.eventIndex) ClearEventSelection(*shell.eventIndex);
  if (type_ == kConductorWindow && shell.song) shell.song->conductor.conductorWindowOpen = false;
  StorePlace();
  WindowDescriptor& d = OwnDescriptor();
  d.open = 0;
  if (QMdiSubWindow* sub = SubWindow())
    d.caption = sub->windowFlags().testFlag(Qt::FramelessWindowHint) ? 0 : 1;
  if (NeedsPattern(type_) || type_ == kConductorWindow) ClearUndoAndRedo();
  event->accept();
  // Left to the next turn of the event loop, when this close has finished and the focus can move
  // on.
  QTimer::singleShot(0, [] { FocusTrackWindow(); });
}

void ChildView::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F6 && (event->modifiers() & Qt::ControlModifier) &&
      IsEditorWindow()) {
    FocusNextEditor(this);
    return;
  }
  QWidget::keyPressEvent(event);
}

void ChildView::mouseDoubleClickEvent(QMouseEvent* event) {
  // A right double click counts as a right button press.
  if (event->button() == Qt::RightButton) {
    // Qt sends a double click in place of the second press, so without this the second of two
    // quick right clicks would be lost.
    mousePressEvent(event);
    return;
  }
  QWidget::mouseDoubleClickEvent(event);
}

// Keeps the place for the next opening. A minimised or maximised subwindow is passed over, so the
// descriptor keeps the last normal rectangle.
void ChildView::StorePlace() {
  if (QMdiSubWindow* sub = SubWindow()) {
    if (sub->isMinimized() || sub->isMaximized()) return;
    QRect g = sub->geometry();
    StoreDescriptorRect(type_, {g.x(), g.y(), g.width(), g.height()});
    return;
  }
  if (type_ == kWorkingWindow || type_ == kCountInWindow || parentWidget() == nullptr) return;
  QRect g = geometry();
  StoreDescriptorRect(type_, {g.x(), g.y(), g.width(), g.height()});
}

void ChildView::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  // Inside a subwindow the view's position is relative to the frame and says nothing about the
  // place on the desktop; there eventFilter watches the subwindow instead.
  if (!SubWindow()) StorePlace();
}

void ChildView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  PlaceScrollBars();
  if (!SubWindow()) StorePlace();
}

bool ChildView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == SubWindow() && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
    StorePlace();
  return QWidget::eventFilter(watched, event);
}

// A second registration for the same type replaces the first.
void RegisterViewFactory(int type, ViewFactory factory) { Factories()[type] = std::move(factory); }

bool HasViewFactory(int type) { return Factories().count(type) > 0; }

void ClearViewFactories() { Factories().clear(); }

ChildView* OpenView(int type) {
  QMdiSubWindow* sub = FindSubWindow(type);
  return sub ? qobject_cast<ChildView*>(sub->widget()) : nullptr;
}

// The checks that need no change come first, so an unavailable or already open window leaves the
// song alone. The pattern has to be open before the factory runs, because the new view may need
// it.
OpenResult OpenWindow(int type) {
  MainFrame* frame = Frame();
  if (!frame || !IsEditorWindowType(type)) return OpenResult::Unavailable;
  WindowDescriptor& d = Descriptor(type);
  if (d.open) return OpenResult::AlreadyOpen;
  auto factory = Factories().find(type);
  // The track window can do without a factory; it then gets a plain ChildView below.
  if (factory == Factories().end() && type != kTrackWindow) return OpenResult::Unavailable;

  Song& song = TheSong();
  if (NeedsPattern(type)) {
    std::vector<int16_t> deselected;
    int16_t chosen = ChoosePatternForEditor(song, &deselected);
    // Choosing may deselect patterns even when it finds none to edit, so the repaint comes before
    // the early return.
    if (!deselected.empty()) InvalidateWindow(kTrackWindow);
    if (chosen < 0) return OpenResult::NoPattern;
    // Stores the pattern open so far and closes its editors. If it cannot be stored, the old
    // editors stay and the new one does not open.
    if (!CloseEventEditors()) return OpenResult::Unavailable;
    if (!OpenPatternForEdit(song, chosen)) {
      ReportTooLarge(song);
      return OpenResult::PatternTooLarge;
    }
    ClearEventSelection(TheEventIndex());
    ClearUndoAndRedo();
  }
  if (type == kConductorWindow) {
    engine::SetConductorOn(song, TheEngine(), true);
    song.conductor.conductorWindowOpen = true;
  }

  ChildView* view = factory != Factories().end() ? factory->second() : new ChildView(type);
  Qt::WindowFlags flags =
      Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint | Qt::CustomizeWindowHint;
  if (type != kEventWindow && type != kMixerWindow) flags |= Qt::WindowMaximizeButtonHint;
  // The style draws the close button with the system menu; the track window has neither.
  if (type != kTrackWindow) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  QMdiSubWindow* sub = frame->Client()->addSubWindow(view, flags);
  // Closing deletes the subwindow and the view inside it, so pointers to either must not be kept
  // past a close.
  sub->setAttribute(Qt::WA_DeleteOnClose);
  // Lets the view's eventFilter see the subwindow move and resize, which is how its place gets
  // stored.
  sub->installEventFilter(view);
  if (!Resources().mdiWindow.isNull()) sub->setWindowIcon(Resources().mdiWindow);
  view->SetTitle(TitleNameFor(type));
  bool caption = d.caption != 0;
  if (HasStoredPlace(type)) {
    Rect16 r = DescriptorRect(type);
    sub->setGeometry(r.x, r.y, r.width, r.height);
  }
  d.open = 1;
  sub->show();
  // Comes after show because SetCaptionShown keeps the view's present size, which is settled once
  // the window is laid out.
  if (!caption) view->SetCaptionShown(false);
  if (type == kTrackWindow) ++Shell().trackWindowCount;
  if (type == kConductorWindow) RepaintAllWindows();
  frame->RefreshMenuGreying();
  return OpenResult::Opened;
}

// Places the view straight on the client viewport, without a subwindow. It is returned hidden, so
// the caller has to show it; null means there is no frame or no factory, or the type is an
// editor's.
ChildView* OpenPlainWindow(int type) {
  MainFrame* frame = Frame();
  auto factory = Factories().find(type);
  if (!frame || IsEditorWindowType(type) || factory == Factories().end()) return nullptr;
  ChildView* view = factory->second();
  view->setParent(frame->ClientViewport());
  Rect16 r = DescriptorRect(type);
  if (HasStoredPlace(type)) view->setGeometry(r.x, r.y, r.width, r.height);
  Descriptor(type).open = 1;
  return view;
}

// An editor that is already open is brought forward. A pattern that is too large gets no message
// here, since OpenWindow has reported it.
void OpenFromEditorsBar(int type) {
  switch (OpenWindow(type)) {
    case OpenResult::AlreadyOpen:
      RestoreAndFocus(type);
      break;
    case OpenResult::NoPattern:
      ShowMessage(msg::kSelectPattern, {}, MessageIcon::Error);
      break;
    default:
      break;
  }
}

void RestoreAndFocus(int type) {
  QMdiSubWindow* sub = FindSubWindow(type);
  if (!sub || !Frame()) return;
  if (sub->isMinimized()) sub->showNormal();
  Frame()->Client()->setActiveSubWindow(sub);
  // Activating the subwindow is not enough for the keys; the view itself takes the focus.
  if (sub->widget()) sub->widget()->setFocus();
}

void FocusTrackWindow() { RestoreAndFocus(kTrackWindow); }

// The shared pattern is stored once, up front; the flag then keeps each window's closeEvent from
// storing it again. On false no window has been closed.
bool CloseEventEditors() {
  Song& song = TheSong();
  int16_t open = song.selection.openPattern;
  if (open >= 0 && !ClosePatternEdit(song, open, true)) return false;
  ShellState& shell = Shell();
  shell.closingEventEditors = true;
  for (ChildView* view : EditorViews())
    if (NeedsPattern(view->Type()) && view->SubWindow()) view->SubWindow()->close();
  shell.closingEventEditors = false;
  return true;
}

void InvalidateWindow(int type) {
  if (ChildView* view = FindView(type)) view->update();
}

// The pattern editors are left out because their titles carry the pattern's name, not the file's.
void RetitleSongWindows() {
  for (int type : {kTrackWindow, kConductorWindow, kNotepadWindow})
    if (ChildView* view = OpenView(type)) view->SetTitle(Shell().songFileName);
}

void RepaintAllWindows() {
  if (MainFrame* frame = Frame())
    for (ChildView* view : frame->findChildren<ChildView*>()) view->update();
}

ChildView* ActiveChildView() {
  MainFrame* frame = Frame();
  if (!frame) return nullptr;
  // The current subwindow, unlike the active one, remains known while the program itself is in the
  // background.
  QMdiSubWindow* sub = frame->Client()->currentSubWindow();
  return sub ? qobject_cast<ChildView*>(sub->widget()) : nullptr;
}

int16_t ActiveWindowType() {
  ChildView* view = ActiveChildView();
  return view ? int16_t(view->Type()) : int16_t(-1);
}

// Returns a copy of the list, so callers can close windows while they walk through it. Creation
// order does not change as windows are raised or lowered, which keeps FocusNextEditor's round
// steady.
std::vector<ChildView*> EditorViews() {
  std::vector<ChildView*> views;
  MainFrame* frame = Frame();
  if (!frame) return views;
  for (QMdiSubWindow* sub : frame->Client()->subWindowList(QMdiArea::CreationOrder))
    if (auto* view = qobject_cast<ChildView*>(sub->widget()); view && view->IsEditorWindow())
      views.push_back(view);
  return views;
}

void FocusNextEditor(ChildView* view) {
  std::vector<ChildView*> views = EditorViews();
  std::vector<int> order;
  // The round takes in the first 19 windows at most.
  for (size_t i = 0; i < views.size() && i < 19; ++i) order.push_back(int(i));
  int current = -1;
  for (size_t i = 0; i < views.size(); ++i)
    if (views[i] == view) current = int(i);
  int next = NextInOrder(order, current);
  if (next < 0 || views[size_t(next)] == view) return;
  QMdiSubWindow* target = views[size_t(next)]->SubWindow();
  Frame()->Client()->setActiveSubWindow(target);
  views[size_t(next)]->setFocus();
  // The window just left goes to the bottom of the stack, so it does not cover the others.
  if (QMdiSubWindow* own = view->SubWindow()) own->lower();
}

// The area below the transport row. In a viewport 600 high with the row ending at 80, it starts at
// 80 and is 520 high. At a height of 60 the top is held at 59, so one pixel remains and the height
// cannot turn negative.
Rect16 EditorArrangeArea() {
  MainFrame* frame = Frame();
  if (!frame) return {};
  QRect viewport = frame->ClientViewport()->rect();
  int top = std::min(TransportRowBottom(), std::max(viewport.height() - 1, 0));
  return {0, top, viewport.width(), viewport.height() - top};
}

namespace {

std::vector<QMdiSubWindow*> ArrangeableWindows() {
  std::vector<QMdiSubWindow*> windows;
  for (ChildView* view : EditorViews())
    if (QMdiSubWindow* sub = view->SubWindow(); sub && !sub->isMinimized() && sub->isVisible())
      windows.push_back(sub);
  return windows;
}

void PlaceWindows(const std::vector<QMdiSubWindow*>& windows, const std::vector<Rect16>& rects) {
  // Noted before the loop, because restoring windows can change which one is current.
  QMdiSubWindow* active = Frame()->Client()->currentSubWindow();
  for (size_t i = 0; i < windows.size() && i < rects.size(); ++i) {
    if (windows[i]->isMaximized()) windows[i]->showNormal();
    windows[i]->setGeometry(rects[i].x, rects[i].y, rects[i].width, rects[i].height);
  }
  // The previously active window gets the focus back, on top.
  if (active) {
    Frame()->Client()->setActiveSubWindow(active);
    active->raise();
  }
}

}  // namespace

void CascadeEditorWindows() {
  if (!Frame()) return;
  std::vector<QMdiSubWindow*> windows = ArrangeableWindows();
  QStyle* style = Frame()->style();
  int step = style->pixelMetric(QStyle::PM_TitleBarHeight) +
             style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth);
  PlaceWindows(windows, CascadeRects(int(windows.size()), EditorArrangeArea(), step));
}

void TileEditorWindows() {
  if (!Frame()) return;
  std::vector<QMdiSubWindow*> windows = ArrangeableWindows();
  PlaceWindows(windows, TileRects(int(windows.size()), EditorArrangeArea()));
}

// The first icon's size stands for all of them; the icons are moved and not resized.
void ArrangeEditorIcons() {
  if (!Frame()) return;
  std::vector<QMdiSubWindow*> icons;
  for (ChildView* view : EditorViews())
    if (QMdiSubWindow* sub = view->SubWindow(); sub && sub->isMinimized()) icons.push_back(sub);
  if (icons.empty()) return;
  QSize size = icons.front()->size();
  std::vector<Rect16> rects =
      ArrangeIconRects(int(icons.size()), EditorArrangeArea(), size.width(), size.height());
  for (size_t i = 0; i < icons.size(); ++i) icons[i]->move(rects[i].x, rects[i].y);
}

void CloseAllEditorWindows() {
  if (!Frame()) return;
  ShellState& shell = Shell();
  // Silences the track window's message; its closeEvent refuses the close all the same, so it is
  // still there to take the focus at the end.
  shell.closingAll = true;
  for (ChildView* view : EditorViews()) {
    QMdiSubWindow* sub = view->SubWindow();
    if (!sub) continue;
    // StorePlace skips minimised and maximised windows, so they are restored first to have their
    // normal rectangle stored.
    if (sub->isMinimized() || sub->isMaximized()) sub->showNormal();
    sub->close();
  }
  shell.closingAll = false;
  FocusTrackWindow();
}

}  // namespace tessera

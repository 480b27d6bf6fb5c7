/*
 * Gives child windows their shared behaviour: drawing controls, scrolling, titles, keys, closing
 * and remembering their place. The control records in the window's descriptor drive it: the
 * constructor lays them out, paintEvent draws them, and push buttons made from them send their
 * numbers to Command. Scroll positions live in ScrollBarState, and the bar widgets are set from it
 * with their signals blocked. Closing first commits an open pattern edit and is refused if that
 * fails. A table of factories by window type makes the views.
 */
#include "frame/child_view.h"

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

#include "frame/display_size.h"
#include "frame/drawing_objects.h"
#include "frame/editor_keys.h"
#include "frame/frame_services.h"
#include "frame/resources.h"
#include "frame/shell_state.h"
#include "model/message_ids.h"
#include "model/messages.h"
#include "model/pattern_memory.h"
#include "model/play_change.h"

namespace tessera {
namespace {

// The map is made on first use, so a factory can be registered during static initialisation in
// whatever order the files are initialised.
std::map<int, ViewFactory>& Factories() {
  static std::map<int, ViewFactory> factories;
  return factories;
}

QRect ToQRect(const ControlRecord& c) { return QRect(c.x, c.y, c.width, c.height); }

// Any other colour word gives white. The hollow brush has no case here, so callers must handle it
// first, as DrawCommonControl does.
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

// Centre wins over right, and vertical centre over bottom, when both bits are set; with none set
// the text goes to the left and top.
Qt::Alignment TextAlignment(int16_t style) {
  Qt::Alignment align = (style & kAlignCentre)  ? Qt::AlignHCenter
                        : (style & kAlignRight) ? Qt::AlignRight
                                                : Qt::AlignLeft;
  align |= (style & kAlignVCentre)  ? Qt::AlignVCenter
           : (style & kAlignBottom) ? Qt::AlignBottom
                                    : Qt::AlignTop;
  return align;
}

// The event editors' three header toggles, kinds 75, 76 and 77.
constexpr const char* kEditorTogglePictures[3][2] = {
    {"EVMIDI_OFF", "EVMIDI_ON"}, {"MIDIEDIT_OFF", "MIDIEDIT_ON"}, {"STEP_OFF", "STEP_ON"}};

}  // namespace

ChildView::ChildView(int windowType, QWidget* parent) : QWidget(parent), type_(windowType) {
  setFocusPolicy(Qt::StrongFocus);
  // Promises Qt that every pixel gets painted, so Qt does not erase first; paintEvent keeps this
  // by filling the update rectangle with Background().
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);
  WindowDescriptor& d = OwnDescriptor();
  // The layout must come before the buttons are made, because CreateChildButtons reads laidOut for
  // their places.
  LayoutControls(d, MetricsOf(d.font));
  CreateChildButtons();
}

ChildView::~ChildView() = default;

QMdiSubWindow* ChildView::SubWindow() const { return qobject_cast<QMdiSubWindow*>(parentWidget()); }

// In an MDI area the sub-window is closed, not the view alone, or an empty frame would stay
// behind. The sub-window passes the close on to the view, so closeEvent can still refuse it.
void ChildView::CloseWindow() {
  if (QMdiSubWindow* sub = SubWindow())
    sub->close();
  else
    close();
}

QRect ChildView::ClientArea() const {
  QRect area = rect();
  if (vBar_ && vBar_->isVisible()) area.setRight(area.right() - vBar_->width());
  if (hBar_ && hBar_->isVisible()) area.setBottom(area.bottom() - hBar_->height());
  return area;
}

void ChildView::InvalidateDataArea() { update(DataArea()); }

// Makes the bar on first demand and returns the same one afterwards. A new bar changes the room
// left for the other, hence the call to PlaceScrollBars.
QScrollBar* ChildView::EnsureScrollBar(Qt::Orientation bar) {
  QScrollBar*& widget = bar == Qt::Horizontal ? hBar_ : vBar_;
  if (widget) return widget;
  widget = new QScrollBar(bar, this);
  widget->setTracking(false);
  widget->setFocusPolicy(Qt::NoFocus);
  // Qt emits actionTriggered after moving the slider position but before changing the value.
  // Setting the slider position at the end of the handler therefore replaces Qt's own step with
  // the position that ApplyScroll chose.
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
        // Returns without setting the slider, so the thumb stays under the mouse during a drag.
        return;
      default:
        break;
    }
    w->setSliderPosition(ScrollState(bar).position);
  });
  connect(widget, &QAbstractSlider::sliderReleased, this, [this, bar] { Scroll(bar, kScrollEnd); });
  widget->show();
  PlaceScrollBars();
  return widget;
}

QScrollBar* ChildView::ScrollBarWidget(Qt::Orientation bar) const {
  return bar == Qt::Horizontal ? hBar_ : vBar_;
}

// Where both bars exist, each stops short of the shared corner: in a 400 by 300 view with an
// extent of 16, the horizontal bar is 384 wide and the vertical one 284 high.
void ChildView::PlaceScrollBars() {
  int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  int right = vBar_ ? extent : 0;
  int bottom = hBar_ ? extent : 0;
  if (hBar_) hBar_->setGeometry(0, height() - extent, width() - right, extent);
  if (vBar_) vBar_->setGeometry(width() - extent, 0, extent, height() - bottom);
}

void ChildView::SetScrollBar(Qt::Orientation bar, int visible, int total) {
  ScrollBarState& state = bar == Qt::Horizontal ? hState_ : vState_;
  tessera::SetScrollBar(state, visible, total);
  QScrollBar* widget = EnsureScrollBar(bar);
  // Without the blocker, setting the widget would send signals as if the user had moved the bar.
  QSignalBlocker block(widget);
  widget->setRange(0, state.maximum);
  widget->setPageStep(std::max(state.page, 1));
  widget->setValue(state.position);
}

const ScrollBarState& ChildView::ScrollState(Qt::Orientation bar) const {
  return bar == Qt::Horizontal ? hState_ : vState_;
}

// Applies one scroll code to the state, copies the outcome to the widget if there is one, and
// calls Scrolled only when the position moved, so a scroll that changes nothing causes no repaint.
void ChildView::Scroll(Qt::Orientation bar, int code, int thumbPosition) {
  ScrollBarState& state = bar == Qt::Horizontal ? hState_ : vState_;
  ScrollResult result = ApplyScroll(state, code, thumbPosition, ExtendsPastEnd(bar));
  if (QScrollBar* widget = ScrollBarWidget(bar)) {
    QSignalBlocker block(widget);
    widget->setRange(0, state.maximum);
    // While the thumb is dragged the widget's value is left alone, or the thumb would jump away
    // from the mouse.
    if (code != kScrollThumbTrack) widget->setValue(state.position);
  }
  if (result.moved) Scrolled(bar, result);
}

// Jumps to a position without going through ApplyScroll or Scrolled. Negative positions become 0,
// but one past the maximum is kept.
void ChildView::SetScrollPosition(Qt::Orientation bar, int position) {
  ScrollBarState& state = bar == Qt::Horizontal ? hState_ : vState_;
  state.position = std::max(position, 0);
  if (QScrollBar* widget = ScrollBarWidget(bar)) {
    QSignalBlocker block(widget);
    // QScrollBar limits its value to its range, so the range is widened for the widget: a maximum
    // of 10 and a position of 15 give 0 to 15. The state's maximum stays 10.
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

// Records the choice in the descriptor even when there is no sub-window yet, then changes the
// frame only if its present style differs.
void ChildView::SetCaptionShown(bool shown) {
  QMdiSubWindow* sub = SubWindow();
  OwnDescriptor().caption = shown ? 1 : 0;
  if (!sub) return;
  bool frameless = sub->windowFlags().testFlag(Qt::FramelessWindowHint);
  if (frameless == !shown) return;
  // The view keeps its size; the outer rectangle grows or shrinks around it.
  QPoint corner = sub->pos();
  QSize inner = size();
  sub->setWindowFlag(Qt::FramelessWindowHint, !shown);
  sub->show();
  // The overhead is the frame around the view: a 408 by 330 sub-window holding a 400 by 300 view
  // gives 8 by 30. Without a caption it is taken as zero, so the outer size equals the view's
  // size.
  QSize overhead = sub->size() - sub->widget()->size();
  if (!shown) overhead = QSize(0, 0);
  sub->setGeometry(QRect(corner, inner + overhead));
}

// Buttons and header popup entries arrive here with their command numbers; this base version
// ignores them.
void ChildView::Command(int) {}

// Built on the first call and kept, so later changes to the item list do not show. The list ends
// at an entry with null text or with text that starts with '!'. Returns null for a window without
// items.
QMenu* ChildView::HeaderPopup() {
  const PopupItem* items = OwnDescriptor().popupItems;
  if (!items) return nullptr;
  if (!headerPopup_) {
    headerPopup_ = new QMenu(this);
    for (const PopupItem* item = items; item->text && item->text[0] != '!'; ++item) {
      int number = item->command;
      headerPopup_->addAction(QString::fromUtf8(item->text), this,
                              [this, number] { Command(number); });
    }
  }
  return headerPopup_;
}

// Buttons are stored in the order of their records, which DisplaySizeChanged relies on to pair
// them up again. They take no focus, so a click leaves the keyboard with the view.
void ChildView::CreateChildButtons() {
  for (const ControlRecord& c : OwnDescriptor().laidOut) {
    if (c.kind != kControlPushButton) continue;
    auto* button = new QPushButton(QString::fromUtf8(c.text ? c.text : ""), this);
    button->setGeometry(ToQRect(c));
    button->setFocusPolicy(Qt::NoFocus);
    button->setFont(FontOf(c.index));
    int number = c.command;
    connect(button, &QPushButton::clicked, this, [this, number] { Command(number); });
    childButtons_.push_back(button);
  }
}

void ChildView::DisplaySizeChanged() {
  WindowDescriptor& d = OwnDescriptor();
  LayoutControls(d, MetricsOf(d.font));
  size_t next = 0;
  for (const ControlRecord& c : d.laidOut) {
    // Skips the same kinds as CreateChildButtons, so the nth push button record meets the nth
    // widget. The bound protects the vector if the layout now has more such records than there are
    // buttons.
    if (c.kind != kControlPushButton || next >= childButtons_.size()) continue;
    childButtons_[next]->setGeometry(ToQRect(c));
    childButtons_[next]->setFont(FontOf(c.index));
    ++next;
  }
  PlaceScrollBars();
  update();
}

QColor ChildView::Background() const {
  return type_ == kTransportWindow || type_ == kEditorsWindow ? QColor(192, 192, 192)
                                                              : QColor(Qt::white);
}

// False means not drawn here, and paintEvent then falls back to DrawCommonControl.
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
    // For a line, width and height hold the end point, not a size: 10, 20, 110, 20 draws from (10,
    // 20) to (110, 20).
    p.drawLine(c.x, c.y, c.width, c.height);
  } else if (IsBoxKind(c.kind)) {
    p.setPen(d.blackPen);
    p.setBrush(c.colour == kHollowBrush ? QBrush(Qt::NoBrush) : BrushOfColourWord(c.colour));
    // An outline drawn with a one-pixel pen covers one pixel more than the size given, so 1 is
    // taken off to stay inside the record's rectangle.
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
    if (c.index >= 0 && c.index < 12) {
      // For these kinds `command` chooses between the two pictures: nonzero takes the second.
      const QPixmap& picture = NamedBitmap(kTransportPictureNames[c.index][c.command ? 1 : 0]);
      if (!picture.isNull()) p.drawPixmap(ToQRect(c), picture);
    }
  } else if (c.kind >= kControlToggleFirst && c.kind <= kControlToggleLast) {
    // `state` points to the flag, which is read afresh at each paint; a null pointer shows as off.
    bool on = c.state && *c.state;
    const QPixmap& picture =
        NamedBitmap(kEditorTogglePictures[c.kind - kControlToggleFirst][on ? 1 : 0]);
    if (!picture.isNull())
      p.drawPixmap(QRect(c.x, c.y, ScaledPixels(20), ScaledPixels(18)), picture);
  }
}

// Draws the update rectangle off screen, copies it to the window, and afterwards queues the
// recovery if an edit has grown too large. PrepareView runs even when the rectangle is empty.
void ChildView::paintEvent(QPaintEvent* event) {
  ShellState& shell = Shell();
  shell.painting = true;
  PrepareView();
  QRect update = event->rect();
  if (!update.isEmpty()) {
    // One off-screen picture of the update rectangle, copied in one block.
    QPixmap offscreen(update.size() * devicePixelRatioF());
    offscreen.setDevicePixelRatio(devicePixelRatioF());
    {
      QPainter p(&offscreen);
      // Shifts the origin so that controls draw in view coordinates although the pixmap starts at
      // the update's corner.
      p.translate(-update.topLeft());
      p.setClipRect(update);
      p.fillRect(update, Background());
      for (const ControlRecord& c : OwnDescriptor().laidOut) {
        // A line's bounds come from its two end points; normalized() puts them in order, so a line
        // running left or upwards is not skipped by the intersection test.
        QRect bounds = c.kind == kControlLine
                           ? QRect(QPoint(c.x, c.y), QPoint(c.width, c.height)).normalized()
                           : ToQRect(c);
        if (!bounds.adjusted(-1, -1, 1, 1).intersects(update)) continue;
        // Saving and restoring keeps one control's pen, brush, font or clip from reaching the
        // next.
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
  if (shell.song && shell.song->edit.tooLarge && NeedsPattern(type_) && !recoveryQueued_) {
    // Closing or undoing from inside a paint is not safe; do it next.
    recoveryQueued_ = true;
    // Passing `this` as context makes Qt drop the call if the view is destroyed first;
    // recoveryQueued_ keeps further paints from queueing a second one.
    QTimer::singleShot(0, this, [this] { RecoverTooLarge(); });
  }
}

// Gets out of an edit that has grown too large. With an undo snapshot it undoes the last edit and
// the window stays open; without one it drops the pattern's edits and closes the window.
void ChildView::RecoverTooLarge() {
  recoveryQueued_ = false;
  Song& song = TheSong();
  // The flag may have been cleared between the paint and this call, in which case there is nothing
  // left to do.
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
  bool wasClosing = Shell().closingEventEditors;
  // Makes closeEvent skip its own ClosePatternEdit, which would try to commit. The former value is
  // put back afterwards, so a close already in progress keeps its setting.
  Shell().closingEventEditors = true;
  if (QMdiSubWindow* sub = SubWindow()) sub->close();
  Shell().closingEventEditors = wasClosing;
}

// All refusals come first, so a refused close leaves the descriptor, the selection and the undo
// history as they were. The track window refuses every close, with a message unless all windows
// are closing.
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
  // Undo and redo are dropped once the window that edited the pattern or the conductor entries
  // closes.
  if (NeedsPattern(type_) || type_ == kConductorWindow) ClearUndoAndRedo();
  event->accept();
  // Copied to a local because the timer's function runs later, when this view may be gone; it must
  // not capture `this`.
  const bool eventEditor = NeedsPattern(type_);
  QTimer::singleShot(0, [eventEditor] {
    // An event editor closed because another replaced it leaves the new one active.
    if (eventEditor)
      for (int type : {kPianoRollWindow, kEventWindow, kDrumWindow, kScoreWindow}) {
        // The types are tried in the listed order, and the first one open in an MDI area gets the
        // focus; if none is, the track window does.
        ChildView* view = OpenView(type);
        QMdiSubWindow* sub = view ? view->SubWindow() : nullptr;
        if (!sub || !sub->mdiArea()) continue;
        sub->mdiArea()->setActiveSubWindow(sub);
        // Gives the focus back to the part of the view that last had it, or to the view itself if
        // there is no such part.
        QWidget* part = view->focusWidget();
        (part && view->isAncestorOf(part) ? part : view)->setFocus();
        return;
      }
    FocusTrackWindow();
  });
}

void ChildView::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F6 && (event->modifiers() & Qt::ControlModifier) &&
      IsEditorWindow()) {
    FocusNextEditor(this);
    return;
  }
  // A panel's unused keys rise to here, so every window shares the editor keys.
  if (EditorKey(event)) return;
  QWidget::keyPressEvent(event);
}

void ChildView::keyReleaseEvent(QKeyEvent* event) {
  if (EditorKey(event)) return;
  QWidget::keyReleaseEvent(event);
}

void ChildView::mouseDoubleClickEvent(QMouseEvent* event) {
  // A right double click counts as a right button press.
  if (event->button() == Qt::RightButton) {
    mousePressEvent(event);
    return;
  }
  QWidget::mouseDoubleClickEvent(event);
}

// Remembers only a normal place: a minimised or maximised sub-window leaves the stored rectangle
// alone, so the window can return to it later.
void ChildView::StorePlace() {
  if (QMdiSubWindow* sub = SubWindow()) {
    if (sub->isMinimized() || sub->isMaximized()) return;
    QRect g = sub->geometry();
    // Under a maximised frame the client reports a maximised child's resize
    // and close with its state already normal: the whole client is never
    // the normal place of a child.
    if (QWidget* client = sub->parentWidget(); client && g == client->rect()) return;
    StoreDescriptorRect(type_, {g.x(), g.y(), g.width(), g.height()});
    return;
  }
  // Without a sub-window the view's own geometry is stored, except for these two types and for
  // views with no parent.
  if (type_ == kWorkingWindow || type_ == kCountInWindow || parentWidget() == nullptr) return;
  QRect g = geometry();
  StoreDescriptorRect(type_, {g.x(), g.y(), g.width(), g.height()});
}

void ChildView::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  // Inside a sub-window the view's own position is relative to the frame, so eventFilter stores
  // the place from the sub-window's events instead.
  if (!SubWindow()) StorePlace();
}

void ChildView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  PlaceScrollBars();
  if (!SubWindow()) StorePlace();
}

// Works only while the view is installed as a filter on its sub-window. It watches without
// consuming: the result comes from the base class.
bool ChildView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == SubWindow() && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
    StorePlace();
  return QWidget::eventFilter(watched, event);
}

// An empty factory removes the type's entry, so MakeRegisteredView never calls an empty function,
// which would throw.
void RegisterViewFactory(int type, ViewFactory factory) {
  if (factory)
    Factories()[type] = std::move(factory);
  else
    Factories().erase(type);
}

bool HasViewFactory(int type) { return Factories().count(type) > 0; }

void ClearViewFactories() { Factories().clear(); }

// Runs the factory anew on each call; a type without one gives null.
ChildView* MakeRegisteredView(int type) {
  auto factory = Factories().find(type);
  return factory != Factories().end() ? factory->second() : nullptr;
}

}  // namespace tessera

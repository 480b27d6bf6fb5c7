/*
 * Builds the bar of picture buttons that open the editor windows, by mouse or by function key. A
 * button holds only its index and looks up its window type and pictures in the shared table. The
 * bar registers a key handler while it lives and withdraws it when destroyed.
 */
#include "shell/editors_bar.h"

#include <QPainter>
#include <QPointer>

#include "frame/display_size.h"
#include "frame/editor_keys.h"
#include "frame/resources.h"
#include "shell/main_frame.h"

namespace tessera {

EditorsBarButton::EditorsBarButton(int index, QWidget* parent)
    : QAbstractButton(parent), index_(index) {
  // Without a focus policy a click leaves the focus in the window being worked in.
  setFocusPolicy(Qt::NoFocus);
  const EditorsBarEntry& entry = EditorsBarButtonAt(index);
  setToolTip(QString::fromUtf8(Descriptor(entry.windowType).name));
}

void EditorsBarButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const EditorsBarEntry& entry = EditorsBarButtonAt(index_);
  const QPixmap& picture = NamedBitmap(isDown() ? entry.pressedPicture : entry.normalPicture);
  p.fillRect(rect(), QColor(192, 192, 192));
  // A missing picture leaves the plain grey face instead.
  if (!picture.isNull()) p.drawPixmap(rect(), picture);
  // An alpha of 160 out of 255 covers the picture with about 63 percent grey, so a disabled button
  // looks faded but can still be recognised.
  if (!isEnabled()) p.fillRect(rect(), QColor(192, 192, 192, 160));
}

EditorsBar::EditorsBar(QWidget* parent) : ChildView(kEditorsWindow, parent) {
  setFocusPolicy(Qt::NoFocus);
  for (int i = 0; i < kEditorsBarButtons; ++i) {
    auto* button = new EditorsBarButton(i, this);
    int type = EditorsBarButtonAt(i).windowType;
    connect(button, &QAbstractButton::clicked, this, [type] { OpenFromEditorsBar(type); });
    buttons_.push_back(button);
  }
  PlaceButtons();
  RefreshButtons();
  // The function keys press these buttons as a click would, from any window.
  QPointer<EditorsBar> self(this);
  // The handler holds a QPointer, which turns null when the bar is destroyed; a key arriving after
  // that finds no button and returns.
  SetEditorsBarKeyTarget([self](int index, bool down) {
    EditorsBarButton* button = self ? self->Button(index) : nullptr;
    if (!button) return;
    if (down) {
      // A disabled button stays up, so the release below finds it not down and does not click.
      button->setDown(button->isEnabled());
      return;
    }
    // Read before the button is raised, as raising it clears the state. A release without a
    // matching press therefore opens nothing.
    const bool wasDown = button->isDown();
    button->setDown(false);
    if (wasDown) button->click();
  });
}

EditorsBar::~EditorsBar() { SetEditorsBarKeyTarget({}); }

void EditorsBar::PlaceButtons() {
  const int icon = ScaledPixels(32);
  for (EditorsBarButton* button : buttons_) {
    Rect16 r = EditorsBarButtonRect(button->Index(), icon, icon);
    // The shift by one pixel clears the border: a button at x 0 lands at 1, beside the line drawn
    // in column 0.
    button->setGeometry(r.x + 1, r.y + 1, r.width, r.height);
  }
}

void EditorsBar::DisplaySizeChanged() {
  ChildView::DisplaySizeChanged();
  PlaceButtons();
}

EditorsBarButton* EditorsBar::Button(int index) const {
  return index >= 0 && index < int(buttons_.size()) ? buttons_[size_t(index)] : nullptr;
}

void EditorsBar::RefreshButtons() {
  for (EditorsBarButton* button : buttons_) {
    int type = EditorsBarButtonAt(button->Index()).windowType;
    // The track window counts as available even without a registered view factory.
    button->setEnabled(type == kTrackWindow || HasViewFactory(type));
  }
}

void EditorsBar::paintEvent(QPaintEvent* event) {
  ChildView::paintEvent(event);
  QPainter p(this);
  p.setPen(Qt::black);
  // drawRect with a one-pixel pen covers one pixel more than the given size, so without the -1 the
  // right and bottom lines would fall outside the widget.
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}

EditorsBar* CreateEditorsBar() {
  MainFrame* frame = Frame();
  if (!frame) return nullptr;
  auto* bar = new EditorsBar(frame->ClientViewport());
  Rect16 r = DescriptorRect(kEditorsWindow);
  bar->setGeometry(r.x, r.y, r.width, r.height);
  // The bar is created directly here, so its descriptor is marked open by hand.
  Descriptor(kEditorsWindow).open = 1;
  return bar;
}

}  // namespace tessera

/*
 * Shows the fast menu as a column of buttons or as an icon, and keeps its descriptor and the
 * window layout in step with it. The item list, the caption flag and the font determine the
 * column's size; Rebuild remakes the buttons from them, and resizeEvent refuses other sizes. While
 * the icon shows, the column's rectangle waits in normalRect_, and the size and move handlers
 * leave the stored place alone. StorePlacement is the common way back to the descriptor and the
 * layout. The links must be registered before a window is made, because its constructor already
 * reads the main menu through them.
 */
#include "views/fast_menu_window.h"

#include <QFontMetrics>
#include <QMdiArea>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <algorithm>
#include <utility>

#include "frame/drawing_objects.h"
#include "frame/frame_services.h"
#include "frame/resources.h"
#include "frame/shell_state.h"

namespace tessera {
namespace {

FastMenuLinks& Links() {
  static FastMenuLinks links;
  return links;
}

// A QPointer clears itself when the window is destroyed, so TheFastMenu() then gives nullptr and
// not a dangling pointer.
QPointer<FastMenuWindow>& LiveFastMenu() {
  static QPointer<FastMenuWindow> window;
  return window;
}

WindowLayout* Layout() { return Shell().layout ? Shell().layout.get() : nullptr; }

constexpr int kIconSide = 32;

// Falls back to the widget's own font when the descriptor's font gives no usable character size,
// since the layout is computed from these numbers.
FastMenuMetrics MetricsFor(const QWidget* widget, bool caption) {
  SystemMetrics system = ReadSystemMetrics(widget, 0, 0);
  CharMetrics chars = MetricsOf(Descriptor(kFastMenuWindow).font);
  if (chars.charWidth <= 0 || chars.charHeight <= 0) {
    QFontMetrics fm(widget->font());
    chars = {fm.averageCharWidth(), fm.height()};
  }
  return {chars.charWidth,     chars.charHeight,     system.borderWidth,
          system.borderHeight, system.captionHeight, caption};
}

QFont ItemFont(const QWidget* widget) {
  QFont font = FontOf(Descriptor(kFastMenuWindow).font);
  return font.family().isEmpty() ? widget->font() : font;
}

}  // namespace

FastMenuWindow::FastMenuWindow() : ChildView(kFastMenuWindow) {
  setFocusPolicy(Qt::NoFocus);
  const WindowLayout* layout = Layout();
  std::vector<uint16_t> words(kDefaultFastMenuCommands.begin(), kDefaultFastMenuCommands.end());
  // The layout's words replace the default commands; without a layout the defaults stand.
  if (layout) words.assign(layout->fastMenu.begin(), layout->fastMenu.end());
  items_ = RestoreFastMenuItems(words, MainMenuFunctions());
  LiveFastMenu() = this;
  Rebuild();
  if (!HasStoredPlace(kFastMenuWindow)) {
    // The very first layout: at the right of the screen, below the editors bar.
    SystemMetrics system = ReadSystemMetrics(this, 0, 0);
    Rect16 editors = DescriptorRect(kEditorsWindow);
    QSize size = ColumnSize();
    int x = FastMenuFirstX(system.screenWidth, size.width(), system.frameWidth);
    // The editors bar's height serves as the top only if that bar has a stored place; otherwise
    // the column starts at 0.
    int y = HasStoredPlace(kEditorsWindow) ? editors.height : 0;
    StoreDescriptorRect(kFastMenuWindow, {std::max(x, 0), y, size.width(), size.height()});
  }
}

FastMenuWindow::~FastMenuWindow() = default;

QPushButton* FastMenuWindow::Button(int n) const {
  return n >= 0 && n < int(buttons_.size()) ? buttons_[size_t(n)] : nullptr;
}

bool FastMenuWindow::CaptionShown() const { return OwnDescriptor().caption != 0; }

// All buttons share one width, so the widest text is measured, in the same font the buttons get.
// With no items the widest text is 0.
FastMenuGeometry FastMenuWindow::Geometry() const {
  QFontMetrics fm(ItemFont(this));
  int widest = 0;
  for (const FastMenuItem& item : items_)
    widest = std::max(widest, fm.horizontalAdvance(QString::fromUtf8(item.Text())));
  return LayoutFastMenu(int(items_.size()), widest, MetricsFor(this, CaptionShown()));
}

QSize FastMenuWindow::ColumnSize() const {
  FastMenuGeometry g = Geometry();
  return {g.width, g.height};
}

void FastMenuWindow::Rebuild() {
  // A button may be rebuilding its own column (a "Configure Fast Menu..."
  // button): the old ones go once their click has returned.
  for (QPushButton* button : buttons_) {
    // deleteLater() waits for the event loop, so without hiding them the old buttons would stay
    // visible among the new ones.
    button->hide();
    button->deleteLater();
  }
  buttons_.clear();
  const QFont font = ItemFont(this);
  const int border = MetricsFor(this, CaptionShown()).borderWidth;
  const FastMenuGeometry g = Geometry();
  for (size_t n = 0; n < items_.size(); ++n) {
    auto* button = new QPushButton(QString::fromUtf8(items_[n].Text()), this);
    button->setObjectName(QString::number(n));
    button->setFont(font);
    button->setFocusPolicy(Qt::NoFocus);
    button->setGeometry(border + g.ItemX(), g.clientTop + g.ItemY(int(n)), g.buttonWidth,
                        g.buttonHeight);
    // Copied by value: items_ may have been replaced by the time the button is clicked. The link,
    // in contrast, is looked up at the click.
    const int command = items_[n].command;
    connect(button, &QPushButton::clicked, this, [command] {
      if (Links().sendCommand) Links().sendCommand(command);
    });
    // Children added to a parent that is already visible stay hidden until shown explicitly.
    button->setVisible(!minimised_);
    buttons_.push_back(button);
  }
  // As an icon the widget must keep the icon's size, so the new column size is only noted for the
  // restore.
  if (minimised_) {
    normalRect_.setSize(QSize(g.width, g.height));
  } else {
    resize(g.width, g.height);
  }
  update();
}

void FastMenuWindow::SetItems(std::vector<FastMenuItem> items) {
  // Items beyond the limit are dropped from the end before the list reaches the layout's words.
  if (int(items.size()) > kFastMenuMaxItems) items.resize(kFastMenuMaxItems);
  items_ = std::move(items);
  if (WindowLayout* layout = Layout()) layout->fastMenu = FastMenuWords(items_);
  Rebuild();
  StorePlacement(false);
}

void FastMenuWindow::SetCaption(bool shown) {
  // Geometry reads the flag back through CaptionShown(), so it has to change before the column is
  // rebuilt.
  OwnDescriptor().caption = shown ? 1 : 0;
  Rebuild();
  StorePlacement(true);
}

void FastMenuWindow::SetMinimised(bool minimised) {
  // Besides saving work, this ends the recursion: setWindowState() below sends a state change,
  // changeEvent calls back here, and by then minimised_ already matches.
  if (minimised == minimised_) return;
  // Must be taken before the resize and move below, which replace the column's geometry with the
  // icon's.
  if (minimised) normalRect_ = geometry();
  minimised_ = minimised;
  // The widget's own state follows, so that a later state change is seen.
  setWindowState(minimised ? (windowState() | Qt::WindowMinimized)
                           : (windowState() & ~Qt::WindowMinimized));
  for (QPushButton* button : buttons_) button->setVisible(!minimised);
  if (minimised) {
    // The client's size changes move the icon with its corner.
    if (QWidget* client = parentWidget()) client->installEventFilter(this);
    resize(IconSize());
    move(IconPlace());
  } else {
    // The place comes back first; Rebuild then corrects the size in case the items, caption or
    // font changed while the icon was showing.
    setGeometry(normalRect_);
    Rebuild();
  }
  update();
  StorePlacement(true);
}

// The icon with its name below, as wide as the larger of the two. With a 32 pixel icon, a name 60
// wide and a font height of 16, this gives 68 by 52.
QSize FastMenuWindow::IconSize() const {
  QFontMetrics fm(font());
  int side = ScaledIcon();
  int width = std::max(side, fm.horizontalAdvance(QString::fromUtf8(OwnDescriptor().name)) + 8);
  return {width, side + fm.height() + 4};
}

QPoint FastMenuWindow::IconPlace() const {
  QWidget* client = parentWidget();
  if (!client) return pos();
  QSize icon = IconSize();
  // Two pixels in from the corner: a 68 by 52 icon in an 800 by 600 client goes to (730, 546). A
  // client smaller than the icon gives 0, which keeps the icon's top left visible.
  return {std::max(client->width() - icon.width() - 2, 0),
          std::max(client->height() - icon.height() - 2, 0)};
}

bool FastMenuWindow::eventFilter(QObject* watched, QEvent* event) {
  // The filter stays installed after a restore, hence the test of minimised_. The event is passed
  // on, not consumed.
  if (minimised_ && watched == parentWidget() && event->type() == QEvent::Resize) move(IconPlace());
  return ChildView::eventFilter(watched, event);
}

int FastMenuWindow::ScaledIcon() const {
  // Two text lines high, but at least 32: a character height of 20 gives 40, one of 12 gives 32.
  return std::max(kIconSide, MetricsFor(this, false).charHeight * 2);
}

QRect FastMenuWindow::CaptionRect() const {
  // The empty rectangle carries through to both boxes, so hit tests on them fail and paintEvent
  // stops after the border.
  if (minimised_ || !CaptionShown()) return {};
  FastMenuMetrics m = MetricsFor(this, true);
  return QRect(m.borderWidth, 0, width() - 2 * m.borderWidth, m.captionHeight);
}

QRect FastMenuWindow::SystemMenuBox() const {
  QRect caption = CaptionRect();
  if (caption.isEmpty()) return {};
  // The box leaves four pixels above and below: a caption 20 high gives a side of 12. Very low
  // captions still get a side of 6.
  int side = std::max(caption.height() - 8, 6);
  return QRect(caption.left() + 3, caption.top() + (caption.height() - side) / 2, side, side);
}

QRect FastMenuWindow::MinimiseBox() const {
  QRect caption = CaptionRect();
  if (caption.isEmpty()) return {};
  int side = std::max(caption.height() - 8, 6);
  // right() is the last pixel inside the caption, so subtracting 2 leaves the same three-pixel gap
  // that the system menu box has on the left.
  return QRect(caption.right() - 2 - side, caption.top() + (caption.height() - side) / 2, side,
               side);
}

void FastMenuWindow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QPalette& pal = palette();
  if (minimised_) {
    // An icon lies on the client's workspace, not on a window of its own.
    auto* area = parentWidget() ? qobject_cast<QMdiArea*>(parentWidget()->parentWidget()) : nullptr;
    // The client is the MDI area's viewport, which is why the area is looked up as the
    // grandparent. Without one, the palette's dark brush is used.
    p.fillRect(rect(), area ? area->background() : pal.brush(QPalette::Dark));
    QFontMetrics fm(font());
    int side = ScaledIcon();
    QRect iconRect((width() - side) / 2, 0, side, side);
    const QIcon& icon = Resources().nonMdiWindow;
    if (!icon.isNull())
      icon.paint(&p, iconRect);
    else
      p.fillRect(iconRect, pal.color(QPalette::Button));
    p.setPen(pal.color(QPalette::WindowText));
    p.drawText(QRect(0, side + 2, width(), fm.height()), Qt::AlignCenter,
               QString::fromUtf8(OwnDescriptor().name));
    return;
  }
  p.fillRect(rect(), pal.color(QPalette::Window));
  p.setPen(pal.color(QPalette::WindowText));
  // A one-pixel pen draws the right and bottom edges just outside the given rectangle, so it is
  // shrunk by one to stay within the widget.
  p.drawRect(rect().adjusted(0, 0, -1, -1));
  QRect caption = CaptionRect();
  if (caption.isEmpty()) return;
  p.fillRect(caption, pal.color(QPalette::Highlight));
  QRect menuBox = SystemMenuBox();
  QRect minBox = MinimiseBox();
  p.fillRect(menuBox, pal.color(QPalette::Button));
  p.setPen(pal.color(QPalette::ButtonText));
  p.drawRect(menuBox.adjusted(0, 0, -1, -1));
  int mid = menuBox.center().y();
  p.drawLine(menuBox.left() + 3, mid, menuBox.right() - 3, mid);
  p.fillRect(minBox, pal.color(QPalette::Button));
  p.drawRect(minBox.adjusted(0, 0, -1, -1));
  p.drawLine(minBox.left() + 3, minBox.bottom() - 3, minBox.right() - 3, minBox.bottom() - 3);
  // The title in the buttons' font, so that it fits between the two boxes.
  p.setPen(pal.color(QPalette::HighlightedText));
  p.setFont(ItemFont(this));
  // With the menu box ending at 14 and the minimise box starting at 100, the title gets 17 to 96,
  // a width of 80; longer text is elided to fit.
  QRect titleRect(menuBox.right() + 3, caption.top(), minBox.left() - menuBox.right() - 6,
                  caption.height());
  QString title = p.fontMetrics().elidedText(QString::fromUtf8(OwnDescriptor().name),
                                             Qt::ElideRight, titleRect.width());
  p.drawText(titleRect, Qt::AlignCenter, title);
}

void FastMenuWindow::ShowSystemMenu(QPoint at) {
  QMenu menu(this);
  QAction* restore = menu.addAction(tr("&Restore"));
  // Just one of the two state entries is enabled at a time, the one that would change something.
  restore->setEnabled(minimised_);
  QAction* minimise = menu.addAction(tr("Mi&nimize"));
  minimise->setEnabled(!minimised_);
  menu.addSeparator();
  QAction* caption = menu.addAction(tr("&Title Bar"));
  caption->setCheckable(true);
  caption->setChecked(CaptionShown());
  QAction* chosen = menu.exec(at);
  QPointer<FastMenuWindow> self(this);
  if (!self || !chosen) return;
  if (chosen == restore) SetMinimised(false);
  if (chosen == minimise) SetMinimised(true);
  if (chosen == caption) SetCaption(!CaptionShown());
}

// A button consumes left presses on itself, but QPushButton ignores the right one, which then
// propagates here; so the system menu also opens over the buttons.
void FastMenuWindow::mousePressEvent(QMouseEvent* event) {
  raise();
  const QPoint at = event->position().toPoint();
  if (event->button() == Qt::RightButton) {
    ShowSystemMenu(event->globalPosition().toPoint());
    return;
  }
  if (event->button() != Qt::LeftButton) return;
  if (SystemMenuBox().contains(at)) {
    ShowSystemMenu(mapToGlobal(SystemMenuBox().bottomLeft()));
    return;
  }
  if (MinimiseBox().contains(at)) {
    SetMinimised(true);
    return;
  }
  // The title bar, the icon, or the thin border of a column without a title bar move it.
  dragging_ = true;
  dragOffset_ = at;
}

void FastMenuWindow::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_) return;
  // Working in the parent's coordinates keeps the grabbed point under the pointer although the
  // widget moves during the drag.
  QPoint corner = mapToParent(event->position().toPoint()) - dragOffset_;
  if (QWidget* parent = parentWidget()) {
    // At least 16 pixels stay reachable: a column 100 wide in a client 800 wide may have its left
    // edge from -84 to 784. The top never goes above the client, and the inner max keeps the upper
    // bound from falling below 0.
    corner.setX(std::clamp(corner.x(), -width() + 16, std::max(parent->width() - 16, 0)));
    corner.setY(std::clamp(corner.y(), 0, std::max(parent->height() - 16, 0)));
  }
  move(corner);
}

void FastMenuWindow::mouseReleaseEvent(QMouseEvent*) { dragging_ = false; }

void FastMenuWindow::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && minimised_) {
    dragging_ = false;
    SetMinimised(false);
    return;
  }
  ChildView::mouseDoubleClickEvent(event);
}

void FastMenuWindow::moveEvent(QMoveEvent* event) {
  if (minimised_) {
    // The icon has a place of its own: the column's stays.
    QWidget::moveEvent(event);
    return;
  }
  ChildView::moveEvent(event);
  // StorePlacement takes x and y from the descriptor and not from pos(), so it runs after the base
  // handler.
  StorePlacement(false);
}

void FastMenuWindow::resizeEvent(QResizeEvent* event) {
  // The icon's size is not the column's: the descriptor keeps the column.
  if (minimised_) {
    if (size() != IconSize()) {
      // A size set from outside while the icon shows is taken as the column's; the icon then gets
      // its own size back.
      normalRect_.setSize(size());
      resize(IconSize());
      return;
    }
    QWidget::resizeEvent(event);
    return;
  }
  // The column has the size its buttons give it, whatever place it is given.
  if (QSize column = ColumnSize(); size() != column) {
    // This sends a nested resize event with the matching size, which does the base handling and
    // the storing, so the outer one just returns.
    resize(column);
    return;
  }
  ChildView::resizeEvent(event);
  StorePlacement(false);
}

void FastMenuWindow::changeEvent(QEvent* event) {
  ChildView::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange)
    SetMinimised(windowState().testFlag(Qt::WindowMinimized));
}

// Writes the descriptor first and then copies it into the layout, so both hold the column's
// rectangle even while the icon shows. A column without a parent leaves the descriptor's rectangle
// as it is.
void FastMenuWindow::StorePlacement(bool withState) {
  if (minimised_ && normalRect_.isValid()) {
    StoreDescriptorRect(kFastMenuWindow, {normalRect_.x(), normalRect_.y(), normalRect_.width(),
                                          normalRect_.height()});
  } else if (!minimised_ && parentWidget()) {
    // A stored rectangle of another title bar or item list: the column's
    // own size is what is kept, the place as it was given.
    Rect16 r = DescriptorRect(kFastMenuWindow);
    StoreDescriptorRect(kFastMenuWindow, {r.x, r.y, width(), height()});
  }
  WindowLayout* layout = Layout();
  if (!layout) return;
  WindowPlacement& p = layout->Placement(LayoutWindow::FastMenu);
  Rect16 r = DescriptorRect(kFastMenuWindow);
  // The layout stores 16-bit values, so the coordinates are narrowed here; negative sizes become
  // 0.
  p.left = int16_t(r.x);
  p.top = int16_t(r.y);
  p.width = int16_t(std::max(r.width, 0));
  p.height = int16_t(std::max(r.height, 0));
  p.open = 1;
  // A move keeps the stored state: the layout being applied moves the column first.
  if (!withState) return;
  p.minimised = minimised_ ? 1 : 0;
  p.maximised = 0;
  p.titleBar = CaptionShown() ? 1 : 0;
}

void FastMenuWindow::DisplaySizeChanged() {
  ChildView::DisplaySizeChanged();
  // The character and system metrics may differ now, and the button positions were computed from
  // the old ones.
  Rebuild();
}

void RegisterFastMenuWindow(FastMenuLinks links) {
  Links() = std::move(links);
  RegisterViewFactory(kFastMenuWindow, [] { return new FastMenuWindow(); });
}

std::vector<FastMenuFunction> MainMenuFunctions() {
  std::vector<MenuCommandEntry> entries;
  // Without the link the list is built from no entries.
  if (Links().menuEntries) entries = Links().menuEntries();
  return FastMenuFunctions(entries);
}

FastMenuWindow* TheFastMenu() { return LiveFastMenu().data(); }

void RestoreFastMenuFromLayout() {
  FastMenuWindow* window = TheFastMenu();
  WindowLayout* layout = Layout();
  if (!window || !layout) return;
  // A copy, not a reference: the calls below write this same placement through StorePlacement.
  // SetCaption, for example, stores minimised as 0, and the last line would then never bring the
  // icon back.
  const WindowPlacement placement = layout->Placement(LayoutWindow::FastMenu);
  // The stored place, read before the column is shown again at its old one.
  const bool placed = HasStoredPlace(kFastMenuWindow);
  const Rect16 stored = DescriptorRect(kFastMenuWindow);
  // The column has to be showing first, so that the caption, items and move apply to it and not to
  // the icon.
  window->SetMinimised(false);
  window->SetCaption(placement.titleBar != 0);
  window->SetItems(RestoreFastMenuItems(layout->fastMenu, MainMenuFunctions()));
  if (placed) window->move(stored.x, stored.y);
  window->show();
  // Comes last so that normalRect_ picks up the restored place and size.
  window->SetMinimised(placement.minimised != 0);
}

}  // namespace tessera

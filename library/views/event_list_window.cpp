/*
 * Draws and runs the event list editor: a window with header controls around a panel that shows
 * the open pattern as one text row per event. The panel changes nothing in the rows themselves:
 * edits go to the editing functions on the song, and Reload then builds the rows afresh and
 * redraws. Selection and current event are held as byte offsets into the pattern, not row numbers,
 * so they can be looked up again after a rebuild. The window passes button commands and transport
 * updates on to the panel and keeps the choices, toggles and filter in the window layout. Register
 * the window type before one is made, since the constructor binds to the header controls set up
 * there.
 */
#include "views/event_list_window.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QStyle>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <memory>

#include "engine/play_state.h"
#include "engine/transport.h"
#include "engine/transport_view.h"
#include "frame/display_size.h"
#include "frame/drawing_objects.h"
#include "frame/editor_keys.h"
#include "frame/editor_selection.h"
#include "frame/engine_link.h"
#include "frame/frame_services.h"
#include "frame/open_pattern_watch.h"
#include "frame/shell_state.h"
#include "instruments/sysex_dialog.h"
#include "model/message_ids.h"
#include "model/messages.h"
#include "model/pattern_memory.h"
#include "model/song.h"

namespace tessera {
namespace {

using editing::EventKind;
using editing::EventListColumn;

constexpr int kButtonRowHeight = 22;
// Unscaled pixels, unlike the header above the panel, which goes through ScaledPixels.
constexpr int kFilterHeight = 16;
// Column widths in characters, left to right: margin, Position, Ch, Event,
// Key, Vel, Length.
constexpr int kColumnChars[] = {2, 12, 3, 22, 5, 4, 8};
// Must equal the number of entries in kColumnChars. ColumnAt casts the index straight to
// EventListColumn, so widths and enum have to keep the same order.
constexpr int kColumnCount = 7;
// Indexed by event kind together with kFilterPlaces and filter_.on; a change of order in one has
// to be made in the others.
const char* const kFilterNames[] = {"Note",     "Aftertouch", "Controller", "Program",
                                    "Pressure", "Bend",       "Sysex"};
// Filter button places in pixels: x and width.
constexpr int kFilterPlaces[][2] = {{0, 32},   {32, 64},  {96, 60}, {156, 51},
                                    {207, 54}, {261, 35}, {296, 38}};

QColor Colour(const editing::RowColour& c) { return QColor(c.red, c.green, c.blue); }

}  // namespace

namespace {

// The header, in pixels of the window at display size 100: the six header
// buttons, the three toggles, then the push buttons and the two lists with
// their labels; the filter row starts below them.
constexpr int kHeaderButtonXs[] = {-1, 18, 37, 56, 75, 94};
// Runs parallel to kHeaderButtonXs: entry i here stands at entry i there.
constexpr int16_t kHeaderButtonKinds[] = {kControlHorizButton, kControlVertButton,
                                          kControlLeftButton,  kControlRightButton,
                                          kControlTopButton,   kControlBottomButton};
constexpr int kToggleXs[] = {113, 132, 151};
// Used twice, as the panel's top edge in LayOut and as the header's share of the least height in
// FixWidth.
constexpr int kFilterTop = 35;
struct ButtonPlace {
  const char* text;
  int command;
  int x, y;
};
// Each command here also needs a case in EventListWindow::Button, because LayOut uses the returned
// pointer without a null check. A y of -1 becomes 0 when the button is placed.
constexpr ButtonPlace kButtonPlaces[] = {{"Close", kCmdEventClose, 170, -1},
                                         {"Recall", kCmdEventRecall, 211, -1},
                                         {"Insert", kCmdEventInsert, 252, -1},
                                         {"Delete", kCmdEventDelete, 293, -1},
                                         {"Clone", kCmdEventClone, 293, 17}};

ControlRecord HeaderControl(int16_t kind, int x, int y, int width, int height) {
  ControlRecord c;
  c.kind = kind;
  c.x = int16_t(x);
  c.y = int16_t(y);
  c.width = int16_t(width);
  c.height = int16_t(height);
  return c;
}

// The window's own view bytes in the layout: view[0] the note length
// choice + 1 (0, as in a layout that never held one, is the usual " 8"),
// view[1] the insert type, view[2..4] the three header toggles; typeShown
// holds the filter.
EventListViewOptions& StoredOptions() { return TheWindowLayout().eventList; }

// Undoes the + 1 of StoreChoices: stored 1 is entry 0 and stored 5 is entry 4. Values beyond the
// table end on its last entry, so a damaged layout still gives a valid index.
int StoredNoteLength(uint8_t stored) {
  if (stored == 0) return editing::EventListChoice{}.noteLength;
  return std::min<int>(stored - 1, editing::kNoteLengthCount - 1);
}

}  // namespace

void RegisterEventListWindow() {
  WindowDescriptor& d = Descriptor(kEventWindow);
  d.layoutInPixels = true;
  // Emptied first, so that registering again does not pile up a second set of controls.
  d.controls.clear();
  for (int i = 0; i < 6; ++i)
    d.controls.push_back(HeaderControl(kHeaderButtonKinds[i], kHeaderButtonXs[i], -1, 20, 18));
  // The toggles go in from left to right. The constructor and mousePressEvent both count them in
  // list order to find the matching element of toggles_.
  for (int i = 0; i < 3; ++i)
    d.controls.push_back(HeaderControl(int16_t(kControlToggleFirst + i), kToggleXs[i], -1, 20, 18));
  ControlRecord noteLabel = HeaderControl(kControlText, 2, 19, 50, 13);
  noteLabel.text = "Note Len";
  ControlRecord typeLabel = HeaderControl(kControlText, 106, 19, 44, 13);
  typeLabel.text = "Ins Type";
  d.controls.push_back(noteLabel);
  d.controls.push_back(typeLabel);
  RegisterViewFactory(kEventWindow, [] { return new EventListWindow; });
}

// Insert in any window presses this button through the shared editor keys.
static_assert(kCmdEventInsert == kEventListInsertCommand);

// The stored choices are put into the widgets before any signal is connected, and the panel comes
// last because its first Reload needs nothing further from the window.
EventListWindow::EventListWindow() : ChildView(kEventWindow) {
  const EventListViewOptions& stored = StoredOptions();
  for (int i = 0; i < 3; ++i) toggles_[size_t(i)] = stored.view[size_t(2 + i)] ? 1 : 0;
  // The toggles draw from the window's own state words.
  int toggle = 0;
  // The controls keep pointers into toggles_, so a change of an element shows at the next repaint
  // without being copied anywhere. The bound of three keeps the index inside the array.
  for (ControlRecord& c : OwnDescriptor().laidOut)
    if (c.kind >= kControlToggleFirst && c.kind <= kControlToggleLast && toggle < 3)
      c.state = &toggles_[size_t(toggle++)];
  for (const ButtonPlace& place : kButtonPlaces) {
    auto* b = new QPushButton(place.text, this);
    b->setObjectName(QString::number(place.command));
    // The buttons and lists never take the keyboard focus from clicks or Tab, so the keys keep
    // going to the panel.
    b->setFocusPolicy(Qt::NoFocus);
    b->setFont(FontOf(0));
    int command = place.command;
    connect(b, &QPushButton::clicked, this, [this, command] { Command(command); });
    switch (place.command) {
      case kCmdEventClose:
        close_ = b;
        break;
      case kCmdEventRecall:
        recall_ = b;
        break;
      case kCmdEventInsert:
        insert_ = b;
        break;
      case kCmdEventDelete:
        delete_ = b;
        break;
      default:
        clone_ = b;
    }
  }
  insertType_ = new QComboBox(this);
  insertType_->setObjectName(QString::number(kCmdEventInsertType));
  for (int t = 0; t < editing::kInsertTypeCount; ++t)
    insertType_->addItem(QString::fromStdString(editing::InsertTypeName(t)));
  insertType_->setMaxVisibleItems(9);
  noteLength_ = new QComboBox(this);
  noteLength_->setObjectName(QString::number(kCmdEventNoteLength));
  for (const auto& entry : editing::kNoteLengthTable)
    noteLength_->addItem(QString::fromUtf8(entry.name.data(), int(entry.name.size())));
  noteLength_->setMaxVisibleItems(8);
  // Both indexes are restored while the lists are still unconnected. StoreChoices writes the two
  // lists together, so a signal from restoring one would overwrite the stored value of the other.
  noteLength_->setCurrentIndex(StoredNoteLength(stored.view[0]));
  insertType_->setCurrentIndex(std::clamp<int>(stored.view[1], 0, editing::kInsertTypeCount - 1));
  for (QComboBox* box : {insertType_, noteLength_}) {
    box->setFocusPolicy(Qt::NoFocus);
    box->setFont(FontOf(0));
    connect(box, &QComboBox::currentIndexChanged, this, [this] { StoreChoices(); });
    connect(box, &QComboBox::activated, this, [this] { panel_->setFocus(); });
  }
  panel_ = new EventListPanel(this);
  panel_->setFocus();
  panel_->Reload();
}

// Writes lists and toggles in one go, whichever of them changed. A list without a current entry
// reports -1, which is stored as entry 0; for the note length that is the byte 1, since 0 there
// means never set.
void EventListWindow::StoreChoices() {
  EventListViewOptions& stored = StoredOptions();
  stored.view[0] = uint8_t(std::max(0, noteLength_->currentIndex()) + 1);
  stored.view[1] = uint8_t(std::max(0, insertType_->currentIndex()));
  for (int i = 0; i < 3; ++i) stored.view[size_t(2 + i)] = uint8_t(toggles_[size_t(i)]);
}

QPushButton* EventListWindow::Button(int command) const {
  switch (command) {
    case kCmdEventClose:
      return close_;
    case kCmdEventRecall:
      return recall_;
    case kCmdEventInsert:
      return insert_;
    case kCmdEventDelete:
      return delete_;
    case kCmdEventClone:
      return clone_;
    default:
      return nullptr;
  }
}

// Actions on the pattern are carried out by the panel, which gets the focus back afterwards.
// Numbers not known here go to the base class and leave the focus alone.
void EventListWindow::Command(int number) {
  switch (number) {
    case kCmdEventClose:
      // Leaves at once, so that nothing touches the panel after the window has been told to close.
      CloseWindow();
      return;
    case kCmdEventRecall:
      panel_->Recall();
      break;
    case kCmdEventInsert:
      panel_->Insert({insertType_->currentIndex(), noteLength_->currentIndex()});
      break;
    case kCmdEventDelete:
      panel_->Delete();
      break;
    case kCmdEventClone:
      panel_->Clone();
      break;
    default:
      ChildView::Command(number);
      return;
  }
  panel_->setFocus();
}

// The list moves with the song only while the transport view asks for scrolling; otherwise the
// user's scroll position stays.
void EventListWindow::TransportUpdated(const engine::TransportUpdate& update) {
  if (update.view.followScrolls) panel_->FollowSongPosition(update.view.markerPosition);
}

void EventListWindow::mousePressEvent(QMouseEvent* event) {
  QPoint at = event->position().toPoint();
  if (event->button() == Qt::LeftButton) {
    // The top and bottom arrows step the rows by one; the list has no width to scroll.
    for (const ControlRecord& c : OwnDescriptor().laidOut) {
      // Left and right arrows are passed over here and fall through to the base class.
      if (c.kind != kControlTopButton && c.kind != kControlBottomButton) continue;
      if (QRect(c.x, c.y, c.bitmapWidth, c.bitmapHeight).contains(at)) {
        panel_->ScrollBy(c.kind == kControlTopButton ? -1 : 1);
        return;
      }
    }
    int toggle = 0;
    for (const ControlRecord& c : OwnDescriptor().laidOut) {
      if (c.kind < kControlToggleFirst || c.kind > kControlToggleLast) continue;
      // The hit area is the 20 by 18 pixel place given at registration, scaled like the rest of
      // the header.
      if (QRect(c.x, c.y, ScaledPixels(20), ScaledPixels(18)).contains(at)) {
        toggles_[size_t(toggle)] = toggles_[size_t(toggle)] ? 0 : 1;
        StoreChoices();
        update();
        return;
      }
      // Counts the toggles that were missed too, so that the index agrees with the order in which
      // the constructor bound them.
      ++toggle;
    }
  }
  ChildView::mousePressEvent(event);
}

// The width is the larger of list and header, plus the MDI frame. With 7-pixel characters the 56
// columns take 392 pixels, and a 16-pixel scroll bar makes 408, more than the 336 of the header at
// display size 100.
int EventListWindow::FixedOuterWidth() const {
  int inner = panel_->ColumnsWidth() + style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  // The header must fit as well: its last button ends at 335 pixels.
  inner = std::max(inner, ScaledPixels(336));
  QMdiSubWindow* sub = SubWindow();
  // Measured as the difference between the MDI child and its content. It counts as 0 while there
  // is no child yet.
  int frame = sub && sub->widget() ? sub->width() - sub->widget()->width() : 0;
  return inner + std::max(0, frame);
}

// Pins the outer width by giving the minimum and maximum the same value, while the height stays
// free above a least size. Does nothing until the view sits in its MDI child.
void EventListWindow::FixWidth() {
  QMdiSubWindow* sub = SubWindow();
  if (!sub || !sub->widget()) return;
  int width = FixedOuterWidth();
  int frameHeight = sub->height() - sub->widget()->height();
  // Least height: the header, the panel's filter and heading rows, two event rows and the frame.
  int least = ScaledPixels(kFilterTop) + panel_->RowsTop() + 2 * panel_->RowHeight() +
              std::max(0, frameHeight);
  // Limits and size are touched only where they differ. A resize leads to resizeEvent, which
  // schedules FixWidth again, and this is what lets that chain come to rest.
  if (sub->minimumWidth() != width || sub->maximumWidth() != width ||
      sub->minimumHeight() != least) {
    sub->setMinimumSize(width, least);
    sub->setMaximumWidth(width);
  }
  // The limits alone leave a window placed before them as it was.
  if (sub->width() != width || sub->height() < least)
    sub->resize(width, std::max(sub->height(), least));
  LayOut();
}

void EventListWindow::showEvent(QShowEvent* event) {
  ChildView::showEvent(event);
  // The frame is known once the window is in its MDI child.
  QTimer::singleShot(0, this, [this] { FixWidth(); });
}

void EventListWindow::resizeEvent(QResizeEvent* event) {
  ChildView::resizeEvent(event);
  LayOut();
  // Not from inside the resize: the window's new size would reach the view
  // without a resize of its own.
  QTimer::singleShot(0, this, [this] { FixWidth(); });
}

// Places are given at display size 100 and scaled here, relative to the client area. The panel
// takes whatever is left below the header, down to a height of 0 in a very low window.
void EventListWindow::LayOut() {
  QRect area = ClientArea();
  auto place = [&](QWidget* w, int x, int y, int width, int height) {
    w->setGeometry(area.left() + ScaledPixels(x), area.top() + ScaledPixels(y), ScaledPixels(width),
                   ScaledPixels(height));
  };
  for (const ButtonPlace& b : kButtonPlaces)
    place(Button(b.command), b.x, std::max(0, b.y), 42, 18);
  place(noteLength_, 54, 16, 50, 18);
  place(insertType_, 150, 16, 142, 18);
  int top = ScaledPixels(kFilterTop);
  panel_->setGeometry(area.left(), area.top() + top, area.width(),
                      std::max(0, area.height() - top));
}

EventListPanel::EventListPanel(QWidget* parent) : QWidget(parent) {
  // Rebuilds the rows when the open pattern is reported as edited elsewhere, since the offsets
  // held here may no longer fit its bytes.
  WatchOpenPattern(this, [this] { Reload(); });
  setFocusPolicy(Qt::StrongFocus);
  const auto& shown = StoredOptions().typeShown;
  for (int k = 0; k < editing::kEventKindCount; ++k) filter_.on[size_t(k)] = shown[size_t(k)] != 0;
  // Plain pixels: each row's text shows in exactly its kind's colour.
  QFont plain = FontOf(0);
  plain.setStyleStrategy(QFont::NoAntialias);
  setFont(plain);
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, Qt::white);
  setPalette(p);
  bar_ = new QScrollBar(Qt::Vertical, this);
  // SetTop stores the position and updates the bar; the comparison skips that work when the bar
  // merely reports the row already at the top.
  connect(bar_, &QScrollBar::valueChanged, this, [this](int v) {
    if (v != top_) SetTop(v);
  });
  dragScroll_ = new QTimer(this);
  // Keeps a drag selection growing while the pointer rests above or below the rows and sends no
  // moves. Each tick scrolls one row and extends to the row that came into view: with 10 rows
  // visible and top_ at 5, a tick below sets top_ to 6 and selects up to row 15.
  connect(dragScroll_, &QTimer::timeout, this, [this] {
    if (dragAnchor_ < 0) return dragScroll_->stop();
    if (dragY_ < RowsTop() && top_ > 0) {
      SetTop(top_ - 1);
      ExtendDragSelection(top_);
    } else if (dragY_ >= RowsTop() + VisibleRows() * RowHeight() &&
               top_ + VisibleRows() < int(rows_.size())) {
      SetTop(top_ + 1);
      ExtendDragSelection(std::min(int(rows_.size()) - 1, top_ + VisibleRows() - 1));
    }
  });
  repeat_ = new QTimer(this);
  connect(repeat_, &QTimer::timeout, this, [this] {
    if (stepping_ < 0) return repeat_->stop();
    repeat_->start(50);
    if (editing::StepCell(TheSong(), uint32_t(stepping_), stepColumn_, stepDelta_, stepPart_)) {
      stepped_ = true;
      Reload();
    }
  });
}

int EventListPanel::RowHeight() const { return fontMetrics().height(); }
int EventListPanel::CharWidth() const { return std::max(1, fontMetrics().averageCharWidth()); }
// Filter buttons, then one heading row, then the one-pixel line under the headings.
int EventListPanel::RowsTop() const { return kFilterHeight + RowHeight() + 1; }
// Counts whole rows only. At a height of 217 with 16-pixel rows the rows start at 33, and 184 / 16
// gives 11; the half row left over is painted but not counted.
int EventListPanel::VisibleRows() const {
  return std::max(0, (height() - RowsTop()) / std::max(1, RowHeight()));
}
int EventListPanel::ColumnsWidth() const {
  int chars = 0;
  for (int c : kColumnChars) chars += c;
  return chars * CharWidth();
}

QRect EventListPanel::FilterButton(int kind) const {
  return QRect(kFilterPlaces[kind][0], 0, kFilterPlaces[kind][1], kFilterHeight);
}

namespace {
// Adds up the widths of the columns before this one: column 3 starts after 2 + 12 + 3 = 17
// characters, at 119 pixels with 7-pixel characters.
int ColumnLeft(int column, int charWidth) {
  int chars = 0;
  for (int c = 0; c < column; ++c) chars += kColumnChars[c];
  return chars * charWidth;
}
}  // namespace

// Widget coordinates that depend on top_, so a result is out of date after any scroll. A row
// scrolled out of view gives a point outside the rows.
QPoint EventListPanel::CellCentre(int row, EventListColumn column) const {
  int c = int(column);
  int left = ColumnLeft(c, CharWidth());
  int width = kColumnChars[c] * CharWidth();
  return QPoint(left + width / 2, RowsTop() + (row - top_) * RowHeight() + RowHeight() / 2);
}

// Points right of the last column count as Margin, and characterInColumn is then left as the
// caller set it. The character matters for Position, where it decides which part of the position a
// click steps.
EventListColumn EventListPanel::ColumnAt(int x, int* characterInColumn) const {
  int cw = CharWidth();
  for (int c = 0; c < kColumnCount; ++c) {
    int left = ColumnLeft(c, cw);
    if (x >= left && x < left + kColumnChars[c] * cw) {
      if (characterInColumn) *characterInColumn = (x - left) / cw;
      return EventListColumn(c);
    }
  }
  return EventListColumn::Margin;
}

// The two value headings follow the kind of the current event, or of the top row when there is
// none. An empty list shows those of a note.
editing::ValueHeadings EventListPanel::Headings() const {
  int row = CurrentRow();
  if (row < 0) row = rows_.empty() ? -1 : std::min<int>(top_, int(rows_.size()) - 1);
  return editing::HeadingsFor(row < 0 ? EventKind::Note : rows_[size_t(row)].kind);
}

// To be called after each change to the pattern or the filter, because the old rows hold offsets
// from before it. Callers set current_ first: it is checked here against the new rows and becomes
// -1 if its event is not listed, be it deleted or filtered out.
void EventListPanel::Reload() {
  Song& song = TheSong();
  auto built = editing::BuildEventListRows(song, filter_);
  if (built.tooLarge) {
    // The last change made the pattern outgrow the list: it is taken back;
    // a pattern that never fitted cannot be edited here at all.
    if (song.undo.UndoExists(UndoKind::Event)) {
      ShowMessage(msg::kTooLargeToEdit, {}, MessageIcon::Warning);
      song.undo.Undo(song, UndoKind::Event, &selection_);
      // Otherwise Redo would bring back the very change that outgrew the list.
      song.undo.ClearRedo();
      built = editing::BuildEventListRows(song, filter_);
    } else {
      ShowMessage(msg::kPatternTooLarge, {}, MessageIcon::Warning);
      // Closed once the window is in place: the check also runs while it is made.
      if (auto* window = qobject_cast<ChildView*>(parentWidget()))
        QTimer::singleShot(0, window, [window] {
          if (window->SubWindow()) window->SubWindow()->close();
        });
    }
  }
  rows_ = std::move(built.rows);
  // A selection keeps only events that still exist; the current event is
  // dropped rather than left pointing at bytes that now hold another event.
  if (editing::RowOfOffset(rows_, current_) < 0) current_ = -1;
  // Needs the new rows_, since a shorter list may force top_ upwards.
  UpdateScrollBar();
  update();
  OpenPatternEdited(this);
}

// Brings top_ back into range and the bar into line with it. With 50 rows and 11 visible the last
// top row is 39; if the list shrinks to 20 rows, top_ is pulled back to 9.
void EventListPanel::UpdateScrollBar() {
  int visible = VisibleRows();
  int maxTop = std::max(0, int(rows_.size()) - visible);
  top_ = std::clamp(top_, 0, maxTop);
  // Without this, setRange and setValue could emit valueChanged and call SetTop again in the
  // middle of the update.
  QSignalBlocker block(bar_);
  bar_->setRange(0, maxTop);
  bar_->setPageStep(std::max(1, visible));
  bar_->setValue(top_);
}

void EventListPanel::ScrollBy(int rows) { SetTop(std::max(0, top_ + rows)); }

// Takes any value, negative or past the end, because UpdateScrollBar clamps it.
void EventListPanel::SetTop(int top) {
  top_ = top;
  UpdateScrollBar();
  update();
}

// Makes one row both the selection and the current event, scrolling no further than needed to show
// it. With top_ 0 and 11 rows visible, row 15 sets top_ to 5, which makes it the last whole row.
// Rows outside the list are ignored.
void EventListPanel::SelectOnly(int row) {
  if (row < 0 || row >= int(rows_.size())) return;
  selection_ = {rows_[size_t(row)].offset};
  current_ = rows_[size_t(row)].offset;
  if (row < top_) SetTop(row);
  if (row >= top_ + VisibleRows()) SetTop(row - VisibleRows() + 1);
  update();
  OpenPatternEdited(this);
}

void EventListPanel::StoreFilter() {
  auto& shown = StoredOptions().typeShown;
  for (int k = 0; k < editing::kEventKindCount; ++k)
    shown[size_t(k)] = filter_.on[size_t(k)] ? 1 : 0;
}

void EventListPanel::Recall() {
  Song& song = TheSong();
  int16_t open = song.selection.openPattern;
  // Negative means that no pattern is open, so there is nothing to recall.
  if (open < 0) return;
  // The selection is kept in ascending offset order; the binary search in mousePressEvent depends
  // on it.
  std::sort(selection_.begin(), selection_.end());
  // The snapshot first, so the discarded edits can be had back with Undo.
  song.undo.TakeEventUndo(song, &selection_);
  // Reopened only if closing succeeded.
  if (ClosePatternEdit(song, open, false)) OpenPatternForEdit(song, open);
  // The offsets belonged to the discarded edit and mean nothing in the reopened pattern.
  selection_.clear();
  current_ = -1;
  Reload();
  RepaintAllWindows();
}

// Always yields an existing row, or -1 for an empty list, so a pointer far outside still gives a
// usable drag end.
int EventListPanel::RowAtY(int y) const {
  if (rows_.empty()) return -1;
  int row = top_ + (y - RowsTop()) / std::max(1, RowHeight());
  // Division rounds towards zero, so a y just above the rows would give top_ itself: with rows
  // from 33 and 16 pixels each, y 30 gives -3 / 16 = 0. The row above is therefore set explicitly.
  if (y < RowsTop()) row = top_ - 1;
  return std::clamp(row, 0, int(rows_.size()) - 1);
}

// Builds the selection anew from the anchor each time, so dragging back towards the anchor
// deselects the rows left behind. The anchor is a row number and holds only as long as the rows
// are not rebuilt.
void EventListPanel::ExtendDragSelection(int row) {
  if (dragAnchor_ < 0 || row < 0 || row >= int(rows_.size())) return;
  int from = std::min(dragAnchor_, row), to = std::max(dragAnchor_, row);
  // Rows run in pattern order, so their offsets come out sorted.
  selection_.clear();
  for (int r = from; r <= to; ++r) selection_.push_back(rows_[size_t(r)].offset);
  update();
  OpenPatternEdited(this);
}

void EventListPanel::mouseMoveEvent(QMouseEvent* event) {
  if (dragAnchor_ < 0 || !(event->buttons() & Qt::LeftButton)) return;
  dragY_ = event->position().toPoint().y();
  bool outside = dragY_ < RowsTop() || dragY_ >= RowsTop() + VisibleRows() * RowHeight();
  // Started only when not running yet; a restart on each move would keep pushing the next tick
  // away.
  if (outside && !dragScroll_->isActive()) dragScroll_->start(50);
  if (!outside) dragScroll_->stop();
  // Held to the rows in view, so that a pointer far outside does not jump there at once: beyond
  // the edge the timer sets the pace.
  int row = std::clamp(RowAtY(dragY_), top_, std::max(top_, top_ + VisibleRows() - 1));
  ExtendDragSelection(std::min(row, int(rows_.size()) - 1));
}

void EventListPanel::Insert(const editing::EventListChoice& choice) {
  int64_t at = editing::InsertListEvent(TheSong(), choice, SongPositionNow(), selection_);
  // A negative result leaves the current event as it was. It is set before Reload, which checks it
  // against the new rows.
  if (at >= 0) current_ = at;
  Reload();
  RepaintAllWindows();
}

// The filter goes along with the selection, and the offset handed back becomes the current event,
// subject to the check in Reload.
void EventListPanel::Delete() {
  current_ = editing::DeleteListEvents(TheSong(), filter_, selection_);
  Reload();
  RepaintAllWindows();
}

void EventListPanel::Clone() {
  int64_t at = editing::CloneListEvent(TheSong(), selection_);
  if (at >= 0) current_ = at;
  Reload();
  RepaintAllWindows();
}

bool EventListPanel::Copy(editing::Clipboard& clip) {
  return editing::CopyEvents(TheSong(), selection_, clip);
}

bool EventListPanel::Cut(editing::Clipboard& clip) {
  // On failure the selection, rows and current event stay untouched.
  if (!editing::CutEvents(TheSong(), selection_, clip)) return false;
  current_ = -1;
  Reload();
  RepaintAllWindows();
  return true;
}

bool EventListPanel::Paste(const editing::Clipboard& clip) {
  // The selection is handed over to be changed, and its first event then becomes the current one.
  if (!editing::PasteEvents(TheSong(), clip, SongPositionNow(), &selection_)) return false;
  current_ = selection_.empty() ? -1 : int64_t(selection_.front());
  Reload();
  RepaintAllWindows();
  return true;
}

// Takes the listed rows only, so kinds switched off in the filter stay unselected. Rows run in
// pattern order, which leaves the offsets sorted.
void EventListPanel::SelectAll() {
  selection_.clear();
  for (const auto& row : rows_) selection_.push_back(row.offset);
  update();
  OpenPatternEdited(this);
}

void EventListPanel::FollowSongPosition(int32_t songPosition) {
  int row = editing::RowAtSongPosition(TheSong(), rows_, songPosition);
  // No row belongs to this song position, so the list stays where it is.
  if (row < 0) return;
  int top = editing::FollowTopRow(top_, VisibleRows(), row, int(rows_.size()));
  if (top != top_) SetTop(top);
}

void EventListPanel::resizeEvent(QResizeEvent*) {
  int w = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  // The bar stands at the right edge, which is the columns' end unless the
  // header is the wider.
  bar_->setGeometry(std::max(0, width() - w), RowsTop(), w, std::max(0, height() - RowsTop()));
  // The number of visible rows has changed, and with it the last possible top row.
  UpdateScrollBar();
}

void EventListPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  int cw = CharWidth();
  int rh = RowHeight();
  // Filter buttons: pressed while their kind is listed.
  for (int k = 0; k < editing::kEventKindCount; ++k) {
    QRect r = FilterButton(k);
    bool on = filter_.on[size_t(k)];
    p.fillRect(r, QColor(192, 192, 192));
    p.setPen(Qt::black);
    p.drawRect(r.adjusted(0, 0, -1, -1));
    // Light and dark edges swap with the state, and the text moves by one pixel, so that a button
    // looks pushed in while its kind is listed.
    p.setPen(on ? QColor(128, 128, 128) : Qt::white);
    p.drawLine(r.left() + 1, r.top() + 1, r.right() - 1, r.top() + 1);
    p.drawLine(r.left() + 1, r.top() + 1, r.left() + 1, r.bottom() - 1);
    p.setPen(on ? Qt::black : QColor(128, 128, 128));
    p.drawText(r.translated(on ? 1 : 0, on ? 1 : 0), Qt::AlignCenter, kFilterNames[k]);
  }
  // Headings, centred in their cells.
  editing::ValueHeadings h = Headings();
  const char* headings[] = {"", "Position", "Ch", "Event", h.first, h.second, "   Length   "};
  p.setPen(Qt::black);
  for (int c = 1; c < kColumnCount; ++c) {
    QRect cell(ColumnLeft(c, cw), kFilterHeight, kColumnChars[c] * cw, rh);
    p.drawText(cell, Qt::AlignCenter, QString::fromLatin1(headings[c]).trimmed());
  }
  p.drawLine(0, RowsTop() - 1, ColumnsWidth(), RowsTop() - 1);
  // Rows.
  int visible = VisibleRows();
  // One row more than VisibleRows, to fill the partly visible strip at the bottom.
  for (int i = 0; i < visible + 1 && top_ + i < int(rows_.size()); ++i) {
    const editing::EventListRow& row = rows_[size_t(top_ + i)];
    int y = RowsTop() + i * rh;
    QRect line(0, y, ColumnsWidth(), rh);
    bool selected = editing::IsSelected(selection_, row.offset);
    QColor ink = Colour(row.colour);
    // A selected row swaps its colours: the kind's colour fills the line and the text turns white.
    if (selected) {
      p.fillRect(line, ink);
      ink = Qt::white;
    }
    // A grey line marks the first row of a new bar, for example between a row of bar 3 and one of
    // bar 4. The topmost row has no neighbour above it on screen and gets none.
    if (i > 0 && row.bar > rows_[size_t(top_ + i - 1)].bar) {
      p.setPen(QColor(128, 128, 128));
      p.drawLine(0, y, ColumnsWidth(), y);
    }
    p.setPen(ink);
    auto cell = [&](int c) { return QRect(ColumnLeft(c, cw), y, kColumnChars[c] * cw, rh); };
    p.drawText(cell(1), Qt::AlignRight | Qt::AlignVCenter, QString::fromStdString(row.position));
    p.drawText(cell(2), Qt::AlignRight | Qt::AlignVCenter, QString::fromStdString(row.channel));
    p.drawText(cell(3).adjusted(2 + cw, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
               QString::fromStdString(row.name));
    p.drawText(cell(4), Qt::AlignRight | Qt::AlignVCenter, QString::fromStdString(row.first));
    p.drawText(cell(5), Qt::AlignRight | Qt::AlignVCenter, QString::fromStdString(row.second));
    p.drawText(cell(6).adjusted(0, 0, -cw, 0), Qt::AlignRight | Qt::AlignVCenter,
               QString::fromStdString(row.length));
  }
}

// What a click does depends on where it lands: a filter button switches its kind, the Event column
// selects, the margin with Ctrl moves the song position, and any other column steps the value in
// the cell.
void EventListPanel::mousePressEvent(QMouseEvent* event) {
  setFocus();
  QPoint at = event->position().toPoint();
  if (at.y() < kFilterHeight) {
    for (int k = 0; k < editing::kEventKindCount; ++k)
      if (FilterButton(k).contains(at)) {
        // Comes before the filter changes and takes the selection along, so that its offsets can
        // follow events that are moved.
        SortPatternEvents(TheSong(), TheSong().selection.openPattern, &selection_);
        filter_.on[size_t(k)] = !filter_.on[size_t(k)];
        StoreFilter();
        Reload();
      }
    return;
  }
  if (at.y() < RowsTop()) return;
  int row = top_ + (at.y() - RowsTop()) / RowHeight();
  if (row >= int(rows_.size())) return;
  int character = 0;
  EventListColumn column = ColumnAt(at.x(), &character);
  bool shift = event->modifiers() & Qt::ShiftModifier;
  uint32_t offset = rows_[size_t(row)].offset;
  if (column == EventListColumn::Event) {
    if (event->button() != Qt::LeftButton) return;
    if (shift) {
      // Shift adds or removes one event. Inserting at the place found keeps the order: 24 added to
      // 10 and 40 gives 10, 24, 40.
      auto it = std::lower_bound(selection_.begin(), selection_.end(), offset);
      if (it != selection_.end() && *it == offset)
        selection_.erase(it);
      else
        selection_.insert(it, offset);
      current_ = offset;
      update();
      OpenPatternEdited(this);
    } else {
      // A click on an event already selected keeps a multiple selection; only a drag from there
      // replaces it.
      if (!editing::IsSelected(selection_, offset)) SelectOnly(row);
      current_ = offset;
      dragAnchor_ = row;
      dragY_ = at.y();
      update();
    }
    return;
  }
  if (column == EventListColumn::Margin) {
    if ((event->modifiers() & Qt::ControlModifier) && TheTransport())
      engine::Locate(*TheTransport(), rows_[size_t(row)].songTime);
    return;
  }
  // Cells that cannot be stepped end the click here, before a step is begun.
  if (!editing::CellSteps(TheSong(), offset, column)) return;
  // A value step: left lowers, right raises, Shift by ten.
  int delta = (event->button() == Qt::RightButton ? 1 : -1) * (shift ? 10 : 1);
  // Begun once per hold: a second button pressed before the release joins the step in progress.
  if (stepping_ < 0) editing::BeginCellStep(TheSong(), selection_);
  stepping_ = offset;
  // Accumulates, so one successful step is enough for the release to finish the edit, even if a
  // later one changes nothing.
  stepped_ |=
      editing::StepCell(TheSong(), offset, column, delta, editing::PositionPartAt(character));
  Reload();
}

void EventListPanel::mouseDoubleClickEvent(QMouseEvent* event) {
  QPoint at = event->position().toPoint();
  if (at.y() < RowsTop() || event->button() != Qt::LeftButton) return;
  int row = top_ + (at.y() - RowsTop()) / RowHeight();
  if (row >= int(rows_.size()) || ColumnAt(at.x(), nullptr) != EventListColumn::Event) return;
  // Other kinds are edited through their cells.
  if (rows_[size_t(row)].kind != EventKind::Sysex) return;
  // System exclusive bytes are edited only as a whole, in their own editor.
  Song& song = TheSong();
  std::unique_ptr<QDialog> dialog(
      MakeSysexDialog(song, song.edit.buffer.get() + rows_[size_t(row)].offset, this));
  if (!dialog) return;
  // Selected before the snapshot, so that the undo step is taken with this event as the selection.
  selection_ = {rows_[size_t(row)].offset};
  current_ = rows_[size_t(row)].offset;
  // The editor replaces the bytes itself, so the snapshot comes first; a
  // cancelled edit gives it back at once and leaves no undo step.
  song.undo.TakeEventUndo(song, &selection_);
  if (dialog->exec() != QDialog::Accepted) {
    song.undo.Undo(song, UndoKind::Event, &selection_);
    song.undo.ClearRedo();
    return;
  }
  Reload();
  RepaintAllWindows();
}

// Ends a drag or a value step, whichever was running. The current event follows the stepped one to
// the offset returned by EndCellStep, and stepping_ is cleared before Reload.
void EventListPanel::mouseReleaseEvent(QMouseEvent*) {
  repeat_->stop();
  dragScroll_->stop();
  dragAnchor_ = -1;
  if (stepping_ < 0) return;
  if (stepped_) {
    int64_t now = editing::EndCellStep(TheSong(), uint32_t(stepping_), selection_);
    if (current_ == stepping_) current_ = now;
    RepaintAllWindows();
  }
  stepping_ = -1;
  stepped_ = false;
  Reload();
}

void EventListPanel::keyPressEvent(QKeyEvent* event) {
  // Up and Down move from a single selected event; with none or several selected they do nothing.
  int row = selection_.size() == 1 ? editing::RowOfOffset(rows_, selection_[0]) : -1;
  switch (event->key()) {
    case Qt::Key_Up:
      if (row > 0) SelectOnly(row - 1);
      return;
    case Qt::Key_Down:
      if (row >= 0 && row + 1 < int(rows_.size())) SelectOnly(row + 1);
      return;
    case Qt::Key_PageDown:
      SetTop(top_ + std::max(1, VisibleRows()));
      return;
    case Qt::Key_PageUp:
      SetTop(std::max(0, top_ - std::max(1, VisibleRows())));
      return;
    // Goes through the window, which knows the chosen type and note length. Auto-repeat is
    // ignored, so holding the key inserts one event.
    case Qt::Key_Insert:
      if (!event->isAutoRepeat())
        if (auto* w = qobject_cast<EventListWindow*>(parentWidget())) w->Command(kCmdEventInsert);
      return;
    case Qt::Key_Delete:
      Delete();
      return;
    default:
      QWidget::keyPressEvent(event);
  }
}

void EventListPanel::wheelEvent(QWheelEvent* event) {
  // A usual wheel notch of 120 scrolls three rows. Turning the wheel up gives a positive value and
  // so a smaller top row.
  int steps = event->angleDelta().y() / 40;
  SetTop(std::max(0, top_ - steps));
}

}  // namespace tessera

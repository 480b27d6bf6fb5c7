/*
 * Shows and edits the song's tempo, time signature and key entries against a bar ruler.
 * ConductorWindow supplies the header controls, the horizontal scroll bar and the stored view
 * bytes, while its child ConductorPanel draws the lanes and handles mouse, keys and clipboard. The
 * panel keeps only view and gesture state and reads the entries from the song whenever it paints
 * or tests a hit. A press chooses the gesture, and field steps, bands and drags are finished on
 * release. Successful edits go through Changed(), which brings the engine, the scroll bar, the
 * other windows and the menus up to date.
 */
#include "views/conductor_window.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "editing/conductor_edit.h"
#include "editing/track_gestures.h"
#include "engine/play_state.h"
#include "engine/scheduler.h"
#include "engine/song_position.h"
#include "engine/transport.h"
#include "frame/display_size.h"
#include "frame/drawing_objects.h"
#include "frame/engine_link.h"
#include "frame/frame_services.h"
#include "frame/resources.h"
#include "frame/shell_state.h"
#include "frame/tool_palette.h"
#include "model/conductor.h"
#include "model/play_change.h"
#include "model/song.h"

namespace tessera {
namespace {

using editing::TempoFromHeight;

// Clear() walks this order and takes KeySig as the end of the search, so KeySig has to stay last.
const ConductorListId kLaneOrder[] = {ConductorListId::Tempo, ConductorListId::TimeSig,
                                      ConductorListId::KeySig};

void ClearOtherLanes(Song& song, ConductorListId keep) {
  for (ConductorListId lane : kLaneOrder) {
    if (lane == keep) continue;
    ConductorList& list = song.conductor.List(lane);
    // The selected flags and the list of selected indices describe the same selection, so the
    // indices are rebuilt whenever the flags are written directly.
    std::fill(list.selected.begin(), list.selected.end(), uint8_t(0));
    RebuildSelectedIndices(list);
  }
}

}  // namespace

namespace {

// The snap list's items, as the track window's Pattern Snap.
const char* const kSnapNames[] = {"Off", " 16", "  8", "  4", "Bar"};
// The header row above the information fields, in pixels at display size 100.
constexpr int kPanelTop = 16;

ControlRecord HeaderControl(int16_t kind, int x, int y, int width, int height) {
  ControlRecord c;
  c.kind = kind;
  c.x = int16_t(x);
  c.y = int16_t(y);
  c.width = int16_t(width);
  c.height = int16_t(height);
  return c;
}

// The window's view bytes in the layout: conductorZoom is the ruler's zoom
// (1..32), conductorOption the snap choice (0..4).
int StoredZoom() { return std::clamp<int>(TheWindowLayout().conductorZoom, 1, kMaxTrackZoom); }
// Both stored bytes are clamped on reading, so a layout holding other values still gives a usable
// zoom and snap choice.
int StoredSnap() { return std::clamp<int>(TheWindowLayout().conductorOption, 0, 4); }

}  // namespace

void RegisterConductorWindow() {
  WindowDescriptor& d = Descriptor(kConductorWindow);
  d.layoutInPixels = true;
  // Emptied first, so registering again does not add the header controls twice.
  d.controls.clear();
  const int16_t kinds[] = {kControlHorizButton,  kControlVertButton,   kControlLeftButton,
                           kControlRightButton,  kControlTopButton,    kControlBottomButton,
                           kControlZoomInButton, kControlZoomOutButton};
  // The buttons are 20 wide but stand 19 apart, so neighbours share a one-pixel border; the first
  // starts at -1 and the last ends where the Close button begins, at 151.
  const int xs[] = {-1, 18, 37, 56, 75, 94, 113, 132};
  for (int i = 0; i < 8; ++i) d.controls.push_back(HeaderControl(kinds[i], xs[i], -1, 20, 18));
  ControlRecord snap = HeaderControl(kControlText, 198, 0, 28, 16);
  snap.text = "Snap";
  snap.style = kAlignVCentre;
  d.controls.push_back(snap);
  // OpenWindow refuses the conductor type until this factory is registered.
  RegisterViewFactory(kConductorWindow, [] { return new ConductorWindow; });
}

ConductorWindow::ConductorWindow() : ChildView(kConductorWindow) {
  // The panel is made first because the snap list below takes its starting item from it.
  panel_ = new ConductorPanel(this);
  panel_->SetZoom(StoredZoom());
  panel_->SetSnap(StoredSnap());
  close_ = new QPushButton("Close", this);
  close_->setObjectName(QString::number(kCmdConductorClose));
  // Neither the button nor the list takes the keyboard focus, which leaves the arrow keys to the
  // panel.
  close_->setFocusPolicy(Qt::NoFocus);
  close_->setFont(FontOf(0));
  connect(close_, &QPushButton::clicked, this, [this] { Command(kCmdConductorClose); });
  snap_ = new QComboBox(this);
  snap_->setObjectName(QString::number(kCmdConductorSnap));
  snap_->setFocusPolicy(Qt::NoFocus);
  snap_->setFont(FontOf(0));
  for (const char* name : kSnapNames) snap_->addItem(name);
  snap_->setMaxVisibleItems(7);
  snap_->setCurrentIndex(panel_->Snap());
  // The activated signal comes only from a choice by the user, so setting the index in code does
  // not run the command.
  connect(snap_, &QComboBox::activated, this, [this] { Command(kCmdConductorSnap); });
}

void ConductorWindow::Command(int number) {
  switch (number) {
    case kCmdConductorClose:
      CloseWindow();
      return;
    case kCmdConductorSnap:
      // An index of -1, when the list has no current item, becomes 0, which is Off. The choice is
      // also written to the layout so the next window opens with it.
      panel_->SetSnap(std::clamp(snap_->currentIndex(), 0, 4));
      TheWindowLayout().conductorOption = uint8_t(panel_->Snap());
      panel_->setFocus();
      return;
    default:
      ChildView::Command(number);
  }
}

// Finds a button by its kind among the controls as they were laid out. A kind that is not there
// gives an empty rectangle, which contains no point, so the hit tests in mousePressEvent simply
// fail.
QRect ConductorWindow::HeaderButton(int kind) const {
  for (const ControlRecord& c : OwnDescriptor().laidOut)
    if (c.kind == kind) return QRect(c.x, c.y, c.bitmapWidth, c.bitmapHeight);
  return {};
}

void ConductorWindow::ZoomBy(int step) {
  int zoom = std::clamp(panel_->Zoom() + step, 1, kMaxTrackZoom);
  // At either end of the zoom range the step changes nothing, and the layout byte and scroll bar
  // are left alone.
  if (zoom == panel_->Zoom()) return;
  panel_->SetZoom(zoom);
  TheWindowLayout().conductorZoom = uint8_t(zoom);
  UpdateHorizontalBar();
}

void ConductorWindow::mousePressEvent(QMouseEvent* event) {
  QPoint at = event->position().toPoint();
  if (event->button() == Qt::LeftButton) {
    // The header buttons are control records and not child widgets, so their hits are tested here;
    // other presses go on to ChildView.
    if (HeaderButton(kControlZoomInButton).contains(at)) return ZoomBy(+1);
    if (HeaderButton(kControlZoomOutButton).contains(at)) return ZoomBy(-1);
    if (HeaderButton(kControlLeftButton).contains(at)) return Scroll(Qt::Horizontal, kScrollLineUp);
    if (HeaderButton(kControlRightButton).contains(at))
      return Scroll(Qt::Horizontal, kScrollLineDown);
  }
  ChildView::mousePressEvent(event);
}

// Brings the scroll bar and the panel into step after a change of zoom, size or song length. The
// position is read back from the scroll state once the range is set, so the panel shows the bar
// that the scroll bar stands on. The client area is asked for after that, and the panel is moved
// only if its place really differs.
void ConductorWindow::UpdateHorizontalBar() {
  HorizontalRange range = panel_->Range();
  SetScrollBar(Qt::Horizontal, range.visible, range.total);
  panel_->SetFirstBar(ScrollState(Qt::Horizontal).position);
  QRect area = ClientArea();
  int top = ScaledPixels(kPanelTop);
  QRect place(area.left(), area.top() + top, area.width(), std::max(0, area.height() - top));
  if (panel_->geometry() != place) panel_->setGeometry(place);
}

void ConductorWindow::Scrolled(Qt::Orientation bar, const ScrollResult& result) {
  ChildView::Scrolled(bar, result);
  if (bar == Qt::Horizontal) panel_->SetFirstBar(ScrollState(Qt::Horizontal).position);
}

// Adds up the window frame, the scroll bar, three text rows and a fixed scaled part. With rows of
// 16, a frame of 30 and a scroll bar of 16 at display size 100 that is 32 + 30 + 16 + 16 + 117 =
// 211. Without an MDI child the frame counts as 0.
int ConductorWindow::LeastOuterHeight() const {
  QMdiSubWindow* sub = SubWindow();
  int frame = sub ? std::max(0, sub->height() - height()) : 0;
  int row = panel_->fontMetrics().height();
  int thumb = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  return 2 * row + frame + thumb + row + ScaledPixels(117);
}

void ConductorWindow::showEvent(QShowEvent* event) {
  ChildView::showEvent(event);
  // The frame's height is known once the window stands in its MDI child.
  QTimer::singleShot(0, this, [this] {
    QMdiSubWindow* sub = SubWindow();
    if (!sub) return;
    sub->setMinimumHeight(LeastOuterHeight());
    if (sub->height() < LeastOuterHeight()) sub->resize(sub->width(), LeastOuterHeight());
  });
}

void ConductorWindow::resizeEvent(QResizeEvent* event) {
  ChildView::resizeEvent(event);
  QRect area = ClientArea();
  close_->setGeometry(area.left() + ScaledPixels(151), area.top(), ScaledPixels(42),
                      ScaledPixels(18));
  snap_->setGeometry(area.left() + ScaledPixels(228), area.top(), ScaledPixels(56),
                     ScaledPixels(16));
  int top = ScaledPixels(kPanelTop);
  // The panel needs its new width before UpdateHorizontalBar runs, because the visible range is
  // computed from that width.
  panel_->setGeometry(area.left(), area.top() + top, area.width(),
                      std::max(0, area.height() - top));
  UpdateHorizontalBar();
}

ConductorPanel::ConductorPanel(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::StrongFocus);
  setFont(FontOf(0));
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, Qt::white);
  setPalette(p);
}

void ConductorPanel::SetZoom(int zoom) {
  zoom_ = std::clamp(zoom, 1, 32);
  update();
}

// The column left of the lanes, four average characters wide, holds the tempo scale's numbers;
// tick positions are counted from its right edge.
int ConductorPanel::Margin() const { return 4 * fontMetrics().averageCharWidth(); }
namespace {
// Headings behind the fields, x and width in pixels; the fields' widths in characters.
constexpr int kHeadingPlaces[][2] = {{0, 119}, {120, 79}, {200, 99}, {300, 54}};
// Only an upper limit: Field() narrows a box when the heading's name leaves less room.
constexpr int kFieldChars[] = {12, 5, 7, 3};
const char* const kFieldNames[] = {"Position", "Tempo", "TimeSig", "Key"};
}  // namespace

// Each heading leaves one pixel before the next, where paintEvent draws the divider: at display
// size 100 the first covers 0 to 118 and the line stands at 119.
QRect ConductorPanel::Heading(int field) const {
  return QRect(ScaledPixels(kHeadingPlaces[field][0]), ScaledPixels(1),
               ScaledPixels(kHeadingPlaces[field][1]), ScaledPixels(19));
}

QRect ConductorPanel::Field(int field) const {
  // Each field stands right of its heading's name, inside the heading.
  QRect heading = Heading(field);
  // The Tempo heading spans 120 to 198 at display size 100. With a name 40 pixels wide the box
  // starts at 166; five characters of 6 pixels ask for 34, but only 30 remain before the margin,
  // so it is 30 wide.
  int left = heading.left() + fontMetrics().horizontalAdvance(kFieldNames[field]) + 6;
  int width = std::min(kFieldChars[field] * fontMetrics().averageCharWidth() + 4,
                       heading.right() - 2 - left);
  int height = std::min(fontMetrics().height() + 2, heading.height() - 4);
  return QRect(left, heading.top() + (heading.height() - height) / 2, width, height);
}

QString ConductorPanel::FieldText(int field) const {
  const Song& song = TheSong();
  ConductorListId lane;
  int index = -1;
  // The fields describe one selected entry; when FieldLane finds none they are all empty.
  if (!editing::FieldLane(song, lane, index)) return {};
  const ConductorList& list = song.conductor.List(lane);
  int value = list.values[size_t(index)];
  char text[32] = "";
  switch (field) {
    case 0: {
      BarBeatTick at = TicksToBarBeatTick(song, list.times[size_t(index)]);
      // Bar 5, beat 2, tick 0 is written as four spaces and then 5:02:000. The fixed columns
      // matter, because PressField works out from the character clicked which part to step.
      std::snprintf(text, sizeof text, "%5d:%02d:%03d", at.bar, at.beat, at.tick);
      break;
    }
    case 1:
      // Only the value field of the entry's own kind is filled, and the other two stay empty.
      if (lane == ConductorListId::Tempo) std::snprintf(text, sizeof text, "  %3d", value);
      break;
    case 2:
      if (lane == ConductorListId::TimeSig) {
        TimeSignature sig = TimeSigTable(value);
        std::snprintf(text, sizeof text, "  %2d / %2d", sig.numerator, sig.denominator);
      }
      break;
    case 3:
      if (lane == ConductorListId::KeySig) std::snprintf(text, sizeof text, "  %s", KeyName(value));
      break;
  }
  return QString::fromLatin1(text);
}

// Ruler, time signature strip and key strip are three rows of one font height, with the tempo
// graph below them. With a font height of 16 at display size 100 the tops are 20, 36, 52 and 69.
// Widths and the graph's height are kept at 1 or more in a very small window.
QRect ConductorPanel::Ruler() const {
  return QRect(Margin(), ScaledPixels(20), std::max(1, width() - Margin()), fontMetrics().height());
}
QRect ConductorPanel::TimeSigStrip() const { return Ruler().translated(0, Ruler().height()); }
QRect ConductorPanel::KeyStrip() const { return TimeSigStrip().translated(0, Ruler().height()); }
QRect ConductorPanel::TempoBox() const {
  int top = Ruler().top() + 3 * fontMetrics().height() + 1;
  return QRect(Margin(), top, std::max(1, width() - Margin()), std::max(1, height() - top));
}

// Made afresh on each call, so a change of font, zoom or song is picked up without any cached
// scale to refresh.
TrackScale ConductorPanel::Scale() const {
  return MakeTrackScale(TheSong(), fontMetrics().averageCharWidth(), zoom_);
}

void ConductorPanel::SetFirstBar(int bar) {
  if (bar == firstBar_) return;
  firstBar_ = std::max(0, bar);
  update();
}

HorizontalRange ConductorPanel::Range() const {
  engine::Engine* e = TheEngine();
  // Without an engine the song position counts as 0.
  int32_t position = e ? engine::ReadPosition(*e).songPosition : 0;
  return TrackHorizontalRange(TheSong(), Scale(), firstBar_, std::max(1, width() - Margin()),
                              position);
}

int ConductorPanel::XOfTick(int32_t tick) const {
  TrackScale scale = Scale();
  // The distance from the first visible bar is taken in 64 bits, and the result is limited to
  // 30000 pixels either way so that distant entries still give coordinates fit for drawing.
  // Entries beyond that limit share one x.
  int64_t from = int64_t(tick) - ViewStartTick(TheSong(), firstBar_);
  int64_t x = editing::ConductorTickToPixel(from, scale.wholeNote, scale.timebase);
  return int(std::clamp<int64_t>(Margin() + x, -30000, 30000));
}

// The reverse of XOfTick to the nearest pixel step. A point in the margin counts as the left edge
// of the lanes, and the tick is kept from 0 to just before kConductorEnd.
int32_t ConductorPanel::TickOfX(int x) const {
  TrackScale scale = Scale();
  int64_t t =
      editing::ConductorPixelToTick(std::max(0, x - Margin()), scale.wholeNote, scale.timebase) +
      ViewStartTick(TheSong(), firstBar_);
  return int32_t(std::clamp<int64_t>(t, 0, kConductorEnd - 1));
}

int32_t ConductorPanel::SnappedTick(int x) const {
  return editing::SnapPatternTick(TheSong(), TickOfX(x), snap_);
}

QRect ConductorPanel::Marker(ConductorListId lane, int index) const {
  const ConductorList& list = TheSong().conductor.List(lane);
  int x = XOfTick(list.times[size_t(index)]);
  if (lane == ConductorListId::Tempo) {
    QRect box = TempoBox();
    int y = editing::HeightOfTempo(list.values[size_t(index)], box.top(), box.height());
    // The rectangle is centred on the point, so it can reach into the margin when a tempo stands
    // at the left edge.
    return QRect(x - 6, y - 5, 12, 11);
  }
  QRect strip = lane == ConductorListId::TimeSig ? TimeSigStrip() : KeyStrip();
  // A signature or key is in force until the next entry, so its cell reaches that far, or to the
  // strip's end for the last one. At least 4 pixels remain to click on: entries at x 100 and 102
  // give a first cell from 100 to 103.
  const int next =
      index + 1 < ConductorCount(list) ? XOfTick(list.times[size_t(index + 1)]) : strip.right();
  return QRect(x, strip.top(), std::max(4, next - x), strip.height());
}

int ConductorPanel::HitEntry(ConductorListId lane, QPoint at) const {
  const ConductorList& list = TheSong().conductor.List(lane);
  // Where markers overlap, the earlier entry wins.
  for (int i = 0, n = ConductorCount(list); i < n; ++i)
    if (Marker(lane, i).contains(at)) return i;
  return -1;
}

// Must follow each successful edit. Keys do not affect playing, so the engine is left alone for
// them.
void ConductorPanel::Changed(ConductorListId lane) {
  Song& song = TheSong();
  engine::Engine* e = TheEngine();
  if (e && song.conductor.conductorOn && lane != ConductorListId::KeySig) {
    // The tempo and signature in force at the song position are taken up again.
    InterruptsOff off(song);
    engine::RefindConductor(*e);
    engine::ComputeBarBeatTick(e->pos, song, e->pos.songPosition);
  }
  update();
  // The song's length in bars may have changed with the signatures.
  if (auto* window = qobject_cast<ConductorWindow*>(parentWidget())) window->UpdateHorizontalBar();
  RepaintAllWindows();
  // Undo and Redo (and their keys) follow the change.
  RefreshMenuGreying();
}

bool ConductorPanel::Copy(editing::Clipboard& clip) {
  return editing::CopyConductorEntries(TheSong(), clip);
}

bool ConductorPanel::Clear() {
  Song& song = TheSong();
  ConductorListId lane;
  // Finds the first lane with a selection; -1 in the first index means that lane has none.
  // Reaching KeySig without one ends the command with nothing changed.
  for (ConductorListId l : kLaneOrder) {
    lane = l;
    if (song.conductor.List(l).selectedIndices[0] != -1) break;
    if (l == ConductorListId::KeySig) return false;
  }
  // Taken before the deletion, since afterwards the entries would no longer be there to save.
  song.undo.TakeConductorUndo(song, lane);
  if (!editing::DeleteConductorSelection(song, lane)) return false;
  Changed(lane);
  return true;
}

void ConductorPanel::SelectAll() {
  Song& song = TheSong();
  // Selects tempo entries only; the other lanes are cleared because a selection is kept to one
  // lane at a time.
  editing::ClearConductorSelections(song);
  int count = ConductorCount(song.conductor.List(ConductorListId::Tempo));
  for (int i = 0; i < count; ++i)
    editing::SelectConductorEntry(song, ConductorListId::Tempo, i, true);
  update();
}

// Clear() runs only if the copy succeeded, so entries are not deleted without being on the
// clipboard.
bool ConductorPanel::Cut(editing::Clipboard& clip) { return Copy(clip) && Clear(); }

bool ConductorPanel::Paste(const editing::Clipboard& clip) {
  engine::Engine* e = TheEngine();
  // Entries are pasted at the song position, or at 0 without an engine.
  int32_t position = e ? engine::ReadPosition(*e).songPosition : 0;
  if (!editing::PasteConductorEntries(TheSong(), clip, position)) return false;
  Changed(clip.kind == editing::ClipKind::Tempo     ? ConductorListId::Tempo
          : clip.kind == editing::ClipKind::TimeSig ? ConductorListId::TimeSig
                                                    : ConductorListId::KeySig);
  return true;
}

void ConductorPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const Song& song = TheSong();
  // The information background, the headings and the one selected entry's fields.
  p.setPen(Qt::black);
  p.setBrush(QColor(192, 192, 192));
  p.drawRect(QRect(0, 0, width() - 1, ScaledPixels(21) - 1));
  p.setBrush(Qt::NoBrush);
  for (int f = 0; f < 4; ++f) {
    QRect heading = Heading(f);
    p.setPen(Qt::black);
    p.drawText(heading.adjusted(3, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, kFieldNames[f]);
    p.setPen(QColor(128, 128, 128));
    p.drawLine(heading.right() + 1, heading.top(), heading.right() + 1, heading.bottom());
    QRect box = Field(f);
    p.fillRect(box, QColor(192, 192, 192));
    p.setPen(QColor(128, 128, 128));
    p.drawLine(box.topLeft(), box.topRight());
    p.drawLine(box.topLeft(), box.bottomLeft());
    p.setPen(Qt::white);
    p.drawLine(box.bottomLeft(), box.bottomRight());
    p.drawLine(box.topRight(), box.bottomRight());
    p.setPen(Qt::black);
    p.drawText(box.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, FieldText(f));
  }
  // Ruler: the track window's bar marks from the first bar shown.
  QRect ruler = Ruler();
  p.setPen(Qt::black);
  p.drawLine(ruler.bottomLeft(), ruler.bottomRight());
  {
    std::vector<RulerMark> marks;
    // firstBar_ counts from 0 while the ruler marks count from 1, hence the added one.
    BarRulerMarks(song, Scale(), firstBar_ + 1, ruler.left(), ruler.width(),
                  fontMetrics().averageCharWidth(), marks);
    for (const RulerMark& mark : marks) {
      p.drawLine(mark.x, mark.full ? ruler.top() + 2 : ruler.bottom() - 3, mark.x, ruler.bottom());
      if (mark.full)
        p.drawText(QRect(mark.x + 2, ruler.top(), 6 * fontMetrics().averageCharWidth(),
                         ruler.height() - 1),
                   Qt::AlignLeft | Qt::AlignVCenter, QString::number(mark.bar));
    }
  }
  // Strips of time signatures and keys.
  for (ConductorListId lane : {ConductorListId::TimeSig, ConductorListId::KeySig}) {
    const ConductorList& list = song.conductor.List(lane);
    QRect strip = lane == ConductorListId::TimeSig ? TimeSigStrip() : KeyStrip();
    p.setPen(Qt::black);
    p.drawLine(strip.bottomLeft(), strip.bottomRight());
    for (int i = 0, n = ConductorCount(list); i < n; ++i) {
      QRect marker = Marker(lane, i);
      // Cells that start beyond the right edge are not drawn (an empty
      // intersection would put them at the left).
      if (marker.left() > strip.right()) break;
      // A cell that began before the visible part is cut to the strip, so its text is drawn at the
      // left edge and the signature or key in force there stays readable.
      QRect cell = marker.intersected(strip);
      if (cell.isEmpty()) continue;
      QString text = lane == ConductorListId::TimeSig
                         ? QString::fromStdString(TimeSigText(list.values[size_t(i)]))
                         : QString::fromLatin1(KeyName(list.values[size_t(i)]));
      bool selected = list.selected[size_t(i)];
      if (selected) p.fillRect(cell, Qt::black);
      p.setPen(selected ? Qt::white : Qt::black);
      p.drawText(cell.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
      p.setPen(Qt::black);
      p.drawLine(cell.left(), strip.top(), cell.left(), strip.bottom());
    }
  }
  // Tempo graph: the scale, then a step line through the entries.
  QRect box = TempoBox();
  p.fillRect(box, QColor(192, 192, 192));
  p.setPen(Qt::black);
  p.drawLine(box.topLeft(), box.bottomLeft());
  p.drawLine(box.bottomLeft(), box.bottomRight());
  for (int tempo : {40, 80, 120, 160, 200}) {
    int y = editing::HeightOfTempo(tempo, box.top(), box.height());
    p.setPen(QColor(128, 128, 128));
    // Grey with white directly below makes each scale line look engraved.
    p.drawLine(box.left(), y, box.right(), y);
    p.setPen(Qt::white);
    p.drawLine(box.left(), y + 1, box.right(), y + 1);
    p.setPen(Qt::black);
    p.drawText(QRect(0, y - 8, Margin() - 2, 16), Qt::AlignRight | Qt::AlignVCenter,
               QString::number(tempo));
  }
  // The top of the scale is the highest tempo; its number hangs from the box top.
  p.drawText(QRect(0, box.top(), Margin() - 2, fontMetrics().height()),
             Qt::AlignRight | Qt::AlignTop, QString::number(editing::kMaxTempo));
  const ConductorList& tempo = song.conductor.tempo;
  int count = ConductorCount(tempo);
  QPoint previous;
  // Runs one step past the last entry to carry the final tempo on to the right edge. With no
  // entries the only pass is that end step, which draws no line because i is 0.
  for (int i = 0; i <= count; ++i) {
    bool end = i == count;
    int x = end ? box.right() : XOfTick(tempo.times[size_t(i)]);
    int y = end ? previous.y()
                : editing::HeightOfTempo(tempo.values[size_t(i)], box.top(), box.height());
    if (i > 0) {
      p.setPen(QPen(Qt::black, 2));
      // A tempo holds until the next entry, so the line runs level first and then jumps. With 120
      // at x 50 and 90 at x 200, a thick line at the height of 120 goes from 50 to 200, and a thin
      // one drops to 90.
      p.drawLine(previous.x(), previous.y(), x, previous.y());
      p.setPen(QPen(Qt::black, 1));
      p.drawLine(x, previous.y(), x, y);
    }
    if (!end) {
      QRect marker(x - 5, y - 5, 11, 11);
      const QPixmap& point = NamedBitmap("CONDPOINT");
      if (tempo.selected[size_t(i)])
        p.fillRect(marker, Qt::black);
      else if (!point.isNull())
        p.drawPixmap(marker, point);
      else
        p.drawRect(marker.adjusted(0, 0, -1, -1));
    }
    previous = QPoint(x, y);
  }
  if (banding_) {
    p.setPen(QPen(Qt::black, 1, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRect(pressAt_, bandEnd_).normalized());
  }
}

void ConductorPanel::mousePressEvent(QMouseEvent* event) {
  banding_ = false;
  QPoint at = event->position().toPoint();
  Song& song = TheSong();
  // The fields come before the right-button test, because a right click in a field raises its
  // value and must not open the tool palette.
  if (PressField(event)) return;
  if (event->button() == Qt::RightButton) {
    if (ToolPalette* palette = ToolPalette::Open(this, kConductorWindow, at, tool_))
      connect(palette, &ToolPalette::released, this, [this](int tool) {
        // A negative number means no tool was chosen, so the present one stays.
        if (tool >= 0) tool_ = tool;
      });
    return;
  }
  if (event->button() != Qt::LeftButton) return;
  if (Ruler().contains(at)) {
    // Control and a click in the ruler moves the song position; a plain click there is ignored and
    // does not reach the lanes.
    if ((event->modifiers() & Qt::ControlModifier) && TheTransport())
      engine::Locate(*TheTransport(), TickOfX(at.x()));
    return;
  }
  ConductorListId lane;
  // Lanes by height: a marker may reach into the margin, and the graph's
  // bottom edge line counts as the lane (it stands for tempo 8).
  auto within = [&](const QRect& r, int extra) {
    return at.y() >= r.top() && at.y() <= r.bottom() + extra;
  };
  if (within(TempoBox(), 1))
    lane = ConductorListId::Tempo;
  else if (within(TimeSigStrip(), 0))
    lane = ConductorListId::TimeSig;
  else if (within(KeyStrip(), 0))
    lane = ConductorListId::KeySig;
  else
    return;
  bool signatureLane = lane != ConductorListId::Tempo;
  // The cells of a signature lane cover the time up to the next entry, so the pencil ignores hits
  // there; otherwise nothing could be inserted inside a long cell. On the tempo graph a hit on an
  // existing point counts, and the pencil then does nothing.
  int hit = tool_ == kConductorPencil && signatureLane ? -1 : HitEntry(lane, at);
  int32_t time = SnappedTick(at.x());
  if (lane == ConductorListId::TimeSig)
    time = BarStartOf(song, TickOfX(at.x())).tick;  // always on bars
  switch (tool_) {
    case kConductorPencil: {
      if (hit >= 0) return;
      int value = lane == ConductorListId::Tempo
                      ? TempoFromHeight(at.y(), TempoBox().top(), TempoBox().height())
                  : lane == ConductorListId::TimeSig ? kDefaultTimeSig
                                                     : 0;
      // A negative result means that no entry was made, so nothing is refreshed.
      if (editing::PencilConductorEntry(song, lane, time, value) >= 0) Changed(lane);
      return;
    }
    case kConductorEraser:
      if (hit >= 0 && editing::EraseConductorEntry(song, lane, hit)) Changed(lane);
      return;
    default:
      break;
  }
  // From here on the selecting tool is in use. A press beside the entries clears the selection in
  // every lane.
  if (hit < 0) {
    editing::ClearConductorSelections(song);
    // On the tempo graph a band selects the points it comes to enclose.
    banding_ = lane == ConductorListId::Tempo;
    pressAt_ = bandEnd_ = at;
    update();
    return;
  }
  ConductorList& list = song.conductor.List(lane);
  if (event->modifiers() & Qt::ShiftModifier) {
    // Adding an entry first clears the other lanes, which keeps the selection in one lane; taking
    // one away needs no such step.
    if (!list.selected[size_t(hit)]) ClearOtherLanes(song, lane);
    editing::SelectConductorEntry(song, lane, hit, !list.selected[size_t(hit)]);
    update();
    return;
  }
  // Pressing an entry that is already selected keeps the whole selection, so that several entries
  // can be dragged together.
  if (!list.selected[size_t(hit)]) {
    editing::ClearConductorSelections(song);
    editing::SelectConductorEntry(song, lane, hit, true);
  }
  // The drag is only noted here; the entries stay where they are until the button is released.
  dragging_ = true;
  copy_ = event->modifiers() & Qt::ControlModifier;
  dragLane_ = lane;
  dragEntry_ = hit;
  pressAt_ = at;
  update();
}

void ConductorPanel::keyPressEvent(QKeyEvent* event) {
  int step = event->key() == Qt::Key_Up ? -1 : event->key() == Qt::Key_Down ? 1 : 0;
  if (step == 0) return QWidget::keyPressEvent(event);
  // The lane with a single selected entry moves its selection on by one.
  Song& song = TheSong();
  ConductorListId lane;
  int index = -1;
  if (!editing::FieldLane(song, lane, index)) return;
  int next = index + step;
  // At the first or last entry the key changes nothing, as the selection does not wrap round.
  if (next < 0 || next >= ConductorCount(song.conductor.List(lane))) return;
  editing::SelectConductorEntry(song, lane, index, false);
  editing::SelectConductorEntry(song, lane, next, true);
  update();
}

// Returns true for any press inside a field, even one that changes nothing, so that
// mousePressEvent does not treat it as a press on a lane.
bool ConductorPanel::PressField(QMouseEvent* event) {
  QPoint at = event->position().toPoint();
  int field = -1;
  for (int f = 0; f < 4; ++f)
    if (Field(f).contains(at)) field = f;
  if (field < 0) return false;
  Song& song = TheSong();
  ConductorListId lane;
  int index = -1;
  if (!editing::FieldLane(song, lane, index)) return true;
  bool value = field > 0;
  // Fields 1 to 3 are tempo, time signature and key, which relies on ConductorListId numbering its
  // lanes 0 to 2 in that order.
  if (value && field != 1 + int(lane)) return true;  // the field of another kind
  // Left lowers, right raises, Shift by ten.
  int delta = (event->button() == Qt::RightButton ? 1 : -1) *
              (event->modifiers() & Qt::ShiftModifier ? 10 : 1);
  // Gives the character under the pointer, allowing for the text's 2-pixel inset. A click 30
  // pixels into the box with characters of 6 gives (30 - 2) / 6 = 4, the last digit of the bar in
  // the position text.
  int character = (at.x() - Field(field).left() - 2) / fontMetrics().averageCharWidth();
  // Opened once and closed on release; a second button pressed meanwhile joins the same step.
  if (!fieldStep_) fieldStep_ = editing::BeginFieldStep(song);
  editing::StepConductorField(
      song, value ? editing::ConductorField::Value : editing::ConductorField::Position, delta,
      editing::ConductorPositionPartAt(character));
  update();
  return true;
}

void ConductorPanel::mouseMoveEvent(QMouseEvent* event) {
  // Only a band is followed while the mouse moves; a dragged entry shows no preview.
  if (!banding_) return;
  bandEnd_ = event->position().toPoint();
  update();
}

void ConductorPanel::mouseReleaseEvent(QMouseEvent* event) {
  if (banding_) {
    banding_ = false;
    QRect band = QRect(pressAt_, event->position().toPoint()).normalized();
    Song& song = TheSong();
    const ConductorList& tempo = song.conductor.tempo;
    QRect box = TempoBox();
    for (int i = 0, n = ConductorCount(tempo); i < n; ++i) {
      QPoint point(XOfTick(tempo.times[size_t(i)]),
                   editing::HeightOfTempo(tempo.values[size_t(i)], box.top(), box.height()));
      // The entry's exact point must lie in the band; touching the edge of its marker is not
      // enough.
      if (band.contains(point))
        editing::SelectConductorEntry(song, ConductorListId::Tempo, i, true);
    }
    update();
    return;
  }
  if (fieldStep_) {
    fieldStep_ = false;
    editing::EndFieldStep(TheSong());
    // If FieldLane finds no single entry the lane stays Tempo, so Changed() still brings the
    // engine up to date.
    ConductorListId lane = ConductorListId::Tempo;
    int index = 0;
    editing::FieldLane(TheSong(), lane, index);
    Changed(lane);
    return;
  }
  if (!dragging_) return;
  dragging_ = false;
  QPoint at = event->position().toPoint();
  // Press and release on the same pixel is a click that only selects.
  if (at == pressAt_) return;
  Song& song = TheSong();
  const ConductorList& list = song.conductor.List(dragLane_);
  // The first selected entry's snapped place decides the time offset of them all.
  int first = list.selectedIndices[0] >= 0 ? list.selectedIndices[0] : dragEntry_;
  int32_t grabbed = list.times[size_t(first)];
  // The mouse movement is added to the entry's own x, so snapping acts on the entry and not on the
  // pointer. An entry at x 200, pressed at 203 and released at 253, drops at 250. If its tick goes
  // from 768 to 960, all selected entries are offered the same shift of 192.
  int dropX = XOfTick(grabbed) + at.x() - pressAt_.x();
  int32_t target = dragLane_ == ConductorListId::TimeSig ? BarStartOf(song, TickOfX(dropX)).tick
                                                         : SnappedTick(dropX);
  int valueOffset = 0;
  if (dragLane_ == ConductorListId::Tempo) {
    QRect box = TempoBox();
    // The difference between the two heights is used, not the final tempo, so a group keeps its
    // shape: from the height of 120 to that of 135 gives +15. In the other lanes vertical movement
    // is ignored.
    valueOffset = TempoFromHeight(at.y(), box.top(), box.height()) -
                  TempoFromHeight(pressAt_.y(), box.top(), box.height());
  }
  if (editing::DragConductorEntries(song, dragLane_, target - grabbed, valueOffset, copy_))
    Changed(dragLane_);
}

}  // namespace tessera

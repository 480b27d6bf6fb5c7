#include "views/conductor_window.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cstdio>

#include "editing/conductor_edit.h"
#include "engine/play_state.h"
#include "engine/scheduler.h"
#include "engine/song_position.h"
#include "engine/transport.h"
#include "frame/drawing_objects.h"
#include "frame/engine_link.h"
#include "frame/frame_services.h"
#include "frame/shell_state.h"
#include "frame/tool_palette.h"
#include "model/conductor.h"
#include "model/play_change.h"
#include "model/song.h"

namespace tessera {
namespace {

using editing::TempoFromHeight;

const ConductorListId kLaneOrder[] = {ConductorListId::Tempo, ConductorListId::TimeSig,
                                      ConductorListId::KeySig};

void ClearOtherLanes(Song& song, ConductorListId keep) {
  for (ConductorListId lane : kLaneOrder) {
    if (lane == keep) continue;
    ConductorList& list = song.conductor.List(lane);
    std::fill(list.selected.begin(), list.selected.end(), uint8_t(0));
    RebuildSelectedIndices(list);
  }
}

}  // namespace

void RegisterConductorWindow() {
  WindowDescriptor& d = Descriptor(kConductorWindow);
  d.layoutInPixels = true;
  d.controls.clear();
  RegisterViewFactory(kConductorWindow, [] { return new ConductorWindow; });
}

ConductorWindow::ConductorWindow() : ChildView(kConductorWindow) {
  panel_ = new ConductorPanel(this);
}

void ConductorWindow::resizeEvent(QResizeEvent* event) {
  ChildView::resizeEvent(event);
  panel_->setGeometry(ClientArea());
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

int ConductorPanel::Margin() const { return 4 * fontMetrics().averageCharWidth(); }
namespace {
constexpr int kFieldChars[][2] = {{10, 12}, {30, 5}, {45, 7}, {58, 3}};  // x and width
const char* const kFieldNames[] = {"Position", "Tempo", "TimeSig", "Key"};
}  // namespace

QRect ConductorPanel::Field(int field) const {
  int cw = fontMetrics().averageCharWidth();
  return QRect(kFieldChars[field][0] * cw, 2, kFieldChars[field][1] * cw,
               fontMetrics().height() + 2);
}

QString ConductorPanel::FieldText(int field) const {
  const Song& song = TheSong();
  ConductorListId lane;
  int index = -1;
  if (!editing::FieldLane(song, lane, index)) return {};
  const ConductorList& list = song.conductor.List(lane);
  int value = list.values[size_t(index)];
  char text[32] = "";
  switch (field) {
    case 0: {
      BarBeatTick at = TicksToBarBeatTick(song, list.times[size_t(index)]);
      std::snprintf(text, sizeof text, "%5d:%02d:%03d", at.bar, at.beat, at.tick);
      break;
    }
    case 1:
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

QRect ConductorPanel::Ruler() const {
  int top = Field(0).bottom() + 4;
  return QRect(Margin(), top, width() - Margin(), fontMetrics().height());
}
QRect ConductorPanel::TimeSigStrip() const { return Ruler().translated(0, Ruler().height()); }
QRect ConductorPanel::KeyStrip() const { return TimeSigStrip().translated(0, Ruler().height()); }
QRect ConductorPanel::TempoBox() const {
  int top = KeyStrip().bottom() + 2;
  return QRect(Margin(), top, width() - Margin(), std::max(1, height() - top));
}

int ConductorPanel::XOfTick(int32_t tick) const {
  int whole = std::max(1, fontMetrics().averageCharWidth() / 2) * zoom_;
  int64_t x = editing::ConductorTickToPixel(tick, whole, TheSong().settings.timebase);
  return int(std::min<int64_t>(Margin() + x, 30000));
}

int32_t ConductorPanel::TickOfX(int x) const {
  int whole = std::max(1, fontMetrics().averageCharWidth() / 2) * zoom_;
  int64_t t =
      editing::ConductorPixelToTick(std::max(0, x - Margin()), whole, TheSong().settings.timebase);
  return int32_t(std::clamp<int64_t>(t, 0, kConductorEnd - 1));
}

QRect ConductorPanel::Marker(ConductorListId lane, int index) const {
  const ConductorList& list = TheSong().conductor.List(lane);
  int x = XOfTick(list.times[size_t(index)]);
  if (lane == ConductorListId::Tempo) {
    QRect box = TempoBox();
    int y = editing::HeightOfTempo(list.values[size_t(index)], box.top(), box.height());
    return QRect(x - 6, y - 5, 12, 11);
  }
  QRect strip = lane == ConductorListId::TimeSig ? TimeSigStrip() : KeyStrip();
  const int next =
      index + 1 < ConductorCount(list) ? XOfTick(list.times[size_t(index + 1)]) : strip.right();
  return QRect(x, strip.top(), std::max(4, next - x), strip.height());
}

int ConductorPanel::HitEntry(ConductorListId lane, QPoint at) const {
  const ConductorList& list = TheSong().conductor.List(lane);
  for (int i = 0, n = ConductorCount(list); i < n; ++i)
    if (Marker(lane, i).contains(at)) return i;
  return -1;
}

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
  RepaintAllWindows();
}

bool ConductorPanel::Copy(editing::Clipboard& clip) {
  return editing::CopyConductorEntries(TheSong(), clip);
}

bool ConductorPanel::Clear() {
  Song& song = TheSong();
  ConductorListId lane;
  for (ConductorListId l : kLaneOrder) {
    lane = l;
    if (song.conductor.List(l).selectedIndices[0] != -1) break;
    if (l == ConductorListId::KeySig) return false;
  }
  song.undo.TakeConductorUndo(song, lane);
  if (!editing::DeleteConductorSelection(song, lane)) return false;
  Changed(lane);
  return true;
}

void ConductorPanel::SelectAll() {
  Song& song = TheSong();
  editing::ClearConductorSelections(song);
  int count = ConductorCount(song.conductor.List(ConductorListId::Tempo));
  for (int i = 0; i < count; ++i)
    editing::SelectConductorEntry(song, ConductorListId::Tempo, i, true);
  update();
}

bool ConductorPanel::Cut(editing::Clipboard& clip) { return Copy(clip) && Clear(); }

bool ConductorPanel::Paste(const editing::Clipboard& clip) {
  engine::Engine* e = TheEngine();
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
  // Information fields of the one selected entry.
  for (int f = 0; f < 4; ++f) {
    QRect box = Field(f);
    int labelWidth = fontMetrics().horizontalAdvance(kFieldNames[f]) + 4;
    p.setPen(Qt::black);
    p.drawText(QRect(box.left() - labelWidth, box.top(), labelWidth, box.height()),
               Qt::AlignLeft | Qt::AlignVCenter, kFieldNames[f]);
    p.fillRect(box, QColor(192, 192, 192));
    p.drawText(box.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, FieldText(f));
  }
  // Ruler: bar numbers every bar that has room.
  QRect ruler = Ruler();
  p.setPen(Qt::black);
  p.drawLine(ruler.bottomLeft(), ruler.bottomRight());
  int lastText = -1000;
  for (int bar = 1; bar < 10000; ++bar) {
    int x = XOfTick(BarToTicks(song, bar).tick);
    if (x > ruler.right()) break;
    p.drawLine(x, ruler.bottom() - 3, x, ruler.bottom());
    if (x - lastText > 4 * fontMetrics().averageCharWidth()) {
      p.drawText(x + 2, ruler.bottom() - 3, QString::number(bar));
      lastText = x;
    }
  }
  // Strips of time signatures and keys.
  for (ConductorListId lane : {ConductorListId::TimeSig, ConductorListId::KeySig}) {
    const ConductorList& list = song.conductor.List(lane);
    QRect strip = lane == ConductorListId::TimeSig ? TimeSigStrip() : KeyStrip();
    p.setPen(Qt::black);
    p.drawLine(strip.bottomLeft(), strip.bottomRight());
    for (int i = 0, n = ConductorCount(list); i < n; ++i) {
      QRect cell = Marker(lane, i).intersected(strip);
      if (cell.left() > strip.right()) break;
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
    p.drawLine(box.left(), y, box.right(), y);
    p.setPen(Qt::white);
    p.drawLine(box.left(), y + 1, box.right(), y + 1);
    p.setPen(Qt::black);
    p.drawText(QRect(0, y - 8, Margin() - 2, 16), Qt::AlignRight | Qt::AlignVCenter,
               QString::number(tempo));
  }
  const ConductorList& tempo = song.conductor.tempo;
  int count = ConductorCount(tempo);
  QPoint previous;
  for (int i = 0; i <= count; ++i) {
    bool end = i == count;
    int x = end ? box.right() : XOfTick(tempo.times[size_t(i)]);
    int y = end ? previous.y()
                : editing::HeightOfTempo(tempo.values[size_t(i)], box.top(), box.height());
    if (i > 0) {
      p.setPen(QPen(Qt::black, 2));
      p.drawLine(previous.x(), previous.y(), x, previous.y());
      p.setPen(QPen(Qt::black, 1));
      p.drawLine(x, previous.y(), x, y);
    }
    if (!end) {
      QRect marker(x - 5, y - 5, 11, 11);
      if (tempo.selected[size_t(i)])
        p.fillRect(marker, Qt::black);
      else
        p.drawRect(marker.adjusted(0, 0, -1, -1));
    }
    previous = QPoint(x, y);
  }
}

void ConductorPanel::mousePressEvent(QMouseEvent* event) {
  QPoint at = event->position().toPoint();
  Song& song = TheSong();
  if (PressField(event)) return;
  if (event->button() == Qt::RightButton) {
    if (ToolPalette* palette = ToolPalette::Open(this, kConductorWindow, at, tool_))
      connect(palette, &ToolPalette::released, this, [this](int tool) {
        if (tool >= 0) tool_ = tool;
      });
    return;
  }
  if (event->button() != Qt::LeftButton) return;
  if (Ruler().contains(at)) {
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
  int hit = tool_ == kConductorPencil && signatureLane ? -1 : HitEntry(lane, at);
  int32_t time = TickOfX(at.x());
  if (lane == ConductorListId::TimeSig) time = BarStartOf(song, time).tick;  // always on bars
  switch (tool_) {
    case kConductorPencil: {
      if (hit >= 0) return;
      int value = lane == ConductorListId::Tempo
                      ? TempoFromHeight(at.y(), TempoBox().top(), TempoBox().height())
                  : lane == ConductorListId::TimeSig ? kDefaultTimeSig
                                                     : 0;
      if (editing::PencilConductorEntry(song, lane, time, value) >= 0) Changed(lane);
      return;
    }
    case kConductorEraser:
      if (hit >= 0 && editing::EraseConductorEntry(song, lane, hit)) Changed(lane);
      return;
    default:
      break;
  }
  if (hit < 0) {
    editing::ClearConductorSelections(song);
    update();
    return;
  }
  ConductorList& list = song.conductor.List(lane);
  if (event->modifiers() & Qt::ShiftModifier) {
    if (!list.selected[size_t(hit)]) ClearOtherLanes(song, lane);
    editing::SelectConductorEntry(song, lane, hit, !list.selected[size_t(hit)]);
    update();
    return;
  }
  if (!list.selected[size_t(hit)]) {
    editing::ClearConductorSelections(song);
    editing::SelectConductorEntry(song, lane, hit, true);
  }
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
  if (next < 0 || next >= ConductorCount(song.conductor.List(lane))) return;
  editing::SelectConductorEntry(song, lane, index, false);
  editing::SelectConductorEntry(song, lane, next, true);
  update();
}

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
  if (value && field != 1 + int(lane)) return true;  // the field of another kind
  // Left lowers, right raises, Shift by ten.
  int delta = (event->button() == Qt::RightButton ? 1 : -1) *
              (event->modifiers() & Qt::ShiftModifier ? 10 : 1);
  int character = (at.x() - Field(field).left() - 2) / fontMetrics().averageCharWidth();
  if (!fieldStep_) fieldStep_ = editing::BeginFieldStep(song);
  editing::StepConductorField(
      song, value ? editing::ConductorField::Value : editing::ConductorField::Position, delta,
      editing::ConductorPositionPartAt(character));
  update();
  return true;
}

void ConductorPanel::mouseReleaseEvent(QMouseEvent* event) {
  if (fieldStep_) {
    fieldStep_ = false;
    editing::EndFieldStep(TheSong());
    ConductorListId lane = ConductorListId::Tempo;
    int index = 0;
    editing::FieldLane(TheSong(), lane, index);
    Changed(lane);
    return;
  }
  if (!dragging_) return;
  dragging_ = false;
  QPoint at = event->position().toPoint();
  if (at == pressAt_) return;
  Song& song = TheSong();
  const ConductorList& list = song.conductor.List(dragLane_);
  int32_t grabbed = list.times[size_t(dragEntry_)];
  int32_t target = TickOfX(XOfTick(grabbed) + at.x() - pressAt_.x());
  if (dragLane_ == ConductorListId::TimeSig) target = BarStartOf(song, target).tick;
  int valueOffset = 0;
  if (dragLane_ == ConductorListId::Tempo) {
    QRect box = TempoBox();
    valueOffset = TempoFromHeight(at.y(), box.top(), box.height()) -
                  TempoFromHeight(pressAt_.y(), box.top(), box.height());
  }
  if (editing::DragConductorEntries(song, dragLane_, target - grabbed, valueOffset, copy_))
    Changed(dragLane_);
}

}  // namespace tessera

#include "views/piano_roll_window.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QToolButton>
#include <QWheelEvent>
#include <algorithm>
#include <functional>

#include "editing/piano_roll_geometry.h"
#include "editing/piano_roll_gestures.h"
#include "engine/host/midi.h"
#include "engine/play_state.h"
#include "engine/ports.h"
#include "engine/transport.h"
#include "engine/transport_view.h"
#include "frame/drawing_objects.h"
#include "frame/engine_link.h"
#include "frame/open_pattern_watch.h"
#include "frame/shell_state.h"
#include "model/conductor.h"
#include "model/events.h"
#include "model/pattern_memory.h"
#include "model/song.h"

namespace tessera {
namespace {

constexpr int kKeyboardWidth = 42;
constexpr int kInfoHeight = 21;
constexpr int kRulerHeight = 16;
constexpr int kHeaderHeight = 20;
constexpr int kDataInset = 4;  // the notes start a little right of the keyboard
constexpr int kKeyVelocity = 96;

const char* const kNoteNames[12] = {"C ", "C#", "D ", "Eb", "E ", "F ",
                                    "F#", "G ", "G#", "A ", "Bb", "B "};
// The information line's fields below its headings: position, channel,
// pitch, velocity and length.
const QRect kInfoFields[5] = {QRect(0, 0, 119, 21), QRect(120, 0, 59, 21), QRect(180, 0, 69, 21),
                              QRect(250, 0, 54, 21), QRect(305, 0, 84, 21)};
const char* const kToolNames[] = {"Arrow", "Pencil", "Eraser", "Modify", "Knife", "Glue"};

bool HasOpen() { return TheSong().selection.openPattern >= 0; }
const PatternRecord& OpenRecord() {
  return TheSong().patterns[size_t(TheSong().selection.openPattern)];
}
uint8_t* EventAt(uint32_t offset) { return TheSong().edit.buffer.get() + offset; }
// Whether a selected offset still names a note (an Undo elsewhere may have
// shortened the pattern since it was selected).
bool NoteAt(uint32_t offset) {
  return HasOpen() && offset + kNoteEventSize + kEndMarkerSize <= TheSong().edit.endOffset &&
         IsNote(EventStatus(EventAt(offset)));
}

QColor LaneColour(editing::LaneKind kind) {
  switch (kind) {
    case editing::LaneKind::Aftertouch:
      return {0, 128, 0};
    case editing::LaneKind::Controller:
      return {0, 0, 255};
    case editing::LaneKind::ChannelPressure:
      return {128, 0, 128};
    case editing::LaneKind::PitchBend:
      return {255, 0, 0};
    case editing::LaneKind::Velocity:
      break;
  }
  return {128, 128, 128};
}

int TrackPort() {
  const Song& song = TheSong();
  int16_t track = OpenRecord().track;
  return track >= 0 && track < kTrackCount ? song.tracks[size_t(track)].port : 0;
}

}  // namespace

PianoRollPanel::PianoRollPanel(QWidget* parent) : QWidget(parent) {
  setObjectName("PianoRollPanel");
  setMouseTracking(false);
  setAttribute(Qt::WA_OpaquePaintEvent);
  WatchOpenPattern(this, [this] {
    BuildIndex();
    update();
  });
}

int32_t PianoRollPanel::ViewStart() const {
  if (!HasOpen()) return 0;
  const Song& song = TheSong();
  return OpenRecord().start + firstBar * std::max(BarLengthOf(song, song.settings.timeSig), 1);
}

QRect PianoRollPanel::InfoArea() const { return {0, 0, width(), kInfoHeight}; }
QRect PianoRollPanel::RulerArea() const {
  return {kKeyboardWidth, kInfoHeight, std::max(width() - kKeyboardWidth, 0), kRulerHeight};
}
QRect PianoRollPanel::KeyboardArea() const {
  int top = kInfoHeight + kRulerHeight;
  return {0, top, kKeyboardWidth, std::max(height() - top - editing::kLaneHeight, 0)};
}
QRect PianoRollPanel::NoteArea() const {
  QRect k = KeyboardArea();
  return {kKeyboardWidth, k.top(), std::max(width() - kKeyboardWidth, 0), k.height()};
}
QRect PianoRollPanel::LaneArea() const {
  return {kKeyboardWidth, height() - editing::kLaneHeight, std::max(width() - kKeyboardWidth, 0),
          editing::kLaneHeight};
}

int PianoRollPanel::XOfTime(int32_t songTime) const {
  int32_t start = ViewStart();
  return NoteArea().left() + kDataInset +
         int(editing::TicksToPixels(songTime - start, TheSong().settings.timebase, zoom));
}

int32_t PianoRollPanel::TimeAtX(int x) const {
  int32_t start = ViewStart();
  int dx = x - NoteArea().left() - kDataInset;
  return start + int32_t(editing::PixelsToTicks(dx, TheSong().settings.timebase, zoom));
}

std::pair<int, int> PianoRollPanel::RowPixels(int pitch) const {
  int reference = editing::KeyRowOf(std::clamp(topKey, 0, 127), verticalZoom).top;
  editing::KeyRow row = editing::KeyRowOf(pitch, verticalZoom);
  int top = NoteArea().top() + (reference - row.top);
  return {top, top + (row.top - row.bottom)};
}

int PianoRollPanel::PitchAtY(int y) const {
  int reference = editing::KeyRowOf(std::clamp(topKey, 0, 127), verticalZoom).top;
  return editing::PitchAtHeight(reference - (y - NoteArea().top()), verticalZoom);
}

void PianoRollPanel::BuildIndex() {
  bars_.clear();
  if (!HasOpen()) return;
  const Song& song = TheSong();
  const uint8_t* events = song.edit.buffer.get();
  uint32_t size = song.edit.endOffset;
  const int32_t start = OpenRecord().start;
  int laneBarWidth =
      std::max(1, (display.kind == editing::LaneKind::Velocity ? 18 : 4) / std::max(1, 33 - zoom));
  for (uint32_t offset = 0; offset < size && bars_.size() < size_t(kMaxEventIndexEntries);) {
    const uint8_t* e = events + offset;
    uint32_t n = EventSize(e, size - offset);
    if (n == 0 || EventStatus(e) == kEndMarker) break;
    Bar bar{offset, {}, {}};
    int x = XOfTime(start + int32_t(EventTime(e)));
    if (IsNote(EventStatus(e)) && e[4] < 128) {
      auto [rowTop, rowBottom] = RowPixels(e[4]);
      editing::NoteBarPlace place = editing::NoteBarPlaceOf(e[4], verticalZoom);
      int width =
          std::max(int(editing::TicksToPixels(NoteLength(e), song.settings.timebase, zoom)) + 1, 2);
      bar.note = QRect(x, rowBottom - place.offset + 1, width, place.height);
    }
    if (editing::ShownInLane(display, e)) {
      int value = editing::LaneValue(display, e);
      int h = std::max(value * editing::kLaneHeight / 127, 1);
      bar.lane = QRect(x, LaneArea().bottom() + 1 - h, laneBarWidth, h);
    }
    bars_.push_back(bar);
    offset += n;
  }
}

QRect PianoRollPanel::NoteBar(uint32_t offset) const {
  const_cast<PianoRollPanel*>(this)->BuildIndex();
  for (const Bar& b : bars_)
    if (b.offset == offset) return b.note;
  return {};
}

std::optional<size_t> PianoRollPanel::BarAt(QPoint p, bool lane) const {
  for (size_t i = 0; i < bars_.size(); ++i) {
    const QRect& r = lane ? bars_[i].lane : bars_[i].note;
    if (!r.isEmpty() && r.contains(p)) return i;
  }
  return std::nullopt;
}

void PianoRollPanel::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  // The moving song-position line repaints a strip 3 pixels wide: only what
  // lies in the exposed part is drawn.
  exposed_ = event->rect();
  painter.setClipRect(exposed_);
  painter.fillRect(exposed_, Qt::white);
  BuildIndex();
  if (exposed_.intersects(InfoArea())) DrawInfo(painter);
  DrawRuler(painter);
  if (exposed_.intersects(KeyboardArea())) DrawKeyboard(painter);
  DrawNotes(painter);
  if (exposed_.intersects(LaneArea())) DrawLane(painter);
}

void PianoRollPanel::DrawInfo(QPainter& painter) {
  QRect area = InfoArea();
  painter.fillRect(area, QColor(192, 192, 192));
  painter.setPen(Qt::black);
  if (!HasOpen() || selection.size() != 1) return;
  uint32_t offset = selection.front();
  if (!NoteAt(offset)) return;
  const uint8_t* e = EventAt(offset);
  const Song& song = TheSong();
  int32_t time = OpenRecord().start + int32_t(EventTime(e));
  int32_t bar = std::max(BarLengthOf(song, song.settings.timeSig), 1);
  int32_t beat = std::max<int32_t>(1, song.settings.timebase);
  const QString texts[] = {QString("%1:%2:%3")
                               .arg(time / bar + 1)
                               .arg((time % bar) / beat + 1, 2, 10, QChar('0'))
                               .arg(time % beat, 3, 10, QChar('0')),
                           QString::number((EventStatus(e) & 0x0F) + 1),
                           QString("%1%2").arg(kNoteNames[e[4] % 12]).arg(e[4] / 12 - 2),
                           QString::number(e[5]), QString::number(NoteLength(e))};
  for (size_t i = 0; i < 5; ++i)
    painter.drawText(kInfoFields[i].adjusted(0, 0, -6, 0), Qt::AlignVCenter | Qt::AlignRight,
                     texts[i]);
}

// A press on a field steps its value: right +1, left -1, Shift ten times as
// far; the Position field steps bars, beats or ticks by where it is pressed.
void PianoRollPanel::StepInfo(QPoint p, Qt::MouseButton button, bool shift) {
  Song& song = TheSong();
  for (size_t i = 0; i < 5; ++i) {
    if (!kInfoFields[i].contains(p)) continue;
    int delta = (button == Qt::RightButton ? 1 : -1) * (shift ? 10 : 1);
    auto field = editing::InfoField(i);
    if (field == editing::InfoField::Position) {
      int third = (p.x() - kInfoFields[i].left()) * 3 / kInfoFields[i].width();
      int32_t unit = third == 0   ? BarLengthOf(song, song.settings.timeSig)
                     : third == 1 ? std::max<int32_t>(song.settings.timebase, 1)
                                  : 1;
      delta *= unit;
    }
    editing::StepInfoField(song, selection, field, delta);
    Changed();
    return;
  }
}

void PianoRollPanel::DrawRuler(QPainter& painter) {
  QRect ruler = RulerArea();
  QRect notes = NoteArea();
  if (!HasOpen()) return;
  const Song& song = TheSong();
  TimeSignature sig = TimeSigTable(song.settings.timeSig);
  int timebase = std::max<int>(song.settings.timebase, 1);
  int beatTicks = std::max(1, timebase * 4 / std::max(sig.denominator, 1));
  int32_t barTicks = beatTicks * std::max(sig.numerator, 1);
  int drawn = editing::DrawnGridChoice(gridChoice, timebase, zoom, sig.numerator, beatTicks);
  int32_t grid =
      drawn == editing::kNoteLengthOff ? beatTicks : editing::NoteLengthTicks(drawn, timebase);
  painter.setPen(Qt::black);
  painter.drawLine(ruler.topLeft(), ruler.topRight());
  painter.drawLine(ruler.bottomLeft(), ruler.bottomRight());
  const PatternRecord& p = OpenRecord();
  // Lines from the bar the pattern starts in, so that they fall on the song's bars.
  int32_t first = p.start - p.start % barTicks;
  painter.setFont(FontOf(0));
  for (int32_t t = first; t <= p.end; t += grid) {
    int x = XOfTime(t);
    if (x > notes.right()) break;
    if (x < notes.left()) continue;
    bool barLine = (t % barTicks) == 0;
    bool beatLine = (t % beatTicks) == 0;
    painter.setPen(barLine    ? QColor(0, 0, 0)
                   : beatLine ? QColor(128, 128, 128)
                              : QColor(192, 192, 192));
    painter.drawLine(x, ruler.bottom(), x, notes.bottom());
    if (barLine) {
      QString label = QString::number(t / barTicks + 1);
      QRect box(x - 8, ruler.top() + 2, 16, ruler.height() - 4);
      painter.fillRect(box, Qt::black);
      painter.setPen(Qt::white);
      painter.drawText(box, Qt::AlignCenter, label);
    } else if (beatLine) {
      painter.drawText(QRect(x - 8, ruler.top() + 2, 16, ruler.height() - 4), Qt::AlignCenter,
                       QString::number((t % barTicks) / beatTicks + 1));
    }
  }
  // The song position and the locators.
  auto marker = [&](int32_t t, QColor colour) {
    int x = XOfTime(t);
    if (x < notes.left() || x > notes.right()) return;
    painter.setPen(colour);
    painter.drawLine(x, ruler.top(), x, notes.bottom());
  };
  marker(song.settings.leftLocator, QColor(0, 128, 0));
  marker(song.settings.rightLocator, QColor(128, 0, 0));
  marker(songPosition, QColor(0, 0, 255));
}

void PianoRollPanel::DrawKeyboard(QPainter& painter) {
  QRect area = KeyboardArea();
  painter.save();
  painter.setClipRect(area & exposed_);
  painter.fillRect(area, Qt::white);
  painter.setFont(FontOf(verticalZoom == 0 ? 2 : 0));
  // White keys first: the black keys lie over their edges.
  for (bool black : {false, true})
    for (int pitch = 0; pitch < editing::kKeyCount; ++pitch) {
      if (editing::IsBlackKey(pitch) != black) continue;
      auto [top, bottom] = RowPixels(pitch);
      if (bottom < area.top() || top > area.bottom()) continue;
      bool pressed = pitch == soundingKey_;
      if (black) {
        QRect key(0, top, kKeyboardWidth / 2, bottom - top + 1);
        painter.fillRect(key, pressed ? QColor(128, 128, 128) : Qt::black);
        painter.setPen(QColor(192, 192, 192));
        painter.drawLine(key.left(), key.top() + 1, key.right() - 1, key.top() + 1);
        painter.setPen(QColor(128, 128, 128));
        painter.drawLine(key.right(), key.top(), key.right(), key.bottom());
        continue;
      }
      if (pressed)
        painter.fillRect(QRect(0, top, kKeyboardWidth - 4, bottom - top + 1),
                         QColor(192, 192, 192));
      painter.setPen(QColor(128, 128, 128));
      painter.drawLine(0, bottom, kKeyboardWidth - 4, bottom);
      if (pitch % 12 == 0) {
        painter.setPen(Qt::black);
        painter.drawText(QRect(kKeyboardWidth / 2, top, kKeyboardWidth / 2 - 4, bottom - top + 1),
                         Qt::AlignRight | Qt::AlignVCenter, QString("C%1").arg(pitch / 12 - 2));
      }
    }
  painter.setPen(QColor(192, 192, 192));
  painter.drawLine(kKeyboardWidth - 3, area.top(), kKeyboardWidth - 3, area.bottom());
  painter.drawLine(kKeyboardWidth - 2, area.top(), kKeyboardWidth - 2, area.bottom());
  painter.restore();
}

void PianoRollPanel::DrawNotes(QPainter& painter) {
  QRect area = NoteArea();
  painter.save();
  painter.setClipRect(area & exposed_);
  painter.setPen(QColor(194, 194, 194));
  for (int pitch = 0; pitch < editing::kKeyCount; ++pitch) {
    if (editing::IsBlackKey(pitch)) continue;
    int bottom = RowPixels(pitch).second;
    if (bottom >= area.top() && bottom <= area.bottom())
      painter.drawLine(area.left(), bottom, area.right(), bottom);
  }
  for (const Bar& b : bars_) {
    if (b.note.isEmpty() || !b.note.intersects(area) ||
        !b.note.adjusted(0, 0, 1, 1).intersects(exposed_))
      continue;
    bool selected = std::binary_search(selection.begin(), selection.end(), b.offset);
    painter.setPen(Qt::black);
    painter.setBrush(selected ? Qt::black : Qt::white);
    painter.drawRect(b.note.adjusted(0, 0, -1, -1));
    painter.setPen(QColor(128, 128, 128));
    painter.drawLine(b.note.right() + 1, b.note.top() + 1, b.note.right() + 1, b.note.bottom() + 1);
    painter.drawLine(b.note.left() + 1, b.note.bottom() + 1, b.note.right() + 1,
                     b.note.bottom() + 1);
  }
  if (drag_ == Drag::Band || drag_ == Drag::NewNote) {
    painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRect(press_, last_).normalized());
  }
  painter.restore();
  painter.setPen(Qt::black);
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(area.adjusted(0, 0, -1, -1));
}

void PianoRollPanel::DrawLane(QPainter& painter) {
  QRect area = LaneArea();
  painter.save();
  painter.setClipRect(area & exposed_);
  painter.fillRect(area, Qt::white);
  painter.setPen(QColor(192, 192, 192));
  painter.drawLine(area.left(), area.top() + 24, area.right(), area.top() + 24);
  QColor colour = LaneColour(display.kind);
  for (const Bar& b : bars_) {
    if (b.lane.isEmpty() || !b.lane.intersects(exposed_)) continue;
    bool selected = std::binary_search(selection.begin(), selection.end(), b.offset);
    painter.fillRect(
        b.lane,
        selected ? QColor(255 - colour.red(), 255 - colour.green(), 255 - colour.blue()) : colour);
  }
  painter.setPen(Qt::black);
  painter.drawRect(area.adjusted(0, 0, -1, -1));
  painter.restore();
}

void PianoRollPanel::SendKey(int pitch, int velocity) {
  engine::Engine* engine = TheEngine();
  if (!engine || !HasOpen()) return;
  const Song& song = TheSong();
  int channel = OpenRecord().channel >= 1 && OpenRecord().channel <= 16
                    ? OpenRecord().channel - 1
                    : editing::NewEventChannel(song);
  engine::SendToPort(engine->ports, TrackPort(),
                     host::PackShort(uint8_t(0x90 | channel), uint8_t(pitch), uint8_t(velocity)));
}

void PianoRollPanel::SelectAll() {
  BuildIndex();
  selection.clear();
  for (const Bar& b : bars_) selection.push_back(b.offset);
  std::sort(selection.begin(), selection.end());
  update();
}

void PianoRollPanel::Changed() {
  BuildIndex();
  update();
  OpenPatternEdited(this);
}

void PianoRollPanel::mousePressEvent(QMouseEvent* event) {
  if (!HasOpen()) return;
  QPoint p = event->position().toPoint();
  if (InfoArea().contains(p)) {
    StepInfo(p, event->button(), event->modifiers() & Qt::ShiftModifier);
    return;
  }
  if (event->button() != Qt::LeftButton) return;
  Song& song = TheSong();
  if (RulerArea().contains(p)) {
    // Ctrl moves the song position to the snapped time under the pointer.
    engine::Transport* transport = TheTransport();
    if (!(event->modifiers() & Qt::ControlModifier) || !transport) return;
    int32_t grid = editing::NoteLengthTicks(gridChoice, song.settings.timebase);
    int32_t time = std::max(editing::SnapToGrid(TimeAtX(p.x()), grid), 0);
    engine::Locate(*transport, time);
    songPosition = time;
    update();
    return;
  }
  press_ = last_ = p;
  bool shift = event->modifiers() & Qt::ShiftModifier;
  copy_ = event->modifiers() & Qt::ControlModifier;
  BuildIndex();
  if (KeyboardArea().contains(p)) {
    int pitch = PitchAtY(p.y());
    if (pitch < 0) return;
    soundingKey_ = pitch;
    SendKey(pitch, kKeyVelocity);
    drag_ = Drag::Key;
    update();
    return;
  }
  if (LaneArea().contains(p)) {
    editing::LaneMode mode = tool == PianoTool::Modify   ? editing::LaneMode::Modify
                             : tool == PianoTool::Eraser ? editing::LaneMode::Erase
                                                         : editing::LaneMode::Draw;
    if (tool != PianoTool::Modify && tool != PianoTool::Eraser && tool != PianoTool::Pencil) return;
    std::optional<int> pitch;
    if (selection.size() == 1 && NoteAt(selection.front())) pitch = EventAt(selection.front())[4];
    if (!stroke_.Begin(song, display, mode, pitch, &selection)) return;
    drag_ = Drag::Lane;
    mouseMoveEvent(event);
    return;
  }
  if (!NoteArea().contains(p)) return;
  std::optional<size_t> hit = BarAt(p, false);
  if (hit) {
    const Bar& bar = bars_[*hit];
    switch (tool) {
      case PianoTool::Arrow:
      case PianoTool::Modify: {
        editing::PressSelect(selection, bar.offset, shift);
        if (shift) break;
        dragRect_ = QRect();
        for (const Bar& b : bars_)
          if (std::binary_search(selection.begin(), selection.end(), b.offset))
            dragRect_ = dragRect_.united(b.note);
        drag_ = Drag::Move;
        break;
      }
      case PianoTool::Pencil:
        grabbed_ = bar.offset;
        selection.assign(1, bar.offset);
        drag_ = p.x() < bar.note.center().x() ? Drag::GrabStart : Drag::GrabEnd;
        break;
      case PianoTool::Eraser:
        editing::EraseNote(song, bar.offset, selection);
        break;
      case PianoTool::Knife:
        editing::KnifeNote(song, bar.offset, TimeAtX(p.x()), gridChoice, selection);
        break;
      case PianoTool::Glue:
        editing::GlueNote(song, bar.offset, selection);
        break;
    }
  } else if (tool == PianoTool::Arrow) {
    drag_ = Drag::Band;
  } else if (tool == PianoTool::Pencil) {
    drag_ = Drag::NewNote;
  }
  Changed();
}

void PianoRollPanel::mouseMoveEvent(QMouseEvent* event) {
  last_ = event->position().toPoint();
  if (drag_ == Drag::Lane) {
    std::optional<uint32_t> under;
    for (const Bar& b : bars_)
      if (!b.lane.isEmpty() && last_.x() >= b.lane.left() && last_.x() <= b.lane.right()) {
        under = b.offset;
        break;
      }
    stroke_.Step(TimeAtX(last_.x()), LaneArea().bottom() + 1 - last_.y(), under);
    Changed();
  } else if (drag_ == Drag::Band || drag_ == Drag::NewNote) {
    update();
  }
}

void PianoRollPanel::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  Drag drag = std::exchange(drag_, Drag::None);
  if (!HasOpen()) return;
  Song& song = TheSong();
  QPoint p = event->position().toPoint();
  switch (drag) {
    case Drag::Key:
      SendKey(soundingKey_, 0);
      soundingKey_ = -1;
      break;
    case Drag::Lane:
      stroke_.End();
      break;
    case Drag::NewNote: {
      int pitch = PitchAtY(press_.y());
      if (pitch >= 0)
        editing::PencilNewNote(song, pitch, TimeAtX(press_.x()), TimeAtX(p.x()), gridChoice,
                               selection);
      break;
    }
    case Drag::GrabEnd:
      if (grabbed_) editing::PencilGrabEnd(song, *grabbed_, TimeAtX(p.x()), gridChoice, selection);
      break;
    case Drag::GrabStart:
      if (grabbed_)
        editing::PencilGrabStart(song, *grabbed_, TimeAtX(p.x()), gridChoice, selection);
      break;
    case Drag::Move: {
      if (p == press_) break;
      QPoint d = p - press_;
      int highest = 0;
      for (uint32_t o : selection)
        if (NoteAt(o)) highest = std::max<int>(highest, EventAt(o)[4]);
      int target = PitchAtY(dragRect_.top() + d.y() + 4);
      int offset = target >= 0 ? target - highest : 0;
      editing::DragNotes(song, selection, TimeAtX(dragRect_.left() + d.x()), offset, copy_,
                         gridChoice);
      break;
    }
    case Drag::Band: {
      if (p == press_) break;
      QRect band = QRect(press_, p).normalized();
      int high = PitchAtY(band.top()), low = PitchAtY(band.bottom());
      editing::SelectInBand(song, selection, TimeAtX(band.left()), TimeAtX(band.right()),
                            low < 0 ? 0 : low, high < 0 ? 127 : high);
      break;
    }
    case Drag::None:
      break;
  }
  grabbed_.reset();
  Changed();
}

void RegisterPianoRollWindow() {
  WindowDescriptor& d = Descriptor(kPianoRollWindow);
  d.layoutInPixels = true;
  ControlRecord close;
  close.kind = kControlPushButton;
  close.text = "Close";
  close.x = 246;
  close.y = 0;
  close.width = 42;
  close.height = 18;
  close.command = kCmdPianoRollClose;
  ControlRecord recall = close;
  recall.text = "Recall";
  recall.x = 287;
  recall.command = kCmdPianoRollRecall;
  d.controls = {close, recall};
  RegisterViewFactory(kPianoRollWindow, [] { return new PianoRollWindow; });
}

PianoRollWindow::PianoRollWindow() : ChildView(kPianoRollWindow) {
  if (HasOpen()) SetTitle(NameText(OpenRecord().name));
  panel_ = new PianoRollPanel(this);
  grid_ = new QComboBox(this);
  for (const auto& entry : editing::kNoteLengthTable)
    grid_->addItem(QString::fromLatin1(entry.name.data(), qsizetype(entry.name.size())));
  grid_->setCurrentIndex(panel_->gridChoice);
  connect(grid_, &QComboBox::currentIndexChanged, this, [this](int i) {
    panel_->gridChoice = std::clamp(i, 0, editing::kNoteLengthCount - 1);
    panel_->update();
  });
  display_ = new QComboBox(this);
  for (const char* item : {"Velocity", "Aftertouch", "Chan Pressure", "Pitch Bend"})
    display_->addItem(item);
  for (int c = 0; c < 128; ++c) display_->addItem(QString("Controller %1").arg(c));
  connect(display_, &QComboBox::currentIndexChanged, this, [this](int i) {
    using editing::LaneKind;
    static const LaneKind kinds[] = {LaneKind::Velocity, LaneKind::Aftertouch,
                                     LaneKind::ChannelPressure, LaneKind::PitchBend};
    panel_->display = i < 4 ? editing::LaneDisplay{kinds[i], 0}
                            : editing::LaneDisplay{LaneKind::Controller, i - 4};
    panel_->update();
  });
  struct Zoom {
    const char* text;
    int x;
    std::function<void()> run;
  };
  const Zoom zooms[] = {{"+", 113, [this] { ZoomHorizontally(true); }},
                        {"-", 132, [this] { ZoomHorizontally(false); }},
                        {"V+", 151, [this] { ZoomVertically(+1); }},
                        {"V-", 170, [this] { ZoomVertically(-1); }}};
  for (const Zoom& z : zooms) {
    auto* button = new QToolButton(this);
    button->setText(z.text);
    button->setObjectName(QString("zoom") + z.text);
    button->setGeometry(z.x, 0, 18, 18);
    connect(button, &QToolButton::clicked, this, z.run);
  }
  tool_ = new QComboBox(this);
  for (const char* name : kToolNames) tool_->addItem(name);
  tool_->setCurrentIndex(int(panel_->tool));
  connect(tool_, &QComboBox::currentIndexChanged, this,
          [this](int i) { panel_->tool = PianoTool(std::clamp(i, 0, 5)); });
}

void PianoRollWindow::Command(int number) {
  if (number == kCmdPianoRollClose) {
    if (QMdiSubWindow* sub = SubWindow())
      sub->close();
    else
      close();
    return;
  }
  if (number == kCmdPianoRollRecall && HasOpen()) {
    // Back to the last committed state; the edits so far stay one Undo away.
    Song& song = TheSong();
    int16_t open = song.selection.openPattern;
    std::sort(panel_->selection.begin(), panel_->selection.end());
    song.undo.TakeEventUndo(song, &panel_->selection);
    if (ClosePatternEdit(song, open, false)) OpenPatternForEdit(song, open);
    panel_->selection.clear();
    panel_->update();
    return;
  }
  ChildView::Command(number);
}

void PianoRollWindow::ZoomHorizontally(bool in) {
  panel_->zoom = in ? editing::ZoomIn(panel_->zoom) : editing::ZoomOut(panel_->zoom);
  UpdateScrollBars();
}

void PianoRollWindow::ZoomVertically(int step) {
  int next = editing::ClampVerticalZoom(panel_->verticalZoom + step);
  if (next == panel_->verticalZoom) return;
  panel_->verticalZoom = next;
  UpdateScrollBars();
}

void PianoRollWindow::TransportUpdated(const engine::TransportUpdate& update) {
  int32_t position = update.view.markerPosition;
  if (position == panel_->songPosition) return;
  if (update.view.followScrolls && HasOpen()) {
    // Follow: when the line leaves the note area, the grid turns to the bar
    // that holds it.
    int x = panel_->XOfTime(position);
    QRect notes = panel_->NoteArea();
    if (x < notes.left() || x > notes.right()) {
      const Song& song = TheSong();
      int32_t bar = std::max(BarLengthOf(song, song.settings.timeSig), 1);
      SetScrollPosition(Qt::Horizontal, std::max((position - OpenRecord().start) / bar, 0));
      panel_->songPosition = position;
      UpdateScrollBars();
      return;
    }
  }
  // Only the strips the old and the new line cover are painted again.
  int oldX = panel_->XOfTime(panel_->songPosition), newX = panel_->XOfTime(position);
  panel_->songPosition = position;
  int top = panel_->RulerArea().top(), height = panel_->NoteArea().bottom() - top + 1;
  panel_->update(QRect(oldX - 1, top, 3, height));
  panel_->update(QRect(newX - 1, top, 3, height));
}

void PianoRollWindow::resizeEvent(QResizeEvent* event) {
  ChildView::resizeEvent(event);
  QRect client = ClientArea();
  grid_->setGeometry(360, 0, 52, kHeaderHeight);
  display_->setGeometry(456, 0, 144, kHeaderHeight);
  tool_->setGeometry(604, 0, 70, kHeaderHeight);
  panel_->setGeometry(client.left(), client.top() + kHeaderHeight, client.width(),
                      std::max(client.height() - kHeaderHeight, 0));
  UpdateScrollBars();
}

void PianoRollWindow::UpdateScrollBars() {
  if (!HasOpen()) return;
  const Song& song = TheSong();
  int visibleKeys =
      panel_->KeyboardArea().height() * 12 / editing::OctaveHeight(panel_->verticalZoom);
  if (!placed_ && panel_->KeyboardArea().height() > 0) {
    // The first position centres the pattern's notes, limited to the scroll range.
    placed_ = true;
    KeyRange range = NoteRange(song, song.selection.openPattern);
    QScreen* screen = QGuiApplication::primaryScreen();
    int screenHeight = screen ? screen->size().height() : 768;
    SetScrollPosition(Qt::Vertical, editing::InitialKeyScroll(range.highest, range.lowest,
                                                              screenHeight, visibleKeys));
  }
  SetScrollBar(Qt::Vertical, visibleKeys, editing::kKeyCount);
  int32_t barTicks = std::max(BarLengthOf(song, song.settings.timeSig), 1);
  const PatternRecord& p = OpenRecord();
  int bars = int((p.end - p.start + barTicks - 1) / barTicks);
  int64_t shownTicks =
      editing::PixelsToTicks(panel_->NoteArea().width(), song.settings.timebase, panel_->zoom);
  int visibleBars = std::max(int(shownTicks / barTicks) - 1, 1);
  SetScrollBar(Qt::Horizontal, visibleBars, std::max(bars + 1, visibleBars + 1));
  panel_->topKey = 127 - ScrollState(Qt::Vertical).position;
  panel_->firstBar = ScrollState(Qt::Horizontal).position;
  panel_->update();
}

void PianoRollWindow::Scrolled(Qt::Orientation, const ScrollResult&) { UpdateScrollBars(); }

void PianoRollWindow::wheelEvent(QWheelEvent* event) {
  int steps = event->angleDelta().y() / 120;
  if (steps == 0) return;
  Qt::Orientation bar = event->modifiers() & Qt::ShiftModifier ? Qt::Horizontal : Qt::Vertical;
  SetScrollPosition(bar, std::max(ScrollState(bar).position - steps * 3, 0));
  UpdateScrollBars();
}

void PianoRollWindow::EndEditing() { panel_->selection.clear(); }

}  // namespace tessera

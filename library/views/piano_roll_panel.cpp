// The piano roll panel's layout, pixel conversions, event index and drawing.
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>

#include "editing/piano_roll_geometry.h"
#include "editing/piano_roll_gestures.h"
#include "engine/host/midi.h"
#include "engine/play_state.h"
#include "engine/ports.h"
#include "frame/drawing_objects.h"
#include "frame/engine_link.h"
#include "frame/open_pattern_watch.h"
#include "model/conductor.h"
#include "views/piano_roll_shared.h"
#include "views/piano_roll_window.h"

namespace tessera {

using namespace piano_roll;

namespace {

constexpr int kLaneMiddle = 24;  // the middle line below the lane's top

const char* const kNoteNames[12] = {"C ", "C#", "D ", "Eb", "E ", "F ",
                                    "F#", "G ", "G#", "A ", "Bb", "B "};
// The information line's fields below its headings: position, channel,
// pitch, velocity and length.
const QRect kInfoFields[5] = {QRect(0, 0, 119, 21), QRect(120, 0, 59, 21), QRect(180, 0, 69, 21),
                              QRect(250, 0, 54, 21), QRect(305, 0, 84, 21)};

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
  // Velocity bars are grey, as is a kind without a case above.
  return {128, 128, 128};
}

}  // namespace

int piano_roll::KeyChannel() {
  const PatternRecord& p = OpenRecord();
  // The record counts channels from 1 and the MIDI status byte from 0: channel 10 gives 9, and a
  // note-on of 0x99. A record outside 1 to 16 takes the channel used for new events.
  return p.channel >= 1 && p.channel <= 16 ? p.channel - 1 : editing::NewEventChannel(TheSong());
}

PianoRollPanel::PianoRollPanel(QWidget* parent) : QWidget(parent) {
  setObjectName("PianoRollPanel");
  setMouseTracking(false);
  // Qt then clears no background, so paintEvent must cover every exposed pixel itself; its white
  // fill does that.
  setAttribute(Qt::WA_OpaquePaintEvent);
  WatchOpenPattern(this, [this] {
    BuildIndex();
    update();
  });
}

int32_t PianoRollPanel::ViewStart() const {
  if (!HasOpen()) return 0;
  const Song& song = TheSong();
  // The tick at the view's left edge. A pattern starting at 3840 and scrolled by 2 bars of 1920
  // ticks begins at 7680. The bar length is held at 1 or more, so scrolling still advances by
  // ticks.
  return OpenRecord().start + firstBar * std::max(BarLengthOf(song, song.settings.timeSig), 1);
}

// The areas stack as information line, ruler, keys beside notes, and the lane fixed to the bottom
// edge. Sizes left over from the fixed parts are held at 0 or more, so a tiny window gives empty
// areas instead of negative ones.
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

// TimeAtX undoes this, up to rounding to whole pixels. The two must share inset, zoom and view
// start, or a note would be drawn in one place and hit in another.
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

// Key rows are measured upwards and y runs downwards, hence the subtraction. With topKey's row top
// at 500, a row from 480 down to 470 lies 20 to 30 pixels below the note area's top.
std::pair<int, int> PianoRollPanel::RowPixels(int pitch) const {
  int reference = editing::KeyRowOf(std::clamp(topKey, 0, 127), verticalZoom).top;
  editing::KeyRow row = editing::KeyRowOf(pitch, verticalZoom);
  int top = NoteArea().top() + (reference - row.top);
  return {top, top + (row.top - row.bottom)};
}

// Goes the other way from RowPixels with the same reference row. Callers take a negative result as
// no key at that height.
int PianoRollPanel::PitchAtY(int y) const {
  int reference = editing::KeyRowOf(std::clamp(topKey, 0, 127), verticalZoom).top;
  return editing::PitchAtHeight(reference - (y - NoteArea().top()), verticalZoom);
}

// Walks the event buffer and stores one entry per event, shown or not, in ascending offset order.
// An event with no place in the note area or lane keeps empty rectangles, which the hit tests and
// drawing skip. Each call empties bars_ first, so an index from BarAt holds just until the next
// one.
void PianoRollPanel::BuildIndex() {
  bars_.clear();
  if (!HasOpen()) return;
  const Song& song = TheSong();
  const uint8_t* events = song.edit.buffer.get();
  uint32_t size = song.edit.endOffset;
  const int32_t start = OpenRecord().start;
  // Lane bars widen with the zoom: at zoom 30 the divisor is 3, giving velocity bars 18 / 3 = 6
  // pixels and the others 4 / 3 = 1. From zoom 33 on the divisor stays at 1.
  int laneBarWidth =
      std::max(1, (display.kind == editing::LaneKind::Velocity ? 18 : 4) / std::max(1, 33 - zoom));
  for (uint32_t offset = 0; offset < size && bars_.size() < size_t(kMaxEventIndexEntries);) {
    const uint8_t* e = events + offset;
    uint32_t n = EventSize(e, size - offset);
    // A size of 0 would leave the offset where it is and the loop would never end.
    if (n == 0 || EventStatus(e) == kEndMarker) break;
    Bar bar{offset, {}, {}};
    int x = XOfTime(start + int32_t(EventTime(e)));
    // The pitch byte is checked before it is used to look up a key row.
    if (IsNote(EventStatus(e)) && e[4] < 128) {
      auto [rowTop, rowBottom] = RowPixels(e[4]);
      editing::NoteBarPlace place = editing::NoteBarPlaceOf(e[4], verticalZoom);
      // One pixel is added and at least 2 are kept, so that the shortest note can still be seen
      // and clicked.
      int width =
          std::max(int(editing::TicksToPixels(NoteLength(e), song.settings.timebase, zoom)) + 1, 2);
      bar.note = QRect(x, rowBottom - place.offset + 1, width, place.height);
    }
    // Not an else: in the velocity display one note has both its bar among the notes and its bar
    // in the lane.
    if (editing::ShownInLane(display, e)) {
      int value = editing::LaneValue(display, e);
      QRect lane = LaneArea();
      if (CentredLane(display)) {
        // Above the middle line for values over 63, below it otherwise.
        int middle = lane.top() + kLaneMiddle;
        if (value > 63) {
          // Value 127 gives 3072 / 127 = 24 pixels, the whole way to the top; 64 gives 48 / 127 =
          // 0, raised to 1 so that the bar doesn't vanish.
          int h = std::max((value * 48 - 3024) / 127, 1);
          bar.lane = QRect(x, middle - h, laneBarWidth, h);
        } else {
          // The mirror image: value 0 reaches 24 pixels down and 63 gets the least height of 1.
          // Starting one below the middle leaves the line itself free.
          int h = std::max((3072 - value * 48) / 127, 1);
          bar.lane = QRect(x, middle + 1, laneBarWidth, h);
        }
      } else {
        // The bar stands on the lane's bottom row; 127 fills the full height and 0 still shows one
        // pixel.
        int h = std::max(value * editing::kLaneHeight / 127, 1);
        bar.lane = QRect(x, lane.bottom() + 1 - h, laneBarWidth, h);
      }
    }
    bars_.push_back(bar);
    offset += n;
  }
  // More events than the index holds: the window's paint reports it and
  // recovers (the last edit undone, or the window closed).
  if (bars_.size() >= size_t(kMaxEventIndexEntries)) {
    // A full index is no trouble when its last entry is also the pattern's last event, so the
    // event after it is looked at before the alarm is raised.
    uint32_t offset = bars_.back().offset;
    uint32_t n = EventSize(events + offset, size - offset);
    if (n > 0 && offset + n < size && EventStatus(events + offset + n) != kEndMarker) {
      TheSong().edit.tooLarge = true;
      // A single pixel is enough to make the window's paint run.
      if (parentWidget()) parentWidget()->update(0, 0, 1, 1);
    }
  }
}

// Rebuilds the index even though the method is const, so the answer fits the buffer after an edit.
// An offset where no event starts gives an empty rectangle.
QRect PianoRollPanel::LaneBar(uint32_t offset) const {
  const_cast<PianoRollPanel*>(this)->BuildIndex();
  for (const Bar& b : bars_)
    if (b.offset == offset) return b.lane;
  return {};
}

bool PianoRollPanel::SelectNeighbour(int direction) {
  // With none or several selected there is no single place to step from.
  if (selection.size() != 1) return false;
  BuildIndex();
  uint32_t current = selection.front();
  // Shown events: a note bar, or a bar in the lane's display.
  std::optional<uint32_t> chosen;
  for (const Bar& b : bars_) {
    if (b.note.isEmpty() && b.lane.isEmpty()) continue;
    // Going back, each smaller offset replaces the one before and the last one wins: with shown
    // events at 0, 8 and 16 and 16 selected, 0 is noted, then 8 is kept. Going forward the first
    // larger one ends the search.
    if (direction < 0 && b.offset < current) chosen = b.offset;
    if (direction > 0 && b.offset > current) {
      chosen = b.offset;
      break;
    }
  }
  // At either end the selection stays as it is and the caller is told so.
  if (!chosen) return false;
  selection.assign(1, *chosen);
  Changed();
  return true;
}

QRect PianoRollPanel::KeyRect(int pitch) const {
  auto [top, bottom] = RowPixels(pitch);
  int right = editing::IsBlackKey(pitch) ? kKeyboardWidth / 2 - 1 : kKeyboardWidth - 4;
  // The corner points are inclusive. A key scrolled out of view comes out empty, so asking for its
  // repaint costs nothing.
  return QRect(QPoint(0, top), QPoint(right, bottom)) & KeyboardArea();
}

bool PianoRollPanel::KeyShownDown(int pitch) const {
  return pitch >= 0 && pitch < 128 && keyShown_[size_t(pitch)];
}

void PianoRollPanel::ShowKey(int pitch, bool down) {
  // A key already in the wanted state asks for no repaint.
  if (pitch < 0 || pitch > 127 || keyShown_[size_t(pitch)] == down) return;
  keyShown_[size_t(pitch)] = down;
  // A white key's neighbours lie over its edges: they are drawn again with it.
  QRect keys = KeyRect(pitch);
  if (pitch > 0) keys |= KeyRect(pitch - 1);
  if (pitch < 127) keys |= KeyRect(pitch + 1);
  update(keys & KeyboardArea());
}

QRect PianoRollPanel::NoteBar(uint32_t offset) const {
  const_cast<PianoRollPanel*>(this)->BuildIndex();
  for (const Bar& b : bars_)
    if (b.offset == offset) return b.note;
  return {};
}

// Where bars overlap, the event earlier in the buffer is found. The result is an index into bars_,
// not an event offset.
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
  // Everything drawn below reads bars_, so scrolling or zooming takes effect here without further
  // calls.
  BuildIndex();
  if (exposed_.intersects(InfoArea())) DrawInfo(painter);
  // The ruler's grid lines run down through the note area and must be there before the notes,
  // which are painted over them.
  DrawRuler(painter);
  if (exposed_.intersects(KeyboardArea())) DrawKeyboard(painter);
  DrawNotes(painter);
  if (exposed_.intersects(LaneArea())) DrawLane(painter);
}

void PianoRollPanel::DrawInfo(QPainter& painter) {
  QRect area = InfoArea();
  painter.fillRect(area, QColor(192, 192, 192));
  painter.setPen(Qt::black);
  // The headings stand whether or not a note is selected, each at the left
  // of its field, the value at the right; a line ends each field.
  static const char* const kHeadings[5] = {"Position", "Chan", "Pitch", "Vel", "Length"};
  painter.drawLine(area.left(), area.bottom(), area.right(), area.bottom());
  for (size_t i = 0; i < 5; ++i) {
    painter.drawText(kInfoFields[i].adjusted(2, 1, -3, -2), Qt::AlignVCenter | Qt::AlignLeft,
                     QString::fromLatin1(kHeadings[i]));
    painter.drawLine(kInfoFields[i].right(), 0, kInfoFields[i].right(), area.bottom());
  }
  // The values need exactly one selected event, and that a note; otherwise the headings stand
  // alone.
  if (!HasOpen() || selection.size() != 1) return;
  uint32_t offset = selection.front();
  if (!NoteAt(offset)) return;
  const uint8_t* e = EventAt(offset);
  const Song& song = TheSong();
  // Event times count from the pattern's start, the displayed position from the song's.
  int32_t time = OpenRecord().start + int32_t(EventTime(e));
  int32_t bar = std::max(BarLengthOf(song, song.settings.timeSig), 1);
  int32_t beat = std::max<int32_t>(1, song.settings.timebase);
  // With a timebase of 480 and a bar of 1920, time 4330 reads 3:02:010: two full bars, then 490
  // ticks, which is one beat and 10. Pitch 60 reads C and 60 / 12 - 2 = 3.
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
    // A button other than the right one counts down.
    int delta = (button == Qt::RightButton ? 1 : -1) * (shift ? 10 : 1);
    // The order of kInfoFields must match the InfoField values, since the index is cast straight
    // to a field.
    auto field = editing::InfoField(i);
    if (field == editing::InfoField::Position) {
      // The field is 119 pixels wide: x 0 to 39 gives 0 for bars, 40 to 79 gives 1 for beats, and
      // the rest 2 for ticks.
      int third = (p.x() - kInfoFields[i].left()) * 3 / kInfoFields[i].width();
      int32_t unit = third == 0   ? BarLengthOf(song, song.settings.timeSig)
                     : third == 1 ? std::max<int32_t>(song.settings.timebase, 1)
                                  : 1;
      // Shift's factor of ten applies to the unit: on the beats with a timebase of 480 it moves
      // 4800 ticks.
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
  // In 6/8 with a timebase of 480 a beat is 480 * 4 / 8 = 240 ticks and the bar 1440. The lower
  // limits of 1 keep the divisions and remainders below from meeting a zero.
  int beatTicks = std::max(1, timebase * 4 / std::max(sig.denominator, 1));
  int32_t barTicks = beatTicks * std::max(sig.numerator, 1);
  int drawn = editing::DrawnGridChoice(gridChoice, timebase, zoom, sig.numerator, beatTicks);
  // With the grid off the lines fall on the beats.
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
    // x grows with the time, so nothing further can be visible; lines left of the view are merely
    // skipped, as the loop may start well before it.
    if (x > notes.right()) break;
    if (x < notes.left()) continue;
    bool barLine = (t % barTicks) == 0;
    bool beatLine = (t % beatTicks) == 0;
    painter.setPen(barLine    ? QColor(0, 0, 0)
                   : beatLine ? QColor(128, 128, 128)
                              : QColor(192, 192, 192));
    painter.drawLine(x, ruler.bottom(), x, notes.bottom());
    if (barLine) {
      // Bars and beats are numbered from 1. In 6/8 with 1440 ticks to the bar, tick 1440 is
      // labelled 2, and tick 720 is the bar's beat 720 / 240 + 1 = 4.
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
    // A marker outside the view is dropped, or it would be drawn over the keyboard.
    if (x < notes.left() || x > notes.right()) return;
    painter.setPen(colour);
    painter.drawLine(x, ruler.top(), x, notes.bottom());
  };
  marker(song.settings.leftLocator, QColor(0, 128, 0));
  marker(song.settings.rightLocator, QColor(128, 0, 0));
  // Drawn last, so that it covers a locator at the same place.
  marker(songPosition, QColor(0, 0, 255));
}

void PianoRollPanel::DrawKeyboard(QPainter& painter) {
  QRect area = KeyboardArea();
  // The narrower clip set here must be undone at the end, or the notes and the lane drawn next
  // would be cut off.
  painter.save();
  painter.setClipRect(area & exposed_);
  painter.fillRect(area, Qt::white);
  painter.setFont(FontOf(verticalZoom == 0 ? 2 : 0));
  // White keys first: the black keys lie over their edges.
  for (bool black : {false, true})
    for (int pitch = 0; pitch < editing::kKeyCount; ++pitch) {
      if (editing::IsBlackKey(pitch) != black) continue;
      auto [top, bottom] = RowPixels(pitch);
      // Rows wholly outside the area are passed over; partly visible ones are cut by the clip.
      if (bottom < area.top() || top > area.bottom()) continue;
      bool pressed = keyShown_[size_t(pitch)];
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
        // The octave label sits in the right half, which the black keys leave free. Pitch 60 is
        // C3, the same numbering as the information line's.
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
    // The lines mark the lower edges of the white keys' rows.
    if (editing::IsBlackKey(pitch)) continue;
    int bottom = RowPixels(pitch).second;
    if (bottom >= area.top() && bottom <= area.bottom())
      painter.drawLine(area.left(), bottom, area.right(), bottom);
  }
  for (const Bar& b : bars_) {
    // The bar's grey shadow lies one pixel outside it to the right and below, so the exposed part
    // is tested against a rectangle larger by that pixel. Otherwise a narrow strip repaint could
    // wipe the shadow without drawing it again.
    if (b.note.isEmpty() || !b.note.intersects(area) ||
        !b.note.adjusted(0, 0, 1, 1).intersects(exposed_))
      continue;
    bool selected = std::binary_search(selection.begin(), selection.end(), b.offset);
    painter.setPen(Qt::black);
    painter.setBrush(selected ? Qt::black : Qt::white);
    // Qt draws an outline one pixel wider and higher than the rectangle given, so it is reduced to
    // fit the bar.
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
  // The frame comes after the clip is undone and after the notes, so bars reaching the edge don't
  // cover it.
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
  painter.drawLine(area.left(), area.top() + kLaneMiddle, area.right(), area.top() + kLaneMiddle);
  QColor colour = LaneColour(display.kind);
  for (const Bar& b : bars_) {
    if (b.lane.isEmpty() || !b.lane.intersects(exposed_)) continue;
    bool selected = std::binary_search(selection.begin(), selection.end(), b.offset);
    // A selected bar takes the complementary colour: a controller's blue 0, 0, 255 turns into
    // yellow 255, 255, 0.
    painter.fillRect(
        b.lane,
        selected ? QColor(255 - colour.red(), 255 - colour.green(), 255 - colour.blue()) : colour);
  }
  if (drag_ == Drag::LaneBand) {
    painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRect(press_, last_).normalized());
  }
  painter.setPen(Qt::black);
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(area.adjusted(0, 0, -1, -1));
  painter.restore();
  // The labels lie left of the lane, outside its clip, so they have to wait for the restore above.
  DrawLaneLabels(painter);
}

// The top, middle and bottom values left of the lane, below the keyboard.
void PianoRollPanel::DrawLaneLabels(QPainter& painter) {
  QRect area = LaneArea();
  QRect column(0, area.top(), kKeyboardWidth - 4, area.height());
  if (!column.intersects(exposed_)) return;
  bool pan = display.kind == editing::LaneKind::Controller && display.controller == 10;
  bool bend = display.kind == editing::LaneKind::PitchBend;
  const char* labels[3] = {"127", "64", "0"};
  // Pan is shown around its centre: the raw values 127, 64 and 0 less 64.
  if (pan) labels[0] = "63", labels[1] = "0", labels[2] = "-64";
  // Pitch bend uses the signed range of its 14 bits.
  if (bend) labels[0] = "8191", labels[1] = "0", labels[2] = "-8192";
  painter.save();
  painter.setClipRect(column & exposed_);
  painter.fillRect(column, Qt::white);
  painter.setFont(FontOf(2));
  painter.setPen(Qt::black);
  int rowHeight = area.height() / 3;
  for (int i = 0; i < 3; ++i)
    painter.drawText(QRect(column.left(), column.top() + i * rowHeight, column.width(), rowHeight),
                     Qt::AlignRight | (i == 0   ? Qt::AlignTop
                                       : i == 1 ? Qt::AlignVCenter
                                                : Qt::AlignBottom),
                     labels[i]);
  painter.restore();
}

// Goes straight to the track's port without touching the pattern. Velocity 0 lets the key go, so
// each press needs a second call with the same pitch.
void PianoRollPanel::SendKey(int pitch, int velocity) {
  engine::Engine* engine = TheEngine();
  if (!engine || !HasOpen()) return;
  engine::SendToPort(
      engine->ports, TrackPort(),
      host::PackShort(uint8_t(0x90 | KeyChannel()), uint8_t(pitch), uint8_t(velocity)));
}

void PianoRollPanel::SelectAll() {
  BuildIndex();
  selection.clear();
  // Takes in events that have no bar in the present display too, so a following command reaches
  // more than what is seen.
  for (const Bar& b : bars_) selection.push_back(b.offset);
  // The binary searches made while drawing and dragging depend on ascending offsets.
  std::sort(selection.begin(), selection.end());
  update();
}

// The common end of the gestures and steps that touch events or the selection. The index is
// rebuilt first, because an edit can move offsets and later hit tests would otherwise find the
// wrong events; the notice goes out once the panel's own state is in order.
void PianoRollPanel::Changed() {
  BuildIndex();
  update();
  OpenPatternEdited(this);
}

}  // namespace tessera

#include "views/drum_window.h"

#include <QComboBox>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>

#include "editing/clipboard.h"
#include "editing/piano_roll_geometry.h"
#include "frame/drawing_objects.h"
#include "frame/open_pattern_watch.h"
#include "frame/shell_state.h"
#include "model/conductor.h"
#include "model/drum_kit.h"
#include "model/events.h"
#include "model/song.h"

namespace tessera {
namespace {

constexpr int kListWidth = 150;
constexpr int kRulerHeight = 16;
constexpr int kRowHeight = 14;
constexpr int kHeaderHeight = 20;
const char* const kToolNames[] = {"Arrow", "Drum 1", "Eraser", "Drum 2", "Drum +", "Drum -"};
const char* const kNoteNames[12] = {"C ", "C#", "D ", "Eb", "E ", "F ",
                                    "F#", "G ", "G#", "A ", "Bb", "B "};

bool HasOpen() { return TheSong().selection.openPattern >= 0; }
const PatternRecord& OpenRecord() {
  return TheSong().patterns[size_t(TheSong().selection.openPattern)];
}

}  // namespace

DrumGridPanel::DrumGridPanel(QWidget* parent) : QWidget(parent) {
  setObjectName("DrumGridPanel");
  setAttribute(Qt::WA_OpaquePaintEvent);
  // The hits are indexed afresh on every paint.
  WatchOpenPattern(this, [this] { update(); });
}

QRect DrumGridPanel::ListArea() const {
  return {0, kRulerHeight, kListWidth, std::max(height() - kRulerHeight, 0)};
}
QRect DrumGridPanel::RulerArea() const {
  return {kListWidth, 0, std::max(width() - kListWidth, 0), kRulerHeight};
}
QRect DrumGridPanel::GridArea() const {
  return {kListWidth, kRulerHeight, std::max(width() - kListWidth, 0),
          std::max(height() - kRulerHeight, 0)};
}

int DrumGridPanel::RowTop(int drum) const {
  return GridArea().top() + (drum - firstDrum) * kRowHeight;
}

int DrumGridPanel::DrumAtY(int y) const {
  if (y < GridArea().top()) return -1;
  int drum = firstDrum + (y - GridArea().top()) / kRowHeight;
  return drum <= HighestUsedDrum(TheDrumKit()) ? drum : -1;
}

int DrumGridPanel::XOfTime(int32_t songTime) const {
  int32_t start = HasOpen() ? OpenRecord().start : 0;
  return GridArea().left() + 6 +
         int(editing::TicksToPixels(songTime - start, TheSong().settings.timebase, zoom));
}

int32_t DrumGridPanel::TimeAtX(int x) const {
  int32_t start = HasOpen() ? OpenRecord().start : 0;
  return start + int32_t(editing::PixelsToTicks(x - GridArea().left() - 6,
                                                TheSong().settings.timebase, zoom));
}

QColor DrumGridPanel::BrushOf(int step) {
  static const QColor brushes[8] = {
      QColor(255, 0, 0),   QColor(255, 0, 255),   QColor(0, 0, 255),     QColor(0, 128, 0),
      QColor(0, 128, 128), QColor(128, 128, 128), QColor(192, 192, 192), QColor(194, 194, 194)};
  return brushes[std::clamp(step, 0, 7)];
}

void DrumGridPanel::BuildIndex() {
  hits_.clear();
  if (!HasOpen()) return;
  const Song& song = TheSong();
  const DrumKit& kit = TheDrumKit();
  const uint8_t* events = song.edit.buffer.get();
  uint32_t size = song.edit.endOffset;
  for (uint32_t o = 0; o < size && hits_.size() < size_t(kMaxEventIndexEntries);) {
    const uint8_t* e = events + o;
    uint32_t n = EventSize(e, size - o);
    if (n == 0 || EventStatus(e) == kEndMarker) break;
    if (IsNote(EventStatus(e))) {
      int drum = editing::DrumRowOf(kit, e[4]);
      if (drum >= 0) {
        int x = XOfTime(OpenRecord().start + int32_t(EventTime(e))) - 5;
        hits_.push_back({o, drum, QRect(x, RowTop(drum) + 1, 11, 12)});
      }
    }
    o += n;
  }
}

void DrumGridPanel::SelectAll() {
  BuildIndex();
  selection.clear();
  for (const Hit& h : hits_) selection.push_back(h.offset);
  std::sort(selection.begin(), selection.end());
  update();
}

QRect DrumGridPanel::Ball(uint32_t offset) const {
  const_cast<DrumGridPanel*>(this)->BuildIndex();
  for (const Hit& h : hits_)
    if (h.offset == offset) return h.ball;
  return {};
}

void DrumGridPanel::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.setClipRect(event->rect());
  painter.fillRect(rect(), Qt::white);
  BuildIndex();
  const Song& song = TheSong();
  const DrumKit& kit = TheDrumKit();
  QRect grid = GridArea(), list = ListArea(), ruler = RulerArea();
  // Ruler and grid lines, as the piano roll draws them.
  if (HasOpen()) {
    TimeSignature sig = TimeSigTable(song.settings.timeSig);
    int timebase = std::max<int>(song.settings.timebase, 1);
    int beatTicks = std::max(1, timebase * 4 / std::max(sig.denominator, 1));
    int32_t barTicks = beatTicks * std::max(sig.numerator, 1);
    int drawn = editing::DrawnGridChoice(editing::DrumGridChoice(kit), timebase, zoom,
                                         sig.numerator, beatTicks);
    int32_t step =
        drawn == editing::kNoteLengthOff ? beatTicks : editing::NoteLengthTicks(drawn, timebase);
    const PatternRecord& p = OpenRecord();
    painter.setFont(FontOf(0));
    for (int32_t t = p.start - p.start % barTicks; t <= p.end; t += step) {
      int x = XOfTime(t);
      if (x > grid.right()) break;
      if (x < grid.left()) continue;
      bool bar = t % barTicks == 0, beat = t % beatTicks == 0;
      painter.setPen(bar ? QColor(0, 0, 0) : beat ? QColor(128, 128, 128) : QColor(192, 192, 192));
      painter.drawLine(x, ruler.bottom(), x, grid.bottom());
      if (bar) {
        QRect box(x - 8, ruler.top() + 2, 16, ruler.height() - 4);
        painter.fillRect(box, Qt::black);
        painter.setPen(Qt::white);
        painter.drawText(box, Qt::AlignCenter, QString::number(t / barTicks + 1));
      }
    }
  }
  painter.setPen(Qt::black);
  painter.drawLine(ruler.bottomLeft(), ruler.bottomRight());
  // Rows: name and key at the left, a pale line under each across the grid.
  int last = HighestUsedDrum(kit);
  for (int drum = firstDrum; drum <= last; ++drum) {
    int top = RowTop(drum);
    if (top > height()) break;
    const DrumRecord& d = kit.drums[size_t(drum)];
    painter.setPen(QColor(194, 194, 194));
    painter.drawLine(0, top + kRowHeight - 1, width(), top + kRowHeight - 1);
    painter.setPen(Qt::black);
    int key = editing::DrumKey(kit, drum);
    painter.drawText(QRect(3, top, list.width() - 40, kRowHeight), Qt::AlignVCenter | Qt::AlignLeft,
                     QString::fromStdString(NameText(d.name)));
    painter.drawText(QRect(list.width() - 38, top, 34, kRowHeight),
                     Qt::AlignVCenter | Qt::AlignRight,
                     QString("%1%2").arg(kNoteNames[key % 12]).arg(key / 12 - 2));
  }
  painter.setPen(Qt::black);
  painter.drawLine(list.right(), 0, list.right(), height());
  // Hits.
  painter.setRenderHint(QPainter::Antialiasing, false);
  for (const Hit& h : hits_) {
    if (!h.ball.intersects(grid) || !h.ball.intersects(event->rect())) continue;
    bool selected = std::binary_search(selection.begin(), selection.end(), h.offset);
    int velocity = song.edit.buffer[h.offset + 5];
    QColor brush =
        selected ? QColor(Qt::black)
                 : BrushOf(editing::HitBrushStep(editing::DrumVelocity(kit, h.drum), velocity));
    painter.setPen(Qt::black);
    painter.setBrush(brush);
    painter.drawEllipse(h.ball.adjusted(0, 0, -1, -1));
    painter.setPen(Qt::white);
    painter.drawLine(h.ball.left() + 3, h.ball.top() + 4, h.ball.left() + 3, h.ball.top() + 3);
    painter.drawLine(h.ball.left() + 3, h.ball.top() + 3, h.ball.left() + 5, h.ball.top() + 3);
  }
}

void DrumGridPanel::mousePressEvent(QMouseEvent* event) {
  if (!HasOpen() || event->button() != Qt::LeftButton) return;
  QPoint p = event->position().toPoint();
  if (!GridArea().contains(p)) return;
  Song& song = TheSong();
  const DrumKit& kit = TheDrumKit();
  BuildIndex();
  int drum = DrumAtY(p.y());
  const Hit* hit = nullptr;
  for (const Hit& h : hits_)
    if (h.ball.contains(p)) {
      hit = &h;
      break;
    }
  using editing::DrumTool;
  if (hit) {
    switch (tool) {
      case DrumEditorTool::Arrow:
        if (!std::binary_search(selection.begin(), selection.end(), hit->offset))
          selection.assign(1, hit->offset);
        dragging_ = true;
        press_ = p;
        pressRow_ = hit->drum;
        dragRect_ = hit->ball;
        break;
      case DrumEditorTool::Eraser:
        if (!std::binary_search(selection.begin(), selection.end(), hit->offset))
          selection.assign(1, hit->offset);
        editing::ClearEvents(song, selection);
        break;
      case DrumEditorTool::Drum1:
        editing::DrumToolOnHit(song, kit, hit->drum, hit->offset, DrumTool::Drum1, selection);
        break;
      case DrumEditorTool::Drum2:
        editing::DrumToolOnHit(song, kit, hit->drum, hit->offset, DrumTool::Drum2, selection);
        break;
      case DrumEditorTool::DrumPlus:
        editing::DrumToolOnHit(song, kit, hit->drum, hit->offset, DrumTool::DrumPlus, selection);
        break;
      case DrumEditorTool::DrumMinus:
        editing::DrumToolOnHit(song, kit, hit->drum, hit->offset, DrumTool::DrumMinus, selection);
        break;
    }
  } else if (drum >= 0 && (tool == DrumEditorTool::Drum1 || tool == DrumEditorTool::Drum2)) {
    editing::DrumAddHit(song, kit, drum, TimeAtX(p.x()),
                        tool == DrumEditorTool::Drum1 ? DrumTool::Drum1 : DrumTool::Drum2,
                        selection);
  }
  update();
  OpenPatternEdited(this);
}

void DrumGridPanel::mouseReleaseEvent(QMouseEvent* event) {
  if (!dragging_ || event->button() != Qt::LeftButton) return;
  dragging_ = false;
  QPoint p = event->position().toPoint();
  if (p == press_) return;
  int row = DrumAtY(p.y());
  int offset = row >= 0 ? row - pressRow_ : 0;
  int32_t left = TimeAtX(dragRect_.left() + 5 + (p.x() - press_.x()));
  editing::DragDrumHits(TheSong(), TheDrumKit(), selection, left, offset);
  update();
  OpenPatternEdited(this);
}

void RegisterDrumWindow() {
  WindowDescriptor& d = Descriptor(kDrumWindow);
  d.layoutInPixels = true;
  ControlRecord close;
  close.kind = kControlPushButton;
  close.text = "Close";
  close.x = 227;
  close.y = 0;
  close.width = 42;
  close.height = 18;
  close.command = kCmdDrumClose;
  d.controls = {close};
  RegisterViewFactory(kDrumWindow, [] { return new DrumWindow; });
}

DrumWindow::DrumWindow() : ChildView(kDrumWindow) {
  if (HasOpen()) SetTitle(NameText(OpenRecord().name));
  BuildDrumKeyMap(TheDrumKit());
  panel_ = new DrumGridPanel(this);
  grid_ = new QComboBox(this);
  for (const auto& entry : editing::kNoteLengthTable)
    grid_->addItem(QString::fromLatin1(entry.name.data(), qsizetype(entry.name.size())));
  grid_->setCurrentIndex(editing::DrumGridChoice(TheDrumKit()));
  connect(grid_, &QComboBox::currentIndexChanged, this, [this](int i) {
    TheDrumKit().gridChoice = int16_t(std::clamp(i, 0, editing::kNoteLengthCount - 1));
    panel_->update();
  });
  tool_ = new QComboBox(this);
  for (const char* name : kToolNames) tool_->addItem(name);
  tool_->setCurrentIndex(int(panel_->tool));
  connect(tool_, &QComboBox::currentIndexChanged, this,
          [this](int i) { panel_->tool = DrumEditorTool(std::clamp(i, 0, 5)); });
}

void DrumWindow::Command(int number) {
  if (number == kCmdDrumClose) {
    if (QMdiSubWindow* sub = SubWindow())
      sub->close();
    else
      close();
    return;
  }
  ChildView::Command(number);
}

void DrumWindow::resizeEvent(QResizeEvent* event) {
  ChildView::resizeEvent(event);
  QRect client = ClientArea();
  grid_->setGeometry(336, 0, 52, kHeaderHeight);
  tool_->setGeometry(392, 0, 80, kHeaderHeight);
  panel_->setGeometry(client.left(), client.top() + kHeaderHeight, client.width(),
                      std::max(client.height() - kHeaderHeight, 0));
  UpdateScrollBars();
}

void DrumWindow::UpdateScrollBars() {
  int visible = std::max(panel_->GridArea().height() / kRowHeight, 1);
  SetScrollBar(Qt::Vertical, visible, HighestUsedDrum(TheDrumKit()) + 1);
  panel_->firstDrum = ScrollState(Qt::Vertical).position;
  panel_->update();
}

void DrumWindow::Scrolled(Qt::Orientation, const ScrollResult&) { UpdateScrollBars(); }

void DrumWindow::wheelEvent(QWheelEvent* event) {
  int steps = event->angleDelta().y() / 120;
  if (steps == 0) return;
  SetScrollPosition(Qt::Vertical, std::max(ScrollState(Qt::Vertical).position - steps * 3, 0));
  UpdateScrollBars();
}

}  // namespace tessera

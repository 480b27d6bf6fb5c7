// The drum editor's panel: its areas, the conversions between pixels and
// times, rows and cells, and the drawing of the headings, rows and hits.
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>

#include "editing/piano_roll_geometry.h"
#include "frame/drawing_objects.h"
#include "frame/open_pattern_watch.h"
#include "frame/resources.h"
#include "frame/shell_state.h"
#include "model/conductor.h"
#include "model/drum_kit.h"
#include "model/events.h"
#include "model/midi_names.h"
#include "model/song.h"
#include "views/drum_window.h"

namespace tessera {
namespace {

// The five field rectangles below repeat this height as 21, so both must change together. With the
// 16 pixels of ruler and headings under it, the first drum row starts at y 37.
constexpr int kInfoHeight = 21;
constexpr int kRulerHeight = 16;
// The information line: the single selected hit's fields, then the kit's name.
const QRect kInfoFields[5] = {QRect(0, 0, 119, 21), QRect(120, 0, 59, 21), QRect(180, 0, 69, 21),
                              QRect(250, 0, 54, 21), QRect(305, 0, 84, 21)};
// The first five label the rectangles above by index. The sixth has no rectangle: it heads the
// kit's name, which takes the rest of the line.
const char* const kInfoHeadings[6] = {"Position", "Chan", "Pitch", "Vel", "Length", "Kit"};
// One pixel after the last field's end, the gap kept between the fields too: 305 + 84 + 1 = 390.
constexpr int kKitFieldLeft = 390;
constexpr int kMinimumRowHeight = 14;  // a ball is 12 high
constexpr int kGridInset = 6;          // a hit at the view's start is still whole
const QColor kPaleGrey(194, 194, 194);

bool HasOpen() { return TheSong().selection.openPattern >= 0; }
// Call only after HasOpen() is true: an open pattern of -1 would become a huge index here.
const PatternRecord& OpenRecord() {
  return TheSong().patterns[size_t(TheSong().selection.openPattern)];
}

}  // namespace

// The font is set before the metrics are taken, and the character width is known before the
// columns are laid out in pixels from it.
DrumGridPanel::DrumGridPanel(QWidget* parent) : QWidget(parent) {
  setObjectName("DrumGridPanel");
  // Qt no longer clears the background, so paintEvent has to cover the whole exposed rectangle
  // itself, which its white fill does.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFont(FontOf(0));
  // The hits are indexed afresh on every paint.
  WatchOpenPattern(this, [this] { update(); });
  // Digits are what most cells hold: a character is at least a digit wide,
  // so that "Len" and the note names fit their widths.
  QFontMetrics metrics(font());
  charWidth_ = std::max({metrics.averageCharWidth(), metrics.horizontalAdvance(QChar('0')), 1});
  LayOutColumns();
}

// Must follow a change to the splitter, a column's width or its shown flag: the areas, the cells
// and the hit tests read the pixel positions of the last layout. A negative splitter counts as 0.
void DrumGridPanel::LayOutColumns() {
  editing::LayOutDrumColumns(columns, std::max(splitter, 0), charWidth_);
  update();
}

// At the minimum of 14, a ball 12 high keeps one free pixel above and one below.
int DrumGridPanel::RowHeight() const {
  return std::max(QFontMetrics(font()).height(), kMinimumRowHeight);
}

QRect DrumGridPanel::InfoArea() const { return {0, 0, width(), kInfoHeight}; }
// An index outside 0 to 4 gives a null rectangle, which contains no point.
QRect DrumGridPanel::InfoField(int field) const {
  return field >= 0 && field < 5 ? kInfoFields[field] : QRect();
}
// The rightmost column end sets the width, and the list, ruler and grid derive theirs from it. A
// last column at x 100 and 40 wide gives a heading and list over 0 to 139, the dividing line at
// 140 and the grid from 141.
QRect DrumGridPanel::HeadingArea() const {
  int right = 0;
  for (const auto& c : columns) right = std::max(right, c.x + c.pixelWidth);
  return {0, kInfoHeight, right, kRulerHeight};
}
// Takes two pixels on either side of the dividing line, from the headings down: for a line at 140,
// x 138 to 142. With no column visible the line is at 0, so it can still be pulled out from the
// left border.
bool DrumGridPanel::OnSplitter(QPoint p) const {
  int edge = HeadingArea().right() + 1;
  return p.y() >= HeadingArea().top() && std::abs(p.x() - edge) <= 2;
}

// Width follows the headings. The height stops at 0, so a panel lower than its two top bands gives
// an empty area, not a negative one.
QRect DrumGridPanel::ListArea() const {
  int top = kInfoHeight + kRulerHeight;
  return {0, top, HeadingArea().width(), std::max(height() - top, 0)};
}
QRect DrumGridPanel::RulerArea() const {
  int left = HeadingArea().width() + 1;
  return {left, kInfoHeight, std::max(width() - left, 0), kRulerHeight};
}
QRect DrumGridPanel::GridArea() const {
  int left = HeadingArea().width() + 1, top = kInfoHeight + kRulerHeight;
  return {left, top, std::max(width() - left, 0), std::max(height() - top, 0)};
}

// Counts whole rows: a height of 100 with rows of 14 gives 7, and the two pixels left over are
// ignored. A grid too low for one row still reports 1.
int DrumGridPanel::VisibleRows() const { return std::max(GridArea().height() / RowHeight(), 1); }

// Not limited to the view: a drum above firstDrum gets a y above the grid, and whoever draws with
// it has to clip.
int DrumGridPanel::RowTop(int drum) const {
  return GridArea().top() + (drum - firstDrum) * RowHeight();
}

// Returns -1 both above the grid and below the last used drum; callers tell the two apart by
// comparing y with the grid's top. With the grid at 37, firstDrum 3 and rows of 14, y 66 gives 3 +
// 29 / 14 = 5.
int DrumGridPanel::DrumAtY(int y) const {
  if (y < GridArea().top()) return -1;
  int drum = firstDrum + (y - GridArea().top()) / RowHeight();
  return drum <= HighestUsedDrum(TheDrumKit()) ? drum : -1;
}

// Empty for a hidden column and for a drum above the view, so DrawRows can skip a cell by testing
// isEmpty().
QRect DrumGridPanel::Cell(int drum, int column) const {
  if (column < 0 || column >= kDrumColumnCount || drum < firstDrum) return {};
  const editing::DrumColumn& c = columns[size_t(column)];
  if (c.pixelWidth <= 0) return {};
  return {c.x, RowTop(drum), c.pixelWidth, RowHeight()};
}

// The view scrolls by whole bars from the pattern's start: a start of 3840, firstBar 2 and bars of
// 1920 ticks give 7680. Zero stands for no open pattern.
int32_t DrumGridPanel::ViewStart() const {
  if (!HasOpen()) return 0;
  const Song& song = TheSong();
  return OpenRecord().start + firstBar * std::max(BarLengthOf(song, song.settings.timeSig), 1);
}

// Expects song time, so an event's time needs the pattern's start added first. The view's start
// lies 6 pixels inside the grid, and a ball begins 5 pixels left of its time, so that first ball
// still fits.
int DrumGridPanel::XOfTime(int32_t songTime) const {
  return GridArea().left() + kGridInset +
         int(editing::TicksToPixels(songTime - ViewStart(), TheSong().settings.timebase, zoom));
}

// The inverse of XOfTime, with the same inset taken off. The result is not held within the
// pattern's start and end.
int32_t DrumGridPanel::TimeAtX(int x) const {
  return ViewStart() + int32_t(editing::PixelsToTicks(x - GridArea().left() - kGridInset,
                                                      TheSong().settings.timebase, zoom));
}

QColor DrumGridPanel::BrushOf(int step) {
  static const QColor brushes[8] = {
      QColor(255, 0, 0),   QColor(255, 0, 255),   QColor(0, 0, 255),     QColor(0, 128, 0),
      QColor(0, 128, 128), QColor(128, 128, 128), QColor(192, 192, 192), kPaleGrey};
  return brushes[std::clamp(step, 0, 7)];
}

// Fits the Name column to the widest name among the drums in use, in characters rather than
// pixels. Returns false, with nothing changed or redrawn, when the width already fits.
bool DrumGridPanel::FitNameColumn() {
  const DrumKit& kit = TheDrumKit();
  QFontMetrics metrics(font());
  int widest = 0;
  for (const DrumRecord& d : kit.drums)
    if (d.inUse)
      widest =
          std::max(widest, metrics.horizontalAdvance(QString::fromStdString(NameText(d.name))));
  int width = editing::AutomaticNameWidth(widest, charWidth_);
  auto& name = columns[editing::kDrumColumnName];
  if (width == name.width) return false;
  // A splitter that cuts the columns keeps its place against the columns after "Name".
  if (name.shown && splitter < editing::DrumColumnsWidth(columns, charWidth_))
    splitter = std::max(splitter + (width - name.width) * charWidth_, 0);
  // Stored only now, because the splitter test above needs the total of the old widths. With
  // characters of 7 pixels, a name going from 10 to 12 characters moves a cutting splitter from
  // 100 to 114.
  name.width = int16_t(width);
  LayOutColumns();
  return true;
}

// Refills hits_ with one entry per drum hit, in the buffer's event order and including hits
// outside the view. Offsets and rectangles hold only until the buffer, the scroll position or the
// zoom changes, so each user rebuilds the index before reading it.
void DrumGridPanel::BuildIndex() {
  hits_.clear();
  if (!HasOpen()) return;
  const Song& song = TheSong();
  const DrumKit& kit = TheDrumKit();
  const uint8_t* events = song.edit.buffer.get();
  uint32_t size = song.edit.endOffset;
  int32_t start = OpenRecord().start;
  for (uint32_t o = 0; o < size && hits_.size() < size_t(kMaxEventIndexEntries);) {
    const uint8_t* e = events + o;
    // The bytes left are passed along so that the size can be judged against the buffer's end. A
    // size of 0 must end the walk, as the offset would never advance.
    uint32_t n = EventSize(e, size - o);
    if (n == 0 || EventStatus(e) == kEndMarker) break;
    if (IsNote(EventStatus(e))) {
      // A note on a key without a drum gets no entry: it is neither drawn nor hit.
      int drum = editing::DrumRowOf(kit, e[4]);
      if (drum >= 0) {
        // The ball is 11 wide, so starting 5 pixels left puts its middle column exactly on the
        // event's time. The hit drag in mouseReleaseEvent adds the same 5 back.
        int x = XOfTime(start + int32_t(EventTime(e))) - 5;
        // Centres the ball in its row: a row of 18 leaves 3 pixels above it.
        int top = RowTop(drum) + (RowHeight() - 12) / 2;
        hits_.push_back({o, drum, QRect(x, top, 11, 12)});
      }
    }
    o += n;
  }
}

// Refills hits_ although it is const, so pointers into hits_ do not survive a call. The rectangle
// is empty when the offset has no entry, as for a note whose key has no drum.
QRect DrumGridPanel::Ball(uint32_t offset) const {
  const_cast<DrumGridPanel*>(this)->BuildIndex();
  for (const Hit& h : hits_)
    if (h.offset == offset) return h.ball;
  return {};
}

// Selects what the index holds: hits scrolled out of view are included, notes on keys without a
// drum are not.
void DrumGridPanel::SelectAll() {
  BuildIndex();
  selection.clear();
  for (const Hit& h : hits_) selection.push_back(h.offset);
  std::sort(selection.begin(), selection.end());
  update();
}

// Moves a selection of exactly one hit by step places in event order, whatever row the next hit is
// on. Returns false and keeps the selection when it would pass either end; there is no wrap.
bool DrumGridPanel::SelectNeighbour(int step) {
  BuildIndex();
  if (selection.size() != 1 || hits_.empty()) return false;
  auto at = std::find_if(hits_.begin(), hits_.end(),
                         [&](const Hit& h) { return h.offset == selection.front(); });
  if (at == hits_.end()) return false;
  // Signed arithmetic, so that stepping back from the first hit gives -1 and is caught below.
  ptrdiff_t index = (at - hits_.begin()) + step;
  if (index < 0 || index >= ptrdiff_t(hits_.size())) return false;
  selection.assign(1, hits_[size_t(index)].offset);
  update();
  OpenPatternEdited(this);
  return true;
}

// The drawing order matters: grid lines and rows come before the hits so that the balls cover
// them, and the song position goes over everything. The sort and the index must both come before
// DrawHits, which depends on them.
void DrumGridPanel::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const QRect exposed = event->rect();
  painter.setClipRect(exposed);
  painter.fillRect(exposed, Qt::white);
  painter.setFont(font());
  std::sort(selection.begin(), selection.end());  // the hits look themselves up
  BuildIndex();
  DrawInfo(painter);
  DrawRuler(painter, exposed);
  DrawHeadings(painter);
  DrawRows(painter, exposed);
  DrawHits(painter, exposed);
  // The song position across the ruler and the rows.
  int x = XOfTime(songPosition);
  QRect grid = GridArea();
  if (HasOpen() && x >= grid.left() && x <= grid.right()) {
    painter.setPen(Qt::black);
    painter.drawLine(x, RulerArea().top(), x, grid.bottom());
  }
}

void DrumGridPanel::DrawInfo(QPainter& painter) {
  QRect area = InfoArea();
  painter.fillRect(area, QColor(192, 192, 192));
  painter.setPen(Qt::black);
  painter.drawLine(area.left(), area.bottom(), area.right(), area.bottom());
  QString values[5];
  const Song& song = TheSong();
  // The checks run left to right: one selected hit, then 12 bytes from its offset inside the used
  // buffer, and only then a look at the event itself. If one fails, the five values stay blank.
  if (HasOpen() && selection.size() == 1 && selection.front() + 8 + 4 <= song.edit.endOffset &&
      IsNote(EventStatus(song.edit.buffer.get() + selection.front()))) {
    const uint8_t* e = song.edit.buffer.get() + selection.front();
    // Shown in song bars, as the piano roll and the event list show it.
    int32_t time = OpenRecord().start + int32_t(EventTime(e));
    int32_t bar = std::max(BarLengthOf(song, song.settings.timeSig), 1);
    int32_t beat = std::max<int32_t>(1, song.settings.timebase);
    // With a timebase of 480 and bars of 1920, time 4330 shows as 3:02:010. The padding keeps the
    // text at 12 characters up to bar 99999, and PressInInfo counts characters from the right to
    // tell ticks, beats and bars apart.
    values[0] = QString("%1:%2:%3")
                    .arg(time / bar + 1, 5)
                    .arg((time % bar) / beat + 1, 2, 10, QChar('0'))
                    .arg(time % beat, 3, 10, QChar('0'));
    // The status byte's low four bits hold the channel from 0; it is shown from 1.
    values[1] = QString::number((EventStatus(e) & 0x0F) + 1);
    values[2] = QString::fromStdString(PitchName(e[4]));
    values[3] = QString::number(e[5]);
    values[4] = QString::number(NoteLength(e));
  }
  for (int i = 0; i < 5; ++i) {
    // The 3 pixels taken off the right are also subtracted in PressInInfo to find the character
    // pressed; keep the two equal.
    QRect field = kInfoFields[i].adjusted(2, 1, -3, -2);
    painter.drawText(field, Qt::AlignVCenter | Qt::AlignLeft, kInfoHeadings[i]);
    painter.drawText(field, Qt::AlignVCenter | Qt::AlignRight, values[i]);
    painter.drawLine(kInfoFields[i].right(), 0, kInfoFields[i].right(), area.bottom());
  }
  QRect kit(kKitFieldLeft + 2, 1, std::max(area.width() - kKitFieldLeft - 4, 0), kInfoHeight - 3);
  painter.drawText(
      kit, Qt::AlignVCenter | Qt::AlignLeft,
      QString("%1  %2").arg(kInfoHeadings[5], QString::fromStdString(NameText(TheDrumKit().name))));
}

void DrumGridPanel::DrawRuler(QPainter& painter, const QRect& exposed) {
  QRect grid = GridArea(), ruler = RulerArea();
  if (HasOpen() && grid.width() > 0) {
    const Song& song = TheSong();
    const DrumKit& kit = TheDrumKit();
    TimeSignature sig = TimeSigTable(song.settings.timeSig);
    int timebase = std::max<int>(song.settings.timebase, 1);
    // The timebase counts ticks per quarter note, so the denominator scales it: 480 in 6/8 gives
    // beats of 480 * 4 / 8 = 240 ticks and bars of 1440.
    int beatTicks = std::max(1, timebase * 4 / std::max(sig.denominator, 1));
    int32_t barTicks = beatTicks * std::max(sig.numerator, 1);
    int drawn = editing::DrawnGridChoice(editing::DrumGridChoice(kit), timebase, zoom,
                                         sig.numerator, beatTicks);
    // With the note length off, the lines fall back to one per beat.
    int32_t step =
        drawn == editing::kNoteLengthOff ? beatTicks : editing::NoteLengthTicks(drawn, timebase);
    const PatternRecord& p = OpenRecord();
    // Starts a bar before the leftmost exposed pixel, so that a number box reaching into the
    // exposed part from the left is redrawn too.
    int32_t first = std::max(TimeAtX(std::max(exposed.left(), grid.left())) - barTicks, p.start);
    // Rounds down to a bar line, from which the steps are counted: 5000 with bars of 1920 becomes
    // 3840. For a pattern that starts inside a bar this may lie before its start.
    first -= first % barTicks;
    // The lines end with the last drum's row: below it there is nothing to place.
    int rowsBottom = std::min(grid.bottom(), RowTop(HighestUsedDrum(kit) + 1) - 1);
    painter.save();
    // Spans the full height because the ruler lies above the grid, but only the grid's width, so a
    // number box at the left edge cannot run into the headings.
    painter.setClipRect(exposed.intersected(QRect(grid.left(), 0, grid.width(), height())));
    // Beat numbers only where they fit between the bar boxes.
    const bool beatLabels = XOfTime(first + beatTicks) - XOfTime(first) >= 18;
    for (int32_t t = first; t <= p.end; t += step) {
      int x = XOfTime(t);
      // The 8 is half a number box: a line just past the edge can still show the left half of its
      // box.
      if (x > std::min(grid.right(), exposed.right()) + 8) break;
      bool bar = t % barTicks == 0, beat = t % beatTicks == 0;
      // This pen also writes the beat number below; the bar number switches to white on its black
      // box.
      painter.setPen(bar ? QColor(0, 0, 0) : beat ? QColor(128, 128, 128) : QColor(192, 192, 192));
      painter.drawLine(x, ruler.bottom(), x, rowsBottom);
      // Song bars, so that the numbers match the piano roll's and the track window's.
      if (bar) {
        QRect box(x - 8, ruler.top() + 2, 16, ruler.height() - 4);
        // Three digits need more room: the box grows from 16 to 24 pixels, still centred on the
        // line.
        if (t / barTicks + 1 >= 100) box.adjust(-4, 0, 4, 0);
        painter.fillRect(box, Qt::black);
        painter.setPen(Qt::white);
        painter.drawText(box, Qt::AlignCenter, QString::number(t / barTicks + 1));
      } else if (beat && beatLabels) {
        painter.drawText(QRect(x - 8, ruler.top() + 2, 16, ruler.height() - 4), Qt::AlignCenter,
                         QString::number((t % barTicks) / beatTicks + 1));
      }
    }
    painter.restore();
  }
  // Outside the test above, so the ruler keeps its lower border with no pattern open.
  painter.setPen(Qt::black);
  painter.drawLine(0, ruler.bottom(), width(), ruler.bottom());
}

void DrumGridPanel::DrawHeadings(QPainter& painter) {
  QRect band = HeadingArea();
  painter.fillRect(band, QColor(192, 192, 192));
  painter.setPen(Qt::black);
  for (const auto& c : columns) {
    if (c.pixelWidth <= 0) continue;
    QRect cell(c.x, band.top(), c.pixelWidth, band.height() - 1);
    painter.drawText(cell.adjusted(2, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft,
                     QString::fromUtf8(c.heading));
    painter.drawLine(cell.right(), band.top(), cell.right(), band.bottom());
  }
  // The dividing line that OnSplitter looks for, drawn down to the panel's bottom.
  painter.drawLine(band.right() + 1, band.top(), band.right() + 1, height());
}

void DrumGridPanel::DrawRows(QPainter& painter, const QRect& exposed) {
  const DrumKit& kit = TheDrumKit();
  QRect grid = GridArea();
  int last = HighestUsedDrum(kit);
  int current = CurrentDrum(kit);
  const int rowHeight = RowHeight();
  // Starting at firstDrum meets Cell's condition that the drum is not above the view. Rows outside
  // the exposed rectangle are skipped, and the first one below it ends the loop.
  for (int drum = firstDrum; drum <= last; ++drum) {
    int top = RowTop(drum);
    if (top > exposed.bottom()) break;
    if (top + rowHeight <= exposed.top()) continue;
    painter.setPen(kPaleGrey);
    painter.drawLine(grid.left(), top + rowHeight - 1, grid.right(), top + rowHeight - 1);
    for (int column = 0; column < kDrumColumnCount; ++column) {
      QRect cell = Cell(drum, column);
      if (cell.isEmpty()) continue;
      // The automatic name width leaves the widest name two pixels: one each side.
      QRect inside = cell.adjusted(1, 0, -1, -1);
      const DrumRecord& d = kit.drums[size_t(drum)];
      switch (editing::DrumCellFormOf(column)) {
        case editing::DrumCellForm::Picture: {
          bool on = column == editing::kDrumColumnMute ? d.mute != 0 : d.solo != 0;
          // Mute and Solo share one pair of pictures; a flat grey box stands in when the picture
          // is missing.
          const QPixmap& picture = NamedBitmap(on ? "MUTE_PRESSED" : "MUTE_BUT");
          QRect place(0, 0, 27, 12);
          place.moveCenter(cell.adjusted(0, 0, -1, -1).center());
          if (!picture.isNull())
            painter.drawPixmap(place, picture);
          else
            painter.fillRect(place, on ? Qt::darkGray : Qt::lightGray);
          break;
        }
        case editing::DrumCellForm::Text:
        case editing::DrumCellForm::Button:
          painter.setPen(d.inUse ? Qt::black : Qt::gray);
          painter.drawText(inside, Qt::AlignVCenter | Qt::AlignLeft,
                           QString::fromStdString(editing::DrumCellText(kit, drum, column)));
          break;
        case editing::DrumCellForm::Number:
          painter.setPen(d.inUse ? Qt::black : Qt::gray);
          painter.drawText(inside,
                           Qt::AlignVCenter |
                               (column == editing::kDrumColumnKey ? Qt::AlignLeft : Qt::AlignRight),
                           QString::fromStdString(editing::DrumCellText(kit, drum, column)));
          break;
      }
      // The cell's borders go on after its contents, so a picture or text cannot cover them.
      painter.setPen(QColor(192, 192, 192));
      painter.drawLine(cell.right(), cell.top(), cell.right(), cell.bottom());
      painter.drawLine(cell.left(), cell.bottom(), cell.right(), cell.bottom());
    }
    if (drum == current) {
      // The current drum's cells are drawn inverted.
      QRect row(0, top, ListArea().width(), rowHeight - 1);
      // White combined by exclusive-or flips each pixel, so this has to follow the row's cells.
      // The paint is clipped to the exposed rectangle and starts from white, so a pixel is flipped
      // once per paint. The normal mode must be restored, or the next row would be combined the
      // same way.
      painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
      painter.fillRect(row, Qt::white);
      painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
  }
}

void DrumGridPanel::DrawHits(QPainter& painter, const QRect& exposed) {
  const Song& song = TheSong();
  const DrumKit& kit = TheDrumKit();
  QRect grid = GridArea();
  painter.save();
  painter.setClipRect(exposed.intersected(grid));
  painter.setRenderHint(QPainter::Antialiasing, false);
  for (const Hit& h : hits_) {
    if (!h.ball.intersects(grid) || !h.ball.intersects(exposed)) continue;
    // A binary search, which relies on paintEvent having sorted the selection.
    bool selected = std::binary_search(selection.begin(), selection.end(), h.offset);
    int velocity = song.edit.buffer[h.offset + 5];
    QColor brush =
        selected ? QColor(Qt::black)
                 : BrushOf(editing::HitBrushStep(editing::DrumVelocity(kit, h.drum), velocity));
    painter.setPen(Qt::black);
    painter.setBrush(brush);
    // An outline one pixel wide reaches one pixel past the rectangle's width and height, so a
    // rectangle of 10 by 11 fills the ball's 11 by 12.
    painter.drawEllipse(h.ball.adjusted(0, 0, -1, -1));
    // The highlight: two short strokes from 3 pixels inside the top-left.
    painter.setPen(Qt::white);
    painter.drawLine(h.ball.left() + 3, h.ball.top() + 4, h.ball.left() + 3, h.ball.top() + 3);
    painter.drawLine(h.ball.left() + 3, h.ball.top() + 3, h.ball.left() + 5, h.ball.top() + 3);
  }
  painter.restore();
}

}  // namespace tessera

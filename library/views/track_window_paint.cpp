// The track window's drawing: the control table's own kinds (headings,
// ruler, rows, the pattern area), the columns' cells and lamps, the pattern
// blocks, the locators and the song-position marker.
#include <QPaintEvent>
#include <QPainter>
#include <QStaticText>
#include <algorithm>

#include "engine/transport.h"
#include "frame/drawing_objects.h"
#include "frame/resources.h"
#include "frame/shell_state.h"
#include "model/message_ids.h"
#include "model/song.h"
#include "model/string_table.h"
#include "model/tracks.h"
#include "views/track_window.h"

namespace tessera {
namespace {

// The song-position marker's triangle and band, and the locators' band, at the display size.
int MarkerHeight() { return ScaledPixels(7); }
int MarkerBandWidth() { return ScaledPixels(24); }
// The band has to hold the label box that DrawLocator paints, which reaches the character width
// plus 4 pixels from the line on its outer side. If that box grows, this must grow too, or a moved
// locator leaves pieces of its label behind.
int LocatorBandHalf() { return ScaledPixels(12); }

// Inverts what is already drawn, as the selected rows and blocks show.
void Invert(QPainter& p, const QRect& r) {
  if (r.isEmpty()) return;
  p.save();
  // This mode flips the pixels already there and ignores the source colour, so a second call on
  // the same rectangle undoes the first. The save and restore keep the mode from reaching later
  // drawing.
  p.setCompositionMode(QPainter::RasterOp_NotDestination);
  p.fillRect(r, Qt::black);
  p.restore();
}

}  // namespace

void TrackWindowView::PrepareView() {
  LayOut();
  RefreshToggleTexts();
}

void TrackWindowView::paintEvent(QPaintEvent* event) {
  ChildView::paintEvent(event);
  boxesFresh_ = true;
}

bool TrackWindowView::DrawControl(QPainter& p, const ControlRecord& c) {
  // DrawBlocks and DrawRows skip what lies outside this rectangle. Qt gives an empty one for a
  // painter without a clip, so the painter must arrive with its clip set or no blocks appear.
  const QRect clip = p.clipBoundingRect().toAlignedRect();
  switch (c.kind) {
    case kControlPatternArea:
      p.fillRect(QRect(c.x, c.y, c.width, c.height), Drawing().lightGrey);
      DrawBlocks(p, clip);
      return true;
    case kControlHeadings:
      DrawHeadings(p);
      return true;
    case kControlRuler:
      DrawRuler(p);
      return true;
    case kControlTrackRows:
      DrawRows(p, clip);
      return true;
    case kControlSplitter:
      p.setPen(Drawing().blackPen);
      // Both ends of a line are drawn, hence the minus 1: a splitter at y 20 with height 100 ends
      // at y 119.
      p.drawLine(c.x, c.y, c.x, c.y + c.height - 1);
      return true;
    default:
      return false;
  }
}

// Keeps laid-out texts keyed by the string alone, so an entry holds just for the font it was
// prepared with. The reference points into the cache, which a later call may empty: use it before
// asking for another text.
const QStaticText& TrackWindowView::Text(const QString& text) const {
  auto found = texts_.constFind(text);
  if (found != texts_.constEnd()) return *found;
  // The whole cache goes at once when a new string arrives and more than 4096 are held; texts
  // still in use are laid out again as they are next drawn.
  if (texts_.size() > 4096) texts_.clear();
  QStaticText laidOut(text);
  // Names may contain characters such as < or &, which Qt's automatic format could take for
  // markup.
  laidOut.setTextFormat(Qt::PlainText);
  laidOut.setPerformanceHint(QStaticText::AggressiveCaching);
  laidOut.prepare(QTransform(), FontOf(OwnDescriptor().font));
  return *texts_.insert(text, laidOut);
}

// The painter must already carry the window's own font, since Text lays the string out in that
// font and Qt would otherwise have to lay it out again.
void TrackWindowView::DrawText(QPainter& p, const QRect& box, Qt::Alignment align,
                               const QString& text) const {
  if (text.isEmpty() || box.width() <= 0) return;
  const QStaticText& laidOut = Text(text);
  const QSizeF size = laidOut.size();
  // QRect's right() is the last pixel inside, so 1 is added. In a box at x 10, 30 wide, a text 12
  // wide starts at 28 right-aligned and at 19 centred. One 40 wide starts at 0 or 5, left of the
  // box, and the clip below cuts it.
  qreal x = align & Qt::AlignRight     ? box.right() + 1 - size.width()
            : align & Qt::AlignHCenter ? box.left() + (box.width() - size.width()) / 2
                                       : box.left();
  // The capitals are centred, as in the blocks.
  qreal y = box.top() + (box.height() + capHeight_) / 2 - ascent_;
  // Width alone decides the clipping, so a text that fits may still reach below a low box.
  bool fits = size.width() <= box.width();
  if (!fits) {
    p.save();
    p.setClipRect(box, Qt::IntersectClip);
  }
  p.drawStaticText(QPointF(std::floor(x), std::floor(y)), laidOut);
  if (!fits) p.restore();
}

// A row is one character high, so a block's inside may be lower than the
// font: the capitals are centred in it and the rest is cut at the frame.
void TrackWindowView::DrawBlockName(QPainter& p, const QRect& inside, const QRect& visible,
                                    const Name& name) const {
  // An empty overlap must leave here, before the clip is changed. The name may fill its whole
  // array without a closing zero, so its length is bounded by kNameSize below.
  const QRect clip = inside.intersected(visible);
  if (inside.width() <= 1 || clip.isEmpty() || name[0] == 0) return;
  const QStaticText& laidOut =
      Text(QString::fromUtf8(name.data(), qsizetype(strnlen(name.data(), kNameSize))));
  // With the inside's top at 21, a height of 12 and capitals 8 high, the baseline is 31, leaving 2
  // pixels above and below the capitals.
  const int baseline = inside.top() + (inside.height() + capHeight_) / 2;
  p.setClipRect(clip);
  p.drawStaticText(QPointF(inside.left() + 1, baseline - ascent_), laidOut);
  // Puts back the caller's clip by setting it outright, which spares a save and restore for each
  // block. It relies on the caller clipping to this same rectangle.
  p.setClipRect(visible);
}

void TrackWindowView::DrawHeadings(QPainter& p) const {
  const TrackColumns& columns = TrackSettings().columns;
  p.setFont(FontOf(OwnDescriptor().font));
  for (int16_t index : TrackColumnScreenOrder()) {
    const TrackColumn& c = columns[size_t(index)];
    if (c.pixelWidth <= 0) continue;
    QRect cell(c.x, c.y, c.pixelWidth, metrics_.charHeight);
    p.fillRect(cell, Drawing().white);
    DrawText(p, cell.adjusted(1, 1, 0, 0), Qt::AlignHCenter, QString::fromUtf8(c.heading));
    p.setPen(Drawing().blackPen);
    p.setBrush(Qt::NoBrush);
    // A one-pixel outline falls one pixel past the rectangle on the right and below: a heading at
    // x 40, 30 wide, has its right line at x 70.
    p.drawRect(cell);
  }
}

void TrackWindowView::DrawRuler(QPainter& p) const {
  const QRect r = RulerRect();
  const int top = r.top();
  const int bottom = top + metrics_.charHeight;
  p.setPen(Drawing().blackPen);
  p.drawLine(r.left(), top, r.right(), top);
  p.drawLine(r.left(), bottom, r.right(), bottom);
  p.setFont(FontOf(OwnDescriptor().font));
  // Unnumbered marks rise a quarter of the character height from the lower line, and at least one
  // pixel in a tiny font.
  const int shortTick = std::max(metrics_.charHeight / 4, 1);
  for (const RulerMark& mark : marks_) {
    if (mark.full) {
      p.drawLine(mark.x, bottom, mark.x, top);
      DrawText(p, QRect(mark.x + 2, top + 1, 8 * metrics_.charWidth, metrics_.charHeight - 1),
               Qt::AlignLeft, QString::number(mark.bar));
    } else {
      p.drawLine(mark.x, bottom, mark.x, bottom - shortTick);
    }
  }
}

void TrackWindowView::DrawCell(QPainter& p, int column, const TrackRecord& t,
                               const QRect& cell) const {
  // Leaves out the left and top grid lines. The right and bottom ones lie just past the cell, so
  // those sides need no inset.
  const QRect inside = cell.adjusted(1, 1, 0, 0);
  switch (CellFormOf(column)) {
    case CellForm::Text:
      DrawText(p, inside.adjusted(1, 0, -1, 0), Qt::AlignLeft,
               QString::fromStdString(TrackCellText(column, t, TrackLinks().patchLists)));
      break;
    case CellForm::Number:
      DrawText(p, inside.adjusted(1, 0, -2, 0), Qt::AlignRight,
               QString::fromStdString(TrackCellText(column, t, TrackLinks().patchLists)));
      break;
    case CellForm::Button:
      DrawText(p, inside, Qt::AlignHCenter,
               QString::fromStdString(TrackCellText(column, t, TrackLinks().patchLists)));
      break;
    case CellForm::Picture: {
      const QPixmap& picture = NamedBitmap(TrackCellPicture(column, t));
      // The pixmap is scaled to this size whatever its own; a null one leaves the cell blank.
      QRect place(0, 0, ScaledPixels(kCellPictureWidth), ScaledPixels(kCellPictureHeight));
      place.moveCenter(inside.center());
      if (picture.isNull()) break;
      // A row lower than the picture keeps its grid lines.
      p.save();
      p.setClipRect(inside.adjusted(0, 0, -1, -1), Qt::IntersectClip);
      p.drawPixmap(place, picture);
      p.restore();
      break;
    }
    case CellForm::Lamp:
      // DrawRows fills the lamp itself, after the grid and the inversion, so that a current row
      // does not turn its colour.
      break;
  }
}

// The lamp is the middle half of its cell: a column at x 100, 20 wide, with a row at y 50, 16
// high, gives x 105, y 54, 10 by 8. A hidden column, an unused track or one scrolled off above
// gives an empty rectangle, which DrawRows skips.
QRect TrackWindowView::LampRect(int16_t track) const {
  const TrackColumn& c = TrackSettings().columns[kColumnMidi];
  const TrackRecord& t = TheSong().tracks[size_t(track)];
  if (c.pixelWidth <= 0 || !t.inUse || track < FirstTrack()) return {};
  const int h = metrics_.charHeight;
  return QRect(c.x + c.pixelWidth / 4, t.rowTop + h / 4, std::max(c.pixelWidth / 2, 1),
               std::max(h / 2, 1));
}

void TrackWindowView::DrawRows(QPainter& p, const QRect& clip) const {
  const Song& song = TheSong();
  const TrackColumns& columns = TrackSettings().columns;
  const int h = metrics_.charHeight;
  int firstX = -1, lastX = -1, invertEnd = -1;
  for (int16_t index : TrackColumnScreenOrder()) {
    const TrackColumn& c = columns[size_t(index)];
    if (c.pixelWidth <= 0) continue;
    if (firstX < 0) firstX = c.x;
    lastX = c.x + c.pixelWidth;
    // Ends up as the right edge of the last visible column that stands before the mute column on
    // screen. If there is none it stays -1, and the current track's row is not inverted.
    if (ScreenPositionOf(index) < ScreenPositionOf(kColumnMute)) invertEnd = lastX;
  }
  if (firstX < 0) return;
  p.setFont(FontOf(OwnDescriptor().font));
  QVector<QLine> grid;
  std::vector<int16_t> drawn;
  for (int track = FirstTrack(); track < kTrackCount; ++track) {
    const TrackRecord& t = song.tracks[size_t(track)];
    if (!t.inUse) continue;
    // Leaving the loop here relies on row tops growing with the track number.
    if (t.rowTop > clip.bottom()) break;
    // A row whose bottom line just touches the clip is still drawn, because that line lies at the
    // row's top plus h.
    if (t.rowTop + h < clip.top()) continue;
    drawn.push_back(int16_t(track));
    p.fillRect(QRect(firstX, t.rowTop, lastX - firstX, h), Drawing().white);
    p.setPen(Qt::black);
    for (int16_t index : TrackColumnScreenOrder()) {
      const TrackColumn& c = columns[size_t(index)];
      if (c.pixelWidth <= 0) continue;
      DrawCell(p, index, t, QRect(c.x, t.rowTop, c.pixelWidth, h));
      grid.append(QLine(c.x, t.rowTop, c.x, t.rowTop + h));
    }
    grid.append(QLine(lastX, t.rowTop, lastX, t.rowTop + h));
    grid.append(QLine(firstX, t.rowTop, lastX, t.rowTop));
    grid.append(QLine(firstX, t.rowTop + h, lastX, t.rowTop + h));
  }
  // The grid goes over the texts, whose tails may reach into a row lower than the font.
  p.setPen(Drawing().blackPen);
  p.drawLines(grid);
  for (int16_t track : drawn) {
    const TrackRecord& t = song.tracks[size_t(track)];
    // The inverted part starts one pixel in and stops one short of invertEnd, so the grid lines
    // around it stay black.
    if (t.current && invertEnd > firstX)
      Invert(p, QRect(firstX + 1, t.rowTop + 1, invertEnd - firstX - 1, h - 1));
    QRect lamp = LampRect(track);
    if (!lamp.isEmpty())
      p.fillRect(lamp, lampLit_[size_t(track)] ? Drawing().red : Drawing().white);
  }
}

void TrackWindowView::DrawBlocks(QPainter& p, const QRect& clip) const {
  const Song& song = TheSong();
  const QRect area = PatternArea();
  const QRect visible = area.intersected(clip);
  if (visible.isEmpty()) return;
  p.save();
  // This clip must equal the rectangle handed to DrawBlockName, which sets it again after each
  // name.
  p.setClipRect(visible, Qt::IntersectClip);
  p.setFont(FontOf(OwnDescriptor().font));
  // A focus rectangle: every other pixel.
  QPen focusPen(Qt::black, 1);
  focusPen.setCosmetic(true);
  focusPen.setDashPattern({1.0, 1.0});
  DrawingObjects& d = Drawing();
  BeginBlockMiniatures();
  for (int track = FirstTrack(); track < kTrackCount; ++track) {
    const TrackRecord& t = song.tracks[size_t(track)];
    if (!t.inUse) continue;
    int row = track - FirstTrack();
    // With rows 20 high and the area's top at 60, the track three past the first starts at 120, so
    // a visible bottom of 110 ends the loop there.
    if (area_.areaTop + row * area_.rowHeight > visible.bottom()) break;
    for (int slot = 0; slot < kTrackEntries; ++slot) {
      int16_t index = t.patterns[size_t(slot)];
      // The first index out of range ends a track's list; entries behind it are not looked at.
      if (index < 0 || index >= kPatternCount) break;
      const PatternRecord& pattern = song.patterns[size_t(index)];
      const auto& b = pattern.box;
      // Right and bottom lie one past the block's last pixels: a box from 10 to 50 fills 10 to 49,
      // and its shadow falls on 50.
      const int left = b[0], top = b[1], right = b[2], bottom = b[3];
      // The shadow reaches one pixel past the box.
      if (right < visible.left() || left > visible.right() || bottom < visible.top() ||
          top > visible.bottom())
        continue;
      // One pixel smaller than the fill because the outline is drawn one past its rectangle; for
      // the box from 10 to 50 the lines fall on 10 and 49.
      const QRect frame(left, top, right - left - 1, bottom - top - 1);
      p.fillRect(QRect(left, top, right - left, bottom - top),
                 pattern.mute ? d.lightGrey : d.white);
      DrawBlockMiniature(p, song, index, QRect(left, top, right - left, bottom - top), visible);
      p.setPen(d.blackPen);
      p.setBrush(Qt::NoBrush);
      p.drawRect(frame);
      // A pattern with a parent gets a dotted frame inside its border in place of the shadow.
      if (pattern.parent >= 0) {
        p.setPen(focusPen);
        p.drawRect(frame.adjusted(1, 1, -1, -1));
        p.setPen(d.blackPen);
      } else {
        p.setPen(d.midGreyPen);
        p.drawLine(right, top + 1, right, bottom);
        p.drawLine(left + 1, bottom, right, bottom);
        p.setPen(d.blackPen);
      }
      DrawBlockName(p, QRect(left + 1, top + 1, right - left - 2, bottom - top - 2), visible,
                    pattern.name);
      // Comes last so that miniature, frames and name are inverted together; the shadow lies
      // outside the rectangle and keeps its grey.
      if (pattern.selected) Invert(p, QRect(left, top, right - left, bottom - top));
    }
  }
  p.restore();
}

void TrackWindowView::AfterPaint(QPainter& p) {
  const Song& song = TheSong();
  DrawLocator(p, song.settings.leftLocator, true);
  DrawLocator(p, song.settings.rightLocator, false);
  // Remembers where this paint put the locators, so that LocatorsChanged can clear those places
  // after the ticks have moved on.
  locatorX_ = {MarkerX(song.settings.leftLocator, area_.viewStart, area_.areaLeft, area_.scale),
               MarkerX(song.settings.rightLocator, area_.viewStart, area_.areaLeft, area_.scale)};
  // The marker inverts what it covers, locator labels included, so it has to follow them.
  DrawSongPositionMarker(p);
}

void TrackWindowView::DrawLocator(QPainter& p, int32_t tick, bool left) const {
  const int x = MarkerX(tick, area_.viewStart, area_.areaLeft, area_.scale);
  if (x == kOffArea || x > client_.right()) return;
  const int w = metrics_.charWidth;
  p.save();
  p.setPen(Drawing().midGreyPen);
  p.drawLine(x, area_.areaTop, x, client_.bottom());
  const int top = HeadingsTop() + 1;
  const int bottom = area_.areaTop - 2;
  // The labels stand on the outer sides of the span. With x 200 and a character width of 8, the
  // left one covers 189 to 201 and the right one 200 to 212.
  QRect box = left ? QRect(QPoint(x - w - 3, top), QPoint(x + 1, bottom))
                   : QRect(QPoint(x, top), QPoint(x + w + 4, bottom));
  // Keeps a label near the area's left edge from running over the columns.
  p.setClipRect(QRect(area_.areaLeft, 0, areaWidth_, client_.bottom() + 1), Qt::IntersectClip);
  p.fillRect(box, Qt::black);
  p.setPen(Qt::white);
  p.setFont(FontOf(2));
  p.drawText(box, Qt::AlignCenter | Qt::TextSingleLine,
             QString::fromUtf8(TableText(left ? msg::kTrackLeftLocator : msg::kTrackRightLocator)));
  p.restore();
}

QRect TrackWindowView::LocatorBand(int x) const {
  return QRect(x - LocatorBandHalf(), HeadingsTop() + 1, 2 * LocatorBandHalf() + 1,
               std::max(client_.bottom() - HeadingsTop(), 0));
}

void TrackWindowView::LocatorsChanged() {
  // The old places come from the last paint and the new ones from the song. Several moves before
  // one repaint still work, since locatorX_ changes only in AfterPaint and each call adds its own
  // new bands.
  for (int x : locatorX_)
    if (x != kOffArea) update(LocatorBand(x));
  const Song& song = TheSong();
  for (int32_t tick : {song.settings.leftLocator, song.settings.rightLocator}) {
    int x = MarkerX(tick, area_.viewStart, area_.areaLeft, area_.scale);
    if (x != kOffArea) update(LocatorBand(x));
  }
}

// The band is wider than the triangle: with a height of 7 and a width of 24, the triangle spans x
// - 6 to x + 6 and the band x - 12 to x + 11. It is empty when the tick is out of view.
QRect TrackWindowView::MarkerBand(int32_t tick) const {
  const int x = MarkerX(tick, area_.viewStart, area_.areaLeft, area_.scale);
  if (x == kOffArea || x > client_.right()) return {};
  return QRect(x - MarkerBandWidth() / 2, area_.areaTop - MarkerHeight(), MarkerBandWidth(),
               MarkerHeight());
}

void TrackWindowView::DrawSongPositionMarker(QPainter& p) const {
  const int x = MarkerX(markerTick_, area_.viewStart, area_.areaLeft, area_.scale);
  if (x == kOffArea || x > client_.right()) return;
  const int top = area_.areaTop - MarkerHeight();
  // The triangle points down, its tip on the last pixel above the pattern area.
  const QPoint triangle[3] = {QPoint(x - MarkerHeight() + 1, top),
                              QPoint(x + MarkerHeight() - 1, top), QPoint(x, area_.areaTop - 1)};
  p.save();
  p.setClipRect(QRect(area_.areaLeft, top, areaWidth_, MarkerHeight()), Qt::IntersectClip);
  // Drawing it twice on the same pixels would wipe it out, so it needs a freshly painted
  // background each time.
  p.setCompositionMode(QPainter::RasterOp_NotDestination);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::black);
  p.drawPolygon(triangle, 3);
  p.restore();
}

}  // namespace tessera

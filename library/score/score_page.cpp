/*
 * Breaks a score into rows of whole bars and paints one page of them. FrameOf turns the settings
 * from points into page units, RowsOf fills rows from them, and DrawScorePage paints the rows it
 * gets back. PaginateScore calls DrawScorePage without a painter, so page breaks and drawing come
 * from the same computation and agree as long as setup and layout are unchanged. Within a row,
 * notes are drawn first and leave their head positions behind for the stems, ties, beams and
 * selection that follow.
 */
#include "score/score_page.h"

#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <algorithm>
#include <cmath>
#include <memory>

#include "model/conductor.h"

namespace tessera {
namespace {

// Settings are in points, drawing is in 1/96 inch: 72 points become 96 units, 12 points become 16.
constexpr double kUnitsPerPoint = 96.0 / 72.0;
constexpr double kLine = kLineSpacing;  // 6 units between staff lines
constexpr double kStaffHeight = 4 * kLine;
constexpr double kAboveStaff = 4 * kLine;  // room for ledger lines, "8va" and bar numbers
constexpr double kHeadWidth = 7.5;
constexpr double kHeadHeight = 5.6;
constexpr double kStemLength = 3.5 * kLine;
constexpr double kBeamThickness = 2.6;
// Measured from one beam's edge to the same edge of the next: with beams 2.6 thick, 1.6 units of
// white remain between them. Flags are stepped by the same distance.
constexpr double kBeamGap = 4.2;

// The notation glyphs kept as SVG outlines with their hot spots (from the
// "hotspot: x y" comment), drawn as vectors so that print and PDF stay sharp.
struct Glyph {
  std::unique_ptr<QSvgRenderer> renderer;
  // Stays at (0, 0), the outline's top left corner, when the SVG has no hot spot comment.
  QPointF hotSpot;
  QSizeF size;
};

// Loads a glyph once and keeps it for the life of the program. The hash holds pointers and drops
// none, so a returned glyph stays valid when the hash grows.
const Glyph* GlyphNamed(const QString& name) {
  static QHash<QString, Glyph*> cache;
  auto it = cache.find(name);
  if (it != cache.end()) return it.value();
  Glyph* glyph = nullptr;
  QFile file(QStringLiteral(":/score_glyphs/") + name + QStringLiteral(".svg"));
  if (file.open(QIODevice::ReadOnly)) {
    QByteArray data = file.readAll();
    glyph = new Glyph;
    glyph->renderer = std::make_unique<QSvgRenderer>(data);
    QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("hotspot: (-?[0-9.]+) (-?[0-9.]+)"))
            .match(QString::fromUtf8(data));
    if (m.hasMatch()) glyph->hotSpot = QPointF(m.captured(1).toDouble(), m.captured(2).toDouble());
    glyph->size = glyph->renderer->defaultSize();
  }
  // A file that could not be opened is remembered as null too, so later calls don't try it again.
  cache.insert(name, glyph);
  return glyph;
}

// Places the glyph so that its hot spot falls on `at`, at the SVG's own size. With hot spot (3,
// -1) and `at` (100, 50) the outline's top left corner lands on (97, 51). An x of -999 in the
// override means that the glyph's own hot spot applies.
void DrawGlyph(QPainter& p, const QString& name, QPointF at,
               QPointF hotSpotOverride = QPointF(-999, 0)) {
  const Glyph* g = GlyphNamed(name);
  // A missing or unreadable glyph leaves a gap on the page and the rest is still drawn.
  if (!g || !g->renderer->isValid()) return;
  QPointF hot = hotSpotOverride.x() > -999 ? hotSpotOverride : g->hotSpot;
  g->renderer->render(&p, QRectF(at - hot, g->size));
}

QFont TextFont(double points) {
  QFont font(QStringLiteral("Times New Roman"));
  font.setStyleHint(QFont::Serif, QFont::PreferQuality);
  // Pixel size, not point size: the painter is already scaled to its device, and a point size
  // would bring in the device's resolution a second time. 7 points give 9.33, rounded to 9. QFont
  // rejects a pixel size of 0, hence the minimum of 1.
  font.setPixelSize(std::max(1, int(std::lround(points * kUnitsPerPoint))));
  return font;
}

struct Frame {
  double left, right, top, bottom;
  double titleBlock;
  double rowHeight;
  bool twoStaves;
  double interNote;
  int maxRows;
};

// Everything in a Frame is in page units. It is cheap to compute and is rebuilt by each function
// that needs it, so the results match as long as setup and layout are the same.
Frame FrameOf(const ScorePageSetup& setup, const ScoreLayout& layout) {
  const ScoreSettings& s = setup.settings;
  Frame f;
  f.left = s.leftMargin * kUnitsPerPoint;
  f.right = setup.width - s.rightMargin * kUnitsPerPoint;
  f.top = s.topMargin * kUnitsPerPoint;
  f.bottom = setup.height - s.bottomMargin * kUnitsPerPoint;
  // Title, pattern name and track name lines at about 1.2 times their sizes.
  f.titleBlock = 1.2 * (s.titleSize + 2 * s.namesSize) * kUnitsPerPoint + 6;
  f.twoStaves = layout.clef == Clef::TrebleAndBass;
  f.rowHeight = s.interStave * kUnitsPerPoint + (f.twoStaves ? kLowerStaffOffset : 0);
  f.interNote = s.interNote * kUnitsPerPoint;
  // On screen the limit is set out of the way and the page height alone decides how many rows fit.
  f.maxRows = setup.printer ? s.maxStaves : 1000;
  return f;
}

int KeyWidthSigns(int key) {
  int n = KeySignatureCount(key);
  return n < 0 ? -n : n;
}

// Where the music of a row starts: after the clef, the key signature (its
// width rounded up to whole inter-note steps) and, on the score's first row,
// the time signature.
double MusicStart(const Frame& f, const ScoreLayout& layout, const ScoreRow& row,
                  bool firstRowOfScore) {
  // The row's firstBar must already be set, since its key decides the width. With 3 signs and an
  // inter-note step of 10, 21 units round up to 30 and music starts 32 + 30 + 24 = 86 units from
  // the left margin, or 102 on the score's first row. The step is a divisor and must be above
  // zero.
  int key = layout.bars[size_t(row.firstBar)].key;
  double keyWidth = KeyWidthSigns(key) * 7.0;
  keyWidth = std::ceil(keyWidth / f.interNote) * f.interNote;
  double x = f.left + 32 + keyWidth;
  if (firstRowOfScore) x += 16;
  return x + 24;
}

// Fills rows greedily: bars are added while they fit the width, rows while they fit the height and
// the row limit. Bars are never split or stretched. `reachedEnd` tells whether the last bar of the
// score was placed.
std::vector<ScoreRow> RowsOf(const ScorePageSetup& setup, const ScoreLayout& layout, int firstBar,
                             bool& reachedEnd) {
  Frame f = FrameOf(setup, layout);
  std::vector<ScoreRow> rows;
  reachedEnd = false;
  double rowTop = f.top + f.titleBlock;
  int bar = firstBar;
  int barCount = int(layout.bars.size());
  while (bar < barCount && int(rows.size()) < f.maxRows &&
         rowTop + f.rowHeight <= f.bottom + 1e-6) {
    ScoreRow row;
    row.firstBar = bar;
    // rowTop is the upper edge of the row's whole slot; the stored top is the staff's first line,
    // 24 units lower.
    row.top = rowTop + kAboveStaff;
    double x = MusicStart(f, layout, row, bar == 0);
    while (bar < barCount) {
      double width = layout.bars[size_t(bar)].columns * f.interNote;
      // Two units before the right margin stay free.
      if (x + width > f.right - 2) break;
      x += width;
      ++bar;
    }
    // Leaving here keeps reachedEnd false. If it happens on the page's first row, the result has
    // no rows, which the callers read as a page that holds nothing.
    if (bar == row.firstBar) break;  // a bar wider than a row: nothing more fits
    row.endBar = bar;
    rows.push_back(row);
    rowTop += f.rowHeight;
  }
  reachedEnd = bar >= barCount;
  return rows;
}

void DrawStaff(QPainter& p, double left, double right, double top) {
  for (int i = 0; i < 5; ++i)
    p.drawLine(QPointF(left, top + i * kLine), QPointF(right, top + i * kLine));
}

void DrawKeySignature(QPainter& p, double x, double staffTop, int key, bool bassStaff) {
  // Half-space steps counted from one step above the top line, in the order the signs are written
  // for a treble staff. The first sharp, 1, falls on the top line; the first flat, 5, is 12 units
  // down on the middle line. A bass staff puts the same signs two steps, or 6 units, lower.
  static constexpr int kSharpPos[7] = {1, 4, 0, 3, 6, 2, 5};
  static constexpr int kFlatPos[7] = {5, 2, 6, 3, 7, 4, 8};
  int n = KeySignatureCount(key);
  const int* pos = n > 0 ? kSharpPos : kFlatPos;
  for (int i = 0; i < (n < 0 ? -n : n); ++i) {
    double y = staffTop - kLine / 2 + (pos[i] + (bassStaff ? 2 : 0)) * kLine / 2;
    DrawGlyph(p, n > 0 ? QStringLiteral("SHARP") : QStringLiteral("FLAT"), QPointF(x + i * 7, y));
  }
}

void DrawDigits(QPainter& p, double x, double y, int value) {
  auto digit = [](int d) { return QStringLiteral("TS%1").arg(d); };
  // Two digits are a fixed 1 and the units digit, so 12 is drawn as 1 and 2. This covers values up
  // to 19.
  if (value >= 10) {
    DrawGlyph(p, digit(1), QPointF(x, y));
    DrawGlyph(p, digit(value % 10), QPointF(x + 9, y));
  } else {
    DrawGlyph(p, digit(value), QPointF(x, y));
  }
}

void DrawTimeSignature(QPainter& p, double x, double staffTop, int timeSig) {
  TimeSignature ts = TimeSigTable(timeSig);
  DrawDigits(p, x, staffTop, ts.numerator);
  DrawDigits(p, x, staffTop + 2 * kLine, ts.denominator);
}

void DrawClef(QPainter& p, const Frame& f, double staffTop, Clef clef, bool lower) {
  // The lower staff of a pair takes the bass clef whatever the layout's clef is, and carries no
  // octave mark. The bass clef is anchored on the second line from the top, the treble clef on the
  // fourth.
  bool bass = lower || ClefUsesBassStaff(clef);
  if (bass)
    DrawGlyph(p, QStringLiteral("BASSCLEF"), QPointF(f.left + 4, staffTop + kLine));
  else
    DrawGlyph(p, QStringLiteral("TRCLEF"), QPointF(f.left + 4, staffTop + 3 * kLine));
  int mark = lower ? 0 : ClefOctaveMark(clef);
  if (mark != 0) {
    QFont font = TextFont(7);
    p.setFont(font);
    // drawText places the baseline, so the font's ascent is added below the staff to put the top
    // of the text, not its foot, at 5.5 spaces.
    double y =
        mark > 0 ? staffTop - kLine - 2 : staffTop + 5.5 * kLine + QFontMetricsF(font).ascent();
    p.drawText(QPointF(f.left + 4, y), QStringLiteral("8va"));
  }
}

struct Head {
  double x, y;
};

const QColor kSelectedTeal(0, 128, 128);

void DrawNoteHead(QPainter& p, const ScoreItem& item, Head h, const QColor& colour = Qt::black) {
  QPainterPath path;
  path.addEllipse(QPointF(0, 0), kHeadWidth / 2, kHeadHeight / 2);
  QTransform t;
  // QTransform applies the later call first: the ellipse is tilted about its own centre and then
  // moved to the head's place. In the other order the rotation would swing it around the page's
  // corner.
  t.translate(h.x, h.y);
  t.rotate(-20);
  QPainterPath head = t.map(path);
  // Whole and half notes, values 0 and 1, are outlined; shorter ones are filled.
  if (item.value >= 2) {
    p.fillPath(head, colour);
  } else {
    QPen pen = p.pen();
    pen.setColor(colour);
    pen.setWidthF(1.2);
    p.strokePath(head, pen);
  }
}

// Stems go up from the head's right side and down from its left, 0.4 units inside the edge so that
// no gap shows between line and ellipse.
double StemX(const ScoreItem& item, Head h) {
  return item.stemDown ? h.x - kHeadWidth / 2 + 0.4 : h.x + kHeadWidth / 2 - 0.4;
}

void DrawFlags(QPainter& p, const ScoreItem& item, double stemX, double stemEnd) {
  // The first flagged value gets one flag and each shorter value one more, stacked from the stem's
  // end toward the head.
  int flags = item.value - kFirstFlaggedValue + 1;
  double dir = item.stemDown ? -1 : 1;  // flags run back toward the head
  for (int i = 0; i < flags; ++i) {
    double y = stemEnd + dir * i * kBeamGap;
    QPainterPath flag;
    flag.moveTo(stemX, y);
    flag.cubicTo(stemX + 1, y + dir * 4, stemX + 7, y + dir * 6, stemX + 5, y + dir * 11);
    flag.cubicTo(stemX + 6, y + dir * 7, stemX + 2, y + dir * 5, stemX, y + dir * 3);
    flag.closeSubpath();
    p.fillPath(flag, Qt::black);
  }
}

void DrawLedgerLines(QPainter& p, double x, double staffTop, int relative) {
  // relative: the position from the staff's top line.
  for (int pos = -6; pos >= relative - 1; pos -= 6)
    p.drawLine(QPointF(x - kHeadWidth / 2 - 2, staffTop + pos),
               QPointF(x + kHeadWidth / 2 + 2, staffTop + pos));
  for (int pos = 30; pos <= relative + 1; pos += 6)
    p.drawLine(QPointF(x - kHeadWidth / 2 - 2, staffTop + pos),
               QPointF(x + kHeadWidth / 2 + 2, staffTop + pos));
}

// Indexed by note value, 0 to 6. Whole and half rests share an outline and differ in the hot spot
// given when they are drawn.
const char* const kRestGlyph[] = {"REST1", "REST1", "REST4", "REST8", "REST16", "REST32", "REST64"};
const char* const kAccidentalGlyph[] = {"", "SHARP", "FLAT", "", "NATURAL"};

}  // namespace

// Positions count down in page units from the upper staff's top line, for both staves; a note on
// the lower staff has the staff offset already included.
double ScorePositionY(const ScoreRow& row, int position) { return row.top + position; }

void DrawNoteSymbol(QPainter& p, QPointF at, int value, bool dotted) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  QPen pen(Qt::black);
  pen.setWidthF(0.8);
  p.setPen(pen);
  // Only the value is set, so the stem's direction is ScoreItem's default. The clamp keeps values
  // outside the range from asking for a wrong number of flags.
  ScoreItem item;
  item.value = std::clamp(value, 0, kNoteValueCount - 1);
  Head h{at.x(), at.y()};
  DrawNoteHead(p, item, h);
  if (item.value >= 1) {
    double sx = StemX(item, h), end = h.y - kStemLength;
    p.drawLine(QPointF(sx, h.y), QPointF(sx, end));
    if (item.value >= kFirstFlaggedValue) DrawFlags(p, item, sx, end);
  }
  if (dotted) {
    QPainterPath dot;
    dot.addEllipse(QPointF(h.x + 1.5 * kHeadWidth, h.y), 1.1, 1.1);
    p.fillPath(dot, Qt::black);
  }
  p.restore();
}

double ScoreColumnX(const ScorePageSetup& setup, const ScoreLayout& layout, const ScoreRow& row,
                    int column, bool firstRowOfScore) {
  Frame f = FrameOf(setup, layout);
  double x = MusicStart(f, layout, row, firstRowOfScore);
  // The half step reaches the column's centre: the fourth column of a row, with a step of 10, lies
  // 35 units after the music's start. `firstRowOfScore` must be true exactly for the row whose
  // firstBar is 0 to match the drawing.
  return x + (column - layout.bars[size_t(row.firstBar)].firstColumn + 0.5) * f.interNote;
}

ScorePageResult DrawScorePage(QPainter* painter, const ScorePageSetup& setup,
                              const ScoreLayout& layout, int firstBar, int pageNumber) {
  ScorePageResult result;
  result.rows = RowsOf(setup, layout, firstBar, result.reachedEnd);
  if (!result.rows.empty()) result.bars = result.rows.back().endBar - firstBar;
  // Counting pages and skipping unprinted ones need the layout alone and stop here, before
  // anything touches a painter.
  if (!painter) return result;
  QPainter& p = *painter;
  Frame f = FrameOf(setup, layout);
  const ScoreSettings& s = setup.settings;
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  QPen pen(Qt::black);
  pen.setWidthF(0.8);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);

  // Title, pattern name, track name.
  QFont title = TextFont(s.titleSize);
  QFont names = TextFont(s.namesSize);
  // The text lines follow the real font heights, but the rows below were placed from FrameOf's
  // estimate. A different font can therefore change the gap under the names without moving a page
  // break.
  double y = f.top;
  p.setFont(title);
  QRectF titleRect(f.left, y, f.right - f.left, QFontMetricsF(title).height());
  p.drawText(titleRect, Qt::AlignHCenter | Qt::AlignTop, QString::fromStdString(setup.title));
  y += titleRect.height() + 2;
  p.setFont(names);
  QRectF nameRect(f.left, y, f.right - f.left, QFontMetricsF(names).height());
  p.drawText(nameRect, Qt::AlignHCenter | Qt::AlignTop, QString::fromStdString(setup.patternName));
  y += nameRect.height() + 2;
  p.drawText(QRectF(f.left, y, f.right - f.left, nameRect.height()), Qt::AlignLeft | Qt::AlignTop,
             QString::fromStdString(setup.trackName));
  if (s.pageNumbers && setup.printer) {
    p.drawText(QRectF(f.left, f.bottom - nameRect.height(), f.right - f.left, nameRect.height()),
               Qt::AlignHCenter | Qt::AlignBottom, QString::number(pageNumber));
  }

  for (size_t r = 0; r < result.rows.size(); ++r) {
    const ScoreRow& row = result.rows[r];
    bool firstOfScore = row.firstBar == 0;
    double musicX = MusicStart(f, layout, row, firstOfScore);
    const ScoreBar& startBar = layout.bars[size_t(row.firstBar)];
    // Staff lines end with the last bar, not at the right margin, because rows are not stretched
    // to full width.
    double rowEnd = musicX;
    for (int b = row.firstBar; b < row.endBar; ++b)
      rowEnd += layout.bars[size_t(b)].columns * f.interNote;
    for (int staff = 0; staff < (f.twoStaves ? 2 : 1); ++staff) {
      double top = row.top + staff * kLowerStaffOffset;
      DrawStaff(p, f.left, rowEnd, top);
      bool bassStaff = staff == 1 || ClefUsesBassStaff(layout.clef);
      DrawClef(p, f, top, layout.clef, staff == 1);
      DrawKeySignature(p, f.left + 32, top, startBar.key, bassStaff);
      if (firstOfScore) {
        // The same rounding as in MusicStart, which leaves 16 extra units on this row for the time
        // signature. Change both together, or the signature runs into the key signs or the first
        // note.
        double keyWidth = std::ceil(KeyWidthSigns(startBar.key) * 7.0 / f.interNote) * f.interNote;
        DrawTimeSignature(p, f.left + 32 + keyWidth + 4, top, startBar.timeSig);
      }
    }
    double systemBottom = row.top + kStaffHeight + (f.twoStaves ? kLowerStaffOffset : 0);
    p.drawLine(QPointF(f.left, row.top), QPointF(f.left, systemBottom));
    // Numbered on the page's first row alone. The row's bar is an index into the layout, so the
    // layout's own first bar is added.
    if (r == 0 && s.barNumbers) {
      p.setFont(names);
      p.drawText(QPointF(musicX + 48, row.top - 2 * kLine),
                 QString::number(layout.firstBar + row.firstBar));
    }

    int firstColumn = startBar.firstColumn;
    const ScoreBar& lastBar = layout.bars[size_t(row.endBar - 1)];
    int endColumn = lastBar.firstColumn + lastBar.columns;
    auto columnLeft = [&](int column) { return musicX + (column - firstColumn) * f.interNote; };
    std::vector<std::pair<const ScoreItem*, Head>> heads;
    std::vector<int> rowItems;
    for (size_t i = 0; i < layout.items.size(); ++i) {
      const ScoreItem& item = layout.items[i];
      if (item.column < firstColumn || item.column >= endColumn) continue;
      rowItems.push_back(int(i));
    }
    // Sized for the whole layout so that item indices work directly. Entries are filled for this
    // row's notes; the others stay at (0, 0) and must not be used for drawing.
    std::vector<Head> headOf(layout.items.size(), Head{0, 0});
    std::vector<bool> beamed(layout.items.size(), false);
    for (const ScoreBeam& beam : layout.beams)
      for (int i : beam.items) beamed[size_t(i)] = true;

    struct Chord {
      const ScoreItem* item;
      double x, top, bottom;  // the heads' extent
    };
    std::vector<Chord> chords;
    for (int i : rowItems) {
      const ScoreItem& item = layout.items[size_t(i)];
      double cx = columnLeft(item.column) + f.interNote / 2;
      double staffTop = row.top + item.staff * kLowerStaffOffset;
      switch (item.kind) {
        case ScoreItemKind::BarLine: {
          // A bar line stands at the right edge of its column, the border to the next. The item of
          // the upper staff draws it through both staves.
          double x = columnLeft(item.column + 1);
          if (item.staff == 0) p.drawLine(QPointF(x, row.top), QPointF(x, systemBottom));
          break;
        }
        case ScoreItemKind::TimeSigChange:
          // A change is shown on each staff, whichever staff the item itself names.
          for (int st = 0; st < (f.twoStaves ? 2 : 1); ++st)
            DrawTimeSignature(p, columnLeft(item.column) + 1, row.top + st * kLowerStaffOffset,
                              item.extra);
          break;
        case ScoreItemKind::KeyChange:
          for (int st = 0; st < (f.twoStaves ? 2 : 1); ++st)
            DrawKeySignature(p, columnLeft(item.column) + 2, row.top + st * kLowerStaffOffset,
                             item.extra, st == 1 || ClefUsesBassStaff(layout.clef));
          break;
        case ScoreItemKind::Rest: {
          double mid = staffTop + 2 * kLine;
          // The hot spots set the two rests apart: the whole rest starts 1 unit below the line
          // above the middle one and hangs, while the half rest starts 3 units above the middle
          // line and sits on it.
          if (item.value == 0)
            DrawGlyph(p, QStringLiteral("REST1"), QPointF(cx, mid - kLine), QPointF(3, -1));
          else if (item.value == 1)
            DrawGlyph(p, QStringLiteral("REST1"), QPointF(cx, mid), QPointF(3, 3));
          else
            DrawGlyph(p, QString::fromLatin1(kRestGlyph[item.value]), QPointF(cx, mid));
          if (item.dotted) {
            QPainterPath dot;
            dot.addEllipse(QPointF(cx + 8, mid - kLine / 2), 1.1, 1.1);
            p.fillPath(dot, Qt::black);
          }
          break;
        }
        case ScoreItemKind::Note: {
          Head h{cx, ScorePositionY(row, item.position)};
          // Ties, beams and the selection read this later, so it has to be stored for each note
          // before those steps run.
          headOf[size_t(i)] = h;
          int relative = item.position - item.staff * kLowerStaffOffset;
          DrawLedgerLines(p, cx, staffTop, relative);
          DrawNoteHead(p, item, h);
          int acc = int(item.accidental);
          if (acc > 0 && acc < 5 && kAccidentalGlyph[acc][0])
            DrawGlyph(p, QString::fromLatin1(kAccidentalGlyph[acc]),
                      QPointF(cx - kHeadWidth - 3, h.y));
          if (item.dotted) {
            // A dot would vanish on a staff line. For a head on the middle line, at 12, it moves
            // up to 9, into the space; a head already in a space keeps its dot level.
            double dy = (relative % kLineSpacing == 0) ? -kLine / 2 : 0;
            QPainterPath dot;
            dot.addEllipse(QPointF(cx + 1.5 * kHeadWidth, h.y + dy), 1.1, 1.1);
            p.fillPath(dot, Qt::black);
          }
          // Whole notes have no stem, and beamed notes get theirs with the beam, whose height is
          // not known yet.
          if (item.value >= 1 && !beamed[size_t(i)]) {
            // Notes of one column, staff, value and direction share one stem.
            bool joined = false;
            for (Chord& c : chords) {
              const ScoreItem& o = *c.item;
              if (o.column == item.column && o.staff == item.staff && o.value == item.value &&
                  o.stemDown == item.stemDown) {
                c.top = std::min(c.top, h.y);
                c.bottom = std::max(c.bottom, h.y);
                joined = true;
                break;
              }
            }
            if (!joined) chords.push_back({&item, h.x, h.y, h.y});
          }
          break;
        }
      }
    }

    // Each stem from the head furthest from its end, past the nearest one.
    for (const Chord& c : chords) {
      const ScoreItem& item = *c.item;
      // With stems up and heads at 88 and 100, the stem starts at 100, passes 88 and ends at 67, a
      // full 21 units beyond the upper head.
      Head base{c.x, item.stemDown ? c.top : c.bottom};
      double sx = StemX(item, base);
      double end = item.stemDown ? c.bottom + kStemLength : c.top - kStemLength;
      p.drawLine(QPointF(sx, base.y), QPointF(sx, end));
      if (item.value >= kFirstFlaggedValue) DrawFlags(p, item, sx, end);
    }

    // Ties: to the next piece of the same note, or off the row's end.
    for (int i : rowItems) {
      const ScoreItem& item = layout.items[size_t(i)];
      if (item.kind != ScoreItemKind::Note || (item.tie & 3) == 0) continue;
      Head from = headOf[size_t(i)];
      // Kept when the next piece lies in a later row or is not found: the arc then runs to the end
      // of the staff.
      double toX = rowEnd;
      // The search starts after the item itself, so it relies on a continuation following its note
      // in the list. Source, key and a start exactly at this piece's end must all agree, which
      // keeps other notes of a chord from being taken.
      for (size_t j = size_t(i) + 1; j < layout.items.size(); ++j) {
        const ScoreItem& next = layout.items[j];
        if (next.kind == ScoreItemKind::Note && next.continuation && next.source == item.source &&
            next.key == item.key && next.tick == item.tick + item.duration) {
          if (next.column < endColumn) toX = columnLeft(next.column) + f.interNote / 2;
          break;
        }
      }
      double dir = item.stemDown ? -1 : 1;  // below stem-up heads, above stem-down ones
      double y0 = from.y + dir * 4;
      QPainterPath arc;
      arc.moveTo(from.x + 2, y0);
      // Out along one curve and back along a flatter one. A quadratic curve reaches half its
      // control offset, 2.5 against 1.75, so the arc is 0.75 thick in the middle and pointed at
      // both ends.
      arc.quadTo((from.x + toX) / 2, y0 + dir * 5, toX - 2, y0);
      arc.quadTo((from.x + toX) / 2, y0 + dir * 3.5, from.x + 2, y0);
      p.fillPath(arc, Qt::black);
    }

    // Beams: sloping from the first to the last stem end, moved away from
    // the heads until no stem is shorter than its normal length.
    bool sloping = setup.printer ? s.slopingPrinter : s.slopingScreen;
    for (const ScoreBeam& beam : layout.beams) {
      const ScoreItem& first = layout.items[size_t(beam.items.front())];
      // The first note decides the row for the whole beam, so a beam's notes must all lie in one
      // row; heads of other rows have no position here.
      if (first.column < firstColumn || first.column >= endColumn) continue;
      double dir = beam.stemDown ? 1 : -1;
      // One stem per column: a chord's stem reaches from its furthest head
      // to the beam, its nearest head (the tip) setting the beam's height.
      struct Stem {
        double x, tip, base;
      };
      std::vector<Stem> stems;
      for (int i : beam.items) {
        double x = StemX(layout.items[size_t(i)], headOf[size_t(i)]);
        double y = headOf[size_t(i)].y;
        // Notes of one column have the same stem x. Comparing with the last stem alone is enough
        // when the beam lists its notes column by column.
        if (!stems.empty() && std::abs(stems.back().x - x) < 0.5) {
          Stem& st = stems.back();
          st.tip = beam.stemDown ? std::max(st.tip, y) : std::min(st.tip, y);
          st.base = beam.stemDown ? std::min(st.base, y) : std::max(st.base, y);
          continue;
        }
        stems.push_back({x, y, y});
      }
      double x0 = stems.front().x, x1 = stems.back().x;
      double y0 = stems.front().tip + dir * kStemLength, y1 = stems.back().tip + dir * kStemLength;
      // A level beam takes the height of the stem end that lies furthest out, so the other stems
      // can only get longer.
      if (!sloping) {
        double extreme = y0;
        for (const Stem& st : stems) {
          double e = st.tip + dir * kStemLength;
          extreme = beam.stemDown ? std::max(extreme, e) : std::min(extreme, e);
        }
        y0 = y1 = extreme;
      }
      // A beam whose notes share one column has no width; the test avoids dividing by zero.
      double slope = x1 > x0 ? (y1 - y0) / (x1 - x0) : 0;
      double shift = 0;
      for (const Stem& st : stems) {
        double beamY = y0 + slope * (st.x - x0);
        // Positive when the beam lies on the stem's side of the head. With stems up and tips at
        // 100, 85 and 100, a beam at 79 leaves the middle stem 6 long. The shift of 15 moves the
        // beam to 64 and makes that stem 21.
        double length = (st.tip - beamY) * -dir;
        if (length < kStemLength) shift = std::max(shift, kStemLength - length);
      }
      // Both ends move equally, so the slope used for the stems below still holds.
      y0 += dir * shift;
      y1 += dir * shift;
      for (const Stem& st : stems)
        p.drawLine(QPointF(st.x, st.base), QPointF(st.x, y0 + slope * (st.x - x0)));
      for (int b = 0; b < beam.beams; ++b) {
        // Further beams stack back toward the heads, as does each one's thickness, so stems end
        // flush with the outermost edge. Each beam spans the group from first to last stem.
        double off = -dir * b * kBeamGap;
        QPainterPath band;
        band.moveTo(x0, y0 + off);
        band.lineTo(x1, y1 + off);
        band.lineTo(x1, y1 + off - dir * kBeamThickness);
        band.lineTo(x0, y0 + off - dir * kBeamThickness);
        band.closeSubpath();
        p.fillPath(band, Qt::black);
      }
    }
    // Selected notes again in teal on top of everything of the row.
    if (setup.showSelection) {
      for (int i : rowItems) {
        const ScoreItem& item = layout.items[size_t(i)];
        if (item.kind != ScoreItemKind::Note || !item.selected) continue;
        DrawNoteHead(p, item, headOf[size_t(i)], kSelectedTeal);
      }
    }
  }
  p.restore();
  return result;
}

std::vector<int> PaginateScore(const ScorePageSetup& setup, const ScoreLayout& layout) {
  std::vector<int> pages;
  int bar = 0;
  while (true) {
    ScorePageResult page = DrawScorePage(nullptr, setup, layout, bar, int(pages.size()) + 1);
    // Also the result for a layout without bars.
    if (page.bars <= 0) return {};  // no bar fits: the pages would never end
    pages.push_back(bar);
    if (page.reachedEnd) return pages;
    bar += page.bars;
  }
}

}  // namespace tessera

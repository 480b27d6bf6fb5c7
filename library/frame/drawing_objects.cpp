/*
 * Keeps one shared set of brushes, pens and fonts, with tables of character metrics measured from
 * those fonts. BuildFonts reads the display size while it runs, so a new size reaches the fonts
 * and metrics only when it is called again after SetDisplaySize. The lookups by index limit the
 * index to the table, so a wrong one yields the first or last font. System metrics are read afresh
 * on each call and not kept here.
 */
#include "frame/drawing_objects.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QMdiSubWindow>
#include <QPalette>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <algorithm>

#include "frame/display_size.h"

namespace tessera {
namespace {

// The position in this table is the font index used by the fonts and both metrics tables, so
// reordering rows changes what callers draw with.
constexpr FontRow kFontRows[kFontCount] = {
    {"MS Sans Serif", 9, 400, false},  {"MS Sans Serif", 9, 700, false}, {nullptr, 9, 400, false},
    {"MS Sans Serif", 36, 400, false}, {"Fixedsys", 9, 400, true},
};

}  // namespace

DrawingObjects& Drawing() {
  static DrawingObjects objects;
  return objects;
}

void CreateBrushesAndPens() {
  DrawingObjects& d = Drawing();
  d.teal = QBrush(QColor(0, 128, 128));
  d.red = QBrush(QColor(255, 0, 0));
  d.blue = QBrush(QColor(0, 0, 255));
  d.yellow = QBrush(QColor(255, 255, 0));
  d.green = QBrush(QColor(0, 128, 0));
  d.purple = QBrush(QColor(128, 0, 128));
  d.magenta = QBrush(QColor(255, 0, 255));
  // Copied from the palette at this moment; a later palette change shows only after this function
  // runs again.
  d.window = QBrush(QApplication::palette().color(QPalette::Base));
  d.paleGrey = QBrush(QColor(194, 194, 194));
  d.lightGrey = QBrush(QColor(192, 192, 192));
  d.midGrey = QBrush(QColor(128, 128, 128));
  d.darkGrey = QBrush(QColor(64, 64, 64));
  d.white = QBrush(Qt::white);
  d.black = QBrush(Qt::black);
  auto pen = [](QColor colour, Qt::PenStyle style = Qt::SolidLine) {
    QPen p(colour, 1, style);
    // A cosmetic pen stays one pixel wide whatever the painter's transformation.
    p.setCosmetic(true);
    return p;
  };
  d.redPen = pen(QColor(255, 0, 0));
  d.bluePen = pen(QColor(0, 0, 255));
  d.darkGreyPen = pen(QColor(64, 64, 64));
  d.lightGreyPen = pen(QColor(192, 192, 192));
  d.midGreyPen = pen(QColor(128, 128, 128));
  d.blackPen = pen(Qt::black);
  d.dottedBlackPen = pen(Qt::black, Qt::DotLine);
}

const FontRow& FontTableRow(int index) { return kFontRows[std::clamp(index, 0, kFontCount - 1)]; }

QString SubstituteFace(const FontRow& row) {
  if (row.face && QFontDatabase::hasFamily(QString::fromLatin1(row.face)))
    return QString::fromLatin1(row.face);
  if (row.fixedPitch) return QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
  QFont sans;
  sans.setStyleHint(QFont::SansSerif);
  sans.setFamily(QStringLiteral("Sans Serif"));
  // QFontInfo gives the family that was actually matched, not the generic name asked for.
  return QFontInfo(sans).family();
}

void BuildFonts(const QWidget* device) {
  DrawingObjects& d = Drawing();
  for (int i = 0; i < kFontCount; ++i) {
    const FontRow& row = kFontRows[i];
    QFont font(SubstituteFace(row));
    font.setStyleHint(row.fixedPitch ? QFont::TypeWriter : QFont::SansSerif);
    font.setPixelSize(ScaledPixels(row.height));
    font.setWeight(row.weight >= 700 ? QFont::Bold : QFont::Normal);
    font.setFixedPitch(row.fixedPitch);
    d.fonts[size_t(i)] = font;
    // Measured on the given widget, so the metrics match its resolution; a null device falls back
    // to the default one.
    QFontMetrics metrics = device ? QFontMetrics(font, device) : QFontMetrics(font);
    // At least 1, so a unit never collapses to zero size.
    FontMetricsTable()[size_t(i)] = {std::max(metrics.averageCharWidth(), 1),
                                     std::max(metrics.height(), 1)};
    // The same font at its unscaled height: at 200 % the 9-pixel row is drawn at 18, while this
    // copy is measured at 9.
    QFont designed = font;
    designed.setPixelSize(row.height);
    QFontMetrics at100 = device ? QFontMetrics(designed, device) : QFontMetrics(designed);
    DesignedMetricsTable()[size_t(i)] = {std::max(at100.averageCharWidth(), 1),
                                         std::max(at100.height(), 1)};
  }
}

const QFont& FontOf(int index) {
  return Drawing().fonts[size_t(std::clamp(index, 0, kFontCount - 1))];
}

CharMetrics MetricsOf(int index) {
  return FontMetricsTable()[size_t(std::clamp(index, 0, kFontCount - 1))];
}

std::array<CharMetrics, kFontCount>& DesignedMetricsTable() {
  static std::array<CharMetrics, kFontCount> metrics;
  return metrics;
}

CharMetrics DesignedMetricsOf(int index) {
  return DesignedMetricsTable()[size_t(std::clamp(index, 0, kFontCount - 1))];
}

SystemMetrics ReadSystemMetrics(const QWidget* frame, int clientWidth, int clientHeight) {
  SystemMetrics m;
  const QScreen* screen =
      frame && frame->screen() ? frame->screen() : QGuiApplication::primaryScreen();
  // Without any screen a 1024 by 768 area stands in, so the layout still has a size.
  QRect full = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
  m.screenWidth = full.width();
  m.screenHeight = full.height();
  m.clientWidth = clientWidth;
  m.clientHeight = clientHeight;
  QStyle* style = QApplication::style();
  // Never shown; it only lets the style answer for an MDI child's title bar and frame.
  QMdiSubWindow probe;
  m.captionHeight = style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &probe);
  m.frameWidth = m.frameHeight =
      style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, &probe);
  m.borderWidth = m.borderHeight = 1;
  m.scrollBarWidth = m.scrollBarHeight = style->pixelMetric(QStyle::PM_ScrollBarExtent);
  // Icons follow the display size, 32 becoming 48 at 150 %, whereas the caption, frame and scroll
  // bar sizes are taken as the style reports them.
  m.iconWidth = m.iconHeight = ScaledPixels(32);
  return m;
}

void ReleaseDrawingObjects() {
  // Assigning fresh values empties the shared objects in place, so references to them stay valid,
  // but the brushes, pens and fonts must be built again before further drawing.
  Drawing() = DrawingObjects();
  FontMetricsTable() = {};
  DesignedMetricsTable() = {};
}

}  // namespace tessera

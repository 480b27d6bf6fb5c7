/*
 * Turns embedded SVG pictures and dialog templates into pixmaps, cursors, icons and widgets.
 * Shared pictures live in two places: a table of slots indexed by string id, which the Load
 * functions must fill before a lookup finds anything, and a cache by name, which fills itself on
 * first request. Both are released together, and a new display size renders the drawn pictures
 * again.
 */
#include "frame/resources.h"

#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QRegularExpression>
#include <QScreen>
#include <QSvgRenderer>
#include <QUiLoader>
#include <algorithm>
#include <map>
#include <string>

#include "frame/display_size.h"
#include "frame/string_resources.h"

namespace tessera {
namespace {

// For example "bitmaps", "RTZ" and ".svg" give ":/bitmaps/RTZ.svg". The name's length is passed
// along because a string_view need not end in a null character.
QString ResourcePath(const char* folder, std::string_view name, const char* extension) {
  return QStringLiteral(":/%1/%2%3")
      .arg(QLatin1String(folder), QString::fromUtf8(name.data(), qsizetype(name.size())),
           QLatin1String(extension));
}

// A missing file gives an empty array, which RenderSvg turns into a null pixmap, so callers need
// no check of their own.
QByteArray ReadResource(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

// The screen's device pixels per logical pixel; pictures are rendered with
// that many pixels so that a high-density screen shows them sharp.
qreal ScreenPixelRatio() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? std::max<qreal>(screen->devicePixelRatio(), 1.0) : 1.0;
}

// Without a size: the picture's own size at the display size, with the
// screen's pixel ratio, so it keeps that logical size when drawn. Cursors
// and icons give their size and stay at one pixel per pixel.
QPixmap RenderSvg(const QByteArray& svg, QSize size = {}) {
  // Noted before `size` is filled in below; afterwards the two cases could no longer be told
  // apart.
  const bool forDrawing = size.isEmpty();
  if (svg.isEmpty()) return {};
  QSvgRenderer renderer(svg);
  if (!renderer.isValid()) return {};
  if (size.isEmpty()) {
    QSize own = renderer.defaultSize();
    size = QSize(ScaledPixels(own.width()), ScaledPixels(own.height()));
  }
  // A picture whose own or scaled size is empty stops here, since a painter cannot draw on a null
  // pixmap.
  if (size.isEmpty()) return {};
  qreal ratio = forDrawing ? ScreenPixelRatio() : 1.0;
  // A 20 x 10 picture at ratio 1.5 gets 30 x 15 pixels. With the ratio set before the painter
  // starts, the painter works in logical units, so rendering to 20 x 10 fills the whole pixmap.
  QPixmap pixmap(size * ratio);
  pixmap.setDevicePixelRatio(ratio);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
  return pixmap;
}

const QPixmap& EmptyPixmap() {
  static const QPixmap empty;
  return empty;
}

ResourceTables& Tables() {
  static ResourceTables tables;
  return tables;
}

// The transparent comparison lets a string_view be looked up without building a string. Map
// entries do not move when others are added, so a reference to a picture holds until the cache is
// cleared.
std::map<std::string, QPixmap, std::less<>>& NamedCache() {
  static std::map<std::string, QPixmap, std::less<>> cache;
  return cache;
}

}  // namespace

QWidget* LoadUiDialog(std::string_view name, QWidget* parent) {
  QFile file(ResourcePath("dialogs", name, ".ui"));
  if (!file.open(QIODevice::ReadOnly)) return nullptr;
  QUiLoader loader;
  return loader.load(&file, parent);
}

// Id 1001 is searched as the objectName "1001", at any depth below `dialog`.
QWidget* FindControl(QWidget* dialog, int id) {
  if (!dialog) return nullptr;
  return dialog->findChild<QWidget*>(QString::number(id));
}

QPixmap LoadBitmapNamed(std::string_view name) {
  if (name.empty()) return {};
  return RenderSvg(ReadResource(ResourcePath("bitmaps", name, ".svg")));
}

QPixmap LoadBitmap(int stringId) {
  const std::string* name = ResourceString(stringId);
  return name ? LoadBitmapNamed(*name) : QPixmap();
}

// Both "hotspot: 4 7" and hotspot="4,7" give (4, 7). Values are capped at 31, the last pixel of a
// 32 x 32 cursor, so "hotspot: 40 5" gives (31, 5).
QPoint CursorHotSpot(const QByteArray& svg, QPoint fallback) {
  static const QRegularExpression pattern(
      QStringLiteral(R"(hotspot\s*[:=]\s*"?\s*(\d+)\s*[, ]\s*(\d+))"));
  QRegularExpressionMatch match = pattern.match(QString::fromUtf8(svg));
  if (!match.hasMatch()) return fallback;
  return {std::min(match.captured(1).toInt(), 31), std::min(match.captured(2).toInt(), 31)};
}

QCursor LoadCursorNamed(std::string_view name, bool* loaded) {
  QByteArray svg = ReadResource(ResourcePath("cursors", name, ".svg"));
  QPixmap picture = RenderSvg(svg, {32, 32});
  if (loaded) *loaded = !picture.isNull();
  if (picture.isNull()) return QCursor(Qt::ArrowCursor);
  QPoint hot = CursorHotSpot(svg, {16, 16});
  return QCursor(picture, hot.x(), hot.y());
}

QIcon LoadIconNamed(std::string_view name) {
  QByteArray svg = ReadResource(ResourcePath("icons", name, ".svg"));
  if (svg.isEmpty()) return {};
  QIcon icon;
  // Each size is rendered from the vector picture, so that these sizes need no scaling of a
  // bitmap.
  for (int size : {16, 32, 48}) {
    QPixmap picture = RenderSvg(svg, {size, size});
    if (!picture.isNull()) icon.addPixmap(picture);
  }
  return icon;
}

void LoadControlBitmaps() {
  // Slot n belongs to string id 416 + n, so the table covers ids 416 to 486.
  for (int slot = 0; slot < kControlBitmapCount; ++slot)
    Tables().controlBitmaps[size_t(slot)] = LoadBitmap(kFirstControlBitmapId + slot);
}

void LoadGlyphPictures() {
  for (int slot = 0; slot < kGlyphPictureCount; ++slot)
    Tables().glyphs[size_t(slot)] = LoadBitmap(kFirstGlyphId + slot);
}

void LoadCursorsAndIcons() {
  ResourceTables& t = Tables();
  t.arrow = QCursor(Qt::ArrowCursor);
  t.resizeHorizontal = QCursor(Qt::SizeHorCursor);
  for (int slot = 0; slot < kToolCursorCount; ++slot) {
    const std::string* name = ResourceString(kFirstToolCursorId + slot);
    // Stays false when the string table has no name for the slot, as LoadCursorNamed is then not
    // called.
    bool loaded = false;
    t.toolCursors[size_t(slot)] = name ? LoadCursorNamed(*name, &loaded) : QCursor(Qt::ArrowCursor);
    t.toolCursorLoaded[size_t(slot)] = loaded;
  }
  t.about = LoadIconNamed("ABOUT");
  t.mdiWindow = LoadIconNamed("MDI_WINDOW_ICON");
  t.nonMdiWindow = LoadIconNamed("NONMDI_WINDOW_ICON");
}

// Lets the pictures go at a time the caller chooses; the function statics would otherwise hold
// them until program exit, when the Qt application object may be gone.
void ReleaseResourceTables() {
  Tables() = ResourceTables();
  NamedCache().clear();
}

ResourceTables& Resources() { return Tables(); }

// Named pictures are only dropped here and render at the new size when next asked for. References
// from NamedBitmap must therefore not be kept across this call. Cursors and icons are left alone
// because their pixel sizes are fixed.
void ReloadPictures() {
  LoadControlBitmaps();
  LoadGlyphPictures();
  NamedCache().clear();
}

const QPixmap& ControlBitmap(int stringId) {
  int slot = stringId - kFirstControlBitmapId;
  if (slot < 0 || slot >= kControlBitmapCount) return EmptyPixmap();
  return Tables().controlBitmaps[size_t(slot)];
}

const QPixmap& GlyphPicture(int stringId) {
  int slot = stringId - kFirstGlyphId;
  if (slot < 0 || slot >= kGlyphPictureCount) return EmptyPixmap();
  return Tables().glyphs[size_t(slot)];
}

const QPixmap& NamedBitmap(std::string_view name) {
  auto& cache = NamedCache();
  auto it = cache.find(name);
  // A missing picture is stored too, as a null pixmap, so later requests do not search the
  // resources again.
  if (it == cache.end()) it = cache.emplace(std::string(name), LoadBitmapNamed(name)).first;
  return it->second;
}

const QCursor& ToolCursor(int stringId) {
  int slot = stringId - kFirstToolCursorId;
  if (slot < 0 || slot >= kToolCursorCount) return Tables().arrow;
  return Tables().toolCursors[size_t(slot)];
}

}  // namespace tessera

// The launcher's resources loaded by name: dialog templates, bitmaps,
// cursors and icons, and the tables of bitmap, cursor and glyph slots that
// start-up fills by string id. A resource that is missing leaves its slot
// empty: drawing it draws nothing.
#pragma once

#include <QCursor>
#include <QIcon>
#include <QPixmap>
#include <QPoint>
#include <QString>
#include <QWidget>
#include <array>
#include <string_view>

namespace tessera {

inline constexpr int kFirstControlBitmapId = 416;
inline constexpr int kControlBitmapCount = 71;
inline constexpr int kFirstToolCursorId = 384;
inline constexpr int kToolCursorCount = 13;
inline constexpr int kFirstGlyphId = 512;
inline constexpr int kGlyphPictureCount = 86;

// ":/dialogs/NAME.ui" built into a widget owned by `parent`; nullptr when the
// template is missing or broken. Each control's objectName is its id.
QWidget* LoadUiDialog(std::string_view name, QWidget* parent = nullptr);
QWidget* FindControl(QWidget* dialog, int id);
template <typename Control>
Control* FindControlAs(QWidget* dialog, int id) {
  return qobject_cast<Control*>(FindControl(dialog, id));
}

// ":/bitmaps/NAME.svg" at its own size; a null pixmap when missing.
QPixmap LoadBitmapNamed(std::string_view name);
// The bitmap whose name is the string table's text of `stringId`.
QPixmap LoadBitmap(int stringId);
// ":/cursors/NAME.svg" as a 32 x 32 cursor; its hot spot comes from a
// "hotspot: x y" note in the picture (a comment or hotspot="x,y"), else the centre. `loaded` tells
// whether the picture was there (the arrow is returned otherwise).
QCursor LoadCursorNamed(std::string_view name, bool* loaded = nullptr);
QPoint CursorHotSpot(const QByteArray& svg, QPoint fallback);
// ":/icons/NAME.svg" as an icon; a null icon when missing.
QIcon LoadIconNamed(std::string_view name);

struct ResourceTables {
  std::array<QPixmap, kControlBitmapCount> controlBitmaps;
  std::array<QCursor, kToolCursorCount> toolCursors;
  std::array<bool, kToolCursorCount> toolCursorLoaded{};
  std::array<QPixmap, kGlyphPictureCount> glyphs;
  QCursor arrow{Qt::ArrowCursor};
  QCursor resizeHorizontal{Qt::SizeHorCursor};
  QIcon about, mdiWindow, nonMdiWindow;
};

void LoadControlBitmaps();
void LoadGlyphPictures();
void LoadCursorsAndIcons();
void ReleaseResourceTables();
ResourceTables& Resources();

// The slot of a control bitmap or glyph by its string id; an empty pixmap
// for an id outside the table or without a picture.
const QPixmap& ControlBitmap(int stringId);
const QPixmap& GlyphPicture(int stringId);
// A bitmap the views name directly ("MENU_BM", "RTZ"), loaded once.
const QPixmap& NamedBitmap(std::string_view name);
// Renders the control bitmaps, the glyphs and the named pictures again, for
// a new display size.
void ReloadPictures();
// The tool cursor of string id 384..396; the arrow when it has no picture.
const QCursor& ToolCursor(int stringId);

}  // namespace tessera

/*
 * Moves a dialog so that the centre of one of its controls lies at a given screen point, then
 * shifts it back into the available area.
 */
#include "frame/dialog_place.h"

#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

namespace tessera {

void PlaceDialogWithControlAt(QDialog* dialog, const QWidget* control, QPoint globalPos) {
  QPoint corner = globalPos;
  if (control) corner -= control->mapTo(dialog, control->rect().center());
  QRect place(corner, dialog->size());
  const QScreen* screen = QGuiApplication::screenAt(globalPos);
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (screen) {
    QRect available = screen->availableGeometry();
    place.moveRight(std::min(place.right(), available.right()));
    place.moveBottom(std::min(place.bottom(), available.bottom()));
    // Left and top are limited last, so a dialog larger than the available area keeps its top-left
    // corner in view.
    place.moveLeft(std::max(place.left(), available.left()));
    place.moveTop(std::max(place.top(), available.top()));
  }
  dialog->setGeometry(place);
}

}  // namespace tessera

// Where a dialog opened by a press appears: with one of its controls under
// the pointer, as the column dialogs open with the pressed column's tick
// there, and moved back inside the screen's available area.
#pragma once

#include <QPoint>

class QDialog;
class QWidget;

namespace tessera {

// `control` may be null: the dialog's corner is then at the pointer.
void PlaceDialogWithControlAt(QDialog* dialog, const QWidget* control, QPoint globalPos);

}  // namespace tessera

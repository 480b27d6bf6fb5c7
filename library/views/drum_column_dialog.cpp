// The drum editor's column dialog: a tick for each column in table order,
// placed with the pressed column's tick under the pointer and kept on the
// screen; OK applies the ticks (with none, "Info..." stays) and stores them
// in the layout.
#include <QCheckBox>
#include <QDialog>
#include <QGuiApplication>
#include <QLayout>
#include <QPushButton>
#include <QScreen>
#include <algorithm>

#include "frame/dialog_place.h"
#include "frame/resources.h"
#include "views/drum_window.h"

namespace tessera {

bool DrumWindow::RunColumnDialog(int column, QPoint globalPos) {
  QWidget* loaded = LoadUiDialog("DRUM_COLUMN_DLG", this);
  auto* dialog = qobject_cast<QDialog*>(loaded);
  if (!dialog) {
    delete loaded;
    return false;
  }
  dialog->setAttribute(Qt::WA_DeleteOnClose, false);
  std::array<QCheckBox*, kDrumColumnCount> boxes{};
  for (int i = 0; i < kDrumColumnCount; ++i) {
    boxes[size_t(i)] = FindControlAs<QCheckBox>(dialog, kFirstDrumColumnBox + i);
    if (boxes[size_t(i)]) boxes[size_t(i)]->setChecked(panel_->columns[size_t(i)].shown);
  }
  if (auto* ok = FindControlAs<QPushButton>(dialog, kDrumColumnDialogOk))
    connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
  if (auto* cancel = FindControlAs<QPushButton>(dialog, kDrumColumnDialogCancel))
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  if (dialog->layout()) dialog->layout()->activate();
  dialog->adjustSize();

  QCheckBox* target = boxes[size_t(std::clamp(column, 0, kDrumColumnCount - 1))];
  PlaceDialogWithControlAt(dialog, target, globalPos);
  if (target) target->setFocus();

  bool accepted = dialog->exec() == QDialog::Accepted;
  if (accepted) {
    std::array<bool, kDrumColumnCount> ticks{};
    for (int i = 0; i < kDrumColumnCount; ++i)
      ticks[size_t(i)] = boxes[size_t(i)] && boxes[size_t(i)]->isChecked();
    editing::ApplyDrumColumnChoice(panel_->columns, ticks);
    // The splitter goes to the screen's width: every shown column is whole.
    const QScreen* screen = QGuiApplication::primaryScreen();
    panel_->splitter = screen ? screen->geometry().width() : 32767;
    panel_->LayOutColumns();
    StoreOptions();
    UpdateScrollBars();
  }
  delete dialog;
  return accepted;
}

}  // namespace tessera

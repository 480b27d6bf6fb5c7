// The column dialog of the track window: a tick for each column in screen
// order, placed with the pressed column's tick under the pointer and kept
// on the screen; OK applies the choice against the splitter.
#include <QCheckBox>
#include <QDialog>
#include <QGuiApplication>
#include <QLayout>
#include <QPushButton>
#include <QScreen>
#include <algorithm>

#include "frame/dialog_place.h"
#include "frame/resources.h"
#include "views/track_window.h"

namespace tessera {

// Returns true only after OK; Cancel and a form that could not be used both return false and leave
// the column settings untouched.
bool TrackWindowView::RunColumnDialog(int column, QPoint globalPos) {
  QWidget* loaded = LoadUiDialog("TRACK_COLUMN_DLG", this);
  auto* dialog = qobject_cast<QDialog*>(loaded);
  if (!dialog) {
    delete loaded;
    return false;
  }
  // The ticks are read after exec() returns and the dialog is deleted by hand at the end. With
  // this attribute set, exec() would delete it first and leave the box pointers dangling.
  dialog->setAttribute(Qt::WA_DeleteOnClose, false);
  TrackWindowSettings& s = TrackSettings();
  const auto& order = TrackColumnScreenOrder();
  // The boxes follow the screen order while s.columns is in table order; order[i] leads from one
  // to the other. A box the form lacks stays null and later counts as not ticked.
  std::array<QCheckBox*, kTrackColumnCount> boxes{};
  for (int i = 0; i < kTrackColumnCount; ++i) {
    boxes[size_t(i)] = FindControlAs<QCheckBox>(dialog, kFirstColumnBox + i);
    if (boxes[size_t(i)])
      boxes[size_t(i)]->setChecked(s.columns[size_t(order[size_t(i)])].shown != 0);
  }
  if (auto* ok = FindControlAs<QPushButton>(dialog, kColumnDialogOk))
    connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
  if (auto* cancel = FindControlAs<QPushButton>(dialog, kColumnDialogCancel))
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  // The layout has to be settled before the dialog is placed, because the target box has its final
  // position in the dialog only then.
  if (dialog->layout()) dialog->layout()->activate();
  dialog->adjustSize();

  // A column without a screen position puts the first box under the pointer.
  int position = ScreenPositionOf(column);
  QCheckBox* target = boxes[size_t(position >= 0 ? position : 0)];
  PlaceDialogWithControlAt(dialog, target, globalPos);
  if (target) target->setFocus();

  bool accepted = dialog->exec() == QDialog::Accepted;
  if (accepted) {
    std::array<bool, kTrackColumnCount> ticks{};
    for (int i = 0; i < kTrackColumnCount; ++i)
      ticks[size_t(i)] = boxes[size_t(i)] && boxes[size_t(i)]->isChecked();
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a screen the width is the largest int16_t value, the same bound ApplyColumnChoice
    // puts on the splitter.
    ApplyColumnChoice(s.columns, s.splitter, ticks, screen ? screen->geometry().width() : 32767);
    RefitColumns(true);
    LayOut();
    KeepViewOptions();
    update();
  }
  delete dialog;
  return accepted;
}

}  // namespace tessera

/*
 * Loads the preferences form, fills it from the engine and the settings, and leaves all storing to
 * the OK handler, so Cancel changes nothing. While it is open, scroll bar actions pass through
 * engine::ScrollPreferences, and each change of the bar's value rewrites the period text. The
 * handler keeps the transport by reference, so the transport must outlive the dialog.
 * RunPreferencesDialog owns the dialog for the length of its modal loop.
 */
#include "views/preferences_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <algorithm>
#include <memory>

#include "engine/midi_settings.h"
#include "engine/play_state.h"
#include "engine/transport.h"
#include "frame/display_size.h"
#include "frame/engine_link.h"
#include "frame/frame_services.h"
#include "frame/resources.h"
#include "frame/shell_state.h"

namespace tessera {
namespace {

// Translates Qt's slider actions into the engine's; an action that is no step, page or end, such
// as a drag of the slider, becomes Thumb.
engine::ScrollAction ActionOf(int sliderAction) {
  switch (sliderAction) {
    case QAbstractSlider::SliderSingleStepSub:
      return engine::ScrollAction::LineLeft;
    case QAbstractSlider::SliderSingleStepAdd:
      return engine::ScrollAction::LineRight;
    case QAbstractSlider::SliderPageStepSub:
      return engine::ScrollAction::PageLeft;
    case QAbstractSlider::SliderPageStepAdd:
      return engine::ScrollAction::PageRight;
    case QAbstractSlider::SliderToMinimum:
      return engine::ScrollAction::Home;
    case QAbstractSlider::SliderToMaximum:
      return engine::ScrollAction::End;
    default:
      return engine::ScrollAction::Thumb;
  }
}

}  // namespace

QDialog* MakePreferencesDialog(engine::Transport& transport, QWidget* parent) {
  QWidget* loaded = LoadUiDialog("PREFERENCES_DLG", parent);
  auto* dialog = qobject_cast<QDialog*>(loaded);
  auto* copyAsParents = FindControlAs<QCheckBox>(loaded, kPreferencesCopyAsParents);
  auto* periodText = FindControlAs<QLabel>(loaded, kPreferencesPeriodText);
  auto* bar = FindControlAs<QScrollBar>(loaded, kPreferencesTimerBar);
  auto* ok = FindControlAs<QPushButton>(loaded, kPreferencesOk);
  auto* cancel = FindControlAs<QPushButton>(loaded, kPreferencesCancel);
  auto* displaySize = FindControlAs<QComboBox>(loaded, kPreferencesDisplaySize);
  auto* undoLevels = FindControlAs<QSpinBox>(loaded, kPreferencesUndoLevels);
  // A row of the size box is used as an index into kDisplaySizes, so a form with another number of
  // rows is refused like one that lacks a control. The widget is deleted through `loaded` because
  // `dialog` is null when the form is no QDialog.
  if (!dialog || !copyAsParents || !periodText || !bar || !ok || !cancel || !displaySize ||
      !undoLevels || displaySize->count() != int(kDisplaySizes.size())) {
    delete loaded;
    return nullptr;
  }
  engine::Engine& e = *transport.engine;
  copyAsParents->setChecked(e.song->prefs.copyPatternsAsParents);
  // The bar's value indexes kPeriodTable directly, so the range must end one below the number of
  // positions.
  bar->setRange(0, engine::kPreferencePositions - 1);
  bar->setSingleStep(1);
  bar->setPageStep(5);
  auto showPeriod = [periodText](int position) {
    periodText->setNum(engine::kPeriodTable[size_t(position)]);
  };
  QObject::connect(bar, &QScrollBar::valueChanged, periodText, showPeriod);
  // Qt has moved the slider for the action already; the engine's rule decides where it ends.
  QObject::connect(bar, &QScrollBar::actionTriggered, bar, [bar](int action) {
    // At this signal value() is still the position before the action, while sliderPosition() is
    // the one Qt proposes. Setting the slider position here replaces that proposal before it
    // becomes the value.
    bar->setSliderPosition(
        engine::ScrollPreferences(bar->value(), ActionOf(action), bar->sliderPosition()));
  });
  int position = engine::PreferencesPosition(e.timing.periodMs);
  bar->setValue(position);
  // setValue emits valueChanged only when the value changes. If the position equals the one the
  // bar already has, 0 for instance, the text would stay unset without this call.
  showPeriod(position);
  auto shown = std::find(kDisplaySizes.begin(), kDisplaySizes.end(), DisplaySize());
  // A display size that is not among the choices shows the first one, and OK then stores that
  // first size.
  displaySize->setCurrentIndex(shown != kDisplaySizes.end() ? int(shown - kDisplaySizes.begin())
                                                            : 0);
  undoLevels->setRange(kMinUndoLevels, kMaxUndoLevels);
  undoLevels->setValue(e.song->undo.Levels());
  QObject::connect(ok, &QPushButton::clicked, dialog,
                   [dialog, copyAsParents, bar, displaySize, undoLevels, &transport] {
                     // accept() hides the dialog and asks its modal loop to end, but the controls
                     // live on while this handler runs, so they can still be read below.
                     dialog->accept();
                     engine::ApplyPreferences(transport, copyAsParents->isChecked(), bar->value());
                     // A box without a current item reports -1, which the clamp turns into the
                     // first size.
                     int percent = kDisplaySizes[size_t(std::clamp(displaySize->currentIndex(), 0,
                                                                   int(kDisplaySizes.size()) - 1))];
                     int levels = std::clamp(undoLevels->value(), kMinUndoLevels, kMaxUndoLevels);
                     transport.engine->song->undo.SetLevels(levels);
                     // The definitions file has no place for these two: our own file keeps them.
                     UserSettings& kept = Shell().userSettings;
                     kept.displaySize = percent;
                     kept.undoLevels = levels;
                     SaveUserSettings();
                     ApplyDisplaySize(percent);
                   });
  QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  return dialog;
}

void RunPreferencesDialog() {
  engine::Transport* transport = TheTransport();
  if (!transport) return;
  // The pointer deletes the dialog before its parent would; a deleted QObject takes itself off its
  // parent's list, so it is not freed twice. It is null when the form was refused.
  std::unique_ptr<QDialog> dialog(MakePreferencesDialog(*transport, MainWindow()));
  if (dialog) dialog->exec();
}

}  // namespace tessera

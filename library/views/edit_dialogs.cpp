/*
 * Builds the edit dialogs from their templates and turns the entered values into edit parameters.
 * MakeEditDialog picks a builder, which loads the template, finds its controls by number, fills
 * them from the remembered settings and wires OK. On OK the gather function reads the controls,
 * writes the accepted values back to the settings and returns the parameters, which go to the
 * caller's runner before the dialog closes. Cancel skips the gathering, so the settings stay as
 * they were. They live in one record for the whole run, which RememberedQuantize also reads to
 * quantize without a dialog.
 */
#include "views/edit_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <array>
#include <string>

#include "engine/play_state.h"
#include "frame/editor_selection.h"
#include "frame/engine_link.h"
#include "frame/resources.h"
#include "frame/shell_state.h"
#include "model/midi_names.h"
#include "views/edit_settings.h"
#include "views/metronome_dialog.h"

namespace tessera {
namespace {

using namespace editing;

std::string TextOf(const QLineEdit* field) { return field->text().toStdString(); }
int NumberOf(const QLineEdit* field) { return NumberField(TextOf(field)); }
void Show(QLineEdit* field, const std::string& text) {
  field->setText(QString::fromStdString(text));
}
void Show(QLineEdit* field, int number) { field->setText(QString::number(number)); }

// The From/To fields with All and Range, as four of the dialogs have them.
struct PitchControls {
  QLineEdit* from = nullptr;
  QLineEdit* to = nullptr;
  QRadioButton* all = nullptr;
  QRadioButton* range = nullptr;

  // Has to hold before Fill or Read is called, since both use the four pointers unchecked.
  bool Complete() const { return from && to && all && range; }

  void Fill(const PitchFields& fields) const {
    from->setMaxLength(4);
    to->setMaxLength(4);
    Show(from, fields.from);
    Show(to, fields.to);
    (fields.all ? all : range)->setChecked(true);
    // The pitch range can be set only while no events are selected in an editor;
    // ScopeControlsEnabled decides that.
    const bool enabled = ScopeControlsEnabled();
    // The casts give the braced list a single element type; line edits and radio buttons together
    // would not compile.
    for (QWidget* w : {static_cast<QWidget*>(from), static_cast<QWidget*>(to),
                       static_cast<QWidget*>(all), static_cast<QWidget*>(range)})
      w->setEnabled(enabled);
  }

  // All gives every pitch; Range reads both fields and shows them in their
  // canonical form.
  PitchRange Read(PitchFields& fields) const {
    fields.all = all->isChecked();
    // These are copies because ParsePitchName rewrites the text it is given; the fields are shown
    // again only after both have been parsed.
    std::string fromText = TextOf(from), toText = TextOf(to);
    PitchRange r;
    int parsedFrom = ParsePitchName(fromText);
    int parsedTo = ParsePitchName(toText);
    Show(from, fromText);
    Show(to, toText);
    // The texts are remembered even when All is chosen, so a typed range is back when the dialog
    // opens again.
    fields.from = fromText;
    fields.to = toText;
    if (!fields.all) {
      r.from = parsedFrom;
      r.to = parsedTo;
    }
    return r;
  }
};

PitchControls FindPitch(QWidget* d, int from, int to, int all, int range) {
  return {FindControlAs<QLineEdit>(d, from), FindControlAs<QLineEdit>(d, to),
          FindControlAs<QRadioButton>(d, all), FindControlAs<QRadioButton>(d, range)};
}

// Loads the template and wires Cancel; OK is wired by the dialog's own setup.
QDialog* Load(const char* name, int cancelId, QWidget* parent, QPushButton** ok, int okId) {
  QWidget* loaded = LoadUiDialog(name, parent);
  auto* dialog = qobject_cast<QDialog*>(loaded);
  auto* cancel = FindControlAs<QPushButton>(loaded, cancelId);
  *ok = FindControlAs<QPushButton>(loaded, okId);
  if (!dialog || !cancel || !*ok) {
    delete loaded;
    return nullptr;
  }
  QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  return dialog;
}

void FillNoteLengths(QComboBox* box, int choice) {
  // A list that already has the right number of entries is kept as it is; otherwise it is filled
  // in table order, so that the box's index is also the index into kNoteLengthTable.
  if (box->count() != kNoteLengthCount) {
    box->clear();
    for (const NoteLengthEntry& e : kNoteLengthTable)
      box->addItem(QString::fromUtf8(e.name.data(), qsizetype(e.name.size())));
  }
  box->setCurrentIndex(std::clamp(choice, 0, kNoteLengthCount - 1));
}

void FillControllers(QComboBox* box, int position) {
  box->clear();
  // One entry for each controller number from 0 to 127 in order, so the current index can be
  // stored and used as the controller number.
  for (int number = 0; number < 128; ++number)
    box->addItem(QString::fromStdString(ControllerChoiceName(number)));
  box->setCurrentIndex(std::clamp(position, 0, 127));
}

// OK: the setup's `gather` corrects the fields and gives the parameters;
// the dialog then runs them and closes.
template <class Gather>
void OnOk(QDialog* dialog, QPushButton* ok, EditRunner run, Gather gather) {
  // The dialog is the connection's context, so the connection ends with it, and the control
  // pointers copied into gather are used only while the dialog that holds them exists.
  QObject::connect(ok, &QPushButton::clicked, dialog, [dialog, run, gather] {
    EditParams params = gather();
    // The runner is called while the dialog is still open, and an empty runner is skipped; the
    // settings have been stored by gather either way.
    if (run) run(params);
    dialog->accept();
  });
}

QDialog* MakeTranspose(EditRunner run, QWidget* parent) {
  QPushButton* ok = nullptr;
  QDialog* d = Load("TRANSPOSE_DLG", kTransposeCancel, parent, &ok, kTransposeOk);
  if (!d) return nullptr;
  auto* semitones = FindControlAs<QLineEdit>(d, kTransposeSemitones);
  auto* up = FindControlAs<QRadioButton>(d, kTransposeUp);
  auto* down = FindControlAs<QRadioButton>(d, kTransposeDown);
  PitchControls pitch = FindPitch(d, kTransposeFrom, kTransposeTo, kTransposeAll, kTransposeRange);
  // A template without one of the expected controls is rejected as a whole, so the code below and
  // the OK handler need no null checks.
  if (!semitones || !up || !down || !pitch.Complete()) {
    delete d;
    return nullptr;
  }
  // The reference is captured by the OK handler, which runs after this function has returned; that
  // works because the record is static.
  TransposeSettings& s = RememberedEditSettings().transpose;
  semitones->setMaxLength(3);
  Show(semitones, s.semitones);
  (s.down ? down : up)->setChecked(true);
  pitch.Fill(s.pitch);
  OnOk(d, ok, std::move(run), [&s, semitones, down, pitch] {
    // The amount is limited first and shown again, so the field, the remembered text and the edit
    // agree.
    int amount = LimitTransposeAmount(NumberOf(semitones));
    Show(semitones, amount);
    s.semitones = TextOf(semitones);
    s.down = down->isChecked();
    TransposeEdit e;
    // The field holds the size and the radio buttons the direction: 5 with Down becomes -5, while
    // the field and the settings keep 5.
    e.semitones = s.down ? -amount : amount;
    e.range = pitch.Read(s.pitch);
    return EditParams{e};
  });
  return d;
}

QDialog* MakeVelocity(EditRunner run, QWidget* parent) {
  QPushButton* ok = nullptr;
  QDialog* d = Load("VELOCITY_DLG", kVelocityCancel, parent, &ok, kVelocityOk);
  if (!d) return nullptr;
  auto* amount = FindControlAs<QLineEdit>(d, kVelocityAmount);
  auto* minimum = FindControlAs<QLineEdit>(d, kVelocityMinimum);
  auto* maximum = FindControlAs<QLineEdit>(d, kVelocityMaximum);
  // The order has to follow the values of VelocityMode, because the remembered mode is used as an
  // index into this array.
  std::array<QRadioButton*, 3> modes = {FindControlAs<QRadioButton>(d, kVelocityUp),
                                        FindControlAs<QRadioButton>(d, kVelocityDown),
                                        FindControlAs<QRadioButton>(d, kVelocityFixed)};
  PitchControls pitch = FindPitch(d, kVelocityFrom, kVelocityTo, kVelocityAll, kVelocityRange);
  if (!amount || !minimum || !maximum || !modes[0] || !modes[1] || !modes[2] || !pitch.Complete()) {
    delete d;
    return nullptr;
  }
  VelocitySettings& s = RememberedEditSettings().velocity;
  for (QLineEdit* f : {amount, minimum, maximum}) f->setMaxLength(3);
  Show(amount, s.amount);
  Show(minimum, s.minimum);
  Show(maximum, s.maximum);
  modes[size_t(s.mode)]->setChecked(true);
  pitch.Fill(s.pitch);
  OnOk(d, ok, std::move(run), [&s, amount, minimum, maximum, modes, pitch] {
    VelocityEdit e;
    e.amount = NumberOf(amount);
    e.minimum = NumberOf(minimum);
    e.maximum = NumberOf(maximum);
    // Limits the three values together, before the sign is applied, so the fields show the
    // corrected numbers without a minus.
    LimitVelocityFields(e);
    Show(amount, e.amount);
    Show(minimum, e.minimum);
    Show(maximum, e.maximum);
    s.amount = TextOf(amount);
    s.minimum = TextOf(minimum);
    s.maximum = TextOf(maximum);
    s.mode = modes[2]->isChecked()   ? VelocityMode::Fixed
             : modes[1]->isChecked() ? VelocityMode::Down
                                     : VelocityMode::Up;
    e.fixed = s.mode == VelocityMode::Fixed;
    // Only Down turns the amount negative: 20 becomes -20. For Fixed it stays 20 and e.fixed tells
    // the edit to read it differently.
    if (s.mode == VelocityMode::Down) e.amount = -e.amount;
    e.range = pitch.Read(s.pitch);
    return EditParams{e};
  });
  return d;
}

QDialog* MakeLengths(EditRunner run, QWidget* parent) {
  QPushButton* ok = nullptr;
  QDialog* d = Load("LENGTH_DLG", kLengthsCancel, parent, &ok, kLengthsOk);
  if (!d) return nullptr;
  // The position in this array is the value of LengthChange: it selects the button to check here
  // and is cast back to the type on OK.
  std::array<QRadioButton*, 4> types = {FindControlAs<QRadioButton>(d, kLengthsByAmount),
                                        FindControlAs<QRadioButton>(d, kLengthsLegato),
                                        FindControlAs<QRadioButton>(d, kLengthsOverlaps),
                                        FindControlAs<QRadioButton>(d, kLengthsFixed)};
  auto* amount = FindControlAs<QLineEdit>(d, kLengthsAmount);
  auto* longer = FindControlAs<QRadioButton>(d, kLengthsLonger);
  auto* shorter = FindControlAs<QRadioButton>(d, kLengthsShorter);
  auto* choice = FindControlAs<QComboBox>(d, kLengthsChoice);
  PitchControls pitch = FindPitch(d, kLengthsFrom, kLengthsTo, kLengthsAll, kLengthsRange);
  // A count other than zero means that at least one of the buttons was not found.
  if (std::count(types.begin(), types.end(), nullptr) || !amount || !longer || !shorter ||
      !choice || !pitch.Complete()) {
    delete d;
    return nullptr;
  }
  LengthsSettings& s = RememberedEditSettings().lengths;
  amount->setMaxLength(5);
  Show(amount, s.amount);
  (s.shorter ? shorter : longer)->setChecked(true);
  types[size_t(s.type)]->setChecked(true);
  FillNoteLengths(choice, s.choice);
  pitch.Fill(s.pitch);
  OnOk(d, ok, std::move(run), [&s, types, amount, shorter, choice, pitch] {
    LengthsEdit e;
    for (size_t i = 0; i < types.size(); ++i)
      if (types[i]->isChecked()) e.type = LengthChange(i);
    int ticks = NumberOf(amount);
    Show(amount, ticks);
    s.amount = TextOf(amount);
    s.shorter = shorter->isChecked();
    s.type = e.type;
    // The note length is stored whichever type is chosen, so it is still there when the user comes
    // back to a type that needs it.
    s.choice = choice->currentIndex();
    // Shorter makes the amount negative, so 120 ticks are passed on as -120 while the field keeps
    // 120.
    e.amount = s.shorter ? -ticks : ticks;
    e.choice = s.choice;
    e.range = pitch.Read(s.pitch);
    return EditParams{e};
  });
  return d;
}

QDialog* MakeQuantize(EditRunner run, QWidget* parent) {
  QPushButton* ok = nullptr;
  QDialog* d = Load("QUANTIZE_DLG", kQuantizeCancel, parent, &ok, kQuantizeOk);
  if (!d) return nullptr;
  auto* choice = FindControlAs<QComboBox>(d, kQuantizeChoice);
  auto* percentage = FindControlAs<QLineEdit>(d, kQuantizePercentage);
  PitchControls pitch = FindPitch(d, kQuantizeFrom, kQuantizeTo, kQuantizeAll, kQuantizeRange);
  if (!choice || !percentage || !pitch.Complete()) {
    delete d;
    return nullptr;
  }
  QuantizeSettings& s = RememberedEditSettings().quantize;
  FillNoteLengths(choice, s.choice);
  percentage->setMaxLength(3);
  Show(percentage, s.percentage);
  pitch.Fill(s.pitch);
  OnOk(d, ok, std::move(run), [&s, choice, percentage, pitch] {
    int strength = LimitQuantizePercentage(NumberOf(percentage));
    Show(percentage, strength);
    s.percentage = TextOf(percentage);
    s.choice = choice->currentIndex();
    // The parsed range is kept beside the texts in s.pitch, because RememberedQuantize has no
    // fields to read it from.
    s.range = pitch.Read(s.pitch);
    // The parameters are built from the settings just stored, so the three assignments above have
    // to come first. A quantize without the dialog then gives the same result.
    return EditParams{RememberedQuantize()};
  });
  return d;
}

QDialog* MakeMove(EditRunner run, QWidget* parent) {
  QPushButton* ok = nullptr;
  QDialog* d = Load("MOVE_DLG", kMoveCancel, parent, &ok, kMoveOk);
  if (!d) return nullptr;
  auto* amount = FindControlAs<QLineEdit>(d, kMoveAmount);
  auto* forward = FindControlAs<QRadioButton>(d, kMoveForward);
  auto* back = FindControlAs<QRadioButton>(d, kMoveBack);
  // There are no pitch controls to find in this dialog, as the edit takes an amount but no range.
  if (!amount || !forward || !back) {
    delete d;
    return nullptr;
  }
  MoveSettings& s = RememberedEditSettings().move;
  amount->setMaxLength(3);
  Show(amount, s.amount);
  (s.back ? back : forward)->setChecked(true);
  OnOk(d, ok, std::move(run), [&s, amount, back] {
    int ticks = NumberOf(amount);
    s.amount = TextOf(amount);
    s.back = back->isChecked();
    return EditParams{MoveEdit{s.back ? ticks : -ticks}};
  });
  return d;
}

QDialog* MakeTiming(EditRunner run, QWidget* parent) {
  QPushButton* ok = nullptr;
  QDialog* d = Load("TIMING_DLG", kTimingCancel, parent, &ok, kTimingOk);
  if (!d) return nullptr;
  auto* percentage = FindControlAs<QLineEdit>(d, kTimingPercentage);
  if (!percentage) {
    delete d;
    return nullptr;
  }
  TimingSettings& s = RememberedEditSettings().timing;
  percentage->setMaxLength(3);
  Show(percentage, s.percentage);
  OnOk(d, ok, std::move(run), [&s, percentage] {
    // The limited value is both shown and passed on, so the edit uses the number the user sees.
    int value = LimitTimingPercentage(NumberOf(percentage));
    Show(percentage, value);
    s.percentage = TextOf(percentage);
    return EditParams{TimingEdit{value}};
  });
  return d;
}

QDialog* MakeDelete(EditRunner run, QWidget* parent) {
  QPushButton* ok = nullptr;
  QDialog* d = Load("DELETE_DLG", kDeleteCancel, parent, &ok, kDeleteOk);
  if (!d) return nullptr;
  std::array<QCheckBox*, 7> kinds{};
  // The seven check boxes have consecutive numbers starting at kDeleteNotes, in the same order as
  // the switches below; index 2, for example, is the controllers box and k.controllers.
  for (int i = 0; i < 7; ++i) kinds[size_t(i)] = FindControlAs<QCheckBox>(d, kDeleteNotes + i);
  auto* controller = FindControlAs<QComboBox>(d, kDeleteController);
  auto* allTypes = FindControlAs<QRadioButton>(d, kDeleteAllTypes);
  auto* specific = FindControlAs<QRadioButton>(d, kDeleteSpecific);
  PitchControls pitch = FindPitch(d, kDeleteFrom, kDeleteTo, kDeleteAll, kDeleteRange);
  if (std::count(kinds.begin(), kinds.end(), nullptr) || !controller || !allTypes || !specific ||
      !pitch.Complete()) {
    delete d;
    return nullptr;
  }
  DeleteSettings& s = RememberedEditSettings().deletion;
  DeleteKinds& k = s.kinds;
  // These pointers lead into the static settings, so the copy of the array in the OK handler still
  // writes to the remembered record.
  const std::array<bool*, 7> switches = {&k.notes,    &k.keyPressure,     &k.controllers,
                                         &k.programs, &k.channelPressure, &k.pitchBend,
                                         &k.sysex};
  for (size_t i = 0; i < 7; ++i) kinds[i]->setChecked(*switches[i]);
  FillControllers(controller, s.controller);
  (s.specific ? specific : allTypes)->setChecked(true);
  pitch.Fill(s.pitch);
  OnOk(d, ok, std::move(run), [&s, kinds, switches, controller, specific, pitch] {
    for (size_t i = 0; i < 7; ++i) *switches[i] = kinds[i]->isChecked();
    s.controller = controller->currentIndex();
    s.specific = specific->isChecked();
    DeleteEdit e;
    e.kinds = s.kinds;
    // -1 stands for all controller types. The chosen controller stays in the settings, so
    // switching back to a specific one finds it again.
    e.controller = s.specific ? s.controller : -1;
    e.range = pitch.Read(s.pitch);
    return EditParams{e};
  });
  return d;
}

QDialog* MakeThinOut(EditRunner run, QWidget* parent) {
  QPushButton* ok = nullptr;
  QDialog* d = Load("THINOUT_DLG", kThinCancel, parent, &ok, kThinOk);
  if (!d) return nullptr;
  std::array<QCheckBox*, 4> kinds{};
  // As in the delete dialog, the numbers run on from kThinKeyPressure in the order of the
  // switches: index 1 is the controllers box and s.controllers.
  for (int i = 0; i < 4; ++i) kinds[size_t(i)] = FindControlAs<QCheckBox>(d, kThinKeyPressure + i);
  auto* count = FindControlAs<QLineEdit>(d, kThinCount);
  auto* controller = FindControlAs<QComboBox>(d, kThinController);
  auto* allTypes = FindControlAs<QRadioButton>(d, kThinAllTypes);
  auto* specific = FindControlAs<QRadioButton>(d, kThinSpecific);
  if (std::count(kinds.begin(), kinds.end(), nullptr) || !count || !controller || !allTypes ||
      !specific) {
    delete d;
    return nullptr;
  }
  ThinOutSettings& s = RememberedEditSettings().thinOut;
  const std::array<bool*, 4> switches = {&s.keyPressure, &s.controllers, &s.channelPressure,
                                         &s.pitchBend};
  for (size_t i = 0; i < 4; ++i) kinds[i]->setChecked(*switches[i]);
  count->setMaxLength(2);
  Show(count, s.count);
  FillControllers(controller, s.controller);
  (s.specific ? specific : allTypes)->setChecked(true);
  OnOk(d, ok, std::move(run), [&s, kinds, switches, count, controller, specific] {
    int n = LimitThinOutCount(NumberOf(count));
    Show(count, n);
    s.count = TextOf(count);
    // The switches write straight into s, so this has to happen before the edit copies its four
    // flags from there.
    for (size_t i = 0; i < 4; ++i) *switches[i] = kinds[i]->isChecked();
    s.controller = controller->currentIndex();
    s.specific = specific->isChecked();
    ThinOutEdit e;
    e.keyPressure = s.keyPressure;
    e.controllers = s.controllers;
    e.channelPressure = s.channelPressure;
    e.pitchBend = s.pitchBend;
    // Takes the limited number and not the text, which is kept only for showing it again.
    e.count = n;
    e.controller = s.specific ? s.controller : -1;
    return EditParams{e};
  });
  return d;
}

}  // namespace

// Created on the first call and kept until the program ends. The OK handlers hold references into
// it, so it must not be replaced by an object with a shorter life.
EditDialogSettings& RememberedEditSettings() {
  static EditDialogSettings settings;
  return settings;
}

bool ScopeControlsEnabled() {
  const ShellState& shell = Shell();
  // Without a song or an event index there can be no selection to ask about, so the pitch range
  // stays available.
  if (!shell.song || !shell.eventIndex) return true;
  return !EventsSelectedInEditor(*shell.song, *shell.eventIndex);
}

editing::QuantizeEdit RememberedQuantize() {
  const QuantizeSettings& s = RememberedEditSettings().quantize;
  QuantizeEdit e;
  // The settings are limited again here, because this can be called before the dialog has ever
  // corrected them.
  e.choice = std::clamp(s.choice, 0, kNoteLengthCount - 1);
  e.percentage = LimitQuantizePercentage(NumberField(s.percentage));
  e.range = s.range;
  // Under running cycle playback a note that cannot move later wraps to the start.
  engine::Engine* running = TheEngine();
  // Three things have to hold: there is an engine, its cycle option is on, and the transport is
  // not stopped. The null check comes first because the options are read through the pointer.
  e.wrapToStart = running && running->options.cycle &&
                  CurrentTransportStates().activeState != engine::ActiveState::Stopped;
  return e;
}

// The result is nullptr when a builder could not load its template or find its controls, and also
// for a kind outside the enumeration, so callers have to check it before showing the dialog.
QDialog* MakeEditDialog(EditDialogKind kind, EditRunner run, QWidget* parent) {
  switch (kind) {
    case EditDialogKind::Transpose:
      return MakeTranspose(std::move(run), parent);
    case EditDialogKind::Velocity:
      return MakeVelocity(std::move(run), parent);
    case EditDialogKind::Lengths:
      return MakeLengths(std::move(run), parent);
    case EditDialogKind::Quantize:
      return MakeQuantize(std::move(run), parent);
    case EditDialogKind::Move:
      return MakeMove(std::move(run), parent);
    case EditDialogKind::Timing:
      return MakeTiming(std::move(run), parent);
    case EditDialogKind::Delete:
      return MakeDelete(std::move(run), parent);
    case EditDialogKind::ThinOut:
      return MakeThinOut(std::move(run), parent);
  }
  return nullptr;
}

}  // namespace tessera

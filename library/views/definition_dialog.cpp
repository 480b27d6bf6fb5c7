/*
 * Edits the MIDI options and the song's timebase in a dialog loaded from a UI resource.
 * FindControls gathers the widgets by control number, Fill shows the current values in them, and
 * on OK Gather and CheckedTimebase read them back for ApplyMidiSettings. Until OK the live
 * settings stay untouched, so Cancel only has to close the dialog.
 */
#include "views/definition_dialog.h"

#include <QCheckBox>
#include <QDialog>
#include <QPushButton>
#include <QRadioButton>
#include <array>
#include <memory>

#include "engine/midi_settings.h"
#include "engine/play_state.h"
#include "engine/transport.h"
#include "frame/engine_link.h"
#include "frame/frame_services.h"
#include "frame/resources.h"

namespace tessera {
namespace {

struct SettingsControls {
  std::array<QRadioButton*, engine::kTimebaseCount> timebases{};
  QCheckBox* thruChannel = nullptr;
  QCheckBox* thruRealTime = nullptr;
  QCheckBox* resetOnStop = nullptr;
  QCheckBox* killOnCycle = nullptr;
  QCheckBox* chaseEvents = nullptr;
  std::array<QCheckBox*, engine::kMessageFilterCount> messageFilters{};
  std::array<QCheckBox*, 16> channelFilters{};
  QPushButton* ok = nullptr;
  QPushButton* cancel = nullptr;

  // Fill, Gather and CheckedTimebase dereference the pointers without checking them, so a single
  // missing control has to stop the dialog from being used. A control added to this struct needs
  // its test here too.
  bool Complete() const {
    for (QRadioButton* b : timebases)
      if (!b) return false;
    for (QCheckBox* b : messageFilters)
      if (!b) return false;
    for (QCheckBox* b : channelFilters)
      if (!b) return false;
    return thruChannel && thruRealTime && resetOnStop && killOnCycle && chaseEvents && ok && cancel;
  }
};

SettingsControls FindControls(QWidget* dialog) {
  SettingsControls c;
  // The radio buttons have consecutive control numbers, so a button's array index is its number
  // minus the first one. Fill and CheckedTimebase rely on this order.
  for (int i = 0; i < engine::kTimebaseCount; ++i)
    c.timebases[size_t(i)] = FindControlAs<QRadioButton>(dialog, engine::kFirstTimebaseControl + i);
  c.thruChannel = FindControlAs<QCheckBox>(dialog, kSettingsThruChannel);
  c.thruRealTime = FindControlAs<QCheckBox>(dialog, kSettingsThruRealTime);
  c.resetOnStop = FindControlAs<QCheckBox>(dialog, kSettingsResetOnStop);
  c.killOnCycle = FindControlAs<QCheckBox>(dialog, kSettingsKillOnCycle);
  c.chaseEvents = FindControlAs<QCheckBox>(dialog, kSettingsChaseEvents);
  for (int i = 0; i < engine::kMessageFilterCount; ++i)
    c.messageFilters[size_t(i)] = FindControlAs<QCheckBox>(dialog, kSettingsFirstMessageFilter + i);
  // Index 0 is channel 1: channel 10 has index 9 and control number 1024 + 9 = 1033.
  for (int i = 0; i < 16; ++i)
    c.channelFilters[size_t(i)] = FindControlAs<QCheckBox>(dialog, kSettingsFirstChannelFilter + i);
  c.ok = FindControlAs<QPushButton>(dialog, kSettingsOk);
  c.cancel = FindControlAs<QPushButton>(dialog, kSettingsCancel);
  return c;
}

void Fill(const SettingsControls& c, const engine::MidiSettings& s, int timebase) {
  // TimebaseControl answers with a control number, which is turned into an array index: the number
  // kFirstTimebaseControl + 2 gives 2, and the third button is checked.
  int checked = engine::TimebaseControl(timebase) - engine::kFirstTimebaseControl;
  for (int i = 0; i < engine::kTimebaseCount; ++i) c.timebases[size_t(i)]->setChecked(i == checked);
  c.thruChannel->setChecked(s.thruChannelMessages);
  c.thruRealTime->setChecked(s.thruRealTimeMessages);
  c.resetOnStop->setChecked(s.resetControllersOnStop);
  c.killOnCycle->setChecked(s.killNotesOnCycle);
  c.chaseEvents->setChecked(s.chaseEvents);
  for (size_t i = 0; i < c.messageFilters.size(); ++i)
    c.messageFilters[i]->setChecked(s.messageFilters[i]);
  for (size_t i = 0; i < c.channelFilters.size(); ++i)
    c.channelFilters[i]->setChecked(s.channelFilters[i]);
}

// The result starts from a default MidiSettings, not from the current one. A field added to that
// struct therefore needs a line both here and in Fill, or the chosen settings carry its default
// value.
engine::MidiSettings Gather(const SettingsControls& c) {
  engine::MidiSettings s;
  s.thruChannelMessages = c.thruChannel->isChecked();
  s.thruRealTimeMessages = c.thruRealTime->isChecked();
  s.resetControllersOnStop = c.resetOnStop->isChecked();
  s.killNotesOnCycle = c.killOnCycle->isChecked();
  s.chaseEvents = c.chaseEvents->isChecked();
  for (size_t i = 0; i < c.messageFilters.size(); ++i)
    s.messageFilters[i] = c.messageFilters[i]->isChecked();
  for (size_t i = 0; i < c.channelFilters.size(); ++i)
    s.channelFilters[i] = c.channelFilters[i]->isChecked();
  return s;
}

// The checked radio button's control; -1 (the timebase stays) when none is.
int CheckedTimebase(const SettingsControls& c) {
  // The result is a control number and not an index, the form ApplyMidiSettings is given.
  for (int i = 0; i < engine::kTimebaseCount; ++i)
    if (c.timebases[size_t(i)]->isChecked()) return engine::kFirstTimebaseControl + i;
  return -1;
}

}  // namespace

// The click handler keeps references to transport and settings, so both must outlive the dialog.
// Returns nullptr when the resource does not yield a complete dialog; otherwise the caller runs
// and deletes the result.
QDialog* MakeDefinitionDialog(engine::Transport& transport, engine::MidiSettings& settings,
                              QWidget* parent) {
  QWidget* loaded = LoadUiDialog("DEFINITION_DLG", parent);
  auto* dialog = qobject_cast<QDialog*>(loaded);
  SettingsControls c = FindControls(loaded);
  if (!dialog || !c.Complete()) {
    // The loaded widget is deleted rather than dialog, which is null when the resource's top
    // widget is not a QDialog.
    delete loaded;
    return nullptr;
  }
  Fill(c, settings, transport.engine->song->settings.timebase);
  // The control pointers are captured by value because the local c is gone by the time OK is
  // clicked.
  QObject::connect(c.ok, &QPushButton::clicked, dialog, [dialog, c, &transport, &settings] {
    // The choices are copied out before the dialog closes; from then on only the copies are used.
    engine::MidiSettings chosen = Gather(c);
    int timebaseControl = CheckedTimebase(c);
    // The dialog is gone before the timebase question is asked.
    dialog->accept();
    engine::ApplyMidiSettings(transport, settings, chosen, timebaseControl);
  });
  QObject::connect(c.cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  return dialog;
}

void RunDefinitionDialog() {
  engine::Transport* transport = TheTransport();
  engine::MidiSettings* settings = TheMidiSettings();
  if (!transport || !settings) return;
  // The parent would otherwise keep the dialog alive until the main window goes; the unique_ptr
  // deletes it as soon as exec returns.
  std::unique_ptr<QDialog> dialog(MakeDefinitionDialog(*transport, *settings, MainWindow()));
  if (dialog) dialog->exec();
}

}  // namespace tessera

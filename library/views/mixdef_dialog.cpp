/*
 * Edits the mixer's definitions in a dialog and carries the result through to the engine on OK.
 * Fill shows a MixerDefinitionChoice and Gather builds a new one from the controls, while the
 * output port is handled apart from it, read from and written to the engine's port tables. ApplyOk
 * does the work in a fixed order: definitions first, then port, feed and messages. The engine may
 * be null, and then only the mixer and definitions change. Both of these must outlive the dialog.
 */
#include "views/mixdef_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <memory>

#include "editing/mixer_gestures.h"
#include "engine/instrument_settings.h"
#include "engine/mixer_send.h"
#include "engine/play_state.h"
#include "engine/ports.h"
#include "frame/engine_link.h"
#include "frame/frame_services.h"
#include "frame/resources.h"
#include "frame/shell_state.h"
#include "views/devices_dialog.h"
#include "views/metronome_dialog.h"  // NumberField
#include "views/mixer_window.h"

namespace tessera {
namespace {

// The four controls of one user knob, grouped so that both knobs go through the same code.
struct KnobFields {
  QComboBox* type = nullptr;
  QLineEdit* initial = nullptr;
  QLineEdit* minimum = nullptr;
  QLineEdit* maximum = nullptr;
  bool Complete() const { return type && initial && minimum && maximum; }
};

struct MixdefControls {
  KnobFields user1, user2;
  QComboBox* port = nullptr;
  QCheckBox* trackNames = nullptr;
  QCheckBox* midiInput = nullptr;
  QCheckBox* songData = nullptr;
  QCheckBox* recordMoves = nullptr;
  QPushButton* ok = nullptr;
  QPushButton* cancel = nullptr;
  // Checked once after the lookup; the other functions use the pointers without testing them.
  bool Complete() const {
    return user1.Complete() && user2.Complete() && port && trackNames && midiInput && songData &&
           recordMoves && ok && cancel;
  }
};

KnobFields FindKnob(QWidget* dialog, int type, int initial, int minimum, int maximum) {
  // The initializers follow the order of the members in KnobFields, so the two must be changed
  // together.
  return {FindControlAs<QComboBox>(dialog, type), FindControlAs<QLineEdit>(dialog, initial),
          FindControlAs<QLineEdit>(dialog, minimum), FindControlAs<QLineEdit>(dialog, maximum)};
}

MixdefControls FindControls(QWidget* dialog) {
  MixdefControls c;
  c.user1 = FindKnob(dialog, kMixdefUser1Type, kMixdefUser1Default, kMixdefUser1Minimum,
                     kMixdefUser1Maximum);
  c.user2 = FindKnob(dialog, kMixdefUser2Type, kMixdefUser2Default, kMixdefUser2Minimum,
                     kMixdefUser2Maximum);
  c.port = FindControlAs<QComboBox>(dialog, kMixdefPort);
  c.trackNames = FindControlAs<QCheckBox>(dialog, kMixdefTrackNames);
  c.midiInput = FindControlAs<QCheckBox>(dialog, kMixdefMidiInput);
  c.songData = FindControlAs<QCheckBox>(dialog, kMixdefSongData);
  c.recordMoves = FindControlAs<QCheckBox>(dialog, kMixdefRecordMoves);
  c.ok = FindControlAs<QPushButton>(dialog, kMixdefOk);
  c.cancel = FindControlAs<QPushButton>(dialog, kMixdefCancel);
  return c;
}

void FillKnob(const KnobFields& k, int type, int initial, int minimum, int maximum) {
  // A list from the template is kept if it already has the right number of entries; otherwise it
  // is rebuilt from kKnobTypes. The item's position serves as the type number.
  if (k.type->count() != kKnobTypeCount) {
    k.type->clear();
    for (const KnobType& t : kKnobTypes) k.type->addItem(QString::fromUtf8(t.name));
  }
  // Selecting the stored type emits no change signal, and the texts set next show the stored
  // numbers, not the type's defaults.
  QSignalBlocker block(k.type);
  k.type->setCurrentIndex(type);
  k.initial->setText(QString::number(initial));
  k.minimum->setText(QString::number(minimum));
  k.maximum->setText(QString::number(maximum));
}

// Another type starts from its own defaults.
void ConnectTypeDefaults(QDialog* dialog, const KnobFields& k) {
  QObject::connect(k.type, &QComboBox::currentIndexChanged, dialog, [k](int type) {
    // The index is -1 when nothing is selected, which is no type to look up.
    if (type < 0) return;
    // The call below takes these by reference; the values given here stand for anything it does
    // not set.
    int initial = 0, minimum = 0, maximum = 127;
    DefaultsOfKnobType(type, initial, minimum, maximum);
    k.initial->setText(QString::number(initial));
    k.minimum->setText(QString::number(minimum));
    k.maximum->setText(QString::number(maximum));
  });
}

// Without an engine there are no ports to list, but the knobs and options are filled all the same.
void Fill(const MixdefControls& c, const MixerDefinitionChoice& d, engine::Engine* engine) {
  FillKnob(c.user1, d.user1Type, d.user1Initial, d.user1Minimum, d.user1Maximum);
  FillKnob(c.user2, d.user2Type, d.user2Initial, d.user2Minimum, d.user2Maximum);
  c.port->clear();
  if (engine)
    for (const PortChoice& choice : EnabledPortChoices(engine->ports.outputs)) {
      c.port->addItem(QString::fromStdString(choice.name), int(choice.port));
      // The current port comes from the engine, as `d` does not carry it.
      if (choice.port == engine->ports.mixerOutput.port)
        c.port->setCurrentIndex(c.port->count() - 1);
    }
  c.trackNames->setChecked(d.trackNames);
  c.midiInput->setChecked(d.midiInput);
  c.songData->setChecked(d.songData);
  c.recordMoves->setChecked(d.recordMoves);
}

// A blank or unreadable field counts as 0.
int Field(const QLineEdit* edit) { return NumberField(edit->text().toStdString()); }

// Leaves the numbers as typed, apart from NumberField's 16-bit limits, and does not compare
// minimum with maximum. The port is not included; ApplyOk reads it from the controls.
MixerDefinitionChoice Gather(const MixdefControls& c) {
  MixerDefinitionChoice d;
  d.user1Type = c.user1.type->currentIndex();
  d.user1Initial = Field(c.user1.initial);
  d.user1Minimum = Field(c.user1.minimum);
  d.user1Maximum = Field(c.user1.maximum);
  d.user2Type = c.user2.type->currentIndex();
  d.user2Initial = Field(c.user2.initial);
  d.user2Minimum = Field(c.user2.minimum);
  d.user2Maximum = Field(c.user2.maximum);
  d.trackNames = c.trackNames->isChecked();
  d.midiInput = c.midiInput->isChecked();
  d.songData = c.songData->isChecked();
  d.recordMoves = c.recordMoves->isChecked();
  return d;
}

void ApplyOk(const MixdefControls& c, MixerState& mixer, Definitions& definitions,
             engine::Engine* engine) {
  // Must be read before ApplyMixerChoice changes the definitions. It lets the code below tell
  // switching the option on (0 before, nonzero after) from its having been on already, when the
  // song's state is not run through again.
  bool songDataWasOff = definitions.songDataToMixer == 0;
  std::vector<MixerMessage> changed = ApplyMixerChoice(mixer, definitions, Gather(c));
  // The choice is already stored at this point; what follows concerns only the engine.
  if (!engine) return;
  // With no port selected, the engine keeps its present output.
  if (c.port->currentIndex() >= 0) {
    int16_t port = int16_t(c.port->currentData().toInt());
    // The guard lasts to the end of this block, so the port number and its handle are replaced
    // together under it.
    InterruptsOff off(*engine->song);
    engine->ports.mixerOutput.port = port;
    engine->ports.mixerOutput.handle = engine::PortHandle(engine->ports, port);
  }
  // Comes after ApplyMixerChoice, so the feed is set from the new definitions and not the old
  // ones.
  engine::SetMixerFeed(*engine, mixer, definitions);
  // The song's current controller values come through the feed without being sent.
  if (songDataWasOff && definitions.songDataToMixer)
    engine::SendInstrumentState(*engine, false, true);
  // Sent last, once the port and the feed have been brought up to date.
  engine::SendMixerMessages(*engine, changed);
}

}  // namespace

QDialog* MakeMixerDefinitionDialog(MixerState& mixer, Definitions& definitions,
                                   engine::Engine* engine, QWidget* parent) {
  QWidget* loaded = LoadUiDialog("MIXDEF_DLG", parent);
  auto* dialog = qobject_cast<QDialog*>(loaded);
  MixdefControls c = FindControls(loaded);
  // Both tests come before Fill, which needs every control. `loaded` is deleted because `dialog`
  // is null when the cast fails.
  if (!dialog || !c.Complete()) {
    delete loaded;
    return nullptr;
  }
  Fill(c, MixerChoiceOf(definitions), engine);
  // Connected after Fill, so only a later change of type puts defaults into the fields.
  ConnectTypeDefaults(dialog, c.user1);
  ConnectTypeDefaults(dialog, c.user2);
  // The engine pointer is copied and may be null, while the mixer and definitions are held by
  // reference.
  QObject::connect(c.ok, &QPushButton::clicked, dialog, [dialog, c, &mixer, &definitions, engine] {
    ApplyOk(c, mixer, definitions, engine);
    dialog->accept();
  });
  QObject::connect(c.cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  return dialog;
}

bool RunMixerDefinitionDialog() {
  // Checked before TheDefinitions() is called for the reference that the dialog keeps.
  if (!Shell().definitions) return false;
  std::unique_ptr<QDialog> dialog(
      MakeMixerDefinitionDialog(TheMixer(), TheDefinitions(), TheEngine(), MainWindow()));
  // A dialog that could not be built counts as not accepted.
  return dialog && dialog->exec() == QDialog::Accepted;
}

}  // namespace tessera

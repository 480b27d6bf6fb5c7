/*
 * Shows the metronome's settings in a dialog and applies them on OK. The settings travel as one
 * engine::MetronomeDialog value: it is made from the metronome and engine, spread over the
 * controls by Fill, collected again by Gather and handed to ApplyMetronomeDialog. Number fields
 * are read leniently by NumberField, which other dialogs can use as well. The OK handler refers to
 * the metronome and engine directly, so both must outlive the dialog.
 */
#include "views/metronome_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <charconv>
#include <memory>

#include "engine/metronome.h"
#include "engine/play_state.h"
#include "frame/engine_link.h"
#include "frame/frame_services.h"
#include "frame/resources.h"
#include "views/devices_dialog.h"

namespace tessera {
namespace {

// Borrowed pointers into the dialog's widgets. The struct is cheap to copy, and the OK handler
// keeps its own copy.
struct MetronomeControls {
  QCheckBox* speaker = nullptr;
  QCheckBox* midi = nullptr;
  QCheckBox* recordOnly = nullptr;
  QComboBox* port = nullptr;
  QLineEdit* channel = nullptr;
  QLineEdit* barPitch = nullptr;
  QLineEdit* beatPitch = nullptr;
  QLineEdit* barVelocity = nullptr;
  QLineEdit* beatVelocity = nullptr;
  QLineEdit* countIn = nullptr;
  QPushButton* ok = nullptr;
  QPushButton* cancel = nullptr;

  // Must hold before Fill or Gather runs, since both use the pointers without checking them.
  bool Complete() const {
    return speaker && midi && recordOnly && port && channel && barPitch && beatPitch &&
           barVelocity && beatVelocity && countIn && ok && cancel;
  }
};

MetronomeControls FindControls(QWidget* dialog) {
  MetronomeControls c;
  c.speaker = FindControlAs<QCheckBox>(dialog, kMetronomeSpeaker);
  c.midi = FindControlAs<QCheckBox>(dialog, kMetronomeMidi);
  c.recordOnly = FindControlAs<QCheckBox>(dialog, kMetronomeRecordOnly);
  c.port = FindControlAs<QComboBox>(dialog, kMetronomePort);
  c.channel = FindControlAs<QLineEdit>(dialog, kMetronomeChannel);
  c.barPitch = FindControlAs<QLineEdit>(dialog, kMetronomeBarPitch);
  c.beatPitch = FindControlAs<QLineEdit>(dialog, kMetronomeBeatPitch);
  c.barVelocity = FindControlAs<QLineEdit>(dialog, kMetronomeBarVelocity);
  c.beatVelocity = FindControlAs<QLineEdit>(dialog, kMetronomeBeatVelocity);
  c.countIn = FindControlAs<QLineEdit>(dialog, kMetronomeCountIn);
  c.ok = FindControlAs<QPushButton>(dialog, kMetronomeOk);
  c.cancel = FindControlAs<QPushButton>(dialog, kMetronomeCancel);
  return c;
}

void Fill(const MetronomeControls& c, const engine::MetronomeDialog& d,
          const engine::PortTables& ports) {
  c.speaker->setChecked(d.speaker);
  c.midi->setChecked(d.midi);
  c.recordOnly->setChecked(d.recordOnly);
  // Removes whatever entries the template brought, so that each item carries a port number as its
  // data.
  c.port->clear();
  for (const PortChoice& choice : EnabledPortChoices(ports.outputs)) {
    c.port->addItem(QString::fromStdString(choice.name), int(choice.port));
    // The item just added is the last one, hence count() - 1.
    if (choice.port == d.port) c.port->setCurrentIndex(c.port->count() - 1);
  }
  c.channel->setText(QString::number(d.channel));
  // The pitches are limited as text and passed on as text, unlike the channel and velocities,
  // which are converted to numbers.
  c.barPitch->setMaxLength(5);
  c.beatPitch->setMaxLength(5);
  c.barPitch->setText(QString::fromStdString(d.barPitch));
  c.beatPitch->setText(QString::fromStdString(d.beatPitch));
  c.barVelocity->setText(QString::number(d.barVelocity));
  c.beatVelocity->setText(QString::number(d.beatVelocity));
  c.countIn->setText(QString::number(d.countInBars));
}

engine::MetronomeDialog Gather(const MetronomeControls& c, int16_t currentPort) {
  engine::MetronomeDialog d;
  d.speaker = c.speaker->isChecked();
  d.midi = c.midi->isChecked();
  d.recordOnly = c.recordOnly->isChecked();
  // With an empty port list the index is -1 and the port in use is kept.
  d.port = c.port->currentIndex() >= 0 ? int16_t(c.port->currentData().toInt()) : currentPort;
  d.channel = NumberField(c.channel->text().toStdString());
  d.barPitch = c.barPitch->text().toStdString();
  d.beatPitch = c.beatPitch->text().toStdString();
  d.barVelocity = NumberField(c.barVelocity->text().toStdString());
  d.beatVelocity = NumberField(c.beatVelocity->text().toStdString());
  d.countInBars = NumberField(c.countIn->text().toStdString());
  return d;
}

}  // namespace

// Reads the leading number and ignores what follows it: "  12x" gives 12, while "abc" and an empty
// text give 0. The result fits a signed 16-bit value.
int NumberField(const std::string& text) {
  size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return 0;
  const char* begin = text.data() + first;
  const char* end = text.data() + text.size();
  // from_chars accepts a minus sign but not a plus, so the plus is stepped over by hand.
  if (*begin == '+') ++begin;
  long value = 0;
  // On overflow from_chars leaves `value` at 0, so that case has to be told apart by its error
  // code.
  std::errc error = std::from_chars(begin, end, value).ec;
  // A number too long for the field is as large as it can be; the limits cut it down.
  if (error == std::errc::result_out_of_range) return *begin == '-' ? -32768 : 32767;
  if (error != std::errc()) return 0;
  // Handles numbers that fit a long but not 16 bits: 40000 becomes 32767.
  return int(std::clamp<long>(value, -32768, 32767));
}

QDialog* MakeMetronomeDialog(engine::Metronome& metronome, engine::Engine& engine,
                             QWidget* parent) {
  QWidget* loaded = LoadUiDialog("METRONOME_DLG", parent);
  auto* dialog = qobject_cast<QDialog*>(loaded);
  MetronomeControls c = FindControls(loaded);
  // Deleting `loaded` and not `dialog` also frees a template whose top widget is not a dialog;
  // deleting null does nothing.
  if (!dialog || !c.Complete()) {
    delete loaded;
    return nullptr;
  }
  Fill(c, engine::MetronomeDialogOf(metronome, engine), engine.ports);
  QObject::connect(c.ok, &QPushButton::clicked, dialog, [dialog, c, &metronome, &engine] {
    // The fallback port is read when OK is clicked, not when the dialog is built.
    engine::MetronomeDialog d = Gather(c, engine.ports.metronome.port);
    engine::ApplyMetronomeDialog(metronome, engine, d);
    dialog->accept();
  });
  QObject::connect(c.cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  return dialog;
}

void RunMetronomeDialog() {
  engine::Engine* engine = TheEngine();
  engine::Metronome* metronome = TheMetronome();
  // Both are dereferenced below, so without either one the command does nothing.
  if (!engine || !metronome) return;
  std::unique_ptr<QDialog> dialog(MakeMetronomeDialog(*metronome, *engine, MainWindow()));
  if (dialog) dialog->exec();
}

}  // namespace tessera

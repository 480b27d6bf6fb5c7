/*
 * Carries the sync settings between the transport and the form by way of a plain SyncDialog value.
 * SyncDialogOf reads the current state into it and Fill shows it; on OK, Gather reads the controls
 * over a copy of what was shown, and ApplySyncDialog limits and stores the result. Until then
 * nothing is written, so Cancel leaves the transport as it was. The transport is held by reference
 * and must outlive the dialog.
 */
#include "views/sync_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <cstdio>
#include <memory>

#include "engine/play_state.h"
#include "frame/engine_link.h"
#include "frame/frame_services.h"
#include "frame/resources.h"
#include "model/play_change.h"
#include "views/devices_dialog.h"
#include "views/metronome_dialog.h"

namespace tessera {
namespace {

// Pointers to widgets that the loaded form owns. The struct is copied into the OK handler, and the
// copies are valid just as long as the dialog lives.
struct SyncControls {
  QLineEdit* songStart = nullptr;
  std::array<QRadioButton*, kFrameRateRows.size()> frameRates{};
  QRadioButton* followClock = nullptr;
  QRadioButton* followTimeCode = nullptr;
  QComboBox* receivePort = nullptr;
  QCheckBox* sendClock = nullptr;
  QCheckBox* sendTimeCode = nullptr;
  QComboBox* sendPort = nullptr;
  QLineEdit* relocateDelay = nullptr;
  QPushButton* ok = nullptr;
  QPushButton* cancel = nullptr;

  // Fill and Gather use the pointers without testing them, so a form that lacks even one control
  // has to be turned away here first.
  bool Complete() const {
    for (QRadioButton* b : frameRates)
      if (!b) return false;
    return songStart && followClock && followTimeCode && receivePort && sendClock && sendTimeCode &&
           sendPort && relocateDelay && ok && cancel;
  }
};

SyncControls FindControls(QWidget* dialog) {
  SyncControls c;
  c.songStart = FindControlAs<QLineEdit>(dialog, kSyncSongStart);
  for (size_t i = 0; i < c.frameRates.size(); ++i)
    c.frameRates[i] = FindControlAs<QRadioButton>(dialog, kFrameRateRows[i].control);
  c.followClock = FindControlAs<QRadioButton>(dialog, kSyncFollowClock);
  c.followTimeCode = FindControlAs<QRadioButton>(dialog, kSyncFollowTimeCode);
  c.receivePort = FindControlAs<QComboBox>(dialog, kSyncReceivePort);
  c.sendClock = FindControlAs<QCheckBox>(dialog, kSyncSendClock);
  c.sendTimeCode = FindControlAs<QCheckBox>(dialog, kSyncSendTimeCode);
  c.sendPort = FindControlAs<QComboBox>(dialog, kSyncSendPort);
  c.relocateDelay = FindControlAs<QLineEdit>(dialog, kSyncRelocateDelay);
  c.ok = FindControlAs<QPushButton>(dialog, kSyncOk);
  c.cancel = FindControlAs<QPushButton>(dialog, kSyncCancel);
  return c;
}

// Each row carries its port number as item data, because rows and port numbers can differ: when
// the choices are ports 0 and 2, row 1 stands for port 2. A `current` that is not among the
// choices leaves the selection to the combo box.
void FillPorts(QComboBox* list, const std::array<engine::Port, engine::kPorts>& ports,
               int16_t current) {
  list->clear();
  for (const PortChoice& choice : EnabledPortChoices(ports)) {
    list->addItem(QString::fromStdString(choice.name), int(choice.port));
    if (choice.port == current) list->setCurrentIndex(list->count() - 1);
  }
}

// An empty list has no current row; the port that was set before is then kept.
int16_t ChosenPort(const QComboBox* list, int16_t current) {
  return list->currentIndex() >= 0 ? int16_t(list->currentData().toInt()) : current;
}

void Fill(const SyncControls& c, const SyncDialog& d, const engine::PortTables& ports) {
  c.songStart->setText(QString::fromStdString(d.songStart));
  for (size_t i = 0; i < c.frameRates.size(); ++i)
    if (int(i) == d.frameRateRow) c.frameRates[i]->setChecked(true);
  (d.source == engine::SyncSource::TimeCode ? c.followTimeCode : c.followClock)->setChecked(true);
  FillPorts(c.receivePort, ports.inputs, d.receivePort);
  c.sendClock->setChecked(d.sendClock);
  c.sendTimeCode->setChecked(d.sendTimeCode);
  FillPorts(c.sendPort, ports.outputs, d.sendPort);
  c.relocateDelay->setText(QString::number(d.relocateDelayMs));
}

// Starting from the shown values keeps the old frame rate row when no rate button is checked, and
// the old port when a list is empty. The source has no such fallback: unless time code is checked,
// it is the MIDI clock.
SyncDialog Gather(const SyncControls& c, const SyncDialog& shown) {
  SyncDialog d = shown;
  d.songStart = c.songStart->text().toStdString();
  for (size_t i = 0; i < c.frameRates.size(); ++i)
    if (c.frameRates[i]->isChecked()) d.frameRateRow = int(i);
  d.source =
      c.followTimeCode->isChecked() ? engine::SyncSource::TimeCode : engine::SyncSource::MidiClock;
  d.receivePort = ChosenPort(c.receivePort, shown.receivePort);
  d.sendClock = c.sendClock->isChecked();
  d.sendTimeCode = c.sendTimeCode->isChecked();
  d.sendPort = ChosenPort(c.sendPort, shown.sendPort);
  d.relocateDelayMs = NumberField(c.relocateDelay->text().toStdString());
  return d;
}

// Changes a role's port and handle together or not at all: a port that is out of range or not
// enabled leaves both as they were. The range is tested before the number is used as an index.
// `table` must be the inputs or outputs of `ports`, in agreement with `output`, since an output's
// handle is looked up through `ports`.
void SetRole(const engine::PortTables& ports, engine::RolePort& role,
             const std::array<engine::Port, engine::kPorts>& table, int16_t port, bool output) {
  if (port < 0 || port >= engine::kPorts || !table[size_t(port)].enabled) return;
  role.port = port;
  role.handle = output ? engine::PortHandle(ports, port) : table[size_t(port)].handle;
}

}  // namespace

int FrameRateRowOfControl(int control) {
  for (size_t i = 0; i < kFrameRateRows.size(); ++i)
    if (kFrameRateRows[i].control == control) return int(i);
  return -1;
}

// Compares the rate x 100 because 30 frames per second stands in two rows, which only 2997 and
// 3000 tell apart.
int FrameRateRowOfRate(int rate100) {
  for (size_t i = 0; i < kFrameRateRows.size(); ++i)
    if (kFrameRateRows[i].rate100 == rate100) return int(i);
  return -1;
}

// Reading stops at the first character that does not fit the pattern, and each field is then
// limited by itself. At 25 frames per second "1:70" reads as 1, 70, 0, 0 and becomes 1, 59, 0, 0.
std::array<int16_t, 4> ParseSongStart(const std::string& text, int framesPerSecond) {
  std::array<int, 4> fields{};
  // Fields that are not there stay 0; what is read is limited below.
  std::sscanf(text.c_str(), "%02d:%02d:%02d:%02d", &fields[0], &fields[1], &fields[2], &fields[3]);
  // A rate of 0 would give a frame limit of -1, and std::clamp is undefined when its upper bound
  // is below its lower one.
  const std::array<int, 4> limits{23, 59, 59, std::max(framesPerSecond - 1, 0)};
  std::array<int16_t, 4> start{};
  for (size_t i = 0; i < start.size(); ++i) start[i] = int16_t(std::clamp(fields[i], 0, limits[i]));
  return start;
}

std::string FormatSongStart(const std::array<int16_t, 4>& start) {
  // Large enough for any four int16_t values: at most 6 characters each, 3 colons and the
  // terminator make 28.
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d:%02d", start[0], start[1], start[2], start[3]);
  return text;
}

SyncDialog SyncDialogOf(const engine::Transport& transport) {
  const engine::Engine& e = *transport.engine;
  const SongSettings& s = e.song->settings;
  SyncDialog d;
  d.songStart = FormatSongStart(s.smpteOffset);
  int row = FrameRateRowOfControl(s.frameRateControl);
  // The stored button number goes first; the rate is consulted when no row has that button, and
  // row 0 is the last resort. An unknown button with rate 2997 gives row 2.
  d.frameRateRow = row >= 0 ? row : std::max(FrameRateRowOfRate(s.frameRate100), 0);
  d.source = transport.sync.source;
  d.receivePort = e.ports.syncInput.port;
  d.sendClock = e.options.clockOutput;
  d.sendTimeCode = e.options.timeCodeOutput;
  d.sendPort = e.ports.syncOutput.port;
  d.relocateDelayMs = transport.sync.relocateDelayMs;
  return d;
}

void ApplySyncDialog(engine::Transport& transport, SyncDialog& d) {
  engine::Engine& e = *transport.engine;
  Song& song = *e.song;
  // The row is limited before the start is parsed, because the highest frame depends on its rate:
  // "10:00:00:29" stays as it is at 30 frames per second but becomes "10:00:00:23" at 24.
  d.frameRateRow = std::clamp(d.frameRateRow, 0, int(kFrameRateRows.size()) - 1);
  const FrameRateRow& rate = kFrameRateRows[size_t(d.frameRateRow)];
  std::array<int16_t, 4> start = ParseSongStart(d.songStart, rate.framesPerSecond);
  d.songStart = FormatSongStart(start);
  d.relocateDelayMs = std::clamp(d.relocateDelayMs, 0, int(engine::kMaxRelocateDelayMs));
  {
    // The guard lasts to the end of this block, so the settings change under it as one group, and
    // it is gone before the transport is stopped or the position is sent below.
    InterruptsOff off(song);
    SongSettings& s = song.settings;
    s.smpteOffset = start;
    s.smpteText = d.songStart;
    s.frameRate = rate.framesPerSecond;
    s.frameRate100 = rate.rate100;
    s.frameRateControl = int16_t(rate.control);
    transport.sync.source = d.source;
    transport.sync.relocateDelayMs = d.relocateDelayMs;
    e.options.clockOutput = d.sendClock;
    e.options.timeCodeOutput = d.sendTimeCode;
    SetRole(e.ports, e.ports.syncInput, e.ports.inputs, d.receivePort, false);
    SetRole(e.ports, e.ports.syncOutput, e.ports.outputs, d.sendPort, true);
  }
  // SetRole may have kept an old port, so the roles are read back to make `d` report what is in
  // force.
  d.receivePort = e.ports.syncInput.port;
  d.sendPort = e.ports.syncOutput.port;
  // A transport in any other state takes the new settings without being stopped here and without a
  // position being sent.
  if (e.active == engine::ActiveState::Stopped) {
    // An armed transport waits with the old settings: stopping it arms it again with the new.
    if (engine::ArmedWaiting(transport)) engine::Stop(transport);
    engine::SendSongPosition(transport);
  }
  transport.forceRedraw = true;
}

QDialog* MakeSyncDialog(engine::Transport& transport, QWidget* parent) {
  QWidget* loaded = LoadUiDialog("SYNC_DLG", parent);
  auto* dialog = qobject_cast<QDialog*>(loaded);
  SyncControls c = FindControls(loaded);
  if (!dialog || !c.Complete()) {
    delete loaded;
    return nullptr;
  }
  SyncDialog shown = SyncDialogOf(transport);
  Fill(c, shown, transport.engine->ports);
  // The controls and the shown values are captured by copy, since both are locals that are gone by
  // the time OK is clicked.
  QObject::connect(c.ok, &QPushButton::clicked, dialog, [dialog, c, shown, &transport] {
    SyncDialog d = Gather(c, shown);
    ApplySyncDialog(transport, d);
    dialog->accept();
  });
  QObject::connect(c.cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  return dialog;
}

void RunSyncDialog() {
  engine::Transport* transport = TheTransport();
  if (!transport) return;
  std::unique_ptr<QDialog> dialog(MakeSyncDialog(*transport, MainWindow()));
  if (dialog) dialog->exec();
}

}  // namespace tessera

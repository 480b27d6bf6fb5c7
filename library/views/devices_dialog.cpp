/*
 * Lets the user pick the enabled input and output ports from two lists, and supplies the enabled
 * ports as choices for other code. A row's position is its port's index: DeviceLines builds the
 * rows in port order and SelectionFlags turns the selected rows back into flags by position.
 * Sorting or filtering the rows would enable the wrong ports.
 */
#include "views/devices_dialog.h"

#include <QDialog>
#include <QListWidget>
#include <QPushButton>
#include <memory>

#include "engine/play_state.h"
#include "frame/engine_link.h"
#include "frame/frame_services.h"
#include "frame/resources.h"

namespace tessera {
namespace {

void FillList(QListWidget* list, const std::array<engine::Port, engine::kPorts>& ports) {
  list->setSelectionMode(QAbstractItemView::MultiSelection);
  list->clear();
  for (const DeviceLine& line : DeviceLines(ports)) {
    auto* item = new QListWidgetItem(QString::fromStdString(line.name), list);
    // The item must already be in the list, since the selection is held by the view;
    // multi-selection mode lets several rows stay selected together.
    item->setSelected(line.selected);
  }
}

std::vector<bool> LineSelections(const QListWidget* list) {
  std::vector<bool> selected;
  for (int row = 0; row < list->count(); ++row) selected.push_back(list->item(row)->isSelected());
  return selected;
}

}  // namespace

std::vector<DeviceLine> DeviceLines(const std::array<engine::Port, engine::kPorts>& ports) {
  std::vector<DeviceLine> lines;
  for (const engine::Port& port : ports) {
    // The first empty name ends the list, so ports named A, B, empty, C give two lines and C is
    // not listed.
    if (port.name[0] == '\0') break;
    lines.push_back({engine::PortName(port), port.enabled != 0});
  }
  return lines;
}

// Ports without a line get false and surplus lines are dropped: true, false, true sets flags 0 and
// 2 only.
std::array<bool, engine::kPorts> SelectionFlags(const std::vector<bool>& lineSelected) {
  std::array<bool, engine::kPorts> flags{};
  for (size_t i = 0; i < lineSelected.size() && i < flags.size(); ++i) flags[i] = lineSelected[i];
  return flags;
}

std::vector<PortChoice> EnabledPortChoices(const std::array<engine::Port, engine::kPorts>& ports) {
  std::vector<PortChoice> choices;
  for (size_t k = 0; k < ports.size(); ++k) {
    if (ports[k].name[0] == '\0') break;
    // Disabled ports are skipped, so each choice carries its port index: with ports 0 and 2
    // enabled, the second choice holds 2.
    if (ports[k].enabled) choices.push_back({int16_t(k), engine::PortName(ports[k])});
  }
  return choices;
}

QDialog* MakeDevicesDialog(engine::Engine& engine, QWidget* parent) {
  QWidget* loaded = LoadUiDialog("DEVICES_DLG", parent);
  auto* dialog = qobject_cast<QDialog*>(loaded);
  auto* inputs = FindControlAs<QListWidget>(loaded, kDevicesInputList);
  auto* outputs = FindControlAs<QListWidget>(loaded, kDevicesOutputList);
  auto* ok = FindControlAs<QPushButton>(loaded, kDevicesOk);
  auto* cancel = FindControlAs<QPushButton>(loaded, kDevicesCancel);
  if (!dialog || !inputs || !outputs || !ok || !cancel) {
    delete loaded;
    return nullptr;
  }
  FillList(inputs, engine.ports.inputs);
  FillList(outputs, engine.ports.outputs);
  QObject::connect(ok, &QPushButton::clicked, dialog, [dialog, inputs, outputs, &engine] {
    // Outputs are passed before inputs. When the selection is not accepted the dialog stays open
    // with the rows as the user left them.
    if (engine::ApplyDeviceSelection(engine, SelectionFlags(LineSelections(outputs)),
                                     SelectionFlags(LineSelections(inputs))))
      dialog->accept();
  });
  QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  return dialog;
}

void RunDevicesDialog() {
  engine::Engine* engine = TheEngine();
  if (!engine) return;
  std::unique_ptr<QDialog> dialog(MakeDevicesDialog(*engine, MainWindow()));
  if (dialog) dialog->exec();
}

}  // namespace tessera

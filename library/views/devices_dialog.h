// The "Select Devices" dialog (DEVICES_DLG): the input and output ports by
// name, each line selected while its port is enabled. OK reopens the ports
// with the selections as their enabled flags, or refuses with message 48
// and stays open when either list has nothing selected.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/ports.h"

class QDialog;
class QWidget;

namespace tessera {

inline constexpr int kDevicesInputList = 1652;
inline constexpr int kDevicesOutputList = 1653;
inline constexpr int kDevicesOk = 1654;
inline constexpr int kDevicesCancel = 1655;

struct DeviceLine {
  std::string name;
  bool selected = false;
};

// One list's lines: the named ports in index order, up to the first empty name.
std::vector<DeviceLine> DeviceLines(const std::array<engine::Port, engine::kPorts>& ports);

// The selections of a list's lines as enabled flags by port index; lines
// beyond the table are ignored and ports without a line stay off.
std::array<bool, engine::kPorts> SelectionFlags(const std::vector<bool>& lineSelected);

struct PortChoice {
  int16_t port = -1;
  std::string name;
};
// The enabled, named ports in index order: what a port list offers.
std::vector<PortChoice> EnabledPortChoices(const std::array<engine::Port, engine::kPorts>& ports);

// The dialog filled from the port tables with OK and Cancel wired, not yet
// shown; nullptr when the template is missing.
QDialog* MakeDevicesDialog(engine::Engine& engine, QWidget* parent = nullptr);

// Command 45: the dialog, modal on the frame.
void RunDevicesDialog();

}  // namespace tessera

// "Device Routings" (ROUTING_DLG): which installed patch list names the
// programs of each channel of one output port. Choosing another port stores
// the shown port's choices first; OK or closing stores them too.
#pragma once

#include <QDialog>
#include <array>
#include <cstdint>

#include "instruments/instrument_ports.h"
#include "model/patch_list.h"

class QComboBox;

namespace tessera {

inline constexpr int kRoutingPort = 1851;
inline constexpr int kRoutingFirstChannel = 1852;  // 1852..1867: channels 1..16
inline constexpr int kRoutingSetAll = 1868;
inline constexpr int kRoutingSetAllChoice = 1869;
inline constexpr int kRoutingOk = 1870;

class RoutingDialog : public QObject {
  Q_OBJECT

 public:
  // nullptr when the template is missing.
  static RoutingDialog* Make(PatchListTable& table, const InstrumentPorts& ports, int16_t port,
                             QWidget* parent = nullptr);
  ~RoutingDialog() override;

  QDialog* Dialog() const { return dialog_; }
  int16_t ShownPort() const { return shownPort_; }

 private:
  RoutingDialog(PatchListTable& table, QDialog* dialog);
  bool Bind();
  void Show(int16_t port);
  void Store();

  PatchListTable& table_;
  QDialog* dialog_;
  QComboBox* port_ = nullptr;
  std::array<QComboBox*, kRoutingChannels> channels_{};
  QComboBox* setAllChoice_ = nullptr;
  int16_t shownPort_ = 0;
};

// Opens the dialog modal for `port` and stores its choices.
void RunRoutingDialog(PatchListTable& table, const InstrumentPorts& ports, int16_t port,
                      QWidget* parent);

}  // namespace tessera

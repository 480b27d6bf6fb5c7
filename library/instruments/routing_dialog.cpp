/*
 * Edits which patch list each channel of a port uses, one port at a time. Show fills the channel
 * boxes from the table and Store writes them back, both by way of shownPort_. That field is kept
 * apart from the port box, which already holds the new choice when its handler runs, so Store has
 * to come before Show. RunRoutingDialog wraps this in a modal call, and the choices are stored
 * however the dialog ends.
 */
#include "instruments/routing_dialog.h"

#include <QComboBox>
#include <QPushButton>
#include <algorithm>
#include <memory>

#include "frame/resources.h"

namespace tessera {
namespace {

// The "Set All Channels To" choice is kept for the next time the dialog opens.
int gSetAllChoice = 0;

// The index in the box is the slot number, which Show and Store rely on in both directions.
void FillInstruments(QComboBox* box, const PatchListTable& table) {
  box->clear();
  for (int slot = 0; slot < CountUsedSlots(table); ++slot)
    box->addItem(QString::fromStdString(InstrumentName(table.slots[size_t(slot)])));
}

}  // namespace

RoutingDialog::RoutingDialog(PatchListTable& table, QDialog* dialog)
    : QObject(dialog), table_(table), dialog_(dialog) {}

RoutingDialog::~RoutingDialog() = default;

RoutingDialog* RoutingDialog::Make(PatchListTable& table, const InstrumentPorts& ports,
                                   int16_t port, QWidget* parent) {
  auto* dialog = qobject_cast<QDialog*>(LoadUiDialog("ROUTING_DLG", parent));
  if (!dialog) return nullptr;
  // Owned by the dialog as its QObject child, so deleting the dialog is enough on failure.
  auto* d = new RoutingDialog(table, dialog);
  if (!d->Bind()) {
    delete dialog;
    return nullptr;
  }
  // The port number travels as item data, so the order of the entries need not follow the port
  // numbers.
  for (const InstrumentPort& p : ports) d->port_->addItem(QString::fromStdString(p.name), p.port);
  // A port the list does not hold is still shown, so its routing can be edited.
  if (d->port_->findData(port) < 0)
    d->port_->addItem(QString(QChar('A' + std::clamp<int>(port, 0, kPortCount - 1))), port);
  // The lookup succeeds because a port not in the list was added just above; port 2, for example,
  // appears as "C".
  d->port_->setCurrentIndex(d->port_->findData(port));
  d->Show(port);
  FillInstruments(d->setAllChoice_, table);
  d->setAllChoice_->setCurrentIndex(std::clamp(gSetAllChoice, 0, d->setAllChoice_->count() - 1));
  return d;
}

bool RoutingDialog::Bind() {
  port_ = FindControlAs<QComboBox>(dialog_, kRoutingPort);
  setAllChoice_ = FindControlAs<QComboBox>(dialog_, kRoutingSetAllChoice);
  auto* setAll = FindControlAs<QPushButton>(dialog_, kRoutingSetAll);
  auto* ok = FindControlAs<QPushButton>(dialog_, kRoutingOk);
  for (int channel = 0; channel < kRoutingChannels; ++channel) {
    // The channel boxes have consecutive ids, so channel index 9 is control 1861.
    channels_[size_t(channel)] = FindControlAs<QComboBox>(dialog_, kRoutingFirstChannel + channel);
    if (!channels_[size_t(channel)]) return false;
  }
  if (!port_ || !setAllChoice_ || !setAll || !ok) return false;
  connect(port_, &QComboBox::activated, this, [this] {
    // shownPort_ still names the old port here, so the boxes are saved where they belong before
    // they are refilled.
    Store();
    Show(int16_t(port_->currentData().toInt()));
  });
  connect(setAll, &QPushButton::clicked, this, [this] {
    int slot = std::max(setAllChoice_->currentIndex(), 0);
    RouteAllChannels(table_, shownPort_, slot);
    // Reloads the boxes from the table. Otherwise the next Store would write their old choices
    // over the new routing.
    Show(shownPort_);
  });
  connect(ok, &QPushButton::clicked, dialog_, &QDialog::accept);
  // OK and closing both keep the choices.
  connect(dialog_, &QDialog::finished, this, [this] {
    // The finished signal is sent while the dialog still exists, so the boxes can be read here.
    Store();
    gSetAllChoice = std::max(setAllChoice_->currentIndex(), 0);
  });
  return true;
}

// An unrouted channel shows the first list, since the boxes have no entry for "none".
void RoutingDialog::Show(int16_t port) {
  shownPort_ = port;
  for (int channel = 0; channel < kRoutingChannels; ++channel) {
    QComboBox* box = channels_[size_t(channel)];
    FillInstruments(box, table_);
    box->setCurrentIndex(std::max<int>(RoutedSlot(table_, port, channel), 0));
  }
}

void RoutingDialog::Store() {
  for (int channel = 0; channel < kRoutingChannels; ++channel) {
    int slot = channels_[size_t(channel)]->currentIndex();
    // An empty box has index -1 and leaves the routing alone.
    if (slot >= 0) SetRouting(table_, shownPort_, channel, slot);
  }
}

void RunRoutingDialog(PatchListTable& table, const InstrumentPorts& ports, int16_t port,
                      QWidget* parent) {
  RoutingDialog* d = RoutingDialog::Make(table, ports, port, parent);
  if (!d) return;
  std::unique_ptr<QDialog> dialog(d->Dialog());
  dialog->exec();
}

}  // namespace tessera

/*
 * Picks a program by name from the patch list routed to one port and channel, and edits the
 * installed lists on the way. Make loads the dialog, Bind finds and connects its controls, and
 * ShowSlot and ShowProgram refill them from the shared table. Edits go into that table as each
 * field is finished, so closing without OK withholds the answer but undoes nothing. The handlers
 * take slot_ and program_ as the place to write to, so both must match what the fields show.
 * ChoosePatch runs the dialog modally and returns its answer.
 */
#include "instruments/patch_dialog.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <algorithm>
#include <memory>

#include "files/patch_list_commands.h"
#include "frame/frame_services.h"
#include "frame/resources.h"
#include "frame/shell_state.h"
#include "instruments/routing_dialog.h"
#include "model/messages.h"

namespace tessera {
namespace {

constexpr int kSaveWithNewName = 72;
constexpr int kNowChangeTheNames = 73;
constexpr int kUpdateBusyMs = 100;

// A function-local static exists from the first call on, whatever order the program's globals are
// initialised in. It stays empty until SetPatchDialogServices has run.
std::function<PatchDialogServices()>& ServicesMaker() {
  static std::function<PatchDialogServices()> make;
  return make;
}

// The number field as typed: digits, anything else 0; at most 127.
int ProgramField(const QString& text) {
  bool ok = false;
  int value = text.trimmed().toInt(&ok);
  // "200" gives 127, "-5" gives 0, and so does an empty field.
  return std::clamp(ok ? value : 0, 0, kProgramCount - 1);
}

// The names are held as Latin-1 bytes, one per character. A typed character outside that set does
// not survive the way back into the table.
QString Latin1(const std::string& text) {
  return QString::fromLatin1(text.data(), qsizetype(text.size()));
}
std::string Latin1(const QString& text) { return text.toLatin1().toStdString(); }

}  // namespace

void SetPatchDialogServices(std::function<PatchDialogServices()> make) {
  ServicesMaker() = std::move(make);
}

PatchDialog::PatchDialog(PatchListTable& table, QDialog* dialog, PatchDialogServices services)
    : QObject(dialog), table_(table), dialog_(dialog), services_(std::move(services)) {}

PatchDialog::~PatchDialog() = default;

PatchDialog* PatchDialog::Make(PatchListTable& table, int16_t port, int channel, int program,
                               PatchDialogServices services, QWidget* parent) {
  // With no list there is no slot to show, and the dialog's code reads table_.slots[slot_]
  // throughout.
  if (CountUsedSlots(table) == 0) return nullptr;
  auto* dialog = qobject_cast<QDialog*>(LoadUiDialog("PATCH_DLG", parent));
  if (!dialog) return nullptr;
  // The dialog is the QObject parent of the new object, so deleting the dialog deletes both.
  auto* d = new PatchDialog(table, dialog, std::move(services));
  if (!d->Bind()) {
    delete dialog;
    return nullptr;
  }
  d->port_ = port;
  d->channel_ = std::clamp(channel, 0, kRoutingChannels - 1);
  // A program of -1, meaning none, opens on program 0.
  d->program_ = std::clamp(program, 0, kProgramCount - 1);
  // Port, channel and program must be set before this call, which ends by showing program_. An
  // unrouted channel shows slot 0, and false keeps the mere opening from writing a routing.
  d->ShowSlot(std::max<int>(RoutedSlot(table, port, d->channel_), 0), false);
  return d;
}

bool PatchDialog::Bind() {
  instrument_ = FindControlAs<QComboBox>(dialog_, kPatchInstrument);
  instrumentName_ = FindControlAs<QLineEdit>(dialog_, kPatchInstrumentName);
  prefix_ = FindControlAs<QLineEdit>(dialog_, kPatchPrefix);
  patchName_ = FindControlAs<QLineEdit>(dialog_, kPatchName);
  number_ = FindControlAs<QLineEdit>(dialog_, kPatchNumber);
  list_ = FindControlAs<QListWidget>(dialog_, kPatchList);
  if (!instrument_ || !instrumentName_ || !prefix_ || !patchName_ || !number_ || !list_)
    return false;
  // Relies on the button ids running without a gap from 1807 to 1814. The connections below use
  // the buttons without another null check.
  for (int id = kPatchOk; id <= kPatchUpdateFiles; ++id)
    if (!FindControlAs<QPushButton>(dialog_, id)) return false;
  instrumentName_->setMaxLength(kInstrumentNameLength);
  prefix_->setMaxLength(kPatchPrefixLength);
  patchName_->setMaxLength(kPatchNameLength);
  number_->setMaxLength(3);
  auto button = [this](int id) { return FindControlAs<QPushButton>(dialog_, id); };

  // activated comes from the user's choice and not from setCurrentIndex, so the refill in ShowSlot
  // does not call back here.
  connect(instrument_, &QComboBox::activated, this, [this](int index) { ShowSlot(index, true); });
  connect(instrumentName_, &QLineEdit::editingFinished, this, [this] {
    SetInstrumentName(table_.slots[size_t(slot_)], Latin1(instrumentName_->text()));
    // The name is read back from the table, so the choice shows what was stored rather than what
    // was typed.
    instrument_->setItemText(slot_, Latin1(InstrumentName(table_.slots[size_t(slot_)])));
    Changed();
  });
  connect(prefix_, &QLineEdit::editingFinished, this, [this] {
    SetPatchPrefix(table_.slots[size_t(slot_)], Latin1(prefix_->text()));
    Changed();
  });
  connect(patchName_, &QLineEdit::editingFinished, this, [this] {
    SetPatchName(table_.slots[size_t(slot_)], program_, Latin1(patchName_->text()));
    if (QListWidgetItem* item = list_->item(program_))
      item->setText(Latin1(PatchName(table_.slots[size_t(slot_)], program_)));
    Changed();
  });
  connect(number_, &QLineEdit::editingFinished, this,
          [this] { ShowProgram(ProgramField(number_->text())); });
  // The row is -1 when nothing is current, and a row equal to program_ is already shown.
  connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
    if (row >= 0 && row != program_) ShowProgram(row);
  });
  connect(list_, &QListWidget::itemDoubleClicked, this, [this] { Finish(program_); });
  connect(button(kPatchOk), &QPushButton::clicked, this, [this] { Finish(program_); });
  connect(button(kPatchSetOff), &QPushButton::clicked, this, [this] { Finish(-1); });
  connect(button(kPatchRoutings), &QPushButton::clicked, this, [this] {
    // The routing dialog may give this very channel another list. The fields then follow it,
    // without writing the routing a second time.
    int before = RoutedSlot(table_, port_, channel_);
    RunRoutingDialog(table_, services_.ports, port_, dialog_);
    int after = RoutedSlot(table_, port_, channel_);
    if (after != before && after >= 0) ShowSlot(after, false);
    Changed();
  });
  connect(button(kPatchCopy), &QPushButton::clicked, this, [this] {
    int previous = slot_;
    int copy = CopyPatchListSlot(table_, slot_, services_.dirs);
    if (copy >= 0) SaveNewSlot(copy, previous);
  });
  connect(button(kPatchNew), &QPushButton::clicked, this, [this] {
    int previous = slot_;
    int created = NewPatchListSlot(table_);
    if (created >= 0) SaveNewSlot(created, previous);
  });
  connect(button(kPatchAdd), &QPushButton::clicked, this, [this] {
    // A free slot is looked for first, so that no file is asked for when it could not be taken in.
    if (FreeSlotForNewList(table_) < 0 || !services_.chooseFile) return;
    std::optional<std::string> path = services_.chooseFile(false, "*.PLS");
    if (!path) return;
    int added = AddPatchListFile(table_, *path);
    if (added < 0) return;
    // Routes the channel to the added list. ShowSlot reports the change itself, so Changed is not
    // called here.
    ShowSlot(added, true);
    instrumentName_->setFocus();
    instrumentName_->selectAll();
  });
  connect(button(kPatchRemove), &QPushButton::clicked, this, [this] {
    // The result is the slot to show next; a negative one leaves the dialog as it is.
    int next = RemovePatchListFromDialog(table_, slot_);
    if (next < 0) return;
    ShowSlot(next, false);
    Changed();
  });
  connect(button(kPatchUpdateFiles), &QPushButton::clicked, this, [this] {
    // The busy window shows at least this long for each file written.
    int kept = Shell().minimumBusyMs;
    // The shell's value is shared with the rest of the program, so the old one is put back once
    // the files are written.
    Shell().minimumBusyMs = kUpdateBusyMs;
    UpdatePatchListFiles(table_, services_.dirs);
    Shell().minimumBusyMs = kept;
  });
  return true;
}

// Used slots are numbered from 0 without gaps, so a choice's index is its slot number, and the
// activated handler depends on that. Clearing also loses the current choice, which the caller sets
// again.
void PatchDialog::FillInstrumentChoices() {
  instrument_->clear();
  for (int slot = 0; slot < CountUsedSlots(table_); ++slot)
    instrument_->addItem(Latin1(InstrumentName(table_.slots[size_t(slot)])));
}

// Shows one list and keeps the current program number. With three lists a slot of 5 becomes 2.
// Only `route` writes the routing, so callers pass false when the table already holds the right
// one or must not change.
void PatchDialog::ShowSlot(int slot, bool route) {
  slot = std::clamp(slot, 0, std::max(CountUsedSlots(table_) - 1, 0));
  slot_ = slot;
  if (route) {
    SetRouting(table_, port_, channel_, slot);
    Changed();
  }
  const PatchList& list = table_.slots[size_t(slot)];
  FillInstrumentChoices();
  instrument_->setCurrentIndex(slot);
  instrumentName_->setText(Latin1(InstrumentName(list)));
  prefix_->setText(Latin1(PatchPrefix(list)));
  // Blocks the list until the function returns, so that clearing and refilling it cannot reach the
  // row handler and change program_ halfway.
  QSignalBlocker block(list_);
  list_->clear();
  for (int program = 0; program < kProgramCount; ++program)
    list_->addItem(Latin1(PatchName(list, program)));
  ShowProgram(program_);
}

// Keeps the name, the number and the list's row on the same program. Writing the number back also
// replaces a typed value that was out of range.
void PatchDialog::ShowProgram(int program) {
  program_ = std::clamp(program, 0, kProgramCount - 1);
  patchName_->setText(Latin1(PatchName(table_.slots[size_t(slot_)], program_)));
  number_->setText(QString::number(program_));
  // Selecting the row here must not come back through currentRowChanged.
  QSignalBlocker block(list_);
  list_->setCurrentRow(program_);
}

void PatchDialog::SaveNewSlot(int newSlot, int previous) {
  ShowMessage(kSaveWithNewName, {}, MessageIcon::Information);
  std::optional<std::string> path;
  if (services_.chooseFile)
    path = services_.chooseFile(true, PatchListFileName(table_.slots[size_t(newSlot)]));
  if (path && SavePatchListSlotAs(table_, newSlot, *path, services_.dirs)) {
    ShowMessage(kNowChangeTheNames, {}, MessageIcon::Information);
    ShowSlot(newSlot, true);
    return;
  }
  // A missing file dialog, a cancelled one and a failed save all end here. The routing was not
  // touched, so the previous slot is shown without writing it.
  DropUnsavedSlot(table_, newSlot);
  ShowSlot(previous, false);
}

void PatchDialog::Changed() {
  if (services_.listsChanged) services_.listsChanged();
}

// The answer is set before accept(), because that ends exec() in ChoosePatch, which then reads it.
void PatchDialog::Finish(int answer) {
  // A field being edited is stored before the dialog goes.
  for (QLineEdit* field : {instrumentName_, prefix_, patchName_})
    if (field->hasFocus()) Q_EMIT field->editingFinished();
  answer_ = answer;
  dialog_->accept();
}

int ChoosePatch(int16_t port, int channel, int program) {
  PatchListTable* table = Shell().patchLists.get();
  if (!table) return kPatchCancelled;
  PatchDialogServices services;
  // Without an installed maker the services stay empty: Add does nothing, and Copy and New drop
  // their slot again.
  if (ServicesMaker()) services = ServicesMaker()();
  PatchDialog* d =
      PatchDialog::Make(*table, port, channel, program, std::move(services), MainWindow());
  if (!d) return kPatchCancelled;
  std::unique_ptr<QDialog> dialog(d->Dialog());
  dialog->exec();
  // Closing the dialog in another way leaves the initial kPatchCancelled. The answer is copied out
  // before `dialog` is destroyed, which takes d with it.
  return d->Answer();
}

}  // namespace tessera

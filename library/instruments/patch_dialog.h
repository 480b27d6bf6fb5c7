// "Patch Lists" (PATCH_DLG): choosing a program for a port and channel by
// name from the list routed there, and keeping the installed lists - names,
// prefix, routing, copies, new lists, lists added and removed, and their
// files updated. The list operations are core functions
// (files/patch_list_commands.h); the dialog fills, reads and calls them.
#pragma once

#include <QDialog>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "files/patchlist_file.h"
#include "instruments/instrument_ports.h"

class QComboBox;
class QLineEdit;
class QListWidget;

namespace tessera {

inline constexpr int kPatchInstrument = 1801;
inline constexpr int kPatchInstrumentName = 1802;
inline constexpr int kPatchPrefix = 1803;
inline constexpr int kPatchName = 1804;
inline constexpr int kPatchNumber = 1805;
inline constexpr int kPatchList = 1806;
inline constexpr int kPatchOk = 1807;
inline constexpr int kPatchSetOff = 1808;
inline constexpr int kPatchRoutings = 1809;
inline constexpr int kPatchCopy = 1810;
inline constexpr int kPatchAdd = 1811;
inline constexpr int kPatchNew = 1812;
inline constexpr int kPatchRemove = 1813;
inline constexpr int kPatchUpdateFiles = 1814;

// The dialog's answer when it was closed without OK or "Set to OFF".
inline constexpr int kPatchCancelled = -2;

// What the dialog needs of the program around it.
struct PatchDialogServices {
  ProgramDirectories dirs;
  InstrumentPorts ports;  // the open output ports, for the routing dialog
  // The patch list file dialog, open or save-as form; the chosen path.
  std::function<std::optional<std::string>(bool save, const std::string& preset)> chooseFile;
  // The lists or the routing changed: the windows that show program names follow.
  std::function<void()> listsChanged;
};
// The shell installs how the services are made when the dialog opens.
void SetPatchDialogServices(std::function<PatchDialogServices()> make);

class PatchDialog : public QObject {
  Q_OBJECT

 public:
  // For `port` and `channel` (0..15) with `program` current (-1: none);
  // nullptr when the template is missing or no list is installed.
  static PatchDialog* Make(PatchListTable& table, int16_t port, int channel, int program,
                           PatchDialogServices services, QWidget* parent = nullptr);
  ~PatchDialog() override;

  QDialog* Dialog() const { return dialog_; }
  // 0..127, -1 for "Set to OFF", kPatchCancelled.
  int Answer() const { return answer_; }
  int ShownSlot() const { return slot_; }
  int CurrentProgram() const { return program_; }

 private:
  PatchDialog(PatchListTable& table, QDialog* dialog, PatchDialogServices services);
  bool Bind();
  void ShowSlot(int slot, bool route);
  void ShowProgram(int program);
  void FillInstrumentChoices();
  void Finish(int answer);
  // Copy and New from the save question on: the new slot is kept only when saved.
  void SaveNewSlot(int newSlot, int previous);
  void Changed();

  PatchListTable& table_;
  QDialog* dialog_;
  PatchDialogServices services_;
  QComboBox* instrument_ = nullptr;
  QLineEdit* instrumentName_ = nullptr;
  QLineEdit* prefix_ = nullptr;
  QLineEdit* patchName_ = nullptr;
  QLineEdit* number_ = nullptr;
  QListWidget* list_ = nullptr;
  int16_t port_ = 0;
  int channel_ = 0;
  int slot_ = 0;
  int program_ = 0;
  int answer_ = kPatchCancelled;
};

// Choose patch: the dialog modal on the main window with the installed lists.
int ChoosePatch(int16_t port, int channel, int program);

}  // namespace tessera

// CONFIGURE_DLG ("Configure Fast Menu"): the main menu's functions on the
// left, the fast menu's buttons on the right; OK rebuilds the column.
#pragma once

#include "editing/fast_menu_items.h"

class QDialog;
class QWidget;

namespace tessera {

inline constexpr int kConfigureOk = 250;
inline constexpr int kConfigureCancel = 251;
inline constexpr int kConfigureFunctions = 252;
inline constexpr int kConfigureSelections = 253;
inline constexpr int kConfigureAdd = 254;
inline constexpr int kConfigureDelete = 255;
inline constexpr int kConfigureEmpty = 256;
inline constexpr int kConfigureUp = 257;
inline constexpr int kConfigureDown = 258;

// Filled from and wired to `config`, which must outlive it; not yet shown.
// nullptr without the template.
QDialog* MakeConfigureFastMenuDialog(FastMenuConfig& config, QWidget* parent = nullptr);
// Command 54: the dialog for the live fast menu; OK gives it the chosen
// buttons and shows it without activating it.
void RunConfigureFastMenu();

}  // namespace tessera

// The dialogs of the Options menu's edit operations (TRANSPOSE_DLG,
// VELOCITY_DLG, LENGTH_DLG, QUANTIZE_DLG, MOVE_DLG, TIMING_DLG, DELETE_DLG,
// THINOUT_DLG). Each opens with its remembered settings; OK corrects the
// fields through the core's limits (the corrected text stays in the field
// and is remembered), then hands the operation's parameters to the runner
// and closes. With events selected in an open editor the pitch scope
// controls are greyed: the selection decides what changes.
#pragma once

#include <functional>

#include "editing/edit_operations.h"

class QDialog;
class QWidget;

namespace tessera {

inline constexpr int kTransposeOk = 201, kTransposeCancel = 202, kTransposeUp = 203,
                     kTransposeDown = 204, kTransposeSemitones = 206, kTransposeFrom = 207,
                     kTransposeTo = 208, kTransposeAll = 209, kTransposeRange = 210;
inline constexpr int kVelocityAmount = 751, kVelocityFrom = 752, kVelocityTo = 753,
                     kVelocityUp = 754, kVelocityDown = 755, kVelocityFixed = 756,
                     kVelocityOk = 757, kVelocityCancel = 758, kVelocityAll = 759,
                     kVelocityRange = 760, kVelocityMinimum = 761, kVelocityMaximum = 762;
inline constexpr int kLengthsByAmount = 1201, kLengthsLegato = 1202, kLengthsOverlaps = 1203,
                     kLengthsFixed = 1204, kLengthsAmount = 1205, kLengthsLonger = 1206,
                     kLengthsShorter = 1207, kLengthsFrom = 1208, kLengthsTo = 1209,
                     kLengthsAll = 1210, kLengthsRange = 1211, kLengthsOk = 1212,
                     kLengthsCancel = 1213, kLengthsChoice = 1214;
inline constexpr int kQuantizePercentage = 351, kQuantizeFrom = 352, kQuantizeTo = 353,
                     kQuantizeChoice = 354, kQuantizeOk = 355, kQuantizeCancel = 356,
                     kQuantizeAll = 357, kQuantizeRange = 358;
inline constexpr int kMoveAmount = 1251, kMoveForward = 1252, kMoveBack = 1253, kMoveOk = 1258,
                     kMoveCancel = 1259;
inline constexpr int kTimingPercentage = 1451, kTimingOk = 1452, kTimingCancel = 1453;
inline constexpr int kDeleteNotes = 1101, kDeleteSysex = 1107, kDeleteFrom = 1108, kDeleteTo = 1109,
                     kDeleteOk = 1110, kDeleteCancel = 1111, kDeleteAll = 1112, kDeleteRange = 1113,
                     kDeleteController = 1114, kDeleteAllTypes = 1115, kDeleteSpecific = 1116;
inline constexpr int kThinKeyPressure = 1151, kThinPitchBend = 1154, kThinCount = 1155,
                     kThinOk = 1156, kThinCancel = 1157, kThinController = 1158,
                     kThinAllTypes = 1159, kThinSpecific = 1160;

using EditRunner = std::function<void(const editing::EditParams&)>;

// Menu commands 20 to 27 in order.
enum class EditDialogKind { Transpose, Velocity, Lengths, Quantize, Move, Timing, Delete, ThinOut };

// The dialog filled from the remembered settings; nullptr when its template
// is missing or lacks a control. OK runs `run` once with the parameters.
QDialog* MakeEditDialog(EditDialogKind kind, EditRunner run, QWidget* parent = nullptr);

// EnableScopeControls: enabled unless a pattern is open with selected events.
bool ScopeControlsEnabled();

// The Q key's parameters: quantize with the remembered settings.
editing::QuantizeEdit RememberedQuantize();

}  // namespace tessera

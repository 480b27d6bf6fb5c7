// "System Exclusive Editor" (SYSEX_DLG): a system exclusive event of the open
// pattern as hexadecimal text. OK reads the text (editing/sysex_edit.h):
// a refusal is shown with its characters selected and the dialog stays; a
// message that reads replaces the event.
#pragma once

#include <QDialog>
#include <cstdint>

class QPlainTextEdit;

namespace tessera {

struct Song;

inline constexpr int kSysexText = 1751;
inline constexpr int kSysexOk = 1752;
inline constexpr int kSysexCancel = 1753;

// The dialog for the event at `event` in the open pattern's edit buffer, not
// yet shown; nullptr without the template or for an event that is not a
// system exclusive message. It accepts once the event was replaced.
QDialog* MakeSysexDialog(Song& song, uint8_t* event, QWidget* parent = nullptr);

}  // namespace tessera

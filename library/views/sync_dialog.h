// The "Synchronization" dialog (SYNC_DLG): the song start time code, the
// frame rate, what the slave follows and from which input port, the clock
// and time code output switches and their output port, and the relocate
// delay. OK limits every field, stores the song's share in the song, the
// rest in the transport, the engine and the sync port roles, and re-arms a
// transport that waits under sync.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "engine/transport.h"

class QDialog;
class QWidget;

namespace tessera {

inline constexpr int kSyncSongStart = 901;
inline constexpr int kSyncFirstFrameRate = 902;  // 902..905 in the rows' order
inline constexpr int kSyncFollowClock = 906;
inline constexpr int kSyncFollowTimeCode = 907;
inline constexpr int kSyncReceivePort = 908;
inline constexpr int kSyncSendClock = 909;
inline constexpr int kSyncSendTimeCode = 910;
inline constexpr int kSyncSendPort = 911;
inline constexpr int kSyncRelocateDelay = 912;
inline constexpr int kSyncOk = 1;
inline constexpr int kSyncCancel = 2;

struct FrameRateRow {
  int control;
  int16_t framesPerSecond;
  int16_t rate100;  // 2997 is drop-frame
};
inline constexpr std::array<FrameRateRow, 4> kFrameRateRows{
    {{902, 24, 2400}, {903, 25, 2500}, {904, 30, 2997}, {905, 30, 3000}}};
// The row of a radio button, or of a rate x 100; -1 for none.
int FrameRateRowOfControl(int control);
int FrameRateRowOfRate(int rate100);

// The dialog's fields as the user left them.
struct SyncDialog {
  std::string songStart = "00:00:00:00";
  int frameRateRow = 1;
  engine::SyncSource source = engine::SyncSource::MidiClock;
  int16_t receivePort = 0;
  bool sendClock = false;
  bool sendTimeCode = false;
  int16_t sendPort = 0;
  int relocateDelayMs = 0;
};

// A song start typed as "hh:mm:ss:ff": fields that are missing read as 0,
// hours are limited to 0..23, minutes and seconds to 0..59 and frames to
// 0..frames per second - 1.
std::array<int16_t, 4> ParseSongStart(const std::string& text, int framesPerSecond);
std::string FormatSongStart(const std::array<int16_t, 4>& start);

SyncDialog SyncDialogOf(const engine::Transport& transport);
// The dialog's OK: the fields are limited (and `dialog` rewritten with what
// was stored); the ports become the sync roles when they are enabled.
void ApplySyncDialog(engine::Transport& transport, SyncDialog& dialog);

QDialog* MakeSyncDialog(engine::Transport& transport, QWidget* parent = nullptr);

// Command 40: the dialog, modal on the frame.
void RunSyncDialog();

}  // namespace tessera

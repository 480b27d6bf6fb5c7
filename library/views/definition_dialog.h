// The "MIDI Settings" dialog (DEFINITION_DLG): the timebase radio buttons,
// the thru, stop, cycle and chase options and the message and channel
// input filters. OK closes the dialog, stores the options and filters and,
// when another timebase was chosen, changes the timebase (which asks
// whether the song follows).
#pragma once

class QDialog;
class QWidget;

namespace tessera::engine {
struct MidiSettings;
struct Transport;
}  // namespace tessera::engine

namespace tessera {

inline constexpr int kSettingsThruChannel = 1013;
inline constexpr int kSettingsThruRealTime = 1014;
inline constexpr int kSettingsResetOnStop = 1015;
inline constexpr int kSettingsKillOnCycle = 1016;
inline constexpr int kSettingsFirstMessageFilter = 1017;  // 1017..1023 in MessageFilter order
inline constexpr int kSettingsFirstChannelFilter = 1024;  // 1024..1039 for channels 1..16
inline constexpr int kSettingsOk = 1040;
inline constexpr int kSettingsCancel = 1041;
inline constexpr int kSettingsChaseEvents = 1042;

QDialog* MakeDefinitionDialog(engine::Transport& transport, engine::MidiSettings& settings,
                              QWidget* parent = nullptr);

// Command 42: the dialog, modal on the frame.
void RunDefinitionDialog();

}  // namespace tessera

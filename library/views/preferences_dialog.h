// The "Preferences" dialog (PREFERENCES_DLG): copied patterns as parents,
// the timer period chosen on an 11-position scroll bar whose period is
// shown beside it, the display size and the undo levels. OK stores the
// first two through the engine, stopping and restarting a transport that is
// engaged, and the last two in the settings file, drawing every window at
// the display size.
#pragma once

class QDialog;
class QWidget;

namespace tessera::engine {
struct Transport;
}

namespace tessera {

inline constexpr int kPreferencesCopyAsParents = 1401;
inline constexpr int kPreferencesPeriodText = 1402;
inline constexpr int kPreferencesTimerBar = 1403;
inline constexpr int kPreferencesOk = 1404;
inline constexpr int kPreferencesCancel = 1405;
inline constexpr int kPreferencesDisplaySize = 1406;  // the choices of kDisplaySizes in order
inline constexpr int kPreferencesUndoLevels = 1407;   // 1..100

QDialog* MakePreferencesDialog(engine::Transport& transport, QWidget* parent = nullptr);

// Command 43: the dialog, modal on the frame.
void RunPreferencesDialog();

}  // namespace tessera

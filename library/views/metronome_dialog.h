// The "Metronome" dialog (METRONOME_DLG): the speaker, MIDI and record-only
// switches, the metronome port among the enabled output ports, the channel,
// the bar and beat pitches and velocities and the count-in bars. OK hands
// the fields to the metronome, which clamps and reads them.
#pragma once

#include <string>

class QDialog;
class QWidget;

namespace tessera::engine {
struct Engine;
struct Metronome;
}  // namespace tessera::engine

namespace tessera {

inline constexpr int kMetronomeSpeaker = 1601;
inline constexpr int kMetronomeMidi = 1602;
inline constexpr int kMetronomePort = 1603;
inline constexpr int kMetronomeChannel = 1604;
inline constexpr int kMetronomeBarPitch = 1605;
inline constexpr int kMetronomeBeatPitch = 1606;
inline constexpr int kMetronomeBarVelocity = 1607;
inline constexpr int kMetronomeBeatVelocity = 1608;
inline constexpr int kMetronomeCountIn = 1609;
inline constexpr int kMetronomeRecordOnly = 1612;
inline constexpr int kMetronomeOk = 1;
inline constexpr int kMetronomeCancel = 2;

// A number field as typed: leading blanks and digits with an optional
// sign; anything else reads as 0, which the limits then raise.
int NumberField(const std::string& text);

QDialog* MakeMetronomeDialog(engine::Metronome& metronome, engine::Engine& engine,
                             QWidget* parent = nullptr);

// Command 44: the dialog, modal on the frame.
void RunMetronomeDialog();

}  // namespace tessera

// "Define Mixer Controls" (MIXDEF_DLG): the two user knobs' types, defaults
// and ranges, the mixer's output port and its four options. OK stores them
// in the definitions through the editing layer's one range rule, brings the
// strips into the new ranges and sends the knobs whose type changed.
#pragma once

class QDialog;
class QWidget;

namespace tessera::engine {
struct Engine;
}

namespace tessera {

struct Definitions;
struct MixerState;

inline constexpr int kMixdefUser2Type = 1351;
inline constexpr int kMixdefUser2Default = 1352;
inline constexpr int kMixdefUser2Minimum = 1353;
inline constexpr int kMixdefUser2Maximum = 1354;
inline constexpr int kMixdefUser1Type = 1356;
inline constexpr int kMixdefUser1Default = 1357;
inline constexpr int kMixdefUser1Minimum = 1358;
inline constexpr int kMixdefUser1Maximum = 1359;
inline constexpr int kMixdefOk = 1361;
inline constexpr int kMixdefCancel = 1362;
inline constexpr int kMixdefPort = 1363;
inline constexpr int kMixdefTrackNames = 1364;
inline constexpr int kMixdefMidiInput = 1365;
inline constexpr int kMixdefSongData = 1366;
inline constexpr int kMixdefRecordMoves = 1367;

// Without an engine the port list is empty and nothing is sent.
QDialog* MakeMixerDefinitionDialog(MixerState& mixer, Definitions& definitions,
                                   engine::Engine* engine, QWidget* parent = nullptr);

// Popup item 20 of the mixer: the dialog, modal on the frame; true after OK.
bool RunMixerDefinitionDialog();

}  // namespace tessera

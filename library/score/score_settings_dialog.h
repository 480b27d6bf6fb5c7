// The Score Settings dialog (SCORE_DLG): margins, spacings, text sizes, the
// clef with the treble/bass split and its automatic choice, page numbers,
// maximum staves, sloping beams and bar numbers. OK stores the values, each
// brought into its range; Cancel keeps the settings as they were, a clef
// chosen by Detect Now included.
#pragma once

class QDialog;
class QWidget;

namespace tessera {

struct ScoreSettings;

inline constexpr int kScoreDialogMargin = 1501;  // 1501..1504 left, right, top, bottom
inline constexpr int kScoreDialogInterNote = 1505;
inline constexpr int kScoreDialogInterStave = 1506;
inline constexpr int kScoreDialogTitleSize = 1507;
inline constexpr int kScoreDialogNamesSize = 1508;
inline constexpr int kScoreDialogClef = 1509;
inline constexpr int kScoreDialogSplit = 1510;
inline constexpr int kScoreDialogDetect = 1511;
inline constexpr int kScoreDialogDetectNow = 1512;
inline constexpr int kScoreDialogPageNumbers = 1516;
inline constexpr int kScoreDialogMaxStaves = 1517;
inline constexpr int kScoreDialogSlopingScreen = 1518;
inline constexpr int kScoreDialogSlopingPrinter = 1519;
inline constexpr int kScoreDialogBarNumbers = 1520;

// The dialog for `settings`; Detect Now chooses from the notes lowest..highest
// (48 and 72 when the pattern has none). nullptr when the template is broken.
QDialog* MakeScoreSettingsDialog(ScoreSettings& settings, int lowest, int highest, QWidget* parent);

}  // namespace tessera

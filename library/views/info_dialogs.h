// The settings dialogs opened from the "Info..." cells and the pattern
// blocks: "Track Settings" (TRACK_INFO_DLG), "Pattern Settings"
// (PATTERN_INFO_DLG) and "Drum Settings" (DRUM_INFO_DLG). They are filled
// with the texts of editing/info_settings.h, placed with the clicked field
// under the pointer, and on OK hand the texts back to its Store functions;
// Cancel changes nothing. The patch button chooses a program by name.
#pragma once

#include <QDialog>
#include <QPoint>
#include <cstdint>
#include <vector>

#include "views/devices_dialog.h"  // PortChoice

namespace tessera {

struct DrumKit;
struct PatchListTable;
struct Song;

inline constexpr int kTrackInfoName = 451;
inline constexpr int kTrackInfoProgram = 452;
inline constexpr int kTrackInfoChannel = 454;
inline constexpr int kTrackInfoPort = 455;
inline constexpr int kTrackInfoVolume = 456;
inline constexpr int kTrackInfoTimeAdjust = 462;
inline constexpr int kTrackInfoOk = 463;
inline constexpr int kTrackInfoCancel = 464;
inline constexpr int kTrackInfoPatch = 465;
inline constexpr int kPatternInfoName = 1701;
inline constexpr int kPatternInfoProgram = 1702;
inline constexpr int kPatternInfoChannel = 1704;
inline constexpr int kPatternInfoOk = 1712;
inline constexpr int kPatternInfoCancel = 1713;
inline constexpr int kPatternInfoPatch = 1714;
inline constexpr int kDrumInfoKitName = 701;
inline constexpr int kDrumInfoDrumName = 702;
inline constexpr int kDrumInfoChannel = 703;
inline constexpr int kDrumInfoKey = 704;
inline constexpr int kDrumInfoVelocity = 705;
inline constexpr int kDrumInfoLength = 706;
inline constexpr int kDrumInfoOk = 707;
inline constexpr int kDrumInfoCancel = 708;

// Where a dialog opens: the control whose field was clicked (the first field
// when the dialog has no such control) and the pointer's screen position
// (none: the dialog stays where the window system puts it).
struct InfoPlacement {
  int field = 0;
  bool atPointer = false;
  QPoint pointer;
};

// The dialogs, filled and wired, not yet shown; nullptr when the template
// is missing or the record is out of range. OK accepts after storing.
QDialog* MakeTrackInfoDialog(Song& song, int16_t track, const std::vector<PortChoice>& ports,
                             const PatchListTable* patchLists, const InfoPlacement& place,
                             QWidget* parent = nullptr);
QDialog* MakePatternInfoDialog(Song& song, int16_t pattern, const PatchListTable* patchLists,
                               const InfoPlacement& place, QWidget* parent = nullptr);
QDialog* MakeDrumInfoDialog(DrumKit& kit, int16_t drum, const InfoPlacement& place,
                            QWidget* parent = nullptr);

// Modal on the main window with the program's song, kit and lists; true on OK.
bool RunTrackSettings(int16_t track, int field, QPoint pointer);
bool RunPatternSettings(int16_t pattern, int field, QPoint pointer);
bool RunDrumSettings(int16_t drum, int field, QPoint pointer);

// Moves the dialog so that `field` lies under `pointer`, then back inside
// `screen`; gives the field the focus with its text selected.
void PlaceDialogAtField(QDialog* dialog, QWidget* field, QPoint pointer, const QRect& screen);

}  // namespace tessera

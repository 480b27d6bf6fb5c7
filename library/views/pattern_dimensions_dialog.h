// The "Change Pattern Dimensions" dialog (DIM_PAT_DLG): the current
// pattern's start and end as bar:beat:tick, the blank bars to add before
// its music and Keep Same Size (both remembered for the session). OK reads
// the fields back and runs the command; an end before the start without
// Keep Same Size keeps the dialog open after the command's message.
#pragma once

#include <cstdint>
#include <string>

class QDialog;
class QWidget;

namespace tessera {

struct Song;

inline constexpr int kDimensionsStart = 1301, kDimensionsEnd = 1302, kDimensionsBlankBars = 1303,
                     kDimensionsKeepSize = 1304, kDimensionsOk = 1305, kDimensionsCancel = 1306;

// "0001:01:000" for a tick, and back (bar and beat at least 1).
std::string FormatBarBeatTick(const Song& song, int32_t ticks);
int32_t ParseBarBeatTick(const Song& song, const std::string& text);

// nullptr without a current pattern or a template.
QDialog* MakePatternDimensionsDialog(Song& song, QWidget* parent = nullptr);

// Track window command 19: messages 13 and 36 before the dialog.
void RunPatternDimensionsDialog();

}  // namespace tessera

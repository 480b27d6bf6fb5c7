// The transport window's control table and the decisions its widget makes
// without Qt: the layout in pixels, which control a point or a key hits,
// which field of a display was pressed, and the spinners' step and repeat.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "frame/window_descriptor.h"

namespace tessera {

// The transport's own control kinds.
enum TransportKind : int16_t {
  kKindSongPosition = 18,
  kKindTimeCode = 19,
  kKindFrame = 36,
  kKindRecordMode = 38,
  kKindAutoReturn = 39,
  kKindSyncToggle = 40,
  kKindMetronomeToggle = 41,
  kKindCycleToggle = 42,
  kKindFollowToggle = 43,
  kKindPunchToggle = 44,
  kKindConductorToggle = 45,
  kKindEditSoloToggle = 46,
  kKindLeftLocatorDisplay = 50,
  kKindRightLocatorDisplay = 51,
  kKindTempo = 52,
  kKindTimeSignature = 53,
  kKindLeftLocatorLabel = 65,
  kKindRightLocatorLabel = 66,
  kKindLabel = 67,
};

// Picture numbers of the buttons and toggles, in the order of the two
// picture tables.
enum TransportPicture : int16_t {
  kPictureSync = 0,
  kPictureMetronome,
  kPictureCycle,
  kPicturePunch,
  kPictureFollow,
  kPictureConductor,
  kPictureEditSolo,
  kPictureRewind,
  kPictureFastForward,
  kPictureStop,
  kPicturePlay,
  kPictureRecord,
};
inline constexpr int kTransportPictureCount = 12;

// What a press on the window (or a transport key) acts on.
enum class TransportTarget {
  None,
  Rewind,
  FastForward,
  Stop,
  Play,
  Record,
  Sync,
  Metronome,
  Cycle,
  Punch,
  Follow,
  Conductor,
  EditSolo,
  ReturnToZero,
  GoToEnd,
  LeftLocator,   // the "Left Locator" label: go to the locator
  RightLocator,  // the "Right Locator" label
  AutoReturn,
  RecordMode,
  SongPositionDisplay,
  TimeCodeDisplay,
  LeftLocatorDisplay,
  RightLocatorDisplay,
  TempoDisplay,
  TimeSignatureDisplay,
};

bool IsDisplayTarget(TransportTarget target);
// The buttons the mouse holds: rewind and fast forward wind while held.
bool IsWindTarget(TransportTarget target);

// The control table in drawing order, with pictures and frames in pixels
// and the texts in character widths and rows.
const std::vector<ControlRecord>& TransportControlTable();
// Everything in pixels: x and width by the character width (no less than
// the designed one scaled to the display size), y by rows of character
// height + 2, texts one character height high; the pictures scaled.
std::vector<ControlRecord> LayOutTransport(const std::vector<ControlRecord>& table,
                                           const CharMetrics& font0,
                                           const CharMetrics& designedFont0);
// The display a label frames: the label's rectangle moved down one row.
Rect16 LabelFrameRect(const ControlRecord& label, const CharMetrics& font0);

TransportTarget TargetOfControl(const ControlRecord& control);
// The last control under the point that a press acts on.
TransportTarget TargetAt(const std::vector<ControlRecord>& laidOut, int x, int y);
// The laid-out control of a target (nullptr when it has none).
const ControlRecord* ControlOf(const std::vector<ControlRecord>& laidOut, TransportTarget target);

// The transport keys, by the key's name: "Left", "Right", "Space", "Enter",
// "Plus" (numeric pad), "Home", "End" and the letters L R S M C P F O E.
TransportTarget TargetOfKey(std::string_view key, bool keypad);

// The field of a "bar:beat:tick" or "hh:mm:ss:ff" text that a press at `x`
// falls in, given the x of each separator as drawn: 0 for the first field.
int FieldAt(int x, const std::vector<int>& separatorX);

// A spinner's step: the right button increases, the left decreases; Shift
// or both buttons make it 10 units.
struct SpinnerPress {
  bool leftDown = false;
  bool rightDown = false;
  bool shift = false;
};
int SpinnerDelta(const SpinnerPress& press, bool rightButtonPressed);
// The delay before the next repeat of a held spinner: 350 ms before the
// first, 50 ms after.
uint32_t SpinnerRepeatDelay(int repeatsSoFar);

}  // namespace tessera

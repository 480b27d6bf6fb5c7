// The mixer's 16 channel strips as plain data: the seven control
// definitions shared by every strip, each strip's values, the stacked
// layout of a strip, the knob's dial positions, and the gestures (press,
// drag, reset, Flatten, Send All Settings, Mute and Solo). A gesture returns
// the messages to send; the window sends them on the mixer port and paints.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "model/definitions.h"

namespace tessera {

inline constexpr int kMixerStrips = 16;
inline constexpr int kMixerStripWidth = 39;
inline constexpr int kDialPositions = 69;
inline constexpr uint8_t kMixerNoData1 = 0xFF;  // a two-byte message (status, value)

enum MixerSlot : int {
  kSlotVolume = 0,
  kSlotMute = 1,
  kSlotSolo = 2,
  kSlotPan = 3,
  kSlotUser2 = 4,
  kSlotUser1 = 5,
  kSlotFlat = 6,
};

enum class MixerKind : uint8_t { Fader, Knob, Button, Reset };

struct MixerControlDef {
  MixerKind kind = MixerKind::Knob;
  uint8_t status = kMixerStatusNone;  // status type; none sends nothing
  uint8_t data1 = kMixerNoData1;
  int minimum = 0, maximum = 127, initial = 0;
  int pixelRange = 68;  // the drag height of a fader or knob
  int offsetX = 0, width = 0, height = 0;
  std::string name;  // the label, up to 10 characters
};

// One of the 14 user knob types of the definitions dialog.
struct KnobType {
  const char* name;   // the dialog's list
  const char* label;  // under the knob
  uint8_t status;
  uint8_t data1;
};
extern const std::array<KnobType, kKnobTypeCount> kKnobTypes;

struct MixerRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool Contains(int px, int py) const {
    return px >= x && px < x + width && py >= y && py < y + height;
  }
};

struct MixerMessage {
  bool allNotesOff = false;  // controller 123 value 0 on the channel
  uint8_t status = kMixerStatusNone;
  uint8_t channel = 0;
  uint8_t data1 = kMixerNoData1;
  uint8_t value = 0;
  bool operator==(const MixerMessage&) const = default;
};

struct MixerDrag {
  bool active = false;
  int strip = 0, slot = 0;
  int pointerY = 0;  // the pointer's offset from the control's top, 0..range
};

struct MixerState {
  std::array<MixerControlDef, kMixerControlCount> defs;
  std::array<std::array<int, kMixerControlCount>, kMixerStrips> values{};
  std::array<MixerRect, kMixerControlCount> rects;  // within a strip
  int stripHeight = 0;
  int labelHeight = 13;  // one character row of the label font
  int firstVisible = 0;
  MixerDrag drag;
};

// The definitions from the definitions record: names, ranges and defaults
// of the stored controls; the user knobs' messages from their types.
std::array<MixerControlDef, kMixerControlCount> MixerDefsFrom(const Definitions& d);
// A fresh mixer: the definitions, the stacked layout with labels of
// `labelHeight` pixels, every value at its default.
void InitMixer(MixerState& mixer, const Definitions& d, int labelHeight);
// Control 6 at the top, then 5, 4, 3, 2, 1, 0; 2 pixels between controls
// and a label row under each but the first.
void LayOutStrip(MixerState& mixer);

// The scaled value of a control: (value - min) * range / (max - min).
int ScaledValue(const MixerControlDef& def, int value);
// The value for a pointer `offset` pixels below the top of the range.
int ValueAtOffset(const MixerControlDef& def, int offset);
// Relative to the knob's top-left, from the lower left over the top to the lower right.
struct DialPoint {
  int x, y;
};
const std::array<DialPoint, kDialPositions>& DialPoints();
// The first dial position whose line to the centre (10, 10) passes through
// (x, y) relative to the knob; -1 when none does.
int DialPositionAt(int x, int y);

// The strip and slot under a point of the strip panel; false for none.
bool MixerHitTest(const MixerState& mixer, int x, int y, int& strip, int& slot);
MixerRect ControlRect(const MixerState& mixer, int strip, int slot);  // in the panel

bool StripMuted(const MixerState& mixer, int strip);
bool StripSoloed(const MixerState& mixer, int strip);
// The message of one control with its current value; nothing when it has no status.
void AppendControlMessage(const MixerState& mixer, int strip, int slot,
                          std::vector<MixerMessage>& out);

struct MixerPressResult {
  std::vector<MixerMessage> messages;
  std::vector<int> redrawStrips;  // strips whose controls changed
  bool dragStarted = false;
  int pointerOffset = 0;      // where the pointer goes, below the control's top
  bool resetPressed = false;  // the reset button shows pressed a moment
};
// A left press at (x, y) relative to the control's top-left.
MixerPressResult MixerPress(MixerState& mixer, int strip, int slot, int x, int y, bool ctrl);
// The pointer at `offset` below the dragged control's top; the messages of the change.
std::vector<MixerMessage> MixerDragTo(MixerState& mixer, int offset);
void MixerRelease(MixerState& mixer);

std::vector<MixerMessage> MixerFlatten(MixerState& mixer);
std::vector<MixerMessage> MixerSendAll(const MixerState& mixer);
// A value from song playback or MIDI input for control `control` of a
// channel; false when it changed nothing.
bool MixerTakeValue(MixerState& mixer, int channel, int control, int value);

// What MIXDEF_DLG edits and the result of its OK.
struct MixerDefinitionChoice {
  int user1Type = 11, user2Type = 9;
  int user1Initial = 0, user1Minimum = 0, user1Maximum = 127;
  int user2Initial = 0, user2Minimum = 0, user2Maximum = 127;
  bool trackNames = true, midiInput = false, songData = true, recordMoves = true;
};
MixerDefinitionChoice MixerChoiceOf(const Definitions& d);
// The defaults a knob takes when its type changes in the dialog.
void DefaultsOfKnobType(int type, int& initial, int& minimum, int& maximum);
// Stores the choice in the definitions (ranges limited, labels and
// messages from the types), brings every strip into the new ranges, resets
// the knobs whose type changed and returns their messages.
std::vector<MixerMessage> ApplyMixerChoice(MixerState& mixer, Definitions& d,
                                           const MixerDefinitionChoice& choice);

}  // namespace tessera

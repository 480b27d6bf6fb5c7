/*
 * Builds the transport's control table in mixed units, turns it into pixel rectangles, and answers
 * hit tests, key lookups and spinner arithmetic. The table is made once, and LayOutTransport works
 * on a copy, so the layout can be redone from the same source whenever the metrics change.
 * TargetOfControl is the one mapping from a record's kind and picture to what it acts on. TargetAt
 * and ControlOf both go through it, so a point and a target agree on the same record.
 */
#include "views/transport_layout.h"

#include <algorithm>

#include "engine/transport.h"
#include "engine/transport_spinners.h"
#include "frame/display_size.h"
#include "model/message_ids.h"
#include "model/string_table.h"

namespace tessera {
namespace {

// The picture number travels in index and the on state in command. Size is a selector, not a
// measure: 32 gives 32 by 32, any other value 20 by 18.
ControlRecord Picture(int16_t kind, int16_t picture, int16_t x, int16_t y, int16_t size,
                      bool on = false) {
  ControlRecord c;
  c.kind = kind;
  c.index = picture;
  c.x = x;
  c.y = y;
  c.width = c.bitmapWidth = size == 32 ? 32 : 20;
  c.height = c.bitmapHeight = size == 32 ? 32 : 18;
  c.command = on ? 1 : 0;
  return c;
}

// y is a row and height 1 until LayOutTransport turns them into pixels. Here index holds a font
// number, so check the kind before reading index as a picture.
ControlRecord Text(int16_t kind, const char* text, int16_t x, int16_t row, int16_t width,
                   int16_t font = 0) {
  ControlRecord c;
  c.kind = kind;
  c.text = text;
  c.x = x;
  c.y = row;
  c.width = width;
  c.height = 1;
  c.index = font;
  c.style = kAlignCentre;
  return c;
}

// text carries the bitmap's name and is null for the frames.
ControlRecord Pixels(int16_t kind, const char* bitmap, int16_t x, int16_t y, int16_t width,
                     int16_t height) {
  ControlRecord c;
  c.kind = kind;
  c.text = bitmap;
  c.x = x;
  c.y = y;
  c.width = width;
  c.height = height;
  return c;
}

// The range test relies on the toggle kinds being numbered without a gap, 40 to 46. A new kind
// placed in pixels must be added here, or its coordinates would be multiplied by the character
// size.
bool InPixels(int kind) {
  return kind == kControlPictureButton || kind == kKindFrame ||
         (kind >= kKindSyncToggle && kind <= kKindEditSoloToggle) || kind == kControlRtzButton ||
         kind == kControlGotoEndButton;
}

// The two pixels between rows are where the one-pixel frames around the displays go. DrawControl
// in the window repeats this sum, so change both together.
int RowHeight(const CharMetrics& font0) { return font0.charHeight + 2; }

}  // namespace

// Relies on the six display targets standing together in the enum.
bool IsDisplayTarget(TransportTarget t) {
  return t >= TransportTarget::SongPositionDisplay && t <= TransportTarget::TimeSignatureDisplay;
}

bool IsWindTarget(TransportTarget t) {
  return t == TransportTarget::Rewind || t == TransportTarget::FastForward;
}

const std::vector<ControlRecord>& TransportControlTable() {
  // Neighbouring toggles overlap by a pixel: they are 20 wide but 19 apart. The frames lie over
  // them without blocking a press, because a frame has no target.
  static const std::vector<ControlRecord> table = {
      Picture(kControlPictureButton, kPictureRewind, 103, 27, 32),
      Picture(kControlPictureButton, kPictureFastForward, 133, 27, 32),
      Picture(kControlPictureButton, kPictureStop, 163, 27, 32, true),
      Picture(kControlPictureButton, kPicturePlay, 193, 27, 32),
      Picture(kControlPictureButton, kPictureRecord, 223, 27, 32),
      Text(kKindLabel, StringText(msg::kTransportTimeLabel), 56, 0, 15),
      Text(kKindTimeCode, "", 56, 1, 15, 1),
      Text(kKindLabel, StringText(msg::kTransportPositionLabel), 56, 2, 15),
      Text(kKindSongPosition, "", 56, 3, 15, 1),
      Text(kKindLeftLocatorLabel, StringText(msg::kTransportLeftLocatorLabel), 72, 0, 15),
      Text(kKindLeftLocatorDisplay, "", 72, 1, 15, 1),
      Text(kKindRightLocatorLabel, StringText(msg::kTransportRightLocatorLabel), 72, 2, 15),
      Text(kKindRightLocatorDisplay, "", 72, 3, 15, 1),
      Text(kKindLabel, StringText(msg::kTransportTempoLabel), 88, 0, 9),
      Text(kKindTempo, "", 88, 1, 9, 1),
      Text(kKindLabel, StringText(msg::kTransportTimeSigLabel), 88, 2, 9),
      Text(kKindTimeSignature, "", 88, 3, 9, 1),
      Picture(kKindSyncToggle, kPictureSync, 89, 4, 20),
      Picture(kKindMetronomeToggle, kPictureMetronome, 108, 4, 20),
      Picture(kKindCycleToggle, kPictureCycle, 127, 4, 20),
      Picture(kKindPunchToggle, kPicturePunch, 146, 4, 20),
      Picture(kKindFollowToggle, kPictureFollow, 165, 4, 20, true),
      Picture(kKindConductorToggle, kPictureConductor, 184, 4, 20),
      Picture(kKindEditSoloToggle, kPictureEditSolo, 203, 4, 20),
      Pixels(kControlRtzButton, "RTZ", 230, 4, 20, 18),
      Pixels(kControlGotoEndButton, "GOTO_END", 249, 4, 20, 18),
      Pixels(kKindFrame, nullptr, 89, 4, 133, 18),
      Pixels(kKindFrame, nullptr, 230, 4, 38, 18),
      Text(kKindAutoReturn, "", 2, 1, 14, 1),
      Text(kKindLabel, StringText(msg::kTransportAutoReturnLabel), 2, 0, 14),
      Text(kKindRecordMode, "", 2, 3, 14, 1),
      Text(kKindLabel, StringText(msg::kTransportRecordModeLabel), 2, 2, 14),
  };
  return table;
}

std::vector<ControlRecord> LayOutTransport(const std::vector<ControlRecord>& table,
                                           const CharMetrics& font0,
                                           const CharMetrics& designedFont0) {
  // The buttons grow with the display size and the fields with their font,
  // which may grow less: a field stays no further left than its designed
  // place scaled, so it never slides under the buttons.
  auto across = [&](int units) {
    // With a designed width of 7 and a current one of 8, unit 56 gives 448 from the font; if the
    // display scaling turns the designed 392 into 588, the field goes to 588.
    return int16_t(
        std::max(units * font0.charWidth, ScaledPixels(units * designedFont0.charWidth)));
  };
  std::vector<ControlRecord> out = table;
  for (ControlRecord& c : out) {
    if (InPixels(c.kind)) {
      ScalePixelPlaced(c);
      continue;
    }
    int16_t left = across(c.x);
    // Both edges are converted and subtracted, so rounding cannot push a field over its neighbour:
    // 15 units from 56 end at 71, and the next column starts at 72. c.x must still be in units
    // here, so it is replaced only afterwards.
    c.width = int16_t(across(c.x + c.width) - left);
    c.x = left;
    c.y = int16_t(c.y * RowHeight(font0));
    c.height = int16_t(font0.charHeight);
  }
  return out;
}

Rect16 LabelFrameRect(const ControlRecord& label, const CharMetrics& font0) {
  return {label.x, label.y + RowHeight(font0), label.width, label.height};
}

// The five transport buttons share one kind and differ only by index. Plain labels and frames fall
// to None, which makes them transparent to TargetAt.
TransportTarget TargetOfControl(const ControlRecord& c) {
  switch (c.kind) {
    case kControlPictureButton:
      switch (c.index) {
        case kPictureRewind:
          return TransportTarget::Rewind;
        case kPictureFastForward:
          return TransportTarget::FastForward;
        case kPictureStop:
          return TransportTarget::Stop;
        case kPicturePlay:
          return TransportTarget::Play;
        case kPictureRecord:
          return TransportTarget::Record;
        default:
          return TransportTarget::None;
      }
    case kKindSyncToggle:
      return TransportTarget::Sync;
    case kKindMetronomeToggle:
      return TransportTarget::Metronome;
    case kKindCycleToggle:
      return TransportTarget::Cycle;
    case kKindPunchToggle:
      return TransportTarget::Punch;
    case kKindFollowToggle:
      return TransportTarget::Follow;
    case kKindConductorToggle:
      return TransportTarget::Conductor;
    case kKindEditSoloToggle:
      return TransportTarget::EditSolo;
    case kControlRtzButton:
      return TransportTarget::ReturnToZero;
    case kControlGotoEndButton:
      return TransportTarget::GoToEnd;
    case kKindLeftLocatorLabel:
      return TransportTarget::LeftLocator;
    case kKindRightLocatorLabel:
      return TransportTarget::RightLocator;
    case kKindAutoReturn:
      return TransportTarget::AutoReturn;
    case kKindRecordMode:
      return TransportTarget::RecordMode;
    case kKindSongPosition:
      return TransportTarget::SongPositionDisplay;
    case kKindTimeCode:
      return TransportTarget::TimeCodeDisplay;
    case kKindLeftLocatorDisplay:
      return TransportTarget::LeftLocatorDisplay;
    case kKindRightLocatorDisplay:
      return TransportTarget::RightLocatorDisplay;
    case kKindTempo:
      return TransportTarget::TempoDisplay;
    case kKindTimeSignature:
      return TransportTarget::TimeSignatureDisplay;
    default:
      return TransportTarget::None;
  }
}

// Right and bottom edges are exclusive, and a later record wins where two overlap. Unscaled, Sync
// covers x 89 to 108 and Metronome starts at 108, so 108 hits Metronome.
TransportTarget TargetAt(const std::vector<ControlRecord>& laidOut, int x, int y) {
  TransportTarget found = TransportTarget::None;
  for (const ControlRecord& c : laidOut) {
    TransportTarget target = TargetOfControl(c);
    if (target == TransportTarget::None) continue;
    if (x >= c.x && x < c.x + c.width && y >= c.y && y < c.y + c.height) found = target;
  }
  return found;
}

// The pointer goes into laidOut and is good only until that vector is rebuilt. Pass a real target:
// None would match the first plain label.
const ControlRecord* ControlOf(const std::vector<ControlRecord>& laidOut, TransportTarget target) {
  for (const ControlRecord& c : laidOut)
    if (TargetOfControl(c) == target) return &c;
  return nullptr;
}

TransportTarget TargetOfKey(std::string_view key, bool keypad) {
  struct Binding {
    std::string_view key;
    TransportTarget target;
  };
  static constexpr Binding kBindings[] = {
      {"Left", TransportTarget::Rewind},    {"Right", TransportTarget::FastForward},
      {"Space", TransportTarget::Stop},     {"Enter", TransportTarget::Play},
      {"Return", TransportTarget::Play},    {"Home", TransportTarget::ReturnToZero},
      {"End", TransportTarget::GoToEnd},    {"L", TransportTarget::LeftLocator},
      {"R", TransportTarget::RightLocator}, {"S", TransportTarget::Sync},
      {"M", TransportTarget::Metronome},    {"C", TransportTarget::Cycle},
      {"P", TransportTarget::Punch},        {"F", TransportTarget::Follow},
      {"O", TransportTarget::Conductor},    {"E", TransportTarget::EditSolo},
  };
  // Only the numeric pad's plus records: the other one types a character.
  if (key == "Plus") return keypad ? TransportTarget::Record : TransportTarget::None;
  // Names are compared exactly, case included, so they must be spelled as the window's KeyName
  // spells them.
  for (const Binding& b : kBindings)
    if (b.key == key) return b.target;
  return TransportTarget::None;
}

// Counts the separators at or left of x. With separators at 40 and 70, x 39 gives 0, 40 gives 1
// and 75 gives 2. The result has no upper limit of its own, so callers clamp it.
int FieldAt(int x, const std::vector<int>& separatorX) {
  int field = 0;
  for (int separator : separatorX)
    if (x >= separator) ++field;
  return field;
}

// With both buttons down, the direction still follows the button of the current press.
int SpinnerDelta(const SpinnerPress& press, bool rightButtonPressed) {
  return engine::SpinnerStep(rightButtonPressed,
                             press.shift || (press.leftDown && press.rightDown));
}

uint32_t SpinnerRepeatDelay(int repeatsSoFar) {
  return repeatsSoFar == 0 ? engine::kSpinFirstRepeatMs : engine::kSpinRepeatMs;
}

}  // namespace tessera

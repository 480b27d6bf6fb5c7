/*
 * Keeps the mixer's values per strip and slot, and turns presses, drags and incoming values into
 * changes of them. InitMixer comes first: it builds the control definitions, lays out one strip
 * that all strips share, and sets the initial values. A press on a fader or knob may start a drag,
 * which MixerDragTo follows until MixerRelease. Nothing is sent from here: the functions collect
 * messages for the caller, strip number as channel. Mute and solo have no flags of their own; a
 * button value at its minimum means pressed, which is why so much code keeps values just above it.
 */
#include "editing/mixer_gestures.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace tessera {

// The index into this table is the type number stored in the definitions, so the order must stay:
// kPitchBendType and the fallback in ValidKnobType are positions in it.
const std::array<KnobType, kKnobTypeCount> kKnobTypes = {{
    {"Chan Pressure", "Pressur", 0xD0, kMixerNoData1},
    {"Pitch Bend", "Bend", 0xE0, 0},
    {"Modulation", "Mod", 0xB0, 1},
    {"Breath Control", "Breath", 0xB0, 2},
    {"Foot Control", "Foot", 0xB0, 4},
    {"Porta Time", "Porta", 0xB0, 5},
    {"Data Entry", "Data", 0xB0, 6},
    {"Balance", "Balance", 0xB0, 8},
    {"Expression", "Expresn", 0xB0, 11},
    {"Reverb Depth", "Reverb", 0xB0, 91},
    {"Tremelo Depth", "Tremelo", 0xB0, 92},
    {"Chorus Depth", "Chorus", 0xB0, 93},
    {"Detune Depth", "Detune", 0xB0, 94},
    {"Phaser Depth", "Phaser", 0xB0, 95},
}};

namespace {

constexpr int kPitchBendType = 1;

struct SlotShape {
  MixerKind kind;
  int offsetX, width, height, pixelRange;
};
// Indexed by slot, so the rows must keep the slots' order. The fader's pixelRange of 78 is shorter
// than its height of 98, since it counts only the travel.
constexpr SlotShape kShapes[kMixerControlCount] = {
    {MixerKind::Fader, 4, 31, 98, 78},   {MixerKind::Button, 6, 27, 12, 127},
    {MixerKind::Button, 6, 27, 12, 127}, {MixerKind::Knob, 9, 21, 25, 68},
    {MixerKind::Knob, 9, 21, 25, 68},    {MixerKind::Knob, 9, 21, 25, 68},
    {MixerKind::Reset, 3, 33, 20, 33},
};

// An unknown type falls back to 9, Reverb Depth, so the result can index kKnobTypes without a
// further check.
int ValidKnobType(int type) { return type >= 0 && type < kKnobTypeCount ? type : 9; }

bool IsButton(const MixerControlDef& def) {
  return def.kind == MixerKind::Button || def.kind == MixerKind::Reset;
}

// Gives a released button a value that does not read as pressed: with a range of 0..127, volume 0
// becomes 1 and volume 90 stays 90. The maximum must lie above the minimum, or the clamp's bounds
// cross.
int AtLeastAboveMinimum(const MixerControlDef& def, int value) {
  return std::clamp(value, def.minimum + 1, def.maximum);
}

// Volume is not heard while the strip is muted, and Solo is no controller.
void SendChange(const MixerState& m, int strip, int slot, std::vector<MixerMessage>& out) {
  if (slot == kSlotSolo || slot == kSlotMute) return;
  if (slot == kSlotVolume && StripMuted(m, strip)) return;
  AppendControlMessage(m, strip, slot, out);
}

// Controller 123 is MIDI's All Notes Off; it stops notes that began before the strip was silenced.
void AllNotesOff(int strip, std::vector<MixerMessage>& out) {
  MixerMessage message;
  message.allNotesOff = true;
  message.status = 0xB0;
  message.channel = uint8_t(strip);
  message.data1 = 123;
  out.push_back(message);
}

// Toggles on the stored value: the minimum means muted, and a release takes over the strip's
// volume, kept above the minimum. Only muting adds a message.
void PressMute(MixerState& m, int strip, MixerPressResult& r) {
  const MixerControlDef& mute = m.defs[kSlotMute];
  int& value = m.values[size_t(strip)][kSlotMute];
  if (StripMuted(m, strip)) {
    value = AtLeastAboveMinimum(mute, m.values[size_t(strip)][kSlotVolume]);
  } else {
    value = mute.minimum;
    AllNotesOff(strip, r.messages);
  }
  r.redrawStrips.push_back(strip);
}

// Solo works through the mutes: pressing it mutes every other strip and unmutes this one, so
// SendChange needs to look at the mute alone. At most one strip stays soloed. Mutes set before the
// solo are not remembered; releasing it derives every mute from the strip's volume.
void PressSolo(MixerState& m, int strip, MixerPressResult& r) {
  const MixerControlDef& solo = m.defs[kSlotSolo];
  const MixerControlDef& mute = m.defs[kSlotMute];
  auto& v = m.values;
  if (StripSoloed(m, strip)) {
    v[size_t(strip)][kSlotSolo] = AtLeastAboveMinimum(solo, v[size_t(strip)][kSlotVolume]);
    for (int s = 0; s < kMixerStrips; ++s) {
      int volume = v[size_t(s)][kSlotVolume];
      // The released strip is kept unmuted, while the others may land on the minimum. With mute
      // range 0..127, another strip at volume 0 comes out muted and one at volume 90 unmuted.
      v[size_t(s)][kSlotMute] = s == strip ? AtLeastAboveMinimum(mute, volume)
                                           : std::clamp(volume, mute.minimum, mute.maximum);
      if (volume <= m.defs[kSlotVolume].minimum) AllNotesOff(s, r.messages);
      r.redrawStrips.push_back(s);
    }
    return;
  }
  int pressingVolume = v[size_t(strip)][kSlotVolume];
  for (int s = 0; s < kMixerStrips; ++s) {
    // A strip released at the minimum would still count as soloed.
    if (s != strip && StripSoloed(m, s))
      v[size_t(s)][kSlotSolo] = AtLeastAboveMinimum(solo, pressingVolume);
  }
  v[size_t(strip)][kSlotSolo] = solo.minimum;
  for (int s = 0; s < kMixerStrips; ++s) {
    if (s == strip) continue;
    v[size_t(s)][kSlotMute] = mute.minimum;
    AllNotesOff(s, r.messages);
  }
  // Set after the loop has silenced the others, and above the minimum even when the strip's own
  // volume is 0.
  v[size_t(strip)][kSlotMute] = AtLeastAboveMinimum(mute, pressingVolume);
  for (int s = 0; s < kMixerStrips; ++s) r.redrawStrips.push_back(s);
}

void PressReset(MixerState& m, int strip, MixerPressResult& r) {
  for (int slot = 0; slot < kMixerControlCount; ++slot) {
    const MixerControlDef& def = m.defs[size_t(slot)];
    // Mute and solo keep their state through a reset. On a muted strip the volume value still
    // returns to its initial one, but SendChange holds its message back.
    if (IsButton(def)) continue;
    m.values[size_t(strip)][size_t(slot)] = def.initial;
    SendChange(m, strip, slot, r.messages);
  }
  r.redrawStrips.push_back(strip);
  r.resetPressed = true;
}

}  // namespace

std::array<MixerControlDef, kMixerControlCount> MixerDefsFrom(const Definitions& d) {
  std::array<MixerControlDef, kMixerControlCount> defs;
  for (int slot = 0; slot < kMixerControlCount; ++slot) {
    MixerControlDefinition stored = d.mixerControls[size_t(slot)];
    // Limits a local copy, so the definitions passed in stay as they are.
    LimitMixerRange(stored);
    MixerControlDef& def = defs[size_t(slot)];
    const SlotShape& shape = kShapes[slot];
    def.kind = shape.kind;
    def.offsetX = shape.offsetX;
    def.width = shape.width;
    def.height = shape.height;
    def.pixelRange = shape.pixelRange;
    def.minimum = stored.minimum;
    def.maximum = stored.maximum;
    def.initial = stored.initial;
    // The stored name may fill its whole array without a closing zero, so the length is bounded by
    // the array's size.
    def.name.assign(stored.name.data(), strnlen(stored.name.data(), stored.name.size()));
    def.status = stored.status;
    // Channel pressure has no controller number, so the marker replaces whatever is stored.
    def.data1 = stored.status == 0xD0 ? kMixerNoData1 : stored.controller;
  }
  // The user knobs send what their types say, whatever the file stored.
  for (auto [slot, type] :
       {std::pair{kSlotUser1, d.userKnob1Type}, {kSlotUser2, d.userKnob2Type}}) {
    const KnobType& knob = kKnobTypes[size_t(ValidKnobType(type))];
    defs[size_t(slot)].status = knob.status;
    defs[size_t(slot)].data1 = knob.data1;
  }
  // Without a status, AppendControlMessage adds nothing for this slot.
  defs[kSlotFlat].status = kMixerStatusNone;
  return defs;
}

// Stacks the slots from the last to the first, so slot 0 ends up lowest. The last one starts at y
// 2; being 20 high, it lets the next start at 24, plus the label height unless it is kSlotFlat.
void LayOutStrip(MixerState& m) {
  int y = 2;
  for (int slot = kMixerControlCount - 1; slot >= 0; --slot) {
    const MixerControlDef& def = m.defs[size_t(slot)];
    m.rects[size_t(slot)] = {def.offsetX, y, def.width, def.height};
    y += def.height + 2;
    if (slot != kSlotFlat) y += m.labelHeight;
  }
  m.stripHeight = y;
}

void InitMixer(MixerState& m, const Definitions& d, int labelHeight) {
  // The definitions must be in place first: the layout reads their heights and the values their
  // initial settings.
  m.defs = MixerDefsFrom(d);
  m.labelHeight = labelHeight;
  LayOutStrip(m);
  for (auto& strip : m.values)
    for (int slot = 0; slot < kMixerControlCount; ++slot)
      strip[size_t(slot)] = m.defs[size_t(slot)].initial;
  m.drag = {};
}

// Pixels from the minimum end, rounded down: value 100 in 0..127 over 78 pixels gives 7800 / 127 =
// 61. An empty range gives 0 instead of dividing by zero.
int ScaledValue(const MixerControlDef& def, int value) {
  if (def.maximum <= def.minimum) return 0;
  int s = (value - def.minimum) * def.pixelRange / (def.maximum - def.minimum);
  return std::clamp(s, 0, def.pixelRange);
}

// The offset counts from the maximum end, so 0 gives the maximum and pixelRange the minimum. It
// rounds down too and is no exact inverse of ScaledValue: value 100 sits at offset 78 - 61 = 17,
// which reads back as 61 * 127 / 78 = 99.
int ValueAtOffset(const MixerControlDef& def, int offset) {
  if (def.pixelRange <= 0) return def.minimum;
  offset = std::clamp(offset, 0, def.pixelRange);
  return def.minimum + (def.pixelRange - offset) * (def.maximum - def.minimum) / def.pixelRange;
}

const std::array<DialPoint, kDialPositions>& DialPoints() {
  static const std::array<DialPoint, kDialPositions> points = [] {
    std::array<DialPoint, kDialPositions> table{};
    // An arc about (10, 10) through (5, 19), (10, 0) and (15, 19).
    const double radius = std::sqrt(5.0 * 5.0 + 9.0 * 9.0);
    const double start = -std::atan2(5.0, -9.0);  // -151 degrees from the top
    for (int i = 0; i < kDialPositions; ++i) {
      // Equal steps clockwise from the lower left over the top to the lower right; position 0
      // rounds to (5, 19) and the last to (15, 19).
      double angle = start + (-2.0 * start) * i / (kDialPositions - 1);
      table[size_t(i)] = {int(std::lround(10.0 + radius * std::sin(angle))),
                          int(std::lround(10.0 - radius * std::cos(angle)))};
    }
    return table;
  }();
  return points;
}

// Finds the dial position whose line to the centre passes through the pixel, with x and y relative
// to the dial. Lines share pixels near the centre and the lowest position wins, so the centre
// itself gives 0. Pixels on no line, such as (10, 19) in the gap at the bottom, give -1.
int DialPositionAt(int x, int y) {
  const auto& points = DialPoints();
  for (int i = 0; i < kDialPositions; ++i) {
    // Pixel by pixel from the dial point to the centre.
    int x0 = points[size_t(i)].x, y0 = points[size_t(i)].y;
    const int x1 = 10, y1 = 10;
    int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    int error = dx + dy;
    for (;;) {
      if (x0 == x && y0 == y) return i;
      if (x0 == x1 && y0 == y1) break;
      // Taken once per round, so both tests see the same error and a round can step diagonally.
      int twice = 2 * error;
      if (twice >= dy) {
        error += dy;
        x0 += sx;
      }
      if (twice <= dx) {
        error += dx;
        y0 += sy;
      }
    }
  }
  return -1;
}

MixerRect ControlRect(const MixerState& m, int strip, int slot) {
  MixerRect r = m.rects[size_t(slot)];
  // The stored rects belong to a strip at the left edge; strips scrolled off to the left get a
  // negative shift.
  r.x += (strip - m.firstVisible) * kMixerStripWidth;
  return r;
}

// Use strip and slot only when this returns true: a miss may already have written them.
bool MixerHitTest(const MixerState& m, int x, int y, int& strip, int& slot) {
  // Integer division rounds toward zero, so a slightly negative x would otherwise count as the
  // first visible strip.
  if (x < 0 || y < 0) return false;
  strip = m.firstVisible + x / kMixerStripWidth;
  if (strip >= kMixerStrips) return false;
  int within = x % kMixerStripWidth;
  for (slot = 0; slot < kMixerControlCount; ++slot)
    if (m.rects[size_t(slot)].Contains(within, y)) return true;
  return false;
}

bool StripMuted(const MixerState& m, int strip) {
  return m.values[size_t(strip)][kSlotMute] <= m.defs[kSlotMute].minimum;
}

bool StripSoloed(const MixerState& m, int strip) {
  return m.values[size_t(strip)][kSlotSolo] <= m.defs[kSlotSolo].minimum;
}

void AppendControlMessage(const MixerState& m, int strip, int slot,
                          std::vector<MixerMessage>& out) {
  const MixerControlDef& def = m.defs[size_t(slot)];
  if (def.status == kMixerStatusNone) return;
  MixerMessage message;
  message.status = def.status;
  message.channel = uint8_t(strip);
  message.data1 = def.data1;
  // Limited to what a MIDI data byte can hold, whatever range the definition has.
  message.value = uint8_t(std::clamp(m.values[size_t(strip)][size_t(slot)], 0, 127));
  out.push_back(message);
}

MixerPressResult MixerPress(MixerState& m, int strip, int slot, int x, int y, bool ctrl) {
  MixerPressResult r;
  if (strip < 0 || strip >= kMixerStrips || slot < 0 || slot >= kMixerControlCount) return r;
  const MixerControlDef& def = m.defs[size_t(slot)];
  int& value = m.values[size_t(strip)][size_t(slot)];
  switch (def.kind) {
    case MixerKind::Reset:
      PressReset(m, strip, r);
      return r;
    case MixerKind::Button:
      // Ctrl has no effect on mute and solo, while the reset button above ignores the key and
      // works as usual.
      if (ctrl) return r;
      if (slot == kSlotMute) PressMute(m, strip, r);
      if (slot == kSlotSolo) PressSolo(m, strip, r);
      return r;
    case MixerKind::Fader:
    case MixerKind::Knob:
      break;
  }
  if (ctrl) {
    // A muted strip's volume is left alone here, though a drag may still move it silently.
    if (slot == kSlotVolume && StripMuted(m, strip)) return r;
    value = def.initial;
    SendChange(m, strip, slot, r.messages);
    r.redrawStrips.push_back(strip);
    return r;
  }
  // A knob jumps to the place clicked, and a click off its lines starts no drag. A fader keeps its
  // value, and its offset is worked out from that value, so pressing it changes nothing.
  if (def.kind == MixerKind::Knob) {
    int position = DialPositionAt(x, y);
    if (position < 0) return r;
    // Dial positions count up from the minimum but offsets from the maximum, hence the turn: with
    // 68 pixels, position 17 gives offset 51, and in 0..127 the value 17 * 127 / 68 = 31.
    r.pointerOffset = def.pixelRange - std::min(position, def.pixelRange);
    int picked = ValueAtOffset(def, r.pointerOffset);
    if (picked != value) {
      value = picked;
      SendChange(m, strip, slot, r.messages);
      r.redrawStrips.push_back(strip);
    }
  } else {
    r.pointerOffset = def.pixelRange - ScaledValue(def, value);
  }
  m.drag = {true, strip, slot, r.pointerOffset};
  r.dragStarted = true;
  return r;
}

std::vector<MixerMessage> MixerDragTo(MixerState& m, int offset) {
  std::vector<MixerMessage> out;
  if (!m.drag.active) return out;
  const MixerControlDef& def = m.defs[size_t(m.drag.slot)];
  m.drag.pointerY = std::clamp(offset, 0, def.pixelRange);
  int& value = m.values[size_t(m.drag.strip)][size_t(m.drag.slot)];
  int now = ValueAtOffset(def, m.drag.pointerY);
  // Several pixels can share one value, so moves within it send nothing.
  if (now == value) return out;
  value = now;
  SendChange(m, m.drag.strip, m.drag.slot, out);
  return out;
}

// The values were stored during the drag, so there is nothing left to commit.
void MixerRelease(MixerState& m) { m.drag.active = false; }

// Mute and solo go back to their initial values as well, unlike with a strip's reset, and the
// result covers every strip.
std::vector<MixerMessage> MixerFlatten(MixerState& m) {
  LayOutStrip(m);
  for (auto& strip : m.values)
    for (int slot = 0; slot < kMixerControlCount; ++slot)
      strip[size_t(slot)] = m.defs[size_t(slot)].initial;
  return MixerSendAll(m);
}

std::vector<MixerMessage> MixerSendAll(const MixerState& m) {
  std::vector<MixerMessage> out;
  // Calls AppendControlMessage directly, not SendChange, so volumes are included whatever the
  // mutes say.
  for (int strip = 0; strip < kMixerStrips; ++strip)
    for (int slot = 0; slot < kMixerControlCount; ++slot)
      if (!IsButton(m.defs[size_t(slot)])) AppendControlMessage(m, strip, slot, out);
  return out;
}

// Stores a value from outside without producing a message. True means the stored value changed.
bool MixerTakeValue(MixerState& m, int channel, int control, int value) {
  if (channel < 0 || channel >= kMixerStrips || control < 0 || control >= kMixerControlCount)
    return false;
  const MixerControlDef& def = m.defs[size_t(control)];
  if (IsButton(def)) return false;
  int& stored = m.values[size_t(channel)][size_t(control)];
  // Limited before the comparison: with a maximum of 100 already stored, an incoming 120 counts as
  // no change.
  int now = std::clamp(value, def.minimum, def.maximum);
  if (stored == now) return false;
  stored = now;
  return true;
}

MixerDefinitionChoice MixerChoiceOf(const Definitions& d) {
  MixerDefinitionChoice c;
  c.user1Type = ValidKnobType(d.userKnob1Type);
  c.user2Type = ValidKnobType(d.userKnob2Type);
  const MixerControlDefinition& u1 = d.mixerControls[kSlotUser1];
  const MixerControlDefinition& u2 = d.mixerControls[kSlotUser2];
  c.user1Initial = u1.initial;
  c.user1Minimum = u1.minimum;
  c.user1Maximum = u1.maximum;
  c.user2Initial = u2.initial;
  c.user2Minimum = u2.minimum;
  c.user2Maximum = u2.maximum;
  c.trackNames = d.trackNamesUnderFaders != 0;
  c.midiInput = d.midiInputToMixer != 0;
  c.songData = d.songDataToMixer != 0;
  c.recordMoves = d.recordMixerMovements != 0;
  return c;
}

void DefaultsOfKnobType(int type, int& initial, int& minimum, int& maximum) {
  minimum = 0;
  maximum = 127;
  // 64 is the bend's centre, as 64 * 128 = 8192; the other types start at 0.
  initial = type == kPitchBendType ? 64 : 0;
}

std::vector<MixerMessage> ApplyMixerChoice(MixerState& m, Definitions& d,
                                           const MixerDefinitionChoice& choice) {
  // The old types must be read before the definitions are overwritten; the end of the function
  // compares them with the new ones.
  const int oldTypes[2] = {ValidKnobType(d.userKnob1Type), ValidKnobType(d.userKnob2Type)};
  const int newTypes[2] = {ValidKnobType(choice.user1Type), ValidKnobType(choice.user2Type)};
  const int slots[2] = {kSlotUser1, kSlotUser2};
  const int initials[2] = {choice.user1Initial, choice.user2Initial};
  const int minimums[2] = {choice.user1Minimum, choice.user2Minimum};
  const int maximums[2] = {choice.user1Maximum, choice.user2Maximum};
  d.userKnob1Type = int16_t(newTypes[0]);
  d.userKnob2Type = int16_t(newTypes[1]);
  for (int k = 0; k < 2; ++k) {
    MixerControlDefinition& c = d.mixerControls[size_t(slots[k])];
    const KnobType& type = kKnobTypes[size_t(newTypes[k])];
    // Clamped before narrowing: 40000 becomes 32767 rather than wrapping to -25536.
    c.minimum = int16_t(std::clamp(minimums[k], -32768, 32767));
    c.maximum = int16_t(std::clamp(maximums[k], -32768, 32767));
    c.initial = int16_t(std::clamp(initials[k], -32768, 32767));
    LimitMixerRange(c);
    SetFieldText(c.name, type.label);
    c.status = type.status;
    // The marker is not stored; MixerDefsFrom puts it back from the 0xD0 status.
    c.controller = type.data1 == kMixerNoData1 ? 0 : type.data1;
  }
  d.trackNamesUnderFaders = choice.trackNames;
  d.midiInputToMixer = choice.midiInput;
  d.songDataToMixer = choice.songData;
  d.recordMixerMovements = choice.recordMoves;

  // Rebuilt from the definitions just written, so this must follow the loop above. The layout can
  // stay, because the shapes do not depend on the choice.
  m.defs = MixerDefsFrom(d);
  for (auto& strip : m.values)
    for (int slot = 0; slot < kMixerControlCount; ++slot)
      strip[size_t(slot)] = std::clamp(strip[size_t(slot)], m.defs[size_t(slot)].minimum,
                                       m.defs[size_t(slot)].maximum);
  std::vector<MixerMessage> out;
  for (int k = 0; k < 2; ++k) {
    // A knob that keeps its type keeps its position too. One with a new type controls something
    // else, so each strip starts at the new initial value and sends it.
    if (oldTypes[k] == newTypes[k]) continue;
    for (int strip = 0; strip < kMixerStrips; ++strip) {
      m.values[size_t(strip)][size_t(slots[k])] = m.defs[size_t(slots[k])].initial;
      AppendControlMessage(m, strip, slots[k], out);
    }
  }
  return out;
}

}  // namespace tessera

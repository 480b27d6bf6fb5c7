// The MIDI set-up kept in definitions files: the settings of the
// synchronisation, MIDI settings, metronome, preferences and mixer
// definitions dialogs, the enabled ports and role ports by name, and the
// patch list file names and routing. The engine and the shell read it; the
// song's own values (timebase, song start, frame rate, locators) are copied
// into and out of the song when a file is loaded or saved.
#pragma once

#include <array>
#include <cstdint>

#include "model/patch_list.h"
#include "model/song.h"

namespace tessera {

inline constexpr int kMixerControlCount = 7;
inline constexpr int kMixerNameSize = 11;      // 10 characters and a zero
inline constexpr int kMessageFilterCount = 8;  // the note-off copy of Notes, then 7 kinds
inline constexpr int kKnobTypeCount = 14;
inline constexpr int kTimerChoiceCount = 11;
inline constexpr int kSongStartTextSize = 12;
inline constexpr uint8_t kMixerStatusNone = 0xFF;
inline constexpr uint8_t kMixerStatusController = 0xB0;

using PortName = std::array<char, kPortNameSize>;

struct MixerControlDefinition {
  int16_t minimum = 0;
  int16_t maximum = 127;
  int16_t initial = 0;
  std::array<char, kMixerNameSize> name{};
  uint8_t status = kMixerStatusController;
  uint8_t controller = 0;
  bool operator==(const MixerControlDefinition&) const = default;
};

// Volume, Mute, Solo, Pan, Reverb, Chorus and the flat button.
std::array<MixerControlDefinition, kMixerControlCount> DefaultMixerControls();
// The one rule for a control's range, from a file or the dialog: the minimum
// 0..126 (a data byte), the maximum above it up to 127 (so the scaling never
// divides by zero), the default between them.
void LimitMixerRange(MixerControlDefinition& control);

// The Preferences' display sizes in percent; 100 draws as the windows were designed.
inline constexpr std::array<int16_t, 4> kDisplaySizes = {100, 125, 150, 200};
inline constexpr int16_t kDefaultDisplaySize = 100;

struct Definitions {
  // The 35 settings words, in file order.
  std::array<int16_t, 4> songStart{};  // hours, minutes, seconds, frames
  int16_t timebase = 192;
  int16_t receiveTimeCode = 0;
  int16_t sendTimeCode = 0;
  int16_t sendMidiClock = 0;
  int16_t relocateDelay = 0;  // ms
  int16_t thruChannelMessages = 1;
  int16_t thruRealTimeMessages = 0;
  int16_t resetControllersOnStop = 1;
  int16_t killNotesOnCycle = 0;
  int16_t chaseEvents = 1;
  int16_t framesPerSecond = 25;
  int16_t frameRateControl = 903;      // 902..905
  int16_t receiveSourceControl = 906;  // 906 MIDI clock, 907 time code
  int16_t timeCodeWord = 2;            // the synchronisation dialog's own value, kept as read
  int16_t frameRate100 = 2500;
  int16_t userKnob2Type = 9;   // "Reverb Depth"
  int16_t userKnob1Type = 11;  // "Chorus Depth"
  int16_t trackNamesUnderFaders = 1;
  int16_t midiInputToMixer = 0;
  int16_t songDataToMixer = 1;
  int16_t recordMixerMovements = 1;
  int16_t metronomeSpeaker = 0;
  int16_t metronomeMidi = 1;
  int16_t metronomeRecordOnly = 1;
  int16_t metronomeChannel = 9;  // 0..15
  int16_t metronomeBarVelocity = 100;
  int16_t metronomeBeatVelocity = 70;
  int16_t countInBars = 1;
  int16_t copyPatternsAsParents = 0;
  int16_t timerChoice = 5;   // the Preferences scroll bar position
  int16_t timerPeriod = 10;  // ms

  int32_t leftLocator = 0;
  int32_t rightLocator = 0;
  std::array<uint8_t, kRoutingChannels> channelFilters{};  // 1 drops input on that channel
  // Note-off (a copy of Notes), Notes, Aftertouch, Controllers, Program
  // Change, Channel Pressure, Pitch Bend, System Exclusive.
  std::array<uint8_t, kMessageFilterCount> messageFilters{0, 0, 0, 0, 0, 0, 0, 1};
  std::array<MixerControlDefinition, kMixerControlCount> mixerControls = DefaultMixerControls();

  std::array<PortName, kPortCount> outputPorts{};  // enabled ports, packed to the front
  std::array<PortName, kPortCount> inputPorts{};
  PortName metronomePort{};
  PortName mixerPort{};
  PortName syncOutputPort{};
  PortName syncInputPort{};

  std::array<PatchFileName, kPatchListSlotCount> patchListFiles = BuiltInPatchListFiles();
  PatchRouting patchRouting = DefaultPatchRouting();

  bool operator==(const Definitions&) const = default;
};

}  // namespace tessera

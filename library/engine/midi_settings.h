// The engine's global options: the MIDI Settings (timebase, thru, stop and
// cycle behaviour, event chasing, the input filters) and the Preferences
// (timer period and resolution, copied patterns as parents), with the
// change of timebase that rescales the song position and the locators at
// once and, if the user agrees, every tick of the song.
#pragma once

#include <array>
#include <cstdint>

namespace tessera::engine {

struct Transport;

inline constexpr int kTimebaseCount = 12;
inline constexpr std::array<int16_t, kTimebaseCount> kTimebases{48,  72,  96,  120, 144, 168,
                                                                192, 224, 240, 384, 480, 720};
inline constexpr int16_t kDefaultTimebase = 192;
inline constexpr int kFirstTimebaseControl = 1001;  // "T&imebase" radio buttons 1001..1012

enum MessageFilter : int {
  kFilterNotes = 0,  // 0x8n and 0x9n
  kFilterAftertouch,
  kFilterControllers,
  kFilterProgramChange,
  kFilterChannelPressure,
  kFilterPitchBend,
  kFilterSysex,
  kMessageFilterCount,
};

// A set filter drops that kind of input, or the input on that channel.
struct MidiSettings {
  bool thruChannelMessages = true;
  bool thruRealTimeMessages = false;
  bool resetControllersOnStop = true;
  bool killNotesOnCycle = false;
  bool chaseEvents = true;
  std::array<bool, kMessageFilterCount> messageFilters{false, false, false, false,
                                                       false, false, true};
  std::array<bool, 16> channelFilters{};
};

bool ValidTimebase(int timebase);
// The radio button of a timebase (1001..1012), -1 for none; and back (-1).
int TimebaseControl(int timebase);
int TimebaseOfControl(int control);

// Whether the input filters drop a message with this status: channel
// messages by their kind and channel, 0xF0 by the system exclusive filter.
// Other system messages pass.
bool FilteredOut(const MidiSettings& settings, uint8_t status);

// The MIDI Settings dialog's OK: stores the options and filters (under the
// engine lock, for the input callback), hands the stop, cycle and chase
// options to the engine, and changes the timebase when the chosen radio
// button names another one.
void ApplyMidiSettings(Transport& transport, MidiSettings& stored, const MidiSettings& chosen,
                       int timebaseControl);

enum class TimebaseChange {
  Unchanged,      // the same timebase, or none of the table
  PositionsOnly,  // the user kept the song's ticks
  SongRescaled,
  RescaleRefused,  // the song would not fit at the new timebase ("Too much data")
};
// Stops a transport that is engaged, scales the song position and both
// locators by (new / 8) / (old / 8), recomputes the bars, the position and
// the tick timing, then asks (message 49) whether to rescale the song. A
// rescaled song clears undo and redo.
TimebaseChange ChangeTimebase(Transport& transport, int16_t newTimebase);

inline constexpr int kPreferencePositions = 11;
inline constexpr std::array<int16_t, kPreferencePositions> kPeriodTable{1,  2,  4,  6,  8, 10,
                                                                        12, 14, 16, 18, 20};
inline constexpr std::array<int16_t, kPreferencePositions> kResolutionTable{0,  2,  4,  6,  8, 10,
                                                                            12, 14, 16, 18, 20};

enum class ScrollAction { LineLeft, LineRight, PageLeft, PageRight, Home, End, Thumb };

// The scroll bar position the Preferences dialog opens at: that of the
// period in use (the start-up period 10 is position 5), else the nearest.
int PreferencesPosition(int32_t periodMs);
// A scroll bar action, clamped to 0..10.
int ScrollPreferences(int position, ScrollAction action, int thumb = 0);

// The Preferences dialog's OK: an engaged transport is stopped first (an
// internal-clock override lasts) and started again with Play afterwards, so
// a recording resumes as playing.
void ApplyPreferences(Transport& transport, bool copyPatternsAsParents, int position);

}  // namespace tessera::engine

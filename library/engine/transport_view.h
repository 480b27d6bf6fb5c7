// The display side of the transport: what the transport window shows (the
// displays' texts, the buttons, what is grayed), the user-interface update
// that acts on the real-time side's requests and reports what changed since
// the display last showed it, and the display's own memory of what it
// showed. No toolkit here: the windows turn the report into repaints.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "engine/metronome.h"
#include "engine/mixer_feed.h"
#include "engine/transport.h"
#include "model/song.h"

namespace tessera::engine {

inline constexpr int kLightHoldUpdates = 8;

struct TransportButtons {
  bool rewind = false;
  bool fastForward = false;
  bool stop = true;
  bool play = false;
  bool record = false;
  bool sync = false;
  bool metronome = false;
  bool cycle = false;
  bool punch = false;
  bool follow = true;
  bool conductor = false;
  bool editSolo = false;
};

// Commands the window offers but that are ignored in the current state.
struct TransportGrayed {
  bool fileCommands = false;   // menu commands 1, 2, 6, 7, 9
  bool play = false;           // during a count-in
  bool goToEnd = false;        // while active
  bool returnToZero = false;   // slaved to MIDI clock and active
  bool wind = false;           // slaved and active, or recording under sync
  bool sync = false;           // while active
  bool timeSignature = false;  // while the conductor is on
  bool conductorOff = false;   // while the conductor window is open
  bool punch = false;          // no record track
};

// What the transport window shows.
struct TransportView {
  std::string timeCode;      // "%02d:%02d:%02d:%02d"
  std::string songPosition;  // "%d:%02d:%03d", the cue while winding
  std::string leftLocator;
  std::string rightLocator;
  std::string tempo;          // right aligned in 3
  std::string timeSignature;  // "%2d / %2d"
  const char* autoReturnText = "";
  const char* recordModeText = "";
  TransportButtons buttons;
  TransportGrayed grayed;
  int32_t markerPosition = 0;  // the song position marker's tick
  // Follow scrolls a window whose visible part the marker left.
  bool followScrolls = false;
};

// The user-interface update's report: the view and what changed in it.
struct TransportUpdate {
  TransportView view;
  bool redrawPosition = false;
  bool redrawTimeCode = false;
  bool redrawLocators = false;
  bool redrawTempo = false;
  bool redrawTimeSignature = false;
  bool redrawButtons = false;
  bool moveMarkers = false;
  bool repaintAll = false;
  bool stopped = false;  // a request or the full record buffer stopped the transport
  CountInDisplay countIn;
  // Mixer controls whose values the ring changed.
  std::array<std::array<int16_t, kMixerControls>, 16> mixerValues;
  std::array<std::array<bool, kMixerControls>, 16> mixerChanged{};
  bool mixerAnyChanged = false;
  std::array<bool, kTrackCount> lightOn{};
  std::array<bool, kTrackCount> lightChanged{};
};

struct UiUpdateInput {
  bool positionMessage = false;  // run for the scheduler's message: clears its pending mark
  bool userDragging = false;     // the markers stay while an editor drag runs
};

// The last values one display showed, for the update's redraw decisions,
// and the mixer values and activity lights it holds between updates. The
// display that runs the update owns it; a new one redraws everything.
struct TransportShown {
  TransportShown();
  bool inUpdate = false;
  std::string position, timeCode, timeSig, left, right;
  int32_t tempo100 = -1;
  uint32_t buttons = 0xFFFFFFFF;
  std::array<uint8_t, kTrackCount> lightHold{};
  std::array<std::array<int16_t, kMixerControls>, 16> mixerValues;
};

// Display texts.
std::string FormatPosition(const Song& song, int32_t ticks);  // bar shown modulo 10000
std::string FormatTimeCode(const TimeCode& time);
std::string FormatTimeSignature(int timeSig);
const char* AutoReturnText(AutoReturn mode);
const char* RecordModeText(bool overdub);

// What the window shows now, without acting on anything.
TransportView ViewTransport(Transport& transport);
// The user-interface update (the position message and the 30 ms window
// timer), compared with what `shown` holds; not re-entered.
TransportUpdate TransportUiUpdate(Transport& transport, TransportShown& shown,
                                  const UiUpdateInput& input = {});

}  // namespace tessera::engine

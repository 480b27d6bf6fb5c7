// Window layout files (.WND, 800 bytes, tag "wind"): eleven 64-byte window
// blocks, each a placement record followed by the window's view options.
// The parsed layout stays data; the shell places and opens the windows.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tessera {

inline constexpr size_t kLayoutFileSize = 800;
inline constexpr int kLayoutWindowCount = 11;
inline constexpr int kTrackColumnCount = 18;
inline constexpr int kDrumColumnCount = 8;
inline constexpr int kEventTypeCount = 7;
inline constexpr int kTransportSwitchCount = 9;
inline constexpr int kTransportConductorSwitch = 7;
inline constexpr int kFastMenuSlotCount = 10;
inline constexpr uint16_t kFastMenuNoCommand = 0xFFFF;
inline constexpr uint16_t kHighestMenuCommand = 66;
inline constexpr int kZoomFactorMax = 32;
// The track window's defaults, which a stored value out of range also takes.
inline constexpr uint8_t kDefaultTrackZoomStep = 8;
inline constexpr int16_t kTrackListNatural = 999;  // the columns' own width
inline constexpr int kTrackSnapChoices = 5;        // "Off", " 16", "  8", "  4", "Bar"
inline constexpr uint8_t kDefaultTrackSnap = 4;
// The editors' own first views, so that a window whose bytes were never
// written opens as it would by itself: the conductor's ruler at the track
// window's step; the piano roll at zoom 25 (a quarter of about 24 pixels),
// grid " 16", the velocity lane (controller 7 once a controller is chosen)
// and vertical step 1.
inline constexpr uint8_t kDefaultConductorZoom = kDefaultTrackZoomStep;
inline constexpr uint8_t kDefaultEditorZoom = 25;
// The track window's two view options.
inline constexpr int kTrackOptionSnap = 0;
inline constexpr int kTrackOptionMultitrack = 1;

enum class LayoutWindow {
  Track,
  PianoRoll,
  EventList,
  Score,
  Drum,
  Conductor,
  Notepad,
  Mixer,
  Transport,
  FastMenu,
  EditorsBar
};

struct WindowPlacement {
  int16_t left = 0;
  int16_t top = 0;
  int16_t width = 0;
  int16_t height = 0;
  uint8_t minimised = 0;
  uint8_t maximised = 0;
  uint8_t titleBar = 1;
  uint8_t open = 0;
  int16_t hScroll = 0;
  int16_t vScroll = 0;
  bool operator==(const WindowPlacement&) const = default;
};

// Columns in table order: Name, Patch, Prog, Bank, Ch, P, Vol, Pan, Rev,
// Chor, Vel, Tran, Time, Mute, Solo, Rec, Info..., Midi. The list width is
// the splitter's place in pixels at display size 100 %; options are the
// pattern snap index and multitrack recording (0/1).
struct TrackViewOptions {
  std::array<uint8_t, kTrackColumnCount> columnShown{1, 0, 1, 0, 1, 1, 0, 0, 0,
                                                     0, 0, 0, 0, 0, 0, 1, 0, 1};
  int16_t listWidth = kTrackListNatural;
  uint8_t zoom = kDefaultTrackZoomStep;
  std::array<uint8_t, 2> options{kDefaultTrackSnap, 0};
  bool operator==(const TrackViewOptions&) const = default;
};

struct EventListViewOptions {
  std::array<uint8_t, 5> view{};
  // Notes, aftertouch, controllers, program changes, channel pressure,
  // pitch bend, system exclusive.
  std::array<uint8_t, kEventTypeCount> typeShown{1, 0, 0, 1, 0, 1, 0};
  bool operator==(const EventListViewOptions&) const = default;
};

// Columns: Name, Ch, Key, Vel, Len, Mute, Solo, Info...
struct DrumViewOptions {
  std::array<uint8_t, kDrumColumnCount> columnShown{1, 1, 1, 1, 1, 1, 1, 0};
  int16_t nameWidth = 0;
  uint8_t zoom = 1;
  std::array<uint8_t, 4> options{};
  bool operator==(const DrumViewOptions&) const = default;
};

struct WindowLayout {
  std::array<WindowPlacement, kLayoutWindowCount> placements{};
  TrackViewOptions track;
  // [0] is the zoom value; the bytes the piano roll writes for its own defaults.
  std::array<uint8_t, 7> pianoRoll{kDefaultEditorZoom, 8, 0, 7, 1, 0, 1};
  EventListViewOptions eventList;
  std::array<uint8_t, 32> score{};
  DrumViewOptions drum;
  uint8_t conductorZoom = kDefaultConductorZoom;
  uint8_t conductorOption = 0;
  std::array<uint8_t, kTransportSwitchCount> transport{};
  // Command numbers of the fast menu's buttons; kFastMenuNoCommand ends the list.
  std::array<uint16_t, kFastMenuSlotCount> fastMenu{20, 21, 23, 22, 26, 12, 13, 14, 2, 4};

  WindowPlacement& Placement(LayoutWindow w) { return placements[size_t(w)]; }
  const WindowPlacement& Placement(LayoutWindow w) const { return placements[size_t(w)]; }
  bool operator==(const WindowLayout&) const = default;
};

std::vector<uint8_t> BuildLayoutImage(const WindowLayout& layout);
// A short image or a wrong tag shows message 29 with `name` and leaves
// `layout` as it was. What was read is limited by LimitLayout.
bool ParseLayoutImage(std::span<const uint8_t> image, WindowLayout& layout, std::string_view name);
// Every stored value the views use as a flag or an index is checked: a
// flag byte other than 0 or 1, a zoom step outside 1..32, a snap index past
// "Bar" or a negative width takes the built-in default; a zoom step the
// piano roll or drum editor does not offer becomes the next lower one;
// sizes and scroll positions are not negative. The fast menu keeps the
// main-menu commands before the first 0xFFFF, in order, and drops others.
void LimitLayout(WindowLayout& layout);
// Whether a number is one of the 47 commands of the main menu.
bool IsMainMenuCommand(uint16_t command);

// Reports 24 (cannot open), 20 (too large) or 29; on failure nothing changes.
bool LoadLayoutFile(const std::string& path, WindowLayout& layout);
// Message 25 when the file cannot be written; the old file is kept.
bool SaveLayoutFile(const std::string& path, const WindowLayout& layout);

}  // namespace tessera

// `info` and `dump` of a window layout file: each window's placement and the
// view options that follow it.
#include <iterator>

#include "program_file.h"

namespace tessera::cli {
namespace {

// Indexed by window number, like kWindowTexts and the placements, so all three must keep the same
// order. These words go into the JSON, and the other table is for the terminal. A row too many
// fails to compile, but a missing one would leave a null pointer at the end.
constexpr const char* kWindowKeys[kLayoutWindowCount] = {
    "track",   "pianoRoll", "eventList", "score",    "drum",      "conductor",
    "notepad", "mixer",     "transport", "fastMenu", "editorsBar"};
constexpr const char* kWindowTexts[kLayoutWindowCount] = {
    "Track",   "Piano roll", "Event list", "Score",     "Drum editor", "Conductor",
    "Notepad", "Mixer",      "Transport",  "Fast menu", "Editors bar"};
// The position of a name is the position of its flag in columnShown. The names serve both as text
// and as JSON keys, so changing one also changes the `dump` output.
constexpr const char* kTrackColumns[kTrackColumnCount] = {
    "Name", "Patch", "Prog", "Bank", "Ch",   "P",    "Vol", "Pan",  "Rev",
    "Chor", "Vel",   "Tran", "Time", "Mute", "Solo", "Rec", "Info", "Midi"};
constexpr const char* kDrumColumns[kDrumColumnCount] = {"Name", "Ch",   "Key",  "Vel",
                                                        "Len",  "Mute", "Solo", "Info"};
// Event types have separate words for JSON and for the terminal; both tables follow the order of
// the typeShown flags.
constexpr const char* kEventTypeKeys[kEventTypeCount] = {
    "notes",           "aftertouch", "controllers",    "programChange",
    "channelPressure", "pitchBend",  "systemExclusive"};
constexpr const char* kEventTypeTexts[kEventTypeCount] = {
    "notes",      "aftertouch",      "controllers", "program change", "channel pressure",
    "pitch bend", "system exclusive"};

// Picks one word in a fixed order: closed hides the other flags, and minimised comes before
// maximised. The JSON form keeps the three flags apart, so it also shows a window that has more
// than one set.
std::string StateText(const WindowPlacement& p) {
  if (!p.open) return "closed";
  return p.minimised ? "minimised" : p.maximised ? "maximised" : "normal";
}

template <size_t N>
std::string BytesText(const std::array<uint8_t, N>& bytes, size_t from = 0) {
  std::string text;
  // The first value printed gets no space in front, wherever the start lies: bytes 1, 0, 2 give "1
  // 0 2" from 0 and "0 2" from 1.
  for (size_t i = from; i < N; ++i) text += TextOf(i == from ? "%d" : " %d", int(bytes[i]));
  return text;
}

template <size_t N>
std::string ShownText(const std::array<uint8_t, N>& shown, const char* const (&names)[N]) {
  std::string text;
  for (size_t i = 0; i < N; ++i)
    if (shown[i]) text += (text.empty() ? "" : ", ") + std::string(names[i]);
  return text.empty() ? "none" : text;
}

template <size_t N>
Json ShownJson(const std::array<uint8_t, N>& shown, const char* const (&names)[N]) {
  Json flags = Json::object();
  // Every name gets an entry, with false for a hidden one, so the set of keys does not depend on
  // the file.
  for (size_t i = 0; i < N; ++i) flags[names[i]] = shown[i] != 0;
  return flags;
}

template <size_t N>
Json BytesJson(const std::array<uint8_t, N>& bytes, size_t from = 0) {
  Json values = Json::array();
  for (size_t i = from; i < N; ++i) values.push_back(bytes[i]);
  return values;
}

Json FastMenuJson(const WindowLayout& l) {
  Json commands = Json::array();
  for (uint16_t command : l.fastMenu) {
    // The first empty slot ends the menu, and whatever is stored behind it is ignored. Both the
    // text and the JSON form take their commands from here, so they agree on where the list stops.
    if (command == kFastMenuNoCommand) break;
    commands.push_back(command);
  }
  return commands;
}

}  // namespace

std::string LayoutFileSummary(const WindowLayout& l) {
  std::string text = "Type:        window layout file\n";
  text += TextOf("  %-11s  %-9s  %6s  %6s  %6s  %6s  %-5s  %s\n", "Window", "State", "Left", "Top",
                 "Width", "Height", "Title", "Scroll");
  for (int i = 0; i < kLayoutWindowCount; ++i) {
    const WindowPlacement& p = l.placements[i];
    // The widths match those of the heading above, so a change to one format string needs the same
    // change in the other. The temporary strings behind c_str() live until the whole statement
    // ends, which covers the call.
    text += TextOf("  %-11s  %-9s  %6d  %6d  %6d  %6d  %-5s  %d, %d\n", kWindowTexts[i],
                   StateText(p).c_str(), int(p.left), int(p.top), int(p.width), int(p.height),
                   p.titleBar ? "yes" : "no", int(p.hScroll), int(p.vScroll));
  }
  text += "Track window: columns " + ShownText(l.track.columnShown, kTrackColumns) +
          TextOf("; list width %d, zoom %d, options %s\n", int(l.track.listWidth),
                 int(l.track.zoom), BytesText(l.track.options).c_str());
  // Element 0 is the zoom and is printed by itself, so the list of view bytes starts at 1.
  // LayoutFileJson splits the array in the same way.
  text += TextOf("Piano roll:  zoom %d, view %s\n", int(l.pianoRoll[0]),
                 BytesText(l.pianoRoll, 1).c_str());
  text += "Event list:  shows " + ShownText(l.eventList.typeShown, kEventTypeTexts) + "; view " +
          BytesText(l.eventList.view) + "\n";
  text += "Score:       " + BytesText(l.score) + "\n";
  text += "Drum editor: columns " + ShownText(l.drum.columnShown, kDrumColumns) +
          TextOf("; name width %d, zoom %d, options %s\n", int(l.drum.nameWidth), int(l.drum.zoom),
                 BytesText(l.drum.options).c_str());
  text += TextOf("Conductor:   zoom %d, option %d\n", int(l.conductorZoom), int(l.conductorOption));
  // The conductor switch is one of the transport bytes, so it appears twice: as a number in the
  // list and by name behind it.
  text += TextOf("Transport:   switches %s (conductor %s)\n", BytesText(l.transport).c_str(),
                 OnOff(l.transport[kTransportConductorSwitch]));
  std::string commands;
  // Each command is a JSON number, so dump() gives just its digits. The string stays empty when
  // the menu has no commands, which selects the other wording below.
  for (const auto& command : FastMenuJson(l))
    commands += (commands.empty() ? "" : " ") + command.dump();
  text +=
      "Fast menu:   " + (commands.empty() ? std::string("no commands") : "commands " + commands) +
      "\n";
  return text;
}

Json LayoutFileJson(const WindowLayout& l) {
  Json root;
  root["kind"] = "layout";
  Json windows = Json::array();
  for (int i = 0; i < kLayoutWindowCount; ++i) {
    const WindowPlacement& p = l.placements[i];
    // Flags are compared with zero so that they come out as true or false; positions, sizes and
    // scroll values stay numbers. Because each inner pair starts with a string, the braces make an
    // object and not an array of arrays.
    windows.push_back({{"window", kWindowKeys[i]},
                       {"open", p.open != 0},
                       {"left", p.left},
                       {"top", p.top},
                       {"width", p.width},
                       {"height", p.height},
                       {"minimised", p.minimised != 0},
                       {"maximised", p.maximised != 0},
                       {"titleBar", p.titleBar != 0},
                       {"hScroll", p.hScroll},
                       {"vScroll", p.vScroll}});
  }
  // Moved, because the array is not used again and a copy would duplicate every window object.
  root["windows"] = std::move(windows);
  root["track"] = {{"columns", ShownJson(l.track.columnShown, kTrackColumns)},
                   {"listWidth", l.track.listWidth},
                   {"zoom", l.track.zoom},
                   {"options", BytesJson(l.track.options)}};
  root["pianoRoll"] = {{"zoom", l.pianoRoll[0]}, {"view", BytesJson(l.pianoRoll, 1)}};
  root["eventList"] = {{"shown", ShownJson(l.eventList.typeShown, kEventTypeKeys)},
                       {"view", BytesJson(l.eventList.view)}};
  root["score"] = BytesJson(l.score);
  root["drum"] = {{"columns", ShownJson(l.drum.columnShown, kDrumColumns)},
                  {"nameWidth", l.drum.nameWidth},
                  {"zoom", l.drum.zoom},
                  {"options", BytesJson(l.drum.options)}};
  root["conductor"] = {{"zoom", l.conductorZoom}, {"option", l.conductorOption}};
  Json switches = Json::array();
  // The comparison gives booleans here, whereas BytesJson would give the raw numbers. conductorOn
  // repeats one of these switches by name, so a reader of the JSON need not know its position.
  for (uint8_t on : l.transport) switches.push_back(on != 0);
  root["transport"] = {{"switches", std::move(switches)},
                       {"conductorOn", l.transport[kTransportConductorSwitch] != 0}};
  root["fastMenu"] = FastMenuJson(l);
  return root;
}

}  // namespace tessera::cli

// `info` and `dump` of a definitions file: the MIDI set-up as read, before
// the engine matches its port names against the ports of this machine.
#include "model/definitions.h"
#include "program_file.h"

namespace tessera::cli {
namespace {

// The seven message filters after the note-off copy, in file order.
constexpr const char* kFilterKeys[] = {"notes",          "aftertouch",      "controllers",
                                       "programChange",  "channelPressure", "pitchBend",
                                       "systemExclusive"};
// Parallel to kFilterKeys: both are indexed with the filter number minus 1, so an entry added to
// one needs its partner at the same place in the other.
constexpr const char* kFilterTexts[] = {"notes",           "aftertouch",       "controllers",
                                        "program change",  "channel pressure", "pitch bend",
                                        "system exclusive"};
// Entry 0 of the message filters is the note-off copy, which has no key here, hence the minus 1.
static_assert(std::size(kFilterKeys) == kMessageFilterCount - 1);

// The controller number is shown only for the controller status; the other statuses carry no
// number, and a status outside these three reads as "none".
std::string MixerMessageText(const MixerControlDefinition& c) {
  switch (c.status) {
    case kMixerStatusController:
      return "controller " + std::to_string(c.controller);
    case 0xD0:
      return "channel pressure";
    case 0xE0:
      return "pitch bend";
    default:
      return "none";
  }
}

// The separator depends on whether text has been written yet, so the first item gets none: "a" and
// "b" give "a, b". An empty list gives "none", so a label is never left without a value.
std::string ListText(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) text += (text.empty() ? "" : ", ") + Printable(item);
  return text.empty() ? "none" : text;
}

// Ports whose name starts with a zero byte are left out, so a position in the result is not a port
// number: with only ports 0 and 2 named, port 2 comes second.
std::vector<std::string> Names(const std::array<PortName, kPortCount>& ports) {
  std::vector<std::string> names;
  for (const PortName& port : ports)
    if (port[0] != 0) names.push_back(FieldText(port));
  return names;
}

std::string RoleText(const PortName& port) {
  std::string name = Printable(FieldText(port));
  return name.empty() ? "-" : name;
}

// The whole table is compared first, so a routing as built in takes one line. Otherwise only the
// differing ports are listed, each with its slots in channel order; port 2 appears as "port C".
std::string RoutingText(const PatchRouting& routing) {
  const PatchRouting defaults = DefaultPatchRouting();
  if (routing == defaults)
    return "Routing:     as built in (slot 1 on channel 10, slot 0 elsewhere)\n";
  std::string text = "Routing:     slots for channels 1-16, ports that differ from the built-in:\n";
  for (int port = 0; port < kPortCount; ++port) {
    if (routing[port] == defaults[port]) continue;
    text += TextOf("  port %c:", 'A' + port);
    for (uint8_t slot : routing[port]) text += TextOf(" %d", int(slot));
    text += "\n";
  }
  return text;
}

// JSON text is UTF-8, so the Latin-1 names are converted here, where the text summary passes them
// through Printable. Unnamed ports are skipped as in Names.
Json PortNamesJson(const std::array<PortName, kPortCount>& ports) {
  Json names = Json::array();
  for (const std::string& name : Names(ports)) names.push_back(Utf8FromLatin1(name));
  return names;
}

// A role without a port becomes an empty string here, not the "-" of RoleText.
Json PortJson(const PortName& port) { return Utf8FromLatin1(FieldText(port)); }

}  // namespace

// Appends one block of text per group of settings, in a fixed order. The int casts make the narrow
// and sized fields match the %d of the formats, so a new field needs one as well.
std::string DefinitionsFileSummary(const Definitions& d) {
  std::string text = "Type:        definitions file\n";
  text += TextOf("Timebase:    %d\n", int(d.timebase));
  text += TextOf("Song start:  %02d:%02d:%02d:%02d   Frame rate: %d fps (control %d, rate %d)\n",
                 int(d.songStart[0]), int(d.songStart[1]), int(d.songStart[2]), int(d.songStart[3]),
                 int(d.framesPerSecond), int(d.frameRateControl), int(d.frameRate100));
  text += TextOf("Locators:    left %d, right %d\n", int(d.leftLocator), int(d.rightLocator));
  text += TextOf(
      "Sync:        receive time code %s (source control %d), send MIDI clock %s, send "
      "time code %s, relocate delay %d ms, time code word %d\n",
      OnOff(d.receiveTimeCode), int(d.receiveSourceControl), OnOff(d.sendMidiClock),
      OnOff(d.sendTimeCode), int(d.relocateDelay), int(d.timeCodeWord));
  text += TextOf("MIDI thru:   channel messages %s, real time messages %s\n",
                 OnOff(d.thruChannelMessages), OnOff(d.thruRealTimeMessages));
  text += TextOf(
      "Playback:    reset controllers on stop %s, kill notes on cycle %s, chase events "
      "%s\n",
      OnOff(d.resetControllersOnStop), OnOff(d.killNotesOnCycle), OnOff(d.chaseEvents));
  // A nonzero entry means that the channel or message kind is filtered out, so these lists name
  // what is blocked. Channels are stored from 0 and shown from 1: entry 9 prints as 10.
  std::vector<std::string> channels, kinds;
  for (int channel = 0; channel < kRoutingChannels; ++channel)
    if (d.channelFilters[channel]) channels.push_back(std::to_string(channel + 1));
  // Starts at 1 to pass over the note-off copy; filter 1 takes text 0, "notes".
  for (int i = 1; i < kMessageFilterCount; ++i)
    if (d.messageFilters[i]) kinds.push_back(kFilterTexts[i - 1]);
  text += "Input filtered: channels " + ListText(channels) + "; messages " + ListText(kinds) + "\n";
  // The metronome channel is also stored from 0, so 9 prints as channel 10, while
  // DefinitionsFileJson writes the stored 9.
  text += TextOf(
      "Metronome:   MIDI notes %s, channel %d, speaker %s, record only %s, bar "
      "velocity %d, beat velocity %d, count-in %d bars\n",
      OnOff(d.metronomeMidi), d.metronomeChannel + 1, OnOff(d.metronomeSpeaker),
      OnOff(d.metronomeRecordOnly), int(d.metronomeBarVelocity), int(d.metronomeBeatVelocity),
      int(d.countInBars));
  text += TextOf("Preferences: timer %d ms (choice %d), copy patterns as parents %s\n",
                 int(d.timerPeriod), int(d.timerChoice), OnOff(d.copyPatternsAsParents));
  text += TextOf(
      "Mixer:       user 1 knob type %d, user 2 knob type %d, track names under faders "
      "%s, MIDI input to mixer %s, song data to mixer %s, record mixer movements %s\n",
      int(d.userKnob1Type), int(d.userKnob2Type), OnOff(d.trackNamesUnderFaders),
      OnOff(d.midiInputToMixer), OnOff(d.songDataToMixer), OnOff(d.recordMixerMovements));
  // The widths repeat those of the rows below, so change both together. The 16 of the message
  // column just holds "channel pressure", the longest fixed text.
  text += TextOf("  %7s  %-10s  %-16s  %3s  %3s  %7s\n", "Control", "Name", "Message", "Min", "Max",
                 "Initial");
  for (int i = 0; i < kMixerControlCount; ++i) {
    const MixerControlDefinition& c = d.mixerControls[i];
    // The strings behind c_str() are temporaries that live until the end of this statement, long
    // enough for TextOf to read them.
    text +=
        TextOf("  %7d  %-10s  %-16s  %3d  %3d  %7d\n", i + 1, Printable(FieldText(c.name)).c_str(),
               MixerMessageText(c).c_str(), int(c.minimum), int(c.maximum), int(c.initial));
  }
  text += "Output ports: " + ListText(Names(d.outputPorts)) + "\n";
  text += "Input ports:  " + ListText(Names(d.inputPorts)) + "\n";
  text += "Role ports:  metronome " + RoleText(d.metronomePort) + ", mixer " +
          RoleText(d.mixerPort) + ", sync output " + RoleText(d.syncOutputPort) + ", sync input " +
          RoleText(d.syncInputPort) + "\n";
  // Empty slots are skipped, so each name carries its slot number, counted from 0 as in the
  // routing: slots 0 and 3 in use give "0 ..., 3 ...".
  std::vector<std::string> files;
  for (int slot = 0; slot < kPatchListSlotCount; ++slot) {
    std::string name = FieldText(d.patchListFiles[slot]);
    if (!name.empty()) files.push_back(std::to_string(slot) + " " + name);
  }
  text += "Patch lists: " + ListText(files) + "\n";
  text += RoutingText(d.patchRouting);
  return text;
}

// Holds the same settings as the text summary but in stored form: flags become booleans through !=
// 0, and numbers are neither shifted nor worded.
Json DefinitionsFileJson(const Definitions& d) {
  Json root;
  root["kind"] = "definitions";
  root["timebase"] = d.timebase;
  root["songStart"] = d.songStart;
  root["locators"] = {{"left", d.leftLocator}, {"right", d.rightLocator}};
  root["sync"] = {{"receiveTimeCode", d.receiveTimeCode != 0},
                  {"sendTimeCode", d.sendTimeCode != 0},
                  {"sendMidiClock", d.sendMidiClock != 0},
                  {"relocateDelay", d.relocateDelay},
                  {"framesPerSecond", d.framesPerSecond},
                  {"frameRateControl", d.frameRateControl},
                  {"frameRate100", d.frameRate100},
                  {"receiveSourceControl", d.receiveSourceControl},
                  {"timeCodeWord", d.timeCodeWord}};
  // One boolean per channel, with index 0 for channel 1; true means filtered out.
  Json channelFilters = Json::array();
  for (uint8_t filter : d.channelFilters) channelFilters.push_back(filter != 0);
  Json messageFilters;
  // Becomes an object keyed by message kind, again without the note-off copy at entry 0.
  for (int i = 1; i < kMessageFilterCount; ++i)
    messageFilters[kFilterKeys[i - 1]] = d.messageFilters[i] != 0;
  root["midi"] = {{"thruChannelMessages", d.thruChannelMessages != 0},
                  {"thruRealTimeMessages", d.thruRealTimeMessages != 0},
                  {"resetControllersOnStop", d.resetControllersOnStop != 0},
                  {"killNotesOnCycle", d.killNotesOnCycle != 0},
                  {"chaseEvents", d.chaseEvents != 0},
                  {"channelFilters", std::move(channelFilters)},
                  {"messageFilters", std::move(messageFilters)}};
  root["metronome"] = {{"midi", d.metronomeMidi != 0},
                       {"speaker", d.metronomeSpeaker != 0},
                       {"recordOnly", d.metronomeRecordOnly != 0},
                       {"channel", d.metronomeChannel},
                       {"barVelocity", d.metronomeBarVelocity},
                       {"beatVelocity", d.metronomeBeatVelocity},
                       {"countInBars", d.countInBars}};
  root["preferences"] = {{"timerPeriod", d.timerPeriod},
                         {"timerChoice", d.timerChoice},
                         {"copyPatternsAsParents", d.copyPatternsAsParents != 0}};
  // Status and controller are written raw, so a control that the summary calls "none" still shows
  // its stored status. The array order is the control order, which the summary numbers from 1.
  Json controls = Json::array();
  for (const MixerControlDefinition& c : d.mixerControls)
    controls.push_back({{"name", Utf8FromLatin1(FieldText(c.name))},
                        {"status", c.status},
                        {"controller", c.controller},
                        {"minimum", c.minimum},
                        {"maximum", c.maximum},
                        {"initial", c.initial}});
  root["mixer"] = {{"userKnob1Type", d.userKnob1Type},
                   {"userKnob2Type", d.userKnob2Type},
                   {"trackNamesUnderFaders", d.trackNamesUnderFaders != 0},
                   {"midiInputToMixer", d.midiInputToMixer != 0},
                   {"songDataToMixer", d.songDataToMixer != 0},
                   {"recordMixerMovements", d.recordMixerMovements != 0},
                   {"controls", std::move(controls)}};
  root["ports"] = {
      {"outputs", PortNamesJson(d.outputPorts)},  {"inputs", PortNamesJson(d.inputPorts)},
      {"metronome", PortJson(d.metronomePort)},   {"mixer", PortJson(d.mixerPort)},
      {"syncOutput", PortJson(d.syncOutputPort)}, {"syncInput", PortJson(d.syncInputPort)}};
  // Unlike the summary, this keeps empty slots as empty strings, so the array index is the slot
  // number that the routing refers to.
  Json files = Json::array();
  for (const PatchFileName& file : d.patchListFiles)
    files.push_back(Utf8FromLatin1(FieldText(file)));
  // The routing is written in full even when it equals the built-in one, so a reader needs no
  // knowledge of the defaults.
  root["patchLists"] = {{"files", std::move(files)}, {"routing", d.patchRouting}};
  return root;
}

}  // namespace tessera::cli

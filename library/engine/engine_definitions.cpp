/*
 * Translates between the running engine's settings and a definitions record, in both directions.
 * Gathering copies plain values and writes ports as names, because a port's number can mean
 * another device next time. Applying first matches those names against the current ports and
 * reopens them, then sets the synchronisation and mixer options directly, and hands MIDI settings,
 * metronome and timer to the functions that apply the dialogs. The two directions must stay mirror
 * images: an offset or a packing used by one is undone by the other.
 */
#include "engine/engine_definitions.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

#include "engine/metronome.h"
#include "engine/midi_settings.h"
#include "engine/mixer_feed.h"
#include "engine/play_state.h"
#include "engine/ports.h"
#include "engine/transport.h"
#include "model/message_ids.h"
#include "model/messages.h"
#include "model/play_change.h"
#include "model/song.h"

namespace tessera::engine {
namespace {

// The Synchronization dialog's receive source radio buttons.
constexpr int16_t kReceiveClockControl = 906;
constexpr int16_t kReceiveTimeCodeControl = 907;

using StoredName = std::array<char, kPortNameSize>;

// A role without a valid port is stored as an empty name, which RolePortOf later turns into the
// first enabled port.
StoredName RoleName(const RolePort& role, const std::array<Port, kPorts>& table) {
  if (role.port < 0 || role.port >= kPorts) return {};
  return table[size_t(role.port)].name;
}

// The enabled ports' names in port order, packed to the front.
void GatherEnabled(const std::array<Port, kPorts>& table, std::array<StoredName, kPortCount>& to) {
  // Clearing first leaves empty names behind the packed ones, and MatchDefinitionPorts takes the
  // first empty name as the end of the list.
  to = {};
  size_t next = 0;
  for (const Port& port : table)
    if (port.enabled && port.name[0] != 0 && port.device != kNoDevice) to[next++] = port.name;
}

// The device's name: what follows the port's "A: ".
std::string_view DeviceName(std::string_view portName) {
  // "B: Synth" gives "Synth"; a name shorter than three characters gives an empty view, where
  // substr would otherwise throw. The view points into the argument's characters and must not
  // outlive them.
  return portName.substr(std::min<size_t>(3, portName.size()));
}

// Port 0 also stands for "none enabled", so a caller can't tell the two apart from the result.
int16_t FirstEnabled(const std::array<bool, kPortCount>& enabled) {
  for (int16_t port = 0; port < kPortCount; ++port)
    if (enabled[size_t(port)]) return port;
  return 0;
}

using StoredList = std::array<StoredName, kPortCount>;
using FoundPorts = std::array<int16_t, kPortCount>;  // per stored entry; -1: not found

// The port found for the stored entry of the role's name, which follows its
// device to another letter and keeps two devices of one name apart; else the
// enabled port of the device name (a role not in the list); else the first
// enabled port.
int16_t RolePortOf(const StoredName& stored, const StoredList& list, const FoundPorts& found,
                   const std::array<Port, kPorts>& table,
                   const std::array<bool, kPortCount>& enabled) {
  const std::string wanted = FieldText(stored);
  if (wanted.empty()) return FirstEnabled(enabled);
  // The whole name is compared first, so that the letter still counts. With "A: Synth" and "B:
  // Synth" found at ports 2 and 3, the role "B: Synth" gets port 3; the device name alone would
  // give port 2.
  for (size_t entry = 0; entry < list.size(); ++entry)
    if (found[entry] >= 0 && FieldText(list[entry]) == wanted) return found[entry];
  for (int16_t port = 0; port < kPorts; ++port)
    if (enabled[size_t(port)] && DeviceName(PortName(table[size_t(port)])) == DeviceName(wanted))
      return port;
  return FirstEnabled(enabled);
}

bool Any(const std::array<bool, kPortCount>& flags) {
  return std::find(flags.begin(), flags.end(), true) != flags.end();
}

}  // namespace

// Loops up to kPorts index arrays of kPortCount entries, and port names are copied whole into
// stored names, so both sizes must agree.
static_assert(kPorts == kPortCount && kPortName == kPortNameSize,
              "the port tables and the stored lists have the same shape");

bool DefinitionPortMatch::AnyOutput() const { return Any(outputEnabled); }
bool DefinitionPortMatch::AnyInput() const { return Any(inputEnabled); }

// Changes no port, but may show a message for each stored name it can't find. The roles are
// resolved after both lists, since they need the finished enabled flags and found ports.
DefinitionPortMatch MatchDefinitionPorts(const Definitions& d, const PortTables& ports) {
  DefinitionPortMatch match;
  FoundPorts outputFound, inputFound;
  outputFound.fill(-1);
  inputFound.fill(-1);
  for (size_t entry = 0; entry < d.outputPorts.size(); ++entry) {
    const std::string wanted = FieldText(d.outputPorts[entry]);
    if (wanted.empty()) break;
    // The scan ends as soon as this entry has a port, because outputFound is then no longer
    // negative.
    for (size_t port = 0; port < size_t(kPorts) && outputFound[entry] < 0; ++port) {
      const std::string current = PortName(ports.outputs[port]);
      // An output already enabled in `match` belongs to an earlier entry. With two stored "Synth"
      // devices and two present at ports 0 and 1, the first entry takes port 0 and the second
      // passes over it to port 1.
      if (!current.empty() && !match.outputEnabled[port] &&
          DeviceName(current) == DeviceName(wanted)) {
        match.outputEnabled[port] = true;
        outputFound[entry] = int16_t(port);
      }
    }
    if (outputFound[entry] < 0)
      ShowMessage(msg::kOutputDeviceUnavailable, {}, MessageIcon::Warning);
  }
  for (size_t entry = 0; entry < d.inputPorts.size(); ++entry) {
    const std::string wanted = FieldText(d.inputPorts[entry]);
    if (wanted.empty()) break;
    // Inputs have no such claim check: two equal stored names would both find the same port.
    for (size_t port = 0; port < size_t(kPorts) && inputFound[entry] < 0; ++port)
      if (PortName(ports.inputs[port]) == wanted) {
        match.inputEnabled[port] = true;
        inputFound[entry] = int16_t(port);
      }
    if (inputFound[entry] < 0) ShowMessage(msg::kInputDeviceUnavailable, {}, MessageIcon::Warning);
  }
  auto outputRole = [&](const StoredName& stored) {
    return RolePortOf(stored, d.outputPorts, outputFound, ports.outputs, match.outputEnabled);
  };
  match.metronomePort = outputRole(d.metronomePort);
  match.mixerPort = outputRole(d.mixerPort);
  match.syncOutputPort = outputRole(d.syncOutputPort);
  // The stored input list needs the letter to match, but the role's fallback compares device
  // names, so this role can still land on an enabled input of that device under another letter.
  match.syncInputPort =
      RolePortOf(d.syncInputPort, d.inputPorts, inputFound, ports.inputs, match.inputEnabled);
  return match;
}

void ApplyStoredPortNames(Engine& engine, const Definitions& stored) {
  PortTables& ports = engine.ports;
  // Matched before anything is suspended or closed, so messages about missing devices come up
  // while the ports still run.
  const DefinitionPortMatch match = MatchDefinitionPorts(stored, ports);
  const bool outputsMatched = match.AnyOutput();
  const bool inputsMatched = match.AnyInput();
  // The enabled flags and roles change only between closing and reopening, with output suspended
  // around the whole sequence. Keep ResumeOutput last, after the ports are open again.
  SuspendOutput(engine);
  CloseAllPorts(ports);
  for (size_t k = 0; k < size_t(kPorts); ++k) {
    // Once one name of a direction matches, all its flags are replaced, so ports that aren't in
    // the stored list become disabled.
    if (outputsMatched) ports.outputs[k].enabled = match.outputEnabled[k];
    if (inputsMatched) ports.inputs[k].enabled = match.inputEnabled[k];
  }
  if (outputsMatched) {
    ports.metronome.port = match.metronomePort;
    ports.mixerOutput.port = match.mixerPort;
    ports.syncOutput.port = match.syncOutputPort;
  }
  if (inputsMatched) ports.syncInput.port = match.syncInputPort;
  OpenAllPorts(ports, *engine.song);
  if (engine.ui.repaintTrackList) engine.ui.repaintTrackList();
  ResumeOutput(engine);
}

void GatherEngineDefinitions(const Transport& transport, const MidiSettings& settings,
                             Definitions& d) {
  const Engine& e = *transport.engine;
  const bool timeCode = transport.sync.source == SyncSource::TimeCode;
  // The source is stored twice, as a flag and as a dialog control number; ApplyEngineDefinitions
  // reads only the control number.
  d.receiveTimeCode = timeCode;
  d.receiveSourceControl = timeCode ? kReceiveTimeCodeControl : kReceiveClockControl;
  d.sendTimeCode = e.options.timeCodeOutput;
  d.sendMidiClock = e.options.clockOutput;
  d.relocateDelay = int16_t(std::clamp(transport.sync.relocateDelayMs, 0, kMaxRelocateDelayMs));

  d.thruChannelMessages = settings.thruChannelMessages;
  d.thruRealTimeMessages = settings.thruRealTimeMessages;
  d.resetControllersOnStop = settings.resetControllersOnStop;
  d.killNotesOnCycle = settings.killNotesOnCycle;
  d.chaseEvents = settings.chaseEvents;
  for (size_t channel = 0; channel < d.channelFilters.size(); ++channel)
    d.channelFilters[channel] = settings.channelFilters[channel];
  // The stored list starts with a copy of the Notes filter for note-offs.
  d.messageFilters[0] = settings.messageFilters[kFilterNotes];
  // Shifted by one to make room for the extra first entry: filter 0 goes to entry 1, filter 1 to
  // entry 2. ApplyEngineDefinitions reads with the same shift and ignores entry 0.
  for (size_t kind = 0; kind < size_t(kMessageFilterCount); ++kind)
    d.messageFilters[kind + 1] = settings.messageFilters[kind];

  const MetronomeSettings& m = transport.metronome->settings;
  d.metronomeSpeaker = m.speaker;
  d.metronomeMidi = m.midi;
  d.metronomeRecordOnly = m.recordOnly;
  d.metronomeChannel = m.channel;
  d.metronomeBarVelocity = m.barVelocity;
  d.metronomeBeatVelocity = m.beatVelocity;
  d.countInBars = m.countInBars;

  d.songDataToMixer = e.mixer.songDataToMixer;
  d.midiInputToMixer = e.mixer.midiInputToMixer;
  d.recordMixerMovements = e.mixer.recordMixerMoves;

  // Position and period are both stored, but only the position is used when the record is applied.
  const int position = PreferencesPosition(e.timing.periodMs);
  d.timerChoice = int16_t(position);
  d.timerPeriod = kPeriodTable[size_t(position)];

  const PortTables& ports = e.ports;
  GatherEnabled(ports.outputs, d.outputPorts);
  GatherEnabled(ports.inputs, d.inputPorts);
  d.metronomePort = RoleName(ports.metronome, ports.outputs);
  d.mixerPort = RoleName(ports.mixerOutput, ports.outputs);
  d.syncOutputPort = RoleName(ports.syncOutput, ports.outputs);
  d.syncInputPort = RoleName(ports.syncInput, ports.inputs);
}

void ApplyEngineDefinitions(Transport& transport, MidiSettings& settings, const Definitions& d) {
  Engine& e = *transport.engine;
  ApplyStoredPortNames(e, d);

  {
    // The block limits how long this object lives: it is gone before the dialogs' apply functions
    // run below.
    InterruptsOff off(*e.song);
    // Any control number other than the time code one selects MIDI Clock.
    transport.sync.source = d.receiveSourceControl == kReceiveTimeCodeControl
                                ? SyncSource::TimeCode
                                : SyncSource::MidiClock;
    // The record's value is limited again here, since it may not have come from
    // GatherEngineDefinitions. The explicit type lets std::clamp take arguments of different
    // integer types.
    transport.sync.relocateDelayMs = std::clamp<int32_t>(d.relocateDelay, 0, kMaxRelocateDelayMs);
    e.options.timeCodeOutput = d.sendTimeCode != 0;
    e.options.clockOutput = d.sendMidiClock != 0;
    e.mixer.songDataToMixer = d.songDataToMixer != 0;
    e.mixer.midiInputToMixer = d.midiInputToMixer != 0;
    e.mixer.recordMixerMoves = d.recordMixerMovements != 0;
    for (int i = 0; i < kMixerControls; ++i) {
      const MixerControlDefinition& control = d.mixerControls[size_t(i)];
      e.mixer.controls[size_t(i)] = {control.status, control.controller};
    }
  }

  // The new values are collected apart from `settings`, so that ApplyMidiSettings gets the current
  // and the chosen set side by side.
  MidiSettings chosen;
  chosen.thruChannelMessages = d.thruChannelMessages != 0;
  chosen.thruRealTimeMessages = d.thruRealTimeMessages != 0;
  chosen.resetControllersOnStop = d.resetControllersOnStop != 0;
  chosen.killNotesOnCycle = d.killNotesOnCycle != 0;
  chosen.chaseEvents = d.chaseEvents != 0;
  for (size_t channel = 0; channel < chosen.channelFilters.size(); ++channel)
    chosen.channelFilters[channel] = d.channelFilters[channel] != 0;
  for (size_t kind = 0; kind < size_t(kMessageFilterCount); ++kind)
    chosen.messageFilters[kind] = d.messageFilters[kind + 1] != 0;
  // The song's own timebase: the record's timebase is the song's to apply.
  ApplyMidiSettings(transport, settings, chosen, TimebaseControl(e.song->settings.timebase));

  // Starting from the current dialog values keeps every field that isn't overwritten below.
  MetronomeDialog metronome = MetronomeDialogOf(*transport.metronome, e);
  metronome.speaker = d.metronomeSpeaker != 0;
  metronome.midi = d.metronomeMidi != 0;
  metronome.recordOnly = d.metronomeRecordOnly != 0;
  // The record holds the channel as the metronome's settings do, and the dialog's number is one
  // higher: a stored 9 becomes 10 here.
  metronome.channel = d.metronomeChannel + 1;
  metronome.barVelocity = d.metronomeBarVelocity;
  metronome.beatVelocity = d.metronomeBeatVelocity;
  metronome.countInBars = d.countInBars;
  ApplyMetronomeDialog(*transport.metronome, e, metronome);

  // The song's own copy preference is passed back in, so the record contributes only the timer
  // choice.
  ApplyPreferences(transport, e.song->prefs.copyPatternsAsParents, d.timerChoice);
}

}  // namespace tessera::engine

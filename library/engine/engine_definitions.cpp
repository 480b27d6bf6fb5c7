/*
 * Moves settings between the running engine and a definitions record. GatherEngineDefinitions
 * reads the transport, engine, metronome and MIDI settings and only writes the record.
 * ApplyEngineDefinitions goes the other way in a fixed order: ports, then the fields it sets
 * directly, then the dialogs' apply functions, and the timer last. Ports are stored by name, not
 * by index. On and off values are stored as numbers, and anything but zero counts as on when they
 * are applied.
 */
#include "engine/engine_definitions.h"

#include <algorithm>
#include <cstddef>

#include "engine/metronome.h"
#include "engine/midi_settings.h"
#include "engine/mixer_feed.h"
#include "engine/play_state.h"
#include "engine/ports.h"
#include "engine/transport.h"
#include "model/play_change.h"
#include "model/song.h"

namespace tessera::engine {
namespace {

// The Synchronization dialog's receive source radio buttons.
constexpr int16_t kReceiveClockControl = 906;
constexpr int16_t kReceiveTimeCodeControl = 907;

using StoredName = std::array<char, kPortNameSize>;

StoredName RoleName(const RolePort& role, const std::array<Port, kPorts>& table) {
  // A role without a port has an index outside the table and is stored as an empty name.
  if (role.port < 0 || role.port >= kPorts) return {};
  return table[size_t(role.port)].name;
}

// The enabled ports' names in port order, packed to the front.
void GatherEnabled(const std::array<Port, kPorts>& table, std::array<StoredName, kPortCount>& to) {
  // Cleared first, so the entries after the last enabled port are empty names. A port that is
  // enabled but has no name or no device is skipped and leaves no gap.
  to = {};
  size_t next = 0;
  for (const Port& port : table)
    if (port.enabled && port.name[0] != 0 && port.device != kNoDevice) to[next++] = port.name;
}

}  // namespace

void GatherEngineDefinitions(const Transport& transport, const MidiSettings& settings,
                             Definitions& d) {
  const Engine& e = *transport.engine;
  const bool timeCode = transport.sync.source == SyncSource::TimeCode;
  // The source is stored twice, as a flag and as a radio button number; ApplyEngineDefinitions
  // reads only the button number.
  d.receiveTimeCode = timeCode;
  d.receiveSourceControl = timeCode ? kReceiveTimeCodeControl : kReceiveClockControl;
  d.sendTimeCode = e.options.timeCodeOutput;
  d.sendMidiClock = e.options.clockOutput;
  // Clamped before the cast, so the value is within its limits when it is narrowed to 16 bits.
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
  // Each kind sits one place further on in the record: kind 2 is stored in entry 3. Applying reads
  // with the same offset and ignores entry 0.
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

  // Both the table position and the period found there are stored; applying uses the position
  // alone.
  const int position = PreferencesPosition(e.timing.periodMs);
  d.timerChoice = int16_t(position);
  d.timerPeriod = kPeriodTable[size_t(position)];

  const PortTables& ports = e.ports;
  GatherEnabled(ports.outputs, d.outputPorts);
  GatherEnabled(ports.inputs, d.inputPorts);
  // The output roles index the outputs table and the sync input indexes the inputs table, so each
  // role must be paired with its own table.
  d.metronomePort = RoleName(ports.metronome, ports.outputs);
  d.mixerPort = RoleName(ports.mixerOutput, ports.outputs);
  d.syncOutputPort = RoleName(ports.syncOutput, ports.outputs);
  d.syncInputPort = RoleName(ports.syncInput, ports.inputs);
}

void ApplyEngineDefinitions(Transport& transport, MidiSettings& settings, const Definitions& d) {
  Engine& e = *transport.engine;
  // Has to come before the metronome step, which starts from the engine's state at that point.
  ApplyStoredPortNames(e, d);

  {
    // The guard covers just the fields written directly here and ends with the block, before the
    // apply functions below are called.
    InterruptsOff off(*e.song);
    // Any number other than the time code button's, even an unknown one, selects MIDI clock.
    transport.sync.source = d.receiveSourceControl == kReceiveTimeCodeControl
                                ? SyncSource::TimeCode
                                : SyncSource::MidiClock;
    // The record may hold a value outside the limits, so it is clamped again: -5 becomes 0.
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

  // The choices are collected in a separate object, and the live settings are left to
  // ApplyMidiSettings to change.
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

  // Starts from the metronome's present state, so whatever the record does not overwrite is
  // applied back unchanged.
  MetronomeDialog metronome = MetronomeDialogOf(*transport.metronome, e);
  metronome.speaker = d.metronomeSpeaker != 0;
  metronome.midi = d.metronomeMidi != 0;
  metronome.recordOnly = d.metronomeRecordOnly != 0;
  // The record counts channels from 0 and the dialog from 1, so a stored 9 is handed over as 10.
  metronome.channel = d.metronomeChannel + 1;
  metronome.barVelocity = d.metronomeBarVelocity;
  metronome.beatVelocity = d.metronomeBeatVelocity;
  metronome.countInBars = d.countInBars;
  ApplyMetronomeDialog(*transport.metronome, e, metronome);

  // Comes last, so that a transport restarted by the new period runs with all the settings above.
  // The parent-copy preference is passed back as it stands, because this call sets both.
  ApplyPreferences(transport, e.song->prefs.copyPatternsAsParents, d.timerChoice);
}

}  // namespace tessera::engine

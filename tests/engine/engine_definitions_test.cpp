/*
 * Checks how the engine's settings travel between a stored Definitions record and the live engine
 * objects. The matching tests run MatchDefinitionPorts on bare port tables, without an engine, and
 * compare the enabled ports, the port of each role and the messages raised. The others apply a
 * record to an EngineSet and look at the engine, its ports and the virtual backend, or gather a
 * record back and compare it. Stored port names may no longer fit the devices present, so much of
 * the file is about what is then enabled, kept or reported.
 */
#include "engine/engine_definitions.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/metronome.h"
#include "engine/midi_settings.h"
#include "engine/play_state.h"
#include "engine/ports.h"
#include "engine/transport.h"
#include "engine_fixture.h"
#include "model/message_ids.h"
#include "support/test_support.h"

namespace tessera::engine {
namespace {

// The engine lists these with a letter in front, as "A: Synth A", "B: Synth B", "C: Drums" and "A:
// Keys", "B: Pads". The stored names in the tests are written against that order.
host::VirtualMidiConfig ThreeOutputsTwoInputs() {
  host::VirtualMidiConfig config;
  config.outputs = {{"Synth A"}, {"Synth B"}, {"Drums"}};
  config.inputs = {{"Keys"}, {"Pads"}};
  return config;
}

// Fills a whole name field as a record holds it. The field starts zeroed, so equal names are equal
// in every byte and records can be compared whole; snprintf cuts a text that is too long and still
// ends it with a zero.
std::array<char, kPortNameSize> Name(const char* text) {
  std::array<char, kPortNameSize> field{};
  std::snprintf(field.data(), field.size(), "%s", text);
  return field;
}

// One engine with its transport, metronome and MIDI settings, as the shell makes them.
struct EngineSet {
  explicit EngineSet(host::VirtualMidiConfig config = ThreeOutputsTwoInputs())
      : rig(std::move(config)) {}
  test::EngineRig rig;
  // Members are initialised in the order they are declared: the rig has to come before this
  // reference into it, and the engine and metronome before the transport that is built on them.
  Engine& e = *rig.engine;
  Metronome metronome;
  Transport transport{e, metronome};
  MidiSettings settings;

  // Starts from a fresh record, so what a test reads back has come from the engine or from the
  // record's defaults and not from the record applied before.
  Definitions Gather() const {
    Definitions d;
    GatherEngineDefinitions(transport, settings, d);
    return d;
  }
  void Apply(const Definitions& d) { ApplyEngineDefinitions(transport, settings, d); }
};

// Every engine setting moved off its start-up value.
Definitions Changed() {
  Definitions d;
  d.receiveTimeCode = 1;
  d.receiveSourceControl = 907;
  d.sendTimeCode = 1;
  d.sendMidiClock = 1;
  d.relocateDelay = 350;
  d.thruChannelMessages = 0;
  d.thruRealTimeMessages = 1;
  d.resetControllersOnStop = 0;
  d.killNotesOnCycle = 1;
  d.chaseEvents = 0;
  // The filters count from 0, so these two are channels 4 and 16.
  d.channelFilters[3] = 1;
  d.channelFilters[15] = 1;
  // The first two entries must be equal for the round trip: gathering writes the one notes filter
  // into both, so a record with 1 and 0 here could not come back as it was.
  d.messageFilters = {1, 1, 0, 1, 0, 1, 0, 0};
  d.songDataToMixer = 0;
  d.midiInputToMixer = 1;
  d.recordMixerMovements = 0;
  d.metronomeSpeaker = 1;
  d.metronomeMidi = 0;
  d.metronomeRecordOnly = 0;
  d.metronomeChannel = 4;
  d.metronomeBarVelocity = 120;
  d.metronomeBeatVelocity = 40;
  d.countInBars = 3;
  // An index into kPeriodTable, not a time in milliseconds.
  d.timerChoice = 2;
  d.timerPeriod = 4;
  // Names, letters and order are those a gather gives for ThreeOutputsTwoInputs() with ports 1 and
  // 2 enabled. With other letters the ports might still be found, but the gathered record would
  // differ from this one.
  d.outputPorts = {Name("B: Synth B"), Name("C: Drums")};
  d.inputPorts = {Name("B: Pads")};
  d.metronomePort = Name("C: Drums");
  d.mixerPort = Name("B: Synth B");
  d.syncOutputPort = Name("C: Drums");
  d.syncInputPort = Name("B: Pads");
  return d;
}

// The port tables as enumerated: "A: " + each name, in order.
void NamePorts(std::array<Port, kPorts>& table, const std::vector<const char*>& devices) {
  // Port 0 gets "A: ", port 1 "B: " and so on. Entries past the end of the list are not touched
  // and keep the name they had.
  for (size_t k = 0; k < devices.size(); ++k)
    std::snprintf(table[k].name.data(), table[k].name.size(), "%c: %s", char('A' + k), devices[k]);
}

// Turns port numbers into the flags a match returns: {0, 2} sets flags 0 and 2 and leaves the
// others false. The numbers are not checked, so each must be below kPortCount.
std::array<bool, kPortCount> Enabled(const std::vector<int>& ports) {
  std::array<bool, kPortCount> flags{};
  for (int port : ports) flags[size_t(port)] = true;
  return flags;
}

// Outputs are looked up by device name without the letter, inputs by their whole name. Each stored
// entry can claim one port and each port goes to one entry, which is what keeps devices of the
// same name apart. Every case states the devices present, the stored names and the full result, so
// a new rule can be added as one more row.
TEST(DefinitionPortMatching, StoredNamesFindTheirPortsAsTheyAreNow) {
  constexpr int kOut = msg::kOutputDeviceUnavailable;
  constexpr int kIn = msg::kInputDeviceUnavailable;
  struct Devices {
    std::vector<const char*> outputs, inputs;
  };
  struct Stored {
    std::vector<const char*> outputs, inputs;
    std::array<const char*, 4> roles;  // metronome, mixer, sync output, sync input
  };
  struct Expected {
    std::vector<int> outputs, inputs;  // the ports enabled
    // Port numbers in the order of Stored::roles. A role whose stored name is empty or leads to no
    // enabled port gets the first enabled port of its direction, or 0 when none is enabled.
    std::array<int16_t, 4> roles;
    // In the order they are raised, outputs before inputs. Only the stored port lists raise
    // messages; a role that falls back does so silently.
    std::vector<int> messages;
  };
  struct Case {
    const char* what;
    Devices now;
    Stored stored;
    Expected expected;
  };
  // The row with a mapper in front of two twins shows what a role follows. The outputs are now "A:
  // Mapper", "B: Twin", "C: Twin"; the stored "A: Twin" takes port 1 and the stored "B: Twin" port
  // 2. The mixer role saved as "B: Twin" is expected on port 2, although port 1 now bears exactly
  // that name, because it goes with the stored output of the same name and not with the letter.
  const std::vector<Case> cases{
      {"present: each stored port is enabled, the roles on theirs",
       {{"Synth", "Drums", "Sampler"}, {"Keys", "Pads"}},
       {{"A: Synth", "C: Sampler"},
        {"B: Pads"},
        {"C: Sampler", "A: Synth", "C: Sampler", "B: Pads"}},
       {{0, 2}, {1}, {2, 0, 2, 1}, {}}},
      {"renamed: a mapper in front moves the outputs a letter on, found by device",
       {{"Mapper", "Synth", "Drums", "Sampler"}, {"Keys", "Pads"}},
       {{"A: Synth", "C: Sampler"}, {"A: Keys"}, {"C: Sampler", "A: Synth", "", "A: Keys"}},
       {{1, 3}, {0}, {3, 1, 1, 0}, {}}},
      {"renamed: an input under another letter is missing, its whole name counts",
       {{"Synth"}, {"Keys", "Pads"}},
       {{"A: Synth"}, {"A: Keys", "A: Pads"}, {"", "", "", "B: Pads"}},
       {{0}, {0}, {0, 0, 0, 0}, {kIn}}},
      {"missing: one message per stored name without a port",
       {{"Synth"}, {"Keys"}},
       {{"A: Gone", "B: Synth", "C: Also Gone"}, {"A: Nope"}, {"D: Absent", "Z: Gone", "", ""}},
       {{0}, {}, {0, 0, 0, 0}, {kOut, kOut, kIn}}},
      {"missing: nothing matches, nothing is enabled",
       {{"Synth"}, {"Keys"}},
       {{"A: Elsewhere"}, {"A: Elsewhere"}, {"A: Synth", "", "", "A: Keys"}},
       {{}, {}, {0, 0, 0, 0}, {kOut, kIn}}},
      {"duplicates: devices of one name each take a stored entry of their own",
       {{"USB MIDI", "USB MIDI"}, {}},
       {{"A: USB MIDI", "B: USB MIDI", "C: USB MIDI"}, {}, {"B: USB MIDI", "", "", ""}},
       {{0, 1}, {}, {1, 0, 0, 0}, {kOut}}},
      {"duplicates: a role stays on the twin it was saved on",
       {{"Twin", "Twin", "Other"}, {}},
       {{"A: Twin", "B: Twin"}, {}, {"B: Twin", "A: Twin", "C: Twin", ""}},
       {{0, 1}, {}, {1, 0, 0, 0}, {}}},
      {"duplicates: a twin that moved a letter on is found by its device",
       {{"Mapper", "Twin", "Twin"}, {}},
       {{"A: Twin", "B: Twin"}, {}, {"A: Twin", "B: Twin", "", ""}},
       {{1, 2}, {}, {1, 2, 1, 0}, {}}},
      {"duplicates: one stored entry enables the first of the twins",
       {{"Twin", "Twin"}, {}},
       {{"B: Twin"}, {}, {"", "", "", ""}},
       {{0}, {}, {0, 0, 0, 0}, {}}},
      {"roles: a stored port that is not enabled falls back to the first enabled",
       {{"Synth", "Drums", "Sampler"}, {"Keys", "Pads"}},
       {{"C: Sampler", "B: Drums"}, {"B: Pads"}, {"A: Synth", "C: Sampler", "", "A: Keys"}},
       {{1, 2}, {1}, {1, 2, 1, 1}, {}}},
      {"a stored list ends at its first empty entry",
       {{"Synth", "Drums"}, {"Keys"}},
       {{"A: Synth", "", "B: Drums"}, {"", "A: Keys"}, {"", "", "", ""}},
       {{0}, {}, {0, 0, 0, 0}, {}}},
      {"nothing stored: nothing enabled, nothing reported",
       {{"Synth"}, {"Keys"}},
       {{}, {}, {"", "", "", ""}},
       {{}, {}, {0, 0, 0, 0}, {}}},
  };
  for (const Case& c : cases) {
    PortTables ports;
    NamePorts(ports.outputs, c.now.outputs);
    NamePorts(ports.inputs, c.now.inputs);
    Definitions d;
    for (size_t k = 0; k < c.stored.outputs.size(); ++k)
      d.outputPorts[k] = Name(c.stored.outputs[k]);
    for (size_t k = 0; k < c.stored.inputs.size(); ++k) d.inputPorts[k] = Name(c.stored.inputs[k]);
    d.metronomePort = Name(c.stored.roles[0]);
    d.mixerPort = Name(c.stored.roles[1]);
    d.syncOutputPort = Name(c.stored.roles[2]);
    d.syncInputPort = Name(c.stored.roles[3]);
    // Made anew for each case and just before the match, so the ids it holds are those of this
    // match alone.
    test::MessageRecorder messages;
    const DefinitionPortMatch match = MatchDefinitionPorts(d, ports);
    EXPECT_EQ(match.outputEnabled, Enabled(c.expected.outputs)) << c.what;
    EXPECT_EQ(match.inputEnabled, Enabled(c.expected.inputs)) << c.what;
    EXPECT_EQ(match.AnyOutput(), !c.expected.outputs.empty()) << c.what;
    EXPECT_EQ(match.AnyInput(), !c.expected.inputs.empty()) << c.what;
    // Same order as the four roles stored above, so that one comparison covers them all.
    const std::array<int16_t, 4> roles{match.metronomePort, match.mixerPort, match.syncOutputPort,
                                       match.syncInputPort};
    EXPECT_EQ(roles, c.expected.roles) << c.what;
    EXPECT_EQ(messages.Ids(), c.expected.messages) << c.what;
    for (const MessageReport& report : messages.reports)
      EXPECT_EQ(report.icon, MessageIcon::Warning) << c.what;
  }
}

// A record that did not come through the reader may hold a name that fills
// its whole field: it is read within the field and matches no port.
TEST(DefinitionPortMatching, ANameWithoutItsZeroIsReadWithinItsField) {
  PortTables ports;
  NamePorts(ports.outputs, {"Synth"});
  Definitions d;
  // Overwrites the closing zero too, so reading this as an ordinary C string would run on into the
  // memory behind the field.
  std::memset(d.outputPorts[0].data(), 'x', d.outputPorts[0].size());
  std::memset(d.metronomePort.data(), 'x', d.metronomePort.size());
  test::MessageRecorder messages;
  const DefinitionPortMatch match = MatchDefinitionPorts(d, ports);
  EXPECT_FALSE(match.AnyOutput());
  EXPECT_EQ(match.metronomePort, 0);
  // One message, for the output entry. The metronome's name matches nothing either, but a role
  // falls back without a report.
  EXPECT_EQ(messages.Ids(), std::vector<int>{msg::kOutputDeviceUnavailable});
}

TEST(EngineDefinitions, StoredNamesReopenThePortsAndRepaintTheTrackList) {
  test::EngineRig rig;  // outputs "A: Synth A", "B: Synth B"; input "A: Keys"
  Engine& e = *rig.engine;
  int repaints = 0;
  e.ui.repaintTrackList = [&] { ++repaints; };
  Definitions d;
  // "A: Synth B" is found by its device on port 1 in spite of the letter; the other two names have
  // no device, which makes two output messages.
  d.outputPorts = {Name("A: Synth B"), Name("B: Gone"), Name("C: Also Gone")};
  d.inputPorts = {Name("A: Nope")};
  test::MessageRecorder messages;
  ApplyStoredPortNames(e, d);
  EXPECT_EQ(messages.Ids(),
            (std::vector<int>{msg::kOutputDeviceUnavailable, msg::kOutputDeviceUnavailable,
                              msg::kInputDeviceUnavailable}));
  EXPECT_FALSE(e.ports.outputs[0].enabled);
  EXPECT_TRUE(e.ports.outputs[1].enabled);
  EXPECT_TRUE(rig.backend->OutputOpen(1));
  EXPECT_FALSE(rig.backend->OutputOpen(0));
  // Port 0 is closed now, so the default output and the metronome, for which no name is stored,
  // must both move to the first enabled port.
  EXPECT_EQ(e.ports.defaultOutput, 1);
  EXPECT_EQ(e.ports.metronome.port, 1);
  // The handle has to be taken again after the ports are reopened; one kept from before would
  // belong to a port that is no longer in use.
  EXPECT_EQ(e.ports.metronome.handle, PortHandle(e.ports, 1));
  // No stored input name matched: the inputs stay as they were rather than all closing.
  EXPECT_TRUE(e.ports.inputs[0].enabled);
  EXPECT_FALSE(e.ports.suspended.load());
  // One repaint for the whole record, not one for each port that changed.
  EXPECT_EQ(repaints, 1);
}

// The first engine shows that a record survives being applied and gathered, the second that a
// gathered record works as well as one built by hand. No message may appear, since each stored
// name has its device in the default configuration.
TEST(EngineDefinitions, GatherAfterApplyGivesTheRecordBackOnAFreshEngine) {
  EngineSet first;
  test::MessageRecorder messages;
  first.Apply(Changed());
  Definitions stored = first.Gather();
  EXPECT_EQ(stored, Changed());

  EngineSet second;
  second.Apply(stored);
  EXPECT_EQ(second.Gather(), stored);
  EXPECT_TRUE(messages.Ids().empty());
}

// The round trip alone would also pass if applying and gathering mixed up the same two fields.
// This test therefore looks at the engine objects themselves.
TEST(EngineDefinitions, EachSettingLandsInItsEngineObject) {
  EngineSet set;
  test::MessageRecorder messages;
  set.Apply(Changed());
  const Engine& e = set.e;
  struct Case {
    const char* what;
    bool holds;
  };
  const MetronomeSettings& m = set.metronome.settings;
  // The conditions are worked out here, once, so the record must already have been applied when
  // the table is built.
  const std::vector<Case> cases{
      {"receive source", set.transport.sync.source == SyncSource::TimeCode},
      {"relocate delay", set.transport.sync.relocateDelayMs == 350},
      {"send time code", e.options.timeCodeOutput},
      {"send clock", e.options.clockOutput},
      {"thru channel", !set.settings.thruChannelMessages},
      {"thru real time", set.settings.thruRealTimeMessages},
      {"reset controllers (engine)", !e.options.resetControllersOnStop},
      {"kill notes (engine)", e.options.killNotesOnCycle},
      {"chase (engine)", !e.options.chaseEvents},
      {"channel filter 4", set.settings.channelFilters[3] && !set.settings.channelFilters[2]},
      {"channel filter 16", set.settings.channelFilters[15]},
      {"notes filter", set.settings.messageFilters[kFilterNotes]},
      {"aftertouch filter", !set.settings.messageFilters[kFilterAftertouch]},
      {"controllers filter", set.settings.messageFilters[kFilterControllers]},
      {"pitch bend filter", !set.settings.messageFilters[kFilterPitchBend]},
      {"sysex filter", !set.settings.messageFilters[kFilterSysex]},
      {"song data to mixer", !e.mixer.songDataToMixer},
      {"midi input to mixer", e.mixer.midiInputToMixer},
      {"record mixer movements", !e.mixer.recordMixerMoves},
      {"metronome speaker", m.speaker},
      {"metronome midi", !m.midi},
      {"metronome record only", !m.recordOnly},
      {"metronome channel", m.channel == 4},
      {"bar velocity", m.barVelocity == 120},
      {"beat velocity", m.beatVelocity == 40},
      {"count-in", m.countInBars == 3},
      {"timer period", e.timing.periodMs == kPeriodTable[2]},
      {"outputs",
       !e.ports.outputs[0].enabled && e.ports.outputs[1].enabled && e.ports.outputs[2].enabled},
      {"inputs", !e.ports.inputs[0].enabled && e.ports.inputs[1].enabled},
      {"metronome port", e.ports.metronome.port == 2 && e.ports.metronome.handle != 0},
      {"mixer port", e.ports.mixerOutput.port == 1},
      {"sync output port", e.ports.syncOutput.port == 2},
      {"sync input port", e.ports.syncInput.port == 1},
  };
  for (const Case& c : cases) EXPECT_TRUE(c.holds) << c.what;
}

TEST(EngineDefinitions, MixerControlsReachTheFeed) {
  EngineSet set;
  Definitions d;
  // 0xB0 is the MIDI control change status with its channel bits clear, and 12 is the controller
  // number.
  d.mixerControls[4] = {0, 127, 0, {}, 0xB0, 12};
  d.mixerControls[5].status = kMixerStatusNone;
  set.Apply(d);
  EXPECT_EQ(set.e.mixer.controls[4].statusType, 0xB0);
  EXPECT_EQ(set.e.mixer.controls[4].data1, 12);
  // The record and the mixer feed mark a control without a message by different constants, so
  // applying has to translate one into the other.
  EXPECT_EQ(set.e.mixer.controls[5].statusType, kNoStatus);
  EXPECT_EQ(set.e.mixer.controls[0].data1, 7);
}

TEST(EngineDefinitions, ValuesBeyondTheDialogsLimitsAreClamped) {
  struct Case {
    const char* what;
    std::function<void(Definitions&)> set;
    // A function rather than a plain bool, because each case gets its own engine in the loop below
    // and the condition can be worked out only after the record is applied.
    std::function<bool(const EngineSet&)> holds;
  };
  // Channels count from 0, so 40 ends at 15. A velocity stops at 1 and not at 0, because a MIDI
  // note-on with velocity 0 means note-off. The timer choice is an index: 20 gives the last entry
  // of kPeriodTable and -3 the first, where an unclamped value would read outside the table.
  const std::vector<Case> cases{
      {"channel above 16", [](Definitions& d) { d.metronomeChannel = 40; },
       [](const EngineSet& s) { return s.metronome.settings.channel == 15; }},
      {"negative channel", [](Definitions& d) { d.metronomeChannel = -7; },
       [](const EngineSet& s) { return s.metronome.settings.channel == 0; }},
      {"velocity 0", [](Definitions& d) { d.metronomeBarVelocity = 0; },
       [](const EngineSet& s) { return s.metronome.settings.barVelocity == 1; }},
      {"velocity 300", [](Definitions& d) { d.metronomeBeatVelocity = 300; },
       [](const EngineSet& s) { return s.metronome.settings.beatVelocity == 127; }},
      {"count-in 9", [](Definitions& d) { d.countInBars = 9; },
       [](const EngineSet& s) { return s.metronome.settings.countInBars == kMaxCountInBars; }},
      {"relocate delay 9000", [](Definitions& d) { d.relocateDelay = 9000; },
       [](const EngineSet& s) { return s.transport.sync.relocateDelayMs == kMaxRelocateDelayMs; }},
      {"negative relocate delay", [](Definitions& d) { d.relocateDelay = -5; },
       [](const EngineSet& s) { return s.transport.sync.relocateDelayMs == 0; }},
      {"timer choice 20", [](Definitions& d) { d.timerChoice = 20; },
       [](const EngineSet& s) { return s.e.timing.periodMs == kPeriodTable.back(); }},
      {"negative timer choice", [](Definitions& d) { d.timerChoice = -3; },
       [](const EngineSet& s) { return s.e.timing.periodMs == kPeriodTable.front(); }},
  };
  for (const Case& c : cases) {
    EngineSet set;
    Definitions d;
    c.set(d);
    set.Apply(d);
    EXPECT_TRUE(c.holds(set)) << c.what;
  }
}

TEST(EngineDefinitions, TheSongsTimebaseIsNotTheEnginesToChange) {
  EngineSet set;
  test::MessageRecorder messages;
  Definitions d;
  // The record carries a timebase, but applying it to the engine must leave the song's own value
  // alone.
  d.timebase = 480;
  const int16_t before = set.rig.song->settings.timebase;
  set.Apply(d);
  EXPECT_EQ(set.rig.song->settings.timebase, before);
  EXPECT_TRUE(messages.Ids().empty());  // no rescale question
}

TEST(EngineDefinitions, GatherStoresTheNoteOffCopyOfTheNotesFilter) {
  EngineSet set;
  // One switch in the settings fills two entries of the record, 0 and 1.
  set.settings.messageFilters[kFilterNotes] = true;
  Definitions d = set.Gather();
  EXPECT_EQ(d.messageFilters[0], 1);
  EXPECT_EQ(d.messageFilters[1], 1);
}

TEST(EngineDefinitions, GatherPacksTheEnabledPortsToTheFront) {
  EngineSet set;
  std::array<bool, kPorts> outputs{true, false, true}, inputs{false, true};
  // Enables outputs 0 and 2 and input 1. They are gathered into entries 0 and 1 and into entry 0,
  // each name with the letter of its real port, so an entry's place is not its port number.
  ASSERT_TRUE(ApplyDeviceSelection(set.e, outputs, inputs));
  Definitions d = set.Gather();
  EXPECT_EQ(std::string(d.outputPorts[0].data()), "A: Synth A");
  EXPECT_EQ(std::string(d.outputPorts[1].data()), "C: Drums");
  // An empty name ends the list when it is matched again, so a gap left for the disabled port
  // would lose the entries behind it.
  EXPECT_EQ(d.outputPorts[2][0], 0);
  EXPECT_EQ(std::string(d.inputPorts[0].data()), "B: Pads");
  EXPECT_EQ(d.inputPorts[1][0], 0);
}

TEST(EngineDefinitions, OutputsMatchByDeviceAndInputsByWholeName) {
  EngineSet set;
  test::MessageRecorder messages;
  Definitions d;
  d.outputPorts = {Name("A: Drums"), Name("B: Gone")};  // Drums is port C now
  d.inputPorts = {Name("A: Pads"), Name("A: Keys")};    // Pads is B: the letter counts
  d.metronomePort = Name("D: Absent");
  set.Apply(d);
  // "Gone" gives the output message and "A: Pads" the input message, although Pads is present
  // under B. The absent metronome port adds none.
  EXPECT_EQ(messages.Ids(),
            (std::vector<int>{msg::kOutputDeviceUnavailable, msg::kInputDeviceUnavailable}));
  EXPECT_FALSE(set.e.ports.outputs[0].enabled);
  EXPECT_FALSE(set.e.ports.outputs[1].enabled);
  EXPECT_TRUE(set.e.ports.outputs[2].enabled);
  EXPECT_TRUE(set.e.ports.inputs[0].enabled);
  EXPECT_FALSE(set.e.ports.inputs[1].enabled);
  // An absent metronome port falls back to the first enabled output port.
  EXPECT_EQ(set.e.ports.metronome.port, 2);
}

TEST(EngineDefinitions, NoMatchingPortKeepsThePortsOpen) {
  EngineSet set;
  test::MessageRecorder messages;
  Definitions d;
  d.outputPorts = {Name("A: Elsewhere")};
  d.inputPorts = {Name("A: Elsewhere")};
  set.Apply(d);
  EXPECT_EQ(messages.Ids(),
            (std::vector<int>{msg::kOutputDeviceUnavailable, msg::kInputDeviceUnavailable}));
  // When no stored name fits, the ports in use stay open. Otherwise a record from a machine with
  // other devices would close them all.
  for (int k = 0; k < 3; ++k) EXPECT_TRUE(set.e.ports.outputs[size_t(k)].enabled) << k;
  EXPECT_TRUE(set.rig.backend->OutputOpen(0));
  EXPECT_NE(PortHandle(set.e.ports, 0), 0);
  EXPECT_TRUE(set.e.ports.inputs[0].enabled);
}

TEST(EngineDefinitions, TwoDevicesOfOneNameEachNeedAStoredEntry) {
  host::VirtualMidiConfig config;
  config.outputs = {{"Twin"}, {"Twin"}};
  config.inputs = {{"Keys"}};
  EngineSet set(config);
  Definitions d;
  // The letter does not choose among twins: the single entry takes the first device of that name,
  // port 0, and nothing is left for port 1.
  d.outputPorts = {Name("B: Twin")};
  set.Apply(d);
  EXPECT_TRUE(set.e.ports.outputs[0].enabled);
  EXPECT_FALSE(set.e.ports.outputs[1].enabled);
}

// Saved and loaded again on the same machine, the roles stay on the device
// they were on, also when two devices share a name.
TEST(EngineDefinitions, RolesOnTheSecondOfTwoDevicesOfOneNameSurviveASaveAndALoad) {
  host::VirtualMidiConfig config;
  config.outputs = {{"Twin"}, {"Twin"}};
  config.inputs = {{"Keys"}};
  EngineSet saved(config);
  // Gathering turns port 1 into "B: Twin". On loading, the second stored output takes port 1 again
  // and both roles go with it; looked up by device name alone they would land on port 0.
  saved.e.ports.metronome.port = 1;
  saved.e.ports.syncOutput.port = 1;
  const Definitions d = saved.Gather();
  EngineSet loaded(config);
  test::MessageRecorder messages;
  loaded.Apply(d);
  EXPECT_TRUE(messages.Ids().empty());
  EXPECT_EQ(loaded.e.ports.metronome.port, 1);
  EXPECT_EQ(loaded.e.ports.metronome.handle, PortHandle(loaded.e.ports, 1));
  EXPECT_EQ(loaded.e.ports.syncOutput.port, 1);
  // The mixer role was not moved before saving, so it shows that the two twins are not simply
  // swapped.
  EXPECT_EQ(loaded.e.ports.mixerOutput.port, 0);
}

}  // namespace
}  // namespace tessera::engine

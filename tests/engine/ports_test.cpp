/*
 * Tests how MIDI devices become lettered ports, how ports are opened and reopened, and how output
 * is held back meanwhile. Virtual devices can be set to fail with a chosen error. When a port does
 * not open, the tracks and the metronome, sync and mixer roles that used it must move to the
 * default port, with their handles. The dialog tests reopen ports in a stopped and in a playing
 * engine and check that notes end, playback goes on and suspension is lifted.
 */
#include "engine/ports.h"

#include <gtest/gtest.h>

#include <functional>

#include "engine/host/midi.h"
#include "engine/instrument_settings.h"
#include "engine/note_offs.h"
#include "engine/scheduler.h"
#include "engine_fixture.h"
#include "model/message_ids.h"
#include "support/test_support.h"

namespace tessera::engine {
namespace {

using host::PackShort;
using host::VirtualMidiConfig;

// Unless a test says otherwise there is one input, Keys, because a device selection needs an input
// as well as an output.
VirtualMidiConfig Config(std::vector<host::VirtualOutputDevice> outs,
                         std::vector<host::VirtualInputDevice> ins = {{"Keys"}}) {
  VirtualMidiConfig c;
  c.outputs = std::move(outs);
  c.inputs = std::move(ins);
  return c;
}

// The table has a fixed number of slots, and an empty name marks one without a device.
std::vector<std::string> OutputNames(const PortTables& ports) {
  std::vector<std::string> names;
  for (const Port& p : ports.outputs)
    if (p.name[0]) names.push_back(PortName(p));
  return names;
}

// Turns a list of selected lines into one flag for each port; an index must be below kPorts.
std::array<bool, kPorts> Lines(std::initializer_list<int> selected) {
  std::array<bool, kPorts> lines{};
  for (int k : selected) lines[size_t(k)] = true;
  return lines;
}

// Two devices fill ports A and B, and the next slot holds kNoDevice. PortName includes the letter,
// while PortDeviceName gives the bare device name.
TEST(PortNaming, WithoutAMapperPortAIsTheFirstDevice) {
  test::EngineRig rig;
  const PortTables& ports = rig.engine->ports;
  EXPECT_FALSE(ports.mapperPresent);
  EXPECT_EQ(OutputNames(ports), (std::vector<std::string>{"A: Synth A", "B: Synth B"}));
  EXPECT_EQ(ports.outputs[1].device, 1);
  EXPECT_EQ(ports.outputs[2].device, kNoDevice);
  EXPECT_EQ(PortName(ports.inputs[0]), "A: Keys");
  EXPECT_EQ(PortDeviceName(ports.outputs[1]), "Synth B");
}

TEST(PortNaming, WithAMapperPortAIsTheMapperAndDevicesFollowFromB) {
  // The false leaves the ports unstarted, because the mapper's backend must be added before
  // StartPorts builds the tables.
  test::EngineRig rig(Config({{"Outboard"}}), false);
  VirtualMidiConfig synth = Config({{"Soft Synth"}}, {});
  synth.isMapper = true;
  rig.midi.AddBackend(host::MakeVirtualBackend(synth, &rig.clock));
  StartPorts(rig.engine->ports, *rig.song);
  const PortTables& ports = rig.engine->ports;
  EXPECT_TRUE(ports.mapperPresent);
  EXPECT_EQ(OutputNames(ports), (std::vector<std::string>{"A: Soft Synth", "B: Outboard"}));
  EXPECT_EQ(ports.outputs[0].device, kMapperDevice);
  EXPECT_NE(ports.outputs[0].handle, 0);
  // The mapper takes slot 0, so port and device numbers differ by one: port B is device 0.
  EXPECT_EQ(ports.outputs[1].device, 0);
  EXPECT_EQ(ports.lastOutputPort, 1);
}

// Of 20 devices the first 16 get ports. The name of 40 letters is cut so that the whole port name
// has 31 characters: the prefix of three and 28 letters.
TEST(PortNaming, AtMostSixteenPortsAndNamesCutToFit) {
  std::vector<host::VirtualOutputDevice> outs;
  std::vector<host::VirtualInputDevice> ins;
  for (int i = 0; i < 20; ++i) {
    outs.push_back({"Out " + std::to_string(i)});
    ins.push_back({"In " + std::to_string(i)});
  }
  outs[0].name = std::string(40, 'x');
  test::EngineRig rig(Config(outs, ins));
  const PortTables& ports = rig.engine->ports;
  EXPECT_EQ(OutputNames(ports).size(), 16u);
  EXPECT_EQ(PortName(ports.outputs[15]), "P: Out 15");
  EXPECT_EQ(PortName(ports.outputs[0]).size(), 31u);
  EXPECT_EQ(PortName(ports.inputs[15]), "P: In 15");
  EXPECT_EQ(rig.midi.OpenOutputCount(), 16);

  VirtualMidiConfig synth = Config({{"Mapper"}}, {});
  synth.isMapper = true;
  test::EngineRig withMapper(Config(outs, ins), false);
  withMapper.midi.AddBackend(host::MakeVirtualBackend(synth, &withMapper.clock));
  StartPorts(withMapper.engine->ports, *withMapper.song);
  auto names = OutputNames(withMapper.engine->ports);
  // The mapper uses one of the sixteen ports, so the last one, P, is device 14 instead of 15.
  ASSERT_EQ(names.size(), 16u);
  EXPECT_EQ(names[0], "A: Mapper");
  EXPECT_EQ(names[15], "P: Out 14");
}

// Of three outputs only the first opens, and of two inputs only the first. Three tracks point at
// the busy port, the dead port and a port without a device, so each way of losing a port is
// covered. The rig starts without opening ports, which lets a test watch the first opening.
class PortOpening : public ::testing::Test {
 protected:
  PortOpening()
      : rig(Config({{"Good"}, {"Busy", host::kMidiInUse}, {"Dead", host::kMidiNotReady}},
                   {{"Keys"}, {"Broken", host::kMidiBadDevice}}),
            false) {
    song.tracks[0].port = 1;
    song.tracks[1].port = 2;
    song.tracks[2].port = 9;  // names no port at all
    SetRecordTrackTo(0);
  }
  // The selection keeps its own copy of the record track's port, so both are set together.
  void SetRecordTrackTo(int16_t t) {
    song.selection.recordTrack = t;
    song.selection.recordPort = song.tracks[size_t(t)].port;
  }
  test::EngineRig rig;
  Song& song = *rig.song;
  Engine& e = *rig.engine;
  PortTables& ports = e.ports;
};

// The failures of the first opening go unreported, yet their effects are the same as later: the
// three tracks, the record port and the roles all land on port 0. Clearing firstOpen ends the
// silent phase.
TEST_F(PortOpening, TheFirstOpeningIsSilentAndMovesTracksToTheDefaultPort) {
  test::MessageRecorder messages;
  StartPorts(ports, song);
  EXPECT_TRUE(messages.reports.empty());
  EXPECT_TRUE(ports.outputs[0].enabled);
  EXPECT_FALSE(ports.outputs[1].enabled);
  EXPECT_FALSE(ports.outputs[2].enabled);
  EXPECT_FALSE(ports.outputs[3].enabled);  // no device
  EXPECT_EQ(ports.defaultOutput, 0);
  for (int t : {0, 1, 2}) EXPECT_EQ(song.tracks[size_t(t)].port, 0) << t;
  EXPECT_EQ(song.selection.recordPort, 0);
  EXPECT_EQ(ports.metronome.port, 0);
  EXPECT_EQ(ports.metronome.handle, ports.outputs[0].handle);
  EXPECT_EQ(ports.syncOutput.handle, ports.outputs[0].handle);
  EXPECT_EQ(ports.mixerOutput.handle, ports.outputs[0].handle);
  EXPECT_TRUE(rig.backend->InputStarted(0));
  EXPECT_FALSE(ports.inputs[1].enabled);
  EXPECT_EQ(ports.syncInput.handle, ports.inputs[0].handle);
  EXPECT_FALSE(ports.firstOpen);
}

TEST_F(PortOpening, LaterOpeningsReportEachFailure) {
  // Uses up the silent first opening before the recorder exists, so that only the second one is
  // recorded.
  StartPorts(ports, song);
  test::MessageRecorder messages;
  ASSERT_TRUE(ApplyDeviceSelection(e, Lines({0, 1, 2}), Lines({0, 1})));
  // Outputs are reported before inputs. A device in use has its own message under the program's
  // title, while the other errors carry the device name as caption.
  ASSERT_EQ(messages.reports.size(), 3u);
  const MessageReport& inUse = messages.reports[0];
  EXPECT_EQ(inUse.id, msg::kDeviceInUse);
  EXPECT_EQ(inUse.caption, kAppTitle);
  EXPECT_EQ(inUse.text,
            "An attempt to open the Busy has failed because it is already in use, possibly by the "
            "MIDI Mapper");
  EXPECT_EQ(messages.reports[1].id, msg::kMidiErrorNotReady);
  EXPECT_EQ(messages.reports[1].caption, "Dead");
  EXPECT_EQ(messages.reports[1].icon, MessageIcon::Warning);
  EXPECT_EQ(messages.reports[2].id, msg::kMidiErrorBadDevice);
  EXPECT_EQ(messages.reports[2].caption, "Broken");
}

// Metronome port 5 has no device, mixer port 1 is not selected and sync input 3 does not exist.
// All three must return to port 0.
TEST_F(PortOpening, RolesOnAPortThatNoLongerOpensFallBackToTheDefault) {
  StartPorts(ports, song);
  ports.metronome.port = 5;
  ports.mixerOutput.port = 1;
  ports.syncInput.port = 3;
  test::MessageRecorder messages;
  ApplyDeviceSelection(e, Lines({0}), Lines({0}));
  EXPECT_EQ(ports.metronome.port, 0);
  EXPECT_EQ(ports.mixerOutput.port, 0);
  EXPECT_EQ(ports.metronome.handle, ports.outputs[0].handle);
  // Two zero handles would also compare equal, so this makes sure that the shared handle is a real
  // one.
  EXPECT_NE(ports.metronome.handle, 0);
  EXPECT_EQ(ports.syncInput.port, 0);
  EXPECT_EQ(ports.syncInput.handle, ports.inputs[0].handle);
}

// Tracks still get the valid number 0, although that port is closed. The only report is the one
// for having no output ports; the two device failures add none.
TEST(PortFailures, WhenNoOutputOpensEverythingPointsAtPortZero) {
  test::MessageRecorder messages;
  test::EngineRig rig(Config({{"X", host::kMidiInUse}, {"Y", host::kMidiNotReady}}));
  EXPECT_EQ(rig.engine->ports.defaultOutput, 0);
  EXPECT_EQ(rig.engine->ports.lastOutputPort, -1);
  for (const TrackRecord& t : rig.song->tracks) ASSERT_EQ(t.port, 0);
  std::array<int16_t, kPorts> choice{};
  EXPECT_EQ(EnabledOutputPorts(rig.engine->ports, choice), 0);
  EXPECT_EQ(messages.Ids(), std::vector<int>{msg::kNoOutputPorts});
  SendToPort(rig.engine->ports, 0, PackShort(0x90, 60, 1));  // lost without report
  EXPECT_EQ(rig.backend->CaptureCount(), 0u);
}

// Port numbers are packed to the front, so the closed port 1 leaves no gap: 0, 2, then -1. The
// array starts zeroed, which means the -1 is written by the call.
TEST(PortChoice, OffersTheEnabledOutputsInOrder) {
  test::EngineRig rig(Config({{"One"}, {"Two", host::kMidiInUse}, {"Three"}}));
  std::array<int16_t, kPorts> choice{};
  ASSERT_EQ(EnabledOutputPorts(rig.engine->ports, choice), 2);
  EXPECT_EQ(choice[0], 0);
  EXPECT_EQ(choice[1], 2);
  EXPECT_EQ(choice[2], -1);
}

class DevicesDialog : public ::testing::Test {
 protected:
  // The engine tells the track window through these hooks, and counting the calls shows both that
  // it was told and how often.
  void SetUp() override {
    e.ui.repaintTrackList = [this] { ++repaints; };
    e.ui.trackColumnsChanged = [this] { ++columnChanges; };
  }
  test::EngineRig rig;
  Engine& e = *rig.engine;
  Song& song = *rig.song;
  int repaints = 0;
  int columnChanges = 0;
};

TEST_F(DevicesDialog, WithoutAnOutputOrAnInputNothingCloses) {
  test::MessageRecorder messages;
  EXPECT_FALSE(ApplyDeviceSelection(e, Lines({}), Lines({0})));
  EXPECT_FALSE(ApplyDeviceSelection(e, Lines({0, 1}), Lines({})));
  EXPECT_FALSE(ApplyDeviceSelection(e, Lines({5}), Lines({0})));  // a line with no port
  EXPECT_EQ(messages.Ids(), (std::vector<int>(3, msg::kOpenInputAndOutput)));
  EXPECT_EQ(messages.reports[0].icon, MessageIcon::Error);
  EXPECT_TRUE(rig.backend->OutputOpen(0));
  EXPECT_TRUE(rig.backend->OutputOpen(1));
  EXPECT_EQ(repaints, 0);
}

// Leaving out port 1 closes it, and track 3, which used it, moves to port 0. The track window is
// told once of each change.
TEST_F(DevicesDialog, OkReopensWithTheSelectionsAndTellsTheTrackWindow) {
  song.tracks[3].port = 1;
  ASSERT_TRUE(ApplyDeviceSelection(e, Lines({0}), Lines({0})));
  EXPECT_TRUE(rig.backend->OutputOpen(0));
  EXPECT_FALSE(rig.backend->OutputOpen(1));
  EXPECT_FALSE(e.ports.outputs[1].enabled);
  EXPECT_EQ(song.tracks[3].port, 0);
  EXPECT_EQ(repaints, 1);
  EXPECT_EQ(columnChanges, 1);
  EXPECT_FALSE(e.ports.suspended.load());
}

// Reopening while notes sound: they end on the old handles first, playback
// goes on through the new ones, and the suspension is lifted.
TEST_F(DevicesDialog, ReopeningWhilePlayingEndsSoundingNotesAndPlaysOn) {
  song.tracks[0].channel = 1;
  song.tracks[0].port = 1;
  test::AddPattern(song, 0, 0, 20000,
                   test::Cat({test::NoteEvent(0, 0x90, 60, 100, 10000),
                              test::NoteEvent(1000, 0x90, 62, 100, 10)}));
  ASSERT_TRUE(StartPlaying(e, 0));
  // At 384 ticks a second, 100 ms is about 38 ticks: the note at 0 sounds and the one at 1000 is
  // still to come.
  rig.clock.RunFor(100);
  ASSERT_EQ(rig.NoteOns().size(), 1u);
  ASSERT_TRUE(ApplyDeviceSelection(e, Lines({0, 1}), Lines({0})));
  auto offs = rig.NoteOffs();
  // The note lasts 10000 ticks, about 26 seconds, so an end this early can only come from the
  // reopening. It is sent as a note-on with velocity 0, on the device that was playing it.
  ASSERT_EQ(offs.size(), 1u);
  EXPECT_EQ(offs[0].packed, PackShort(0x90, 60, 0));
  EXPECT_EQ(offs[0].device, 1);
  EXPECT_FALSE(e.ports.suspended.load());
  // By now about 1190 ticks have passed, enough for the note at 1000, which must use the reopened
  // port 1.
  rig.clock.RunFor(3000);
  auto ons = rig.NoteOns();
  ASSERT_EQ(ons.size(), 2u);
  EXPECT_EQ(ons[1].Data1(), 62);
  EXPECT_EQ(ons[1].device, 1);
  StopPlaying(e);
}

// The track plays on port 1 when that port is deselected, well before its note at tick 1000 is
// due.
TEST_F(DevicesDialog, TracksFollowTheirPortWhenItFailsWhilePlaying) {
  song.tracks[0].channel = 1;
  song.tracks[0].port = 1;
  test::AddPattern(song, 0, 0, 20000, test::NoteEvent(1000, 0x90, 62, 100, 10));
  ASSERT_TRUE(StartPlaying(e, 0));
  rig.clock.RunFor(100);
  ASSERT_TRUE(ApplyDeviceSelection(e, Lines({0}), Lines({0})));
  rig.clock.RunFor(3000);
  auto ons = rig.NoteOns();
  ASSERT_EQ(ons.size(), 1u);
  EXPECT_EQ(ons[0].device, 0);  // the track moved to the default port and its copy with it
  StopPlaying(e);
}

// If the suspension stayed on after a reopening at rest, the note at tick 0 would be lost when
// playing starts.
TEST_F(DevicesDialog, ReopeningWhileStoppedLiftsTheSuspensionToo) {
  ASSERT_TRUE(ApplyDeviceSelection(e, Lines({0, 1}), Lines({0})));
  EXPECT_FALSE(e.ports.suspended.load());
  song.tracks[0].channel = 1;
  test::AddPattern(song, 0, 0, 500, test::NoteEvent(0, 0x90, 60));
  ASSERT_TRUE(StartPlaying(e, 0));
  rig.clock.RunFor(50);
  EXPECT_EQ(rig.NoteOns().size(), 1u);
  StopPlaying(e);
}

TEST_F(DevicesDialog, NothingLeavesAnyPathWhileOutputIsSuspended) {
  const uint8_t sysex[] = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
  // One entry for each way a message can leave the engine. The same calls run twice, first
  // suspended and then not; without the second round a path that sends nothing at all would pass.
  const std::vector<std::pair<const char*, std::function<void()>>> paths{
      {"port", [&] { SendToPort(e.ports, 0, PackShort(0xB0, 7, 1)); }},
      {"clock and time code",
       [&] { SendToHandle(e.ports, e.ports.syncOutput.handle, PackShort(0xF8)); }},
      {"thru", [&] { SendToPort(e.ports, song.selection.recordPort, PackShort(0x90, 60, 1)); }},
      {"metronome",
       [&] { SendToHandle(e.ports, e.ports.metronome.handle, PackShort(0x99, 37, 100)); }},
      {"mixer", [&] { SendMixerMessage(e, 0xB0, 0, 7, 100); }},
      {"sysex", [&] { SendLongToPort(e.ports, 0, sysex, sizeof sysex); }},
      {"note-offs",
       [&] {
         // Added inside the call so that each round has a note-off of its own to count down.
         AddNoteOff(e.noteOffs, 0, 60, 0, 1);
         CountDownNoteOffs(e);
       }},
      {"reset", [&] { ResetControllers(e); }},
  };
  e.ports.suspended = true;
  for (const auto& [name, send] : paths) {
    send();
    EXPECT_EQ(rig.backend->CaptureCount(), 0u) << name;
  }
  e.ports.suspended = false;
  for (const auto& [name, send] : paths) {
    // The capture is not cleared between paths, so each one must add to the count left by those
    // before it.
    size_t before = rig.backend->CaptureCount();
    send();
    EXPECT_GT(rig.backend->CaptureCount(), before) << name;
  }
}

// The clock output is on as well, so both the note at tick 10 and the running clock messages would
// show if they got through.
TEST_F(DevicesDialog, TheTimerSendsNothingWhileSuspendedButKeepsTime) {
  song.tracks[0].channel = 1;
  test::AddPattern(song, 0, 0, 2000, test::NoteEvent(10, 0x90, 60));
  e.options.clockOutput = true;
  ASSERT_TRUE(StartPlaying(e, 0));
  // Starting may itself send messages, so the capture is emptied just before output is suspended.
  rig.backend->ClearCapture();
  e.ports.suspended = true;
  rig.clock.RunFor(500);
  EXPECT_EQ(rig.backend->CaptureCount(), 0u);
  // Half a second at 384 ticks a second is 192 ticks, with 5 allowed for the timer's steps.
  EXPECT_NEAR(ReadPosition(e).songPosition, 500 * 384 / 1000, 5);
  e.ports.suspended = false;
  StopPlaying(e);
}

// A handle of 0 stands for no open port, and after closing, the roles and a track's lookup must
// give 0 rather than a handle that is no longer open.
TEST_F(DevicesDialog, CloseAllClosesEveryPortAndForgetsTheRoleHandles) {
  CloseAllPorts(e.ports);
  EXPECT_EQ(rig.midi.OpenOutputCount(), 0);
  EXPECT_EQ(rig.midi.OpenInputCount(), 0);
  EXPECT_EQ(e.ports.metronome.handle, 0);
  EXPECT_EQ(e.ports.syncInput.handle, 0);
  EXPECT_EQ(TrackPortHandle(e.ports, song, 0), 0);
}

}  // namespace
}  // namespace tessera::engine

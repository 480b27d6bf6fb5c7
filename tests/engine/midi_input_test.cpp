#include "engine/midi_input.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "engine/metronome.h"
#include "engine/midi_settings.h"
#include "engine/transport.h"
#include "input_rig.h"
#include "model/tracks.h"

namespace tessera::engine {
namespace {

using host::PackShort;
using test::Bytes;
using test::EventView;

host::VirtualMidiConfig TwoInputs() {
  host::VirtualMidiConfig config = test::TwoOutputsOneInput();
  config.inputs = {{"Keys"}, {"Pads"}};
  return config;
}

class MidiInputTest : public ::testing::Test {
 protected:
  // The record track on a channel and port (1-based channel, 0: any).
  void RecordOn(int16_t track, int16_t channel, int16_t port) {
    song.tracks[size_t(track)].channel = channel;
    song.tracks[size_t(track)].port = port;
    SetRecordTrack(song, track);
  }
  // Short messages sent to the outputs, as (device, packed).
  std::vector<std::pair<int, uint32_t>> Echoed() const {
    std::vector<std::pair<int, uint32_t>> out;
    for (const auto& m : r.rig.Sent())
      if (!m.isLong) out.emplace_back(m.device, m.packed);
    return out;
  }
  void Record() {
    r.RecordFrom(0);
    r.TickTo(10);
  }
  std::vector<EventView> Take() {
    {
      InterruptsOff off(song);
      CloseTake(r.input.recorder, r.e, r.e.pos.songPosition);
    }
    r.Merge();
    auto patterns = test::PatternsOf(song, song.selection.recordTrack);
    if (patterns.empty()) return {};
    return test::EventsOf(song, patterns.back());
  }

  test::InputRig r;
  Song& song = r.song;
  MidiInput& in = r.input;
};

TEST_F(MidiInputTest, FilteredMessagesAreNeitherRecordedNorEchoed) {
  struct Case {
    int filter;  // message filter, or -1
    int channelFilter;
    uint32_t message;
  };
  const Case cases[] = {
      {kFilterNotes, -1, PackShort(0x90, 60, 100)},
      {kFilterNotes, -1, PackShort(0x80, 60, 0)},
      {kFilterAftertouch, -1, PackShort(0xA0, 60, 5)},
      {kFilterControllers, -1, PackShort(0xB0, 7, 1)},
      {kFilterProgramChange, -1, PackShort(0xC0, 3)},
      {kFilterChannelPressure, -1, PackShort(0xD0, 9)},
      {kFilterPitchBend, -1, PackShort(0xE0, 0, 64)},
      {-1, 9, PackShort(0x99, 36, 100)},
  };
  for (const Case& c : cases) {
    test::InputRig rig;
    if (c.filter >= 0) rig.input.options.messageFilters[size_t(c.filter)] = true;
    if (c.channelFilter >= 0) rig.input.options.channelFilters[size_t(c.channelFilter)] = true;
    rig.RecordFrom(0);
    rig.rig.backend->InjectShort(0, c.message);
    EXPECT_EQ(TakeBytes(rig.input.recorder.buffer), 0u) << std::hex << c.message;
    EXPECT_TRUE(rig.rig.Sent().empty()) << std::hex << c.message;
    // The same message on another channel, or unfiltered, goes through.
    rig.input.options.messageFilters.fill(false);
    rig.input.options.channelFilters.fill(false);
    rig.rig.backend->InjectShort(0, c.message);
    EXPECT_FALSE(rig.rig.Sent().empty()) << std::hex << c.message;
  }
}

TEST_F(MidiInputTest, NoteOffsOfEitherFormGiveTheSameLength) {
  Record();
  r.Send(0x90, 60, 100);
  r.Send(0x90, 62, 100);
  r.TickTo(50);
  r.Send(0x80, 60, 64);
  r.Send(0x90, 62, 0);
  EXPECT_EQ(Take(), (std::vector<EventView>{{10, 0x90, 60, 100, 40}, {10, 0x90, 62, 100, 40}}));
}

TEST_F(MidiInputTest, ThruPlaysOnTheRecordTracksChannelAndPort) {
  RecordOn(5, 3, 1);
  r.Send(0x90, 60, 100);
  r.Send(0x80, 60, 0);  // echoed as it came, on the mapped channel
  r.Send(0xB5, 7, 90);
  EXPECT_EQ(Echoed(), (std::vector<std::pair<int, uint32_t>>{{1, PackShort(0x92, 60, 100)},
                                                             {1, PackShort(0x82, 60, 0)},
                                                             {1, PackShort(0xB2, 7, 90)}}));
}

TEST_F(MidiInputTest, ThruWithoutAChannelTrackUsesTheRecordTracksPort) {
  RecordOn(5, 0, 1);  // records any channel: messages keep theirs
  r.Send(0x94, 60, 100);
  EXPECT_EQ(Echoed(), (std::vector<std::pair<int, uint32_t>>{{1, PackShort(0x94, 60, 100)}}));
  // In multitrack recording each channel goes to its track's port.
  song.tracks[7].channel = 2;
  song.tracks[7].port = 0;
  song.tracks[7].record = 1;
  in.recorder.multitrack = true;
  RebuildChannelMap(in.recorder, song);
  r.rig.backend->ClearCapture();
  r.Send(0x91, 61, 100);
  r.Send(0x94, 62, 100);  // no track records channel 5: filtered
  EXPECT_EQ(Echoed(), (std::vector<std::pair<int, uint32_t>>{{0, PackShort(0x91, 61, 100)}}));
}

TEST_F(MidiInputTest, NoThruWhenOffOrWithoutARecordTrack) {
  in.options.thruChannel = false;
  r.Send(0x90, 60, 100);
  in.options.thruChannel = true;
  SetRecordTrack(song, -1);
  r.Send(0x90, 60, 100);
  EXPECT_TRUE(Echoed().empty());
}

TEST_F(MidiInputTest, StoppedWithAPatternOpenInputGoesToTheEditor) {
  r.Send(0x90, 60, 100);  // no pattern open: nothing queued
  EXPECT_TRUE(in.steps.Empty());
  int16_t p = test::AddPattern(song, 0, 0, 768, {});
  ASSERT_TRUE(OpenPatternForEdit(song, p));
  in.stepRecord = true;
  r.Send(0x90, 60, 100);
  r.Send(0x80, 60, 0);
  r.Send(0xB0, 1, 5);  // only notes are steps
  StepInput step;
  ASSERT_TRUE(in.steps.Pop(step));
  EXPECT_EQ(step.note, 60);
  EXPECT_EQ(step.velocity, 100);
  ASSERT_TRUE(in.steps.Pop(step));
  EXPECT_EQ(step.status, 0x90);
  EXPECT_EQ(step.velocity, 0);
  EXPECT_TRUE(in.steps.Empty());
  // MIDI edit takes every channel message instead.
  in.midiEdit = true;
  r.Send(0xB0, 1, 5);
  uint32_t edit = 0;
  ASSERT_TRUE(in.midiEdits.Pop(edit));
  EXPECT_EQ(edit, PackShort(0xB0, 1, 5));
  EXPECT_TRUE(in.steps.Empty());
  // Not while the song runs.
  r.Relocate(0);
  r.e.active = ActiveState::Playing;
  r.Send(0xB0, 1, 6);
  EXPECT_FALSE(in.midiEdits.Pop(edit));
}

TEST_F(MidiInputTest, KeyboardActivityAndMixerSeeTheInput) {
  RecordOn(2, 1, 0);
  r.e.mixer.midiInputToMixer = true;
  r.Send(0x90, 60, 100);
  r.Send(0x80, 60, 0);
  r.Send(0xB3, 7, 77);
  KeyboardEntry key;
  ASSERT_TRUE(in.keyboard.Pop(key));
  EXPECT_EQ(key.note, 60);
  EXPECT_EQ(key.velocity, 100);
  ASSERT_TRUE(in.keyboard.Pop(key));
  EXPECT_EQ(key.velocity, 0);
  EXPECT_TRUE(in.keyboard.Empty());
  EXPECT_EQ(TakeActivity(r.e, 2), 3u);
  MixerEntry mix;
  ASSERT_TRUE(PopMixerEntry(r.e.mixer, mix));
  EXPECT_EQ(mix.channel, 3);
  EXPECT_EQ(mix.value, 77);
  EXPECT_EQ(mix.control, 0);
  EXPECT_FALSE(PopMixerEntry(r.e.mixer, mix));
  r.e.mixer.midiInputToMixer = false;
  r.Send(0xB3, 7, 78);
  EXPECT_FALSE(PopMixerEntry(r.e.mixer, mix));
}

// Echoed system messages go to the sync output port (here port B), never
// to the record track's port.
TEST_F(MidiInputTest, SystemMessagesAreEchoedByTheThruRules) {
  struct Case {
    bool thruRealTime, clockOutput, timeCodeOutput, chase, active;
    uint8_t status;
    bool echoed;
  };
  const Case cases[] = {
      {true, false, false, false, false, 0xF8, true},
      {true, false, false, false, false, 0xF1, true},
      {false, true, false, false, true, 0xF8, true},
      {false, true, false, false, false, 0xF8, false},
      {false, false, false, false, true, 0xF8, false},
      {false, true, false, false, true, 0xF1, false},
      // Quarter frames pass on while time code output is on and the chase runs.
      {false, false, true, true, false, 0xF1, true},
      {false, false, true, false, false, 0xF1, false},
      {false, false, false, true, false, 0xF1, false},
      {false, false, true, true, true, 0xF8, false},
      {true, true, true, true, true, 0xFE, false},  // active sensing is dropped
  };
  for (const Case& c : cases) {
    test::InputRig rig;
    rig.e.ports.syncOutput = {1, PortHandle(rig.e.ports, 1)};
    ASSERT_NE(rig.e.ports.syncOutput.handle, 0);
    rig.input.options.thruRealTime = c.thruRealTime;
    rig.e.options.clockOutput = c.clockOutput;
    rig.e.options.timeCodeOutput = c.timeCodeOutput;
    rig.e.sync.timeCodeChase = c.chase;
    if (c.active) rig.e.active = ActiveState::Playing;
    rig.Send(c.status, 0x12);
    auto sent = rig.rig.Sent();
    ASSERT_EQ(sent.size(), c.echoed ? 1u : 0u)
        << std::hex << int(c.status) << " " << c.thruRealTime << c.clockOutput << c.timeCodeOutput
        << c.chase << c.active;
    if (!c.echoed) continue;
    EXPECT_EQ(sent[0].device, 1);
    EXPECT_EQ(sent[0].Status(), c.status);
  }
}

// In multitrack recording each channel lights the track that records it.
TEST_F(MidiInputTest, ActivityGoesToTheTrackOfTheChannelInMultitrackRecording) {
  RecordOn(0, 1, 0);
  song.tracks[7].channel = 2;
  song.tracks[7].record = 1;
  in.recorder.multitrack = true;
  RebuildChannelMap(in.recorder, song);
  r.Send(0x91, 60, 100);
  r.Send(0x81, 60, 0);
  r.Send(0x90, 61, 100);
  EXPECT_EQ(TakeActivity(r.e, 7), 2u);
  EXPECT_EQ(TakeActivity(r.e, 0), 1u);
  EXPECT_EQ(TakeActivity(r.e, 1), 0u);  // on channel 2 too, but not recording
  // Without multitrack every channel is the record track's.
  in.recorder.multitrack = false;
  r.Send(0x91, 62, 100);
  EXPECT_EQ(TakeActivity(r.e, 0), 1u);
  EXPECT_EQ(TakeActivity(r.e, 7), 0u);
}

// The keyboard display and the step queue hold 64 entries each: while the
// user interface has not emptied them, the 65th is dropped and counted.
TEST_F(MidiInputTest, TheKeyboardRingAndTheStepQueueHoldSixtyFourEntries) {
  int16_t p = test::AddPattern(song, 0, 0, 768, {});
  ASSERT_TRUE(OpenPatternForEdit(song, p));
  in.stepRecord = true;
  for (int k = 0; k < 65; ++k) r.Send(0x90, uint8_t(k), 100);
  EXPECT_EQ(in.keyboard.dropped.load(), 1u);
  EXPECT_EQ(in.steps.dropped.load(), 1u);
  KeyboardEntry key;
  StepInput step;
  for (int k = 0; k < 64; ++k) {
    ASSERT_TRUE(in.keyboard.Pop(key)) << k;
    EXPECT_EQ(key.note, k);
    ASSERT_TRUE(in.steps.Pop(step)) << k;
    EXPECT_EQ(step.note, k);
  }
  EXPECT_FALSE(in.keyboard.Pop(key));
  EXPECT_FALSE(in.steps.Pop(step));
  // Emptied, both take input again.
  r.Send(0x90, 100, 1);
  ASSERT_TRUE(in.keyboard.Pop(key));
  EXPECT_EQ(key.note, 100);
  ASSERT_TRUE(in.steps.Pop(step));
  EXPECT_EQ(step.note, 100);
}

// A drum key is recorded with the drum's length while recording; otherwise
// it is offered to the editors like a key on a MIDI keyboard.
TEST_F(MidiInputTest, DrumKeysAreRecordedOrGoToTheEditorsLikeMidiInput) {
  DrumKeyInput(in, 0x09, 36, 110, 24);  // stopped, no pattern open: nowhere
  EXPECT_TRUE(in.steps.Empty());
  EXPECT_TRUE(in.midiEdits.Empty());
  int16_t p = test::AddPattern(song, 3, 0, 768, {});
  ASSERT_TRUE(OpenPatternForEdit(song, p));
  in.stepRecord = true;
  DrumKeyInput(in, 0x09, 36, 110, 24);
  DrumKeyInput(in, 0x09, 36, 0, 24);
  StepInput step;
  ASSERT_TRUE(in.steps.Pop(step));
  EXPECT_EQ(step.status, 0x99);
  EXPECT_EQ(step.note, 36);
  EXPECT_EQ(step.velocity, 110);
  ASSERT_TRUE(in.steps.Pop(step));
  EXPECT_EQ(step.status, 0x99);
  EXPECT_EQ(step.velocity, 0);
  EXPECT_TRUE(in.steps.Empty());
  in.midiEdit = true;
  DrumKeyInput(in, 0x09, 38, 90, 24);
  uint32_t edit = 0;
  ASSERT_TRUE(in.midiEdits.Pop(edit));
  EXPECT_EQ(edit, PackShort(0x99, 38, 90));
  EXPECT_TRUE(in.steps.Empty());
  in.midiEdit = false;
  // Playing: neither recorded nor offered.
  r.Relocate(0);
  r.e.active = ActiveState::Playing;
  DrumKeyInput(in, 0x09, 36, 110, 24);
  EXPECT_TRUE(in.steps.Empty());
  EXPECT_EQ(TakeBytes(in.recorder.buffer), 0u);
  r.e.active = ActiveState::Stopped;
  ASSERT_TRUE(ClosePatternEdit(song, p, false));
  // Recording: the drum's length; its release writes nothing.
  Record();
  DrumKeyInput(in, 0x09, 36, 110, 24);
  r.TickTo(20);
  DrumKeyInput(in, 0x09, 36, 0, 24);
  DrumKeyInput(in, 0x0A, 40, 80, 7);
  EXPECT_TRUE(in.steps.Empty());
  EXPECT_EQ(Take(), (std::vector<EventView>{{10, 0x99, 36, 110, 24}, {20, 0x9A, 40, 80, 7}}));
}

TEST_F(MidiInputTest, EveryMessageButTheClockCounts) {
  r.Send(0xF8);
  r.Send(0xFE);
  r.Send(0x90, 60, 1);
  EXPECT_EQ(in.inputCount.load(), 2u);
}

class SysexInputTest : public MidiInputTest {
 protected:
  void SetUp() override {
    in.options.messageFilters[kFilterSysex] = false;
    AttachSysexBuffers(in);
    Record();
  }
  static Bytes Message(uint32_t size, uint8_t fill) {
    Bytes m(size, fill);
    m.front() = 0xF0;
    m.back() = 0xF7;
    return m;
  }
};

// Only a port that has a device gets a buffer: nothing can arrive on the others.
TEST_F(MidiInputTest, SysexBuffersAreAttachedOnlyToPortsWithADevice) {
  test::InputRig two(TwoInputs());
  ASSERT_NE(two.e.ports.inputs[1].device, kNoDevice);
  auto attached = [&two] {
    std::vector<int> ports;
    for (int k = 0; k < kPorts; ++k)
      if (two.input.sysex[size_t(k)].attached.load()) ports.push_back(k);
    return ports;
  };
  AttachSysexBuffers(two.input);
  EXPECT_EQ(attached(), (std::vector<int>{0, 1}));
  DetachSysexBuffers(two.input);
  EXPECT_TRUE(attached().empty());
  two.e.ports.inputs[0].device = kNoDevice;
  AttachSysexBuffers(two.input);
  EXPECT_EQ(attached(), std::vector<int>{1});
}

TEST_F(SysexInputTest, MessagesAreRecordedWholeAcrossChunks) {
  Bytes m = Message(10, 0x11);
  r.rig.backend->InjectSysex(0, m.data(), 4);
  r.rig.backend->InjectSysex(0, m.data() + 4, 6);
  EXPECT_EQ(r.e.update.sysexHoldOff.load(), 40);
  auto events = Take();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].status, 0xF0);
  EXPECT_EQ(events[0].data1, 0x11);
}

TEST_F(SysexInputTest, EachPortAssemblesItsOwnMessage) {
  test::InputRig two(TwoInputs());
  two.input.options.messageFilters[kFilterSysex] = false;
  AttachSysexBuffers(two.input);
  two.RecordFrom(0);
  Bytes a = Message(8, 0x21);
  Bytes b = Message(6, 0x32);
  // The ports' chunks interleave; neither message takes bytes of the other.
  two.rig.backend->InjectSysex(0, a.data(), 3);
  two.rig.backend->InjectSysex(1, b.data(), 2);
  two.rig.backend->InjectSysex(0, a.data() + 3, 5);
  two.rig.backend->InjectSysex(1, b.data() + 2, 4);
  Bytes recorded(two.input.recorder.buffer.bytes[0].get(),
                 two.input.recorder.buffer.bytes[0].get() + two.input.recorder.buffer.offset);
  EXPECT_EQ(recorded, test::Cat({Bytes{0, 0, 0}, a, Bytes{0, 0, 0}, b}));
}

TEST_F(SysexInputTest, AMessageTooLongIsDroppedAndTheNextOneStillArrives) {
  Bytes huge = Message(kSysexInputSize + 1, 0x05);
  r.SendSysex(huge);
  EXPECT_EQ(in.sysex[0].dropped.load(), 1u);
  Bytes fits = Message(kSysexInputSize, 0x06);
  r.SendSysex(fits);
  Bytes small = Message(5, 0x07);
  r.SendSysex(small);
  EXPECT_EQ(TakeBytes(in.recorder.buffer), 3 + kSysexInputSize + 3 + 5);
}

TEST_F(SysexInputTest, AMessageThatDoesNotFitTheTakeIsDroppedAlone) {
  in.recorder.buffer.offset = kRecordBufferFull - 10;
  in.recorder.buffer.regionStart = in.recorder.buffer.offset;
  r.SendSysex(Message(11, 0x01));  // one byte too many
  EXPECT_EQ(TakeBytes(in.recorder.buffer), 0u);
  EXPECT_FALSE(in.recorder.buffer.overflow.load());
  r.SendSysex(Message(10, 0x02));  // fits, and fills the take
  EXPECT_EQ(TakeBytes(in.recorder.buffer), 13u);
  EXPECT_TRUE(in.recorder.buffer.overflow.load());
}

TEST_F(SysexInputTest, NothingArrivesFilteredOrDetached) {
  in.options.messageFilters[kFilterSysex] = true;
  r.SendSysex(Message(6, 0x01));
  EXPECT_EQ(r.e.update.sysexHoldOff.load(), 0);
  in.options.messageFilters[kFilterSysex] = false;
  DetachSysexBuffers(in);
  r.SendSysex(Message(6, 0x01));
  EXPECT_EQ(TakeBytes(in.recorder.buffer), 0u);
  // Bytes outside a message, or a chunk that never ends, stay out of the take.
  AttachSysexBuffers(in);
  r.SendSysex(Bytes{0x01, 0x02, 0xF7});
  r.SendSysex(Bytes{0xF0, 0x01, 0x02});
  EXPECT_EQ(TakeBytes(in.recorder.buffer), 0u);
}

TEST_F(MidiInputTest, InputThatFindsTheLockBusyWaitsAndKeepsItsOrder) {
  RecordOn(0, 1, 0);
  std::promise<void> locked;
  std::promise<void> release;
  std::thread holder([&] {
    song.playChange.lock.Lock();
    locked.set_value();
    release.get_future().wait();
    song.playChange.lock.Unlock();
  });
  locked.get_future().wait();
  r.Send(0x90, 60, 100);
  r.Send(0x90, 61, 100);
  EXPECT_TRUE(Echoed().empty());
  release.set_value();
  holder.join();
  r.Send(0x90, 62, 100);
  EXPECT_EQ(Echoed(), (std::vector<std::pair<int, uint32_t>>{{0, PackShort(0x90, 60, 100)},
                                                             {0, PackShort(0x90, 61, 100)},
                                                             {0, PackShort(0x90, 62, 100)}}));
}

TEST_F(MidiInputTest, InputLeftWaitingIsServedAsTheHolderLetsGo) {
  RecordOn(0, 1, 0);
  std::promise<void> locked;
  std::promise<void> release;
  std::thread holder([&] {
    InterruptsOff outer(song);
    locked.set_value();
    release.get_future().wait();
    { InterruptsOff inner(song); }  // an inner hold's release serves nothing
    EXPECT_TRUE(Echoed().empty());
  });
  locked.get_future().wait();
  r.Send(0x90, 60, 100);
  r.Send(0x90, 61, 100);
  release.set_value();
  holder.join();
  // No further input and no user-interface update: the holder served it.
  EXPECT_EQ(Echoed(), (std::vector<std::pair<int, uint32_t>>{{0, PackShort(0x90, 60, 100)},
                                                             {0, PackShort(0x90, 61, 100)}}));
  ServiceMidiInput(in);
  EXPECT_EQ(Echoed().size(), 2u);
}

TEST_F(MidiInputTest, TheCallbackNeverAllocates) {
  in.options.messageFilters[kFilterSysex] = false;
  r.e.mixer.midiInputToMixer = true;
  AttachSysexBuffers(in);
  Record();
  Bytes sysex{0xF0, 0x01, 0xF7};
  test::AllocationCount allocations;
  for (int k = 0; k < 50; ++k) {
    r.Send(0x90, uint8_t(k), 100);
    r.Send(0xB0, 7, uint8_t(k));
    r.Send(0x80, uint8_t(k), 0);
    r.SendSysex(sysex);
  }
  EXPECT_EQ(allocations.Count(), 0u);
}

// The MIDI Settings dialog's OK (and a loaded definitions file) sets the
// filters and thru switches the linked input applies.
TEST_F(MidiInputTest, TheMidiSettingsFiltersAndThruReachALinkedInput) {
  Metronome metronome;
  Transport transport{r.e, metronome};
  LinkTransport(in, transport);
  RecordOn(0, 1, 0);
  MidiSettings stored;
  MidiSettings chosen;
  chosen.messageFilters[kFilterControllers] = true;
  chosen.channelFilters[2] = true;
  chosen.thruChannelMessages = false;
  ApplyMidiSettings(transport, stored, chosen, TimebaseControl(song.settings.timebase));
  Record();
  r.Send(0xB0, 7, 100);   // a controller: filtered
  r.Send(0x92, 60, 100);  // channel 3: filtered
  r.Send(0x90, 62, 100);  // recorded but not echoed
  r.Send(0x80, 62, 0);
  EXPECT_TRUE(Echoed().empty());
  auto take = Take();
  ASSERT_EQ(take.size(), 1u);
  EXPECT_EQ(take[0].data1, 62);
  chosen = MidiSettings{};
  ApplyMidiSettings(transport, stored, chosen, TimebaseControl(song.settings.timebase));
  r.Send(0xB0, 7, 90);
  EXPECT_EQ(Echoed(), (std::vector<std::pair<int, uint32_t>>{{0, PackShort(0xB0, 7, 90)}}));
}

// A backend that places messages would hold thru back by its latency; thru
// is due when it was played, so such a backend sends it at once.
TEST(MidiThru, IsDueWhenItWasPlayedLessTheOutputsLatency) {
  host::VirtualMidiConfig config = test::TwoOutputsOneInput();
  config.outputLatencyMicros = 4000;
  test::InputRig r(config);
  r.song.tracks[0].channel = 1;
  r.song.tracks[0].port = 1;
  SetRecordTrack(r.song, 0);
  r.rig.clock.RunFor(20);
  int64_t played = r.rig.clock.NowMicros() - 1500;  // handed over 1.5 ms after it was played
  r.rig.backend->InjectShort(0, PackShort(0x90, 60, 100), played);
  auto sent = r.rig.Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].device, 1);
  EXPECT_EQ(sent[0].idealMicros, played - 4000);
}

}  // namespace
}  // namespace tessera::engine

/*
 * Checks that mixer actions become the right MIDI messages on the mixer's output, and that moves
 * made during a take are recorded and saved. Presses, drags and the send-all return their
 * messages, and nothing reaches the port until SendMixerMessages is given them. The tests then
 * compare what the virtual backend captured. The last test follows two pan values through
 * recording, merging, saving and loading.
 */
#include "engine/mixer_send.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "engine/host/midi.h"
#include "engine/instrument_settings.h"
#include "engine/recording.h"
#include "files/song_file.h"
#include "input_rig.h"
#include "model/memory.h"
#include "support/test_support.h"

namespace tessera::engine {
namespace {

using host::PackShort;

// The mixer on the second output port of the virtual backend.
class MixerSendTest : public ::testing::Test {
 protected:
  // The port number and its handle are separate fields, and both are set to the second output so
  // that Sent can tell the mixer's traffic by its device.
  MixerSendTest() {
    e.ports.mixerOutput.port = 1;
    e.ports.mixerOutput.handle = e.ports.outputs[1].handle;
    InitMixer(mixer, definitions, 13);
  }
  // Besides collecting the packed messages it expects each to have left on device 1, so every test
  // that calls it checks the routing too.
  std::vector<uint32_t> Sent() const {
    std::vector<uint32_t> out;
    for (const auto& m : rig.Sent()) {
      EXPECT_EQ(m.device, 1);
      out.push_back(m.packed);
    }
    return out;
  }
  // A drag on a knob from the top of its dial to `offset`.
  void DragKnob(int strip, int slot, int offset) {
    MixerPressResult press = MixerPress(mixer, strip, slot, 10, 3, false);
    ASSERT_TRUE(press.dragStarted);
    SendMixerMessages(e, press.messages);
    // Moves one step at a time from where the press left the pointer, as a real drag would. The
    // loop stops just short of offset, and the call after it delivers the last step, even when the
    // two are equal from the start.
    for (int y = press.pointerOffset; y != offset; y += offset < press.pointerOffset ? -1 : 1)
      SendMixerMessages(e, MixerDragTo(mixer, y));
    SendMixerMessages(e, MixerDragTo(mixer, offset));
    MixerRelease(mixer);
  }

  test::EngineRig rig;
  Engine& e = *rig.engine;
  Definitions definitions;
  MixerState mixer;
};

// Sixteen strips with four messages each, in the order volume, pan, 91, 93, so strip 2 begins at
// index 8 with status 0xB2.
TEST_F(MixerSendTest, SendAllSettingsSendsSixtyFourMessagesInStripOrder) {
  SendMixerMessages(e, MixerSendAll(mixer));
  std::vector<uint32_t> sent = Sent();
  ASSERT_EQ(sent.size(), 64u);
  for (int strip = 0; strip < 16; ++strip) {
    uint8_t status = uint8_t(0xB0 | strip);
    EXPECT_EQ(sent[size_t(strip * 4)], PackShort(status, 7, 127));
    EXPECT_EQ(sent[size_t(strip * 4 + 1)], PackShort(status, 10, 64));
    EXPECT_EQ(sent[size_t(strip * 4 + 2)], PackShort(status, 91, 0));
    EXPECT_EQ(sent[size_t(strip * 4 + 3)], PackShort(status, 93, 0));
  }
}

TEST_F(MixerSendTest, PanDraggedToTheTopSendsOneTwentySevenAndCtrlClickSixtyFour) {
  DragKnob(4, kSlotPan, 0);
  std::vector<uint32_t> sent = Sent();
  ASSERT_FALSE(sent.empty());
  // Strip 4 sends on channel 4, hence 0xB4. In a packed message the value sits above bit 16, which
  // is why the shift below compares values alone.
  EXPECT_EQ(sent.back(), PackShort(0xB4, 10, 127));
  // Each value on the way up was sent once, rising.
  for (size_t i = 1; i < sent.size(); ++i) EXPECT_GT(sent[i] >> 16, sent[i - 1] >> 16);
  // Empties the capture so that the click is judged without the drag's messages.
  rig.backend->ClearCapture();
  SendMixerMessages(e, MixerPress(mixer, 4, kSlotPan, 0, 0, true).messages);
  EXPECT_EQ(Sent(), std::vector<uint32_t>{PackShort(0xB4, 10, 64)});
}

// Muting sends a single controller 123, which is all notes off in MIDI. While the strip is muted
// its fader can be pressed, dragged and clicked without a message, though its stored volume ends
// at 0. A second press on mute lifts it.
TEST_F(MixerSendTest, AMutedStripsFaderSendsNothingAndItsNotesAreSilenced) {
  SendMixerMessages(e, MixerPress(mixer, 2, kSlotMute, 5, 5, false).messages);
  // The press changes the mixer's own state; this call brings the engine's channel switches into
  // line with it, so it is repeated after the second press.
  SetMixerChannelSwitches(e, mixer);
  EXPECT_EQ(Sent(), std::vector<uint32_t>{PackShort(0xB2, 123, 0)});
  EXPECT_FALSE(e.mixerChannelOn[2]);
  EXPECT_TRUE(e.mixerChannelOn[3]);
  rig.backend->ClearCapture();
  MixerPressResult press = MixerPress(mixer, 2, kSlotVolume, 5, 5, false);
  SendMixerMessages(e, press.messages);
  for (int y = 0; y <= 78; ++y) SendMixerMessages(e, MixerDragTo(mixer, y));
  MixerRelease(mixer);
  SendMixerMessages(e, MixerPress(mixer, 2, kSlotVolume, 5, 5, true).messages);
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(mixer.values[2][kSlotVolume], 0);
  SendMixerMessages(e, MixerPress(mixer, 2, kSlotMute, 5, 5, false).messages);
  SetMixerChannelSwitches(e, mixer);
  EXPECT_TRUE(e.mixerChannelOn[2]);
}

// Channel pressure has no controller number, so the control matches with kAnyController. The value
// is then the first data byte: 0xD5 with 40 gives channel 5 and value 40.
TEST_F(MixerSendTest, TheFeedTakesTheUserKnobsMessages) {
  Definitions d;
  MixerDefinitionChoice choice = MixerChoiceOf(d);
  choice.user1Type = 0;  // channel pressure
  choice.songData = false;
  ApplyMixerChoice(mixer, d, choice);
  SetMixerFeed(e, mixer, d);
  EXPECT_EQ(e.mixer.controls[kSlotUser1].statusType, 0xD0);
  EXPECT_EQ(e.mixer.controls[kSlotUser1].data1, kAnyController);
  EXPECT_FALSE(e.mixer.songDataToMixer);
  // The choice above left the feed off, so it is turned on here before a message is offered.
  e.mixer.songDataToMixer = true;
  OfferToMixer(e.mixer, PackShort(0xD5, 40));
  MixerEntry entry;
  ASSERT_TRUE(PopMixerEntry(e.mixer, entry));
  EXPECT_EQ(entry.channel, 5);
  EXPECT_EQ(entry.value, 40);
  EXPECT_EQ(entry.control, kSlotUser1);
}

// A pan drag while the song plays and a take records lands in the take,
// and the saved song holds it after loading again.
TEST(MixerRecordingTest, MovementsRecordedWhileRecordingReachTheSavedSong) {
  test::InputRig r;
  Engine& e = r.e;
  e.ports.mixerOutput.port = 0;
  e.ports.mixerOutput.handle = e.ports.outputs[0].handle;
  // A song note at tick 48 comes before the first mixer move at 96, which shows that playback and
  // recording run together.
  test::AddPattern(r.song, 9, 0, 20000, test::NoteEvent(48, 0x90, 60));
  MixerState mixer;
  InitMixer(mixer, Definitions{}, 13);
  r.RecordFrom(0);
  e.active = ActiveState::Recording;
  r.TickTo(96);
  MixerPressResult press = MixerPress(mixer, 1, kSlotPan, 10, 3, false);  // the dial's top: 63
  SendMixerMessages(e, press.messages);
  r.TickTo(192);
  SendMixerMessages(e, MixerDragTo(mixer, 0));  // 127
  {
    // The guard lives only within these braces, so it covers the closing of the take and is gone
    // before the engine is marked stopped.
    InterruptsOff off(r.song);
    CloseTake(r.input.recorder, e, e.pos.songPosition);
  }
  e.active = ActiveState::Stopped;
  int songNotes = 0;
  // Velocity 0 on a 0x90 status is a note-off, so it is left out of the count.
  for (const auto& m : r.rig.Sent())
    songNotes += (m.Status() & 0xF0) == 0x90 && m.Data1() == 60 && m.Data2() > 0;
  EXPECT_EQ(songNotes, 1);  // the song played on while the mixer moved
  ASSERT_EQ(r.Merge(), 1);
  // Each move carries the tick at which it was sent, and strip 1 gives status 0xB1.
  std::vector<test::EventView> expected{{96, 0xB1, 10, 63, 0}, {192, 0xB1, 10, 127, 0}};
  std::vector<int16_t> patterns = test::PatternsOf(r.song, 0);
  ASSERT_EQ(patterns.size(), 1u);
  EXPECT_EQ(test::EventsOf(r.song, patterns[0]), expected);

  // The process id in the name keeps test processes running side by side from sharing a file.
  std::string path = (std::filesystem::temp_directory_path() /
                      ("mixer_moves_" + std::to_string(getpid()) + ".sng"))
                         .string();
  ASSERT_TRUE(SaveSongFile(r.song, path, {}));
  std::unique_ptr<Song> loaded = MakeSong();
  ASSERT_TRUE(loaded);
  ASSERT_TRUE(LoadSongFile(*loaded, path, false, {}));
  // Removed before the comparisons, since a failed assertion returns from the test early.
  std::filesystem::remove(path);
  patterns = test::PatternsOf(*loaded, 0);
  ASSERT_EQ(patterns.size(), 1u);
  EXPECT_EQ(test::EventsOf(*loaded, patterns[0]), expected);
}

}  // namespace
}  // namespace tessera::engine

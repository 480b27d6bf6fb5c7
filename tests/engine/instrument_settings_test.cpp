/*
 * Checks what the engine sends to its MIDI outputs when song settings are brought into force,
 * against a fake backend that captures messages and cache requests. Each test writes tracks,
 * patterns and a position straight into the song, calls one engine function, and compares the
 * captured bytes, usually in exact order. Channels in the song count from 1, with 0 for none set,
 * while the low nibble of a sent status byte counts from 0. The tests cover the chase of earlier
 * events, resets, patch caching, auditioning, mixer messages and pattern settings.
 */
#include "engine/instrument_settings.h"

#include <gtest/gtest.h>

#include "engine/host/midi.h"
#include "engine/scheduler.h"
#include "engine_fixture.h"
#include "model/drum_kit.h"
#include "model/message_ids.h"
#include "support/test_support.h"

namespace tessera::engine {
namespace {

using host::PackShort;
using test::Event;
using test::NoteEvent;

class InstrumentSettingsTest : public ::testing::Test {
 protected:
  // Every track starts out unused, so only those a test claims with UseTrack can add messages to
  // the expected lists.
  InstrumentSettingsTest() : rig(Config()) {
    for (int t = 0; t < 16; ++t) song.tracks[size_t(t)].inUse = 0;
  }
  static host::VirtualMidiConfig Config() {
    host::VirtualMidiConfig c = test::TwoOutputsOneInput();
    // This third output has index 2, which is why the caching tests put their tracks on port 2.
    // The other two outputs do not cache.
    c.outputs.push_back({"Caching", host::kMidiOk, true});
    return c;
  }
  // The channel is the song's own numbering, so channel 3 shows up as status 0xB2 or 0xC2. Passing
  // 0 leaves the track without a channel.
  TrackRecord& UseTrack(int16_t t, int16_t channel, int16_t port = 0) {
    TrackRecord& r = song.tracks[size_t(t)];
    r.inUse = 1;
    r.channel = channel;
    r.port = port;
    return r;
  }
  // Long messages are left out, so a test that expects resets must look at rig.Sent() itself.
  std::vector<uint32_t> ShortsSent() const {
    std::vector<uint32_t> out;
    for (const auto& m : rig.Sent())
      if (!m.isLong) out.push_back(m.packed);
    return out;
  }
  void At(int32_t position) { e.pos.songPosition = position; }

  // The two references below are bound from rig, so it has to be declared, and thus constructed,
  // before them.
  test::EngineRig rig;
  Engine& e = *rig.engine;
  Song& song = *rig.song;
};

// Of two values for the same setting the later one wins: program 12 replaces 4 and volume 90
// replaces 50. The events are stored with channel nibble 0 but go out on nibble 1, because the
// track's channel 2 overrides it. The note is not chased.
TEST_F(InstrumentSettingsTest, ChaseSendsTheLastValuesBeforeThePosition) {
  UseTrack(0, 2);
  test::AddPattern(song, 0, 0, 8000,
                   test::Cat({Event(10, 0xC0, {4}), Event(1536, 0xC0, {12}),
                              Event(2000, 0xB0, {7, 50}), Event(2304, 0xB0, {7, 90}),
                              NoteEvent(2500, 0x90, 60), Event(3072, 0xB0, {7, 10})}));
  At(3072);  // bar 5: the volume change on it is not yet in force
  ASSERT_TRUE(SendInstrumentState(e, true));
  EXPECT_EQ(ShortsSent(), (std::vector<uint32_t>{PackShort(0xB1, 7, 90), PackShort(0xC1, 12)}));
}

// The position lies well after the pattern, yet its event at 50 still counts. The one at 150 lies
// beyond the end at 100 and would otherwise win with volume 5.
TEST_F(InstrumentSettingsTest, EventsPastAPatternsEndAreNotChased) {
  UseTrack(0, 1);
  test::AddPattern(song, 0, 0, 100,
                   test::Cat({Event(50, 0xB0, {7, 60}), Event(150, 0xB0, {7, 5})}));
  At(1000);
  ASSERT_TRUE(SendInstrumentState(e, true));
  EXPECT_EQ(ShortsSent(), (std::vector<uint32_t>{PackShort(0xB0, 7, 60)}));
}

TEST_F(InstrumentSettingsTest, TrackAndPatternSettingsAreChasedOnTheirChannels) {
  TrackRecord& t = UseTrack(0, 3);
  t.program = 5;
  t.volume = 90;
  // Pan is stored around a centre of zero, so -64 becomes controller value 0 in the expected list.
  t.pan = -64;
  int16_t p = test::AddPattern(song, 0, 100, 800, Event(0, 0xB5, {91, 33}));
  song.patterns[size_t(p)].channel = 6;
  song.patterns[size_t(p)].program = 8;
  UseTrack(1, 0);
  test::AddPattern(song, 1, 0, 800, Event(5, 0xE9, {1, 0x50}));   // keeps its own channel
  test::AddPattern(song, 0, 2000, 2800, Event(0, 0xB0, {7, 1}));  // after the position
  At(500);
  ASSERT_TRUE(SendInstrumentState(e, true));
  // The order is part of the check: channels ascend, and within a channel the controllers come
  // before the program. Track 0's own settings stay on its channel 3, while the pattern's go out
  // on channel 6.
  std::vector<uint32_t> expected{PackShort(0xB2, 7, 90), PackShort(0xB2, 10, 0),
                                 PackShort(0xC2, 5),     PackShort(0xB5, 91, 33),
                                 PackShort(0xC5, 8),     PackShort(0xE9, 1, 0x50)};
  EXPECT_EQ(ShortsSent(), expected);
}

// Muting is tested at both levels: track 0 is muted as a whole, settings included, and track 1
// plays but its only pattern is muted.
TEST_F(InstrumentSettingsTest, MutedTracksAndPatternsContributeNothing) {
  UseTrack(0, 1).mute = 1;
  song.tracks[0].program = 3;
  test::AddPattern(song, 0, 0, 500, Event(0, 0xB0, {7, 5}));
  UseTrack(1, 2);
  int16_t p = test::AddPattern(song, 1, 0, 500, Event(0, 0xB1, {7, 6}));
  song.patterns[size_t(p)].mute = 1;
  At(400);
  ASSERT_TRUE(SendInstrumentState(e, true));
  EXPECT_TRUE(rig.Sent().empty());
}

TEST_F(InstrumentSettingsTest, ResetsAtTheSongStartWaitBeforeTheChase) {
  UseTrack(0, 1).volume = 100;
  song.settings.gmReset = 1;
  song.settings.gsReset = 1;
  At(0);
  ASSERT_TRUE(SendInstrumentState(e, true));
  auto sent = rig.Sent();
  ASSERT_EQ(sent.size(), 3u);
  ASSERT_TRUE(sent[0].isLong);
  EXPECT_EQ(rig.backend->LongBytes(sent[0]),
            std::vector<uint8_t>(kGmSystemOn.begin(), kGmSystemOn.end()));
  ASSERT_TRUE(sent[1].isLong);
  EXPECT_EQ(rig.backend->LongBytes(sent[1]),
            std::vector<uint8_t>(kGsReset.begin(), kGsReset.end()));
  // Each reset is followed by at least 150 ms before the next message, so the chased volume cannot
  // arrive while the device is still resetting.
  EXPECT_GE(sent[1].sendMicros - sent[0].sendMicros, 150000);
  EXPECT_GE(sent[2].sendMicros - sent[1].sendMicros, 150000);
  EXPECT_EQ(sent[2].packed, PackShort(0xB0, 7, 100));
  rig.backend->ClearCapture();
  At(10);
  ASSERT_TRUE(SendInstrumentState(e, true));
  EXPECT_EQ(rig.Sent().size(), 1u);  // no reset away from the start
}

// The GM reset is requested and the position is the song start, but with the chase off neither is
// acted on. Caching still runs, with a single request because the song has a patch and no drum
// notes.
TEST_F(InstrumentSettingsTest, WithChaseOffOnlyPatchCachingRuns) {
  UseTrack(0, 1, 2).program = 7;
  song.settings.gmReset = 1;
  e.options.chaseEvents = false;
  At(0);
  ASSERT_TRUE(SendInstrumentState(e, true));
  EXPECT_TRUE(rig.Sent().empty());
  EXPECT_EQ(rig.backend->CacheRequests(2), 1);
  // The index is the program and each bit a channel, with bit 0 for channel 1.
  EXPECT_EQ(rig.backend->CachedPatches(2)[7], 0x0001);
  EXPECT_EQ(rig.clock.GetTime(), 0u);  // and no reset wait
}

// The second argument turns sending off and the third feeds the mixer. Only the volume arrives
// there, as channel index 3 for channel 4; the program and the channel pressure leave no entry.
TEST_F(InstrumentSettingsTest, WithoutSendingTheChasedControllersStillReachTheMixer) {
  UseTrack(0, 4).volume = 77;
  song.tracks[0].program = 2;
  test::AddPattern(song, 0, 0, 500, Event(0, 0xD3, {40}));
  At(100);
  e.options.chaseEvents = false;
  ASSERT_TRUE(SendInstrumentState(e, false, true));
  EXPECT_TRUE(rig.Sent().empty());
  std::vector<std::pair<uint8_t, uint8_t>> mixer;
  MixerEntry entry;
  while (PopMixerEntry(e.mixer, entry)) mixer.emplace_back(entry.channel, entry.value);
  EXPECT_EQ(mixer, (std::vector<std::pair<uint8_t, uint8_t>>{{3, 77}}));
}

// Song bytes index the tables: out-of-range programs, controller numbers
// and data bytes from a damaged song are never used as indices.
TEST_F(InstrumentSettingsTest, DamagedValuesAreRangeCheckedBeforeTheyIndexATable) {
  // Each value here is outside its range, such as program 300, volume 200 or key 0xC8, except in
  // the last event. That one must still get through, which shows that bad neighbours do not stop
  // the chase.
  TrackRecord& t = UseTrack(0, 1, 2);
  t.program = 300;
  t.volume = 200;
  t.bank = -7;
  int16_t p = test::AddPattern(
      song, 0, 0, 500,
      test::Cat({Event(0, 0xB0, {0x85, 0x10}), Event(1, 0xB0, {7, 0x90}), Event(2, 0xC0, {0xF0}),
                 Event(3, 0xA0, {0xC8, 5}), Event(4, 0xE0, {0x80, 0x81}), NoteEvent(5, 0x99, 0xC8),
                 Event(6, 0xB0, {10, 20})}));
  song.patterns[size_t(p)].channel = 17;
  song.patterns[size_t(p)].program = 999;
  At(100);
  ASSERT_TRUE(SendInstrumentState(e, true));
  EXPECT_EQ(ShortsSent(), (std::vector<uint32_t>{PackShort(0xB0, 10, 20)}));
  const auto& cached = rig.backend->CachedPatches(2);
  for (uint16_t word : cached) EXPECT_EQ(word, 0);
}

// Programs are gathered from track settings, pattern settings and program events alike. A
// channel's bit is 1 shifted by the channel less one, so channel 5 gives 0x0010 and channel 10
// gives 0x0200.
TEST_F(InstrumentSettingsTest, CachingDevicesAreAskedForTheSongsPatchesAndDrumKeys) {
  UseTrack(0, 1, 2).program = 10;
  UseTrack(1, 10, 2).program = 20;  // channel 10 programs are drum kits, not patches
  int16_t p =
      test::AddPattern(song, 0, 0, 500, test::Cat({Event(0, 0xC0, {30}), NoteEvent(1, 0x90, 60)}));
  song.patterns[size_t(p)].program = 40;
  test::AddPattern(song, 1, 0, 500, test::Cat({NoteEvent(0, 0x99, 36), NoteEvent(1, 0x99, 38)}));
  UseTrack(2, 0, 2);
  test::AddPattern(song, 2, 0, 500, Event(0, 0xC4, {50}));  // the event's own channel
  UseTrack(3, 2, 0).program = 60;                           // a port without caching
  EXPECT_EQ(CacheSongPatches(e), 1);
  const auto& patches = rig.backend->CachedPatches(2);
  EXPECT_EQ(patches[10], 0x0001);
  EXPECT_EQ(patches[20], 0);
  EXPECT_EQ(patches[30], 0x0001);
  EXPECT_EQ(patches[40], 0x0001);
  EXPECT_EQ(patches[50], 0x0010);
  EXPECT_EQ(patches[60], 0);
  const auto& keys = rig.backend->CachedDrumKeys(2);
  EXPECT_EQ(keys[36], 0x0200);
  EXPECT_EQ(keys[38], 0x0200);
  // One request was for patches and one for drum keys. The second run below still returns 1
  // although it makes no new request.
  EXPECT_EQ(rig.backend->CacheRequests(2), 2);
  EXPECT_EQ(CacheSongPatches(e), 1);
  EXPECT_EQ(rig.backend->CacheRequests(2), 2);  // already cached: not asked again
}

TEST_F(InstrumentSettingsTest, WithoutACachingDeviceNoneIsAsked) {
  UseTrack(0, 1, 0).program = 10;
  EXPECT_EQ(CacheSongPatches(e), 0);
  EXPECT_EQ(rig.backend->CacheRequests(2), 0);
}

TEST_F(InstrumentSettingsTest, ShortMemoryStopsTheRunWithTheMessage) {
  UseTrack(0, 1).volume = 50;
  At(100);
  test::MessageRecorder messages;
  // The budget is set up last, so that the track and the message recorder are in place before
  // allocations are limited.
  test::AllocBudget budget(100);
  EXPECT_FALSE(SendInstrumentState(e, true));
  EXPECT_TRUE(rig.Sent().empty());
  EXPECT_EQ(messages.Ids(), std::vector<int>{msg::kRunningShortOfMemory});
}

// The pattern's channel goes before the track's, and the track's before the one in the event. So
// 0x93 becomes 0x96 for track channel 7, then 0x9B once the pattern has channel 12.
TEST_F(InstrumentSettingsTest, AuditionPlaysANoteOnTheOpenPatternsTrackAndChannel) {
  UseTrack(4, 7, 1);
  int16_t p = test::AddPattern(song, 4, 0, 500, NoteEvent(0, 0x90, 60));
  song.selection.openPattern = p;
  AuditionNote(e, 0x93, 64, 99);
  song.patterns[size_t(p)].channel = 12;
  AuditionNote(e, 0x93, 65, 98);
  AuditionNote(e, 0xB3, 7, 1);  // not a note: not auditioned
  auto sent = rig.Sent();
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_EQ(sent[0].packed, PackShort(0x96, 64, 99));
  EXPECT_EQ(sent[0].device, 1);
  // The note is ended by a note-on with velocity 0, at least 2 ms after it began. That makes two
  // messages for each audition, hence four in all.
  EXPECT_EQ(sent[1].packed, PackShort(0x96, 64, 0));
  EXPECT_GE(sent[1].sendMicros - sent[0].sendMicros, 2000);
  EXPECT_EQ(sent[2].packed, PackShort(0x9B, 65, 98));
  // With no pattern open, the current track decides instead.
  song.selection.openPattern = -1;
  song.selection.currentTrack = 5;
  UseTrack(5, 0, 0);
  rig.backend->ClearCapture();
  AuditionNote(e, 0x93, 66, 97);  // no channel anywhere: the event's own
  EXPECT_EQ(rig.Sent()[0].packed, PackShort(0x93, 66, 97));
}

// For a drum the track's channel comes first and the drum's own is the fallback: 0x99 while the
// track has none, 0x91 once it has channel 2. The muted drum adds nothing.
TEST_F(InstrumentSettingsTest, AuditionOfADrumTakesTheFirstChannelThatIsSet) {
  song.selection.currentTrack = 0;
  UseTrack(0, 0, 0);
  DrumRecord drum;
  drum.channel = 10;
  drum.key = 38;
  drum.velocity = 90;
  AuditionDrum(e, drum);
  song.tracks[0].channel = 2;
  AuditionDrum(e, drum);
  drum.mute = 1;
  AuditionDrum(e, drum);
  EXPECT_EQ(ShortsSent(), (std::vector<uint32_t>{PackShort(0x99, 38, 90), PackShort(0x99, 38, 0),
                                                 PackShort(0x91, 38, 90), PackShort(0x91, 38, 0)}));
}

// Here the channel argument counts from 0, so 3 gives 0xB3 directly.
TEST_F(InstrumentSettingsTest, MixerMessagesGoToTheMixerPort) {
  e.ports.mixerOutput.port = 1;
  e.ports.mixerOutput.handle = e.ports.outputs[1].handle;
  std::vector<uint32_t> recorded;
  e.ui.recordMixerMove = [&](uint32_t packed) { recorded.push_back(packed); };
  SendMixerMessage(e, 0xB0, 3, 7, 100);
  // With both bytes at 127 the bend reaches 16383, its true maximum; a low byte of 0 would stop at
  // 16256. The centre, 64, keeps its low byte at 0.
  SendMixerMessage(e, 0xE0, 3, 0, 127);  // a bend to the top raises its low byte too
  SendMixerMessage(e, 0xE0, 3, 0, 64);
  // Channel pressure has one data byte, so the value 20 moves into its place and the 0xFF is not
  // sent. The 0xFF status in the next call sends nothing.
  SendMixerMessage(e, 0xD0, 3, 0xFF, 20);
  SendMixerMessage(e, 0xFF, 3, 7, 1);
  MixerAllNotesOff(e, 3);
  std::vector<uint32_t> expected{PackShort(0xB3, 7, 100), PackShort(0xE3, 127, 127),
                                 PackShort(0xE3, 0, 64), PackShort(0xD3, 20),
                                 PackShort(0xB3, 123, 0)};
  EXPECT_EQ(ShortsSent(), expected);
  for (const auto& m : rig.Sent()) EXPECT_EQ(m.device, 1);
  EXPECT_TRUE(recorded.empty());
  // Moves are handed to the recording hook only in this state; the calls made before it left the
  // list empty.
  e.active = ActiveState::Recording;
  SendMixerMessage(e, 0xB0, 0, 10, 64);
  e.active = ActiveState::Stopped;
  EXPECT_EQ(recorded, std::vector<uint32_t>{PackShort(0xB0, 10, 64)});
}

// Only the first call sends. The second finds the pattern muted and the third finds no channel to
// send on, so neither adds to the two expected messages.
TEST_F(InstrumentSettingsTest, ChangedPatternSettingsAreSentOnTheirChannel) {
  UseTrack(0, 3, 1);
  int16_t p = test::AddPattern(song, 0, 0, 500, NoteEvent(0, 0x90, 60));
  song.patterns[size_t(p)].program = 4;
  song.patterns[size_t(p)].chorus = 20;
  SendPatternSettings(e, p);
  song.patterns[size_t(p)].mute = 1;
  SendPatternSettings(e, p);
  song.patterns[size_t(p)].mute = 0;
  song.tracks[0].channel = 0;
  SendPatternSettings(e, p);
  EXPECT_EQ(ShortsSent(), (std::vector<uint32_t>{PackShort(0xC2, 4), PackShort(0xB2, 93, 20)}));
  EXPECT_EQ(rig.Sent()[0].device, 1);
}

}  // namespace
}  // namespace tessera::engine

/*
 * Tests the metronome's clicks, count-in, settings and dialog through a full engine whose MIDI
 * output is captured. The transport starts playing or recording, the rig advances the engine tick
 * by tick, and each click is read back from the captured note-ons with the tick it fell in. Two
 * rules recur in the expected numbers: a start on a beat clicks before the first tick, and the
 * first song tick plays the start position without advancing, so later song beats fall one tick
 * later than their distance. Count-in beats have no such extra tick.
 */
#include "engine/metronome.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/midi_settings.h"
#include "engine/play_state.h"
#include "engine/scheduler.h"
#include "engine/transport.h"
#include "engine/transport_view.h"
#include "engine_fixture.h"
#include "model/conductor.h"
#include "model/midi_names.h"

namespace tessera::engine {
namespace {

// Global because the speaker hook is a plain function pointer and can carry no state; the fixture
// empties it for each test.
std::vector<std::pair<uint32_t, uint32_t>> gTones;
void RecordTone(uint32_t hz, uint32_t ms) { gTones.emplace_back(hz, ms); }

struct HeardClick {
  int tick;   // the tick (counted from 1) in which it sounded; 0: before the first
  char kind;  // 'B' bar, 'b' beat
  bool operator==(const HeardClick&) const = default;
};

// Lets a failed comparison print clicks as "B@0" or "b@193".
std::ostream& operator<<(std::ostream& os, const HeardClick& c) {
  return os << c.kind << "@" << c.tick;
}

// Starts each test with the metronome on, track 0 chosen for recording and the speaker hook caught
// by RecordTone. The hook outlives the fixture, so the destructor has to remove it.
class MetronomeTest : public ::testing::Test {
 protected:
  MetronomeTest() {
    song.selection.recordTrack = 0;
    e.options.metronome = true;
    gTones.clear();
    SetSpeakerClick(&RecordTone);
  }
  ~MetronomeTest() override { SetSpeakerClick(nullptr); }

  // Sets the signature both in the settings and at the conductor's start so that they agree, then
  // rebuilds the bar lengths that depend on them.
  void Signature(int16_t timebase, int16_t timeSig) {
    song.settings.timebase = timebase;
    song.settings.timeSig = timeSig;
    song.conductor.timeSig.values[0] = timeSig;
    RebuildBarLengths(song);
  }
  // Clicks are the note-ons with a velocity on channel 10; the velocity
  // tells a bar click (100) from a beat click (70).
  std::vector<HeardClick> Clicks(int since, int tick) const {
    // The parameter since is an index into the note-ons, not a tick: only those from there on are
    // taken, and all are labelled with the given tick. Song notes in these tests use status 0x91,
    // so the 0x99 filter leaves them out.
    std::vector<HeardClick> out;
    auto ons = rig.NoteOns();
    for (size_t i = size_t(since); i < ons.size(); ++i)
      if (ons[i].Status() == 0x99) out.push_back({tick, ons[i].Data2() == 100 ? 'B' : 'b'});
    return out;
  }
  // Runs n ticks one at a time and lists the clicks heard, the ones made
  // before the first tick included.
  std::vector<HeardClick> RunTicks(int n, std::vector<int32_t>* positions = nullptr) {
    std::vector<HeardClick> heard = Clicks(0, 0);
    for (int i = 1; i <= n; ++i) {
      // Taken before the tick, so only notes the tick adds are looked at.
      size_t before = rig.NoteOns().size();
      rig.Tick();
      for (const HeardClick& c : Clicks(int(before), i)) {
        heard.push_back(c);
        // Clicks made before the first tick get no position, so a caller that wants the lists to
        // match has to put in the first one itself.
        if (positions) positions->push_back(ReadPosition(e).songPosition);
      }
    }
    return heard;
  }
  int32_t Position() { return ReadPosition(e).songPosition; }

  test::EngineRig rig;
  Engine& e = *rig.engine;
  Song& song = *rig.song;
  Metronome m;
  // Refers to e and m, so it has to be declared after them; e and song in turn refer into rig.
  Transport t{e, m};
};

TEST_F(MetronomeTest, ClicksAreShortNotesOnTheMetronomePortWithBarAndBeatValues) {
  m.settings.beatPitch = 42;
  Click(m, e, ClickKind::Bar, true);
  Click(m, e, ClickKind::Beat, true);
  auto sent = rig.Sent();
  // Two clicks make four messages: each note-on is followed at once by one with velocity 0, which
  // ends the note.
  ASSERT_EQ(sent.size(), 4u);
  uint32_t expected[] = {host::PackShort(0x99, 37, 100), host::PackShort(0x99, 37, 0),
                         host::PackShort(0x99, 42, 70), host::PackShort(0x99, 42, 0)};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(sent[i].packed, expected[i]) << i;
    EXPECT_EQ(sent[i].device, 0);
  }
  EXPECT_TRUE(gTones.empty());  // the speaker is off by default
}

TEST_F(MetronomeTest, SpeakerClicksAreTonesOfTheirKind) {
  m.settings.speaker = true;
  m.settings.midi = false;
  Click(m, e, ClickKind::Bar, true);
  Click(m, e, ClickKind::Beat, true);
  EXPECT_TRUE(rig.Sent().empty());
  EXPECT_EQ(gTones, (std::vector<std::pair<uint32_t, uint32_t>>{{kBarClickHz, kClickMs},
                                                                {kBeatClickHz, kClickMs}}));
  gTones.clear();
  // Readying the speaker plays one tone of 1 ms in addition to the click tones.
  ReadySpeaker();
  EXPECT_EQ(gTones, (std::vector<std::pair<uint32_t, uint32_t>>{{kSpeakerReadyHz, 1}}));
}

TEST_F(MetronomeTest, WithoutAnOpenMetronomePortNothingIsSent) {
  e.ports.metronome.handle = 0;
  Click(m, e, ClickKind::Bar, true);
  EXPECT_TRUE(rig.Sent().empty());
}

TEST_F(MetronomeTest, RecordOnlyClicksWhileRecordingButNotWhilePlaying) {
  m.settings.countInBars = 0;
  // Gives the song something to play; its note is on another channel and does not count as a
  // click.
  test::AddPattern(song, 0, 0, 10000, test::NoteEvent(0, 0x91, 60));
  Play(t);
  // 800 ticks reach past the bar line at 768, so both bar and beat clicks would have had their
  // chance.
  EXPECT_TRUE(RunTicks(800).empty());
  Stop(t);
  Locate(t, 0);
  // Cleared before the start, because the first click sounds inside RecordButton and would
  // otherwise be lost or mixed with older notes.
  rig.backend->ClearCapture();
  RecordButton(t);
  auto heard = RunTicks(400);
  // The first tick plays the start without advancing, so song beats fall a tick later.
  EXPECT_EQ(heard, (std::vector<HeardClick>{{0, 'B'}, {193, 'b'}, {385, 'b'}}));

  // Record only off: playing clicks too.
  Stop(t);
  Locate(t, 0);
  m.settings.recordOnly = false;
  rig.backend->ClearCapture();
  Play(t);
  EXPECT_EQ(RunTicks(200), (std::vector<HeardClick>{{0, 'B'}, {193, 'b'}}));
}

// A 3/4 bar at 192 ticks per beat has 576 ticks, so two bars last 1152 ticks and hold six beats.
// The seventh click is the downbeat on which the song is due.
TEST_F(MetronomeTest, TwoBarCountInOfThreeFourClicksAtOnceThenFiveBeatsAndTheDownbeat) {
  Signature(192, 2);  // 3/4
  m.settings.countInBars = 2;
  RecordButton(t);
  CountInDisplay d = UpdateCountInDisplay(m);
  EXPECT_TRUE(d.shown);
  EXPECT_EQ(d.beats, 6);
  ASSERT_TRUE(CountInRunning(m));

  std::vector<int> shown;
  std::vector<HeardClick> heard = Clicks(0, 0);
  for (int i = 1; i <= 1152; ++i) {
    size_t before = rig.NoteOns().size();
    rig.Tick();
    for (const HeardClick& c : Clicks(int(before), i)) heard.push_back(c);
    CountInDisplay now = UpdateCountInDisplay(m);
    if (now.repaint) shown.push_back(now.beats);
    if (now.closed) shown.push_back(-1);
    // The song position stands still throughout the count-in, including its last tick.
    EXPECT_EQ(Position(), 0);
  }
  EXPECT_EQ(
      heard,
      (std::vector<HeardClick>{
          {0, 'B'}, {192, 'b'}, {384, 'b'}, {576, 'b'}, {768, 'b'}, {960, 'b'}, {1152, 'B'}}));
  // The display starts at 6, so only the later values are repaints; the -1 marks the moment the
  // window closes.
  EXPECT_EQ(shown, (std::vector<int>{5, 4, 3, 2, 1, -1}));
  EXPECT_FALSE(CountInRunning(m));
  EXPECT_FALSE(UpdateCountInDisplay(m).shown);

  // The song starts on the next tick without advancing: no second downbeat.
  size_t before = rig.NoteOns().size();
  // This tick plays the start position, whose downbeat the count-in has already sounded.
  rig.Tick();
  EXPECT_EQ(Position(), 0);
  EXPECT_EQ(rig.NoteOns().size(), before);
  rig.Tick();
  EXPECT_EQ(Position(), 1);
}

TEST_F(MetronomeTest, CountInFromBarFiveClicksEachBeatOfOneBar) {
  m.settings.countInBars = 1;
  Locate(t, 4 * 768);
  RecordButton(t);
  // One tick more than the bar's 768: the last is the song's first, which must add neither a click
  // nor a step.
  EXPECT_EQ(RunTicks(769),
            (std::vector<HeardClick>{{0, 'B'}, {192, 'b'}, {384, 'b'}, {576, 'b'}, {768, 'B'}}));
  EXPECT_EQ(Position(), 4 * 768);
  rig.Tick();
  EXPECT_EQ(Position(), 4 * 768 + 1);
}

TEST_F(MetronomeTest, CountInInsideABeatShortensTheFirstBeat) {
  m.settings.countInBars = 1;
  // Half a beat into bar five, so 96 ticks are left to the next beat. Nothing clicks at once; the
  // beats follow at 96, 288 and 480, and the bar line at 672. The count-in still lasts a whole bar
  // of 768 ticks.
  Locate(t, 4 * 768 + 96);
  RecordButton(t);
  auto heard = RunTicks(768);
  EXPECT_EQ(heard, (std::vector<HeardClick>{{96, 'b'}, {288, 'b'}, {480, 'b'}, {672, 'B'}}));
  EXPECT_FALSE(CountInRunning(m));
  rig.Tick();
  EXPECT_EQ(Position(), 4 * 768 + 96);
}

TEST_F(MetronomeTest, NoCountInUnderSyncOrWithZeroBars) {
  m.settings.countInBars = 0;
  RecordButton(t);
  EXPECT_FALSE(CountInRunning(m));
  Stop(t);
  m.settings.countInBars = 2;
  // With sync on, recording waits armed, and the two count-in bars set above are not used.
  t.syncOn = true;
  RecordButton(t);
  EXPECT_TRUE(ArmedWaiting(t));
  EXPECT_FALSE(CountInRunning(m));
  EXPECT_FALSE(UpdateCountInDisplay(m).shown);
}

TEST_F(MetronomeTest, StopDuringTheCountInEndsItWithoutATakeAndClosesTheWindow) {
  m.settings.countInBars = 2;
  int closed = 0;
  // Counts closed takes. A stop within the count-in must leave this at 0, since nothing has been
  // recorded yet.
  t.recorder.closeTake = [&](int32_t) { ++closed; };
  RecordButton(t);
  // 300 of the 1536 ticks of a two-bar count-in, so it is still running when the buttons are
  // pressed.
  RunTicks(300);
  PlayButton(t);  // ignored during the count-in
  EXPECT_EQ(t.run.load(), RunState::Record);
  EXPECT_TRUE(ViewTransport(t).grayed.play);
  Stop(t);
  EXPECT_EQ(closed, 0);
  EXPECT_FALSE(CountInRunning(m));
  CountInDisplay d = UpdateCountInDisplay(m);
  EXPECT_TRUE(d.closed);
  EXPECT_FALSE(d.shown);
}

TEST_F(MetronomeTest, NoSongEventPlaysDuringTheCountInAndTheFirstPlaysRightAfterIt) {
  m.settings.countInBars = 1;
  // The note lies exactly at the start position, where a count-in that let the song run early
  // would play it, and one that skipped the first tick would miss it.
  test::AddPattern(song, 1, 0, 10000, test::NoteEvent(768, 0x91, 60));
  Locate(t, 768);
  RecordButton(t);
  auto songNotes = [&] {
    int n = 0;
    for (const auto& on : rig.NoteOns()) n += on.Status() != 0x99;
    return n;
  };
  for (int i = 0; i < 768; ++i) {
    rig.Tick();
    ASSERT_EQ(songNotes(), 0) << "count-in tick " << i + 1;
  }
  ASSERT_FALSE(CountInRunning(m));
  rig.Tick();
  EXPECT_EQ(songNotes(), 1);
  EXPECT_EQ(Position(), 768);
}

TEST(MetronomeDefaults, SettingsAndDialogStartAsShipped) {
  MetronomeSettings s;
  EXPECT_FALSE(s.speaker);
  EXPECT_TRUE(s.midi);
  EXPECT_TRUE(s.recordOnly);
  // Settings count channels from 0, the dialog below from 1.
  EXPECT_EQ(s.channel, 9);  // channel 10
  EXPECT_EQ(s.barPitch, 37);
  EXPECT_EQ(s.beatPitch, 37);
  EXPECT_EQ(s.barVelocity, 100);
  EXPECT_EQ(s.beatVelocity, 70);
  EXPECT_EQ(s.countInBars, 1);

  MetronomeDialog d;
  EXPECT_FALSE(d.speaker);
  EXPECT_TRUE(d.midi);
  EXPECT_TRUE(d.recordOnly);
  EXPECT_EQ(d.channel, 10);
  EXPECT_EQ(d.barPitch, PitchName(37));
  EXPECT_EQ(d.beatPitch, PitchName(37));
  EXPECT_EQ(d.barVelocity, 100);
  EXPECT_EQ(d.beatVelocity, 70);
  EXPECT_EQ(d.countInBars, 1);
}

// Beats are counted in ticks of the signature in force, never in MIDI
// clocks: at 224 a clock is 9 1/3 ticks, and 24 whole clocks of 9 would
// put every beat 8 ticks early.
class MetronomeTimebaseTest : public MetronomeTest,
                              public ::testing::WithParamInterface<int16_t> {};

// Plays three bars in each signature and requires a click on each multiple of the beat and nowhere
// else. The count of clicks rules out extra ones, the positions rule out shifted ones.
TEST_P(MetronomeTimebaseTest, PlayingClicksFallExactlyOnEveryBeatAndBar) {
  int16_t timebase = GetParam();
  m.settings.recordOnly = false;
  m.settings.countInBars = 0;
  for (int16_t sig : {int16_t(3), int16_t(20), int16_t(36), int16_t(0)}) {  // 4/4 6/8 7/16 2/2
    SCOPED_TRACE(TimeSigText(sig));
    Signature(timebase, sig);
    test::AddPattern(song, 0, 0, 1 << 20, test::NoteEvent(0, 0x91, 60));
    Locate(t, 0);
    rig.backend->ClearCapture();
    Play(t);
    TimeSignature ts = TimeSigTable(sig);
    // At 192 a 6/8 beat is 192 * 4 / 8 = 96 ticks and the bar 576; at 224 a 7/16 beat is 56 ticks
    // and the bar 392.
    int32_t beat = timebase * 4 / ts.denominator;
    int32_t bar = beat * ts.numerator;
    // Holds the position of the click made by Play itself, for which RunTicks adds none.
    std::vector<int32_t> positions{0};
    // The extra tick makes up for the first one, which does not advance, so the run ends on the
    // downbeat of bar four. In 6/8 that makes 3 * 6 + 1 = 19 clicks.
    auto heard = RunTicks(3 * bar + 1, &positions);
    ASSERT_EQ(heard.size(), size_t(3 * ts.numerator + 1));
    for (size_t k = 0; k < heard.size(); ++k) {
      EXPECT_EQ(positions[k], int32_t(k) * beat);
      EXPECT_EQ(heard[k].kind, positions[k] % bar == 0 ? 'B' : 'b') << k;
    }
    Stop(t);
  }
}

TEST_P(MetronomeTimebaseTest, CountInBeatsAreWholeBeatsOfTheSignature) {
  int16_t timebase = GetParam();
  Signature(timebase, 20);  // 6/8
  m.settings.countInBars = 1;
  RecordButton(t);
  // An eighth note is half the timebase, such as 112 ticks at 224.
  int32_t beat = timebase / 2;
  auto heard = RunTicks(6 * beat);
  ASSERT_EQ(heard.size(), 7u);
  for (size_t k = 0; k < heard.size(); ++k) {
    // No tick is added here, as the count-in moves on from its first tick.
    EXPECT_EQ(heard[k].tick, int(k) * beat);
    EXPECT_EQ(heard[k].kind, k == 0 || k == 6 ? 'B' : 'b');
  }
  EXPECT_FALSE(CountInRunning(m));
}

INSTANTIATE_TEST_SUITE_P(EveryTimebase, MetronomeTimebaseTest, ::testing::ValuesIn(kTimebases));

// Runs three full cycles to show that no rounding error is carried from one to the next. For 10 in
// 3 parts each cycle needs two steps of 3 and one of 4.
TEST(DiffusedDivider, StepsAddUpExactlyAndDifferByOneAtMost) {
  struct Case {
    int32_t total, parts;
  };
  for (Case c : {Case{10, 3}, Case{768, 4}, Case{1000, 7}, Case{5, 5}}) {
    DiffusedDivider d;
    d.Reset(c.total, c.parts);
    int64_t sum = 0;
    // The extremes start at opposite ends, so the first step replaces both.
    int32_t low = c.total, high = 0;
    for (int i = 0; i < c.parts * 3; ++i) {
      int32_t step = d.Next();
      sum += step;
      low = std::min(low, step);
      high = std::max(high, step);
    }
    EXPECT_EQ(sum, 3 * int64_t(c.total));
    EXPECT_LE(high - low, 1);
  }
}

TEST_F(MetronomeTest, TheDialogClampsItsFieldsAndChoosesTheMetronomePort) {
  struct Case {
    int channel, barVelocity, countIn;
    uint8_t storedChannel, storedVelocity;
    int16_t countInStored;
  };
  // One case below the ranges, one above and one inside. Velocity stops at 1, not 0, because a
  // note-on with velocity 0 is a note-off. The count-in is held between 0 and 4 bars.
  for (Case c : {Case{0, 0, -1, 0, 1, 0}, Case{20, 200, 9, 15, 127, 4}, Case{3, 64, 2, 2, 64, 2}}) {
    MetronomeDialog d = MetronomeDialogOf(m, e);
    d.channel = c.channel;
    d.barVelocity = c.barVelocity;
    d.countInBars = c.countIn;
    ApplyMetronomeDialog(m, e, d);
    EXPECT_EQ(m.settings.channel, c.storedChannel);
    // Applying also writes the clamped value back into the dialog, again counted from 1: an entry
    // of 20 becomes 16.
    EXPECT_EQ(d.channel, c.storedChannel + 1);
    EXPECT_EQ(m.settings.barVelocity, c.storedVelocity);
    EXPECT_EQ(m.settings.countInBars, c.countInStored);
  }
  MetronomeDialog d = MetronomeDialogOf(m, e);
  EXPECT_EQ(d.barPitch, PitchName(37));
  d.beatPitch = "D 2";
  d.port = 1;
  d.speaker = true;
  ApplyMetronomeDialog(m, e, d);
  EXPECT_EQ(m.settings.beatPitch, 50);
  EXPECT_EQ(d.beatPitch, PitchName(50));
  EXPECT_TRUE(m.settings.speaker);
  EXPECT_EQ(e.ports.metronome.port, 1);
  // Sends a click to show that the new port is in use and not just stored.
  Click(m, e, ClickKind::Beat, true);
  ASSERT_FALSE(rig.Sent().empty());
  EXPECT_EQ(rig.Sent()[0].device, 1);

  d.port = 7;  // no device there: the port stays
  ApplyMetronomeDialog(m, e, d);
  EXPECT_EQ(e.ports.metronome.port, 1);
  // The refused choice is replaced in the dialog by the port still in force.
  EXPECT_EQ(d.port, 1);
}

}  // namespace
}  // namespace tessera::engine

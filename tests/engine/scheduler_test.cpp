/*
 * Checks the playback engine tick by tick: when ticks fall due, which notes, clicks and clock
 * bytes go out, and where the song position ends. Tests drive the rig in two ways: Play with
 * rig.clock.RunFor goes through the timer, while rig.Locate with rig.Tick steps an exact number of
 * ticks. The fixture hooks a Probe into the engine, and tests compare its records and the messages
 * captured by the rig with worked-out values. Unless a test sets a tempo, figures rest on 120 bpm
 * at 192 ticks per beat, which is 384 ticks a second.
 */
#include "engine/scheduler.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "engine/host/midi.h"
#include "engine/metronome.h"
#include "engine/track_player.h"
#include "engine/transport.h"
#include "engine_fixture.h"
#include "input_rig.h"
#include "model/play_change.h"
#include "model/tracks.h"

namespace tessera::engine {
namespace {

using host::PackShort;
using test::Event;
using test::NoteEvent;

// Records every tick the scheduler processes through its seams.
struct Probe {
  std::vector<int32_t> positions;  // after the advance
  // Filled in the same call as positions, so one index means the same tick in both.
  std::vector<int64_t> ideal;
  std::vector<std::pair<int32_t, bool>> clicks;  // position, accent
  std::vector<int> pieces;
  int countInTicks = 0;  // ticks the count-in still takes
  int countInTaken = 0;
  int chaseCalls = 0;
};

// Returning true takes the tick away from the song, false lets it play. The counter starts at 0,
// so a test that leaves it alone has no count-in.
bool CountIn(void* c, Engine&) {
  auto* p = static_cast<Probe*>(c);
  if (p->countInTicks == 0) return false;
  --p->countInTicks;
  ++p->countInTaken;
  return true;
}
// Samples the position and the due time of the tick being played. Ticks() counts these samples, so
// the timing tests rest on this hook.
void Punch(void* c, Engine& e) {
  auto* p = static_cast<Probe*>(c);
  p->positions.push_back(e.pos.songPosition);
  p->ideal.push_back(e.tickIdealMicros);
}
void Click(void* c, Engine& e, bool accent) {
  static_cast<Probe*>(c)->clicks.emplace_back(e.pos.songPosition, accent);
}
void QuarterFrame(void* c, Engine&, int piece) { static_cast<Probe*>(c)->pieces.push_back(piece); }
void Chase(void* c, Engine&) { ++static_cast<Probe*>(c)->chaseCalls; }

// The speaker click is a plain function with no context pointer, so its count has to be global,
// and a test must reset it before use.
int gSilentClicks = 0;
void SilentClick(uint32_t, uint32_t) { ++gSilentClicks; }

class SchedulerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The entries are positional. The first is the context handed back to each hook as its void
    // pointer, so the probe may be emptied in place but must keep its address while the engine
    // uses it.
    e.hooks = {&probe, &CountIn, &Punch, &Click, &QuarterFrame, &Chase, nullptr};
  }
  void Play(int32_t from = 0) { ASSERT_TRUE(StartPlaying(e, from)); }
  int Ticks() const { return int(probe.positions.size()); }
  // Writes the map as parallel arrays of tick and bpm. The kConductorEnd after the last entry
  // closes the list, so entries left over from a longer one do not count. The conductor must be
  // on, because otherwise the song plays at settings.tempo. Callers pass the entries in ascending
  // tick order.
  void SetTempoList(std::vector<std::pair<int32_t, int16_t>> entries) {
    song.conductor.conductorOn = true;
    for (size_t i = 0; i < entries.size(); ++i) {
      song.conductor.tempo.times[i] = entries[i].first;
      song.conductor.tempo.values[i] = entries[i].second;
    }
    song.conductor.tempo.times[entries.size()] = kConductorEnd;
  }

  // The rig has to be declared first: members are initialised in order of declaration, and the two
  // references below are bound to objects it holds.
  test::EngineRig rig;
  Engine& e = *rig.engine;
  Song& song = *rig.song;
  Probe probe;
};

TEST_F(SchedulerTest, EachTenMillisecondPeriodPlaysThreeOrFourTicksAt120) {
  Play();
  std::vector<int> perPeriod;
  for (int period = 0; period < 100; ++period) {
    int before = Ticks();
    rig.clock.RunFor(10);
    perPeriod.push_back(Ticks() - before);
  }
  // A period holds 10 / 2.604 = 3.84 ticks, so whole ticks come out as fours with a three now and
  // then.
  for (int n : perPeriod) EXPECT_TRUE(n == 3 || n == 4) << n;
  EXPECT_NEAR(Ticks(), 384, 1);  // one second
}

TEST_F(SchedulerTest, TicksAreDueWithinHalfAPeriodOfTheirCallback) {
  Play();
  rig.clock.RunFor(1000);
  ASSERT_GT(Ticks(), 380);
  for (size_t i = 0; i < probe.ideal.size(); ++i) {
    // Tick i is due one period after the start plus i exact tick lengths.
    double exact = 10000.0 + double(i) * 60e6 / (120 * 192);
    // A tick lasts 60e6 / 23040 = 2604.17 microseconds, so tick 384 is due at 1010000. Measuring
    // from the start and not from the previous tick lets a small error per tick add up until it
    // shows.
    EXPECT_NEAR(double(probe.ideal[i]), exact, 1000.0) << "tick " << i;
  }
}

TEST_F(SchedulerTest, IdealTimesOfMessagesAreTheirTicksDueTimes) {
  song.tracks[0].channel = 1;
  test::AddPattern(song, 0, 0, 2000, test::Cat({NoteEvent(0, 0x90, 60), NoteEvent(384, 0x90, 62)}));
  Play();
  rig.clock.RunFor(1100);
  auto ons = rig.NoteOns();
  ASSERT_EQ(ons.size(), 2u);
  // The notes are 384 ticks apart, which is one second. A message may be sent up to half a 10 ms
  // period before or after its due time, and 500 microseconds are slack.
  EXPECT_NEAR(double(ons[1].idealMicros - ons[0].idealMicros), 1e6, 1000.0);
  for (const auto& m : ons) EXPECT_LE(std::abs(m.sendMicros - m.idealMicros), 5500);
}

TEST_F(SchedulerTest, TenMinutesOfPlayNeitherDriftNorRaceAhead) {
  Play();
  rig.clock.RunFor(10 * 60 * 1000);
  // 600 seconds at 384 ticks make 230400. A tolerance of 3 leaves no room for a rounding error
  // that grows with each tick.
  EXPECT_NEAR(Ticks(), 10 * 60 * 384, 3);
  EXPECT_EQ(e.catchUpPasses, 0u);
  EXPECT_NEAR(double(probe.pieces.size()), 10 * 60 * 100, 2);  // quarter frames at 25 fps
  EXPECT_NEAR(double(e.timing.frameMs), 10 * 60 * 1000, 20);
}

TEST_F(SchedulerTest, ATempoChangeTakesEffectOnTheTickOfItsEntry) {
  SetTempoList({{0, 120}, {384, 60}});
  Play();
  rig.clock.RunFor(3000);
  ASSERT_GT(Ticks(), 500);
  ASSERT_EQ(probe.positions[384], 384);
  // The gap runs from tick i to tick i + 1, in milliseconds. Tick 384 brings the new tempo, so
  // gap(383), which ends on it, still has the old length and gap(384) is the first long one.
  auto gap = [&](int i) {
    return double(probe.ideal[size_t(i) + 1] - probe.ideal[size_t(i)]) / 1000;
  };
  EXPECT_NEAR(gap(382), 2.604, 0.002);
  EXPECT_NEAR(gap(383), 2.604, 0.002);
  // The tick after the entry follows one new tick length later: no period lost.
  for (int i = 384; i < 480; ++i) EXPECT_NEAR(gap(i), 5.208, 0.002) << "tick " << i;
  EXPECT_EQ(e.timing.tempo, 60);
}

// The exact due time of every tick under a tempo map: the fixed tick lengths
// summed from the first tick's due time.
std::vector<int64_t> FixedDueMicros(int64_t first, const std::vector<int>& tempoOfTick) {
  std::vector<int64_t> due;
  int64_t fixed = 0;
  // The lengths are summed in fixed point and converted only for each result, so the rounding of
  // the conversion never adds up. A tick's own length delays the next tick, not itself, hence the
  // push before the addition.
  for (int tempo : tempoOfTick) {
    due.push_back(first + fixed * 1000 / kFixedOneMs);
    fixed += MsPerTick(tempo, 192);
  }
  return due;
}

TEST_F(SchedulerTest, ManyTempoChangesLoseNoTimeAtAnyPeriod) {
  // A change every 7 ticks through speeds that make ticks shorter and longer
  // than the period; the fixed-point remainder must carry over each of them.
  const int speeds[] = {97, 133, 61, 250, 140, 8, 179, 120, 45, 211};
  std::vector<std::pair<int32_t, int16_t>> map;
  // The last entry lies at tick 299 * 7 = 2093 and its speed, 211, holds from there on. The
  // expected tempo below therefore clamps the index at 299, and the run must pass 2100 ticks to
  // have crossed the whole map.
  for (int i = 0; i < 300; ++i) map.emplace_back(i * 7, int16_t(speeds[i % 10]));
  for (int period : {1, 5, 10, 20}) {
    SCOPED_TRACE("period " + std::to_string(period));
    // Emptying the probe by assignment keeps it hooked into the engine and makes Ticks() count
    // from 0 again for this period.
    probe = {};
    SetTempoList(map);
    SetTimerPeriod(e, period, period / 2);
    const int64_t start = rig.clock.NowMicros();
    Play();
    rig.clock.RunFor(20000);
    StopPlaying(e);
    ASSERT_GT(Ticks(), 2100);
    std::vector<int> tempoOfTick;
    for (int tick = 0; tick < Ticks(); ++tick)
      tempoOfTick.push_back(speeds[std::min(tick / 7, 299) % 10]);
    // The first tick (3.2 ms at 97 bpm) is due after a whole period, at least 3 ms.
    const int64_t first = start + std::max(period, 3) * 1000;
    EXPECT_EQ(probe.ideal[0], first);
    const std::vector<int64_t> due = FixedDueMicros(first, tempoOfTick);
    for (int tick = 0; tick < Ticks(); ++tick) {
      ASSERT_EQ(probe.positions[size_t(tick)], tick);
      // One microsecond allows for rounding only. The assertion is fatal, so the first wrong tick
      // is reported and not the thousands after it.
      ASSERT_NEAR(double(probe.ideal[size_t(tick)]), double(due[size_t(tick)]), 1.0)
          << "tick " << tick;
    }
  }
}

TEST_F(SchedulerTest, TempoFromTheSpinnerKeepsTheTimeCountedTowardTheNextTick) {
  Play();
  // Five milliseconds past a callback, so the tempo changes between two callbacks, while time is
  // already counted toward the next tick.
  rig.clock.RunFor(505);
  const size_t before = probe.ideal.size();
  SetTempo(e, 60);
  rig.clock.RunFor(500);
  ASSERT_GT(probe.ideal.size(), before + 50);
  auto gap = [&](size_t i) { return double(probe.ideal[i + 1] - probe.ideal[i]) / 1000; };
  // The next tick was already counted at the old length; all that follow
  // have the new one.
  EXPECT_NEAR(gap(before - 1), 2.604, 0.002);
  for (size_t i = before; i + 1 < probe.ideal.size(); ++i)
    EXPECT_NEAR(gap(i), 5.208, 0.002) << "tick " << i;
}

TEST_F(SchedulerTest, PlayStartingLaterTakesTheTempoInForceThere) {
  SetTempoList({{0, 120}, {384, 60}, {768, 200}});
  // Tick 500 lies between entry 1 (384, 60 bpm) and entry 2 (768, 200 bpm). Entry 1 must apply
  // although the song never played across it, and entry 2 is the next one to wait for.
  Play(500);
  EXPECT_EQ(e.timing.tempo, 60);
  EXPECT_EQ(e.pos.nextTempoEntry, 2);
  StopPlaying(e);
  song.conductor.conductorOn = false;
  song.settings.tempo = 90;
  Play(500);
  EXPECT_EQ(e.timing.tempo, 90);  // the song's one tempo while the conductor is off
}

TEST_F(SchedulerTest, TimeSignatureChangesMoveTheBeatsAndBars) {
  song.conductor.conductorOn = true;
  song.conductor.timeSig.times[0] = 0;
  song.conductor.timeSig.values[0] = 3;  // 4/4
  song.conductor.timeSig.times[1] = 768;
  song.conductor.timeSig.values[1] = 2;  // 3/4
  song.conductor.timeSig.times[2] = kConductorEnd;
  e.options.metronome = true;
  rig.Locate(0);
  // 1345 ticks from 0 end on position 1344. Four beats of 192 fill the first bar up to 768 and
  // three more fill the second up to 1344, so both get the accent and bar 3 has just begun. The
  // starting tick gives no click.
  rig.Tick(1345);
  std::vector<std::pair<int32_t, bool>> expected{{192, false}, {384, false}, {576, false},
                                                 {768, true},  {960, false}, {1152, false},
                                                 {1344, true}};
  EXPECT_EQ(probe.clicks, expected);
  EXPECT_EQ(e.pos.bar, 3);
  EXPECT_EQ(e.pos.beatsPerBar, 3);
}

TEST_F(SchedulerTest, RelocateFindsBarBeatAndTickAcrossSignatures) {
  song.conductor.conductorOn = true;
  song.conductor.timeSig.times[1] = 768;
  song.conductor.timeSig.values[1] = 20;  // 6/8: 576-tick bars of 96-tick beats
  song.conductor.timeSig.times[2] = kConductorEnd;
  struct Case {
    int32_t tick, bar, beat, inBeat;
  };
  // Ticks 767 and 768 pin the boundary: the entry's own tick already belongs to the new signature.
  // For tick 1000, 1000 - 768 = 232 = 2 * 96 + 40, hence beat 3 and tick 40. The last case passes
  // three whole 6/8 bars and lands 97 ticks into the next, so bar 5, beat 2, tick 1.
  const Case cases[] = {{0, 1, 1, 0},
                        {767, 1, 4, 191},
                        {768, 2, 1, 0},
                        {1000, 2, 3, 40},
                        {768 + 576 * 3 + 97, 5, 2, 1}};
  for (const Case& c : cases) {
    rig.Locate(c.tick);
    EXPECT_EQ(e.pos.bar, c.bar) << c.tick;
    EXPECT_EQ(e.pos.beatInBar, c.beat) << c.tick;
    EXPECT_EQ(e.pos.tickInBeat, c.inBeat) << c.tick;
  }
}

TEST_F(SchedulerTest, CycleLoopsFromTheRightLocatorToTheLeftOneExclusive) {
  song.tracks[0].channel = 1;
  test::AddPattern(
      song, 0, 0, 4000,
      test::Cat({NoteEvent(768, 0x90, 60), NoteEvent(1535, 0x90, 61), NoteEvent(1536, 0x90, 62)}));
  song.settings.leftLocator = 768;
  song.settings.rightLocator = 1536;
  e.options.cycle = true;
  e.options.metronome = true;
  rig.Locate(700);
  rig.Tick(68 + 768 * 2 + 1);  // up to 768, two passes, and the tick after
  std::vector<uint8_t> keys;
  for (const auto& m : rig.NoteOns()) keys.push_back(m.Data1());
  // The tick reaching 1536 plays 768 instead: key 62 never sounds.
  EXPECT_EQ(keys, (std::vector<uint8_t>{60, 61, 60, 61, 60}));
  EXPECT_EQ(e.pos.songPosition, 768);
  EXPECT_EQ(e.pos.bar, 2);
  EXPECT_EQ(e.pos.beatInBar, 1);
  EXPECT_TRUE(e.cycleJump);
  // The loop's first beat still clicks as a bar.
  int accents = 0;
  // Position 768 is reached once by playing on from 700 and twice by the jump, which makes three
  // accents.
  for (auto [pos, accent] : probe.clicks) accents += pos == 768 && accent;
  EXPECT_EQ(accents, 3);
}

TEST_F(SchedulerTest, CycleWithoutARangeDoesNotHoldTheSongOnOneTick) {
  song.settings.leftLocator = 100;
  song.settings.rightLocator = 100;
  e.options.cycle = true;
  // With both locators on 100, a jump from the right one would land on it again and the song would
  // stay there. The range counts as no loop, so 200 ticks from 0 end on 199.
  rig.Locate(0);
  rig.Tick(200);
  EXPECT_EQ(e.pos.songPosition, 199);
  EXPECT_FALSE(e.cycleJump);
}

TEST_F(SchedulerTest, KillNotesOnCycleEndsSoundingNotesAtTheJump) {
  song.tracks[0].channel = 1;
  test::AddPattern(song, 0, 0, 4000, NoteEvent(800, 0x90, 60, 100, 5000));
  song.settings.leftLocator = 768;
  song.settings.rightLocator = 1536;
  e.options.cycle = true;
  // The note starts at 800 and lasts 5000 ticks, so it still sounds at the jump from 1536 to 768.
  // The capture is cleared after Locate so that messages sent while locating are not counted.
  for (bool kill : {false, true}) {
    e.options.killNotesOnCycle = kill;
    rig.Locate(768);
    rig.backend->ClearCapture();
    rig.Tick(768 + 1);
    EXPECT_EQ(rig.NoteOffs().size(), kill ? 1u : 0u) << kill;
  }
}

// A song position from outside relocates while notes sound: they must end.
TEST_F(SchedulerTest, RelocateEndsTheNotesStillSounding) {
  song.tracks[0].channel = 1;
  test::AddPattern(song, 0, 0, 4000, NoteEvent(0, 0x90, 60, 100, 3000));
  rig.Locate(0);
  rig.Tick(10);
  ASSERT_EQ(rig.NoteOffs().size(), 0u);
  {
    // Setting the position and finding everything again with Relocate belong together, so one
    // InterruptsOff scope covers both.
    InterruptsOff off(song);
    SetSongPosition(e, 1000);
    Relocate(e);
  }
  auto offs = rig.NoteOffs();
  ASSERT_EQ(offs.size(), 1u);
  // The note ends with a note-on of velocity 0, not with an 0x80 message.
  EXPECT_EQ(offs[0].packed, PackShort(0x90, 60, 0));
}

TEST_F(SchedulerTest, StopEndsLongNotesAndResetsTheControllersOfEveryOpenPort) {
  song.tracks[0].channel = 1;
  test::AddPattern(song, 0, 0, 100, NoteEvent(0, 0x90, 60, 100, 60000));
  Play();
  rig.clock.RunFor(500);
  rig.backend->ClearCapture();
  StopPlaying(e);
  auto sent = rig.Sent();
  // Two ports with 16 channels and six resets each make 192 messages, and the held note adds one
  // note-off. The resets go first: message 191 is the last of them, on device 1, and the note-off
  // closes the list.
  ASSERT_EQ(sent.size(), 2u * 16 * 6 + 1);
  std::vector<uint32_t> firstChannel;
  for (int i = 0; i < 6; ++i) firstChannel.push_back(sent[size_t(i)].packed);
  EXPECT_EQ(firstChannel, (std::vector<uint32_t>{PackShort(0xB0, 1, 0), PackShort(0xB0, 64, 0),
                                                 PackShort(0xB0, 121, 0), PackShort(0xB0, 123, 0),
                                                 PackShort(0xD0, 0), PackShort(0xE0, 0, 0x40)}));
  EXPECT_EQ(sent[2 * 16 * 6 - 1].device, 1);
  EXPECT_EQ(sent.back().packed, PackShort(0x90, 60, 0));
  EXPECT_EQ(e.active, ActiveState::Stopped);
  EXPECT_EQ(rig.clock.ActiveTimers(), 0);
  e.options.resetControllersOnStop = false;
  Play();
  rig.backend->ClearCapture();
  StopPlaying(e);
  EXPECT_EQ(rig.OfType(0xB0).size(), 0u);
}

TEST_F(SchedulerTest, The193rdNoteAtOnceIsSentWithoutANoteOff) {
  test::Bytes notes;
  // The notes fill 128 keys on the first channel and 65 on the second, so no key occurs twice on a
  // channel. Each lasts 48 ticks, so 60 ticks see every tracked note end, and the missing note-off
  // belongs to the one beyond the 192 that are tracked.
  for (int i = 0; i < 193; ++i)
    notes = test::Cat({notes, NoteEvent(0, uint8_t(0x90 | (i / 128)), uint8_t(i % 128), 100, 48)});
  test::AddPattern(song, 0, 0, 1000, notes);
  song.tracks[0].channel = 0;
  rig.Locate(0);
  rig.Tick(60);
  EXPECT_EQ(rig.NoteOns().size(), 193u);
  EXPECT_EQ(rig.NoteOffs().size(), 192u);
}

TEST_F(SchedulerTest, TrackAndPatternOffsetsAddUpBeforeTheClamp) {
  song.tracks[0].channel = 1;
  // Velocity 64 - 100 - 27 = -63 is raised to 1, since 0 would turn the note-on into a note-off.
  // Key 120 + 15 + 5 = 140 is lowered to 127.
  song.tracks[0].velocity = -100;
  song.tracks[0].transpose = 15;
  int16_t p = test::AddPattern(song, 0, 0, 100, NoteEvent(0, 0x90, 120, 64, 10));
  song.patterns[size_t(p)].velocity = -27;
  song.patterns[size_t(p)].transpose = 5;
  rig.Locate(0);
  rig.Tick(20);
  auto ons = rig.NoteOns();
  ASSERT_EQ(ons.size(), 1u);
  EXPECT_EQ(ons[0].packed, PackShort(0x90, 127, 1));
  ASSERT_EQ(rig.NoteOffs().size(), 1u);
  EXPECT_EQ(rig.NoteOffs()[0].Data1(), 127);  // the transposed key ends
}

TEST_F(SchedulerTest, MutingATrackWhilePlayingSilencesItsNextEvents) {
  song.tracks[0].channel = 1;
  test::AddPattern(song, 0, 0, 1000, test::Cat({NoteEvent(0, 0x90, 60), NoteEvent(100, 0x90, 61)}));
  rig.Locate(0);
  rig.Tick(50);
  // Ticks 0 to 49 have played. The next 100 cover the note at 100, so its silence shows that a
  // mute set while playing is obeyed without a new Locate.
  song.tracks[0].mute = 1;
  rig.Tick(100);
  EXPECT_EQ(rig.NoteOns().size(), 1u);
}

TEST_F(SchedulerTest, ReplaceRecordingMutesTheRecordTrackAndOverdubDoesNot) {
  song.tracks[0].channel = 1;
  SetRecordTrack(song, 0);
  test::AddPattern(song, 0, 0, 1000, NoteEvent(5, 0x90, 60));
  for (bool overdub : {false, true}) {
    rig.backend->ClearCapture();
    e.options.overdub = overdub;
    rig.Locate(0);
    // Setting the state by hand leaves transport and input out of it: the engine alone must
    // silence the record track.
    e.active = ActiveState::Recording;
    rig.Tick(10);
    EXPECT_EQ(rig.NoteOns().size(), overdub ? 1u : 0u) << overdub;
  }
}

TEST_F(SchedulerTest, ABusyLockSkipsPeriodsAndTheNextOneCatchesUp) {
  Play();
  rig.clock.RunFor(100);
  int before = Ticks();
  std::promise<void> held, release;
  std::thread holder([&] {
    song.playChange.lock.Lock();
    held.set_value();
    release.get_future().wait();
    song.playChange.lock.Unlock();
  });
  // Waits until the other thread really holds the lock. Without this the clock could run first and
  // no period would be missed.
  held.get_future().wait();
  rig.clock.RunFor(50);
  EXPECT_EQ(Ticks(), before);
  // Each of the five periods finds the lock taken, gives up without waiting and is counted.
  EXPECT_EQ(e.missedCallbacks.load(), 5u);
  release.set_value();
  holder.join();
  rig.clock.RunFor(10);
  // 60 ms of ticks, late by at most one period, none lost.
  EXPECT_NEAR(Ticks() - before, 60 * 384 / 1000, 2);
  // 160 ms have passed so far, so this completes one second, and the total must be the same as if
  // the lock had never been held.
  rig.clock.RunFor(1000 - 160);
  EXPECT_NEAR(Ticks(), 384, 1);
}

TEST_F(SchedulerTest, ALateCallbackPlaysEveryTickItMissed) {
  Play();
  rig.clock.RunFor(100);
  int before = Ticks();
  rig.clock.AdvanceMs(200);  // the machine was busy: one late callback
  EXPECT_GT(e.catchUpPasses, 0u);
  EXPECT_NEAR(Ticks() - before, 200 * 384 / 1000, 2);
}

TEST_F(SchedulerTest, ThePositionMessageIsPostedOnceUntilTheUpdateRan) {
  Play();
  rig.clock.RunFor(50);
  EXPECT_TRUE(e.update.Pending());
  EXPECT_TRUE(e.update.Take());
  EXPECT_FALSE(e.update.Take());  // one write for all the periods while pending
  e.update.Done();
  rig.clock.RunFor(10);
  EXPECT_TRUE(e.update.Take());
  e.update.Done();
  // While the hold-off is above 0 no update is posted. Counting down three times from 2 checks
  // that it stops at 0 and does not go below.
  e.update.sysexHoldOff = 2;
  rig.clock.RunFor(30);
  EXPECT_FALSE(e.update.Pending());
  e.update.CountDownHoldOff();
  e.update.CountDownHoldOff();
  e.update.CountDownHoldOff();
  EXPECT_EQ(e.update.sysexHoldOff.load(), 0);
  rig.clock.RunFor(10);
  EXPECT_TRUE(e.update.Pending());
}

TEST_F(SchedulerTest, PostingTwiceInOneMillisecondPostsOnce) {
  // The time stamp guards in addition to the pending flag: even after Done, a second post stamped
  // 7 is refused.
  PositionUpdate update;
  EXPECT_TRUE(update.Post(7));
  update.Done();
  EXPECT_FALSE(update.Post(7));
  EXPECT_TRUE(update.Post(8));
}

TEST_F(SchedulerTest, TheRealTimeSideNeverAllocates) {
  for (int16_t t = 0; t < 16; ++t) {
    test::Bytes notes;
    for (uint32_t tick = 0; tick < 4000; tick += 48)
      notes = test::Cat({notes, NoteEvent(tick, 0x90, uint8_t(40 + t), 90, 40),
                         Event(tick + 1, 0xB0, {7, uint8_t(tick % 128)})});
    notes = test::Cat({notes, Event(2000, 0xF0, {0x7E, 0x7F, 0x09, 0x01, 0xF7})});
    test::AddPattern(song, t, 0, 4000, notes);
  }
  song.settings.leftLocator = 0;
  song.settings.rightLocator = 3000;
  e.options.cycle = true;
  e.options.clockOutput = true;
  e.options.killNotesOnCycle = true;
  // The probe's vectors grow with each tick and would be counted as allocations, so the hooks are
  // taken out. Play stays ahead of the counter because only the running engine is checked, not its
  // start.
  e.hooks = {};
  Play();
  test::AllocationCount allocations;
  // Ten seconds make 3840 ticks, so the 3000-tick loop wraps and the jump is covered too. Take and
  // Done clear the pending update so that a new one can be posted.
  for (int i = 0; i < 1000; ++i) {
    rig.clock.RunFor(10);
    e.update.Take();
    e.update.Done();
  }
  // One late callback puts the catch-up passes under the same check.
  rig.clock.AdvanceMs(300);
  EXPECT_EQ(allocations.Count(), 0u);
  EXPECT_GT(rig.NoteOns().size(), 1000u);
}

// The same with every real-time module in place instead of the probe: the
// transport's count-in, punch and click seams, the metronome's clicks on
// the MIDI port and the speaker, and the MIDI input recording and echoing
// what is played between the ticks, through the cycle passes of a take.
TEST(SchedulerAllocations, TheRealTimeSideNeverAllocatesWithEveryModuleInstalled) {
  test::InputRig r;
  Engine& e = r.e;
  Song& song = r.song;
  Metronome metronome;
  Transport t{e, metronome};
  LinkTransport(r.input, t);
  for (int16_t track = 0; track < 16; ++track) {
    test::Bytes notes;
    for (uint32_t tick = 0; tick < 4000; tick += 48)
      notes = test::Cat({notes, NoteEvent(tick, 0x90, uint8_t(40 + track), 90, 40)});
    test::AddPattern(song, track, 0, 4000, notes);
  }
  song.selection.recordTrack = 0;
  song.tracks[0].channel = 1;
  metronome.settings.recordOnly = false;
  metronome.settings.speaker = true;
  metronome.settings.countInBars = 1;
  SetSpeakerClick(&SilentClick);
  gSilentClicks = 0;
  SetLeftLocator(t, 768);
  SetRightLocator(t, 1536);
  ToggleCycle(t);
  ToggleMetronome(t);
  Locate(t, 768);
  RecordButton(t);
  ASSERT_EQ(t.run.load(), RunState::Record);
  {
    test::AllocationCount allocations;
    // Six seconds at 120 bpm: the one-bar count-in takes two, and the other four cover two passes
    // of the 768-tick loop. A key goes down every fifth period and comes up two periods later, and
    // the i - 2 finds the same key again: i = 5 presses 65, i = 7 releases 60 + 5.
    for (int i = 0; i < 600; ++i) {
      r.rig.clock.RunFor(10);
      if (i % 5 == 0) r.Send(0x90, uint8_t(60 + i % 12), 100);
      if (i % 5 == 2) r.Send(0x80, uint8_t(60 + (i - 2) % 12), 0);
      e.update.Take();
      e.update.Done();
    }
    EXPECT_EQ(allocations.Count(), 0u);
  }
  // The speaker click is set for the whole process, so it is taken out again before other tests
  // run.
  SetSpeakerClick(nullptr);
  EXPECT_EQ(e.active, ActiveState::Recording) << "the count-in ended and recording runs";
  EXPECT_GT(gSilentClicks, 10);
  EXPECT_GT(r.rig.NoteOns().size(), 400u) << "the song played and the input was echoed";
  // 120 note-ons and 120 note-offs were sent, 240 in all.
  EXPECT_GT(r.input.inputCount.load(), 200u);
  StopButton(t);
}

TEST_F(SchedulerTest, MidiClockBytesFollowTheTicksWithStartContinueAndStop) {
  e.options.clockOutput = true;
  Play();
  rig.clock.RunFor(1000);
  StopPlaying(e);
  auto real = rig.Sent();
  ASSERT_FALSE(real.empty());
  EXPECT_EQ(real.front().packed, PackShort(0xFA));
  ASSERT_EQ(rig.OfType(0xFC).size(), 1u);
  size_t stop = 0;
  while (real[stop].packed != PackShort(0xFC)) ++stop;
  // After the stop byte no clock byte may follow.
  for (size_t i = stop; i < real.size(); ++i) EXPECT_NE(real[i].packed, PackShort(0xF8));
  int clocks = int(rig.OfType(0xF8).size());
  // The division rounds up: 384 ticks give 48 clocks, 24 to a beat, and a 385th tick would add
  // one.
  EXPECT_EQ(clocks, (Ticks() + 7) / 8);  // the first tick sends one, then every 8th
  rig.backend->ClearCapture();
  // Starting from tick 96 sends Continue (0xFB), where the start from 0 sent Start (0xFA).
  Play(96);
  EXPECT_EQ(rig.Sent().front().packed, PackShort(0xFB));
}

TEST_F(SchedulerTest, ACountInTakesTicksWithoutMovingTheSong) {
  probe.countInTicks = 768;
  song.tracks[0].channel = 1;
  test::AddPattern(song, 0, 0, 1000, NoteEvent(0, 0x90, 60));
  rig.Locate(0);
  rig.Tick(768);
  EXPECT_EQ(e.pos.songPosition, 0);
  EXPECT_TRUE(rig.NoteOns().empty());
  rig.Tick(1);
  EXPECT_EQ(e.pos.songPosition, 0);  // the first tick after the count-in plays tick 0
  EXPECT_EQ(rig.NoteOns().size(), 1u);
  EXPECT_EQ(probe.countInTaken, 768);
}

TEST_F(SchedulerTest, QuarterFramesRunThroughTheirEightPiecesOnTheInternalClock) {
  Play();
  rig.clock.RunFor(100);
  // At 25 fps a quarter frame is due every 10 ms, one per period, so ten periods send pieces 0 to
  // 7 and then 0 and 1.
  ASSERT_EQ(probe.pieces.size(), 10u);
  for (size_t i = 0; i < probe.pieces.size(); ++i) EXPECT_EQ(probe.pieces[i], int(i % 8));
  EXPECT_EQ(probe.chaseCalls, 0);
}

TEST_F(SchedulerTest, TimeCodeChaseSkipsHoldsAndHurriesTicksWithoutQuarterFrames) {
  Play();
  {
    InterruptsOff off(song);
    e.sync.timeCodeChase = true;
    e.sync.skipCounter = 4;
  }
  rig.clock.RunFor(20);  // 6 ticks due, the first 4 held back
  // Chase runs once per period, and no quarter frames go out while the engine follows time code.
  EXPECT_EQ(probe.chaseCalls, 2);
  EXPECT_TRUE(probe.pieces.empty());
  int held = Ticks();
  EXPECT_NEAR(held, 2, 1);
  {
    InterruptsOff off(song);
    e.sync.hurry = true;  // the next tick plays two
  }
  rig.clock.RunFor(10);
  // A period holds 3.84 ticks and the hurry adds one, 4.84 in all.
  EXPECT_NEAR(Ticks() - held, 5, 1);
}

TEST_F(SchedulerTest, ChangesWhilePlayingAreRefoundWithoutRepeatingTheCurrentTick) {
  song.tracks[0].channel = 1;
  test::AddPattern(song, 0, 0, 1000, test::Cat({NoteEvent(10, 0x90, 60), NoteEvent(20, 0x90, 61)}));
  rig.Locate(0);
  rig.Tick(11);  // tick 10 played
  BeginTrackChange(song, 1);
  EXPECT_FALSE(e.tracks[1].valid);
  // The new pattern starts at tick 15, still ahead of the position, so key 70 must sound between
  // the old notes at 10 and 20.
  test::AddPattern(song, 1, 15, 500, NoteEvent(0, 0x91, 70));
  EndTrackChange(song);
  // A change that alters nothing still makes track 0 find its place again. Tick 10 has already
  // played, so key 60 must not sound a second time.
  BeginTrackChange(song, 0);
  EndTrackChange(song);
  rig.Tick(20);
  std::vector<uint8_t> keys;
  for (const auto& m : rig.NoteOns()) keys.push_back(m.Data1());
  EXPECT_EQ(keys, (std::vector<uint8_t>{60, 70, 61}));
  EXPECT_EQ(e.highestTrack, 15);
}

TEST_F(SchedulerTest, ConductorChangesWhilePlayingAreRefound) {
  SetTempoList({{0, 120}});
  Play();
  rig.clock.RunFor(100);
  BeginConductorChange(song);
  // More than 30 ticks have played, so this entry lies behind the position. Ending the change must
  // apply it at once, as its tick will not come round again.
  song.conductor.tempo.times[1] = 10;
  song.conductor.tempo.values[1] = 90;
  song.conductor.tempo.times[2] = kConductorEnd;
  EndConductorChange(song);
  EXPECT_EQ(e.timing.tempo, 90);
  EXPECT_EQ(e.pos.nextTempoEntry, 2);
}

TEST_F(SchedulerTest, TrackSettingsOnDemand) {
  TrackRecord& t = song.tracks[2];
  // Channel 4 becomes the low status digit 3, and port 1 is device 1. Pan is stored around 0, so
  // 10 goes out as 64 + 10 = 74, and a reverb of -1 sends nothing. Bank also sends the program,
  // because a bank select takes effect only with the next program change.
  t.channel = 4;
  t.port = 1;
  t.bank = 1;
  t.program = 9;
  t.volume = 80;
  t.pan = 10;
  t.reverb = -1;
  t.chorus = 5;
  struct Case {
    TrackSetting which;
    std::vector<uint32_t> sent;
  };
  const Case cases[] = {
      {TrackSetting::All,
       {PackShort(0xB3, 0, 1), PackShort(0xC3, 9), PackShort(0xB3, 7, 80), PackShort(0xB3, 10, 74),
        PackShort(0xB3, 93, 5)}},
      {TrackSetting::Bank, {PackShort(0xB3, 0, 1), PackShort(0xC3, 9)}},
      {TrackSetting::Program, {PackShort(0xC3, 9)}},
      {TrackSetting::Pan, {PackShort(0xB3, 10, 74)}},
      {TrackSetting::Reverb, {}},
  };
  for (const Case& c : cases) {
    rig.backend->ClearCapture();
    SendTrackSettings(e, 2, c.which);
    std::vector<uint32_t> sent;
    for (const auto& m : rig.Sent()) {
      EXPECT_EQ(m.device, 1);
      sent.push_back(m.packed);
    }
    EXPECT_EQ(sent, c.sent) << int(c.which);
  }
  rig.backend->ClearCapture();
  // A muted track sends nothing, and neither does one with channel 0. The mute is lifted before
  // the second call so that each reason is tested alone.
  t.mute = 1;
  SendTrackSettings(e, 2, TrackSetting::All);
  t.mute = 0;
  t.channel = 0;
  SendTrackSettings(e, 2, TrackSetting::All);
  EXPECT_TRUE(rig.Sent().empty());
}

TEST_F(SchedulerTest, SetTempoIsClampedAndRetimesAPlayingSong) {
  Play();
  // 300 is held to the upper limit of 250 and 1 to the lower limit of 8. The clamped value is also
  // written back to the song, and tempo100 counts hundredths, so 8 reads 800.
  SetTempo(e, 300);
  EXPECT_EQ(e.timing.tempo, 250);
  EXPECT_EQ(song.settings.tempo, 250);
  EXPECT_EQ(e.timing.msPerTick, MsPerTick(250, 192));
  SetTempo(e, 1);
  EXPECT_EQ(e.timing.tempo100, 800);
  EXPECT_EQ(ReadPosition(e).tempo, 8);
}

TEST_F(SchedulerTest, PlayFailsCleanlyWhenNoTimerCanBeMade) {
  std::vector<uint32_t> ids;
  // SetEvent returns 0 once the clock has no timer left, so StartPlaying has to fail when it asks
  // for one.
  while (uint32_t id = rig.clock.SetEvent(
             1000, 1, [](void*, uint32_t) {}, nullptr, true))
    ids.push_back(id);
  EXPECT_FALSE(StartPlaying(e, 0));
  EXPECT_EQ(e.active, ActiveState::Stopped);
  EXPECT_FALSE(e.timerRunning);
  // A depth of 0 shows that the failed start leaves no timer period request open.
  EXPECT_EQ(rig.clock.PeriodDepth(), 0);
}

}  // namespace
}  // namespace tessera::engine

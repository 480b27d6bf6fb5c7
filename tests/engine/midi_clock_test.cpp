#include "engine/midi_clock.h"

#include <gtest/gtest.h>

#include <cmath>

#include "input_rig.h"
#include "model/conductor.h"

namespace tessera::engine {
namespace {

using host::PackShort;

std::vector<uint8_t> SyncStatuses(const test::EngineRig& rig) {
  std::vector<uint8_t> out;
  for (const auto& m : rig.Sent())
    if (!m.isLong && m.Status() >= 0xF0) out.push_back(m.Status());
  return out;
}

int Count(const std::vector<uint8_t>& statuses, uint8_t status) {
  return int(std::count(statuses.begin(), statuses.end(), status));
}

TEST(SongPosition, ReceivedSixteenthsBecomeTicks) {
  EXPECT_EQ(SongPositionTicks(16, 0, 192), 768);
  EXPECT_EQ(SongPositionTicks(0x7F, 0x7F, 192), 16383 * 48);
  EXPECT_EQ(SongPositionTicks(3, 0, 224), 168);  // sixteenths of 56 ticks, not 54
  EXPECT_EQ(SixteenthTicks(224), 56);
}

TEST(SongPosition, SpreadDelayFollowsTheTempoWithinTheResolution) {
  EXPECT_EQ(ClockSpreadDelayMs(120, 192, 1), 3u);  // 2.6 ms a tick
  EXPECT_EQ(ClockSpreadDelayMs(120, 192, 5), 5u);  // never below the resolution
  EXPECT_EQ(ClockSpreadDelayMs(250, 720, 0), 1u);  // never below 1 ms
  EXPECT_EQ(ClockSpreadDelayMs(30, 48, 1), 42u);   // 41.7 ms a tick
}

class ClockMasterTest : public ::testing::Test {
 protected:
  void SetUp() override { r.e.options.clockOutput = true; }
  test::InputRig r;
};

TEST_F(ClockMasterTest, StartContinueStopAndTwentyFourClocksAQuarter) {
  for (int16_t timebase : {48, 96, 192, 224, 720}) {
    r.rig.backend->ClearCapture();
    r.song.settings.timebase = timebase;
    RebuildBarLengths(r.song);
    ASSERT_TRUE(StartPlaying(r.e, 0));
    r.rig.clock.RunFor(2000);
    int64_t ticks = int64_t(r.e.pos.songPosition) + 1;  // the first tick does not advance
    StopPlaying(r.e);
    auto statuses = SyncStatuses(r.rig);
    ASSERT_FALSE(statuses.empty());
    EXPECT_EQ(statuses.front(), kMidiStart);
    EXPECT_EQ(statuses.back(), kMidiStop);
    // A clock on the first tick, then one each time 24 x ticks crosses a
    // multiple of the timebase: exactly 24 per quarter note.
    EXPECT_EQ(Count(statuses, kMidiClock), 24 * (ticks - 1) / timebase + 1) << timebase;
  }
}

TEST_F(ClockMasterTest, ContinueFromAnywhereButTheSongStart) {
  ASSERT_TRUE(StartPlaying(r.e, 768));
  r.rig.clock.RunFor(50);
  StopPlaying(r.e);
  EXPECT_EQ(SyncStatuses(r.rig).front(), kMidiContinue);
}

TEST_F(ClockMasterTest, NothingIsSentWithClockOutputOff) {
  r.e.options.clockOutput = false;
  ASSERT_TRUE(StartPlaying(r.e, 0));
  r.rig.clock.RunFor(200);
  StopPlaying(r.e);
  EXPECT_TRUE(SyncStatuses(r.rig).empty());
}

// A master at some tempo sends Start and then clocks; the song is armed.
class ClockSlaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Sync& s = r.input.sync;
    s.syncOn = true;
    s.source = SyncSource::MidiClock;
    s.armed = ActiveState::Playing;
    UpdateClockSource(s);
    SetTimerPeriod(r.e, 10, 1);
    r.Relocate(0);
  }
  // Sends clock k (1-based) at its time for a master at `tempo`.
  void ClockAt(int k, double tempo) {
    double due = k * 60000.0 / (tempo * 24);
    int64_t wait = std::llround(due) - elapsed;
    if (wait > 0) r.rig.clock.RunFor(uint32_t(wait));
    elapsed += std::max<int64_t>(wait, 0);
    r.Send(kMidiClock);
  }
  test::InputRig r;
  int64_t elapsed = 0;
};

TEST_F(ClockSlaveTest, FollowsMastersAtOtherTempos) {
  struct Case {
    double tempo;
    int16_t timebase;
  };
  const Case cases[] = {{130, 192}, {60, 192}, {250, 192}, {130, 224}, {90, 96}};
  for (const Case& c : cases) {
    r.song.settings.timebase = c.timebase;
    RebuildBarLengths(r.song);
    SetUp();
    elapsed = 0;
    r.Send(kMidiStart);
    ASSERT_EQ(r.e.active, ActiveState::Playing);
    for (int k = 1; k <= 97; ++k) {
      int64_t due = (int64_t(k - 1) * c.timebase + 23) / 24;  // the tick of clock k
      if (k > 1) {
        // Between clocks the song never runs past the master.
        ASSERT_LT(r.e.pos.songPosition, due) << c.tempo << " bpm, clock " << k;
      }
      ClockAt(k, c.tempo);
      ASSERT_EQ(r.e.pos.songPosition, due)
          << c.tempo << " bpm at " << c.timebase << ", clock " << k;
    }
    // Four quarter notes of clocks are exactly four quarter notes of song.
    EXPECT_EQ(r.e.pos.songPosition, 4 * c.timebase);
    r.Send(kMidiStop);
    EXPECT_TRUE(r.input.sync.stopRequest.exchange(false));
    SyncStopped(r.input.sync);
    InterruptsOff off(r.song);
    r.e.active = ActiveState::Stopped;
  }
}

TEST(SongPosition, ATickMeasuredFromTwoClocks) {
  EXPECT_EQ(MeasuredTickMicros(1000, 21833, 8), 2604);  // 120 bpm at 192
  EXPECT_EQ(MeasuredTickMicros(1000, 1000, 8), 0);      // not increasing
  EXPECT_EQ(MeasuredTickMicros(5000, 1000, 8), 0);
  EXPECT_EQ(MeasuredTickMicros(0, 1'000'000, 8), 0);  // a second apart: no master's clocks
  EXPECT_EQ(MeasuredTickMicros(0, 50'000, 0), 0);
}

// Clocks stamped on the master's exact time line but handed over late and
// unevenly, as a backend delivers them a period at a time: every tick the
// follower plays is due on the master's line, spread at its tempo.
TEST_F(ClockSlaveTest, TicksAreDueOnTheMastersTimeLineWhateverTheDeliveryJitter) {
  const double tempo = 100;  // the song's own tempo is 120
  const double clockMicros = 60e6 / (tempo * 24);
  const int64_t origin = r.rig.clock.NowMicros() + 5000;
  const int lateMs[] = {0, 3, 1, 4, 2};
  r.Send(kMidiStart);
  std::vector<std::pair<int32_t, int64_t>> due;  // each tick as it was played
  auto watch = [&] {
    if (due.empty() || due.back().first != r.e.pos.songPosition)
      due.emplace_back(r.e.pos.songPosition, r.e.positionMicros);
  };
  for (int k = 0; k < 48; ++k) {
    int64_t stamp = origin + std::llround(k * clockMicros);
    int64_t deliver = stamp + lateMs[k % 5] * 1000;
    while (r.rig.clock.NowMicros() < deliver) {
      r.rig.clock.RunFor(1);
      watch();
    }
    r.rig.backend->InjectShort(0, PackShort(kMidiClock), stamp);
    watch();
  }
  ASSERT_EQ(due.back().first, 47 * 8);
  const double tickMicros = clockMicros / 8;
  for (auto [position, micros] : due) {
    if (position < 16) continue;  // the spread follows the master from the second clock on
    double expected = origin + position * tickMicros;
    EXPECT_NEAR(double(micros), expected, 2.0) << "tick " << position;
  }
}

TEST_F(ClockSlaveTest, ASlowMasterLetsTheOneShotSpreadAllButTheLastTick) {
  r.Send(kMidiStart);
  ClockAt(1, 60);
  ClockAt(2, 60);
  r.rig.clock.RunFor(40);  // clock 3 of a 60 bpm master is due 41.7 ms after clock 2
  EXPECT_EQ(r.e.pos.songPosition, 15);
}

TEST_F(ClockSlaveTest, StartRelocatesToTheSongStartAndContinueDoesNot) {
  r.Relocate(500);
  r.Send(kMidiStart);
  EXPECT_EQ(r.e.pos.songPosition, 0);
  r.Send(kMidiStop);
  SyncStopped(r.input.sync);
  r.e.active = ActiveState::Stopped;
  r.Send(kSongPositionPointer, 16, 0);
  EXPECT_EQ(r.e.pos.songPosition, 768);
  EXPECT_EQ(r.e.pos.bar, 2);
  r.Send(kMidiContinue);
  r.Send(kMidiClock);
  EXPECT_EQ(r.e.pos.songPosition, 768);  // the first tick plays 768 without advancing
  ClockAt(2, 120);
  EXPECT_EQ(r.e.pos.songPosition, 776);
}

// The time code sent from an external start is that of where the song
// starts: Start goes to the song start first, Continue stays.
TEST_F(ClockSlaveTest, AnExternalStartSetsTheTimeCodeSendTimeFromThePosition) {
  r.e.options.timeCodeOutput = true;
  r.song.settings.smpteOffset = {1, 0, 0, 0};
  struct Case {
    uint8_t message;
    int sixteenths;  // of the song position sent before
    TimeCode sendTime;
  };
  const Case cases[] = {{kMidiStart, 10, {1, 0, 0, 0}}, {kMidiContinue, 16, {1, 0, 2, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.message));
    r.Send(kSongPositionPointer, uint8_t(c.sixteenths), 0);
    ASSERT_NE(r.e.pos.songPosition, 0);
    r.input.sync.sendTime = {9, 9, 9, 9};
    r.Send(c.message);
    ASSERT_EQ(r.e.active, ActiveState::Playing);
    EXPECT_EQ(r.input.sync.sendTime, c.sendTime);
    EXPECT_NE(r.input.sync.timeCodeTimer, 0u);
    r.Send(kMidiStop);
    SyncStopped(r.input.sync);
    InterruptsOff off(r.song);
    r.e.active = ActiveState::Stopped;
  }
}

// Quarter frames queued by the time code timer go out from the one-shot
// too, so that a master sending nothing more still gets them on time.
TEST_F(ClockSlaveTest, TheOneShotFlushesTheSyncQueueWithoutFurtherInput) {
  r.Send(kMidiStart);
  ClockAt(1, 120);
  Sync& s = r.input.sync;
  ASSERT_NE(s.clock.oneShot, 0u);
  r.rig.backend->ClearCapture();
  {
    InterruptsOff off(r.song);
    QueueSyncMessage(s, r.e.ports.syncOutput.handle, PackShort(0xF1, 0x25));
  }
  r.rig.clock.RunFor(s.clock.delayMs - 1);
  EXPECT_TRUE(r.rig.OfType(0xF1).empty());
  r.rig.clock.RunFor(1);
  auto sent = r.rig.OfType(0xF1);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].Data1(), 0x25);
  EXPECT_EQ(s.queue.count, 0);
  r.Send(kMidiStop);
  SyncStopped(s);
}

TEST_F(ClockSlaveTest, AnUnarmedTransportStaysStoppedAndOtherPortsAreNotFollowed) {
  r.input.sync.armed = ActiveState::Stopped;
  r.Send(kMidiStart);
  r.Send(kMidiClock);
  EXPECT_EQ(r.e.active, ActiveState::Stopped);
  EXPECT_FALSE(r.input.sync.startRequest.load());
  // Only the sync input port drives the slave.
  r.input.sync.armed = ActiveState::Playing;
  r.e.ports.syncInput.handle = 0;
  r.Send(kMidiStart);
  EXPECT_EQ(r.e.active, ActiveState::Stopped);
}

TEST_F(ClockSlaveTest, ClockBytesDoNotCountAsInputAndNothingAllocates) {
  r.Send(kMidiStart);
  uint32_t counted = r.input.inputCount.load();
  test::AllocationCount allocations;
  for (int k = 1; k <= 48; ++k) ClockAt(k, 140);
  EXPECT_EQ(allocations.Count(), 0u);
  EXPECT_EQ(r.input.inputCount.load(), counted);
}

}  // namespace
}  // namespace tessera::engine

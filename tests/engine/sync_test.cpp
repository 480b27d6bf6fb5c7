#include "engine/sync.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>

#include "engine/metronome.h"
#include "engine/transport.h"
#include "engine/transport_view.h"
#include "input_rig.h"
#include "model/message_ids.h"
#include "support/test_support.h"

namespace tessera::engine {
namespace {

using host::PackShort;
using test::Event;

void SetRate(Song& song, int32_t rate100) {
  song.settings.frameRate100 = int16_t(rate100);
  song.settings.frameRate = int16_t(FramesPerSecond(rate100));
}

// The frames that the captured quarter frames spell, in order.
std::vector<TimeCode> SentFrames(const test::EngineRig& rig, int32_t rate100, int* pieces) {
  std::vector<TimeCode> frames;
  QuarterFrameAssembly a;
  *pieces = 0;
  for (const auto& m : rig.Sent()) {
    if (m.isLong || m.Status() != 0xF1) continue;
    ++*pieces;
    TimeCode frame;
    if (AssembleQuarterFrame(a, m.Data1(), RateCode(rate100), frame)) frames.push_back(frame);
  }
  return frames;
}

class TimeCodeOutputTest : public ::testing::Test {
 protected:
  void SetUp() override { r.e.options.timeCodeOutput = true; }
  std::vector<TimeCode> PlayFrom(const TimeCode& start, uint32_t ms, int* pieces) {
    EXPECT_TRUE(StartPlaying(r.e, 0));
    r.input.sync.sendTime = start;
    r.rig.clock.RunFor(ms);
    StopPlaying(r.e);
    return SentFrames(r.rig, r.song.settings.frameRate100, pieces);
  }
  test::InputRig r;
};

TEST_F(TimeCodeOutputTest, QuarterFramesAtEachRateStepTwoFramesAFrame) {
  struct Case {
    int32_t rate100;
    int perSecond;  // quarter frames
  };
  const Case cases[] = {{2400, 96}, {2500, 100}, {3000, 120}, {2997, 120}};
  for (const Case& c : cases) {
    r.rig.backend->ClearCapture();
    SetRate(r.song, c.rate100);
    int pieces = 0;
    auto frames = PlayFrom({1, 2, 3, 0}, 1000, &pieces);
    EXPECT_NEAR(pieces, c.perSecond, 1) << c.rate100;
    ASSERT_GE(frames.size(), 10u) << c.rate100;
    EXPECT_EQ(frames[0], (TimeCode{1, 2, 3, 0}));
    int32_t fps = FramesPerSecond(c.rate100);
    for (size_t i = 1; i < frames.size(); ++i)
      EXPECT_EQ(TimeCodeFrameCount(frames[i], fps) - TimeCodeFrameCount(frames[i - 1], fps), 2)
          << c.rate100 << " frame " << i;
  }
}

TEST_F(TimeCodeOutputTest, DropFrameSkipsFramesZeroAndOneExceptEveryTenthMinute) {
  SetRate(r.song, 2997);
  int pieces = 0;
  auto frames = PlayFrom({0, 0, 59, 24}, 400, &pieces);
  ASSERT_GE(frames.size(), 4u);
  EXPECT_EQ(frames[0], (TimeCode{0, 0, 59, 24}));
  EXPECT_EQ(frames[1], (TimeCode{0, 0, 59, 26}));
  EXPECT_EQ(frames[2], (TimeCode{0, 0, 59, 28}));
  EXPECT_EQ(frames[3], (TimeCode{0, 1, 0, 2}));
  r.rig.backend->ClearCapture();
  frames = PlayFrom({0, 9, 59, 26}, 400, &pieces);
  ASSERT_GE(frames.size(), 3u);
  EXPECT_EQ(frames[1], (TimeCode{0, 9, 59, 28}));
  EXPECT_EQ(frames[2], (TimeCode{0, 10, 0, 0}));
}

TEST_F(TimeCodeOutputTest, SendTimeFollowsThePositionAndNothingIsSentWhenOff) {
  SetRate(r.song, 2500);
  r.song.settings.smpteOffset = {1, 0, 0, 0};
  {
    InterruptsOff off(r.song);
    SetSongPosition(r.e, 384);
    SetSendTimeFromPosition(r.input.sync);
  }
  EXPECT_EQ(r.input.sync.sendTime, (TimeCode{1, 0, 1, 0}));
  r.e.options.timeCodeOutput = false;
  int pieces = 0;
  auto frames = PlayFrom({0, 0, 0, 0}, 500, &pieces);
  EXPECT_EQ(pieces, 0);
  // The send time still runs (50 quarter frames, six whole frames of them),
  // so switching output on sends the right time.
  EXPECT_EQ(r.input.sync.sendTime, (TimeCode{0, 0, 0, 12}));
}

TEST_F(TimeCodeOutputTest, UnderMidiClockTheFiveMillisecondTimerQueuesForTheCallbacks) {
  SetRate(r.song, 2500);
  Sync& s = r.input.sync;
  s.syncOn = true;
  s.armed = ActiveState::Playing;
  UpdateClockSource(s);
  r.Relocate(0);
  r.Send(kMidiStart);
  ASSERT_NE(s.timeCodeTimer, 0u);
  // Quarter frames wait in the queue until a callback flushes it.
  r.rig.clock.RunFor(30);
  int pieces = 0;
  SentFrames(r.rig, 2500, &pieces);
  EXPECT_EQ(pieces, 0);
  EXPECT_EQ(s.queue.count, 3);
  for (int k = 1; k <= 50; ++k) {
    r.Send(kMidiClock);
    r.rig.clock.RunFor(20);
  }
  SentFrames(r.rig, 2500, &pieces);
  EXPECT_NEAR(pieces + s.queue.count, 103, 1);  // 10 ms apiece at 25 fps
  SyncStopped(s);
  EXPECT_EQ(s.timeCodeTimer, 0u);
}

// A master sending quarter frames on the virtual clock.
struct TimeCodeMaster {
  static void Fire(void* context, uint32_t) {
    auto& m = *static_cast<TimeCodeMaster*>(context);
    uint8_t data = uint8_t(m.piece << 4 | QuarterFrameNibble(m.label, m.piece, RateCode(m.rate)));
    m.rig->Send(0xF1, data);
    if (m.piece == 7) {
      m.lastComplete = m.label;
      AdvanceTwoFrames(m.label, m.rate);
    }
    m.piece = (m.piece + 1) & 7;
  }
  void Start(test::InputRig& r, TimeCode from, int32_t rate100) {
    rig = &r;
    label = from;
    rate = rate100;
    Arm();
  }
  // Goes on from where it stopped, the `held` quarter frames that were due
  // meanwhile arriving all at once, as after a stall on the way.
  void Resume(int held) {
    for (int k = 0; k < held; ++k) Fire(this, 0);
    Arm();
  }
  void Arm() {
    // 819200000 / rate100 fixed ms: 10 ms a quarter frame at 25 fps.
    id =
        rig->rig.clock.SetEvent(uint32_t(1000 / (FramesPerSecond(rate) * 4)), 0, &Fire, this, true);
  }
  void Stop(test::InputRig& r) { r.rig.clock.KillEvent(id); }
  test::InputRig* rig = nullptr;
  TimeCode label;
  TimeCode lastComplete{-1, -1, -1, -1};
  int32_t rate = 2500;
  int piece = 0;
  uint32_t id = 0;
};

class TimeCodeSlaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetRate(r.song, 2500);
    Sync& s = r.input.sync;
    s.syncOn = true;
    s.source = SyncSource::TimeCode;
    s.armed = ActiveState::Playing;
    UpdateClockSource(s);
    r.Relocate(0);
  }
  // Runs until the master has completed the frame `label`; false if it never does.
  bool RunUntilFrame(const TimeCode& label, int limitMs = 5000) {
    for (int ms = 0; ms < limitMs; ++ms) {
      r.rig.clock.RunFor(1);
      if (master.lastComplete == label) return true;
    }
    return false;
  }
  test::InputRig r;
  TimeCodeMaster master;
};

TEST_F(TimeCodeSlaveTest, LocksSixteenFramesAheadAndStartsAtTheExpectedFrame) {
  master.Start(r, {0, 0, 10, 0}, 2500);
  r.rig.clock.RunFor(80);  // the first complete frame, 00:00:10:00
  ASSERT_TRUE(r.input.sync.timeCode.located);
  // 10 s + 16 frames is 4,086 ticks; a sixteenth on from there, rounded down.
  EXPECT_EQ(r.e.pos.songPosition, 4128);
  EXPECT_EQ(r.e.sync.skipCounter, 42);
  EXPECT_EQ(r.e.active, ActiveState::Stopped);
  // Still waiting at 00:00:10:12; running once 00:00:10:14 is complete.
  r.rig.clock.RunFor(480);
  EXPECT_EQ(r.e.active, ActiveState::Stopped);
  r.rig.clock.RunFor(80);
  EXPECT_EQ(r.e.active, ActiveState::Playing);
  EXPECT_TRUE(r.e.sync.timeCodeChase);
  EXPECT_TRUE(r.input.sync.startRequest.load());
  // From here the chase keeps the song on the time code: two seconds on the
  // master is at 10 s + 16 frames + 2 s.
  r.rig.clock.RunFor(2000);
  int32_t expected = TimeCodeToTicks(r.song, {0, 0, 12, 16}, 120);
  EXPECT_LE(std::abs(r.e.pos.songPosition - expected), 4) << r.e.pos.songPosition;
  master.Stop(r);
  StopPlaying(r.e);
  SyncStopped(r.input.sync);
}

TEST_F(TimeCodeSlaveTest, TimeCodeBeforeTheSongStartWaitsAtBarOne) {
  r.song.settings.smpteOffset = {0, 0, 10, 0};
  master.Start(r, {0, 0, 9, 0}, 2500);
  r.rig.clock.RunFor(80);
  EXPECT_EQ(r.e.pos.songPosition, 288);  // 16 frames after the song start, rounded
  // At 25 fps the frames after 00:00:09:24 are odd: 00:00:10:15 comes in
  // place of the expected 00:00:10:14.
  ASSERT_TRUE(RunUntilFrame({0, 0, 10, 13}));
  EXPECT_EQ(r.e.active, ActiveState::Stopped);
  EXPECT_EQ(r.e.pos.bar, 1);
  ASSERT_TRUE(RunUntilFrame({0, 0, 10, 15}));
  EXPECT_EQ(r.e.active, ActiveState::Playing);
  // The chase counts the frame it started late on: a second on, the song is
  // where the master's last quarter frame puts it, 7/4 of a frame after the
  // start of 00:00:11:14 (not a frame behind).
  ASSERT_TRUE(RunUntilFrame({0, 0, 11, 14}));  // even again after 10:23
  int32_t expected = TimeCodeToTicks(r.song, {0, 0, 11, 14}, 120) +
                     7 * TimeCodeToTicks(r.song, {0, 0, 10, 1}, 120) / 4;
  EXPECT_LE(std::abs(r.e.pos.songPosition - expected), 4) << r.e.pos.songPosition;
  master.Stop(r);
  StopPlaying(r.e);
  SyncStopped(r.input.sync);
}

TEST_F(TimeCodeSlaveTest, LockIsLostAfterASecondWithoutAFrame) {
  master.Start(r, {0, 0, 10, 0}, 2500);
  ASSERT_TRUE(RunUntilFrame({0, 0, 10, 20}));
  ASSERT_EQ(r.e.active, ActiveState::Playing);
  master.Stop(r);
  r.rig.clock.RunFor(990);  // 99 or 100 timer periods of 10 ms since the last frame
  EXPECT_FALSE(r.input.sync.syncLost.load());
  r.rig.clock.RunFor(20);
  EXPECT_TRUE(r.input.sync.syncLost.load());
  // Recording is not written while sync is lost.
  {
    InterruptsOff off(r.song);
    BeginTake(r.input.recorder, r.e);
  }
  r.Send(0x90, 60, 100);
  EXPECT_EQ(TakeBytes(r.input.recorder.buffer), 0u);
  StopPlaying(r.e);
  SyncStopped(r.input.sync);
  EXPECT_FALSE(r.input.sync.syncLost.load());
}

TEST_F(TimeCodeSlaveTest, AtAShortPeriodALateFrameKeepsTheMasterAndOnlyASecondsSilenceLosesIt) {
  SetTimerPeriod(r.e, 1, 0);
  master.Start(r, {0, 0, 10, 0}, 2500);
  ASSERT_TRUE(RunUntilFrame({0, 0, 10, 20}));
  ASSERT_EQ(r.e.active, ActiveState::Playing);
  // The input stalls for 120 ms: the next complete frame comes 40 ms later
  // than the 80 ms they are apart, well over a hundred 1 ms periods.
  master.Stop(r);
  r.rig.clock.RunFor(120);
  master.Resume(12);
  ASSERT_TRUE(RunUntilFrame({0, 0, 11, 1}));  // odd labels after 10:24 at 25 fps
  EXPECT_FALSE(r.input.sync.syncLost.load());
  EXPECT_FALSE(r.input.sync.stopRequest.load());
  EXPECT_EQ(r.e.active, ActiveState::Playing);
  // Nothing was lost on the way, so the chase catches up with the master's
  // place: 00:00:11:05 is complete with its eighth quarter frame, sent 7/4
  // of a frame after the first.
  ASSERT_TRUE(RunUntilFrame({0, 0, 11, 5}));
  int32_t expected = TimeCodeToTicks(r.song, {0, 0, 11, 5}, 120) +
                     7 * TimeCodeToTicks(r.song, {0, 0, 0, 1}, 120) / 4;
  EXPECT_LE(std::abs(r.e.pos.songPosition - expected), 4) << r.e.pos.songPosition;
  master.Stop(r);
  r.rig.clock.RunFor(990);
  EXPECT_FALSE(r.input.sync.syncLost.load());
  r.rig.clock.RunFor(20);
  EXPECT_TRUE(r.input.sync.syncLost.load());
  EXPECT_TRUE(r.input.sync.stopRequest.load());
  StopPlaying(r.e);
  SyncStopped(r.input.sync);
}

TEST_F(TimeCodeSlaveTest, AMastersClockDoesNotDriveASongFollowingTimeCode) {
  r.Send(kMidiStart);
  for (int k = 0; k < 10; ++k) r.Send(kMidiClock);
  EXPECT_EQ(r.e.active, ActiveState::Stopped);
  EXPECT_EQ(r.e.pos.songPosition, 0);
  r.Send(kSongPositionPointer, 16, 0);  // the song position is still taken
  EXPECT_EQ(r.e.pos.songPosition, 768);
}

TEST_F(TimeCodeSlaveTest, AnotherFrameRateNeverLocks) {
  master.Start(r, {0, 0, 10, 0}, 3000);
  r.rig.clock.RunFor(2000);
  EXPECT_FALSE(r.input.sync.timeCode.located);
  EXPECT_EQ(r.e.active, ActiveState::Stopped);
}

TEST_F(TimeCodeSlaveTest, TheInstrumentChaseWaitsForTheUserInterface) {
  test::AddPattern(r.song, 0, 0, 8000, Event(10, 0xC0, {42}));
  r.Relocate(0);
  master.Start(r, {0, 0, 10, 0}, 2500);
  uint64_t before = 0;
  {
    test::AllocationCount allocations;
    r.rig.clock.RunFor(80);
    before = allocations.Count();
  }
  ASSERT_TRUE(r.input.sync.timeCode.located);
  EXPECT_EQ(before, 0u);  // nothing on the real-time side allocated
  EXPECT_TRUE(r.rig.OfType(0xC0).empty());
  // The song position went out at once, for slaved equipment.
  auto spp = r.rig.OfType(0xF2);
  ASSERT_EQ(spp.size(), 1u);
  EXPECT_EQ(spp[0].packed, PackShort(0xF2, 4128 / 48 & 0x7F, 4128 / 48 >> 7));
  master.Stop(r);
  EXPECT_TRUE(ServiceChaseRequest(r.input.sync));
  auto programs = r.rig.OfType(0xC0);
  ASSERT_EQ(programs.size(), 1u);
  EXPECT_EQ(programs[0].Data1(), 42);
  EXPECT_FALSE(ServiceChaseRequest(r.input.sync));
}

TEST_F(TimeCodeSlaveTest, QuarterFramesAreEchoedWhileChasingWithTimeCodeOutputOn) {
  r.e.options.timeCodeOutput = true;
  master.Start(r, {0, 0, 10, 0}, 2500);
  r.rig.clock.RunFor(560);
  EXPECT_TRUE(r.rig.OfType(0xF1).empty());  // not before the chase runs
  // The chase starts with the quarter frame at 640 ms; 650 to 760 follow.
  r.rig.clock.RunFor(200);
  EXPECT_EQ(r.rig.OfType(0xF1).size(), 13u);
  master.Stop(r);
  StopPlaying(r.e);
  SyncStopped(r.input.sync);
}

// The eight quarter frames of one label, as a master sends them.
void SendFrame(test::InputRig& r, const TimeCode& label, int32_t rate100) {
  for (int piece = 0; piece < 8; ++piece)
    r.Send(0xF1, uint8_t(piece << 4 | QuarterFrameNibble(label, piece, RateCode(rate100))));
}

// At 29.97 the lock target 16 frames on must be a label the master sends
// and the song can be located to. Before the minute the start time keeps
// its lead on the moved target.
TEST_F(TimeCodeSlaveTest, DropFrameLockTargetsAroundTheMinuteMoveToLabelsThatExist) {
  SetRate(r.song, 2997);
  struct Case {
    TimeCode received, target;
    std::optional<TimeCode> expected;
  };
  const Case cases[] = {
      {{0, 0, 59, 10}, {0, 0, 59, 26}, TimeCode{0, 0, 59, 24}},  // no label near the minute
      {{0, 0, 59, 12}, {0, 0, 59, 26}, TimeCode{0, 0, 59, 24}},  // 59:28 back 2
      {{0, 0, 59, 13}, {0, 0, 59, 26}, TimeCode{0, 0, 59, 24}},  // 59:29 back 3
      {{0, 0, 59, 14}, {0, 1, 0, 2}, TimeCode{0, 0, 59, 28}},    // 00:00 is skipped: on 2
      {{0, 0, 59, 15}, {0, 1, 0, 2}, TimeCode{0, 0, 59, 29}},    // 00:01 is skipped: on 1
      {{0, 9, 59, 14}, {0, 10, 0, 2}, TimeCode{0, 10, 0, 0}},    // a tenth minute keeps them
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.received);
    SyncStopped(r.input.sync);
    SendFrame(r, c.received, 2997);
    const TimeCodeSlave& tc = r.input.sync.timeCode;
    ASSERT_TRUE(tc.located);
    EXPECT_EQ(tc.lockTarget, c.target);
    if (c.expected) {
      EXPECT_EQ(tc.expectedLock, *c.expected);
    }
    int32_t ticks = TimeCodeToTicks(r.song, c.target, 120);
    EXPECT_EQ(r.e.pos.songPosition, (ticks + 48) / 48 * 48);
  }
}

TEST_F(TimeCodeSlaveTest, DropFrameMasterJustBeforeTheMinuteStartsAtTheMovedTime) {
  SetRate(r.song, 2997);
  struct Case {
    TimeCode from, before, starts;
  };
  // The target lies on 59:28 (moved back to 59:26), or on the skipped
  // labels of minute 1 (moved on to 00:02, which follows 59:29 at once).
  const Case cases[] = {
      {{0, 0, 59, 12}, {0, 0, 59, 22}, {0, 0, 59, 24}},
      {{0, 0, 59, 14}, {0, 0, 59, 26}, {0, 0, 59, 28}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from);
    master.Start(r, c.from, 2997);
    ASSERT_TRUE(RunUntilFrame(c.before));
    EXPECT_EQ(r.e.active, ActiveState::Stopped);
    ASSERT_TRUE(RunUntilFrame(c.starts));
    EXPECT_EQ(r.e.active, ActiveState::Playing);
    master.Stop(r);
    StopPlaying(r.e);
    SyncStopped(r.input.sync);
  }
}

// The chase counts real frames from the song start: a drop-frame label
// is two frames a minute ahead of them, except every tenth minute.
TEST_F(TimeCodeSlaveTest, DropFrameChaseCountsQuarterFramesWithoutTheDroppedLabels) {
  SetRate(r.song, 2997);
  struct Case {
    TimeCode received;  // the lock target is 16 frames on
    int64_t realFrames;
  };
  const Case cases[] = {
      {{0, 0, 30, 2}, 918},             // no minute yet
      {{0, 2, 0, 2}, 3618 - 4},         // two minutes
      {{0, 10, 0, 2}, 18018 - 18},      // nine of ten minutes drop
      {{1, 0, 0, 2}, 108018 - 108},     // an hour drops 108
      {{1, 3, 0, 2}, 113418 - 108 - 6}  // and three minutes more
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.received);
    SyncStopped(r.input.sync);
    SendFrame(r, c.received, 2997);
    ASSERT_TRUE(r.input.sync.timeCode.located);
    SendFrame(r, r.input.sync.timeCode.expectedLock, 2997);
    ASSERT_EQ(r.e.active, ActiveState::Playing);
    EXPECT_EQ(r.input.sync.timeCode.receivedQuarterFrames, c.realFrames * 4 - 1);
    StopPlaying(r.e);
  }
  SyncStopped(r.input.sync);
}

TEST(SyncOutputQueue, HoldsThirtyTwoMessagesAndDropsTheRest) {
  test::InputRig r;
  Sync& s = r.input.sync;
  int handle = r.e.ports.syncOutput.handle;
  {
    InterruptsOff off(r.song);
    for (int k = 0; k < kSyncQueueSize + 1; ++k) QueueSyncMessage(s, handle, PackShort(0xF1, k));
  }
  EXPECT_EQ(s.queue.count, 32);
  EXPECT_EQ(s.queue.dropped, 1u);
  EXPECT_TRUE(r.rig.OfType(0xF1).empty());
  {
    InterruptsOff off(r.song);
    FlushSyncQueue(s);
  }
  auto sent = r.rig.OfType(0xF1);
  ASSERT_EQ(sent.size(), 32u);
  for (int k = 0; k < 32; ++k) EXPECT_EQ(sent[size_t(k)].Data1(), k);
  EXPECT_EQ(s.queue.count, 0);
}

// The transport's sync switch, source and run state are the ones the slave follows.
class LinkedSyncTest : public ::testing::Test {
 protected:
  LinkedSyncTest() {
    LinkTransport(r.input, transport);
    test::AddPattern(r.song, 0, 0, 20000, {});
  }
  test::InputRig r;
  Metronome metronome;
  Transport transport{r.e, metronome};
  TransportShown shown;
};

TEST_F(LinkedSyncTest, AnArmedTransportStartsAndStopsWithTheMastersClock) {
  ASSERT_TRUE(ToggleSync(transport));
  ASSERT_TRUE(ArmedWaiting(transport));
  r.Send(kMidiStart);
  EXPECT_EQ(r.e.active, ActiveState::Playing);
  EXPECT_TRUE(transport.startRequest.load());
  for (int k = 0; k < 25; ++k) {
    if (k > 0) r.rig.clock.RunFor(20);
    r.Send(kMidiClock);
  }
  EXPECT_EQ(r.e.pos.songPosition, 192);  // one quarter note of clocks
  r.Send(kMidiStop);
  EXPECT_TRUE(transport.stopRequest.load());
  TransportUiUpdate(transport, shown);
  EXPECT_EQ(r.e.active, ActiveState::Stopped);
  EXPECT_TRUE(ArmedWaiting(transport));  // re-armed for the next start
}

TEST_F(LinkedSyncTest, AnExternalStartOnABeatClicksTheMetronome) {
  r.e.options.metronome = true;
  metronome.settings.recordOnly = false;
  struct Case {
    int sixteenths;     // -1: Start from the song start, else Continue from there
    int clickVelocity;  // 100 bar, 70 beat, 0 none
  };
  ASSERT_TRUE(ToggleSync(transport));
  for (Case c : {Case{-1, 100}, Case{4, 70}, Case{2, 0}, Case{16, 100}}) {
    SCOPED_TRACE(c.sixteenths);
    ASSERT_TRUE(ArmedWaiting(transport));
    if (c.sixteenths >= 0) r.Send(kSongPositionPointer, uint8_t(c.sixteenths), 0);
    r.rig.backend->ClearCapture();
    r.Send(c.sixteenths < 0 ? kMidiStart : kMidiContinue);
    ASSERT_EQ(r.e.active, ActiveState::Playing);
    std::vector<int> clicks;
    for (const auto& on : r.rig.NoteOns())
      if (on.Status() == 0x99) clicks.push_back(on.Data2());
    EXPECT_EQ(clicks, c.clickVelocity ? std::vector<int>{c.clickVelocity} : std::vector<int>{});
    r.Send(kMidiStop);
    TransportUiUpdate(transport, shown);
  }
}

TEST_F(LinkedSyncTest, TheTransportsSourceChoosesTheSlave) {
  transport.sync.source = SyncSource::TimeCode;
  ASSERT_TRUE(ToggleSync(transport));
  r.Send(kMidiStart);
  EXPECT_EQ(r.e.active, ActiveState::Stopped);
  EXPECT_EQ(transport.sync.ticksToTimeCode(384), (TimeCode{0, 0, 1, 0}));
  EXPECT_EQ(transport.sync.timeCodeToTicks({0, 0, 1, 0}), 384);
}

// Time code output starts at the song position's time code, whichever way
// the song starts: the scheduler's own start (as tessera-cli plays), the
// transport's Play, and a locate while playing.
class TimeCodeFromPositionTest : public ::testing::Test {
 protected:
  TimeCodeFromPositionTest() {
    r.e.options.timeCodeOutput = true;
    LinkTransport(r.input, transport);
    test::AddPattern(r.song, 0, 0, 200000, {});  // 120 bpm, 4/4 at 192
  }
  ~TimeCodeFromPositionTest() override { Stop(transport); }
  static int32_t Bar(int32_t bar) { return (bar - 1) * 768; }
  std::vector<TimeCode> Frames() {
    int pieces = 0;
    return SentFrames(r.rig, r.song.settings.frameRate100, &pieces);
  }
  test::InputRig r;
  Metronome metronome;
  Transport transport{r.e, metronome};
  TransportShown shown;
};

TEST_F(TimeCodeFromPositionTest, EveryRateStartsAtTheSongStartPlusThePositionsTime) {
  struct Case {
    int32_t rate100;
    int32_t bar;
    std::array<int16_t, 4> songStart;
    TimeCode first;
  };
  // Bar 30 of a 120 bpm song lies 58 s after bar 1.
  const Case cases[] = {
      {2400, 1, {0, 0, 0, 0}, {0, 0, 0, 0}},     {2400, 30, {0, 0, 0, 0}, {0, 0, 58, 0}},
      {2400, 1, {1, 0, 0, 0}, {1, 0, 0, 0}},     {2400, 30, {1, 0, 0, 0}, {1, 0, 58, 0}},
      {2500, 1, {0, 0, 0, 0}, {0, 0, 0, 0}},     {2500, 30, {0, 0, 0, 0}, {0, 0, 58, 0}},
      {2500, 1, {1, 0, 0, 0}, {1, 0, 0, 0}},     {2500, 30, {1, 0, 0, 0}, {1, 0, 58, 0}},
      {2997, 1, {0, 0, 0, 0}, {0, 0, 0, 0}},     {2997, 30, {0, 0, 0, 0}, {0, 0, 58, 0}},
      {2997, 1, {1, 0, 0, 0}, {1, 0, 0, 0}},     {2997, 30, {1, 0, 0, 0}, {1, 0, 58, 0}},
      {3000, 1, {0, 0, 0, 0}, {0, 0, 0, 0}},     {3000, 30, {0, 0, 0, 0}, {0, 0, 58, 0}},
      {3000, 1, {1, 0, 0, 0}, {1, 0, 0, 0}},     {3000, 30, {1, 0, 0, 0}, {1, 0, 58, 0}},
      {2500, 2, {0, 59, 59, 20}, {1, 0, 1, 20}},  // the start's frames and seconds carry
  };
  for (const Case& c : cases) {
    SetRate(r.song, c.rate100);
    r.song.settings.smpteOffset = c.songStart;
    for (bool transportPlay : {false, true}) {
      r.rig.backend->ClearCapture();
      if (transportPlay) {
        Locate(transport, Bar(c.bar));
        ASSERT_TRUE(Play(transport));
      } else {
        ASSERT_TRUE(StartPlaying(r.e, Bar(c.bar)));
      }
      r.rig.clock.RunFor(300);
      if (transportPlay)
        Stop(transport);
      else
        StopPlaying(r.e);
      auto frames = Frames();
      ASSERT_GE(frames.size(), 3u) << c.rate100;
      EXPECT_EQ(frames[0], c.first) << c.rate100 << " bar " << c.bar << " start " << c.songStart[0]
                                    << (transportPlay ? " Play" : " start");
    }
  }
}

TEST_F(TimeCodeFromPositionTest, ALocateWhilePlayingSendsTheNewPlacesTimeCode) {
  const int32_t rates[] = {2400, 2500, 2997, 3000};
  for (int32_t rate : rates) {
    SetRate(r.song, rate);
    r.song.settings.smpteOffset = {1, 0, 0, 0};
    Locate(transport, Bar(30));
    ASSERT_TRUE(Play(transport));
    r.rig.clock.RunFor(500);
    r.rig.backend->ClearCapture();
    Locate(transport, Bar(10));  // 18 s after bar 1
    r.rig.clock.RunFor(300);
    Stop(transport);
    auto frames = Frames();
    ASSERT_GE(frames.size(), 3u) << rate;
    EXPECT_EQ(frames[0], (TimeCode{1, 0, 18, 0})) << rate;
    int32_t fps = FramesPerSecond(rate);
    EXPECT_EQ(TimeCodeFrameCount(frames[1], fps) - TimeCodeFrameCount(frames[0], fps), 2) << rate;
  }
}

TEST_F(TimeCodeFromPositionTest, DropFrameReachesItsSkipFromALaterStart) {
  SetRate(r.song, 2997);
  for (int16_t hour : {0, 1}) {
    r.rig.backend->ClearCapture();
    r.song.settings.smpteOffset = {hour, 0, 0, 0};
    ASSERT_TRUE(StartPlaying(r.e, Bar(30)));
    r.rig.clock.RunFor(2300);
    StopPlaying(r.e);
    auto frames = Frames();
    auto at = std::find(frames.begin(), frames.end(), TimeCode{hour, 0, 59, 28});
    ASSERT_NE(at, frames.end()) << hour;
    ASSERT_NE(at + 1, frames.end()) << hour;
    EXPECT_EQ(*(at + 1), (TimeCode{hour, 1, 0, 2})) << hour;
    EXPECT_EQ(frames[0], (TimeCode{hour, 0, 58, 0})) << hour;
  }
}

}  // namespace
}  // namespace tessera::engine

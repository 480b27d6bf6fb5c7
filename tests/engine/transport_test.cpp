/*
 * Drives the transport through its buttons, locators, toggles and winding on an engine rig whose
 * virtual clock moves when a test runs it. Two states matter throughout: the transport's run state
 * is what was asked for, the engine's active state is what is happening, and they differ while the
 * transport is armed for an external start. Update plays the part of the user interface's periodic
 * pass, which acts on stop requests, the song end and a full record buffer. Results are read from
 * the position, the captured MIDI, the reported messages and the calls noted by a fake recorder.
 * At the default 120 bpm and 192 ticks a quarter, one second is 384 ticks.
 */
#include "engine/transport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/host/midi.h"
#include "engine/metronome.h"
#include "engine/scheduler.h"
#include "engine/transport_spinners.h"
#include "engine/transport_view.h"
#include "engine_fixture.h"
#include "model/conductor.h"
#include "model/message_ids.h"
#include "support/test_support.h"

namespace tessera::engine {
namespace {

using test::NoteEvent;

// Stands in for the recording module: every call the transport makes.
struct FakeRecorder {
  std::vector<std::string> calls;
  std::vector<int32_t> punchIns;
  std::vector<std::pair<int32_t, bool>> punchOuts;  // position, cycle pass
  std::vector<int32_t> takeEnds;
  bool overflow = false;

  // The punch callbacks are static and get the recorder back through the context pointer. They
  // note the position at the moment of the call, which lets the tests check the exact tick of a
  // punch.
  static void PunchIn(void* c, Engine& e) {
    static_cast<FakeRecorder*>(c)->punchIns.push_back(e.pos.songPosition);
  }
  static void PunchOut(void* c, Engine& e, bool cyclePass) {
    static_cast<FakeRecorder*>(c)->punchOuts.emplace_back(e.pos.songPosition, cyclePass);
  }

  // The callbacks keep a pointer to this object, so it must stay at its address for as long as the
  // transport may call them. Punches go to their own lists and do not appear in `calls`, so the
  // order tests on `calls` see just the take and sysex steps.
  void Install(Transport& t) {
    RecorderLink& r = t.recorder;
    r.context = this;
    r.punchIn = &PunchIn;
    r.punchOut = &PunchOut;
    auto note = [this](const char* name) { return [this, name] { calls.push_back(name); }; };
    r.clearBuffer = note("clear");
    r.beginTake = note("begin");
    r.endTake = note("end");
    r.attachSysex = note("attach");
    r.detachSysex = note("detach");
    r.closeTake = [this](int32_t end) {
      calls.push_back("close");
      takeEnds.push_back(end);
    };
    r.overflowed = [this] { return overflow; };
    r.enterRest = [this] {
      calls.push_back("rest");
      return true;
    };
  }
  int Count(const std::string& name) const {
    return int(std::count(calls.begin(), calls.end(), name));
  }
};

class TransportTest : public ::testing::Test {
 protected:
  // Without a count-in the time given to Run after a record start is song time from the first
  // tick. Recording needs a record track, so one is set here and the tests of its absence take it
  // away again.
  TransportTest() {
    metronome.settings.countInBars = 0;
    recorder.Install(t);
    song.selection.recordTrack = 0;
    song.tracks[0].channel = 1;
  }
  // A pattern on track 0 from 0 to `end` with a note at its start.
  void AddSong(int32_t end = 3072) { test::AddPattern(song, 0, 0, end, NoteEvent(0, 0x90, 60)); }
  int32_t Position() { return ReadPosition(e).songPosition; }
  ActiveState Active() { return e.active; }
  void Run(uint32_t ms) { rig.clock.RunFor(ms); }
  // Each call compares with the same `shown`, so the redraw flags tell what changed since the
  // previous Update of this test.
  TransportUpdate Update(bool dragging = false) {
    UiUpdateInput in;
    in.userDragging = dragging;
    return TransportUiUpdate(t, shown, in);
  }
  // The setters accept the locators in either order. Tests rely on this to build an empty or
  // reversed range, which is then refused or ignored by cycle and punch.
  void Locators(int32_t left, int32_t right) {
    SetLeftLocator(t, left);
    SetRightLocator(t, right);
  }
  // Under sync the external start arrives: the sync module copies the run
  // state into the active state.
  void ExternalStart() {
    InterruptsOff off(song);
    // Arm the transport before calling this: a run state other than Record, Stopped included, ends
    // as Playing.
    e.active = t.run.load() == RunState::Record ? ActiveState::Recording : ActiveState::Playing;
  }

  test::MessageRecorder messages;
  // Members are built in the order they are declared. The rig must come before the references into
  // it, and the metronome before the transport that is bound to it.
  test::EngineRig rig;
  Engine& e = *rig.engine;
  Song& song = *rig.song;
  Metronome metronome;
  Transport t{e, metronome};
  TransportShown shown;  // what the update last reported
  FakeRecorder recorder;
};

TEST_F(TransportTest, PlayStartsTheTimerGraysTheFileCommandsAndStopUndoesIt) {
  AddSong();
  EXPECT_TRUE(Play(t));
  EXPECT_EQ(t.run.load(), RunState::Play);
  EXPECT_EQ(Active(), ActiveState::Playing);
  EXPECT_TRUE(e.timerRunning);
  TransportView v = ViewTransport(t);
  EXPECT_TRUE(v.grayed.fileCommands);
  EXPECT_TRUE(v.grayed.goToEnd);
  EXPECT_TRUE(v.grayed.sync);
  EXPECT_TRUE(v.buttons.play);
  EXPECT_FALSE(v.buttons.stop);
  Run(500);
  // 500 ms are 192 ticks at the default tempo, so 150 leaves room for the start without letting a
  // stalled timer pass.
  EXPECT_GT(Position(), 150);
  StopButton(t);
  EXPECT_EQ(t.run.load(), RunState::Stopped);
  EXPECT_EQ(Active(), ActiveState::Stopped);
  EXPECT_FALSE(e.timerRunning);
  v = ViewTransport(t);
  EXPECT_FALSE(v.grayed.fileCommands);
  EXPECT_TRUE(v.buttons.stop);
  // Plain playback attaches and detaches the sysex input too, once each, so a later punch-in finds
  // it already attached.
  EXPECT_EQ(recorder.Count("attach"), 1);
  EXPECT_EQ(recorder.Count("detach"), 1);
}

// A start exactly at the end, 768, is refused like one beyond it. A song that is already playing
// is treated differently: it may stand on the end tick and is stopped one tick later.
TEST_F(TransportTest, PlayAtOrPastTheSongEndStartsNothing) {
  AddSong(768);
  Locate(t, 768);
  EXPECT_FALSE(Play(t));
  EXPECT_EQ(t.run.load(), RunState::Stopped);
  EXPECT_FALSE(e.timerRunning);
  PlayButton(t);
  EXPECT_EQ(t.run.load(), RunState::Stopped);
}

TEST_F(TransportTest, PlayButtonWithReturnToZeroPlaysFromTheStartWhenPastTheEnd) {
  AddSong(768);
  Locate(t, 1000);
  t.autoReturn = AutoReturn::ToZero;
  PlayButton(t);
  EXPECT_EQ(Active(), ActiveState::Playing);
  EXPECT_EQ(Position(), 0);
}

TEST_F(TransportTest, PlaybackStopsAtTheFirstUpdatePastTheEndButRecordingGoesOn) {
  AddSong(384);
  Play(t);
  Run(900);  // about 345 ticks: not yet past the end
  EXPECT_FALSE(Update().stopped);
  // The total is now 1100 ms or about 422 ticks, past the end at 384. The stop comes from the
  // update and not from the clock, so it shows up in the result of this Update.
  Run(200);
  TransportUpdate u = Update();
  EXPECT_TRUE(u.stopped);
  EXPECT_TRUE(u.redrawButtons);
  EXPECT_EQ(t.run.load(), RunState::Stopped);

  Locate(t, 0);
  RecordButton(t);
  // 1500 ms are 576 ticks, well past the end at 384. While recording, that is no reason to stop,
  // since a take may make the song longer.
  Run(1500);
  EXPECT_FALSE(Update().stopped);
  EXPECT_EQ(Active(), ActiveState::Recording);
}

TEST_F(TransportTest, UnderSyncPlayArmsAndPlayAgainStartsOnTheInternalClock) {
  AddSong();
  t.syncOn = true;
  // Under sync Play returns true although nothing moves: it sets the run state and leaves the
  // active state stopped and the timer off. That pair is what the tests call armed.
  EXPECT_TRUE(Play(t));
  EXPECT_EQ(t.run.load(), RunState::Play);
  EXPECT_EQ(Active(), ActiveState::Stopped);
  EXPECT_FALSE(e.timerRunning);
  EXPECT_TRUE(ArmedWaiting(t));
  StopButton(t);  // ignored while armed
  EXPECT_TRUE(ArmedWaiting(t));

  // The second press starts the song without the master. The override flag marks this, and
  // resumeArmed makes the next stop go back to waiting instead of ending fully stopped.
  PlayButton(t);
  EXPECT_EQ(Active(), ActiveState::Playing);
  EXPECT_TRUE(e.timerRunning);
  EXPECT_TRUE(t.internalClockOverride);
  EXPECT_TRUE(t.resumeArmed);
  EXPECT_TRUE(e.sync.internalClock);

  // The stop ends the override and re-arms.
  StopButton(t);
  EXPECT_FALSE(t.internalClockOverride);
  EXPECT_TRUE(ArmedWaiting(t));
  EXPECT_FALSE(e.timerRunning);
}

TEST_F(TransportTest, RecordWithoutARecordTrackWarnsAndChangesNothing) {
  song.selection.recordTrack = -1;
  AddSong();
  RecordButton(t);
  EXPECT_EQ(messages.Ids(), std::vector<int>{msg::kNoTrackSetToRecord});
  EXPECT_EQ(t.run.load(), RunState::Stopped);
  // The track check comes before any recorder call, so a refused record start cannot clear a
  // buffer that still holds something.
  EXPECT_TRUE(recorder.calls.empty());
}

TEST_F(TransportTest, RecordStartPreparesTheTakeThenRuns) {
  AddSong();
  RecordButton(t);
  // The buffer is emptied before the sysex input is attached and the take begins; the other way
  // round, data arriving at the start could be wiped.
  EXPECT_EQ(recorder.calls, (std::vector<std::string>{"clear", "attach", "begin"}));
  EXPECT_EQ(t.run.load(), RunState::Record);
  EXPECT_EQ(Active(), ActiveState::Recording);
  EXPECT_TRUE(e.timerRunning);
  RecordButton(t);  // already recording: nothing
  EXPECT_EQ(recorder.calls.size(), 3u);
}

TEST_F(TransportTest, RecordUnderSyncArmsAndRecordAgainRearmsForRecording) {
  AddSong();
  t.syncOn = true;
  Play(t);
  RecordButton(t);
  EXPECT_EQ(t.run.load(), RunState::Record);
  EXPECT_EQ(Active(), ActiveState::Stopped);
  EXPECT_FALSE(e.timerRunning);
  // The external start copies the run state, so it yields Recording here only because Record
  // replaced the Play that was armed first.
  ExternalStart();
  EXPECT_EQ(Active(), ActiveState::Recording);
}

TEST_F(TransportTest, RecordWhilePlayingPunchesInAndPlayPunchesOut) {
  AddSong();
  Play(t);
  Run(200);
  // Play has already noted an attach. Clearing the list shows that the punch-in adds just clear
  // and begin and does not attach a second time.
  recorder.calls.clear();
  RecordButton(t);
  EXPECT_EQ(recorder.calls, (std::vector<std::string>{"clear", "begin"}));
  EXPECT_EQ(Active(), ActiveState::Recording);
  EXPECT_TRUE(ViewTransport(t).buttons.record);
  Run(200);
  PlayButton(t);
  EXPECT_EQ(recorder.Count("end"), 1);
  EXPECT_EQ(Active(), ActiveState::Playing);
  EXPECT_EQ(t.run.load(), RunState::Play);
  EXPECT_TRUE(e.timerRunning);
}

TEST_F(TransportTest, StopWhileRecordingClosesTheTakeAtThePositionOrTheRightLocator) {
  struct Case {
    bool cycle;
    int32_t right;
    bool endsAtRight;
  };
  // 500 ms bring the song to about 192 ticks, far from the right locator at 2000, so the two
  // possible take ends cannot be confused. With cycle on, the take is closed at the right locator
  // even though the song never got there.
  for (Case c : {Case{false, 0, false}, Case{true, 2000, true}}) {
    SCOPED_TRACE(c.cycle);
    AddSong();
    Locators(0, c.right);
    if (c.cycle) {
      ASSERT_TRUE(ToggleCycle(t));
    }
    recorder.takeEnds.clear();
    RecordButton(t);
    Run(500);
    StopButton(t);
    ASSERT_EQ(recorder.takeEnds.size(), 1u);
    // Auto return is off by default, so the position read after the stop is still the one where
    // the recording ended.
    EXPECT_EQ(recorder.takeEnds[0], c.endsAtRight ? c.right : Position());
    EXPECT_EQ(t.run.load(), RunState::Stopped);
    if (c.cycle) ToggleCycle(t);
    Locate(t, 0);
  }
}

TEST_F(TransportTest, StopButtonWhileStoppedEntersAStepRecordingRest) {
  StopButton(t);
  EXPECT_EQ(recorder.calls, std::vector<std::string>{"rest"});
}

TEST_F(TransportTest, AutoReturnPlacesTheSongAfterStop) {
  struct Case {
    AutoReturn mode;
    int32_t expected;  // -1: where the song stopped
  };
  for (Case c :
       {Case{AutoReturn::Off, -1}, Case{AutoReturn::ToZero, 0}, Case{AutoReturn::ToStart, 384}}) {
    SCOPED_TRACE(int(c.mode));
    AddSong();
    t.autoReturn = AutoReturn::Off;
    Locate(t, 384);
    t.autoReturn = c.mode;
    Play(t);
    // 400 ms add about 153 ticks to the start at 384. The stop position near 537 thus differs from
    // both 0 and 384, and each mode has an outcome of its own.
    Run(400);
    int32_t stoppedAt = Position();
    StopButton(t);
    EXPECT_EQ(Position(), c.expected < 0 ? stoppedAt : c.expected);
  }
}

TEST_F(TransportTest, StepAutoReturnCyclesOffZeroLastStart) {
  std::vector<std::string> texts;
  // The text is read before each step, so four readings show the three modes and the wrap back to
  // the first.
  for (int i = 0; i < 4; ++i) {
    texts.push_back(ViewTransport(t).autoReturnText);
    StepAutoReturn(t);
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"     Off      ", "    Zero    ", " Last Start ",
                                             "     Off      "}));
}

// A jump ends the take, since its events would no longer be continuous. The song goes on from the
// new place as plain playback, and the return position moves along with the jump.
TEST_F(TransportTest, LocateWhileRecordingResumesAsPlaying) {
  AddSong();
  RecordButton(t);
  Run(300);
  Locate(t, 768);
  EXPECT_EQ(recorder.Count("close"), 1);
  EXPECT_EQ(Active(), ActiveState::Playing);
  EXPECT_EQ(t.run.load(), RunState::Play);
  EXPECT_EQ(Position(), 768);
  EXPECT_EQ(e.returnPosition, 768);
}

TEST_F(TransportTest, LocateWhileStoppedResetsControllersAndChasesWithoutStarting) {
  AddSong();
  rig.backend->ClearCapture();
  Locate(t, 500);
  EXPECT_EQ(Position(), 500);
  EXPECT_EQ(Active(), ActiveState::Stopped);
  EXPECT_FALSE(e.timerRunning);
  // Controller 121 on every channel of both open ports.
  int resets = 0;
  for (const auto& m : rig.OfType(0xB0)) resets += m.Data1() == 121;
  // Sixteen channels on each of two ports give 32 resets.
  EXPECT_EQ(resets, 32);
  PositionSnapshot p = ReadPosition(e);
  // Bars and beats count from 1 and ticks from 0: 500 is two beats of 192 plus 116, hence bar 1,
  // beat 3, tick 116.
  EXPECT_EQ(p.bar, 1);
  EXPECT_EQ(p.beat, 3);
  EXPECT_EQ(p.tick, 116);
}

// The wait runs on the virtual clock inside Locate, so it can be measured there without real time
// passing. It applies to a running song even with sync off, and a stopped song must not pay for
// it.
TEST_F(TransportTest, LocateWhileRunningWaitsTheRelocateDelay) {
  AddSong();
  t.sync.relocateDelayMs = 500;
  Play(t);
  Run(100);
  uint32_t before = rig.clock.GetTime();
  Locate(t, 384);
  EXPECT_GE(rig.clock.GetTime() - before, 500u);
  EXPECT_EQ(Active(), ActiveState::Playing);
  before = rig.clock.GetTime();
  StopButton(t);
  Locate(t, 0);  // stopped: no wait
  EXPECT_EQ(rig.clock.GetTime(), before);
}

TEST_F(TransportTest, LocateWhileArmedRearmsAtTheNewPlace) {
  AddSong();
  song.selection.recordTrack = 0;
  t.syncOn = true;
  Play(t);
  Locate(t, 768);
  EXPECT_TRUE(ArmedWaiting(t));
  EXPECT_EQ(t.run.load(), RunState::Play);
  EXPECT_EQ(e.seekPosition, 768);
  // The Stop button is ignored while armed, so Stop is called directly before the transport is
  // armed anew for recording.
  Stop(t, {false, false, false});
  RecordButton(t);  // armed to record: stays so
  Locate(t, 384);
  EXPECT_TRUE(ArmedWaiting(t));
  EXPECT_EQ(t.run.load(), RunState::Record);
  EXPECT_EQ(e.seekPosition, 384);
}

TEST_F(TransportTest, GoToEndAndReturnToZeroAreIgnoredWhereNotAllowed) {
  AddSong(1536);
  GoToEnd(t);
  EXPECT_EQ(Position(), 1536);
  Locate(t, 0);
  Play(t);
  Run(100);
  int32_t playing = Position();
  GoToEnd(t);  // ignored while active
  EXPECT_NEAR(Position(), playing, 1);
  ReturnToZero(t);
  EXPECT_EQ(Position(), 0);
  StopButton(t);

  // Slaved to MIDI clock and active: return to zero is ignored.
  t.syncOn = true;
  Play(t);
  ExternalStart();
  {
    InterruptsOff off(song);
    // The song is moved off zero first; otherwise a return to zero that wrongly went through would
    // leave no trace.
    SetSongPosition(e, 300);
  }
  ReturnToZero(t);
  EXPECT_EQ(Position(), 300);
  EXPECT_TRUE(ViewTransport(t).grayed.returnToZero);
}

TEST_F(TransportTest, GoToTheLocators) {
  AddSong();
  Locators(384, 960);
  GoToRightLocator(t);
  EXPECT_EQ(Position(), 960);
  GoToLeftLocator(t);
  EXPECT_EQ(Position(), 384);
}

// The position pointer counts sixteenths of a quarter of the timebase; at
// 224 ticks per clock x 6 is 54 ticks, which would lose a sixteenth every
// few bars.
TEST_F(TransportTest, SongPositionPointerCountsTrueSixteenthsAtEveryTimebase) {
  struct Case {
    int16_t timebase;
    int32_t tick;
    int32_t sixteenths;
  };
  // One pointer unit is a quarter of the timebase, rounded down. At 192 it is 48 ticks, so 1000
  // gives 20 and the song itself is moved back to 960, the place the pointer names. At 224 it is
  // 56 ticks, and 8064 and 8119 both give 144.
  e.options.clockOutput = true;
  for (Case c : {Case{192, 1000, 20}, Case{192, 768, 16}, Case{224, 9 * 896, 144},
                 Case{224, 9 * 896 + 55, 144}, Case{72, 18 * 10 + 5, 10}}) {
    SCOPED_TRACE(c.timebase);
    song.settings.timebase = c.timebase;
    // Bar lengths depend on the timebase, so they are rebuilt before anything locates by bars.
    RebuildBarLengths(song);
    rig.backend->ClearCapture();
    Locate(t, c.tick);
    auto spp = rig.OfType(0xF2);
    ASSERT_EQ(spp.size(), 1u);
    // The pointer is sent as two seven-bit halves, low half first.
    EXPECT_EQ(spp[0].Data1() + spp[0].Data2() * 128, c.sixteenths);
    EXPECT_EQ(Position(), c.sixteenths * c.timebase / 4);
  }
}

TEST_F(TransportTest, WithoutClockOutputNoPointerIsSentAndThePositionStays) {
  Locate(t, 1000);
  EXPECT_TRUE(rig.OfType(0xF2).empty());
  // With no receiver to agree with, the position is not rounded: at this timebase the pointer
  // would have moved it to 960.
  EXPECT_EQ(Position(), 1000);
}

TEST_F(TransportTest, WindingMovesTheCueEveryTwentyMillisecondsAndLocatesOnRelease) {
  struct Case {
    int16_t timebase;
    WindDirection direction;
    bool rightButton;
    ChildKind child;
    int32_t start;
    int32_t expected;  // after 10 updates
  };
  // With the left button a step is a whole quarter, or a sixteenth of the timebase in an editor
  // window; the right button makes it three times as large. At timebase 72 the editor step is 4.5
  // ticks, and ten of them must give 45, so the half ticks have to be carried along and not cut
  // off at each step.
  const Case cases[] = {
      {192, WindDirection::FastForward, false, ChildKind::Other, 0, 1920},
      {192, WindDirection::FastForward, true, ChildKind::Other, 0, 5760},
      {192, WindDirection::FastForward, true, ChildKind::PianoRoll, 0, 360},  // 3/16 each
      {72, WindDirection::FastForward, false, ChildKind::EventList, 0, 45},   // 4.5 each
      {192, WindDirection::Rewind, false, ChildKind::Other, 1000, 0},         // not below 0
      {192, WindDirection::Rewind, false, ChildKind::ScoreEditor, 1000, 880},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    song.settings.timebase = c.timebase;
    RebuildBarLengths(song);
    Locate(t, c.start);
    ASSERT_TRUE(StartWinding(t, c.direction, c.rightButton, c.child));
    EXPECT_TRUE(ViewTransport(t).buttons.rewind == (c.direction == WindDirection::Rewind));
    for (int i = 0; i < 10; ++i) {
      Run(kWindPeriodMs);
      Update();
    }
    // Until the release the cue carries the movement, and the display shows the cue. StopWinding
    // then locates the song there and must leave no timer behind.
    EXPECT_EQ(t.cuePosition, c.expected);
    EXPECT_EQ(ViewTransport(t).songPosition, FormatPosition(song, c.expected));
    StopWinding(t);
    EXPECT_EQ(Position(), c.expected);
    EXPECT_EQ(rig.clock.ActiveTimers(), 0);
  }
}

TEST_F(TransportTest, WindingIsRefusedWhileSlavedAndActiveOrRecordingUnderSync) {
  AddSong();
  t.syncOn = true;
  Play(t);
  EXPECT_TRUE(StartWinding(t, WindDirection::FastForward, false, ChildKind::Other));  // armed only
  StopWinding(t);
  ExternalStart();
  EXPECT_FALSE(StartWinding(t, WindDirection::FastForward, false, ChildKind::Other));
  EXPECT_TRUE(ViewTransport(t).grayed.wind);
  // MIDI clock is the source until here and refuses winding once active. Under time code a playing
  // song may be wound, though a recording one may not.
  t.sync.source = SyncSource::TimeCode;
  EXPECT_TRUE(StartWinding(t, WindDirection::FastForward, false, ChildKind::Other));
  StopWinding(t);
}

TEST_F(TransportTest, CycleAndPunchRefuseToSwitchOnWithoutARangeBetweenTheLocators) {
  for (auto [left, right] : {std::pair{768, 768}, std::pair{1536, 768}}) {
    Locators(left, right);
    EXPECT_FALSE(ToggleCycle(t));
    EXPECT_FALSE(e.options.cycle);
    EXPECT_FALSE(TogglePunch(t));
    EXPECT_FALSE(t.punch);
  }
  Locators(768, 1536);
  EXPECT_TRUE(ToggleCycle(t));
  EXPECT_TRUE(TogglePunch(t));
  // Switching off is always allowed.
  Locators(1536, 768);
  // The result tells whether the switch was carried out, not the new state: it is true here
  // although cycle is now off.
  EXPECT_TRUE(ToggleCycle(t));
  EXPECT_FALSE(e.options.cycle);
  EXPECT_TRUE(TogglePunch(t));
  EXPECT_FALSE(t.punch);
  // A missing range is refused without a message, unlike a missing record track, which is
  // reported.
  EXPECT_TRUE(messages.reports.empty());
}

TEST_F(TransportTest, PunchNeedsARecordTrack) {
  Locators(0, 768);
  song.selection.recordTrack = -1;
  EXPECT_TRUE(ViewTransport(t).grayed.punch);
  EXPECT_FALSE(TogglePunch(t));
  EXPECT_EQ(messages.Ids(), std::vector<int>{msg::kNoTrackSetToRecord});
}

TEST_F(TransportTest, PunchRecordsExactlyFromTheLeftToTheRightLocatorWhilePlayingOn) {
  AddSong(4000);
  Locators(384, 768);
  ASSERT_TRUE(TogglePunch(t));
  Play(t);
  // 1500 ms are 576 ticks, between the two locators. The second run makes it 1152 ticks, beyond
  // the right one, so each half of the test sees exactly one punch.
  Run(1500);  // past 384 ticks, not yet 768
  EXPECT_EQ(recorder.punchIns, std::vector<int32_t>{384});
  EXPECT_EQ(Active(), ActiveState::Recording);
  EXPECT_EQ(t.run.load(), RunState::Record);
  Run(1500);
  EXPECT_EQ(recorder.punchOuts, (std::vector<std::pair<int32_t, bool>>{{768, false}}));
  EXPECT_EQ(Active(), ActiveState::Playing);
  EXPECT_EQ(t.run.load(), RunState::Play);
  EXPECT_GT(Position(), 1000);
}

TEST_F(TransportTest, PunchInOnTheFirstTickWhenPlayStartsAtTheLeftLocator) {
  AddSong(4000);
  Locators(384, 768);
  TogglePunch(t);
  Locate(t, 384);
  Play(t);
  // About 7 ticks are enough: a song that starts on the left locator must count as reaching it,
  // although it never crosses it from below.
  Run(20);
  EXPECT_EQ(recorder.punchIns, std::vector<int32_t>{384});
}

TEST_F(TransportTest, LocatorsMovedOutOfOrderAfterPunchWasOnPunchNothing) {
  AddSong(4000);
  Locators(384, 768);
  TogglePunch(t);
  Locators(768, 384);
  // Switching punch on checks the range just once, so the order has to be judged again while
  // playing. 3000 ms are 1152 ticks and pass both locators.
  Play(t);
  Run(3000);
  EXPECT_TRUE(recorder.punchIns.empty());
  EXPECT_TRUE(recorder.punchOuts.empty());
  EXPECT_EQ(Active(), ActiveState::Playing);
}

TEST_F(TransportTest, CycleRecordingEndsATakeEachPassAndGoesOnRecordingFromTheLeftLocator) {
  AddSong(4000);
  Locators(384, 768);
  ToggleCycle(t);
  Locate(t, 384);
  RecordButton(t);
  Run(2500);  // about 960 ticks: two passes of 384
  // The true flag marks a cycle pass. The position noted is still the right locator, so the take
  // is ended before the song jumps back. After 960 ticks from 384 the song is 192 ticks into its
  // third pass, at about 576.
  EXPECT_EQ(recorder.punchOuts, (std::vector<std::pair<int32_t, bool>>{{768, true}, {768, true}}));
  EXPECT_EQ(e.recordStart, 384);
  EXPECT_EQ(Active(), ActiveState::Recording);
  EXPECT_GE(Position(), 384);
  EXPECT_LT(Position(), 768);
}

TEST_F(TransportTest, TogglesFlipTheirFlagsAndShowInTheButtons) {
  ToggleMetronome(t);
  ToggleEditSolo(t);
  ToggleFollow(t);
  ToggleOverdub(t);
  TransportView v = ViewTransport(t);
  EXPECT_TRUE(v.buttons.metronome && e.options.metronome);
  EXPECT_TRUE(v.buttons.editSolo && e.options.editSolo);
  EXPECT_FALSE(v.buttons.follow);  // on at start
  EXPECT_STREQ(v.recordModeText, "Overdub");
  ToggleOverdub(t);
  EXPECT_STREQ(ViewTransport(t).recordModeText, "Replace");
}

TEST_F(TransportTest, ConductorCannotGoOffWhileItsWindowIsOpen) {
  song.conductor.tempo.values[0] = 90;  // the one entry: tempo 90 from the start
  EXPECT_TRUE(ToggleConductor(t));
  EXPECT_TRUE(song.conductor.conductorOn);
  // With the conductor on the tempo comes from its list; switching it off brings back the tempo of
  // the song settings, checked at the end.
  EXPECT_EQ(ReadPosition(e).tempo, 90);
  EXPECT_TRUE(TransportUiUpdate(t, shown).repaintAll);
  song.conductor.conductorWindowOpen = true;
  EXPECT_TRUE(ViewTransport(t).grayed.conductorOff);
  EXPECT_FALSE(ToggleConductor(t));
  EXPECT_TRUE(song.conductor.conductorOn);
  song.conductor.conductorWindowOpen = false;
  EXPECT_TRUE(ToggleConductor(t));
  EXPECT_EQ(ReadPosition(e).tempo, song.settings.tempo);
}

TEST_F(TransportTest, SyncTogglesOnlyWhileNotActive) {
  AddSong();
  EXPECT_TRUE(ToggleSync(t));  // on: armed at once
  EXPECT_TRUE(t.resumeArmed);
  EXPECT_TRUE(ArmedWaiting(t));
  EXPECT_TRUE(ToggleSync(t));  // off: disarmed
  EXPECT_FALSE(t.syncOn);
  EXPECT_FALSE(TransportEngaged(t));
  // Switching off stops as the Stop button does, auto return and all.
  t.autoReturn = AutoReturn::ToZero;
  Locate(t, 768);
  ToggleSync(t);
  ASSERT_TRUE(ArmedWaiting(t));
  ToggleSync(t);
  EXPECT_EQ(Position(), 0);
  // Sync is off by now, so this Play really starts the song, and the toggle must be refused and
  // leave the flag as it was.
  Play(t);
  EXPECT_TRUE(ViewTransport(t).grayed.sync);
  EXPECT_FALSE(ToggleSync(t));
  EXPECT_FALSE(t.syncOn);
}

TEST_F(TransportTest, StopUnderMidiClockRoundsTheMeasuredTempo) {
  AddSong();
  ToggleSync(t);  // arms, and re-arms after every stop
  ExternalStart();
  {
    InterruptsOff off(song);
    // The tempo is held in hundredths, so 13051 is 130.51 bpm and the stop rounds it to 131.
    e.timing.tempo100 = 13051;
  }
  StopButton(t);
  EXPECT_EQ(ReadPosition(e).tempo, 131);
  EXPECT_TRUE(ArmedWaiting(t));  // re-armed
}

TEST_F(TransportTest, TheUpdateActsOnTheRequestsOfTheRealTimeSide) {
  AddSong();
  Play(t);
  Run(100);
  // The flag is set here as the real-time side would set it. Nothing happens until the next update
  // picks it up and does the stop.
  t.stopRequest.store(true);  // an external stop
  TransportUpdate u = Update();
  EXPECT_TRUE(u.stopped);
  EXPECT_EQ(t.run.load(), RunState::Stopped);

  t.syncOn = true;
  Play(t);
  t.startRequest.store(true);
  ExternalStart();
  EXPECT_TRUE(Update().view.grayed.fileCommands);
  // A stop request on a transport that already stopped does nothing.
  Stop(t, {true, false, false});
  // A request may arrive after the transport has stopped by another way. It must not be reported
  // as a fresh stop.
  t.stopRequest.store(true);
  EXPECT_FALSE(Update().stopped);
}

TEST_F(TransportTest, AFullRecordBufferStopsTheRecordingWithItsMessage) {
  AddSong();
  RecordButton(t);
  Run(200);
  // The recorder merely reports that it is full. The update closes the take, stops the transport
  // and then shows the error.
  recorder.overflow = true;
  TransportUpdate u = Update();
  EXPECT_TRUE(u.stopped);
  EXPECT_EQ(recorder.Count("close"), 1);
  EXPECT_EQ(messages.Ids(), std::vector<int>{msg::kRecordBufferFull});
  EXPECT_EQ(messages.reports[0].icon, MessageIcon::Error);
}

TEST_F(TransportTest, TheUpdateRedrawsADisplayOnlyWhenItsTextChanged) {
  TransportUpdate first = Update();
  EXPECT_TRUE(first.redrawPosition && first.redrawTempo && first.redrawButtons);
  EXPECT_EQ(first.view.songPosition, "1:01:000");
  EXPECT_EQ(first.view.leftLocator, "1:01:000");
  EXPECT_EQ(first.view.tempo, "120");
  EXPECT_EQ(first.view.timeSignature, " 4 /  4");
  EXPECT_EQ(first.view.timeCode, "00:00:00:00");
  TransportUpdate idle = Update();
  EXPECT_FALSE(idle.redrawPosition || idle.redrawTempo || idle.redrawButtons ||
               idle.redrawLocators || idle.redrawTimeSignature || idle.redrawTimeCode);

  // Twelve bars, two beats and 5 ticks: counted from 1 for bars and beats, this reads 13:03:005.
  SetRightLocator(t, 768 * 12 + 192 * 2 + 5);
  TransportUpdate moved = Update();
  EXPECT_TRUE(moved.redrawLocators);
  EXPECT_EQ(moved.view.rightLocator, "13:03:005");
  StepTempo(t, SpinnerStep(true, true));
  TransportUpdate faster = Update();
  EXPECT_TRUE(faster.redrawTempo);
  EXPECT_EQ(faster.view.tempo, "130");
  EXPECT_FALSE(faster.redrawPosition);
}

TEST_F(TransportTest, EachDisplayComparesWithWhatItShowedItself) {
  Update();
  EXPECT_FALSE(Update().redrawPosition);
  // A second display that never showed anything draws everything once.
  TransportShown other;
  TransportUpdate first = TransportUiUpdate(t, other);
  EXPECT_TRUE(first.redrawPosition && first.redrawTimeCode && first.redrawLocators &&
              first.redrawTempo && first.redrawTimeSignature && first.redrawButtons);
  EXPECT_FALSE(TransportUiUpdate(t, other).redrawPosition);
  EXPECT_FALSE(Update().redrawButtons);
}

TEST_F(TransportTest, TheUpdateMovesTheMarkersUnlessTheUserDrags) {
  AddSong();
  Play(t);
  Run(300);
  // Dragging holds back the markers alone; the view still reports that it follows the song.
  TransportUpdate u = Update(true);
  EXPECT_FALSE(u.moveMarkers);
  EXPECT_TRUE(u.view.followScrolls);
  u = Update(false);
  EXPECT_TRUE(u.moveMarkers);
  EXPECT_EQ(u.view.markerPosition, Position());
  ToggleFollow(t);
  EXPECT_FALSE(Update().view.followScrolls);
}

TEST_F(TransportTest, TheUpdateTimeCodeComesFromTheSyncConversion) {
  t.sync.ticksToTimeCode = [](int32_t ticks) { return TimeCode{1, 0, ticks / 384, 0}; };
  // The conversion used here takes 384 ticks as a second, so 2688 ticks read as seven seconds.
  Locate(t, 384 * 7);
  EXPECT_EQ(Update().view.timeCode, "01:00:07:00");
}

TEST_F(TransportTest, TheUpdateEmptiesTheMixerRingIntoTheControlValues) {
  // An entry holds the row, the value and the column of a control. Two entries for the same
  // control leave the later value, 90, and sending 90 again is not reported as a change.
  PushMixerEntry(e.mixer, {2, 100, 0});
  PushMixerEntry(e.mixer, {2, 90, 0});
  PushMixerEntry(e.mixer, {5, 64, 3});
  TransportUpdate u = Update();
  EXPECT_TRUE(u.mixerAnyChanged);
  EXPECT_EQ(u.mixerValues[2][0], 90);
  EXPECT_EQ(u.mixerValues[5][3], 64);
  EXPECT_TRUE(u.mixerChanged[2][0] && u.mixerChanged[5][3]);
  EXPECT_FALSE(u.mixerChanged[2][1]);
  PushMixerEntry(e.mixer, {2, 90, 0});  // the same value again
  u = Update();
  EXPECT_FALSE(u.mixerAnyChanged);
  EXPECT_EQ(u.mixerValues[2][0], 90);
}

TEST_F(TransportTest, ActivityLightsHoldForEightUpdates) {
  e.tracks[3].activity.store(2);
  TransportUpdate u = Update();
  EXPECT_TRUE(u.lightOn[3] && u.lightChanged[3]);
  // The update takes the activity by setting it back to zero, so a further event can light the
  // lamp anew.
  EXPECT_EQ(e.tracks[3].activity.load(), 0u);
  // The first update counts towards the hold, so the loop starts at 1. The update after the loop
  // turns the light off and reports the change once.
  for (int i = 1; i < kLightHoldUpdates; ++i) {
    u = Update();
    EXPECT_TRUE(u.lightOn[3]) << i;
    EXPECT_FALSE(u.lightChanged[3]);
  }
  u = Update();
  EXPECT_FALSE(u.lightOn[3]);
  EXPECT_TRUE(u.lightChanged[3]);
}

TEST_F(TransportTest, TheUpdateClearsThePositionMessageAndIsNotReentered) {
  AddSong();
  Play(t);
  Run(50);
  ASSERT_TRUE(e.update.Pending());
  int nested = 0;
  // This hook runs inside the update, which makes it the place to call the update again. The inner
  // call must leave the stop request untouched, so that the outer one still finds it and stops.
  // The counter keeps the hook from recursing without end.
  t.recorder.mergePending = [&] {
    if (nested++ == 0) {
      t.stopRequest.store(true);
      EXPECT_FALSE(TransportUiUpdate(t, shown).stopped);  // the inner call acts on nothing
    }
  };
  UiUpdateInput in;
  in.positionMessage = true;
  TransportUpdate u = TransportUiUpdate(t, shown, in);
  EXPECT_TRUE(u.stopped);
  EXPECT_FALSE(e.update.Pending());
}

// The speaker click is a plain function without a context, so the count has to be global. It is
// set to zero before use and the click is removed again at the end.
int gSilentTones = 0;
void SilentTone(uint32_t, uint32_t) { ++gSilentTones; }

TEST_F(TransportTest, TheRealTimeSideNeverAllocates) {
  int punches = 0;
  // The recorder's own punch callbacks append to vectors, which allocate. Counters replace them,
  // and the context must change together with the functions because they cast it.
  t.recorder.context = &punches;
  t.recorder.punchIn = [](void* c, Engine&) { ++*static_cast<int*>(c); };
  t.recorder.punchOut = [](void* c, Engine&, bool) { ++*static_cast<int*>(c); };
  AddSong(8000);
  Locators(384, 768);
  ToggleCycle(t);
  ToggleMetronome(t);
  metronome.settings.recordOnly = false;
  metronome.settings.speaker = true;
  metronome.settings.countInBars = 1;
  SetSpeakerClick(&SilentTone);
  gSilentTones = 0;
  Locate(t, 384);
  RecordButton(t);
  ASSERT_TRUE(StartWinding(t, WindDirection::FastForward, false, ChildKind::Other));
  {
    // The count covers just the run of the clock, not the setup before it, which is free to
    // allocate.
    test::AllocationCount count;
    Run(6000);  // the count-in, then cycle passes with clicks
    EXPECT_EQ(count.Count(), 0u);
  }
  SetSpeakerClick(nullptr);
  // These checks prove that the silent run did real work. 6000 ms are 2304 ticks: a count-in bar
  // of 768, then four passes of 384, with 12 beats in all.
  EXPECT_GT(punches, 2);
  EXPECT_GT(gSilentTones, 10);
  EXPECT_GT(t.windUpdates.load(), 100u);
  StopWinding(t);
}

TEST_F(TransportTest, PlayAndRecordSetTheTimeCodeSendTimeBeforeTheTimerStarts) {
  AddSong();
  std::vector<int32_t> setAt;
  // The hook must see the position from which the song will start, so it runs after the locate and
  // once for each real start. Arming alone does not call it.
  t.sync.setSendTimeFromPosition = [&] {
    EXPECT_FALSE(e.timerRunning);  // the first quarter frame must carry the new time
    setAt.push_back(Position());
  };
  Locate(t, 500);
  ASSERT_TRUE(Play(t));
  StopButton(t);
  Locate(t, 700);
  RecordButton(t);
  EXPECT_EQ(setAt, (std::vector<int32_t>{500, 700}));
  StopButton(t);

  // Armed for a master, nothing is sent yet; Play again starts on the internal clock.
  t.syncOn = true;
  Locate(t, 900);
  Play(t);
  EXPECT_EQ(setAt.size(), 2u);
  PlayButton(t);
  EXPECT_EQ(setAt, (std::vector<int32_t>{500, 700, 900}));
}

TEST_F(TransportTest, PlayWhileEngagedIsRefusedAndDoesNotRelocate) {
  AddSong();
  ASSERT_TRUE(Play(t));
  Run(300);
  int32_t playing = Position();
  ASSERT_GT(playing, 0);
  EXPECT_FALSE(Play(t));
  // The refused call must leave the starting points alone. Were they moved to the current
  // position, a later return to the last start would end up in the middle of the song.
  EXPECT_EQ(e.seekPosition, 0);
  EXPECT_EQ(e.returnPosition, 0);
  EXPECT_EQ(t.run.load(), RunState::Play);
  StopButton(t);

  RecordButton(t);
  Run(100);
  EXPECT_FALSE(Play(t));
  EXPECT_EQ(t.run.load(), RunState::Record);
  EXPECT_EQ(Active(), ActiveState::Recording);
}

TEST_F(TransportTest, PlayButtonExactlyAtTheSongEndWithReturnToZeroPlaysFromTheStart) {
  struct Case {
    AutoReturn mode;
    bool plays;
  };
  // The position is exactly the song end. Return to zero offers a way out and plays from 0; the
  // other two modes leave the song where it is.
  for (Case c : {Case{AutoReturn::ToZero, true}, Case{AutoReturn::ToStart, false},
                 Case{AutoReturn::Off, false}}) {
    SCOPED_TRACE(int(c.mode));
    AddSong(768);
    t.autoReturn = AutoReturn::Off;
    Locate(t, 768);
    t.autoReturn = c.mode;
    PlayButton(t);
    EXPECT_EQ(Active(), c.plays ? ActiveState::Playing : ActiveState::Stopped);
    EXPECT_EQ(Position(), c.plays ? 0 : 768);
    Stop(t, {false, true, false});
  }
}

TEST_F(TransportTest, StopStopsTheTimeCodeTimerOnlyWhenEngaged) {
  AddSong();
  int stops = 0;
  t.sync.stopTimeCodeTimer = [&] { ++stops; };
  Play(t);
  StopButton(t);
  EXPECT_EQ(stops, 1);
  Stop(t);  // not engaged: nothing
  EXPECT_EQ(stops, 1);
}

TEST_F(TransportTest, StopWhileSlavedToMidiClockLeavesTheSequencerTimerRunning) {
  struct Case {
    SyncSource source;
    bool timerKept;
  };
  for (Case c : {Case{SyncSource::MidiClock, true}, Case{SyncSource::TimeCode, false}}) {
    SCOPED_TRACE(int(c.source));
    AddSong();
    t.syncOn = true;
    t.sync.source = c.source;
    Play(t);
    ExternalStart();
    // Under sync Play does not start this timer, so the test does, to see whether the stop leaves
    // it alone. It is stopped by hand afterwards so that the next case begins without it.
    ASSERT_TRUE(StartTimer(e));
    StopButton(t);
    EXPECT_EQ(Active(), ActiveState::Stopped);
    EXPECT_EQ(e.timerRunning, c.timerKept);
    StopTimer(e);
  }
}

TEST_F(TransportTest, StopWhileANoteSoundsReleasesItAndResetsControllersWhenAsked) {
  // The note lasts 2000 ticks and the song runs about 77, so it is still sounding at the stop and
  // its note-off can come only from there.
  test::AddPattern(song, 0, 0, 3072, NoteEvent(0, 0x90, 60, 100, 2000));
  for (bool reset : {true, false}) {
    SCOPED_TRACE(reset);
    e.options.resetControllersOnStop = reset;
    Play(t);
    Run(200);
    ASSERT_EQ(rig.NoteOns().size(), 1u);
    ASSERT_TRUE(rig.NoteOffs().empty());
    rig.backend->ClearCapture();
    StopButton(t);
    auto offs = rig.NoteOffs();
    ASSERT_EQ(offs.size(), 1u);
    EXPECT_EQ(offs[0].Data1(), 60);
    int resets = 0;
    for (const auto& m : rig.OfType(0xB0)) resets += m.Data1() == 121;
    EXPECT_EQ(resets, reset ? 32 : 0);
    e.options.resetControllersOnStop = false;
    Locate(t, 0);
    // Locate sends controller resets of its own, which would spoil the counts of the next round.
    rig.backend->ClearCapture();
  }
}

TEST_F(TransportTest, StopRoundsTheTempoOnlyUnderMidiClock) {
  struct Case {
    bool syncOn;
    SyncSource source;
    int32_t tempo100;
  };
  // 13100 is the measured 13051 rounded to a whole tempo. In the other two rows the tempo must
  // come through unchanged.
  const Case cases[] = {{true, SyncSource::MidiClock, 13100},
                        {true, SyncSource::TimeCode, 13051},
                        {false, SyncSource::MidiClock, 13051}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.source) + 2 * c.syncOn);
    AddSong();
    t.syncOn = c.syncOn;
    t.sync.source = c.source;
    Play(t);
    ExternalStart();
    {
      InterruptsOff off(song);
      e.timing.tempo100 = 13051;
    }
    StopButton(t);
    EXPECT_EQ(ReadPosition(e).tempo100, c.tempo100);
    // The tempo outlives the stop, so it is put back for the next case.
    SetTempo(e, 120);
  }
}

TEST_F(TransportTest, AutoReturnWithClockOutputSendsTheSongPositionPointer) {
  struct Case {
    AutoReturn mode;
    int sixteenths;
  };
  for (Case c : {Case{AutoReturn::ToZero, 0}, Case{AutoReturn::ToStart, 8}}) {
    SCOPED_TRACE(int(c.mode));
    AddSong();
    e.options.clockOutput = true;
    t.autoReturn = AutoReturn::Off;
    Locate(t, 384);
    t.autoReturn = c.mode;
    Play(t);
    Run(400);
    // The earlier Locate has sent a pointer already, so the capture is emptied to count just the
    // one from the stop. At 48 ticks a sixteenth, the start at 384 is number 8.
    rig.backend->ClearCapture();
    StopButton(t);
    auto spp = rig.OfType(0xF2);
    ASSERT_EQ(spp.size(), 1u);
    EXPECT_EQ(spp[0].Data1() + spp[0].Data2() * 128, c.sixteenths);
  }
}

TEST_F(TransportTest, LocateChasesTheProgramInForceAtTheNewPosition) {
  // The program change lies at tick 10, before the new position. Jumping over it must still send
  // it, or the notes after 500 would play with the wrong sound.
  test::AddPattern(song, 0, 0, 3072, test::Event(10, 0xC0, {42}));
  rig.backend->ClearCapture();
  Locate(t, 500);
  auto programs = rig.OfType(0xC0);
  ASSERT_EQ(programs.size(), 1u);
  EXPECT_EQ(programs[0].Data1(), 42);
}

TEST_F(TransportTest, WindingIsRefusedWhileRecordingUnderTimeCode) {
  AddSong();
  t.syncOn = true;
  t.sync.source = SyncSource::TimeCode;
  RecordButton(t);
  ASSERT_TRUE(ArmedWaiting(t));
  ExternalStart();
  EXPECT_FALSE(StartWinding(t, WindDirection::Rewind, false, ChildKind::Other));
  EXPECT_FALSE(t.winding);
  EXPECT_TRUE(ViewTransport(t).grayed.wind);
  EXPECT_EQ(rig.clock.ActiveTimers(), 0);
}

TEST_F(TransportTest, EachWindingPeriodPostsAPositionUpdate) {
  ASSERT_FALSE(e.update.Pending());
  ASSERT_TRUE(StartWinding(t, WindDirection::FastForward, false, ChildKind::Other));
  // One millisecond short of the period nothing may be posted. The next one posts an update, which
  // stays pending until an update called with positionMessage takes it.
  Run(kWindPeriodMs - 1);
  EXPECT_FALSE(e.update.Pending());
  Run(1);
  EXPECT_TRUE(e.update.Pending());
  UiUpdateInput in;
  in.positionMessage = true;
  TransportUiUpdate(t, shown, in);
  EXPECT_FALSE(e.update.Pending());
  Run(kWindPeriodMs);
  EXPECT_TRUE(e.update.Pending());
  StopWinding(t);
}

TEST_F(TransportTest, GoToEndWhileOnlyArmedMovesThePositionAndStaysArmed) {
  AddSong(1536);
  t.syncOn = true;
  Play(t);
  ASSERT_TRUE(ArmedWaiting(t));
  // Going to the end is refused while the song is active, but an armed transport is not active
  // yet, so it moves and is armed again at the new place.
  GoToEnd(t);
  EXPECT_EQ(Position(), 1536);
  EXPECT_TRUE(ArmedWaiting(t));
}

TEST_F(TransportTest, LocatorsAreNeverSetBelowZero) {
  Locators(-1, -768);
  EXPECT_EQ(song.settings.leftLocator, 0);
  EXPECT_EQ(song.settings.rightLocator, 0);
  EXPECT_EQ(ViewTransport(t).leftLocator, "1:01:000");
}

TEST_F(TransportTest, TempoDisplayIsRightAlignedInThreePlaces) {
  struct Case {
    int tempo;
    const char* text;
  };
  for (Case c : {Case{8, "  8"}, Case{42, " 42"}, Case{250, "250"}}) {
    SetTempo(e, c.tempo);
    EXPECT_EQ(Update().view.tempo, c.text);
  }
}

TEST_F(TransportTest, TimeSignatureSpinnerStaysWithinTheTable) {
  // The signature is an index, and large steps stop at 0 and 44 instead of running out of the
  // table. The song settings and the engine's position must both follow.
  ASSERT_TRUE(StepTimeSignature(t, 100));
  EXPECT_EQ(song.settings.timeSig, 44);
  EXPECT_EQ(ReadPosition(e).timeSig, 44);
  EXPECT_EQ(ViewTransport(t).timeSignature, FormatTimeSignature(44));
  ASSERT_TRUE(StepTimeSignature(t, -100));
  EXPECT_EQ(song.settings.timeSig, 0);
  EXPECT_EQ(ReadPosition(e).timeSig, 0);
}

TEST_F(TransportTest, PlaybackStopsOnlyOncePastTheSongEnd) {
  AddSong(384);
  Play(t);
  {
    InterruptsOff off(song);
    // Setting the position directly tests the border to the tick: 384 is still within the song,
    // 385 is past it.
    SetSongPosition(e, 384);
  }
  EXPECT_FALSE(Update().stopped);
  EXPECT_EQ(Active(), ActiveState::Playing);
  {
    InterruptsOff off(song);
    SetSongPosition(e, 385);
  }
  EXPECT_TRUE(Update().stopped);
  EXPECT_EQ(Active(), ActiveState::Stopped);
}

TEST_F(TransportTest, AFullRecordBufferWhileOnlyPlayingStopsNothing) {
  AddSong();
  Play(t);
  Run(200);
  // The overflow report counts only during a recording. Plain playback neither stops nor shows the
  // message.
  recorder.overflow = true;
  EXPECT_FALSE(Update().stopped);
  EXPECT_EQ(Active(), ActiveState::Playing);
  EXPECT_TRUE(messages.reports.empty());
}

TEST_F(TransportTest, FollowScrollsWhileWindingAStoppedSong) {
  EXPECT_FALSE(Update().view.followScrolls);
  ASSERT_TRUE(StartWinding(t, WindDirection::FastForward, false, ChildKind::Other));
  EXPECT_TRUE(Update().view.followScrolls);
  ToggleFollow(t);
  EXPECT_FALSE(Update().view.followScrolls);
  ToggleFollow(t);
  StopWinding(t);
  EXPECT_FALSE(Update().view.followScrolls);
}

TEST_F(TransportTest, AStopRequestUnderMidiClockReleasesTheTimerResolution) {
  struct Case {
    bool syncOn;
    SyncSource source;
    int releases;
  };
  const Case cases[] = {{true, SyncSource::MidiClock, 1},
                        {true, SyncSource::TimeCode, 0},
                        {false, SyncSource::MidiClock, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.source) + 2 * c.syncOn);
    AddSong();
    int releases = 0;
    t.sync.releaseResolution = [&] { ++releases; };
    t.syncOn = c.syncOn;
    t.sync.source = c.source;
    Play(t);
    ExternalStart();
    t.stopRequest.store(true);
    EXPECT_TRUE(Update().stopped);
    EXPECT_EQ(releases, c.releases);
    // The hook refers to a counter local to this round, while the transport outlives it, so the
    // hook is removed before the round ends.
    t.sync.releaseResolution = nullptr;
  }
}

TEST_F(TransportTest, HeldSpinnersShowTheCueAndLocateOnRelease) {
  AddSong();
  // Holding moves just the cue, two bars to 1536, which the display shows while the song stays at
  // 0. The release does the locate.
  HoldCue(t, StepPosition(song, Position(), PositionField::Bar, 2));
  EXPECT_EQ(Update().view.songPosition, "3:01:000");
  EXPECT_EQ(Position(), 0);
  ReleaseCue(t);
  EXPECT_EQ(Position(), 1536);

  t.sync.timeCodeToTicks = [](const TimeCode& tc) { return tc.seconds * 384; };
  ReleaseTimeCode(t, TimeCode{0, 0, 2, 0});
  EXPECT_EQ(Position(), 768);
}

TEST_F(TransportTest, TempoSpinnerKeepsToItsLimitsAndRetimesAPlayingSong) {
  StepTempo(t, 1000);
  EXPECT_EQ(ReadPosition(e).tempo, kMaxTempo);
  StepTempo(t, -1000);
  EXPECT_EQ(ReadPosition(e).tempo, kMinTempo);
  // The spinner now stands at its lower limit of 8, so 112 brings it back to 120, and the 120
  // added while playing makes 240. The tick length must change at once, not at the next start.
  StepTempo(t, 112);
  AddSong();
  Play(t);
  int64_t before = e.timing.msPerTick;
  StepTempo(t, 120);
  EXPECT_EQ(e.timing.msPerTick, MsPerTick(240, 192));
  EXPECT_NE(e.timing.msPerTick, before);
}

TEST_F(TransportTest, TempoSpinnerWhilePlayingLosesNoTime) {
  test::Bytes notes;
  for (uint32_t tick = 0; tick < 3072; tick += 48)
    notes = test::Cat({notes, NoteEvent(tick, 0x90, 60)});
  test::AddPattern(song, 0, 0, 3072, notes);
  Play(t);
  // The odd time puts the tempo change between two notes and inside a tick, where a careless
  // change would lose or repeat part of a tick.
  Run(403);
  const int32_t played = Position();  // the tick after it was counted at 120 bpm
  StepTempo(t, 30);
  ASSERT_EQ(ReadPosition(e).tempo, 150);
  Run(2000);
  const auto ons = rig.NoteOns();  // one at each multiple of 48 ticks
  ASSERT_GT(ons.size(), 20u);
  // Microseconds per tick: about 2604.17 at 120 bpm and 2083.33 at 150, so whole gaps of 48 ticks
  // last 125000 and 100000.
  const double before = 60e6 / (120 * 192), after = 60e6 / (150 * 192);
  for (size_t i = 1; i < ons.size(); ++i) {
    const int32_t a = int32_t(i - 1) * 48, b = int32_t(i) * 48;
    // The ticks from played + 1 on have the new length, those before the old.
    const int32_t turn = std::clamp(played + 1, a, b);
    // Gaps wholly before or after the change use a single length, since the turn is held within
    // the gap. With 154 ticks played, the gap from 144 to 192 has 11 old and 37 new ticks, about
    // 105729 microseconds.
    const double expected = (turn - a) * before + (b - turn) * after;
    EXPECT_NEAR(double(ons[i].idealMicros - ons[i - 1].idealMicros), expected, 2.0)
        << "notes at " << a << " and " << b;
  }
}

TEST_F(TransportTest, TimeSignatureSpinnerWorksOnlyWithTheConductorOffAndSnapsChanges) {
  // Changes at 1600 (inside bar 3 of 4/4) and 2500.
  ConductorList& sigs = song.conductor.timeSig;
  // Entry 0 is the signature from the start, so changes begin at index 1. Value 3 is 4/4, and the
  // end mark closes the list and must survive the snapping.
  sigs.times[1] = 1600;
  sigs.values[1] = 3;
  sigs.times[2] = 2500;
  sigs.values[2] = 3;
  sigs.times[3] = kConductorEnd;
  // 3/4 (index 2): bars of 576; 1600 lies 448 into bar 3 -> the later line 1728.
  ASSERT_TRUE(StepTimeSignature(t, -1));
  EXPECT_EQ(song.settings.timeSig, 2);
  EXPECT_EQ(ViewTransport(t).timeSignature, " 3 /  4");
  ReleaseTimeSignature(t);
  EXPECT_EQ(sigs.times[1], 1728);
  // Then 4/4 bars of 768 from 1728: 2500 is 772 in, 4 past the line 2496.
  EXPECT_EQ(sigs.times[2], 2496);
  EXPECT_EQ(sigs.times[3], kConductorEnd);

  // A change exactly half a bar in goes to the later line.
  sigs.times[1] = 288;
  ReleaseTimeSignature(t);
  EXPECT_EQ(sigs.times[1], 576);

  song.conductor.conductorOn = true;
  EXPECT_TRUE(ViewTransport(t).grayed.timeSignature);
  EXPECT_FALSE(StepTimeSignature(t, 1));
  EXPECT_EQ(song.settings.timeSig, 2);
}

}  // namespace
}  // namespace tessera::engine

/*
 * Exercises the timebase table, the message filters, the change of timebase and the timer
 * preferences. The first tests call functions on plain values; the fixture tests drive a Transport
 * over the rig's engine and song, while a message recorder supplies the answer to the rescale
 * question. The song starts at timebase 192, so most expected ticks are the starting ones
 * multiplied by the new timebase and divided by the old. Time passes only when a test runs the
 * rig's clock, which makes positions exact.
 */
#include "engine/midi_settings.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/metronome.h"
#include "engine/play_state.h"
#include "engine/scheduler.h"
#include "engine/transport.h"
#include "engine/transport_view.h"
#include "engine_fixture.h"
#include "model/conductor.h"
#include "model/events.h"
#include "model/message_ids.h"
#include "support/test_support.h"

namespace tessera::engine {
namespace {

TEST(MidiSettingsTable, TimebaseRadioButtonsMapBothWays) {
  for (int i = 0; i < kTimebaseCount; ++i) {
    // Button ids follow the order of kTimebases from 1001 upwards, so reordering the table changes
    // which button stands for which timebase.
    EXPECT_EQ(TimebaseControl(kTimebases[size_t(i)]), 1001 + i);
    EXPECT_EQ(TimebaseOfControl(1001 + i), kTimebases[size_t(i)]);
  }
  // Both directions answer -1 for a value outside the table; 193 lies right beside the valid 192,
  // so a nearest match would fail here.
  for (int timebase : {0, 100, 193, 960}) EXPECT_EQ(TimebaseControl(timebase), -1);
  for (int control : {1000, 1013}) EXPECT_EQ(TimebaseOfControl(control), -1);
  EXPECT_TRUE(ValidTimebase(224));
  EXPECT_FALSE(ValidTimebase(225));
}

TEST(MidiSettingsFilters, EachFilterDropsItsKindOrChannel) {
  struct Case {
    int filter;   // message filter to set, -1 none
    int channel;  // channel filter to set (0..15), -1 none
    uint8_t status;
    bool dropped;
  };
  // The high half of the status picks the kind and the low half the channel: 0x95 is a note on
  // channel 5. The note filter covers 0x80 and 0x90 but not 0xA0. Channel filter 9 drops 0x99 and
  // 0xB9 whatever their kind and lets 0x98 through.
  const Case cases[] = {
      {-1, -1, 0xF0, true},  // system exclusive is filtered unless the box is cleared
      {-1, -1, 0x90, false},
      {-1, -1, 0xF8, false},
      {kFilterNotes, -1, 0x80, true},
      {kFilterNotes, -1, 0x95, true},
      {kFilterNotes, -1, 0xA0, false},
      {kFilterAftertouch, -1, 0xA3, true},
      {kFilterControllers, -1, 0xB0, true},
      {kFilterProgramChange, -1, 0xC5, true},
      {kFilterChannelPressure, -1, 0xDF, true},
      {kFilterPitchBend, -1, 0xE1, true},
      {kFilterPitchBend, -1, 0xD1, false},
      {-1, 9, 0x99, true},
      {-1, 9, 0xB9, true},
      {-1, 9, 0x98, false},
  };
  for (const Case& c : cases) {
    MidiSettings s;
    if (c.filter >= 0) s.messageFilters[size_t(c.filter)] = true;
    if (c.channel >= 0) s.channelFilters[size_t(c.channel)] = true;
    EXPECT_EQ(FilteredOut(s, c.status), c.dropped) << std::hex << int(c.status);
  }
  // System exclusive is the one filter that starts set, so clearing it must be enough to let 0xF0
  // pass.
  MidiSettings cleared;
  cleared.messageFilters[kFilterSysex] = false;
  EXPECT_FALSE(FilteredOut(cleared, 0xF0));
}

TEST(MidiSettingsDefaults, EveryValueStartsAsShipped) {
  MidiSettings s;
  EXPECT_TRUE(s.thruChannelMessages);
  EXPECT_FALSE(s.thruRealTimeMessages);
  EXPECT_TRUE(s.resetControllersOnStop);
  EXPECT_FALSE(s.killNotesOnCycle);
  EXPECT_TRUE(s.chaseEvents);
  for (int f = 0; f < kMessageFilterCount; ++f)
    EXPECT_EQ(s.messageFilters[size_t(f)], f == kFilterSysex) << f;
  for (int ch = 0; ch < 16; ++ch) EXPECT_FALSE(s.channelFilters[size_t(ch)]) << ch;
  EXPECT_EQ(kDefaultTimebase, 192);
  EXPECT_EQ(MakeSong()->settings.timebase, kDefaultTimebase);
}

// Member order matters here: e and song refer into rig, and t is built from e and metronome, so
// each must be declared after what it uses. The recorder comes first so that it is in place while
// the rig is built.
class MidiSettingsTest : public ::testing::Test {
 protected:
  MidiSettingsTest() {
    metronome.settings.countInBars = 0;
    song.selection.recordTrack = 0;
    song.tracks[0].channel = 1;
    t.clearUndo = [this] { ++undoCleared; };
    // One note at tick 768 with length 192, in a pattern of track 0 that ends at 3072. At timebase
    // 192 the note falls on the first beat of bar 2.
    pattern = test::AddPattern(song, 0, 0, 3072, test::NoteEvent(768, 0x90, 60, 100, 192));
  }
  int32_t EventTime() const {
    return int32_t(tessera::EventTime(song.patterns[size_t(pattern)].events));
  }
  int32_t Position() { return ReadPosition(e).songPosition; }
  void Place(int32_t position, int32_t left, int32_t right) {
    Locate(t, position);
    SetLeftLocator(t, left);
    SetRightLocator(t, right);
  }

  test::MessageRecorder messages;
  test::EngineRig rig;
  Engine& e = *rig.engine;
  Song& song = *rig.song;
  Metronome metronome;
  Transport t{e, metronome};
  int16_t pattern = -1;
  int undoCleared = 0;
};

// Three of the options are copied into the engine's own options, while the thru and filter choices
// are checked in the stored settings.
TEST_F(MidiSettingsTest, OkStoresTheOptionsAndHandsTheEngineItsShare) {
  MidiSettings stored;
  MidiSettings chosen;
  chosen.resetControllersOnStop = false;
  chosen.killNotesOnCycle = true;
  chosen.chaseEvents = false;
  chosen.thruRealTimeMessages = true;
  chosen.channelFilters[3] = true;
  ApplyMidiSettings(t, stored, chosen, TimebaseControl(192));
  EXPECT_FALSE(e.options.resetControllersOnStop);
  EXPECT_TRUE(e.options.killNotesOnCycle);
  EXPECT_FALSE(e.options.chaseEvents);
  EXPECT_TRUE(stored.thruRealTimeMessages);
  EXPECT_TRUE(stored.channelFilters[3]);
  EXPECT_TRUE(messages.reports.empty());  // the same timebase asks nothing
  EXPECT_EQ(song.settings.timebase, 192);
}

// Every tick is multiplied by 96/192: the note goes from 768 to 384, its length from 192 to 96 and
// the pattern end from 3072 to 1536.
TEST_F(MidiSettingsTest, HalvingTheTimebaseWithYesKeepsEveryNoteInItsMusicalPlace) {
  messages.answer = true;
  Place(1000, 1536, 3072);
  MidiSettings stored;
  ApplyMidiSettings(t, stored, MidiSettings{}, TimebaseControl(96));
  EXPECT_EQ(messages.Ids(), std::vector<int>{msg::kTimebaseChanged});
  EXPECT_EQ(messages.reports[0].icon, MessageIcon::Question);
  EXPECT_EQ(song.settings.timebase, 96);
  EXPECT_EQ(EventTime(), 384);
  EXPECT_EQ(NoteLength(song.patterns[size_t(pattern)].events), 96);
  EXPECT_EQ(song.patterns[size_t(pattern)].end, 1536);
  EXPECT_EQ(song.settings.leftLocator, 768);
  EXPECT_EQ(song.settings.rightLocator, 1536);
  EXPECT_EQ(Position(), 500);
  // At timebase 96 a bar is 384 ticks, so 500 is one bar, one beat of 96 and 20 ticks, counted
  // from bar 1 and beat 1.
  EXPECT_EQ(FormatPosition(song, Position()), "2:02:020");
  EXPECT_EQ(e.timing.timebase, 96);
  EXPECT_EQ(e.timing.msPerTick, MsPerTick(120, 96));
}

// Undo is cleared only when the events themselves are rescaled. The last two calls ask nothing,
// one because 192 is already in use and the other because 100 is no valid timebase, which leaves
// two questions in all.
TEST_F(MidiSettingsTest, RescalingTheSongClearsUndoButKeepingItsTicksDoesNot) {
  messages.answer = true;
  EXPECT_EQ(ChangeTimebase(t, 96), TimebaseChange::SongRescaled);
  EXPECT_EQ(undoCleared, 1);
  messages.answer = false;
  EXPECT_EQ(ChangeTimebase(t, 192), TimebaseChange::PositionsOnly);
  EXPECT_EQ(undoCleared, 1);
  EXPECT_EQ(ChangeTimebase(t, 192), TimebaseChange::Unchanged);
  EXPECT_EQ(ChangeTimebase(t, 100), TimebaseChange::Unchanged);
  EXPECT_EQ(messages.reports.size(), 2u);
}

// The recorder's answer is left untouched and counts as No. The ratio is 224/192, or 28/24, so
// position 1000 becomes 1166 after integer division. The right locator lies before the left one,
// and both still scale.
TEST_F(MidiSettingsTest, RaisingTheTimebaseWithNoKeepsTheTicksSoTheSongPlaysFaster) {
  Place(1000, 1536, 768);
  EXPECT_EQ(ChangeTimebase(t, 224), TimebaseChange::PositionsOnly);
  EXPECT_EQ(EventTime(), 768);
  EXPECT_EQ(song.patterns[size_t(pattern)].end, 3072);
  // The position and the locators follow the timebase at once.
  EXPECT_EQ(Position(), 1000 * 28 / 24);
  EXPECT_EQ(song.settings.leftLocator, 1792);
  EXPECT_EQ(song.settings.rightLocator, 896);
  EXPECT_EQ(FormatPosition(song, 896), "2:01:000");
  // The note still at tick 768 was on bar 2 and now falls in bar 1: three beats of 224 make 672,
  // and 96 ticks remain.
  EXPECT_EQ(FormatPosition(song, 768), "1:04:096");
  EXPECT_EQ(undoCleared, 0);
}

// The answer is Yes, but the far pattern's end would grow from 0xF00000 to 58982400 ticks, which
// is refused. The outcome then matches a No: events and undo stay, while the timebase becomes 720
// and position 768 becomes 2880.
TEST_F(MidiSettingsTest, ASongThatWouldNotFitKeepsItsTicksAndUndo) {
  messages.answer = true;
  int16_t far = test::AddPattern(song, 1, 0, 0xF00000, test::NoteEvent(0, 0x90, 60));
  // Without this pattern nothing would be too long to rescale, so the test stops if it could not
  // be added.
  ASSERT_GE(far, 0);
  Place(768, 0, 1536);
  EXPECT_EQ(ChangeTimebase(t, 720), TimebaseChange::RescaleRefused);
  EXPECT_EQ(messages.Ids(), (std::vector<int>{msg::kTimebaseChanged, msg::kTooMuchData}));
  EXPECT_EQ(EventTime(), 768);
  EXPECT_EQ(undoCleared, 0);
  EXPECT_EQ(song.settings.timebase, 720);
  EXPECT_EQ(Position(), 2880);
}

TEST_F(MidiSettingsTest, ChangingTheTimebaseStopsAPlayingSong) {
  Play(t);
  rig.clock.RunFor(200);
  ChangeTimebase(t, 384);
  EXPECT_EQ(e.active, ActiveState::Stopped);
  EXPECT_FALSE(e.timerRunning);
  EXPECT_FALSE(TransportEngaged(t));
}

// With syncOn set, Play and RecordButton only arm the transport. The change of timebase must leave
// it armed in the same run state, at the scaled position.
TEST_F(MidiSettingsTest, ATransportArmedForItsMasterKeepsItsPlaceAndIsArmedAgain) {
  for (bool record : {false, true}) {
    SCOPED_TRACE(record ? "armed to record" : "armed to play");
    t.syncOn = true;
    t.autoReturn = AutoReturn::ToZero;  // only a stop of a playing song returns
    Locate(t, 1536);
    if (record)
      RecordButton(t);
    else
      Play(t);
    ASSERT_TRUE(ArmedWaiting(t));
    // The fixture is not rebuilt between passes, so the first goes from 192 to 96 and the second
    // back again.
    int16_t to = song.settings.timebase == 192 ? 96 : 192;
    // Worked out before the change, because afterwards the song already holds the new timebase.
    // The first pass gives 768, the second 3072.
    int32_t rescaled = 1536 * to / song.settings.timebase;
    ChangeTimebase(t, to);
    EXPECT_TRUE(ArmedWaiting(t));
    EXPECT_EQ(t.run.load(), record ? RunState::Record : RunState::Play);
    EXPECT_EQ(Position(), rescaled);
    // Disarms the transport so that the next pass starts from rest.
    Stop(t, {false, false, false});
  }
}

// A position is half the period in whole numbers, so 13 gives 6 and 1 gives 0. Scrolling stays
// within 0 to 10: a page left from 2 ends at 0, and a thumb at 99 ends at 10.
TEST(Preferences, TheDialogOpensAtThePeriodInUseAndTheScrollBarKeepsItsRange) {
  EXPECT_EQ(PreferencesPosition(10), 5);
  EXPECT_EQ(PreferencesPosition(1), 0);
  EXPECT_EQ(PreferencesPosition(20), 10);
  EXPECT_EQ(PreferencesPosition(13), 6);
  struct Case {
    int from;
    ScrollAction action;
    int thumb;
    int to;
  };
  const Case cases[] = {
      {5, ScrollAction::LineLeft, 0, 4}, {5, ScrollAction::LineRight, 0, 6},
      {5, ScrollAction::PageLeft, 0, 0}, {8, ScrollAction::PageRight, 0, 10},
      {3, ScrollAction::Home, 0, 0},     {3, ScrollAction::End, 0, 10},
      {3, ScrollAction::Thumb, 7, 7},    {0, ScrollAction::LineLeft, 0, 0},
      {2, ScrollAction::PageLeft, 0, 0}, {3, ScrollAction::Thumb, 99, 10},
  };
  for (const Case& c : cases) EXPECT_EQ(ScrollPreferences(c.from, c.action, c.thumb), c.to);
}

// The id and wording are written out rather than taken from the message table, so a change there
// shows up here.
TEST_F(MidiSettingsTest, ChangingTheTimebaseAsksWhetherToRescaleTheSong) {
  ChangeTimebase(t, 96);
  ASSERT_EQ(messages.reports.size(), 1u);
  const MessageReport& asked = messages.reports[0];
  EXPECT_EQ(asked.id, 49);
  EXPECT_EQ(asked.caption, "Tessera Pro");
  EXPECT_EQ(asked.icon, MessageIcon::Question);
  EXPECT_EQ(asked.text,
            "You have changed Timebase. Do you wish the song to change accordingly? If you "
            "choose No, the song will play at the wrong tempo.");
}

// The period is twice the position and the resolution equals it, except at position 0, where the
// period is 1 and the resolution 0.
TEST_F(MidiSettingsTest, EachPreferencesPositionSetsItsPeriodAndResolution) {
  struct Case {
    int position;
    int32_t periodMs, resolutionMs;
  };
  const Case cases[] = {{0, 1, 0},    {1, 2, 2},   {2, 4, 4},   {3, 6, 6},   {4, 8, 8},
                        {5, 10, 10},  {6, 12, 12}, {7, 14, 14}, {8, 16, 16}, {9, 18, 18},
                        {10, 20, 20}, {-3, 1, 0},  {11, 20, 20}};  // out of range: the nearest end
  for (const Case& c : cases) {
    // Starting from 10 and 5, a pair no case expects, keeps a call that changes nothing from
    // passing.
    SetTimerPeriod(e, 10, 5);
    ApplyPreferences(t, false, c.position);
    EXPECT_EQ(e.timing.periodMs, c.periodMs) << c.position;
    EXPECT_EQ(e.timing.resolutionMs, c.resolutionMs) << c.position;
    // The backends that place messages delay them by the period.
    EXPECT_EQ(rig.backend->TimerPeriodMs(), uint32_t(c.periodMs)) << c.position;
  }
}

// The take must be closed exactly once, and the engine resumes in Play rather than Record. The
// clock does not run during the call, so the position must be equal, not merely close.
TEST_F(MidiSettingsTest, PreferencesOkWhileRecordingMergesTheTakeAndResumesPlaying) {
  int closed = 0;
  t.recorder.closeTake = [&](int32_t) { ++closed; };
  t.autoReturn = AutoReturn::ToZero;  // the restart keeps the place all the same
  RecordButton(t);
  rig.clock.RunFor(500);
  int32_t before = Position();
  ApplyPreferences(t, true, 2);
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(e.active, ActiveState::Playing);
  EXPECT_EQ(t.run.load(), RunState::Play);
  EXPECT_EQ(Position(), before);
  EXPECT_EQ(e.timing.periodMs, 4);
  EXPECT_EQ(e.timing.resolutionMs, 4);
  EXPECT_TRUE(song.prefs.copyPatternsAsParents);
  // Running on shows that the timer was really started again with the new period.
  rig.clock.RunFor(100);
  EXPECT_GT(Position(), before);
}

// The restart must carry the override along, since with syncOn still set a plain Play would only
// arm the transport.
TEST_F(MidiSettingsTest, PreferencesOkKeepsTheInternalClockOverride) {
  t.syncOn = true;
  Play(t);
  PlayButton(t);  // armed: play now on the internal clock
  ASSERT_TRUE(t.internalClockOverride);
  ApplyPreferences(t, false, 0);
  EXPECT_TRUE(t.internalClockOverride);
  EXPECT_EQ(e.active, ActiveState::Playing);
  EXPECT_TRUE(e.timerRunning);
  EXPECT_EQ(e.timing.periodMs, 1);
  EXPECT_EQ(e.timing.resolutionMs, 0);
}

}  // namespace
}  // namespace tessera::engine

#include "engine/recording.h"

#include <gtest/gtest.h>

#include "engine/instrument_settings.h"
#include "engine/metronome.h"
#include "engine/transport.h"
#include "engine/transport_view.h"
#include "input_rig.h"
#include "model/memory.h"
#include "model/message_ids.h"
#include "model/patterns.h"
#include "model/tracks.h"
#include "support/test_support.h"

namespace tessera::engine {
namespace {

using test::EventView;
using test::NoteEvent;

EventView Note(uint32_t time, uint8_t key, uint8_t velocity, uint16_t length,
               uint8_t status = 0x90) {
  return {time, status, key, velocity, length};
}

class RecordingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    song.settings.leftLocator = 768;
    song.settings.rightLocator = 1536;
  }
  void NoteAt(int32_t position, uint8_t key, uint8_t velocity = 100) {
    r.TickTo(position);
    r.Send(0x90, key, velocity);
  }
  void OffAt(int32_t position, uint8_t key) {
    r.TickTo(position);
    r.Send(0x80, key, 0);
  }
  std::vector<int16_t> Track0() const { return test::PatternsOf(song, 0); }

  test::InputRig r;
  Engine& e = r.e;
  Song& song = r.song;
  Recorder& recorder = r.input.recorder;
  test::MessageRecorder messages;
};

// The transport drives the takes through its links to the recorder.
class TransportRecordingTest : public RecordingTest {
 protected:
  TransportRecordingTest() {
    metronome.settings.countInBars = 0;
    LinkTransport(r.input, transport);
    test::AddPattern(song, 9, 0, 20000, {});  // the song's end lies far ahead
  }
  void PlayFrom(int32_t position) {
    {
      InterruptsOff off(song);
      SetSongPosition(e, position);
    }
    ASSERT_TRUE(Play(transport));
  }
  // Record start at a position, as the Record button does when stopped.
  void RecordFrom(int32_t position) {
    {
      InterruptsOff off(song);
      SetSongPosition(e, position);
    }
    RecordStart(transport);
  }
  void CyclePasses(bool overdub);
  Metronome metronome;
  Transport transport{e, metronome};
  TransportShown shown;
};

void TransportRecordingTest::CyclePasses(bool overdub) {
  e.options.cycle = true;
  e.options.overdub = overdub;
  RecordFrom(768);
  NoteAt(800, 60);
  OffAt(900, 60);
  NoteAt(1400, 62, 90);  // held across the end of the pass
  NoteAt(1525, 64, 80);  // within a twelfth of a beat of the right locator
  OffAt(1530, 64);
  {
    // The pass ends at interrupt time without copying or allocating.
    test::AllocationCount allocations;
    r.TickTo(768);
    EXPECT_EQ(allocations.Count(), 0u);
  }
  EXPECT_EQ(e.active, ActiveState::Recording);
  EXPECT_EQ(PendingTakes(recorder.buffer), 1);
  EXPECT_TRUE(Track0().empty());
  ASSERT_EQ(r.Merge(), 1);
  auto first = Track0();
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(song.patterns[size_t(first[0])].start, 768);
  EXPECT_EQ(song.patterns[size_t(first[0])].end, 1536);
  // The held note is cut at the pass end; the late note waits for the next pass.
  EXPECT_EQ(test::EventsOf(song, first[0]),
            (std::vector<EventView>{Note(32, 60, 100, 100), Note(632, 62, 90, 136)}));

  OffAt(800, 62);
  NoteAt(1000, 65, 70);
  OffAt(1100, 65);
  r.TickTo(768);
  ASSERT_EQ(r.Merge(), 1);
  auto merged = Track0();
  ASSERT_EQ(merged.size(), 1u);
  // The second pass opens with the late note and the note held across.
  std::vector<EventView> expected{Note(0, 62, 90, 32), Note(0, 64, 80, 5), Note(232, 65, 70, 100)};
  if (overdub)
    expected = {Note(0, 62, 90, 32), Note(0, 64, 80, 5), Note(32, 60, 100, 100),
                Note(232, 65, 70, 100), Note(632, 62, 90, 136)};
  EXPECT_EQ(test::EventsOf(song, merged[0]), expected);
  Stop(transport);
}

TEST_F(TransportRecordingTest, CyclePassesOverdubOneAnother) { CyclePasses(true); }
TEST_F(TransportRecordingTest, CyclePassesReplaceOneAnother) { CyclePasses(false); }

TEST_F(TransportRecordingTest, AnEmptyPassReplacesNothing) {
  e.options.cycle = true;
  RecordFrom(768);
  NoteAt(800, 60);
  OffAt(810, 60);
  r.TickTo(768);
  r.TickTo(1000);
  r.TickTo(768);
  EXPECT_EQ(r.Merge(), 1);
  ASSERT_EQ(Track0().size(), 1u);
  EXPECT_EQ(test::EventsOf(song, Track0()[0]), std::vector<EventView>{Note(32, 60, 100, 10)});
  Stop(transport);
}

TEST_F(TransportRecordingTest, ATakeStartedInsideTheCycleKeepsItsSongTimes) {
  e.options.cycle = true;
  RecordFrom(1000);
  NoteAt(1100, 60);
  OffAt(1110, 60);
  r.TickTo(768);
  ASSERT_EQ(r.Merge(), 1);
  int16_t p = Track0()[0];
  EXPECT_EQ(song.patterns[size_t(p)].start, 768);
  EXPECT_EQ(test::EventsOf(song, p), std::vector<EventView>{Note(332, 60, 100, 10)});
  Stop(transport);
}

TEST_F(TransportRecordingTest, PunchRecordsExactlyBetweenTheLocators) {
  transport.punch = true;
  PlayFrom(700);
  NoteAt(740, 50);
  r.TickTo(767);
  EXPECT_EQ(e.active, ActiveState::Playing);
  r.TickTo(768);
  EXPECT_EQ(e.active, ActiveState::Recording);
  NoteAt(768, 60);
  OffAt(800, 60);
  NoteAt(1535, 62);
  r.TickTo(1536);
  EXPECT_EQ(e.active, ActiveState::Playing);
  NoteAt(1600, 64);
  ASSERT_EQ(r.Merge(), 1);
  ASSERT_EQ(Track0().size(), 1u);
  int16_t p = Track0()[0];
  EXPECT_EQ(song.patterns[size_t(p)].start, 768);
  EXPECT_EQ(song.patterns[size_t(p)].end, 1536);
  EXPECT_EQ(test::EventsOf(song, p),
            (std::vector<EventView>{Note(0, 60, 100, 32), Note(767, 62, 100, 1)}));
  Stop(transport);
}

// Punch and cycle together: every pass punches in at the left locator and
// out at the right one, so each pass is a take of its own.
TEST_F(TransportRecordingTest, PunchWithCycleRecordsEveryPass) {
  for (bool overdub : {true, false}) {
    SCOPED_TRACE(overdub ? "overdub" : "replace");
    transport.punch = true;
    e.options.cycle = true;
    e.options.overdub = overdub;
    PlayFrom(700);
    r.TickTo(768);
    ASSERT_EQ(e.active, ActiveState::Recording);
    NoteAt(800, 60);
    OffAt(810, 60);
    r.TickTo(768);  // through the jump back to the left locator
    EXPECT_EQ(e.active, ActiveState::Recording);
    ASSERT_EQ(r.Merge(), 1);
    NoteAt(1000, 62);
    OffAt(1020, 62);
    r.TickTo(768);
    EXPECT_EQ(e.active, ActiveState::Recording);
    ASSERT_EQ(r.Merge(), 1);
    auto patterns = Track0();
    ASSERT_EQ(patterns.size(), 1u);
    int16_t p = patterns[0];
    EXPECT_EQ(song.patterns[size_t(p)].start, 768);
    EXPECT_EQ(song.patterns[size_t(p)].end, 1536);
    std::vector<EventView> expected{Note(232, 62, 100, 20)};
    if (overdub) expected = {Note(32, 60, 100, 10), Note(232, 62, 100, 20)};
    EXPECT_EQ(test::EventsOf(song, p), expected);
    Stop(transport);
    DeletePattern(song, p);
  }
}

// Whatever writes into the take near the end of a pass (drum keys, the
// mixer's notes, system exclusive) opens the next pass as played notes do.
TEST_F(TransportRecordingTest, EveryKindOfInputLateInAPassOpensTheNext) {
  r.input.options.messageFilters[kFilterSysex] = false;
  e.options.cycle = true;
  RecordFrom(768);
  NoteAt(800, 60);
  OffAt(810, 60);
  r.TickTo(1530);
  RecordDrumNote(recorder, e, 0x99, 36, 110, 24);
  RecordMixerMove(recorder, e, host::PackShort(0x92, 64, 90));
  r.SendSysex({0xF0, 0x7E, 0x01, 0xF7});
  r.TickTo(768);
  ASSERT_EQ(r.Merge(), 1);
  ASSERT_EQ(Track0().size(), 1u);
  EXPECT_EQ(test::EventsOf(song, Track0()[0]), std::vector<EventView>{Note(32, 60, 100, 10)});
  r.TickTo(1000);
  Stop(transport);  // the second pass: only what opened it
  auto patterns = Track0();
  ASSERT_EQ(patterns.size(), 1u);
  std::vector<EventView> events = test::EventsOf(song, patterns[0]);
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0], Note(0, 36, 110, 24, 0x99));
  EXPECT_EQ(events[1], Note(0, 64, 90, 49, 0x92));
  EXPECT_EQ(events[2].time, 0u);
  EXPECT_EQ(events[2].status, 0xF0);
}

// At timebase 192 a twelfth of a beat is 16 ticks: the last 15 ticks before
// the right locator (1521..1535) open the next pass, 1520 still belongs to this one.
TEST_F(TransportRecordingTest, TheNextPassOpensOneTickAfterTheLastTwelfthOfABeatBegins) {
  e.options.cycle = true;
  e.options.overdub = true;  // the second pass keeps what the first recorded
  RecordFrom(768);
  NoteAt(1520, 60);
  OffAt(1520, 60);
  NoteAt(1521, 62);
  OffAt(1521, 62);
  r.TickTo(768);
  ASSERT_EQ(r.Merge(), 1);
  ASSERT_EQ(Track0().size(), 1u);
  EXPECT_EQ(test::EventsOf(song, Track0()[0]), std::vector<EventView>{Note(752, 60, 100, 1)});
  r.TickTo(1000);
  Stop(transport);
  ASSERT_EQ(Track0().size(), 1u);
  EXPECT_EQ(test::EventsOf(song, Track0()[0]),
            (std::vector<EventView>{Note(0, 62, 100, 1), Note(752, 60, 100, 1)}));
}

TEST_F(TransportRecordingTest, StopWhileCyclingEndsTheTakeAtTheRightLocator) {
  for (bool cycle : {true, false}) {
    e.options.cycle = cycle;
    RecordFrom(768);
    ASSERT_EQ(e.active, ActiveState::Recording);
    NoteAt(800, 60);
    r.TickTo(1000);
    Stop(transport);  // the take is merged at once
    auto patterns = Track0();
    ASSERT_EQ(patterns.size(), 1u);
    int16_t p = patterns[0];
    EXPECT_EQ(song.patterns[size_t(p)].end, cycle ? 1536 : 1000);
    // The note still held is cut at the take's end.
    EXPECT_EQ(test::EventsOf(song, p),
              std::vector<EventView>{Note(32, 60, 100, uint16_t(cycle ? 736 : 200))});
    DeletePattern(song, p);
  }
}

TEST_F(TransportRecordingTest, PlayWhileRecordingMergesTheTakeAndPlaysOn) {
  RecordFrom(0);
  NoteAt(10, 60);
  OffAt(20, 60);
  PlayButton(transport);
  EXPECT_EQ(e.active, ActiveState::Playing);
  ASSERT_EQ(Track0().size(), 1u);
  EXPECT_EQ(test::EventsOf(song, Track0()[0]), std::vector<EventView>{Note(10, 60, 100, 10)});
  NoteAt(30, 62);  // playing: not recorded
  Stop(transport);
  EXPECT_EQ(Track0().size(), 1u);
}

TEST_F(TransportRecordingTest, ACyclePassTakeIsMergedByTheUserInterfaceUpdate) {
  e.options.cycle = true;
  RecordFrom(768);
  NoteAt(800, 60);
  OffAt(810, 60);
  r.TickTo(768);
  EXPECT_TRUE(Track0().empty());
  TransportUiUpdate(transport, shown);
  ASSERT_EQ(Track0().size(), 1u);
  EXPECT_EQ(e.active, ActiveState::Recording);
  Stop(transport);
}

TEST_F(RecordingTest, TheRecordStartFollowsCycleAndTheOpenPattern) {
  struct Case {
    bool cycle;
    bool open;
    int32_t position;
    int32_t recordStart;
  };
  const Case cases[] = {{false, false, 500, 500},
                        {true, false, 500, 768},
                        {true, false, 1000, 1000},
                        {true, true, 1000, 768},
                        {false, true, 1000, 1000}};
  for (const Case& c : cases) {
    test::InputRig rig;
    rig.song.settings.leftLocator = 768;
    rig.song.settings.rightLocator = 1536;
    rig.e.options.cycle = c.cycle;
    if (c.open) {
      int16_t p = test::AddPattern(rig.song, 0, 0, 3000, {});
      ASSERT_TRUE(OpenPatternForEdit(rig.song, p));
    }
    rig.RecordFrom(c.position);
    EXPECT_EQ(rig.e.recordStart, c.recordStart) << c.cycle << " " << c.open << " at " << c.position;
    EXPECT_EQ(rig.input.recorder.openPattern >= 0, c.open);
  }
}

TEST_F(RecordingTest, PreRollBeforeTheStartIsRecordedAtTimeZero) {
  // Before the left locator in cycle recording.
  e.options.cycle = true;
  r.RecordFrom(500);
  NoteAt(600, 60);
  OffAt(780, 60);
  r.TickTo(1000);
  {
    InterruptsOff off(song);
    CloseTake(recorder, e, e.pos.songPosition);
  }
  ASSERT_EQ(r.Merge(), 1);
  EXPECT_EQ(test::EventsOf(song, Track0()[0]), std::vector<EventView>{Note(0, 60, 100, 12)});
}

TEST_F(RecordingTest, PreRollBeforeTheOpenPatternIsRecordedAtItsStart) {
  int16_t p = test::AddPattern(song, 3, 1000, 2000, {});
  ASSERT_TRUE(OpenPatternForEdit(song, p));
  r.RecordFrom(900);
  NoteAt(950, 60);
  OffAt(1010, 60);
  NoteAt(2100, 62);  // past the end: at the last tick, cut at the end
  {
    InterruptsOff off(song);
    CloseTake(recorder, e, e.pos.songPosition);
  }
  ASSERT_EQ(r.Merge(), 1);
  EXPECT_EQ(test::EventsOf(song, p),
            (std::vector<EventView>{Note(0, 60, 100, 10), Note(999, 62, 100, 1)}));
  EXPECT_TRUE(Track0().empty());
}

TEST_F(RecordingTest, ATakeTheEditBufferCannotHoldBecomesAPatternOfItsOwn) {
  test::Bytes many;
  for (int k = 0; k < 6272; ++k) {
    test::Bytes n = NoteEvent(uint32_t(k % 700), 0x90, 60);
    many.insert(many.end(), n.begin(), n.end());
  }
  int16_t open = test::AddPattern(song, 0, 768, 1536, many);
  ASSERT_TRUE(OpenPatternForEdit(song, open));
  uint32_t used = song.edit.endOffset;
  e.options.overdub = true;
  r.RecordFrom(768);
  NoteAt(800, 61);
  NoteAt(810, 62);
  NoteAt(820, 63);
  r.TickTo(900);
  {
    InterruptsOff off(song);
    CloseTake(recorder, e, e.pos.songPosition);
  }
  ASSERT_EQ(r.Merge(), 1);
  EXPECT_EQ(messages.Ids(), std::vector<int>{msg::kTooLargeToEdit});
  EXPECT_EQ(song.edit.endOffset, used);
  auto patterns = Track0();
  ASSERT_EQ(patterns.size(), 2u);
  int16_t own = patterns[0] == open ? patterns[1] : patterns[0];
  EXPECT_EQ(song.patterns[size_t(own)].start, 768);
  EXPECT_EQ(test::EventsOf(song, own),
            (std::vector<EventView>{Note(32, 61, 100, 100), Note(42, 62, 100, 90),
                                    Note(52, 63, 100, 80)}));
}

// A note held longer than a length field holds keeps the longest length,
// whether it ends by its release or by the take's end; one tick shorter is
// kept as played.
TEST_F(RecordingTest, ANoteHeldPastTheLongestLengthIsClampedToIt) {
  r.RecordFrom(0);
  NoteAt(10, 60);
  NoteAt(20, 62);
  NoteAt(30, 64);
  OffAt(20 + 65534, 62);  // one tick short of the longest length
  OffAt(10 + 70000, 60);  // released past it
  r.TickTo(30 + 66000);   // 64 is still held when the take ends
  {
    InterruptsOff off(song);
    CloseTake(recorder, e, e.pos.songPosition);
  }
  ASSERT_EQ(r.Merge(), 1);
  ASSERT_EQ(Track0().size(), 1u);
  EXPECT_EQ(test::EventsOf(song, Track0()[0]),
            (std::vector<EventView>{Note(10, 60, 100, 65535), Note(20, 62, 100, 65534),
                                    Note(30, 64, 100, 65535)}));
}

// A take that runs to the largest time an event can carry puts everything
// played later at that time, not wrapped round to the take's start.
TEST_F(RecordingTest, TimesOfATakeReachingTheLargestEventTimeAreClampedToIt) {
  constexpr int32_t kLast = int32_t(kMaxEventTime);  // 0xFFFFFF
  r.RecordFrom(0);
  {
    // As after hours of play: the song stands just before the last time.
    InterruptsOff off(song);
    e.pos.songPosition = kLast - 2;
  }
  r.Send(0x90, 60, 100);
  r.Send(0xB0, 7, 90);
  r.TickTo(kLast);
  r.Send(0xB0, 7, 91);
  r.Send(0x80, 60, 0);
  r.TickTo(kLast + 10);
  r.Send(0x90, 62, 80);
  r.Send(0xE0, 0, 64);
  r.Send(0x80, 62, 0);
  std::vector<EventView> recorded;
  for (uint32_t offset = 0; offset < TakeBytes(recorder.buffer);) {
    const uint8_t* x = recorder.buffer.bytes[size_t(recorder.buffer.current)].get() +
                       recorder.buffer.regionStart + offset;
    uint32_t n = EventSize(x, TakeBytes(recorder.buffer) - offset);
    ASSERT_GT(n, 0u);
    EventView v{EventTime(x), x[3], x[4], n > 5 ? x[5] : uint8_t(0), 0};
    if (IsNote(x[3])) v.length = NoteLength(x);
    recorded.push_back(v);
    offset += n;
  }
  // The first note's length counts the ticks it was held (2); what was
  // played past the last time lies at it.
  EXPECT_EQ(recorded, (std::vector<EventView>{Note(uint32_t(kLast - 2), 60, 100, 2),
                                              {uint32_t(kLast - 2), 0xB0, 7, 90, 0},
                                              {uint32_t(kLast), 0xB0, 7, 91, 0},
                                              Note(uint32_t(kLast), 62, 80, 1),
                                              {uint32_t(kLast), 0xE0, 0, 64, 0}}));
  {
    InterruptsOff off(song);
    CloseTake(recorder, e, e.pos.songPosition);
  }
  ASSERT_EQ(r.Merge(), 1);
  ASSERT_EQ(Track0().size(), 1u);
  // The pattern ends there too, so that the song can be saved and read back.
  const PatternRecord& pattern = song.patterns[size_t(Track0()[0])];
  EXPECT_EQ(pattern.start, 0);
  EXPECT_EQ(pattern.end, kLast);
}

TEST_F(RecordingTest, AnEmptyTakeAtStopMakesNoPattern) {
  r.RecordFrom(0);
  r.TickTo(100);
  {
    InterruptsOff off(song);
    CloseTake(recorder, e, e.pos.songPosition);
  }
  EXPECT_EQ(r.Merge(), 0);
  EXPECT_TRUE(Track0().empty());
}

TEST_F(RecordingTest, MultitrackTakesGoToTheFirstTrackOfEachChannel) {
  song.tracks[1].record = 1;  // channel 2
  song.tracks[16].inUse = 1;
  song.tracks[16].channel = 1;
  song.tracks[16].record = 1;  // a second track on channel 1 gets nothing
  recorder.multitrack = true;
  RebuildChannelMap(recorder, song);
  r.RecordFrom(0);
  NoteAt(10, 0x3C);
  r.Send(0x91, 62, 90);
  r.Send(0x92, 64, 80);  // channel 3: no track records it
  r.TickTo(100);
  {
    InterruptsOff off(song);
    CloseTake(recorder, e, e.pos.songPosition);
  }
  ASSERT_EQ(r.Merge(), 1);
  auto on0 = test::PatternsOf(song, 0);
  auto on1 = test::PatternsOf(song, 1);
  ASSERT_EQ(on0.size(), 1u);
  ASSERT_EQ(on1.size(), 1u);
  EXPECT_TRUE(test::PatternsOf(song, 2).empty());
  EXPECT_TRUE(test::PatternsOf(song, 16).empty());
  // Both notes still sound at the stop and end with the take.
  EXPECT_EQ(test::EventsOf(song, on0[0]), std::vector<EventView>{Note(10, 60, 100, 90)});
  EXPECT_EQ(test::EventsOf(song, on1[0]), std::vector<EventView>{Note(10, 62, 90, 90, 0x91)});
}

TEST_F(RecordingTest, MixerMovesAreRecordedLikeInput) {
  r.RecordFrom(0);
  r.TickTo(10);
  // As the mixer sends them.
  SendMixerMessage(e, 0xB0, 2, 7, 100);
  SendMixerMessage(e, 0xC0, 2, 0xFF, 5);
  RecordMixerMove(recorder, e, host::PackShort(0x92, 60, 90));
  e.mixer.recordMixerMoves = false;
  SendMixerMessage(e, 0xB0, 2, 10, 64);
  {
    InterruptsOff off(song);
    CloseTake(recorder, e, e.pos.songPosition);
  }
  ASSERT_EQ(r.Merge(), 1);
  EXPECT_EQ(test::EventsOf(song, Track0()[0]),
            (std::vector<EventView>{
                {10, 0xB2, 7, 100, 0}, {10, 0xC2, 5, 0, 0}, Note(10, 60, 90, 49, 0x92)}));
}

// Once the take overflowed or sync was lost nothing more goes into it, and
// the mixer's moves are no exception.
TEST_F(RecordingTest, MixerMovesAreNotRecordedAfterAnOverflowOrASyncLoss) {
  struct Case {
    const char* name;
    bool overflow;
    bool syncLost;
  };
  const Case cases[] = {
      {"recording", false, false}, {"overflowed", true, false}, {"sync lost", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::InputRig rig;
    rig.RecordFrom(0);
    rig.TickTo(10);
    rig.input.recorder.buffer.overflow = c.overflow;
    rig.input.sync.syncLost = c.syncLost;
    SendMixerMessage(rig.e, 0xB0, 2, 7, 100);
    RecordMixerMove(rig.input.recorder, rig.e, host::PackShort(0x92, 60, 90));
    bool written = !c.overflow && !c.syncLost;
    EXPECT_EQ(TakeBytes(rig.input.recorder.buffer), written ? 6u + kNoteEventSize : 0u);
  }
}

// A take that no pattern can hold (the pattern table is full, or memory is
// short) is discarded with the reason shown; the record buffer is given back
// so that the next take is merged as usual.
TEST_F(RecordingTest, ATakeWithoutAFreePatternIsDiscardedWithMessageSeventeen) {
  std::vector<int16_t> fillers;
  for (int16_t track = 20; FindFreePattern(song) >= 0; ++track)
    for (int k = 0; k < kTrackEntries && FindFreePattern(song) >= 0; ++k)
      fillers.push_back(test::AddPattern(song, track, k, k + 1, {}));
  ASSERT_EQ(fillers.size(), size_t(kPatternCount));
  r.RecordFrom(0);
  NoteAt(10, 60);
  OffAt(20, 60);
  {
    InterruptsOff off(song);
    CloseTake(recorder, e, e.pos.songPosition);
  }
  EXPECT_EQ(r.Merge(), 0);
  EXPECT_EQ(messages.Ids(), std::vector<int>{msg::kNoMorePatterns});
  EXPECT_TRUE(Track0().empty());
  EXPECT_EQ(PendingTakes(recorder.buffer), 0);
  EXPECT_LT(FindFreePattern(song), 0);

  DeletePattern(song, fillers.back());
  r.RecordFrom(0);
  NoteAt(10, 62);
  OffAt(20, 62);
  {
    InterruptsOff off(song);
    CloseTake(recorder, e, e.pos.songPosition);
  }
  ASSERT_EQ(r.Merge(), 1);
  ASSERT_EQ(Track0().size(), 1u);
  EXPECT_EQ(test::EventsOf(song, Track0()[0]), std::vector<EventView>{Note(10, 62, 100, 10)});
}

TEST_F(RecordingTest, ATakeWithoutMemoryIsDiscardedAndReported) {
  // No room to copy the take out, or room for the copy but not the pattern.
  for (int64_t budget : {int64_t(0), int64_t(kNoteEventSize)}) {
    SCOPED_TRACE(budget);
    test::InputRig rig;
    test::MessageRecorder shown;
    rig.RecordFrom(0);
    rig.TickTo(10);
    rig.Send(0x90, 60, 100);
    rig.TickTo(20);
    rig.Send(0x80, 60, 0);
    {
      InterruptsOff off(rig.song);
      CloseTake(rig.input.recorder, rig.e, rig.e.pos.songPosition);
    }
    int live = LiveBlockCount();
    {
      test::AllocBudget limit(budget);
      EXPECT_EQ(rig.Merge(), 0);
    }
    EXPECT_EQ(shown.Ids(), std::vector<int>{msg::kRunningShortOfMemory});
    EXPECT_FALSE(AllocFailed());
    EXPECT_EQ(LiveBlockCount(), live);
    EXPECT_TRUE(test::PatternsOf(rig.song, 0).empty());
    EXPECT_EQ(PendingTakes(rig.input.recorder.buffer), 0);
  }
}

TEST_F(RecordingTest, AFullRecordBufferStopsWritingAndIsReported) {
  r.RecordFrom(0);
  for (int k = 0; k < 11000 && !recorder.buffer.overflow.load(); ++k) r.Send(0xB0, 1, 2);
  EXPECT_TRUE(recorder.buffer.overflow.load());
  EXPECT_FALSE(Recording(recorder, e));
  {
    InterruptsOff off(song);
    CloseTake(recorder, e, e.pos.songPosition);
  }
  // The take so far is kept.
  ASSERT_EQ(r.Merge(), 1);
  EXPECT_GT(test::EventsOf(song, Track0()[0]).size(), 10000u);
}

}  // namespace
}  // namespace tessera::engine

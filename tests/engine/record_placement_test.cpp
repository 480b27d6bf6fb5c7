// Where recorded input lands when the sequencer timer drives the song: by
// the time stamp each message carries, not by the moment it is handed over.
// Backends hand input over late (a JACK cycle after it was played) and the
// player hears the song the output's latency late; neither may move a note.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/metronome.h"
#include "engine/recording.h"
#include "engine/scheduler.h"
#include "engine/transport.h"
#include "input_rig.h"

namespace tessera::engine {
namespace {

using test::EventView;

constexpr int64_t kLatencyMicros = 3000;
constexpr double kTickMicros = 60e6 / (120.0 * 192);  // 120 bpm at 192

host::VirtualMidiConfig LatentOutputs() {
  host::VirtualMidiConfig config = test::TwoOutputsOneInput();
  config.outputLatencyMicros = kLatencyMicros;
  return config;
}

class RecordPlacementTest : public ::testing::Test {
 protected:
  RecordPlacementTest() {
    metronome.settings.countInBars = 0;
    LinkTransport(r.input, transport);
    test::AddPattern(song, 9, 0, 20000, {});  // the song's end lies far ahead
    SetTimerPeriod(e, 1, 1);
    song.settings.leftLocator = 768;
    song.settings.rightLocator = 1536;
  }
  ~RecordPlacementTest() override { Stop(transport); }

  void RecordFrom(int32_t position) {
    {
      InterruptsOff off(song);
      SetSongPosition(e, position);
    }
    RecordStart(transport);
    ASSERT_TRUE(e.timerRunning);
    origin = position;
  }
  // When the tick at `position` is heard: its due time plus the latency.
  int64_t HeardAt(double position) const {
    return e.firstTickMicros + std::llround((position - origin) * kTickMicros) + kLatencyMicros;
  }
  // Runs the clock to `deliverMicros`, then hands over a message played at `playedMicros`.
  void Deliver(int64_t playedMicros, int64_t deliverMicros, uint8_t status, uint8_t key,
               uint8_t velocity) {
    int64_t wait = deliverMicros - r.rig.clock.NowMicros();
    if (wait > 0) r.rig.clock.RunFor(uint32_t((wait + 999) / 1000));
    r.rig.backend->InjectShort(0, host::PackShort(status, key, velocity), playedMicros);
  }
  // A note played at `position` and released `length` ticks later, each
  // message handed over `lateMicros` after it was played.
  void PlayNote(double position, double length, uint8_t key, int64_t lateMicros) {
    int64_t on = HeardAt(position);
    Deliver(on, on + lateMicros, 0x90, key, 100);
    int64_t off = HeardAt(position + length);
    Deliver(off, off + lateMicros, 0x80, key, 0);
  }
  std::vector<EventView> Take() {
    r.Merge();
    auto patterns = test::PatternsOf(song, 0);
    if (patterns.empty()) return {};
    std::vector<EventView> events;
    for (int16_t p : patterns)
      for (EventView v : test::EventsOf(song, p)) {
        v.time += uint32_t(song.patterns[size_t(p)].start);
        events.push_back(v);
      }
    return events;
  }

  test::InputRig r{LatentOutputs()};
  Engine& e = r.e;
  Song& song = r.song;
  Metronome metronome;
  Transport transport{e, metronome};
  int32_t origin = 0;
};

TEST_F(RecordPlacementTest, NotesLandWhereTheyWerePlayedHoweverLateTheyArrive) {
  RecordFrom(0);
  // Handed over at once, half a JACK period late, two periods late; played
  // a little before or after the tick.
  struct Played {
    double position;
    int64_t lateMicros;
  };
  const Played phrase[] = {{96, 0}, {192.3, 2700}, {287.7, 10700}, {384, 5300}, {500.4, 20000}};
  uint8_t key = 60;
  for (const Played& p : phrase) PlayNote(p.position, 48, key++, p.lateMicros);
  Deliver(HeardAt(700), HeardAt(700), 0x90, 40, 1);  // a last note to end the take on
  Stop(transport);
  std::vector<EventView> expected;
  key = 60;
  for (const Played& p : phrase)
    expected.push_back({uint32_t(std::lround(p.position)), 0x90, key++, 100, 48});
  auto got = Take();
  ASSERT_FALSE(got.empty());
  got.pop_back();  // the closing note
  EXPECT_EQ(got, expected);
}

TEST_F(RecordPlacementTest, PlayedPastTheRightLocatorBeforeTheJumpOpensTheNextPass) {
  e.options.cycle = true;
  e.options.overdub = true;  // the second pass keeps the first
  RecordFrom(768);
  int64_t held = HeardAt(1400);
  Deliver(held, held, 0x90, 60, 100);
  // Played two ticks past the right locator, handed over before the song
  // has jumped back: it belongs two ticks into the next pass, and the
  // release of a note of this pass ends it at the pass end.
  int64_t played = HeardAt(1538);
  r.rig.clock.RunFor(uint32_t((HeardAt(1535) - kLatencyMicros - r.rig.clock.NowMicros()) / 1000));
  ASSERT_LT(e.pos.songPosition, 1536);
  r.rig.backend->InjectShort(0, host::PackShort(0x90, 62, 90), played);
  r.rig.backend->InjectShort(0, host::PackShort(0x80, 60, 0), played);
  Deliver(HeardAt(1548), HeardAt(1548), 0x80, 62, 0);
  r.rig.clock.RunFor(uint32_t(20 * kTickMicros / 1000));
  Stop(transport);
  auto got = Take();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], (EventView{768 + 2, 0x90, 62, 90, 10}));
  EXPECT_EQ(got[1], (EventView{1400, 0x90, 60, 100, 136}));
}

TEST_F(RecordPlacementTest, PunchKeepsWhatWasPlayedPastThePunchOutOutOfTheTake) {
  ASSERT_TRUE(TogglePunch(transport));
  {
    InterruptsOff off(song);
    SetSongPosition(e, 600);
  }
  ASSERT_TRUE(Play(transport));
  origin = 600;
  // Held across the punch out: its release, played late, still ends it there.
  PlayNote(1000, 10, 64, 0);
  int64_t held = HeardAt(1400);
  Deliver(held, held, 0x90, 65, 100);
  // Played after the punch out but handed over before the song reached it.
  int64_t after = HeardAt(1537);
  r.rig.clock.RunFor(uint32_t((HeardAt(1535) - kLatencyMicros - r.rig.clock.NowMicros()) / 1000));
  ASSERT_LT(e.pos.songPosition, 1536);
  r.rig.backend->InjectShort(0, host::PackShort(0x90, 67, 100), after);
  r.rig.backend->InjectShort(0, host::PackShort(0x80, 65, 0), after);
  r.rig.clock.RunFor(uint32_t(20 * kTickMicros / 1000));
  Stop(transport);
  auto got = Take();
  std::vector<EventView> expected{{1000, 0x90, 64, 100, 10}, {1400, 0x90, 65, 100, 136}};
  EXPECT_EQ(got, expected);
}

TEST_F(RecordPlacementTest, SystemExclusiveLandsWhereItsFirstByteWasPlayed) {
  r.input.options.messageFilters[kFilterSysex] = false;
  RecordFrom(0);
  // Two chunks, the second handed over 8 ms after the first was played.
  const uint8_t head[] = {0xF0, 0x43, 0x10};
  const uint8_t tail[] = {0x4C, 0x00, 0xF7};
  int64_t played = HeardAt(200.4);
  Deliver(played, played + 3000, 0x90, 61, 0);  // runs the clock: a stray release, ignored
  r.rig.backend->InjectSysex(0, head, sizeof head, played);
  r.rig.clock.RunFor(8);
  r.rig.backend->InjectSysex(0, tail, sizeof tail, played + 8000);
  Deliver(HeardAt(400), HeardAt(400), 0x90, 40, 1);  // a last note to end the take on
  Stop(transport);
  auto got = Take();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].time, 200u);
  EXPECT_EQ(got[0].status, 0xF0);
}

TEST_F(RecordPlacementTest, FirstTickIsDueAfterAWholePeriodOrAWholeTick) {
  // At 30 bpm a tick lasts 10.4 ms: the first waits for it, not for the 1 ms period.
  song.settings.tempo = 30;
  RecordFrom(0);
  int64_t start = e.startMicros;
  EXPECT_EQ(e.firstTickMicros - start, 10000);
  r.rig.clock.RunFor(9);
  EXPECT_EQ(e.positionMicros, -1);  // nothing played yet
  r.rig.clock.RunFor(2);
  EXPECT_EQ(e.positionMicros, e.firstTickMicros);
}

}  // namespace
}  // namespace tessera::engine

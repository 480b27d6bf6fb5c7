/*
 * Plays small songs through a PlayRig with three virtual outputs and a virtual clock, then
 * compares the captured messages with the expected bytes, ticks and devices. A test fills in the
 * song and options first, builds the rig from them, and passes a range from PlanRange to
 * PlayThrough(), which steps a Playback until it stops. Captured messages gather in `sent`, where
 * Of() picks them out by status byte. The last test stands apart and raises a real SIGINT against
 * InterruptFlag.
 */
#include "play_session.h"

#include <gtest/gtest.h>

#include <csignal>

#include "engine/capture_file.h"
#include "engine/engine_fixture.h"
#include "interrupt.h"
#include "model/song.h"
#include "support/test_support.h"

namespace tessera::cli {
namespace {

using test::AddPattern;
using test::Cat;
using test::Event;
using test::NoteEvent;

struct Sent {
  int device;
  int32_t tick;
  // Is -1 for messages not sent by their tick, such as chased controllers and the releases made by
  // a stop.
  int64_t ideal;
  std::vector<uint8_t> bytes;
};

class PlaySessionTest : public ::testing::Test {
 protected:
  PlaySessionTest() {
    options.clock = ClockChoice::Virtual;
    options.backends = {"virtual"};
    options.virtualDevices.outputs = {{"Out 1"}, {"Out 2"}, {"Out 3"}};
    song->tracks[0].channel = 1;
    song->tracks[1].channel = 2;
  }

  // With -1 every output is opened; another value opens just the output at that index.
  PlayRig& Rig(int16_t port = -1) {
    rig = std::make_unique<PlayRig>(*song, options);
    rig->EnumeratePorts();
    EXPECT_TRUE(rig->OpenPorts(port));
    return *rig;
  }
  // Plays the range to its stop, draining the capture after every step.
  StopReason PlayThrough(const PlayRange& range, int maxSteps = 100000, int interruptAfter = -1) {
    Playback playback(*rig, range, &interrupted);
    EXPECT_EQ(playback.Begin(), Playback::Start::Started);
    Drain();
    // A flag set after one step can be seen by the next Step() at the earliest. If maxSteps runs
    // out first, the Running() check below fails the test instead of letting it hang.
    for (int step = 0; playback.Step() && step < maxSteps; ++step) {
      if (step == interruptAfter) interrupted.store(true);
      Drain();
    }
    Drain();
    stoppedAt = playback.position().songPosition;
    EXPECT_FALSE(playback.Running());
    return playback.reason();
  }
  void Drain() {
    engine::DrainCapture(*rig->virtualBackend(),
                 [&](const host::CapturedMessage& m, const uint8_t* b, size_t n) {
                   // The bytes are copied, so a Sent stays valid whatever the capture does with
                   // its buffer after the callback.
                   sent.push_back({m.device, m.tick, m.idealMicros, {b, b + n}});
                 });
  }
  // With status 0x90, a data2 of 100 finds the starts of notes at that velocity, and 0 finds their
  // releases, which go out as note-ons of velocity 0. A negative data2 matches messages of any
  // length; otherwise a third byte is required.
  std::vector<Sent> Of(uint8_t status, int data2 = -1) const {
    std::vector<Sent> out;
    for (const Sent& s : sent)
      if (s.bytes[0] == status && (data2 < 0 || (s.bytes.size() > 2 && s.bytes[2] == data2)))
        out.push_back(s);
    return out;
  }

  std::unique_ptr<Song> song = MakeSong();
  RigOptions options;
  // Declared after the song and the options, so it is destroyed before them.
  std::unique_ptr<PlayRig> rig;
  std::atomic<bool> interrupted{false};
  std::vector<Sent> sent;
  int32_t stoppedAt = -1;
};

// The first note ends by itself at tick 96. The second would last until 2700, so at the song's end
// it is still sounding and the stop has to release it.
TEST_F(PlaySessionTest, PlayStopsPastTheSongsEndAndEndsTheNotesStillSounding) {
  AddPattern(*song, 0, 0, 768,
             Cat({NoteEvent(0, 0x90, 60, 100, 96), NoteEvent(700, 0x90, 64, 100, 2000)}));
  Rig();
  EXPECT_EQ(PlayThrough(PlanRange(*song, 1, 0, false)), StopReason::SongEnd);
  // The first update past tick 768; one period holds at most 4 ticks at 120.
  EXPECT_GT(stoppedAt, 768);
  EXPECT_LE(stoppedAt, 768 + 4);
  auto ons = Of(0x90, 100);
  ASSERT_EQ(ons.size(), 2u);
  EXPECT_EQ(ons[0].tick, 0);
  EXPECT_EQ(ons[1].tick, 700);
  auto offs = Of(0x90, 0);
  ASSERT_EQ(offs.size(), 2u);
  EXPECT_EQ(offs[0].tick, 96);
  EXPECT_GE(offs[0].ideal, 0);  // sent by its tick
  EXPECT_EQ(offs[1].bytes[1], 64);
  EXPECT_EQ(offs[1].tick, stoppedAt);  // released by the stop
  EXPECT_EQ(offs[1].ideal, -1);
  // Reset controllers is on: every channel of each of the three open ports is reset.
  EXPECT_EQ(Of(0xB0 | 15, 0).size(), 3u * 4u);
  // One pitch bend on channel 10 for each of the three ports, although no track uses that channel.
  EXPECT_EQ(Of(0xE0 | 9).size(), 3u);
  for (const Sent& s : Of(0xE0 | 9)) EXPECT_EQ(s.tick, stoppedAt);
}

// A bar is 768 ticks here, so bar 1 covers 0 to 767 and the note at 768 belongs to bar 2. The note
// at 767 would end at 777, beyond the range.
TEST_F(PlaySessionTest, TheLastBarAskedForEndsExactlyAtItsBarLine) {
  AddPattern(*song, 0, 0, 3072,
             Cat({NoteEvent(0, 0x90, 60, 100, 48), NoteEvent(767, 0x90, 62, 100, 10),
                  NoteEvent(768, 0x90, 64), NoteEvent(1536, 0x90, 65)}));
  Rig();
  EXPECT_EQ(PlayThrough(PlanRange(*song, 1, 1, false)), StopReason::RangeEnd);
  EXPECT_EQ(stoppedAt, 767);
  auto ons = Of(0x90, 100);
  ASSERT_EQ(ons.size(), 2u);
  EXPECT_EQ(ons[1].bytes[1], 62);
  for (const Sent& s : sent) EXPECT_LE(s.tick, 767);
  EXPECT_EQ(Of(0x90, 0).size(), 2u);  // the note at 767 is ended at the stop
}

// Bar 2 starts at tick 768, so the program change at 10 and the controller at 20 lie before the
// range. They are still sent ahead of the first note, the controller before the program change
// despite its later tick.
TEST_F(PlaySessionTest, FromALaterBarTheInstrumentsAreChasedFirst) {
  AddPattern(*song, 0, 0, 3072,
             Cat({Event(10, 0xC0, {7}), Event(20, 0xB0, {7, 90}), NoteEvent(800, 0x90, 60)}));
  Rig();
  EXPECT_EQ(PlayThrough(PlanRange(*song, 2, 2, false)), StopReason::RangeEnd);
  ASSERT_GE(sent.size(), 3u);
  EXPECT_EQ(sent[0].bytes, (std::vector<uint8_t>{0xB0, 7, 90}));
  EXPECT_EQ(sent[1].bytes, (std::vector<uint8_t>{0xC0, 7}));
  EXPECT_EQ(sent[0].ideal, -1);
  EXPECT_EQ(sent[2].bytes, (std::vector<uint8_t>{0x90, 60, 100}));
  EXPECT_EQ(sent[2].tick, 800);
}

// About 50 periods of 3.84 ticks pass before the flag is seen, near tick 200. The notes last 60000
// ticks, so the releases found here can come only from the stop.
TEST_F(PlaySessionTest, AnInterruptStopsAtOnceAndEndsEveryNote) {
  AddPattern(*song, 0, 0, 100000, NoteEvent(0, 0x90, 60, 100, 60000));
  AddPattern(*song, 1, 0, 100000, NoteEvent(5, 0x91, 67, 100, 60000));
  Rig();
  EXPECT_EQ(PlayThrough(PlanRange(*song, 1, 0, false), 100000, 50), StopReason::Interrupted);
  EXPECT_LT(stoppedAt, 1000);
  EXPECT_EQ(Of(0x90, 100).size(), 1u);
  EXPECT_EQ(Of(0x90, 0).size(), 1u);
  EXPECT_EQ(Of(0x91, 0).size(), 1u);
}

// 450 periods cover 1728 ticks, so passes begin after 0, 768 and 1536 ticks and a fourth would
// need 2304. The note at 768 is outside the bar and stays silent, and each repeat reports tick 0
// because ticks are song positions, not elapsed time.
TEST_F(PlaySessionTest, ALoopPlaysItsBarsAgainUntilInterrupted) {
  AddPattern(*song, 0, 0, 3072, Cat({NoteEvent(0, 0x90, 60, 100, 10), NoteEvent(768, 0x90, 62)}));
  Rig();
  // 100 periods at 120 are 384 ticks: in 4.5 s a loop of one bar starts three times.
  EXPECT_EQ(PlayThrough(PlanRange(*song, 1, 1, true), 100000, 450), StopReason::Interrupted);
  auto ons = Of(0x90, 100);
  EXPECT_EQ(ons.size(), 3u);
  for (const Sent& s : ons) {
    EXPECT_EQ(s.bytes[1], 60);
    EXPECT_EQ(s.tick, 0);
  }
}

TEST_F(PlaySessionTest, AChosenPortIsTheOnlyOneOpenAndEveryTrackPlaysThroughIt) {
  AddPattern(*song, 0, 0, 200, NoteEvent(0, 0x90, 60));
  AddPattern(*song, 1, 0, 200, NoteEvent(0, 0x91, 61));
  // Track 1 is given port 0, which stays closed, so its notes reach device 2 only if the chosen
  // port overrides the track's own.
  song->tracks[1].port = 0;
  PlayRig& r = Rig(2);
  EXPECT_TRUE(r.virtualBackend()->OutputOpen(2));
  EXPECT_FALSE(r.virtualBackend()->OutputOpen(0));
  EXPECT_FALSE(r.virtualBackend()->OutputOpen(1));
  EXPECT_EQ(r.midi().OpenInputCount(), 0);
  EXPECT_EQ(PlayThrough(PlanRange(*song, 1, 0, false)), StopReason::SongEnd);
  ASSERT_FALSE(sent.empty());
  for (const Sent& s : sent) EXPECT_EQ(s.device, 2);
}

TEST_F(PlaySessionTest, WithoutAChoiceEveryOutputOpensAndTracksKeepTheirPorts) {
  AddPattern(*song, 0, 0, 200, NoteEvent(0, 0x90, 60));
  AddPattern(*song, 1, 0, 200, NoteEvent(0, 0x91, 61));
  song->tracks[1].port = 1;
  Rig();
  EXPECT_EQ(PlayThrough(PlanRange(*song, 1, 0, false)), StopReason::SongEnd);
  auto ons = Of(0x90, 100);
  auto second = Of(0x91, 100);
  ASSERT_EQ(ons.size(), 1u);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(ons[0].device, 0);
  EXPECT_EQ(second[0].device, 1);
}

// Bar 2 begins at 768, exactly where the song ends. Begin() must refuse without starting the timer
// or sending a message, and Step() must then return false.
TEST_F(PlaySessionTest, NothingStartsAtTheSongsEnd) {
  AddPattern(*song, 0, 0, 768, NoteEvent(0, 0x90, 60));
  Rig();
  Playback playback(*rig, PlanRange(*song, 2, 0, false), &interrupted);
  EXPECT_EQ(playback.Begin(), Playback::Start::NothingToPlay);
  EXPECT_FALSE(playback.Step());
  Drain();
  EXPECT_TRUE(sent.empty());
  EXPECT_FALSE(rig->engine().timerRunning);
}

TEST_F(PlaySessionTest, APortThatCannotOpenIsReported) {
  // Set before the rig is built, and at the same index that OpenPorts(1) asks for. Rig() is not
  // used because it expects the ports to open.
  options.virtualDevices.outputs[1].openError = host::kMidiInUse;
  rig = std::make_unique<PlayRig>(*song, options);
  rig->EnumeratePorts();
  test::MessageRecorder messages;
  EXPECT_FALSE(rig->OpenPorts(1));
  EXPECT_EQ(messages.Ids(), std::vector<int>{47});
}

TEST(InterruptFlag, TheHandlerOnlySetsTheFlagAndTheFormerOneReturns) {
  // A known former handler that differs from the default, so the check at the end can tell a
  // restored handler from a reset one.
  std::signal(SIGINT, SIG_IGN);
  {
    InterruptFlag interrupt;
    EXPECT_FALSE(interrupt.flag()->load());
    // raise() returns after the handler has run, so the flag can be read at once. Without a
    // handler or SIG_IGN in place, the signal would end the test program.
    std::raise(SIGINT);
    EXPECT_TRUE(interrupt.flag()->load());
  }
  struct sigaction now {};
  // A null new action reads the current handler without changing it.
  sigaction(SIGINT, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_IGN);
  std::signal(SIGINT, SIG_DFL);
}

}  // namespace
}  // namespace tessera::cli

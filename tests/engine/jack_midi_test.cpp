/*
 * Runs the JACK MIDI backend against a private dummy-driver server and a probe client that records
 * what reaches it and plays planned events. Outgoing messages go from the backend's queue through
 * the JACK graph to the probe, where their frames, bytes and order are checked; incoming ones go
 * from the probe, or from the backend's own looped-back output, into InputLog through the input
 * callback. The fixture makes the server once per suite, and a fresh probe and backend for each
 * test. Engine times are CLOCK_MONOTONIC microseconds, so the timing tests shift them by
 * JackAhead() before comparing them with JACK frames.
 */
#include "engine/host/jack_midi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/host/timer.h"
#include "engine/jack_test_server.h"

namespace tessera::host {
namespace {

using test::PrivateJackServer;
using test::ProbeClient;
using test::WaitFor;

// Takes the full "client:port" name and returns the first exact match. The -1 for no match doubles
// as an invalid index, which OpenOutput answers with kMidiBadDevice.
int FindDevice(MidiBackend& backend, bool output, const std::string& name) {
  const int count = output ? backend.OutputCount() : backend.InputCount();
  for (int i = 0; i < count; ++i) {
    const std::string device = output ? backend.OutputCaps(i).name : backend.InputCaps(i).name;
    if (device == name) return i;
  }
  return -1;
}

TEST(JackMidiWithoutServer, ListsNothingSaysWhyAndStartsNoServer) {
  // The process id keeps the name apart from other test processes. The name has to be in force
  // before the backend is made, and it stays so until the test ends, so the check client below
  // looks for the same absent server.
  test::JackServerName absent("tessera-absent-" + std::to_string(getpid()));
  auto backend = MakeJackBackend();
  EXPECT_STREQ(backend->Name(), "jack");
  EXPECT_EQ(backend->Problem(), "no JACK server running");
  EXPECT_EQ(backend->OutputCount(), 0);
  EXPECT_EQ(backend->InputCount(), 0);
  // Starts at -1 so that the 0 expected below shows that a failed open writes the handle.
  int handle = -1;
  EXPECT_EQ(backend->OpenOutput(0, &handle), kMidiNotReady);
  EXPECT_EQ(handle, 0);
  EXPECT_EQ(backend->OpenInput(
                0, [](void*, int, const MidiInputEvent&) {}, nullptr, &handle),
            kMidiNotReady);
  backend->SendShort(1, PackShort(0x90, 60, 100), -1);  // a handle that is not open: lost
  const uint8_t sysex[] = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
  backend->SendLong(1, sysex, sizeof sysex, -1);
  test::QuietJack();
  // JackNoStartServer keeps this check from starting a server itself; a client here could only
  // come from a server already running under the absent name.
  jack_client_t* check = jack_client_open("tessera-check", JackNoStartServer, nullptr);
  EXPECT_EQ(check, nullptr) << "a JACK server was started";
  if (check != nullptr) jack_client_close(check);
}

class JackMidiTest : public ::testing::Test {
 protected:
  // One server serves the whole suite, as starting it may mean waiting for other test processes.
  // JackMidiLatency inherits this pair and the static pointer; suites run one after another, so
  // each makes and deletes its own server.
  static void SetUpTestSuite() { server_ = new PrivateJackServer(); }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override {
    // The skip returns from SetUp and keeps the test body from running, so probe_ and backend_ may
    // stay null here.
    if (!server_->Running()) GTEST_SKIP() << "jackd is not installed or did not start";
    probe_ = std::make_unique<ProbeClient>();
    ASSERT_TRUE(probe_->Ok());
    backend_ = MakeJackBackend();
    ASSERT_EQ(backend_->Problem(), "");
  }

  // Uses EXPECT because the fatal ASSERT macros need a function that returns void. A failed open
  // therefore still returns, with a handle that is not above 0.
  int OpenProbeOutput() {
    const int device = FindDevice(*backend_, true, std::string(ProbeClient::kName) + ":in");
    EXPECT_GE(device, 0);
    int handle = 0;
    EXPECT_EQ(backend_->OpenOutput(device, &handle), kMidiOk);
    EXPECT_GT(handle, 0);
    return handle;
  }

  static PrivateJackServer* server_;
  std::unique_ptr<ProbeClient> probe_;
  // Declared after probe_ and so destroyed before it. Both are gone before TearDownTestSuite stops
  // the server they are connected to.
  std::unique_ptr<MidiBackend> backend_;
};
PrivateJackServer* JackMidiTest::server_ = nullptr;

TEST_F(JackMidiTest, ListsOtherClientsPortsButNotItsOwn) {
  const std::string probeIn = std::string(ProbeClient::kName) + ":in";
  const std::string probeOut = std::string(ProbeClient::kName) + ":out";
  EXPECT_GE(FindDevice(*backend_, true, probeIn), 0);
  EXPECT_LT(FindDevice(*backend_, true, probeOut), 0) << "an output port is no output device";
  EXPECT_GE(FindDevice(*backend_, false, probeOut), 0);
  // Opening an output gives the backend a port of its own in the graph, which both listings below
  // must leave out.
  const int handle = OpenProbeOutput();
  for (int i = 0; i < backend_->OutputCount(); ++i) {
    // rfind from position 0 can match only at the start, so this tests for a prefix; the name
    // further inside a port's name would not count.
    EXPECT_EQ(backend_->OutputCaps(i).name.rfind(kJackClientName, 0), std::string::npos)
        << backend_->OutputCaps(i).name;
  }
  for (int i = 0; i < backend_->InputCount(); ++i) {
    EXPECT_EQ(backend_->InputCaps(i).name.rfind(kJackClientName, 0), std::string::npos)
        << backend_->InputCaps(i).name;
  }
  int second = 0;
  // The port must still be listed while it is open: if it were not, FindDevice would give -1 and
  // the result would be kMidiBadDevice, not kMidiInUse.
  EXPECT_EQ(backend_->OpenOutput(FindDevice(*backend_, true, probeIn), &second), kMidiInUse);
  // The count is one past the last valid index, and -1 lies just below the first.
  EXPECT_EQ(backend_->OpenOutput(backend_->OutputCount(), &second), kMidiBadDevice);
  EXPECT_EQ(backend_->OpenOutput(-1, &second), kMidiBadDevice);
  backend_->CloseOutput(handle);
  EXPECT_EQ(backend_->OpenOutput(FindDevice(*backend_, true, probeIn), &second), kMidiOk)
      << "a closed device opens again";
  backend_->CloseOutput(second);
}

// The latency is one timer period plus one JACK period (256 frames).
struct LatencyCase {
  uint32_t timerPeriodMs;
  jack_nframes_t latencyFrames;
};

class JackMidiLatency : public JackMidiTest, public ::testing::WithParamInterface<LatencyCase> {};

// Sends eight notes and a sysex with ideal times in the near future, then measures each arrival in
// two ways: against the frame JACK computes for the ideal time plus the latency, and against the
// distance from the first message. The second way needs no clock conversion, so it would show a
// drift that the first might hide in JACK's estimate.
TEST_P(JackMidiLatency, EachMessageLandsAtItsIdealFramePlusTheLatency) {
  const LatencyCase c = GetParam();
  backend_->SetTimerPeriod(c.timerPeriodMs);
  const int handle = OpenProbeOutput();
  // Longer than the three bytes of a short message, so the last item takes the SendLong path but
  // has to keep to the same timeline as the notes.
  const uint8_t sysex[] = {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7};
  // Ideal times at odd spacings ahead of now, as the scheduler's ticks fall.
  const std::vector<int64_t> offsets = {0, 2604, 5208, 5209, 7813, 13021, 26042, 31250, 40000};
  // The dummy driver's clock jumps when a busy machine wakes it late, which
  // moves JACK's own frame estimate; a round spoilt by that is run again. On
  // a loaded machine every round may be spoilt by a few frames, so the final
  // bound only proves frame-accurate placement (a period-quantised backend is
  // off by up to 256 frames); the timing harness measures the precision.
  int32_t worstFrame = 0;
  double worstSpacing = 0;
  for (int round = 0; round < 5; ++round) {
    probe_->ClearReceived();
    // The 40 ms lead lets all nine messages be queued before the first is due. The last one is due
    // 80 ms after this point, before the latency is added.
    const int64_t base = MonotonicMicros() + 40'000;
    std::vector<int64_t> ideal;
    for (size_t i = 0; i < offsets.size(); ++i) {
      ideal.push_back(base + offsets[i]);
      if (i + 1 < offsets.size()) {
        backend_->SendShort(handle, PackShort(0x90, uint8_t(60 + i), 100), ideal.back());
      } else {
        backend_->SendLong(handle, sysex, sizeof sysex, ideal.back());
      }
    }
    // Also makes ClearReceived() at the top of the next round valid, since nothing is then still
    // on its way to the probe. A lost message fails here after 3 seconds.
    ASSERT_TRUE(WaitFor([&] { return probe_->ReceivedCount() == int(ideal.size()); }));
    const int64_t jackAhead = probe_->JackAhead();
    // Reset in each round, so the bounds after the loop judge the last round run and not the worst
    // of all.
    worstFrame = 0;
    worstSpacing = 0;
    for (size_t i = 0; i < ideal.size(); ++i) {
      const auto& got = probe_->ReceivedAt(int(i));
      const jack_nframes_t expected =
          jack_time_to_frames(probe_->Client(), jack_time_t(ideal[i] + jackAhead)) +
          c.latencyFrames;
      // Frames are unsigned and wrap, so the difference is taken modulo 2^32 and then read as
      // signed: 998 - 1000 gives 4294967294, which becomes -2 and counts as 2 frames.
      worstFrame = std::max(worstFrame, std::abs(int32_t(got.frame - expected)));
      // Independently of JACK's time estimate: the spacing in frames is the
      // spacing of the ideal times at 48 kHz.
      const double spacing = double(ideal[i] - ideal[0]) * PrivateJackServer::kRate / 1e6;
      // For example, 2604 µs at 48 kHz is 124.992 frames, so an arrival 125 frames after the first
      // is off by 0.008.
      worstSpacing =
          std::max(worstSpacing,
                   std::abs(double(int32_t(got.frame - probe_->ReceivedAt(0).frame)) - spacing));
      if (i + 1 < ideal.size()) {
        ASSERT_EQ(got.size, 3u);
        EXPECT_EQ(got.bytes[0], 0x90);
        EXPECT_EQ(got.bytes[1], 60 + i);
        EXPECT_EQ(got.bytes[2], 100);
      } else {
        EXPECT_EQ(std::vector<uint8_t>(got.bytes, got.bytes + got.size),
                  std::vector<uint8_t>(sysex, sysex + sizeof sysex));
      }
    }
    // Rounding to whole frames costs up to a frame at each end of a spacing, hence the slightly
    // wider limit for it. If no round meets these limits, the fifth one's figures go to the looser
    // bounds below.
    if (worstFrame <= 1 && worstSpacing <= 1.5) break;
  }
  EXPECT_LE(worstFrame, 24) << "frames away from ideal + latency";
  EXPECT_LE(worstSpacing, 24) << "frames away from the ideal spacing";
}

// At 48 frames per millisecond a 10 ms timer gives 480 frames, and with the JACK period of 256 a
// latency of 736.
INSTANTIATE_TEST_SUITE_P(TimerPeriods, JackMidiLatency,
                         ::testing::Values(LatencyCase{10, 480 + 256}, LatencyCase{5, 240 + 256},
                                           LatencyCase{1, 48 + 256}, LatencyCase{20, 960 + 256}),
                         [](const auto& info) {
                           // Test names may hold only letters, digits and underscores and must
                           // differ within the suite; the first case becomes Timer10ms.
                           return "Timer" + std::to_string(info.param.timerPeriodMs) + "ms";
                         });

// Sends times that are out of order on purpose. The expected arrival order is the order of the
// calls, not that of the times.
TEST_F(JackMidiTest, LateAndUntimedMessagesGoOutInOrderAtOnce) {
  const int handle = OpenProbeOutput();
  const int64_t now = MonotonicMicros();
  backend_->SendShort(handle, PackShort(0xB0, 7, 100), now - 200'000);  // far too late
  backend_->SendShort(handle, PackShort(0xC0, 5), -1);                  // "now"
  backend_->SendShort(handle, PackShort(0xF8), now - 100'000);          // too late again
  backend_->SendShort(handle, 0x40, now);  // a data byte as status: nothing to send
  ASSERT_TRUE(WaitFor([&] { return probe_->ReceivedCount() == 3; }));
  EXPECT_EQ(probe_->ReceivedAt(0).bytes[0], 0xB0);
  EXPECT_EQ(probe_->ReceivedAt(0).offset, 0u) << "a late message goes at the cycle's start";
  EXPECT_EQ(probe_->ReceivedAt(1).bytes[0], 0xC0);
  EXPECT_EQ(probe_->ReceivedAt(1).size, 2u);
  EXPECT_EQ(probe_->ReceivedAt(2).bytes[0], 0xF8);
  EXPECT_EQ(probe_->ReceivedAt(2).size, 1u);
  EXPECT_GE(probe_->ReceivedAt(2).frame, probe_->ReceivedAt(1).frame) << "order is kept";
  // Over nine cycles of 256 frames (5.3 ms each), enough for the message with the invalid status
  // to show up if it had been queued behind the others.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(probe_->ReceivedCount(), 3);
}

TEST_F(JackMidiTest, BogusTimesNeitherHoldTheQueueNorGetLost) {
  const int handle = OpenProbeOutput();
  const int64_t now = MonotonicMicros();
  // Queued first, so a queue that waited for its head would hold back the two messages behind it
  // as well.
  backend_->SendShort(handle, PackShort(0x90, 1, 1), now + 3'600'000'000);  // an hour ahead
  backend_->SendShort(handle, PackShort(0x90, 2, 1), 0);  // a clock's start, long past
  backend_->SendShort(handle, PackShort(0x90, 3, 1), -1);
  // The limit is half a second instead of the usual three, because the messages should leave
  // almost at once.
  ASSERT_TRUE(WaitFor([&] { return probe_->ReceivedCount() == 3; }, 0.5))
      << "a time far ahead held the queue back";
  for (int i = 0; i < 3; ++i) EXPECT_EQ(probe_->ReceivedAt(i).bytes[1], i + 1);
}

TEST_F(JackMidiTest, ClosedOutputSendsNothingMore) {
  const int handle = OpenProbeOutput();
  // Half a second ahead, so the message is still waiting in the queue when the output closes.
  backend_->SendShort(handle, PackShort(0x90, 60, 1), MonotonicMicros() + 500'000);
  backend_->CloseOutput(handle);
  backend_->SendShort(handle, PackShort(0x90, 61, 1), -1);
  // Outlasts the queued message's due time by about 100 ms, so a message that survived the close
  // would have arrived by now.
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  EXPECT_EQ(probe_->ReceivedCount(), 0);
  // Opens the same device again: the first arrival must be 62, not the 60 queued before the close
  // or the 61 sent after it.
  const int again = OpenProbeOutput();
  backend_->SendShort(again, PackShort(0x90, 62, 1), -1);
  ASSERT_TRUE(WaitFor([&] { return probe_->ReceivedCount() == 1; }));
  EXPECT_EQ(probe_->ReceivedAt(0).bytes[1], 62) << "what was queued before closing is gone";
}

// Collects input events in fixed arrays, so Record allocates nothing. It expects one caller at a
// time; the test thread may read the slots below count while events arrive. Events beyond kMax are
// dropped.
struct InputLog {
  static constexpr int kMax = 32;
  std::atomic<int> count{0};
  int handle[kMax] = {};
  int64_t micros[kMax] = {};
  uint32_t packed[kMax] = {};
  MidiInputEvent::Kind kind[kMax] = {};
  uint32_t size[kMax] = {};
  uint8_t first[kMax] = {};
  static void Record(void* context, int handle, const MidiInputEvent& event) {
    auto& log = *static_cast<InputLog*>(context);
    const int n = log.count.load();
    if (n >= kMax) return;
    log.handle[n] = handle;
    log.micros[n] = event.timeMicros;
    log.packed[n] = event.packed;
    log.kind[n] = event.kind;
    log.size[n] = event.size;
    // Keeps only the first byte and not the pointer, so nothing here depends on how long the
    // event's data lives. An event without data logs 0.
    log.first[n] = event.data != nullptr ? event.data[0] : 0;
    // Stored last: a reader that sees the new count also sees the slot filled in.
    log.count.store(n + 1);
  }
};

TEST_F(JackMidiTest, InputCarriesFrameAccurateEngineTimes) {
  const int device = FindDevice(*backend_, false, std::string(ProbeClient::kName) + ":out");
  ASSERT_GE(device, 0);
  InputLog log;
  int handle = 0;
  ASSERT_EQ(backend_->OpenInput(device, &InputLog::Record, &log, &handle), kMidiOk);
  ProbeClient::Planned early[1] = {{{0x90, 1, 1}, 3, 0}};
  probe_->Play(early, 1);
  ASSERT_TRUE(WaitFor([&] { return probe_->Played(); }));
  // More than five cycles, time for a wrongly delivered event to reach the log.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(log.count.load(), 0) << "input before StartInput is not delivered";

  backend_->StartInput(handle);
  // The offsets run from the first to the last frame of a 256-frame cycle. A backend that stamped
  // each event with its cycle's start would be off by 5312 µs on the last, far outside the
  // tolerance of about 23 µs.
  ProbeClient::Planned plan[4] = {{{0x90, 60, 100}, 3, 0},
                                  {{0xE0, 0x00, 0x40}, 3, 17},
                                  {{0xF8}, 1, 100},
                                  {{0x80, 60, 0}, 3, 255}};
  probe_->Play(plan, 4);
  ASSERT_TRUE(WaitFor([&] { return log.count.load() == 4; }));
  const int64_t jackAhead = probe_->JackAhead();
  const double frameMicros = 1e6 / PrivateJackServer::kRate;
  for (int i = 0; i < 4; ++i) {
    // Goes the opposite way to the output test: from the absolute frame to JACK's time, then less
    // jackAhead to the engine's clock.
    const int64_t expected =
        int64_t(jack_frames_to_time(probe_->Client(), probe_->PlayedFrame(i))) - jackAhead;
    EXPECT_LE(std::abs(double(log.micros[i] - expected)), frameMicros + 2) << "event " << i;
    EXPECT_EQ(log.handle[i], handle);
    EXPECT_EQ(log.kind[i], MidiInputEvent::Kind::Short);
    EXPECT_EQ(log.packed[i], PackShort(plan[i].bytes[0], plan[i].bytes[1], plan[i].bytes[2]));
  }
  // Compares two logged times only, so an error in jackAhead cancels out.
  EXPECT_NEAR(double(log.micros[3] - log.micros[0]), 255 * frameMicros, frameMicros + 2);

  backend_->ResetInput(handle);
  probe_->Play(early, 1);
  ASSERT_TRUE(WaitFor([&] { return probe_->Played(); }));
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(log.count.load(), 4) << "input after ResetInput is not delivered";
  // The callback holds a pointer to the local log, so the input has to be closed before log goes
  // out of scope.
  backend_->CloseInput(handle);
}

TEST_F(JackMidiTest, InputSysexArrivesWhole) {
  const int device = FindDevice(*backend_, false, std::string(ProbeClient::kName) + ":out");
  ASSERT_GE(device, 0);
  InputLog log;
  int handle = 0;
  ASSERT_EQ(backend_->OpenInput(device, &InputLog::Record, &log, &handle), kMidiOk);
  backend_->StartInput(handle);
  // Our own output, looped back into our own input, carries the sysex.
  const int out = OpenProbeOutput();
  // Port names are built from the handles, as in "out_" plus the output's handle. The output stays
  // connected to the probe too, so each sysex below reaches both the probe and the looped input.
  ASSERT_EQ(jack_connect(probe_->Client(),
                         (std::string(kJackClientName) + ":out_" + std::to_string(out)).c_str(),
                         (std::string(kJackClientName) + ":in_" + std::to_string(handle)).c_str()),
            0);
  const uint8_t sysex[] = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
  backend_->SendLong(out, sysex, sizeof sysex, -1);
  ASSERT_TRUE(WaitFor([&] { return log.count.load() == 1; }));
  EXPECT_EQ(log.kind[0], MidiInputEvent::Kind::Sysex);
  EXPECT_EQ(log.size[0], sizeof sysex);
  EXPECT_EQ(log.first[0], 0xF0);
  backend_->CloseInput(handle);
  backend_->SendLong(out, sysex, sizeof sysex, -1);
  // Two, counting the sysex sent before the close. Its arrival at the probe shows that the second
  // one did pass through the graph, so a log still at 1 means that the closed input ignored it.
  ASSERT_TRUE(WaitFor([&] { return probe_->ReceivedCount() == 2; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(log.count.load(), 1) << "a closed input calls back no more";
}

}  // namespace
}  // namespace tessera::host

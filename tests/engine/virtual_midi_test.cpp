/*
 * Runs a virtual MIDI backend against a small set of configured devices, with time supplied by a
 * VirtualClock. Output travels from an opened handle through SendShort or SendLong into a bounded
 * capture that the tests read back. Input travels the other way, from an injected message to the
 * OnInput callback, and needs the device opened and then started. Sends and closes take the handle
 * returned by an open call, while injection and state queries take the device index, so the two
 * numbers must not be mixed.
 */
#include "engine/host/virtual_midi.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "engine/host/virtual_clock.h"

namespace tessera::host {
namespace {

VirtualMidiConfig Config() {
  VirtualMidiConfig c;
  // Each entry holds a name, the result that opening gives, and whether the device caches patches.
  // Busy Out therefore refuses to open even though nothing holds it.
  c.outputs = {{"Out One"}, {"Busy Out", kMidiInUse}, {"Caching Out", kMidiOk, true}};
  c.inputs = {{"In One"}, {"Broken In", kMidiNotReady}};
  // Both limits are small so that a test can overflow them with a few messages.
  c.captureMessages = 64;
  c.captureSysexBytes = 64;
  return c;
}

struct InputLog {
  std::vector<int> handles;
  std::vector<MidiInputEvent::Kind> kinds;
  std::vector<uint32_t> packed;
  std::vector<std::vector<uint8_t>> sysex;
  std::vector<int64_t> times;
};

// Adds one element to every list, so the same index describes the same event in all of them.
void OnInput(void* context, int handle, const MidiInputEvent& event) {
  auto* log = static_cast<InputLog*>(context);
  log->handles.push_back(handle);
  log->kinds.push_back(event.kind);
  log->packed.push_back(event.packed);
  // Copies the bytes, so the log does not depend on the event's buffer after the callback returns.
  log->sysex.emplace_back(event.data, event.data + event.size);
  log->times.push_back(event.timeMicros);
}

class VirtualMidiTest : public ::testing::Test {
 protected:
  VirtualClock clock;
  // Declared after the clock it points to, so it is destroyed first and never outlives it.
  std::unique_ptr<VirtualMidiBackend> midi = MakeVirtualBackend(Config(), &clock);
};

TEST_F(VirtualMidiTest, ListsTheConfiguredDevices) {
  ASSERT_EQ(midi->OutputCount(), 3);
  EXPECT_EQ(midi->OutputCaps(0).name, "Out One");
  EXPECT_FALSE(midi->OutputCaps(0).cachesPatches);
  EXPECT_TRUE(midi->OutputCaps(2).cachesPatches);
  // Index 7 is past the three configured outputs, yet the query still returns a value.
  EXPECT_EQ(midi->OutputCaps(7).name, "");
  ASSERT_EQ(midi->InputCount(), 2);
  EXPECT_EQ(midi->InputCaps(1).name, "Broken In");
  EXPECT_STREQ(midi->Name(), "virtual");
  EXPECT_FALSE(midi->IsMapper());
}

TEST_F(VirtualMidiTest, OpenAnswersTheConfiguredErrorsAndRefusesASecondOpen) {
  int handle = -1;
  EXPECT_EQ(midi->OpenOutput(1, &handle), kMidiInUse);
  // The handle started at -1, so zero shows that a failed open overwrites it.
  EXPECT_EQ(handle, 0);
  EXPECT_EQ(midi->OpenOutput(9, &handle), kMidiBadDevice);
  ASSERT_EQ(midi->OpenOutput(0, &handle), kMidiOk);
  EXPECT_NE(handle, 0);
  int second = 0;
  EXPECT_EQ(midi->OpenOutput(0, &second), kMidiInUse);
  midi->CloseOutput(handle);
  EXPECT_FALSE(midi->OutputOpen(0));
  EXPECT_EQ(midi->OpenInput(1, &OnInput, nullptr, &handle), kMidiNotReady);
}

TEST_F(VirtualMidiTest, CapturesShortAndLongMessagesWithSendAndIdealTimes) {
  int handle = 0;
  ASSERT_EQ(midi->OpenOutput(0, &handle), kMidiOk);
  clock.RunFor(7);
  // The clock stands at 7000 microseconds while the caller names 6500 as the ideal time. The
  // capture keeps both, so the message can be seen to be 500 late.
  midi->SendShort(handle, PackShort(0x90, 60, 100), 6500);
  const uint8_t sysex[] = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
  clock.RunFor(3);
  midi->SendLong(handle, sysex, sizeof sysex, -1);
  auto sent = midi->Capture();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].device, 0);
  EXPECT_EQ(sent[0].Status(), 0x90);
  EXPECT_EQ(sent[0].Data1(), 60);
  EXPECT_EQ(sent[0].Data2(), 100);
  EXPECT_EQ(sent[0].sendMicros, 7000);
  EXPECT_EQ(sent[0].idealMicros, 6500);
  EXPECT_TRUE(sent[1].isLong);
  EXPECT_EQ(sent[1].sendMicros, 10000);
  EXPECT_EQ(midi->LongBytes(sent[1]), std::vector<uint8_t>(sysex, sysex + sizeof sysex));
}

TEST_F(VirtualMidiTest, ATickSourceStampsEveryCapturedMessage) {
  int handle = 0;
  ASSERT_EQ(midi->OpenOutput(0, &handle), kMidiOk);
  midi->SendShort(handle, PackShort(0x90, 60, 100), -1);
  int32_t position = 96;
  // The source is called again for each message and reads position through the context pointer.
  // Changing the variable from 96 to 97 is therefore enough, and it must stay alive while messages
  // are sent.
  midi->SetTickSource([](void* c) { return *static_cast<int32_t*>(c); }, &position);
  midi->SendShort(handle, PackShort(0x90, 60, 0), -1);
  position = 97;
  const uint8_t sysex[] = {0xF0, 0x43, 0xF7};
  midi->SendLong(handle, sysex, sizeof sysex, -1);
  auto sent = midi->Capture();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0].tick, -1);  // before the source was set
  EXPECT_EQ(sent[1].tick, 96);
  EXPECT_EQ(sent[2].tick, 97);
}

TEST_F(VirtualMidiTest, MessagesToClosedHandlesAreLostWithoutTrace) {
  int handle = 0;
  ASSERT_EQ(midi->OpenOutput(0, &handle), kMidiOk);
  midi->CloseOutput(handle);
  // Three handles without an open output: one just closed, zero, and one never handed out. None of
  // these sends counts as lost, since that counter is for messages the capture had no room for.
  midi->SendShort(handle, PackShort(0x90, 60, 100), -1);
  midi->SendShort(0, PackShort(0x90, 60, 100), -1);
  midi->SendShort(999, PackShort(0x90, 60, 100), -1);
  EXPECT_EQ(midi->CaptureCount(), 0u);
  EXPECT_EQ(midi->LostMessages(), 0u);
}

TEST_F(VirtualMidiTest, AFullCaptureCountsWhatItCouldNotKeep) {
  int handle = 0;
  ASSERT_EQ(midi->OpenOutput(0, &handle), kMidiOk);
  for (int i = 0; i < 70; ++i) midi->SendShort(handle, PackShort(0xB0, 7, uint8_t(i)), -1);
  uint8_t big[80] = {0xF0};
  big[79] = 0xF7;
  midi->SendLong(handle, big, sizeof big, -1);  // larger than the sysex capture
  EXPECT_EQ(midi->CaptureCount(), 64u);
  // Seventy short messages into 64 slots lose 6, and the long one makes 7.
  EXPECT_EQ(midi->LostMessages(), 7u);
  midi->ClearCapture();
  EXPECT_EQ(midi->CaptureCount(), 0u);
  // Clearing frees the slots, so a backend that was full captures again.
  midi->SendShort(handle, PackShort(0xB0, 7, 1), -1);
  EXPECT_EQ(midi->CaptureCount(), 1u);
}

// Each sender hands over its own bytes: two threads sending different
// messages at once never see each other's data.
TEST_F(VirtualMidiTest, LongMessagesFromTwoThreadsKeepTheirOwnBytes) {
  // Two threads sending 2000 messages of 8 bytes fill this capture exactly. No outputs are listed,
  // so the test relies on the default configuration offering a device 0 that opens.
  VirtualMidiConfig c;
  c.captureMessages = 4000;
  c.captureSysexBytes = 4000 * 8;
  auto wide = MakeVirtualBackend(c, &clock);
  int handle = 0;
  ASSERT_EQ(wide->OpenOutput(0, &handle), kMidiOk);
  auto sender = [&](uint8_t fill) {
    // The buffer is local to each thread and reused for all its sends.
    uint8_t message[8] = {0xF0, fill, fill, fill, fill, fill, fill, 0xF7};
    for (int i = 0; i < 2000; ++i) wide->SendLong(handle, message, sizeof message, -1);
  };
  std::thread a(sender, uint8_t(0x11));
  std::thread b(sender, uint8_t(0x22));
  // Both joins must come before the capture is read, so that all sends are finished and the
  // variables the lambda holds by reference are still alive.
  a.join();
  b.join();
  auto sent = wide->Capture();
  ASSERT_EQ(sent.size(), 4000u);
  int ones = 0;
  for (const auto& m : sent) {
    auto bytes = wide->LongBytes(m);
    ASSERT_EQ(bytes.size(), 8u);
    // Bytes 1 to 6 carry the sender's fill value, so a mix of the two threads' data would show up
    // as a difference here.
    for (int i = 2; i < 7; ++i) ASSERT_EQ(bytes[size_t(i)], bytes[1]);
    ones += bytes[1] == 0x11;
  }
  EXPECT_EQ(ones, 2000);
}

TEST_F(VirtualMidiTest, InjectedInputReachesOnlyAStartedInput) {
  InputLog log;
  int handle = 0;
  ASSERT_EQ(midi->OpenInput(0, &OnInput, &log, &handle), kMidiOk);
  // Opening alone is not enough: until StartInput the injection reports false and the callback is
  // not run.
  EXPECT_FALSE(midi->InjectShort(0, PackShort(0x90, 60, 1)));
  midi->StartInput(handle);
  clock.RunFor(4);
  EXPECT_TRUE(midi->InjectShort(0, PackShort(0x90, 61, 2)));
  const uint8_t sysex[] = {0xF0, 0x43, 0x10, 0xF7};
  EXPECT_TRUE(midi->InjectSysex(0, sysex, sizeof sysex));
  midi->ResetInput(handle);
  // A reset stops delivery again, which is why the log holds two events and not three.
  EXPECT_FALSE(midi->InjectShort(0, PackShort(0x90, 62, 3)));
  ASSERT_EQ(log.handles.size(), 2u);
  EXPECT_EQ(log.handles[0], handle);
  EXPECT_EQ(log.kinds[0], MidiInputEvent::Kind::Short);
  EXPECT_EQ(log.packed[0], PackShort(0x90, 61, 2));
  EXPECT_EQ(log.times[0], 4000);
  EXPECT_EQ(log.kinds[1], MidiInputEvent::Kind::Sysex);
  EXPECT_EQ(log.sysex[1], std::vector<uint8_t>(sysex, sysex + sizeof sysex));
  // The backend holds a pointer to the local log, so the input is closed before the log goes out
  // of scope.
  midi->CloseInput(handle);
  EXPECT_FALSE(midi->InputOpen(0));
  EXPECT_FALSE(midi->InjectShort(1, PackShort(0x90, 60, 1)));
}

TEST_F(VirtualMidiTest, CachingDeviceAnswersQueriesWithWhatItWasAskedToCache) {
  int plain = 0, caching = 0;
  ASSERT_EQ(midi->OpenOutput(0, &plain), kMidiOk);
  ASSERT_EQ(midi->OpenOutput(2, &caching), kMidiOk);
  uint16_t words[128] = {};
  words[5] = 0x0003;
  EXPECT_EQ(midi->CachePatches(plain, 0, words, MidiBackend::CacheMode::BestFit),
            kMidiNotSupported);
  // The same device refuses 1 as the second argument but accepts 0 in the next call.
  EXPECT_EQ(midi->CachePatches(caching, 1, words, MidiBackend::CacheMode::BestFit),
            kMidiNotSupported);
  EXPECT_EQ(midi->CachePatches(caching, 0, words, MidiBackend::CacheMode::BestFit), kMidiOk);
  // The array is input for BestFit and output for Query. It starts zeroed, so the 3 found at entry
  // 5 must come from the device.
  uint16_t answer[128] = {};
  EXPECT_EQ(midi->CachePatches(caching, 0, answer, MidiBackend::CacheMode::Query), kMidiOk);
  EXPECT_EQ(answer[5], 0x0003);
  EXPECT_EQ(midi->CachedPatches(2)[5], 0x0003);
  // One request is counted: neither the refused call nor the query adds to it.
  EXPECT_EQ(midi->CacheRequests(2), 1);
}

}  // namespace
}  // namespace tessera::host

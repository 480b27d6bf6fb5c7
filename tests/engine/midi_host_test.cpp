/*
 * Checks that MidiHost presents several backends as one list of devices, opened by number and then
 * used through a handle. The tests add virtual backends in a chosen order, open devices by host
 * number and watch what arrives in the backends. The order of adding matters throughout, as it
 * decides the device numbers. Separate tests cover how the backend names are chosen and how names
 * become backends.
 */
#include "engine/host/midi_host.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/host/virtual_clock.h"
#include "engine/host/virtual_midi.h"

namespace tessera::host {
namespace {

class EnvGuard {
 public:
  explicit EnvGuard(const char* value) {
    // Copies the old value at once, since setenv or unsetenv may invalidate the pointer from
    // getenv. had_ keeps an unset variable apart from an empty one.
    if (const char* old = std::getenv(kMidiBackendsEnv)) saved_ = old, had_ = true;
    if (value)
      setenv(kMidiBackendsEnv, value, 1);
    else
      unsetenv(kMidiBackendsEnv);
  }
  ~EnvGuard() {
    if (had_)
      setenv(kMidiBackendsEnv, saved_.c_str(), 1);
    else
      unsetenv(kMidiBackendsEnv);
  }

 private:
  std::string saved_;
  bool had_ = false;
};

TEST(MidiBackendChoice, EnvironmentThenSettingThenDefault) {
  using List = std::vector<std::string>;
  struct Case {
    const char* env;
    const char* setting;
    List expected;
  };
  // The environment wins over the setting, but a list without names, such as " , ", counts as none
  // given. Names are trimmed, put in lower case and kept once in first-seen order, so " ALSA ,
  // jack,alsa,, " gives alsa and jack.
  const Case cases[] = {
      {nullptr, "", {"synth", "alsa", "jack"}},
      {"", "", {"synth", "alsa", "jack"}},
      {nullptr, "jack", {"jack"}},
      {"virtual", "jack", {"virtual"}},
      {" , ", "alsa", {"alsa"}},
      {nullptr, " ALSA , jack,alsa,, ", {"alsa", "jack"}},
  };
  for (const Case& c : cases) {
    EnvGuard env(c.env);
    EXPECT_EQ(ChooseMidiBackends(c.setting), c.expected)
        << "env=" << (c.env ? c.env : "(unset)") << " setting=" << c.setting;
  }
}

VirtualMidiConfig Devices(std::vector<std::string> outs, std::vector<std::string> ins,
                          bool mapper = false) {
  VirtualMidiConfig c;
  c.outputs.clear();
  c.inputs.clear();
  for (auto& n : outs) c.outputs.push_back({n});
  for (auto& n : ins) c.inputs.push_back({n});
  c.isMapper = mapper;
  return c;
}

struct Received {
  int handle = 0;
  uint32_t packed = 0;
  int count = 0;
};
void OnInput(void* context, int handle, const MidiInputEvent& event) {
  auto* r = static_cast<Received*>(context);
  r->handle = handle;
  r->packed = event.packed;
  ++r->count;
}

class MidiHostTest : public ::testing::Test {
 protected:
  // The host takes ownership; the raw pointer is only for inspection and is good while the host
  // keeps the backend.
  VirtualMidiBackend* Add(VirtualMidiConfig c) {
    auto b = MakeVirtualBackend(std::move(c), &clock);
    VirtualMidiBackend* raw = b.get();
    host.AddBackend(std::move(b));
    return raw;
  }
  // Declared before host so that it outlives the backends, which are given its address.
  VirtualClock clock;
  MidiHost host;
};

TEST_F(MidiHostTest, JoinsTheBackendsDevicesInOrder) {
  VirtualMidiBackend* first = Add(Devices({"A1", "A2"}, {"In A"}));
  VirtualMidiBackend* second = Add(Devices({"B1"}, {"In B1", "In B2"}));
  ASSERT_EQ(host.OutputCount(), 3);
  EXPECT_EQ(host.OutputCaps(0).name, "A1");
  EXPECT_EQ(host.OutputCaps(2).name, "B1");
  EXPECT_EQ(host.OutputCaps(3).name, "");
  ASSERT_EQ(host.InputCount(), 3);
  EXPECT_EQ(host.InputCaps(2).name, "In B2");
  EXPECT_FALSE(host.HasMapper());
  int handle = 0;
  EXPECT_EQ(host.OpenOutput(-1, &handle), kMidiNoMapper);
  // Device 2 is past the first backend's two outputs and so becomes output 0 of the second.
  ASSERT_EQ(host.OpenOutput(2, &handle), kMidiOk);
  host.SendShort(handle, PackShort(0xC0, 5), 1234);
  EXPECT_EQ(first->CaptureCount(), 0u);
  ASSERT_EQ(second->CaptureCount(), 1u);
  EXPECT_EQ(second->Captured(0).packed, PackShort(0xC0, 5));
  EXPECT_EQ(second->Captured(0).idealMicros, 1234);
  host.CloseOutput(handle);
  EXPECT_FALSE(second->OutputOpen(0));
  host.SendShort(handle, PackShort(0xC0, 6));
  EXPECT_EQ(second->CaptureCount(), 1u);
}

TEST_F(MidiHostTest, TheMapperBackendsFirstOutputIsDeviceMinusOneAndNotListed) {
  Add(Devices({"Real"}, {}));
  VirtualMidiBackend* synth = Add(Devices({"Synth", "Synth Extra"}, {}, true));
  EXPECT_TRUE(host.HasMapper());
  // Three outputs exist, but the mapper's first is reached as -1 only. The rest close the gap, so
  // "Synth Extra" follows Real as device 1.
  ASSERT_EQ(host.OutputCount(), 2);
  EXPECT_EQ(host.OutputCaps(-1).name, "Synth");
  EXPECT_EQ(host.OutputCaps(0).name, "Real");
  EXPECT_EQ(host.OutputCaps(1).name, "Synth Extra");
  int handle = 0;
  ASSERT_EQ(host.OpenOutput(-1, &handle), kMidiOk);
  EXPECT_TRUE(synth->OutputOpen(0));
  EXPECT_EQ(host.OpenOutputCount(), 1);
}

TEST_F(MidiHostTest, EachDeviceNamesTheBackendThatListsIt) {
  VirtualMidiBackend* real = Add(Devices({"Real"}, {"Keys"}));
  VirtualMidiBackend* synth = Add(Devices({"Synth", "Synth Extra"}, {"Pads"}, true));
  EXPECT_EQ(host.OutputBackend(-1), synth);
  EXPECT_EQ(host.OutputBackend(0), real);
  EXPECT_EQ(host.OutputBackend(1), synth);  // the mapper's second device
  EXPECT_EQ(host.OutputBackend(2), nullptr);
  EXPECT_EQ(host.OutputBackend(-2), nullptr);
  EXPECT_EQ(host.InputBackend(0), real);
  // Inputs have no mapper entry, so Pads is numbered like any other.
  EXPECT_EQ(host.InputBackend(1), synth);
  EXPECT_EQ(host.InputBackend(2), nullptr);
}

TEST_F(MidiHostTest, AMapperWithoutDevicesIsNoMapper) {
  // The mapper flag alone is not enough: device -1 needs a first output to stand for.
  Add(Devices({}, {}, true));
  int handle = 0;
  EXPECT_EQ(host.OpenOutput(-1, &handle), kMidiNoMapper);
}

TEST_F(MidiHostTest, InputCallbacksCarryTheHostsHandle) {
  Add(Devices({}, {"First"}));
  VirtualMidiBackend* second = Add(Devices({}, {"Second"}));
  Received received;
  int handle = 0;
  ASSERT_EQ(host.OpenInput(1, &OnInput, &received, &handle), kMidiOk);
  host.StartInput(handle);
  EXPECT_TRUE(second->InjectShort(0, PackShort(0x90, 64, 90)));
  EXPECT_EQ(received.count, 1);
  // The event comes from device 0 of the second backend, yet the callback gets the handle that
  // OpenInput gave out.
  EXPECT_EQ(received.handle, handle);
  EXPECT_EQ(received.packed, PackShort(0x90, 64, 90));
  host.ResetInput(handle);
  // A reset input takes no more events, even before it is closed.
  EXPECT_FALSE(second->InjectShort(0, PackShort(0x90, 64, 90)));
  host.CloseInput(handle);
  EXPECT_FALSE(second->InputOpen(0));
  EXPECT_EQ(host.OpenInputCount(), 0);
}

TEST_F(MidiHostTest, OpenErrorsOfTheBackendPassThrough) {
  VirtualMidiConfig c = Devices({"Busy"}, {"Gone"});
  c.outputs[0].openError = kMidiInUse;
  c.inputs[0].openError = kMidiNotReady;
  Add(c);
  int handle = 0;
  EXPECT_EQ(host.OpenOutput(0, &handle), kMidiInUse);
  EXPECT_EQ(host.OpenInput(0, &OnInput, nullptr, &handle), kMidiNotReady);
  EXPECT_EQ(host.OpenOutput(5, &handle), kMidiBadDevice);
  EXPECT_EQ(handle, 0);
}

TEST_F(MidiHostTest, ClosedHandlesAreNotGivenOutAgainAtOnce) {
  Add(Devices({"One"}, {}));
  int first = 0, second = 0;
  ASSERT_EQ(host.OpenOutput(0, &first), kMidiOk);
  host.CloseOutput(first);
  ASSERT_EQ(host.OpenOutput(0, &second), kMidiOk);
  // With equal handles, a late message for the closed port would reach the newly opened one.
  EXPECT_NE(first, second);
}

std::unique_ptr<MidiBackend> MakeKnown(const std::string& name) {
  if (name != "virtual") return nullptr;
  VirtualMidiConfig c;
  return MakeVirtualBackend(c, nullptr);
}

TEST_F(MidiHostTest, OpenBackendsSkipsNamesTheMakerDoesNotKnow) {
  // The return value counts the backends opened. A null from the maker skips the name without
  // recording a problem.
  EXPECT_EQ(host.OpenBackends({"alsa", "virtual", "nonsense"}, &MakeKnown), 1);
  ASSERT_EQ(host.BackendCount(), 1);
  EXPECT_STREQ(host.Backend(0)->Name(), "virtual");
  EXPECT_EQ(host.Backend(1), nullptr);
  EXPECT_TRUE(host.Problems().empty());
}

}  // namespace
}  // namespace tessera::host

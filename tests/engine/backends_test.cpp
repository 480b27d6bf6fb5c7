#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "engine/host/midi.h"
#include "engine/jack_test_server.h"

namespace tessera::host {
namespace {

TEST(MakeMidiBackend, MakesEachBackendByNameAndNothingForOthers) {
  // No JACK server answers here, so even a machine that runs one keeps the
  // test from reaching it.
  test::JackServerName absent("tessera-absent-" + std::to_string(getpid()));
  for (const char* name : {"alsa", "jack", "synth", "virtual"}) {
    auto backend = MakeMidiBackend(name);
    ASSERT_NE(backend, nullptr) << name;
    EXPECT_STREQ(backend->Name(), name);
    EXPECT_EQ(backend->IsMapper(), std::string(name) == "synth") << name;
    if (backend->OutputCount() == 0 && backend->InputCount() == 0 &&
        std::string(name) != "virtual") {
      EXPECT_NE(backend->Problem(), "") << name << " lists nothing without saying why";
    }
  }
  for (const char* name : {"", "ALSA", "mapper", "jack "}) {
    EXPECT_EQ(MakeMidiBackend(name), nullptr) << '"' << name << '"';
  }
}

}  // namespace
}  // namespace tessera::host

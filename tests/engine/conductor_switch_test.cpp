/*
 * Checks that the conductor switch changes the song's flag inside a change bracket, that a stopped
 * engine takes up the new tempo at once, and that without an engine the song alone is changed.
 */
#include "engine/conductor_switch.h"

#include <gtest/gtest.h>

#include "engine/engine_fixture.h"
#include "engine/play_state.h"
#include "support/bracket_watch.h"

namespace tessera::engine {
namespace {

TEST(ConductorSwitch, SwitchesInsideTheBracketAndTheStoppedEngineFollows) {
  test::EngineRig rig;
  Song& song = *rig.song;
  song.conductor.tempo.values[0] = 90;  // the one entry: tempo 90 from the start
  song.conductor.conductorOn = false;
  {
    test::BracketWatch watch(song, [&] { return int(song.conductor.conductorOn); });
    SetConductorOn(song, rig.engine.get(), true);
    EXPECT_EQ(watch.atEnd, std::vector<int>{1});
    EXPECT_EQ(watch.lockedAtEnd, std::vector<bool>{true});
  }
  EXPECT_EQ(ReadPosition(*rig.engine).tempo, 90) << "the tempo position is found while stopped";
  SetConductorOn(song, rig.engine.get(), false);
  EXPECT_FALSE(song.conductor.conductorOn);
  // With the conductor off, the tempo comes from the song's settings again and no longer from the
  // conductor's entry of 90.
  EXPECT_EQ(ReadPosition(*rig.engine).tempo, song.settings.tempo);
}

TEST(ConductorSwitch, WithoutAnEngineOnlyTheSongChanges) {
  auto song = MakeSong();
  song->conductor.conductorOn = false;
  SetConductorOn(*song, nullptr, true);
  EXPECT_TRUE(song->conductor.conductorOn);
}

}  // namespace
}  // namespace tessera::engine

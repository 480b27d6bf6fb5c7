/*
 * Checks, with tables of cases, the small rules that decide what a stored event becomes when it is
 * sent: its channel, key and velocity, which pattern settings count as set, and whether a stream
 * is muted. Only the mute rules need a song; the others work on plain numbers.
 */
#include "engine/transforms.h"

#include <gtest/gtest.h>

#include "model/song.h"

namespace tessera::engine {
namespace {

TEST(ChannelRules, PatternChannelThenTrackChannelElseTheEventsOwn) {
  struct Case {
    int16_t pattern, track;
    uint8_t status, sent;
  };
  // Settings count channels from 1 and the status byte from 0, so pattern channel 12 gives 0x9B.
  // Channel 16 is the last valid one; 17, -3 and 40 fall back to the event's own channel.
  const Case cases[] = {
      {0, 0, 0x93, 0x93},                         // both 0: the event keeps its channel
      {0, 5, 0x93, 0x94},                         // the track's channel 5
      {12, 5, 0x93, 0x9B},                        // the pattern's wins
      {16, 0, 0xB0, 0xBF},  {17, 0, 0xC2, 0xC2},  // damaged channels count as none
      {-3, 40, 0xE1, 0xE1},
  };
  for (const Case& c : cases) {
    uint8_t channel = EffectiveChannel(c.pattern, TrackChannelCopy(c.track));
    EXPECT_EQ(ChannelStatus(c.status, channel), c.sent) << c.pattern << "/" << c.track;
  }
}

TEST(NoteTransforms, TransposeAndVelocityAreClamped) {
  struct Case {
    uint8_t in;
    int offset;
    uint8_t key, velocity;
  };
  // Each pair runs through both functions, which differ at the bottom: 64 - 127 gives key 0 but
  // velocity 1, because a note-on with velocity 0 would act as a note-off.
  const Case cases[] = {
      {120, 20, 127, 127}, {64, -127, 0, 1}, {5, -10, 0, 1},
      {60, 0, 60, 60},     {60, 7, 67, 67},  {1, -1, 0, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TransposedKey(c.in, c.offset), c.key) << int(c.in) << " + " << c.offset;
    EXPECT_EQ(OffsetVelocity(c.in, c.offset), c.velocity) << int(c.in) << " + " << c.offset;
  }
}

TEST(SettingValues, OnlyValuesInTheirRangeAreSent) {
  EXPECT_TRUE(SettingSet(0));
  EXPECT_TRUE(SettingSet(127));
  EXPECT_FALSE(SettingSet(-1));
  EXPECT_FALSE(SettingSet(128));
  // Pan is stored around 0, so its range is -64 to 63, and -1 is a real position here, not the
  // mark for unset.
  EXPECT_TRUE(PanSet(-64));
  EXPECT_TRUE(PanSet(63));
  EXPECT_FALSE(PanSet(-65));
  EXPECT_FALSE(PanSet(64));
}

TEST(MuteRules, TrackPatternRecordTrackAndEditSolo) {
  auto song = MakeSong();
  song->patterns[1].inUse = 1;
  song->patterns[2].inUse = 1;
  song->selection.recordTrack = 0;
  struct Case {
    const char* name;
    int16_t track, pattern;
    bool trackMute, patternMute, replace, editSolo;
    int16_t open;
    bool muted;
  };
  const Case cases[] = {
      {"plain", 1, 1, false, false, false, false, -1, false},
      {"track mute", 1, 1, true, false, false, false, -1, true},
      {"pattern mute", 1, 1, false, true, false, false, -1, true},
      {"record track in replace", 0, 1, false, false, true, false, -1, true},
      {"other track in replace", 1, 1, false, false, true, false, -1, false},
      {"edit solo, other pattern", 1, 1, false, false, false, true, 2, true},
      {"edit solo, open pattern", 1, 2, false, false, false, true, 2, false},
      {"edit solo, nothing open", 1, 1, false, false, false, true, -1, false},
      {"bad pattern", 1, 600, false, false, false, false, -1, true},
  };
  for (const Case& c : cases) {
    song->tracks[size_t(c.track)].mute = c.trackMute;
    // Pattern 600 lies past the table and must not be used as an index; StreamMuted() itself has
    // to reject it, and reports it as muted.
    if (c.pattern < kPatternCount) song->patterns[size_t(c.pattern)].mute = c.patternMute;
    song->selection.openPattern = c.open;
    EXPECT_EQ(StreamMuted(*song, c.track, c.pattern, {c.replace, c.editSolo}), c.muted) << c.name;
    // The song is shared by the cases, so the mutes are cleared before the next one.
    song->tracks[size_t(c.track)].mute = 0;
    if (c.pattern < kPatternCount) song->patterns[size_t(c.pattern)].mute = 0;
  }
  song->selection.openPattern = -1;
}

}  // namespace
}  // namespace tessera::engine

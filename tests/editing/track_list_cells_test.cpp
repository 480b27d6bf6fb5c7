#include "editing/track_list_cells.h"

#include <gtest/gtest.h>

#include "edit_rig.h"
#include "files/song_file.h"
#include "model/settings_table.h"

namespace tessera {
namespace {

using editing::SoloMemory;
using editing::StepRepeat;
using test::NoteEvent;

std::vector<uint8_t> Image(const Song& song) {
  std::vector<uint8_t> image;
  EXPECT_TRUE(BuildSongImage(song, {}, image));
  return image;
}

std::vector<int16_t> Mutes(const Song& song, int count) {
  std::vector<int16_t> out;
  for (int i = 0; i < count; ++i) out.push_back(song.tracks[size_t(i)].mute);
  return out;
}

TEST(TrackCellStep, ButtonsAndModifiersGiveTheStep) {
  struct Case {
    bool right, shift, other;
    int step;
  };
  const Case cases[] = {{true, false, false, 1}, {false, false, false, -1},
                        {true, true, false, 10}, {false, true, false, -10},
                        {true, false, true, 10}, {false, false, true, -10}};
  for (const Case& c : cases)
    EXPECT_EQ(editing::CellStep(c.right, c.shift, c.other), c.step)
        << c.right << c.shift << c.other;
}

TEST(TrackCellStep, ValuesStayInTheirSettingsRow) {
  test::EditRig rig;
  Song& song = *rig.song;
  struct Case {
    int row;
    int16_t start;
    int delta;
    int16_t expected;
    bool changed;
  };
  const Case cases[] = {
      {editing::kStepProgram, -1, -1, -1, false},   // OFF is the bottom
      {editing::kStepProgram, -1, 1, 0, true},      // OFF to program 0
      {editing::kStepProgram, 125, 10, 127, true},  // Shift near the top stops at 127
      {editing::kStepChannel, 16, 1, 16, false},    // channel 16 is the last
      {editing::kStepChannel, 3, -10, 0, true},     // down to "OFF" (no channel)
      {editing::kStepPan, -60, -10, -65, true},     // pan's OFF is -65
      {editing::kStepVelocity, -120, -10, -127, true},
      {editing::kStepTimeAdjust, 995, 10, 999, true},
      {editing::kStepTimeAdjust, -999, -1, -999, false},
      {editing::kStepTranspose, 0, 10, 10, true},
  };
  for (const Case& c : cases) {
    TrackSetting(song.tracks[2], c.row) = c.start;
    EXPECT_EQ(editing::StepTrackSetting(song, 2, c.row, c.delta), c.changed) << c.row;
    EXPECT_EQ(TrackSetting(song.tracks[2], c.row), c.expected) << c.row << " from " << c.start;
  }
  // Not a value cell, not a used track: nothing.
  EXPECT_FALSE(editing::StepTrackSetting(song, 2, 3, 1));   // the port row
  EXPECT_FALSE(editing::StepTrackSetting(song, 40, 0, 1));  // unused row
  EXPECT_FALSE(editing::StepTrackSetting(song, -1, 0, 1));
}

TEST(TrackCellStep, TheRecordTracksChannelFollowsItsCell) {
  test::EditRig rig;
  Song& song = *rig.song;
  ASSERT_EQ(song.selection.recordTrack, 0);
  song.tracks[0].channel = 1;
  ASSERT_TRUE(editing::StepTrackSetting(song, 0, editing::kStepChannel, 1));
  EXPECT_EQ(song.selection.recordChannel, 1);  // channel 2, 0-based
  ASSERT_TRUE(editing::StepTrackSetting(song, 0, editing::kStepChannel, -10));
  EXPECT_EQ(song.selection.recordChannel, 255);
}

TEST(TrackCellStep, RepeatsAfter350ThenEvery50Milliseconds) {
  StepRepeat repeat;
  EXPECT_EQ(repeat.StepsDue(1000), 0);  // not started
  repeat.Start(1000);
  struct Tick {
    int64_t now;
    int steps;
  };
  // The press itself steps at once (the caller's); then 1350, 1400, 1450 ...
  const Tick ticks[] = {{1000, 0}, {1349, 0}, {1350, 1}, {1350, 0}, {1399, 0},
                        {1400, 1}, {1460, 1}, {1500, 1}, {1649, 2}, {1650, 1}};
  for (const Tick& t : ticks) EXPECT_EQ(repeat.StepsDue(t.now), t.steps) << t.now;
  EXPECT_EQ(repeat.NextDue(), 1700);
  repeat.Stop();
  EXPECT_EQ(repeat.StepsDue(5000), 0);
}

TEST(TrackCellToggles, MuteTogglesOnlyUsedTracks) {
  test::EditRig rig;
  Song& song = *rig.song;
  EXPECT_TRUE(editing::ToggleTrackMute(song, 5));
  EXPECT_EQ(song.tracks[5].mute, 1);
  EXPECT_TRUE(editing::ToggleTrackMute(song, 5));
  EXPECT_EQ(song.tracks[5].mute, 0);
  EXPECT_FALSE(editing::ToggleTrackMute(song, 50));
  EXPECT_EQ(song.tracks[50].mute, 0);
}

TEST(TrackCellToggles, SoloMovesAndSwitchingItOffRestoresTheFirstMutes) {
  test::EditRig rig;
  Song& song = *rig.song;
  rig.Add(NoteEvent(0, 0x90, 60), 0, 768, 1);
  const int n = 6;
  for (int16_t t : {0, 3}) song.tracks[size_t(t)].mute = 1;  // the user's own mutes
  const std::vector<int16_t> original = Mutes(song, n);
  const std::vector<uint8_t> image = Image(song);
  SoloMemory memory;

  // Tracks 2 and 4 are rows 1 and 3; track 4 was muted by the user.
  ASSERT_TRUE(editing::ToggleTrackSolo(song, memory, 1));
  EXPECT_EQ(Mutes(song, n), (std::vector<int16_t>{1, 0, 1, 1, 1, 1}));
  EXPECT_EQ(song.tracks[16].mute, 1);  // every other track, used or not
  EXPECT_EQ(song.tracks[1].solo, 1);

  ASSERT_TRUE(editing::ToggleTrackSolo(song, memory, 3));  // the solo moves
  EXPECT_EQ(song.tracks[1].solo, 0);
  EXPECT_EQ(song.tracks[3].solo, 1);
  EXPECT_EQ(Mutes(song, n), (std::vector<int16_t>{1, 1, 1, 0, 1, 1}));

  ASSERT_TRUE(editing::ToggleTrackSolo(song, memory, 3));  // off
  EXPECT_EQ(song.tracks[3].solo, 0);
  EXPECT_EQ(Mutes(song, n), original);
  EXPECT_EQ(memory.lastSwitchedOff, 3);
  // Nothing of the song is left changed: the image is the one from before.
  std::vector<uint8_t> after = Image(song);
  EXPECT_EQ(after, image);
}

TEST(TrackCellToggles, SoloOnTheTrackLastSwitchedOffBringsBackItsMutes) {
  test::EditRig rig;
  Song& song = *rig.song;
  SoloMemory memory;
  ASSERT_TRUE(editing::ToggleTrackSolo(song, memory, 2));
  song.tracks[5].mute = 0;  // unmuted by hand while track 2 is soloed
  ASSERT_TRUE(editing::ToggleTrackSolo(song, memory, 2));  // off
  EXPECT_EQ(song.tracks[5].mute, 0);
  EXPECT_EQ(song.tracks[7].mute, 0);
  ASSERT_TRUE(editing::ToggleTrackSolo(song, memory, 2));  // the same track again
  EXPECT_EQ(song.tracks[5].mute, 0);                       // the mutes of the solo
  EXPECT_EQ(song.tracks[7].mute, 1);
  ASSERT_TRUE(editing::ToggleTrackSolo(song, memory, 2));
  ASSERT_TRUE(editing::ToggleTrackSolo(song, memory, 6));  // another track: all others muted
  EXPECT_EQ(song.tracks[5].mute, 1);
  EXPECT_EQ(song.tracks[6].mute, 0);
  EXPECT_FALSE(editing::ToggleTrackSolo(song, memory, 60));  // unused
}

TEST(TrackCellRecord, SingleTrackRecordingMovesTheRecordTrack) {
  test::EditRig rig;
  Song& song = *rig.song;
  ASSERT_EQ(song.selection.recordTrack, 0);
  song.tracks[0].channel = 1;
  song.tracks[3].channel = 4;
  song.tracks[3].port = 2;

  editing::RecordClick click = editing::ClickRecordCell(song, 3, false, false, false);
  EXPECT_TRUE(click.changed);
  EXPECT_EQ(song.selection.recordTrack, 3);
  EXPECT_EQ(song.selection.recordChannel, 3);
  EXPECT_EQ(song.selection.recordPort, 2);
  EXPECT_EQ(song.tracks[0].record, 0);
  EXPECT_EQ(click.notesOff, (std::vector<std::pair<int16_t, int16_t>>{{0, 1}}));

  // While recording runs the record track's own cell does nothing.
  click = editing::ClickRecordCell(song, 3, false, true, false);
  EXPECT_FALSE(click.changed);
  EXPECT_EQ(song.selection.recordTrack, 3);

  // Stopped: it turns recording off for it, and punch goes with it.
  click = editing::ClickRecordCell(song, 3, false, false, true);
  EXPECT_TRUE(click.changed);
  EXPECT_EQ(song.selection.recordTrack, -1);
  EXPECT_EQ(song.tracks[3].record, 0);
  EXPECT_TRUE(click.punchOff);
  EXPECT_EQ(click.notesOff, (std::vector<std::pair<int16_t, int16_t>>{{2, 4}}));
}

TEST(TrackCellRecord, MultitrackTogglesEachTrack) {
  test::EditRig rig;
  Song& song = *rig.song;
  editing::RecordClick click = editing::ClickRecordCell(song, 2, true, false, true);
  EXPECT_TRUE(click.changed);
  EXPECT_EQ(song.tracks[0].record, 1);
  EXPECT_EQ(song.tracks[2].record, 1);
  EXPECT_TRUE(click.notesOff.empty());
  EXPECT_FALSE(click.punchOff);
  // The record track going off hands the part to the next recording track.
  click = editing::ClickRecordCell(song, 0, true, false, true);
  EXPECT_EQ(song.tracks[0].record, 0);
  EXPECT_EQ(song.selection.recordTrack, 2);
  EXPECT_EQ(click.notesOff.size(), 1u);
  EXPECT_FALSE(click.punchOff);
}

TEST(TrackNameDrag, MovesTheTrackAndShiftsTheOnesBetweenAndUndoGivesItBack) {
  test::EditRig rig;
  Song& song = *rig.song;
  for (int row = 6; row < kTrackCount; ++row) song.tracks[size_t(row)].inUse = 0;
  int16_t a = rig.Add(NoteEvent(0, 0x90, 60), 0, 768, 1);
  int16_t b = rig.Add(NoteEvent(0, 0x90, 62), 0, 768, 3);
  SetName(song.tracks[1].name, "Moved");
  SetName(song.tracks[2].name, "Two");
  SetCurrentTrack(song, 1);
  const std::vector<uint8_t> before = Image(song);

  EXPECT_FALSE(editing::MoveTrackRow(song, 1, 1));  // the same row: nothing
  EXPECT_EQ(song.undo.UndoDepth(), 0);

  ASSERT_TRUE(editing::MoveTrackRow(song, 1, 40));  // never beyond the last used track
  EXPECT_EQ(NameText(song.tracks[5].name), "Moved");
  EXPECT_EQ(NameText(song.tracks[1].name), "Two");
  EXPECT_EQ(song.patterns[size_t(a)].track, 5);
  EXPECT_EQ(song.tracks[5].patterns[0], a);
  EXPECT_EQ(song.patterns[size_t(b)].track, 2);  // row 3 moved up one
  EXPECT_EQ(song.tracks[2].patterns[0], b);
  EXPECT_EQ(song.selection.currentTrack, 5);
  EXPECT_EQ(song.tracks[5].current, 1);

  ASSERT_EQ(song.undo.Undo(song, UndoKind::Song), UndoResult::Restored);
  EXPECT_EQ(Image(song), before);

  ASSERT_TRUE(editing::MoveTrackRow(song, 3, 0));  // upwards
  EXPECT_EQ(song.patterns[size_t(b)].track, 0);
  EXPECT_EQ(song.patterns[size_t(a)].track, 2);
  EXPECT_EQ(song.selection.recordTrack, 1);  // the record track was row 0
}

}  // namespace
}  // namespace tessera

/*
 * Checks the two song-level operations that build new patterns from selected ones. ExtractPattern
 * splits one pattern by channel onto new tracks named "Extracted"; MergePatterns joins the
 * selected patterns into one on a new track named "Merged", writing the track settings into the
 * events. Both leave their source patterns as they were, and one song undo takes the whole result
 * away. A refused call reports a message and records no undo step.
 */
#include "editing/extract_merge.h"

#include <gtest/gtest.h>

#include "edit_rig.h"

namespace tessera {
namespace {

using test::Bytes;
using test::Cat;
using test::Event;
using test::NoteEvent;

// Skips tracks not in use, so a name left in a freed row is not found after an undo. Rows come
// back in ascending order, which the tests rely on when they pair them with expected values.
std::vector<int16_t> RowsNamed(const Song& song, const std::string& name) {
  std::vector<int16_t> rows;
  for (int16_t r = 0; r < kTrackCount; ++r)
    if (song.tracks[size_t(r)].inUse && NameText(song.tracks[size_t(r)].name) == name)
      rows.push_back(r);
  return rows;
}

TEST(Extract, EachChannelGetsATrackAndThePatternItsEvents) {
  test::EditRig rig;
  Song& song = *rig.song;
  Bytes source =
      Cat({NoteEvent(0, 0x90, 60, 100, 10), Event(5, 0xB1, {7, 90}), NoteEvent(10, 0x99, 36),
           Event(12, 0xF0, {0x7E, 0xF7}), NoteEvent(20, 0x91, 62, 100, 30)});
  int16_t p = rig.Add(source, 768, 1536, 0);
  rig.Select({p});
  // Taken before the extraction so that the count at the end of the test can show that undo
  // released every new block.
  int blocks = LiveBlockCount();
  EXPECT_EQ(editing::ExtractPattern(song), 3);
  std::vector<int16_t> rows = RowsNamed(song, "Extracted");
  ASSERT_EQ(rows, (std::vector<int16_t>{16, 17, 18}));
  const int16_t channels[] = {1, 2, 10};
  // The system exclusive event has no channel and goes with channel 1 here. Event times stay
  // relative to the start, which the new patterns share with the source at 768.
  const Bytes expected[] = {
      Cat({NoteEvent(0, 0x90, 60, 100, 10), Event(12, 0xF0, {0x7E, 0xF7})}),
      Cat({Event(5, 0xB1, {7, 90}), NoteEvent(20, 0x91, 62, 100, 30)}),
      NoteEvent(10, 0x99, 36),
  };
  // The new end is where the contents end, not the source's 1536. Channel 2's last note starts at
  // 20 and lasts 30, giving 50. Channel 1's note is over at 10, so its system exclusive event at
  // 12 decides. The drum note has the default length of 0x30.
  const int32_t ends[] = {768 + 12, 768 + 50, 768 + 10 + 0x30};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(song.tracks[size_t(rows[i])].channel, channels[i]);
    std::vector<int16_t> made = test::PatternsOf(song, rows[i]);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(rig.Of(made[0]), expected[i]) << i;
    EXPECT_EQ(song.patterns[size_t(made[0])].start, 768);
    EXPECT_EQ(song.patterns[size_t(made[0])].end, ends[i]);
  }
  EXPECT_EQ(rig.Of(p), source);
  // One undo step takes every new track and pattern away.
  ASSERT_EQ(song.undo.Undo(song, UndoKind::Song), UndoResult::Restored);
  EXPECT_TRUE(RowsNamed(song, "Extracted").empty());
  // Empties the undo history before the count, so blocks it may hold are not taken for leaked
  // ones.
  song.undo.Clear();
  EXPECT_EQ(LiveBlockCount(), blocks);
}

TEST(Extract, SystemExclusiveAloneGoesToChannelOneAndEndsAfterItsStart) {
  test::EditRig rig;
  Song& song = *rig.song;
  int16_t p = rig.Add(Event(0, 0xF0, {0x41, 0xF7}), 100, 900, 0);
  rig.Select({p});
  EXPECT_EQ(editing::ExtractPattern(song), 1);
  std::vector<int16_t> rows = RowsNamed(song, "Extracted");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(song.tracks[size_t(rows[0])].channel, 1);
  int16_t made = test::PatternsOf(song, rows[0])[0];
  // The one event lies on the first tick and has no length, which would put the end on the start
  // at 100; the pattern still gets one tick.
  EXPECT_EQ(song.patterns[size_t(made)].end, 101);
}

TEST(Extract, NoCurrentPatternIsMessage14) {
  test::EditRig rig;
  rig.Add(NoteEvent(0, 0x90, 60));
  ClearPatternSelection(*rig.song);
  test::MessageRecorder messages;
  EXPECT_EQ(editing::ExtractPattern(*rig.song), 0);
  EXPECT_EQ(messages.Ids(), std::vector<int>{msg::kSelectOnePattern});
  EXPECT_EQ(messages.reports[0].caption, "Extract Pattern");
  EXPECT_FALSE(rig.song->undo.UndoExists());
}

TEST(Extract, AnImportedPatternsLeadingSettingsMoveToTheNewTracks) {
  test::EditRig rig;
  Song& song = *rig.song;
  int16_t p =
      rig.Add(Cat({Event(0, 0xC2, {5}), Event(0, 0xB2, {7, 100}), Event(0, 0xB2, {10, 70}),
                   Event(0, 0xB2, {91, 40}), NoteEvent(0, 0x92, 40), Event(50, 0xC2, {6})}));
  // Marks the pattern as the imported one. In the first test, where this is not set, channel 2's
  // opening volume event stays in its new pattern instead of becoming a track setting.
  song.format0Pattern = p;
  rig.Select({p});
  EXPECT_EQ(editing::ExtractPattern(song), 1);
  int16_t row = RowsNamed(song, "Extracted")[0];
  const TrackRecord& t = song.tracks[size_t(row)];
  EXPECT_EQ(t.channel, 3);
  EXPECT_EQ(t.program, 5);
  EXPECT_EQ(t.volume, 100);
  // Track pan is counted from the centre, 64, so controller value 70 becomes 6.
  EXPECT_EQ(t.pan, 6);
  EXPECT_EQ(t.reverb, 40);
  // Settings for which the pattern has no event stay at -1.
  EXPECT_EQ(t.chorus, -1);
  EXPECT_EQ(t.bank, -1);
  // The moved settings are gone from the events, but the program change at 50 comes after the note
  // and stays, since it takes effect in the middle of playing.
  EXPECT_EQ(rig.Of(test::PatternsOf(song, row)[0]),
            Cat({NoteEvent(0, 0x92, 40), Event(50, 0xC2, {6})}));
}

TEST(Merge, BakesTrackAndPatternSettingsIntoTheEvents) {
  test::EditRig rig;
  Song& song = *rig.song;
  TrackRecord& up = song.tracks[0];
  up.channel = 1;
  up.transpose = 12;
  up.velocity = 10;
  up.program = 3;
  TrackRecord& five = song.tracks[1];
  five.channel = 5;
  five.volume = 90;
  int16_t a = rig.Add(NoteEvent(0, 0x90, 60, 100), 0, 768, 0);
  int16_t b =
      rig.Add(Cat({NoteEvent(0, 0x93, 64, 120), Event(10, 0xF0, {1, 0xF7})}), 1536, 2304, 1);
  rig.Select({a, b});
  int16_t merged = editing::MergePatterns(song);
  ASSERT_GE(merged, 0);
  int16_t row = song.patterns[size_t(merged)].track;
  EXPECT_EQ(NameText(song.tracks[size_t(row)].name), "Merged");
  // The merged events belong to channels 1 and 5, so the track is left at 0 and the status bytes
  // carry the channels.
  EXPECT_EQ(song.tracks[size_t(row)].channel, 0);
  EXPECT_EQ(song.selection.currentTrack, row);
  EXPECT_EQ(song.selection.selectedPatterns[0], merged);
  // The selection list ends at the first -1, so the merged pattern is now the only one selected.
  EXPECT_EQ(song.selection.selectedPatterns[1], -1);
  EXPECT_EQ(song.patterns[size_t(merged)].start, 0);
  EXPECT_EQ(song.patterns[size_t(merged)].end, 2304);
  // Key 60 plus transpose 12 gives 72, and velocity 100 plus 10 gives 110. The second track's
  // channel 5 turns status 0x93 into 0x94, and its events move by 1536, the distance between the
  // pattern starts. Volume 90 and program 3 become events at time 0, even though the second
  // pattern starts later. System exclusive bytes are copied unchanged.
  EXPECT_EQ(rig.Of(merged),
            Cat({Event(0, 0xB4, {7, 90}), Event(0, 0xC0, {3}), NoteEvent(0, 0x90, 72, 110),
                 NoteEvent(1536, 0x94, 64, 120), Event(1546, 0xF0, {1, 0xF7})}));
  EXPECT_EQ(rig.Of(a), NoteEvent(0, 0x90, 60, 100));
  ASSERT_EQ(song.undo.Undo(song, UndoKind::Song), UndoResult::Restored);
  EXPECT_FALSE(song.tracks[size_t(row)].inUse);
  EXPECT_EQ(song.patterns[size_t(merged)].memHandle, -1);
}

TEST(Merge, ANegativeTimeAdjustStopsAtZero) {
  test::EditRig rig;
  Song& song = *rig.song;
  int16_t a = rig.Add(Cat({NoteEvent(0, 0x90, 60), NoteEvent(30, 0x90, 62)}), 0, 768, 0);
  song.patterns[size_t(a)].timeAdjust = -10;
  rig.Select({a});
  int16_t merged = editing::MergePatterns(song);
  EXPECT_EQ(song.patterns[size_t(merged)].start, 0);
  // The adjustment of -10 would put the first note at -10, so it stays at 0. The second still
  // moves by the full amount, from 30 to 20, and the gap between them shrinks.
  EXPECT_EQ(rig.Of(merged), Cat({NoteEvent(0, 0x90, 60), NoteEvent(20, 0x90, 62)}));
}

TEST(Merge, RefusesBeforeAnyChange) {
  test::EditRig rig;
  Song& song = *rig.song;
  int16_t a = rig.Add(NoteEvent(0, 0x90, 60));
  test::MessageRecorder messages;
  ClearPatternSelection(song);
  EXPECT_EQ(editing::MergePatterns(song), -1);
  // Fills every track row, so that the merge has a valid selection but no free row for its result.
  for (TrackRecord& t : song.tracks) t.inUse = 1;
  rig.Select({a});
  // Read after the selection is made, so that a difference later can come from the refused merge
  // alone.
  int count = song.selection.modifiedCount;
  EXPECT_EQ(editing::MergePatterns(song), -1);
  EXPECT_EQ(messages.Ids(), (std::vector<int>{msg::kSelectPatterns, msg::kNoMoreTracks}));
  EXPECT_EQ(messages.reports[1].caption, "Merge Patterns");
  EXPECT_FALSE(song.undo.UndoExists());
  EXPECT_EQ(song.selection.modifiedCount, count);
  EXPECT_EQ(CountUsedPatterns(song), 1);
}

}  // namespace
}  // namespace tessera

/*
 * Checks cutting, copying and pasting of patterns, events and conductor entries between a song and
 * a Clipboard value. The tests build a song through EditRig, mark a selection, copy it, then paste
 * at a tick position and compare the raw event bytes or records. Event edits run on a pattern
 * opened with OpenPatternForEdit, while pattern and conductor edits work on the song's own
 * selection. Several tests end with one Undo of the matching kind, which must take the whole edit
 * back.
 */
#include "editing/clipboard.h"

#include <gtest/gtest.h>

#include "edit_rig.h"
#include "model/conductor.h"

namespace tessera {
namespace {

using editing::Clipboard;
using editing::EventSelection;
using test::Bytes;
using test::Cat;
using test::Event;
using test::NoteEvent;

constexpr int32_t kBar = 768;
// Bars count from 1, so Bar(1) is tick 0 and Bar(5) is 4 * 768 = 3072.
int32_t Bar(int n) { return (n - 1) * kBar; }

TEST(Clipboard, PatternsLandAtTheSongPositionAsParentsOnTheirTracks) {
  test::EditRig rig;
  Song& song = *rig.song;
  int16_t a = rig.Add(NoteEvent(0, 0x90, 60), Bar(5), Bar(6), 0);
  int16_t b = rig.Add(NoteEvent(0, 0x90, 62), Bar(9), Bar(10), 1);
  // A child of a: it has a track and start of its own but takes its notes from a, so its pasted
  // copy has to receive those notes itself.
  int16_t c = test::AddChild(song, 2, a, Bar(13));
  rig.Select({a, b, c});
  Clipboard clip;
  ASSERT_TRUE(editing::CopyPatterns(song, clip));
  EXPECT_EQ(editing::DescribeClipboard(clip), "The Clipboard Contains 3 Patterns");
  // What was copied stays as it was copied.
  song.patterns[size_t(a)].events[4] = 99;
  ASSERT_TRUE(editing::PastePatterns(song, clip, Bar(1)));
  std::vector<int16_t> pasted;
  for (int i = 0; song.selection.selectedPatterns[i] != -1; ++i)
    pasted.push_back(song.selection.selectedPatterns[i]);
  ASSERT_EQ(pasted.size(), 3u);
  // The earliest copied pattern lands on the paste position and the others keep their distance:
  // bars 5, 9 and 13 move down by four to 1, 5 and 9.
  const int32_t starts[] = {Bar(1), Bar(5), Bar(9)};
  const int16_t tracks[] = {0, 1, 2};
  for (size_t i = 0; i < 3; ++i) {
    const PatternRecord& p = song.patterns[size_t(pasted[i])];
    EXPECT_EQ(p.start, starts[i]);
    EXPECT_EQ(p.track, tracks[i]);
    EXPECT_EQ(p.parent, -1);
    EXPECT_GT(p.memHandle, 0);
  }
  // The copy of the child holds note 60, not the 99 written into a after the copy, so the paste
  // reads the clipboard's bytes and not the song's.
  EXPECT_EQ(rig.Of(pasted[2]), NoteEvent(0, 0x90, 60));
  EXPECT_EQ(song.selection.currentPattern, pasted[0]);
  ASSERT_EQ(song.undo.Undo(song, UndoKind::Song), UndoResult::Restored);
  // One Undo frees all three pasted records; a memHandle of -1 marks a free one.
  for (int16_t p : pasted) EXPECT_EQ(song.patterns[size_t(p)].memHandle, -1);
}

TEST(Clipboard, PatternsOfADeletedTrackGoToTheHighestTrackInUse) {
  test::EditRig rig;
  Song& song = *rig.song;
  int16_t a = rig.Add(NoteEvent(0, 0x90, 60), 0, 768, 20);
  song.tracks[20].inUse = 1;
  rig.Select({a});
  Clipboard clip;
  editing::CopyPatterns(song, clip);
  // Track 20 has to be in use for the copy and gone by the paste. The pattern then falls back to
  // track 15, the highest one the rig has in use.
  song.tracks[20].inUse = 0;
  ASSERT_TRUE(editing::PastePatterns(song, clip, 0));
  EXPECT_EQ(song.patterns[size_t(song.selection.currentPattern)].track, 15);
}

TEST(Clipboard, PasteChecksInOrder) {
  test::EditRig rig;
  Song& song = *rig.song;
  int16_t a = rig.Add(NoteEvent(0, 0x90, 60));
  Clipboard clip;
  test::MessageRecorder messages;
  EXPECT_FALSE(editing::PastePatterns(song, clip, 0));
  EXPECT_EQ(editing::DescribeClipboard(clip), "The Clipboard is Empty");
  // The index list is written directly; the copy then finds one tempo entry.
  song.conductor.tempo.selectedIndices[0] = 0;
  ASSERT_TRUE(editing::CopyConductorEntries(song, clip));
  EXPECT_EQ(editing::DescribeClipboard(clip), "The Clipboard Contains 1 Tempo Entry");
  EXPECT_FALSE(editing::PastePatterns(song, clip, 0));
  EXPECT_FALSE(editing::PasteEvents(song, clip, 0, nullptr));
  rig.Select({a});
  editing::CopyPatterns(song, clip);
  EXPECT_FALSE(editing::PasteConductorEntries(song, clip, 0));
  // Exactly as many free records as patterns on the clipboard: one spare is needed.
  for (int i = 0; i < kPatternCount - 2; ++i)
    rig.Add(NoteEvent(0, 0x90, 1), 0, 768, int16_t(1 + i / 200));
  // Pattern a plus the kPatternCount - 2 added ones leave a single record free, against one
  // pattern on the clipboard.
  ASSERT_EQ(CountFreePatterns(song), 1);
  EXPECT_FALSE(editing::PastePatterns(song, clip, 0));
  // The free record count is still too low here, yet the message is the one about missing tracks,
  // so the track check has to come before the room check.
  for (TrackRecord& t : song.tracks) t.inUse = 0;
  EXPECT_FALSE(editing::PastePatterns(song, clip, 0));
  EXPECT_EQ(messages.Ids(),
            (std::vector<int>{msg::kClipboardEmpty, msg::kNoPatternClipboard,
                              msg::kNoEventClipboard, msg::kNoConductorClipboard,
                              msg::kNotEnoughPatterns, msg::kAddTracksBeforePasting}));
  EXPECT_EQ(messages.reports[0].caption, kAppTitle);
}

TEST(Clipboard, EventsKeepTheirDistancesFromTheSongPosition) {
  struct Case {
    int32_t position;
    Bytes expected;
  };
  // The target spans ticks 1000 to 1768. Position 1200 is 200 ticks into it, so events 0, 50 and
  // 300 ticks apart from the first land on 200, 250 and 500. Position 500 lies before the pattern
  // and counts as its start. From 1700 the last event would fall on 700 + 300 = 1000 and is held
  // at 767.
  const Case cases[] = {
      {1200, Cat({Event(0, 0xB0, {7, 7}), NoteEvent(200, 0x90, 60), NoteEvent(250, 0x90, 62),
                  Event(500, 0xE0, {0, 9})})},
      {500, Cat({Event(0, 0xB0, {7, 7}), NoteEvent(0, 0x90, 60), NoteEvent(50, 0x90, 62),
                 Event(300, 0xE0, {0, 9})})},
      {1700, Cat({Event(0, 0xB0, {7, 7}), NoteEvent(700, 0x90, 60), NoteEvent(750, 0x90, 62),
                  Event(767, 0xE0, {0, 9})})},  // past the end: on the last tick
  };
  for (const Case& c : cases) {
    test::EditRig rig;
    Song& song = *rig.song;
    int16_t source = rig.Add(Cat({NoteEvent(100, 0x90, 60), NoteEvent(150, 0x90, 62),
                                  Event(300, 0xB0, {1, 1}), Event(400, 0xE0, {0, 9})}));
    int16_t target = rig.Add(Event(0, 0xB0, {7, 7}), 1000, 1768, 1);
    rig.Select({source});
    ASSERT_TRUE(OpenPatternForEdit(song, source));
    Clipboard clip;
    // A selection holds byte offsets: a note takes 8 bytes and the controller 6, so the last event
    // starts at 8 + 8 + 6 = 22. The controller at 16 is left out.
    ASSERT_TRUE(editing::CopyEvents(song, EventSelection{0, 8, 22}, clip));
    EXPECT_EQ(editing::DescribeClipboard(clip),
              "The Clipboard Contains 3 Events from P" + std::to_string(source));
    ASSERT_TRUE(ClosePatternEdit(song, source, false));
    rig.Select({target});
    ASSERT_TRUE(OpenPatternForEdit(song, target));
    EventSelection selection;
    ASSERT_TRUE(editing::PasteEvents(song, clip, c.position, &selection));
    EXPECT_EQ(rig.Of(target), c.expected) << c.position;
    EXPECT_EQ(selection.size(), 3u);
    // The target's own controller fills bytes 0 to 5 and stays first even when a pasted note
    // shares its tick.
    EXPECT_EQ(selection[0], 6u);
    ASSERT_EQ(song.undo.Undo(song, UndoKind::Event), UndoResult::Restored);
    EXPECT_EQ(rig.Of(target), Event(0, 0xB0, {7, 7}));
  }
}

TEST(Clipboard, CutAndClearTakeExactlyTheSelection) {
  test::EditRig rig;
  Song& song = *rig.song;
  int16_t p = rig.Add(Cat({NoteEvent(0, 0x90, 60), Event(5, 0xC0, {3}), NoteEvent(9, 0x90, 62)}));
  rig.Select({p});
  ASSERT_TRUE(OpenPatternForEdit(song, p));
  Clipboard clip;
  EventSelection selection{8};
  ASSERT_TRUE(editing::CutEvents(song, selection, clip));
  EXPECT_EQ(rig.Of(p), Cat({NoteEvent(0, 0x90, 60), NoteEvent(9, 0x90, 62)}));
  EXPECT_TRUE(selection.empty());
  EXPECT_EQ(clip.count, 1);
  // The same offset now names another event: with the program change gone, the second note has
  // moved up to byte 8.
  selection = {8};
  ASSERT_TRUE(editing::ClearEvents(song, selection));
  EXPECT_EQ(rig.Of(p), NoteEvent(0, 0x90, 60));
  ASSERT_TRUE(ClosePatternEdit(song, p, true));
  // The track window: Cut is one undo step.
  int16_t q = rig.Add(NoteEvent(0, 0x90, 70), 768, 1536, 0);
  rig.Select({p, q});
  ASSERT_TRUE(editing::CutPatterns(song, clip));
  EXPECT_EQ(song.patterns[size_t(p)].memHandle, -1);
  EXPECT_EQ(song.selection.currentPattern, -1);
  ASSERT_EQ(song.undo.Undo(song, UndoKind::Song), UndoResult::Restored);
  EXPECT_EQ(rig.Of(q), NoteEvent(0, 0x90, 70));
  // Undo brings the patterns back into the song but leaves the clipboard as the cut filled it.
  EXPECT_EQ(editing::DescribeClipboard(clip), "The Clipboard Contains 2 Patterns");
}

TEST(Clipboard, ConductorEntriesPasteAtThePositionAndStaySelected) {
  test::EditRig rig;
  Song& song = *rig.song;
  ConductorList& tempo = song.conductor.tempo;
  tempo.times[1] = 768;
  tempo.values[1] = 90;
  tempo.times[2] = kConductorEnd;
  tempo.selected[1] = 1;
  // The copy needs the index list to agree with the flags, so it is rebuilt after a flag is set by
  // hand.
  RebuildSelectedIndices(tempo);
  Clipboard clip;
  ASSERT_TRUE(editing::CopyConductorEntries(song, clip));
  ASSERT_TRUE(editing::PasteConductorEntries(song, clip, 100));
  EXPECT_EQ(ConductorCount(tempo), 3);
  EXPECT_EQ(tempo.times[1], 100);
  EXPECT_EQ(tempo.values[1], 90);
  // Tick 100 sorts between the entries at index 0 and 768, so the new entry gets index 1. It
  // replaces the old selection instead of joining it.
  EXPECT_EQ(tempo.selectedIndices[0], 1);
  EXPECT_EQ(tempo.selectedIndices[1], -1);
  ASSERT_EQ(song.undo.Undo(song, UndoKind::Conductor), UndoResult::Restored);
  EXPECT_EQ(ConductorCount(tempo), 2);
}

}  // namespace
}  // namespace tessera

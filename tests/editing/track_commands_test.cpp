/*
 * Runs the commands that act on whole tracks, on the span between the locators and on a pattern's
 * dimensions, each against a fresh song from the rig. A test places patterns, sets the current
 * track, selection or locators that the command reads, runs it and checks rows, places and events.
 * Undo and often Redo follow, since a command must be reversible as one step, and a refused
 * command must leave no step. The last test chains eight commands and compares a text picture of
 * the song at every level.
 */
#include "editing/track_commands.h"

#include <gtest/gtest.h>

#include "edit_rig.h"

namespace tessera {
namespace {

using test::Bytes;
using test::Cat;
using test::Event;
using test::NoteEvent;

constexpr int32_t kBar = 768;  // 4/4 at timebase 192
// Bars count from 1, so Bar(1) is tick 0 and Bar(5) is 3072. The same helper serves as a time
// inside a pattern that starts at Bar(1), where both scales agree.
int32_t Bar(int n) { return (n - 1) * kBar; }

TEST(TrackCommands, AddTrackTakesTheNextChannelUpTo16) {
  test::EditRig rig;
  Song& song = *rig.song;
  int16_t row = editing::AddTrack(song);
  EXPECT_EQ(row, 16);
  EXPECT_EQ(song.tracks[16].channel, 16);
  EXPECT_EQ(song.selection.currentTrack, 16);
  ASSERT_EQ(song.undo.Undo(song, UndoKind::Song), UndoResult::Restored);
  EXPECT_FALSE(song.tracks[16].inUse);
  // With every row in use there is no free one left, so the next call has to report and return -1
  // instead of a row.
  for (TrackRecord& t : song.tracks) t.inUse = 1;
  test::MessageRecorder messages;
  EXPECT_EQ(editing::AddTrack(song), -1);
  EXPECT_EQ(messages.Ids(), std::vector<int>{msg::kNoMoreTracks});
  EXPECT_EQ(messages.reports[0].caption, "Add Track");
}

TEST(TrackCommands, CopyTrackCopiesEveryPatternAndUndoFreesThem) {
  test::EditRig rig;
  Song& song = *rig.song;
  int16_t a = rig.Add(NoteEvent(0, 0x90, 60), 0, 768, 2);
  int16_t child = test::AddChild(song, 2, a, 768);
  // Counted after the patterns are in place and before the copy, so the comparison at the end
  // covers just the blocks made by the command and its undo step.
  int blocks = LiveBlockCount();
  SetCurrentTrack(song, 2);
  // With this preference set, the copies are to hold music of their own rather than refer to the
  // source pattern.
  song.prefs.copyPatternsAsParents = true;
  int16_t row = editing::CopyTrack(song);
  ASSERT_EQ(row, 16);
  std::vector<int16_t> copies = test::PatternsOf(song, row);
  ASSERT_EQ(copies.size(), 2u);
  EXPECT_EQ(rig.Of(copies[0]), NoteEvent(0, 0x90, 60));
  EXPECT_EQ(song.patterns[size_t(copies[1])].start, 768);
  EXPECT_EQ(song.selection.selectedPatterns[0], copies[0]);
  EXPECT_EQ(song.selection.currentTrack, row);
  EXPECT_EQ(test::PatternsOf(song, 2), (std::vector<int16_t>{a, child}));
  ASSERT_EQ(song.undo.Undo(song, UndoKind::Song), UndoResult::Restored);
  EXPECT_FALSE(song.tracks[size_t(row)].inUse);
  // A memHandle of -1 marks a free pattern record, so the copy's slot can be used again.
  EXPECT_EQ(song.patterns[size_t(copies[0])].memHandle, -1);
  // The history is emptied before blocks are counted, so that nothing it may still hold is
  // mistaken for a leak.
  song.undo.Clear();
  EXPECT_EQ(LiveBlockCount(), blocks);
}

TEST(TrackCommands, DeleteTrackMovesTheFollowingRowsUp) {
  test::EditRig rig;
  Song& song = *rig.song;
  int16_t a = rig.Add(NoteEvent(0, 0x90, 60), 0, 768, 3);
  // The heir sits on another track but takes its music from the pattern about to be deleted; it
  // must still play the note once its parent is gone.
  int16_t heir = test::AddChild(song, 5, a, 768);
  int16_t b = rig.Add(NoteEvent(0, 0x90, 70), 0, 768, 4);
  SetName(song.tracks[4].name, "Four");
  SetCurrentTrack(song, 3);
  ASSERT_TRUE(editing::DeleteTrack(song));
  EXPECT_EQ(NameText(song.tracks[3].name), "Four");
  // Row 3 is deleted, so row 4 becomes 3 and row 5 becomes 4. Both the row's list and the track
  // number in the pattern record have to follow, or the two would disagree.
  EXPECT_EQ(test::PatternsOf(song, 3), std::vector<int16_t>{b});
  EXPECT_EQ(song.patterns[size_t(b)].track, 3);
  EXPECT_EQ(test::PatternsOf(song, 4), std::vector<int16_t>{heir});
  EXPECT_EQ(rig.Of(heir), NoteEvent(0, 0x90, 60));
  EXPECT_FALSE(song.tracks[99].inUse);
  EXPECT_EQ(song.patterns[size_t(a)].memHandle, -1);
  ASSERT_EQ(song.undo.Undo(song, UndoKind::Song), UndoResult::Restored);
  EXPECT_EQ(test::PatternsOf(song, 3), std::vector<int16_t>{a});
  // Undo has to bring back the link as well as the notes, so that the heir is a child of the
  // restored pattern again.
  EXPECT_EQ(song.patterns[size_t(heir)].parent, a);
  EXPECT_EQ(rig.Of(heir), NoteEvent(0, 0x90, 60));
  ASSERT_EQ(song.undo.Redo(song, UndoKind::Song), UndoResult::Restored);
  EXPECT_EQ(rig.Of(heir), NoteEvent(0, 0x90, 60));
}

TEST(TrackCommands, DeletingIsRefusedWhileAPatternOfTheTrackIsOpen) {
  test::EditRig rig;
  Song& song = *rig.song;
  int16_t a = rig.Add(NoteEvent(0, 0x90, 60), 0, 768, 3);
  ASSERT_TRUE(OpenPatternForEdit(song, a));
  SetCurrentTrack(song, 3);
  test::MessageRecorder messages;
  EXPECT_FALSE(editing::DeleteTrack(song));
  EXPECT_FALSE(editing::DeleteAllTracks(song));
  // No current track is a separate refusal with its own message. The pattern is closed first, so
  // the open pattern cannot be the reason.
  SetCurrentTrack(song, -1);
  ClosePatternEdit(song, a, false);
  EXPECT_FALSE(editing::DeleteTrack(song));
  EXPECT_EQ(messages.Ids(), (std::vector<int>{msg::kMayNotDeleteTrack, msg::kMayNotDeleteTrack,
                                              msg::kSelectTrack}));
  EXPECT_FALSE(song.undo.UndoExists());
  // Deleting all tracks succeeds here although no track is current, now that the pattern is
  // closed.
  ASSERT_TRUE(editing::DeleteAllTracks(song));
  EXPECT_EQ(CountUsedTracks(song), 0);
  EXPECT_EQ(CountUsedPatterns(song), 0);
  ASSERT_EQ(song.undo.Undo(song, UndoKind::Song), UndoResult::Restored);
  EXPECT_EQ(rig.Of(a), NoteEvent(0, 0x90, 60));
}

TEST(TrackCommands, InsertBetweenLocatorsOpensTheSpan) {
  test::EditRig rig;
  Song& song = *rig.song;
  Bytes long1 =
      Cat({NoteEvent(0, 0x90, 60), NoteEvent(Bar(5), 0x90, 62), NoteEvent(Bar(6), 0x90, 64)});
  int16_t whole = rig.Add(long1, Bar(1), Bar(9), 0);
  // The child shares the music of the pattern that is about to be stretched, but it starts at bar
  // 9, behind the inserted span.
  int16_t child = test::AddChild(song, 1, whole, Bar(9));
  int16_t later = rig.Add(NoteEvent(0, 0x90, 50), Bar(6), Bar(7), 2);
  int16_t before = rig.Add(NoteEvent(0, 0x90, 40), Bar(1), Bar(5), 3);
  // The span is two bars, 3072 to 4608, so whatever lies at or after bar 5 moves by 1536 ticks.
  song.settings.leftLocator = Bar(5);
  song.settings.rightLocator = Bar(7);
  ASSERT_TRUE(editing::InsertBetweenLocators(song));
  // The pattern crosses the left locator, so it grows from bar 9 to bar 11. Its notes at bars 5
  // and 6 move to 7 and 8, while the one at its start stays.
  EXPECT_EQ(song.patterns[size_t(whole)].end, Bar(11));
  EXPECT_EQ(rig.Of(whole), Cat({NoteEvent(0, 0x90, 60), NoteEvent(Bar(7), 0x90, 62),
                                NoteEvent(Bar(8), 0x90, 64)}));
  EXPECT_EQ(rig.Of(child), long1);  // detached: its copy keeps the old music
  EXPECT_GT(song.patterns[size_t(child)].memHandle, 0);
  EXPECT_EQ(song.patterns[size_t(later)].start, Bar(8));
  // This pattern ends exactly on the left locator, so it is not stretched.
  EXPECT_EQ(song.patterns[size_t(before)].end, Bar(5));
  ASSERT_EQ(song.undo.Undo(song, UndoKind::Song), UndoResult::Restored);
  EXPECT_EQ(rig.Of(whole), long1);
  // A handle of 0 means the child owns no music; above, the insertion had given it a block of its
  // own.
  EXPECT_EQ(song.patterns[size_t(child)].memHandle, 0);
  EXPECT_EQ(song.patterns[size_t(later)].start, Bar(6));
}

TEST(TrackCommands, DeleteBetweenLocatorsClosesTheSpanOverEveryKindAndKey) {
  test::EditRig rig;
  Song& song = *rig.song;
  int16_t inside = rig.Add(NoteEvent(0, 0x90, 60), Bar(5), Bar(7), 0);
  // Events between the locators of every kind, extreme keys and controllers.
  Bytes from6 = Cat({NoteEvent(0, 0x90, 0), Event(10, 0xB0, {64, 1}), Event(20, 0xA0, {127, 5}),
                     Event(30, 0xF0, {0x41, 0xF7}), NoteEvent(kBar + 100, 0x90, 127)});
  // Starts inside the span: its first bar is cut away, so the start falls back to bar 5 and the
  // note at 768 + 100 ends up at time 100.
  int16_t tail = rig.Add(from6, Bar(6), Bar(10), 1);
  Bytes from1 = Cat({NoteEvent(10, 0x90, 60), NoteEvent(Bar(5), 0x90, 127),
                     Event(Bar(6), 0xB0, {7, 1}), NoteEvent(Bar(7) + 5, 0x90, 64)});
  // Runs over the whole span: the events at bars 5 and 6 go, and the note at bar 7 plus 5 moves
  // down by two bars to bar 5 plus 5.
  int16_t across = rig.Add(from1, Bar(1), Bar(9), 2);
  song.settings.leftLocator = Bar(5);
  song.settings.rightLocator = Bar(7);
  ASSERT_TRUE(editing::DeleteBetweenLocators(song));
  EXPECT_EQ(song.patterns[size_t(inside)].memHandle, -1);
  EXPECT_EQ(song.patterns[size_t(tail)].start, Bar(5));
  EXPECT_EQ(song.patterns[size_t(tail)].end, Bar(8));
  EXPECT_EQ(rig.Of(tail), NoteEvent(100, 0x90, 127));
  EXPECT_EQ(song.patterns[size_t(across)].end, Bar(7));
  EXPECT_EQ(rig.Of(across), Cat({NoteEvent(10, 0x90, 60), NoteEvent(Bar(5) + 5, 0x90, 64)}));
  ASSERT_EQ(song.undo.Undo(song, UndoKind::Song), UndoResult::Restored);
  EXPECT_EQ(rig.Of(tail), from6);
  EXPECT_EQ(rig.Of(across), from1);
  EXPECT_EQ(rig.Of(inside), NoteEvent(0, 0x90, 60));
}

TEST(TrackCommands, PatternDimensionsMoveTheMusicByWholeBarsOnly) {
  struct Case {
    int32_t newStart;
    int blankBars;
    bool keep;
    int32_t newEnd;      // the End field; Keep Same Size ignores it
    int32_t end;         // the pattern's end afterwards
    uint32_t eventTime;  // the note's new time in the pattern
  };
  // The pattern starts at bar 3, tick 1536. In the second row the new start is tick 0 and two
  // blank bars put the note at 1536, its old place in the song. In the third the start moves back
  // by 100, less than a bar, so the note's time rises by 100 to make up for it.
  const Case cases[] = {
      {Bar(1), 0, true, Bar(9), Bar(3), 0},                // two bars earlier, the music with it
      {Bar(1), 2, false, Bar(5), Bar(5), 2 * kBar},        // two blank bars: the music stays put
      {Bar(3) - 100, 0, true, Bar(4), Bar(5) - 100, 100},  // part of a bar: stays where it was
  };
  for (const Case& c : cases) {
    test::EditRig rig;
    Song& song = *rig.song;
    int16_t p = rig.Add(NoteEvent(0, 0x90, 60), Bar(3), Bar(5), 0);
    rig.Select({p});
    ASSERT_TRUE(editing::ChangePatternDimensions(song, c.newStart, c.newEnd, c.blankBars, c.keep));
    EXPECT_EQ(song.patterns[size_t(p)].start, c.newStart);
    EXPECT_EQ(song.patterns[size_t(p)].end, c.end);
    EXPECT_EQ(rig.Of(p), NoteEvent(c.eventTime, 0x90, 60)) << c.newStart << "+" << c.blankBars;
  }
}

TEST(TrackCommands, PatternDimensionsCutAndKeepOtherPlacementsInPlace) {
  test::EditRig rig;
  Song& song = *rig.song;
  int16_t p =
      rig.Add(Cat({NoteEvent(0, 0x90, 60), NoteEvent(kBar + 10, 0x90, 62)}), Bar(3), Bar(5), 0);
  int16_t child = test::AddChild(song, 1, p, Bar(9));
  rig.Select({p});
  // The pattern shrinks to one bar of 768 ticks, so the note at 778 falls outside and is dropped.
  // The child shares that music, so its length shrinks too, from its own unchanged start.
  ASSERT_TRUE(editing::ChangePatternDimensions(song, Bar(3), Bar(4), 0, false));
  EXPECT_EQ(song.patterns[size_t(p)].end, Bar(4));
  EXPECT_EQ(rig.Of(p), NoteEvent(0, 0x90, 60));
  EXPECT_EQ(song.patterns[size_t(child)].start, Bar(9));
  EXPECT_EQ(song.patterns[size_t(child)].end, Bar(10));
  EXPECT_EQ(rig.Of(child), NoteEvent(0, 0x90, 60));
}

TEST(TrackCommands, PatternDimensionsRefusals) {
  test::EditRig rig;
  Song& song = *rig.song;
  int16_t p = rig.Add(NoteEvent(0, 0x90, 60), Bar(3), Bar(5), 0);
  test::MessageRecorder messages;
  // The three refusals come in a fixed order: nothing selected, an end before the start, and an
  // open pattern. The list of messages below depends on that order.
  ClearPatternSelection(song);
  EXPECT_FALSE(editing::ChangePatternDimensions(song, 0, 10, 0, false));
  rig.Select({p});
  EXPECT_FALSE(editing::ChangePatternDimensions(song, Bar(4), Bar(3), 0, false));
  ASSERT_TRUE(OpenPatternForEdit(song, p));
  EXPECT_FALSE(editing::ChangePatternDimensions(song, 0, Bar(2), 0, false));
  ClosePatternEdit(song, p, false);
  EXPECT_EQ(messages.Ids(), (std::vector<int>{msg::kSelectPattern, msg::kEndBeforeStart,
                                              msg::kMayNotChangeDimensions}));
  EXPECT_EQ(messages.reports[1].caption, "Change Pattern Dimensions");
  EXPECT_FALSE(song.undo.UndoExists());
  EXPECT_EQ(song.patterns[size_t(p)].start, Bar(3));
}

}  // namespace
}  // namespace tessera

namespace tessera {
namespace {

// What a user can see of the song: each track row in use with its name and
// channel, and each pattern in use with its place, parent and events.
std::string Fingerprint(const Song& song) {
  std::string out;
  for (int16_t r = 0; r < kTrackCount; ++r) {
    const TrackRecord& t = song.tracks[size_t(r)];
    // Rows that are not in use are left out, so leftover values in them cannot make two equal
    // songs look different.
    if (!t.inUse) continue;
    out += "T" + std::to_string(r) + NameText(t.name) + "/" + std::to_string(t.channel) + ":";
    // The patterns are taken in the order of the track's list, so a changed order shows up as a
    // difference too.
    for (int16_t p : test::PatternsOf(song, r)) {
      const PatternRecord& q = song.patterns[size_t(p)];
      out += " p" + std::to_string(p) + "@" + std::to_string(q.start) + "-" +
             std::to_string(q.end) + "^" + std::to_string(q.parent) + "[";
      for (uint8_t b : test::EventBytesOf(song, p)) out += std::to_string(b) + ",";
      out += "]";
    }
    out += "\n";
  }
  return out;
}

TEST(TrackCommands, ManyLevelsOfMixedCommandsUndoAndRedoToEachState) {
  test::EditRig rig;
  Song& song = *rig.song;
  // Eight commands follow, so the history needs at least eight levels for the first state to be
  // reached again.
  song.undo.SetLevels(20);
  int16_t a =
      rig.Add(Cat({NoteEvent(0, 0x90, 60), NoteEvent(Bar(3), 0x90, 62)}), Bar(1), Bar(5), 0);
  test::AddChild(song, 1, a, Bar(5));
  test::AddChild(song, 2, a, Bar(2));
  rig.Add(NoteEvent(10, 0x91, 70), Bar(2), Bar(4), 3);
  song.settings.leftLocator = Bar(2);
  song.settings.rightLocator = Bar(3);
  std::vector<std::string> states{Fingerprint(song)};
  // The first state is stored before any command, so states[k] is the song after k commands and
  // one Undo leads from it to states[k - 1].
  auto step = [&](auto&& command) {
    command();
    states.push_back(Fingerprint(song));
  };
  step([&] {
    SetCurrentTrack(song, 0);
    editing::CopyTrack(song);
  });
  step([&] {
    rig.Select({a});
    editing::EditOperation(song, editing::TransposeEdit{3, {}});
  });
  step([&] { editing::InsertBetweenLocators(song); });
  // The track deleted is the one holding the parent of patterns on other tracks, so later steps
  // work on music that had to be handed on.
  step([&] {
    SetCurrentTrack(song, 0);
    editing::DeleteTrack(song);
  });
  step([&] { editing::DeleteBetweenLocators(song); });
  step([&] { editing::AddTrack(song); });
  step([&] {
    ClearPatternSelection(song);
    // After the deletion row 0 holds what was row 1, so the patterns are looked up afresh instead
    // of using a remembered index.
    for (int16_t p : test::PatternsOf(song, 0)) SelectPattern(song, p);
    editing::ChangePatternDimensions(song, Bar(1), Bar(2), 1, false);
  });
  step([&] { editing::DeleteAllTracks(song); });
  // The results of the commands are not checked as they run. A command that did nothing would
  // leave two equal states and throw the count of undo steps off, so it is caught here.
  for (size_t k = 1; k < states.size(); ++k) ASSERT_NE(states[k], states[k - 1]) << k;
  // The second round starts from a song rebuilt by Redo, which shows that redone steps can be
  // undone again.
  for (int round = 0; round < 2; ++round) {
    for (size_t k = states.size() - 1; k > 0; --k) {
      ASSERT_EQ(song.undo.Undo(song, UndoKind::Song), UndoResult::Restored) << k;
      EXPECT_EQ(Fingerprint(song), states[k - 1]) << "undo to " << k - 1;
    }
    for (size_t k = 1; k < states.size(); ++k) {
      ASSERT_EQ(song.undo.Redo(song, UndoKind::Song), UndoResult::Restored) << k;
      EXPECT_EQ(Fingerprint(song), states[k]) << "redo to " << k;
    }
  }
}

}  // namespace
}  // namespace tessera

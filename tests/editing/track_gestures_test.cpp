/*
 * Plays mouse gestures of the track window on a song and checks what each tool does to patterns,
 * selection and undo history. A gesture starts with Press, which selects, acts at once for tools
 * such as the eraser, knife, glue and mute, or begins a drag; Release then carries the drag out
 * and reports whether the song changed. Snapping is tested first, as the tools place their edges
 * with it. Most changes are undone and compared byte for byte with a song image, which includes
 * the selection, so the moment at which that image is taken matters.
 */
#include "editing/track_gestures.h"

#include <gtest/gtest.h>

#include "edit_rig.h"
#include "editing/track_selection.h"
#include "files/song_file.h"
#include "model/conductor.h"
#include "model/musical_time.h"

namespace tessera {
namespace {

using editing::TrackGesture;
using editing::TrackPoint;
using editing::TrackPress;
using editing::TrackTool;
using test::NoteEvent;

constexpr int32_t kBar = 768;  // 4/4 at timebase 192
// Bars count from 1: Bar(2) is tick 768. It holds for 4/4 alone, so cases in other time signatures
// write their ticks out.
int32_t Bar(int n) { return (n - 1) * kBar; }

// The song is compared in its saved form, so fields that a test does not name are covered as well.
std::vector<uint8_t> Image(const Song& song) {
  std::vector<uint8_t> image;
  EXPECT_TRUE(BuildSongImage(song, {}, image));
  return image;
}

// The list ends at the first negative entry; what stands behind it is not part of the selection.
std::vector<int16_t> SelectedList(const Song& song) {
  std::vector<int16_t> out;
  for (int16_t p : song.selection.selectedPatterns) {
    if (p < 0) break;
    out.push_back(p);
  }
  return out;
}

// A pattern of -1 stands for a press on empty space. Modifier keys and the grabbed half keep their
// defaults unless the test sets them afterwards.
TrackPress At(int32_t tick, int row, int16_t pattern = -1) {
  TrackPress press;
  press.at = {tick, row};
  press.pattern = pattern;
  return press;
}

// Undo must give back the song exactly as it was before the gesture.
void ExpectUndoRestores(Song& song, const std::vector<uint8_t>& before) {
  ASSERT_EQ(song.undo.Undo(song, UndoKind::Song), UndoResult::Restored);
  std::vector<uint8_t> after = Image(song);
  // The sizes must agree before the loop, which indexes both images with one counter. Each
  // differing byte is then reported with its position.
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < after.size(); ++i)
    if (after[i] != before[i])
      ADD_FAILURE() << "byte " << i << ": " << int(after[i]) << " was " << int(before[i]);
}

TEST(PatternSnap, SnapPointsFollowTheBarsTimeSignature) {
  test::EditRig rig;
  Song& song = *rig.song;
  struct Case {
    int timeSig;  // index in the time-signature table
    int choice;
    int points;
  };
  // 3/4 is index 2, 4/4 index 3, 1/8 index 15, 3/8 index 17.
  const Case cases[] = {{3, 1, 16}, {3, 3, 4},  {2, 1, 12}, {2, 2, 6}, {15, 3, 0},
                        {15, 1, 2}, {17, 3, 1}, {3, 0, 0},  {15, 4, 1}};
  // The expected counts are the whole steps that fit into a bar. Choice 3 is a step of 192 ticks:
  // a 4/4 bar of 768 holds 4, a 3/8 bar of 288 holds 1 and a 1/8 bar of 96 holds none. Choice 1 is
  // a step of 48, so the 1/8 bar still gets 2.
  for (const Case& c : cases) {
    song.settings.timeSig = int16_t(c.timeSig);
    TimeSignature ts = TimeSigTable(c.timeSig);
    BarStart bar = BarStartOf(song, 0);
    EXPECT_EQ(editing::PatternSnapPoints(bar, c.choice), c.points)
        << ts.numerator << "/" << ts.denominator << " choice " << c.choice;
  }
}

TEST(PatternSnap, TicksGoToTheNearestPointOfTheirBar) {
  test::EditRig rig;
  Song& song = *rig.song;
  struct Case {
    int timeSig, choice;
    int32_t tick, snapped;
  };
  // With choice 3 the points lie 192 ticks apart and a tick changes over once it is more than 96
  // past one: 96 stays, 97 goes on to 192. The bar line closing the bar counts as a point too, so
  // 700 of 768 goes to the next bar. In the 1/8 row, tick 50 falls back to 0 although it is past
  // the middle of the bar.
  const Case cases[] = {
      {3, 3, Bar(2), Bar(2)},              // on the bar line
      {3, 3, Bar(2) + 96, Bar(2)},         // the first half-division
      {3, 3, Bar(2) + 97, Bar(2) + 192},   // past it: the first beat
      {3, 3, Bar(2) + 288, Bar(2) + 192},  // exactly between two points: the lower
      {3, 3, Bar(2) + 700, Bar(3)},        // the last half-division: the next bar line
      {3, 3, Bar(4) + 383, Bar(4) + 384},
      {3, 0, Bar(2) + 123, Bar(2) + 123},  // Off
      {3, 3, -50, 0},                      // before the song start
      {3, 3, 5, 0},
      {3, 1, Bar(1) + 30, Bar(1) + 48},
      {2, 1, 3 * 192 - 20, 3 * 192},  // 3/4: a bar of 576 ticks, 12 points
      {15, 3, 50, 0},                 // 1/8 at "  4": no points, the bar line
  };
  for (const Case& c : cases) {
    song.settings.timeSig = int16_t(c.timeSig);
    EXPECT_EQ(editing::SnapPatternTick(song, c.tick, c.choice), c.snapped) << c.tick;
  }
  // The loop leaves the song in the time signature of its last case, so 4/4 is set again. A
  // whole-bar snap turns over at 384 ticks: 500 goes up and 300 goes down.
  song.settings.timeSig = 3;
  EXPECT_EQ(editing::SnapPatternTick(song, Bar(3) + 500, editing::kPatternSnapBar), Bar(4));
  EXPECT_EQ(editing::SnapPatternTick(song, Bar(3) + 300, editing::kPatternSnapBar), Bar(3));
  // A bar without snap points gives a step of a whole bar, not a division by 0.
  song.settings.timeSig = 15;
  EXPECT_EQ(editing::PatternSnapStep(song, 0, 3), BarStartOf(song, 0).barLength);
}

TEST(TrackArrow, ShiftClicksListTheSelectionInPatternIndexOrder) {
  test::EditRig rig;
  Song& song = *rig.song;
  int16_t a = rig.Add(NoteEvent(0, 0x90, 60), Bar(1), Bar(2), 1);
  int16_t b = rig.Add(NoteEvent(0, 0x90, 61), Bar(1), Bar(2), 2);
  int16_t c = rig.Add(NoteEvent(0, 0x90, 62), Bar(1), Bar(2), 3);
  TrackGesture g;
  // The clicks come in a different order from the patterns' creation, so a list kept in click
  // order would fail.
  for (int16_t p : {c, a, b}) {
    TrackPress press = At(10, song.patterns[size_t(p)].track, p);
    press.shift = true;
    EXPECT_TRUE(g.Press(song, TrackTool::Arrow, press, 4).selectionChanged);
    EXPECT_EQ(g.Drag(), editing::TrackDrag::None);  // Shift only selects
  }
  EXPECT_EQ(SelectedList(song), (std::vector<int16_t>{a, b, c}));
  EXPECT_EQ(song.selection.currentPattern, a);
  // A plain press on one of them keeps the selection for a drag; on empty
  // space everything is deselected.
  g.Press(song, TrackTool::Arrow, At(10, 2, b), 4);
  // The press on a selected pattern must not reduce the selection to that pattern, or a group
  // could not be dragged.
  EXPECT_EQ(SelectedList(song).size(), 3u);
  EXPECT_EQ(g.Drag(), editing::TrackDrag::Patterns);
  // The press began a drag; it is dropped here so that the next press starts from a clean state.
  g.Cancel();
  g.Press(song, TrackTool::Arrow, At(Bar(5), 2), 4);
  EXPECT_TRUE(SelectedList(song).empty());
  // Selecting alone is no change to the song, so none of these presses may leave an undo step.
  EXPECT_FALSE(song.undo.UndoExists());
}

TEST(TrackArrow, DragMovesTheGroupNoLowerThanTheLastUsedTrack) {
  test::EditRig rig;
  Song& song = *rig.song;
  // Row 6 becomes the last track in use, which is the lower limit for the drag.
  for (int row = 7; row < kTrackCount; ++row) song.tracks[size_t(row)].inUse = 0;
  int16_t a = rig.Add(NoteEvent(0, 0x90, 60), Bar(1), Bar(2), 3);
  int16_t b = rig.Add(NoteEvent(0, 0x90, 61), Bar(2), Bar(4), 5);
  rig.Select({a, b});
  std::vector<uint8_t> before = Image(song);
  TrackGesture g;
  g.Press(song, TrackTool::Arrow, At(Bar(1) + 20, 3, a), 4);
  ASSERT_EQ(g.Drag(), editing::TrackDrag::Patterns);
  g.Move({Bar(1) + 40, 4});
  // The pointer goes down two rows, from 3 to 5, which would put the second pattern on row 7. The
  // whole group is held to one row, so the patterns keep their distance and land on 4 and 6.
  EXPECT_TRUE(g.Release(song, {Bar(1) + 20, 5}, 4).songChanged);
  EXPECT_EQ(song.patterns[size_t(a)].track, 4);
  EXPECT_EQ(song.patterns[size_t(b)].track, 6);
  EXPECT_EQ(test::PatternsOf(song, 6), std::vector<int16_t>{b});
  EXPECT_TRUE(test::PatternsOf(song, 3).empty());
  EXPECT_EQ(song.patterns[size_t(b)].start, Bar(2));
  EXPECT_EQ(song.patterns[size_t(b)].end, Bar(4));
  ExpectUndoRestores(song, before);
}

TEST(TrackArrow, DragInTimeSnapsEachStartAndKeepsItsLength) {
  test::EditRig rig;
  Song& song = *rig.song;
  int16_t a = rig.Add(NoteEvent(0, 0x90, 60), Bar(1), Bar(2), 0);
  int16_t b = rig.Add(NoteEvent(0, 0x90, 61), Bar(3), Bar(5), 0);
  int16_t c = rig.Add(NoteEvent(0, 0x90, 62), Bar(4), Bar(5), 0);
  struct Case {
    int snap;
    int32_t distance;
    int32_t startA;
  };
  // The distance is added to the pattern's start and the sum is snapped: 768 + 200 lies in the
  // first half of bar 2 and goes to its start, 768 + 500 goes on to bar 3. With snap off, a
  // distance of 150 gives 150 although the pointer is at 250.
  const Case cases[] = {{4, kBar + 200, Bar(2)},
                        {4, kBar + 500, Bar(3)},
                        {3, 150, 192},
                        {0, 150, 150},
                        {4, -5 * kBar, 0}};  // never before the song start
  for (const Case& k : cases) {
    rig.Select({a});
    // Taken after the selection is made, since the image holds the selection and Undo returns to
    // the song as it was at the gesture.
    std::vector<uint8_t> before = Image(song);
    TrackGesture g;
    g.Press(song, TrackTool::Arrow, At(100, 0, a), k.snap);
    g.Release(song, {100 + k.distance, 0}, k.snap);
    // The last case is held at the song start, where the pattern already is. That is no change, so
    // there must be no undo step and nothing to restore.
    if (k.startA == Bar(1)) {
      EXPECT_FALSE(song.undo.UndoExists());
      continue;
    }
    EXPECT_EQ(song.patterns[size_t(a)].start, k.startA) << k.distance;
    EXPECT_EQ(song.patterns[size_t(a)].end, k.startA + kBar);
    // The track's list stays in time order.
    std::vector<int16_t> order = test::PatternsOf(song, 0);
    // Equal starts are allowed, as when the moved pattern lands at bar 3 beside another one.
    for (size_t i = 1; i < order.size(); ++i)
      EXPECT_LE(song.patterns[size_t(order[i - 1])].start, song.patterns[size_t(order[i])].start);
    // This also puts the pattern back at bar 1, which the next case counts on.
    ExpectUndoRestores(song, before);
  }
  (void)b;
  (void)c;
}

TEST(TrackArrow, ReleaseAtThePressPointChangesNothing) {
  test::EditRig rig;
  Song& song = *rig.song;
  int16_t a = rig.Add(NoteEvent(0, 0x90, 60), Bar(1), Bar(2), 0);
  std::vector<uint8_t> before = Image(song);
  // The plain press is released where it began. The Ctrl press is released 40 ticks on, which the
  // bar snap takes back to the start of the source.
  for (bool ctrl : {false, true}) {
    TrackGesture g;
    TrackPress press = At(30, 0, a);
    press.ctrl = ctrl;
    g.Press(song, TrackTool::Arrow, press, 4);
    // A copy that would land on its source is left alone too.
    EXPECT_FALSE(g.Release(song, {30 + (ctrl ? 40 : 0), 0}, 4).songChanged);
    EXPECT_FALSE(song.undo.UndoExists());
  }
  EXPECT_EQ(CountUsedPatterns(song), 1);
  (void)before;
}

TEST(TrackArrow, CtrlDragCopiesOneBarLaterAndSelectsOnlyTheCopy) {
  for (bool asParents : {false, true}) {
    test::EditRig rig;
    Song& song = *rig.song;
    song.prefs.copyPatternsAsParents = asParents;
    int16_t a = rig.Add(NoteEvent(5, 0x90, 60), Bar(1), Bar(2), 2);
    TrackGesture g;
    TrackPress press = At(100, 2, a);
    press.ctrl = true;
    g.Press(song, TrackTool::Arrow, press, editing::kPatternSnapBar);
    // The press selected the pattern; Undo gives back the song as it was then.
    EXPECT_EQ(SelectedList(song), std::vector<int16_t>{a});
    std::vector<uint8_t> before = Image(song);
    EXPECT_TRUE(g.Copying());
    // The pointer travels 768 + 50 ticks, which snaps to a copy exactly one bar after the source.
    EXPECT_TRUE(g.Release(song, {100 + kBar + 50, 2}, editing::kPatternSnapBar).songChanged);
    std::vector<int16_t> on2 = test::PatternsOf(song, 2);
    ASSERT_EQ(on2.size(), 2u);
    // The track's list is in time order, so the later of the two entries is the copy.
    int16_t copy = on2[1];
    EXPECT_EQ(song.patterns[size_t(copy)].start, Bar(2));
    EXPECT_EQ(song.patterns[size_t(copy)].end, Bar(3));
    EXPECT_EQ(SelectedList(song), std::vector<int16_t>{copy});
    EXPECT_FALSE(song.patterns[size_t(a)].selected);
    EXPECT_EQ(song.patterns[size_t(a)].start, Bar(1));
    // The preference decides the kind of copy: a child sharing the source's music, or a parent
    // with its own. The events read the same either way.
    EXPECT_EQ(IsChild(song.patterns[size_t(copy)]), !asParents);
    EXPECT_EQ(rig.Of(copy), NoteEvent(5, 0x90, 60));
    // The copy was the one new pattern, so after Undo a single record may be in use.
    ExpectUndoRestores(song, before);
    EXPECT_EQ(CountUsedPatterns(song), 1);
  }
}

TEST(TrackArrow, RubberBandSelectsStartsWithinItsTicksAndRows) {
  test::EditRig rig;
  Song& song = *rig.song;
  // Only a start inside the band counts. The band covers rows 1 to 3 and ticks from just before
  // bar 2 up to bar 4, and its limits belong to it, so the pattern starting exactly at bar 4 on
  // row 3 is taken. The one from bar 1 crosses the band but starts before it, and the last lies a
  // row too low.
  int16_t inside = rig.Add(NoteEvent(0, 0x90, 60), Bar(2), Bar(3), 1);
  int16_t edge = rig.Add(NoteEvent(0, 0x90, 60), Bar(4), Bar(6), 3);
  int16_t early = rig.Add(NoteEvent(0, 0x90, 60), Bar(1), Bar(5), 2);  // starts before
  int16_t below = rig.Add(NoteEvent(0, 0x90, 60), Bar(2), Bar(3), 4);
  TrackGesture g;
  // Dragged up and to the left: the band runs between the two corners.
  g.Press(song, TrackTool::Arrow, At(Bar(4), 3), 4);
  ASSERT_EQ(g.Drag(), editing::TrackDrag::Band);
  EXPECT_TRUE(g.Release(song, {Bar(2) - 3, 1}, 4).selectionChanged);
  EXPECT_EQ(SelectedList(song), (std::vector<int16_t>{inside, edge}));
  EXPECT_FALSE(song.patterns[size_t(early)].selected);
  EXPECT_FALSE(song.patterns[size_t(below)].selected);
  EXPECT_FALSE(song.undo.UndoExists());
  // No band starts on a row without a track.
  song.tracks[20].inUse = 0;
  g.Press(song, TrackTool::Arrow, At(0, 20), 4);
  EXPECT_EQ(g.Drag(), editing::TrackDrag::None);
}

TEST(TrackPencil, DrawingMakesAnEmptyPatternAtLeastOneBarLong) {
  struct Case {
    int32_t from, to;
    int snap;
    int32_t start, end;
  };
  // Both ends are snapped, put in order and then stretched to a bar if needed. In the first row
  // both snap to bar 2, so the end becomes bar 3. In the second, bar 3 plus 500 snaps to bar 4 and
  // the drag to the left makes bar 1 the start. In the third, 350 ticks without snap grow to 768.
  const Case cases[] = {
      {Bar(2) + 10, Bar(2) + 300, 4, Bar(2), Bar(3)},   // under half a bar
      {Bar(3) + 500, Bar(1) + 100, 4, Bar(1), Bar(4)},  // dragged leftwards
      {Bar(2) + 50, Bar(2) + 400, 0, Bar(2) + 50, Bar(3) + 50},
      {Bar(1), Bar(3) + 200, 3, Bar(1), Bar(3) + 192},
  };
  for (const Case& c : cases) {
    test::EditRig rig;
    Song& song = *rig.song;
    std::vector<uint8_t> before = Image(song);
    int16_t recordTrack = song.selection.recordTrack;
    TrackGesture g;
    g.Press(song, TrackTool::Pencil, At(c.from, 4), c.snap);
    ASSERT_EQ(g.Drag(), editing::TrackDrag::Band);
    // The button comes up on row 9, yet the pattern belongs on row 4, where the press was.
    ASSERT_TRUE(g.Release(song, {c.to, 9}, c.snap).songChanged);
    std::vector<int16_t> on4 = test::PatternsOf(song, 4);
    ASSERT_EQ(on4.size(), 1u);
    const PatternRecord& p = song.patterns[size_t(on4[0])];
    EXPECT_EQ(p.start, c.start);
    EXPECT_EQ(p.end, c.end);
    EXPECT_TRUE(rig.Of(on4[0]).empty());
    EXPECT_EQ(SelectedList(song), on4);
    // Drawing a pattern selects it but must leave the record track as it was.
    EXPECT_EQ(song.selection.recordTrack, recordTrack);
    ExpectUndoRestores(song, before);
    EXPECT_EQ(CountUsedPatterns(song), 0);
  }
}

TEST(TrackEraser, ErasesTheSelectionOrOnlyThePatternUnderThePointer) {
  struct Case {
    std::vector<int> selected;  // indices into the three patterns
    int pressed;
    std::vector<int> left;
  };
  const Case cases[] = {
      {{}, 1, {0, 2}},      // nothing selected: it is selected and erased
      {{0, 2}, 0, {1}},     // one of the selection: all of it goes
      {{0, 2}, 1, {0, 2}},  // outside the selection: only it goes
  };
  for (const Case& c : cases) {
    test::EditRig rig;
    Song& song = *rig.song;
    int16_t p[3];
    for (int i = 0; i < 3; ++i)
      p[i] = rig.Add(NoteEvent(0, 0x90, 60 + i), Bar(1 + i), Bar(2 + i), 1);
    ClearPatternSelection(song);
    for (int i : c.selected) SelectPattern(song, p[i]);
    // With nothing selected the eraser selects the pattern before its
    // snapshot, so Undo gives it back selected.
    if (c.selected.empty()) SelectPattern(song, p[c.pressed]);
    // The image is taken with the pressed pattern selected and the selection is then cleared
    // again, so the eraser still meets the empty selection the case asks for.
    std::vector<uint8_t> before = Image(song);
    if (c.selected.empty()) ClearPatternSelection(song);
    TrackGesture g;
    // The eraser acts on the press itself, so no release follows.
    EXPECT_TRUE(g.Press(song, TrackTool::Eraser, At(0, 1, p[c.pressed]), 4).songChanged);
    std::vector<int16_t> left;
    for (int i : c.left) left.push_back(p[i]);
    EXPECT_EQ(test::PatternsOf(song, 1), left);
    ExpectUndoRestores(song, before);
    // Undo must bring the patterns back under their old indices and in their old order on the
    // track.
    EXPECT_EQ(test::PatternsOf(song, 1), (std::vector<int16_t>{p[0], p[1], p[2]}));
  }
}

TEST(TrackEraser, TheOpenPatternIsRefused) {
  test::EditRig rig;
  Song& song = *rig.song;
  int16_t a = rig.Add(NoteEvent(0, 0x90, 60), Bar(1), Bar(2), 1);
  ASSERT_TRUE(OpenPatternForEdit(song, a));
  test::MessageRecorder messages;
  TrackGesture g;
  // Each of these tools would change the pattern under the pointer, so each is refused while it is
  // open, with one message per press; hence the four equal entries below.
  for (TrackTool tool : {TrackTool::Eraser, TrackTool::Knife, TrackTool::Glue, TrackTool::Pencil}) {
    EXPECT_FALSE(g.Press(song, tool, At(0, 1, a), 4).songChanged);
    EXPECT_EQ(g.Drag(), editing::TrackDrag::None);
  }
  EXPECT_EQ(messages.Ids(), std::vector<int>(4, msg::kMayNotChangeDimensions));
  EXPECT_EQ(test::PatternsOf(song, 1), std::vector<int16_t>{a});
  EXPECT_FALSE(song.undo.UndoExists());
  ClosePatternEdit(song, a, false);
}

TEST(TrackMute, TogglesThePatternsMute) {
  test::EditRig rig;
  Song& song = *rig.song;
  int16_t a = rig.Add(NoteEvent(0, 0x90, 60), Bar(1), Bar(2), 1);
  TrackGesture g;
  // Mute is a toggle carried out on the press: the first sets 1, the second sets 0 again, and a
  // press on empty space changes nothing.
  EXPECT_TRUE(g.Press(song, TrackTool::Mute, At(0, 1, a), 4).songChanged);
  EXPECT_EQ(song.patterns[size_t(a)].mute, 1);
  g.Press(song, TrackTool::Mute, At(0, 1, a), 4);
  EXPECT_EQ(song.patterns[size_t(a)].mute, 0);
  EXPECT_FALSE(g.Press(song, TrackTool::Mute, At(0, 1, -1), 4).songChanged);
}

}  // namespace
}  // namespace tessera

namespace tessera {
namespace {

using editing::TrackGesture;
using editing::TrackTool;
using test::Cat;
using test::NoteEvent;

TEST(TrackKnife, CutsAtTheSnappedTickAndKeepsTheMusicInPlace) {
  test::EditRig rig;
  Song& song = *rig.song;
  // The notes lie at 10, 773, 1836 and 2304. A cut at bar 3, tick 1536, leaves the first two in
  // front and gives the others the times 300 and 768 in the new pattern, so they sound where they
  // did before.
  test::Bytes music = Cat({NoteEvent(10, 0x90, 60), NoteEvent(kBar + 5, 0x90, 61),
                           NoteEvent(2 * kBar + 300, 0x90, 62), NoteEvent(3 * kBar, 0x90, 63)});
  int16_t a = rig.Add(music, Bar(1), Bar(5), 2);
  std::vector<uint8_t> before = Image(song);
  TrackGesture g;
  // At the start (the tick snaps onto it) nothing happens.
  EXPECT_FALSE(g.Press(song, TrackTool::Knife, At(Bar(1) + 100, 2, a), 4).songChanged);
  EXPECT_FALSE(song.undo.UndoExists());
  rig.Select({a});
  // Taken again because the selection has changed since the first image, and the image includes
  // it.
  before = Image(song);
  ASSERT_TRUE(g.Press(song, TrackTool::Knife, At(Bar(3) + 200, 2, a), 4).songChanged);
  std::vector<int16_t> on2 = test::PatternsOf(song, 2);
  ASSERT_EQ(on2.size(), 2u);
  int16_t later = on2[1];
  EXPECT_EQ(song.patterns[size_t(a)].end, Bar(3));
  EXPECT_EQ(song.patterns[size_t(later)].start, Bar(3));
  EXPECT_EQ(song.patterns[size_t(later)].end, Bar(5));
  // The later part must own its music, as its times count from the cut and differ from those of
  // the first part.
  EXPECT_TRUE(IsParent(song.patterns[size_t(later)]));
  EXPECT_EQ(rig.Of(later), Cat({NoteEvent(300, 0x90, 62), NoteEvent(kBar, 0x90, 63)}));
  test::Bytes first = rig.Of(a);
  // Compares the two notes in front of the cut, 8 bytes each, and leaves anything stored behind
  // them out of the check.
  EXPECT_EQ(test::Bytes(first.begin(), first.begin() + 16),
            Cat({NoteEvent(10, 0x90, 60), NoteEvent(kBar + 5, 0x90, 61)}));
  EXPECT_EQ(SelectedList(song), std::vector<int16_t>{a});
  ExpectUndoRestores(song, before);
  EXPECT_EQ(CountUsedPatterns(song), 1);
}

TEST(TrackGlue, JoinsANeighbourIntoOneParentInTimeOrder) {
  struct Case {
    int32_t secondStart, secondEnd;
    test::Bytes joined;
  };
  // Times in the glued pattern count from the first pattern's start. A second pattern at bar 3
  // puts its note at 1536 + 20 = 1556; one starting at tick 5 puts it at 5 + 20 = 25, behind the
  // first note at 10.
  const Case cases[] = {
      {Bar(3), Bar(4), Cat({NoteEvent(10, 0x90, 60), NoteEvent(2 * kBar + 20, 0x90, 70)})},
      // Overlapping: the second's note lands before the first's.
      {Bar(1) + 5, Bar(3), Cat({NoteEvent(10, 0x90, 60), NoteEvent(25, 0x90, 70)})},
  };
  for (const Case& c : cases) {
    test::EditRig rig;
    Song& song = *rig.song;
    int16_t a = rig.Add(Cat({NoteEvent(10, 0x90, 60)}), Bar(1), Bar(2), 1);
    int16_t b = rig.Add(NoteEvent(20, 0x90, 70), c.secondStart, c.secondEnd, 1);
    // An unusual value, so that the check below can tell whether the glued pattern takes its
    // volume from the first of the two.
    song.patterns[size_t(a)].volume = 90;
    // Glue selects the two before its snapshot, so Undo gives them back selected.
    rig.Select({a, b});
    std::vector<uint8_t> selectedBoth = Image(song);
    rig.Select({a});
    TrackGesture g;
    // The last pattern of its track has no neighbour.
    EXPECT_FALSE(g.Press(song, TrackTool::Glue, At(0, 1, b), 4).songChanged);
    EXPECT_FALSE(song.undo.UndoExists());
    ASSERT_TRUE(g.Press(song, TrackTool::Glue, At(0, 1, a), 4).songChanged);
    std::vector<int16_t> on1 = test::PatternsOf(song, 1);
    ASSERT_EQ(on1.size(), 1u);
    const PatternRecord& glued = song.patterns[size_t(on1[0])];
    EXPECT_EQ(glued.start, Bar(1));
    // The end is the later of the two ends, as overlapping patterns do not simply add their
    // lengths.
    EXPECT_EQ(glued.end, std::max(Bar(2), c.secondEnd));
    EXPECT_EQ(glued.volume, 90);
    EXPECT_EQ(NameText(glued.name), "P" + std::to_string(a));
    EXPECT_EQ(rig.Of(on1[0]), c.joined);
    EXPECT_EQ(SelectedList(song), on1);
    ExpectUndoRestores(song, selectedBoth);
    EXPECT_EQ(CountUsedPatterns(song), 2);
    // Gluing replaced two patterns by one; Undo must restore both records under their own indices,
    // not just the same music.
    EXPECT_EQ(test::PatternsOf(song, 1), (std::vector<int16_t>{a, b}));
    EXPECT_EQ(rig.Of(b), NoteEvent(20, 0x90, 70));
  }
}

TEST(TrackPencil, EdgesResizeBySnapStepsAndBlankBars) {
  struct Case {
    bool startEdge;
    int snap;
    int32_t tick;
    int32_t start, end;
    int32_t firstNoteTime;  // of the note at tick 10 of the old start
  };
  // The edge goes to the snapped tick of the release, not by the distance moved. The pattern runs
  // from bar 2 to bar 4. Dragging its end back to bar 1 stops one step after the start, at bar 3,
  // and dragging its start to bar 1 adds a blank bar, so the first note goes from 10 to 778.
  const Case cases[] = {
      {false, 4, Bar(5) + 500, Bar(2), Bar(6), 10},
      {false, 0, Bar(3) + 50, Bar(2), Bar(3) + 48, 10},   // Off counts as " 16"
      {false, 4, Bar(1), Bar(2), Bar(3), 10},             // at least one step long
      {true, 4, Bar(1) + 10, Bar(1), Bar(4), kBar + 10},  // one blank bar in front
      {true, 3, Bar(2) + 200, Bar(2) + 192, Bar(4), -1},  // music not looked at
  };
  for (const Case& c : cases) {
    test::EditRig rig;
    Song& song = *rig.song;
    int16_t a =
        rig.Add(Cat({NoteEvent(10, 0x90, 60), NoteEvent(400, 0x90, 62)}), Bar(2), Bar(4), 1);
    TrackGesture g;
    editing::TrackPress press = At(Bar(3), 1, a);  // inside the pattern's box
    // The half of the box under the pointer decides which edge is grabbed; the press tick is the
    // same in every case.
    press.leftHalf = c.startEdge;
    g.Press(song, TrackTool::Pencil, press, c.snap);
    ASSERT_EQ(g.Drag(), editing::TrackDrag::PencilEdge);
    // Taken after the press, which may alter the selection, and before the release, which changes
    // the pattern.
    std::vector<uint8_t> before = Image(song);
    ASSERT_TRUE(g.Release(song, {c.tick, 3}, c.snap).songChanged) << c.tick;
    EXPECT_EQ(song.patterns[size_t(a)].start, c.start) << c.tick;
    EXPECT_EQ(song.patterns[size_t(a)].end, c.end) << c.tick;
    if (c.firstNoteTime >= 0) {
      test::Bytes events = rig.Of(a);
      // Makes sure a whole note is there before its time is read from the bytes.
      ASSERT_GE(events.size(), 8u);
      EXPECT_EQ(int32_t(EventTime(events.data())), c.firstNoteTime) << c.tick;
    }
    ExpectUndoRestores(song, before);
  }
}

TEST(TrackPencil, AClickWithoutMovingLeavesThePatternAlone) {
  for (bool startEdge : {true, false}) {
    test::EditRig rig;
    Song& song = *rig.song;
    int16_t a =
        rig.Add(Cat({NoteEvent(10, 0x90, 60), NoteEvent(400, 0x90, 62)}), Bar(2), Bar(6), 1);
    const test::Bytes events = rig.Of(a);
    TrackGesture g;
    // Inside the pattern, in the grabbed edge's half, a bar from its end.
    editing::TrackPress press = At(startEdge ? Bar(3) : Bar(5), 1, a);
    press.leftHalf = startEdge;
    g.Press(song, TrackTool::Pencil, press, 4);
    ASSERT_EQ(g.Drag(), editing::TrackDrag::PencilEdge);
    // An edge follows the release tick, so a click at bar 3 would pull the start there from bar 2,
    // and one at bar 5 would pull the end in from bar 6. A release at the press point must
    // therefore count as no drag at all.
    EXPECT_FALSE(g.Release(song, press.at, 4).songChanged) << startEdge;
    EXPECT_EQ(song.patterns[size_t(a)].start, Bar(2)) << startEdge;
    EXPECT_EQ(song.patterns[size_t(a)].end, Bar(6)) << startEdge;
    EXPECT_EQ(rig.Of(a), events) << startEdge;
  }
}

}  // namespace
}  // namespace tessera

namespace tessera {
namespace {

TEST(TrackGlue, WithoutAFreePatternRecordGlueAndKnifeChangeNothing) {
  test::EditRig rig;
  Song& song = *rig.song;
  int16_t a = rig.Add(test::NoteEvent(0, 0x90, 60), Bar(1), Bar(2), 1);
  rig.Add(test::NoteEvent(0, 0x90, 61), Bar(2), Bar(3), 1);
  // Every other record taken (as placeholders that own no memory).
  std::vector<int16_t> taken;
  for (int16_t p = 0; p < kPatternCount; ++p)
    if (song.patterns[size_t(p)].memHandle == -1) {
      // A handle of 0 makes the record count as taken without a block behind it. The indices are
      // kept, so the records of the two real patterns are left alone when these are freed at the
      // end.
      song.patterns[size_t(p)].memHandle = 0;
      taken.push_back(p);
    }
  test::MessageRecorder messages;
  // The pattern does have a neighbour to join, so the missing record is what stops the glue; -2 is
  // its result for that.
  EXPECT_EQ(editing::GluePattern(song, a), -2);
  EXPECT_FALSE(editing::SplitPattern(song, a, Bar(1) + 384));
  // One message in all for the two calls.
  EXPECT_EQ(messages.Ids(), std::vector<int>{msg::kNoMorePatterns});
  // Both commands have to find out that no record is free before they take a snapshot or touch the
  // pattern, whose end is still bar 2.
  EXPECT_FALSE(song.undo.UndoExists());
  EXPECT_EQ(song.patterns[size_t(a)].end, Bar(2));
  for (int16_t p : taken) song.patterns[size_t(p)].memHandle = -1;
}

}  // namespace
}  // namespace tessera

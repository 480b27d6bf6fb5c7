/*
 * Checks the drum tools on a pattern open for editing: changing a hit, adding one, dragging hits
 * between rows, and the brush step. DrumRig sets up the song, the kit and the open pattern, and
 * each edit is judged by the event bytes it leaves. The kit supplies key, channel, velocity and
 * length, and its key map leads from a note back to its drum. Most edits are then undone in one
 * step.
 */
#include "editing/drum_gestures.h"

#include <gtest/gtest.h>

#include "edit_rig.h"
#include "model/drum_kit.h"

namespace tessera {
namespace {

using editing::DrumTool;
using editing::EventSelection;
using test::Bytes;
using test::Cat;
using test::NoteEvent;

struct DrumRig {
  explicit DrumRig(const Bytes& events) {
    InitDrumKit(kit);
    BuildDrumKeyMap(kit);
    pattern = rig.Add(events, 0, 768, 0);
    rig.Select({pattern});
    // EXPECT is used because the ASSERT macros return from the function, which a constructor does
    // not allow.
    EXPECT_TRUE(OpenPatternForEdit(song(), pattern));
    before = Now();
  }
  Song& song() { return *rig.song; }
  Bytes Now() const { return rig.Of(pattern); }
  // Undoes one step and expects the bytes from the time of opening, so it suits tests that made
  // exactly one edit.
  void ExpectUndoRestores() {
    ASSERT_EQ(song().undo.Undo(song(), UndoKind::Event), UndoResult::Restored);
    EXPECT_EQ(Now(), before);
  }
  test::EditRig rig;
  DrumKit kit;
  int16_t pattern = -1;
  Bytes before;
  EventSelection selection;
};

TEST(DrumGestures, ToolsOnAHitGiveTheirVelocities) {
  struct Case {
    DrumTool tool;
    int drumVelocity, hit, expected;
  };
  // DrumPlus and DrumMinus move the hit's own velocity by 10 within 1 to 127: 120 gives 127 and 12
  // gives 2. Drum1 sets the drum's velocity and Drum2 that velocity less 10, whatever the hit had
  // before.
  const Case cases[] = {
      {DrumTool::DrumPlus, 100, 120, 127}, {DrumTool::DrumPlus, 100, 116, 126},
      {DrumTool::DrumMinus, 100, 8, 1},    {DrumTool::DrumMinus, 100, 12, 2},
      {DrumTool::Drum1, 90, 50, 90},       {DrumTool::Drum2, 90, 50, 80},
      {DrumTool::Drum2, 5, 50, 1},  // 5 - 10 would be a note-off
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    DrumRig r(NoteEvent(0, 0x99, 36, uint8_t(c.hit)));
    r.kit.drums[12].velocity = int16_t(c.drumVelocity);
    ASSERT_TRUE(editing::DrumToolOnHit(r.song(), r.kit, 12, 0, c.tool, r.selection));
    EXPECT_EQ(r.Now()[5], c.expected);
    r.ExpectUndoRestores();
  }
}

TEST(DrumGestures, ANewHitTakesTheDrumsSettingsAtTheSnappedTime) {
  DrumRig r({});
  r.kit.drums[2].velocity = 100;
  r.kit.drums[2].length = 30;
  auto hit = editing::DrumAddHit(r.song(), r.kit, 2, 100, DrumTool::Drum2, r.selection);
  ASSERT_TRUE(hit);
  // Tick 100 snaps to 96, drum 2 has key 24 + 2 = 26, and Drum2 takes 100 - 10 = 90. Channel 10 in
  // the kit is the 9 in status 0x99.
  EXPECT_EQ(r.Now(), NoteEvent(96, 0x99, 26, 90, 30));
  // DrumPlus needs a hit to change, so it adds nothing and leaves no undo step; the Undo below
  // still takes back the first hit.
  EXPECT_FALSE(editing::DrumAddHit(r.song(), r.kit, 2, 100, DrumTool::DrumPlus, r.selection));
  r.ExpectUndoRestores();
}

TEST(DrumGestures, Drum2OnAQuietDrumStillAddsANoteOn) {
  // The drum's velocity less 10 would be 0 or below for velocities 1..10.
  const int cases[][2] = {{1, 1}, {10, 1}, {11, 1}, {12, 2}, {127, 117}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c[0]);
    DrumRig r({});
    r.kit.drums[2].velocity = int16_t(c[0]);
    ASSERT_TRUE(editing::DrumAddHit(r.song(), r.kit, 2, 0, DrumTool::Drum2, r.selection));
    EXPECT_EQ(r.Now()[5], c[1]);
  }
}

TEST(DrumGestures, KitValuesFromAFileAreRangeChecked) {
  DrumRig r({});
  r.kit.gridChoice = 99;
  r.kit.drums[3].key = 300;
  r.kit.drums[3].velocity = 0;
  r.kit.drums[3].channel = 40;
  r.kit.drums[3].length = -5;
  EXPECT_EQ(editing::DrumGridChoice(r.kit), kDefaultGridChoice);
  auto hit = editing::DrumAddHit(r.song(), r.kit, 3, 0, DrumTool::Drum1, r.selection);
  ASSERT_TRUE(hit);
  // Each setting is held at its nearest limit: key 300 gives 127, velocity 0 gives 1, channel 40
  // gives 16 (status 0x9F) and length -5 gives 1.
  EXPECT_EQ(r.Now(), NoteEvent(0, 0x9F, 127, 1, 1));
  EXPECT_FALSE(editing::DrumAddHit(r.song(), r.kit, 200, 0, DrumTool::Drum1, r.selection));
  EXPECT_FALSE(editing::DrumAddHit(r.song(), r.kit, -1, 0, DrumTool::Drum1, r.selection));
}

TEST(DrumGestures, AHitDraggedTwoRowsDownTakesThatDrumsKey) {
  // Rows count down the list: drum 5 (key 29) two rows on is drum 7 (key 31).
  DrumRig r(Cat({NoteEvent(0, 0x99, 29, 100), NoteEvent(48, 0x99, 5, 100)}));
  r.kit.drums[7].key = 44;
  // The drag finds a note's drum through the key map, so the changed key has to be entered there
  // first.
  BuildDrumKeyMap(r.kit);
  r.selection = {0, 8};  // the second note has no drum: it stays as it is
  ASSERT_TRUE(editing::DragDrumHits(r.song(), r.kit, r.selection, 0, 2));
  // The note takes the key that drum 7 has now, 44, and not its old key plus two.
  EXPECT_EQ(r.Now(), Cat({NoteEvent(0, 0x99, 44, 100), NoteEvent(48, 0x99, 5, 100)}));
  r.ExpectUndoRestores();
}

TEST(DrumGestures, ADragNeverLandsBeyondTheLastDrumInUse) {
  DrumRig r(NoteEvent(0, 0x99, 24 + 70, 100));  // drum 70 of 0..71
  r.selection = {0};
  // Five rows below drum 70 would be 75, so the hit stops at 71, key 95.
  ASSERT_TRUE(editing::DragDrumHits(r.song(), r.kit, r.selection, 0, 5));
  EXPECT_EQ(r.Now(), NoteEvent(0, 0x99, 24 + 71, 100));
  r.ExpectUndoRestores();
}

TEST(DrumGestures, HitBrushStepsCountTensBelowTheDrumsVelocity) {
  struct Case {
    int drum, hit, step;
  };
  // The difference is divided by ten and rounded up: 10 below is step 1, 11 below is step 2.
  // Louder hits give 0, and the step ends at 7, so 99 below gives the same as 70.
  const Case cases[] = {{100, 100, 0}, {100, 127, 0}, {100, 95, 1}, {100, 90, 1},
                        {100, 89, 2},  {100, 80, 2},  {100, 30, 7}, {100, 1, 7}};
  for (const Case& c : cases) EXPECT_EQ(editing::HitBrushStep(c.drum, c.hit), c.step) << c.hit;
}

}  // namespace
}  // namespace tessera

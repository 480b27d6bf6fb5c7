/*
 * Checks the operations that rewrite a note's key, velocity or length, and the helpers that limit
 * their fields and turn a length choice into ticks. Most tests put a few events into one pattern,
 * run an edit and compare the bytes, with other event types added to show that they stay as they
 * were. Without an event selection the pitch range picks the notes; with one, the offsets do.
 * Results are held at the limits of their field, except for a legato length that does not fit,
 * which makes the operation refuse.
 */
#include <gtest/gtest.h>

#include "edit_rig.h"

namespace tessera {
namespace {

using editing::EventSelection;
using editing::LengthChange;
using editing::LengthsEdit;
using editing::TransposeEdit;
using editing::VelocityEdit;
using test::Bytes;
using test::Cat;
using test::Event;
using test::NoteEvent;

TEST(Transpose, LimitsKeysAndMovesKeyPressureWithTheNotes) {
  struct Case {
    int semitones;
    uint8_t key;
    uint8_t expected;
  };
  // 1 + 127 is 128 and stops at 127; 5 - 127 is negative and stops at 0.
  const Case cases[] = {{127, 1, 127}, {-127, 5, 0}, {12, 60, 72}, {-12, 60, 48}};
  for (const Case& c : cases) {
    test::EditRig rig;
    // Key pressure names its key in the first data byte and must follow the note, or it would act
    // on another key. The controller carries the same number in that byte but is no key, so it
    // stays.
    int16_t p = rig.Add(Cat(
        {NoteEvent(0, 0x90, c.key), Event(10, 0xA0, {c.key, 50}), Event(20, 0xB0, {c.key, 9})}));
    rig.Run(p, TransposeEdit{c.semitones, {}});
    EXPECT_EQ(rig.Of(p), Cat({NoteEvent(0, 0x90, c.expected), Event(10, 0xA0, {c.expected, 50}),
                              Event(20, 0xB0, {c.key, 9})}))
        << c.semitones << " on " << int(c.key);
  }
}

TEST(Transpose, TheRangeDecidesWithoutASelection) {
  struct Case {
    int from, to;
    Bytes expected;
  };
  // The last range runs from 80 down to 20 and matches nothing. If its ends were swapped, keys 48
  // and 70 would both fall inside and change.
  const Case cases[] = {
      {0, 127, Cat({NoteEvent(0, 0x90, 49), NoteEvent(8, 0x90, 71)})},
      {70, 127, Cat({NoteEvent(0, 0x90, 48), NoteEvent(8, 0x90, 71)})},
      {80, 20, Cat({NoteEvent(0, 0x90, 48), NoteEvent(8, 0x90, 70)})},  // From above To
  };
  for (const Case& c : cases) {
    test::EditRig rig;
    int16_t p = rig.Add(Cat({NoteEvent(0, 0x90, 48), NoteEvent(8, 0x90, 70)}));
    rig.Run(p, TransposeEdit{1, {c.from, c.to}});
    EXPECT_EQ(rig.Of(p), c.expected) << c.from << ".." << c.to;
  }
}

TEST(Transpose, ASelectedChildAndItsParentChangeTheEventsOnce) {
  test::EditRig rig;
  int16_t parent = rig.Add(NoteEvent(0, 0x90, 60));
  int16_t c1 = test::AddChild(*rig.song, 1, parent, 0);
  int16_t c2 = test::AddChild(*rig.song, 2, parent, 768);
  test::AddChild(*rig.song, 3, parent, 0);
  // Three selected patterns lead to one event block. Transposing once per selected pattern would
  // give 63 instead of 61.
  rig.Select({c1, parent, c2});
  editing::EditOperation(*rig.song, TransposeEdit{1, {}});
  EXPECT_EQ(rig.Of(parent), NoteEvent(0, 0x90, 61));
  EXPECT_EQ(rig.Of(c1), NoteEvent(0, 0x90, 61));
}

// The selection names events by their offsets: a view that skips entries
// (a drum editor without the plain notes, a filtered list) selects the
// events it means and no neighbour of theirs.
TEST(Transpose, SelectedEventsChangeWhateverTheRange) {
  test::EditRig rig;
  int16_t p = rig.Add(Cat({NoteEvent(0, 0x90, 10), Event(8, 0xB0, {1, 5}), NoteEvent(14, 0x90, 11),
                           NoteEvent(22, 0x90, 12)}));
  // These offsets name the keys 10 and 12. Both lie outside the range 60 to 70 given below and
  // still move up by 2, while key 11 between them stays.
  EventSelection selection{0, 22};
  rig.RunOpen(p, TransposeEdit{2, {60, 70}}, selection);
  EXPECT_EQ(rig.Of(p), Cat({NoteEvent(0, 0x90, 12), Event(8, 0xB0, {1, 5}), NoteEvent(14, 0x90, 11),
                            NoteEvent(22, 0x90, 14)}));
  EXPECT_TRUE(rig.song->undo.UndoExists(UndoKind::Event));
}

TEST(Velocity, LimitsAndModes) {
  struct Case {
    VelocityEdit edit;
    uint8_t before, after;
  };
  // The fields are amount, fixed, minimum, maximum and pitch range. Adding 10 to 120 gives 130,
  // held at 127; taking 50 from 20 is held at 1. In the last case key 60 lies outside the range 0
  // to 50, so its velocity stays 90.
  const Case cases[] = {
      {{0, true, 1, 127, {}}, 90, 1},  // Fixed 0 with minimum 1
      {{10, false, 1, 127, {}}, 120, 127},   {{-50, false, 1, 127, {}}, 20, 1},
      {{0, false, 30, 40, {}}, 90, 40},  // 0 still applies the limits
      {{5, false, 1, 127, {0, 50}}, 90, 90},
  };
  for (const Case& c : cases) {
    test::EditRig rig;
    // The pressure value 33 is no velocity and must come through unchanged.
    int16_t p = rig.Add(Cat({NoteEvent(0, 0x90, 60, c.before), Event(4, 0xA0, {60, 33})}));
    rig.Run(p, c.edit);
    EXPECT_EQ(rig.Of(p), Cat({NoteEvent(0, 0x90, 60, c.after), Event(4, 0xA0, {60, 33})}))
        << int(c.before) << " -> " << int(c.after);
  }
}

TEST(Velocity, FieldsAreCorrectedLikeTheDialog) {
  // The amount is cut from 200 to 127. The minimum 80 lies above the maximum 50, and it is the
  // minimum that gives way, so both end at 50.
  VelocityEdit edit{200, false, 80, 50, {}};
  editing::LimitVelocityFields(edit);
  EXPECT_EQ(edit.amount, 127);
  EXPECT_EQ(edit.minimum, 50);
  EXPECT_EQ(edit.maximum, 50);
  // The minimum rises to 1 rather than 0, since a note-on with velocity 0 means note-off in MIDI.
  VelocityEdit low{0, false, -4, 300, {}};
  editing::LimitVelocityFields(low);
  EXPECT_EQ(low.minimum, 1);
  EXPECT_EQ(low.maximum, 127);
}

TEST(Lengths, ByAmountIsWideAndLimited) {
  struct Case {
    int amount;
    uint16_t before, after;
  };
  // A longer length past 32,767 once wrapped and came out as 1.
  const Case cases[] = {{-500, 100, 1}, {40000, 1000, 41000}, {65000, 1000, 65535}, {5, 10, 15}};
  for (const Case& c : cases) {
    test::EditRig rig;
    int16_t p = rig.Add(NoteEvent(0, 0x90, 60, 100, c.before));
    rig.Run(p, LengthsEdit{LengthChange::ByAmount, c.amount, 0, {}});
    EXPECT_EQ(rig.Of(p), NoteEvent(0, 0x90, 60, 100, c.after)) << c.amount << " on " << c.before;
  }
}

TEST(Lengths, FixedLengthUsesTheTableAtTheTimebase) {
  struct Case {
    int timebase, choice;
    uint16_t length;
  };
  // Lengths scale with the timebase: choice 14 is 192 ticks at 192 and 96 at 96. The off choice
  // gives 1 tick whatever the timebase.
  const Case cases[] = {{192, editing::kNoteLengthSixteenth, 48},
                        {96, 14, 96},
                        {48, editing::kNoteLengthOff, 1},
                        {120, editing::kNoteLengthOff, 1}};
  for (const Case& c : cases) {
    test::EditRig rig;
    rig.song->settings.timebase = int16_t(c.timebase);
    int16_t p = rig.Add(NoteEvent(0, 0x90, 60, 100, 500));
    rig.Run(p, LengthsEdit{LengthChange::FixedLength, 0, c.choice, {}});
    EXPECT_EQ(rig.Of(p), NoteEvent(0, 0x90, 60, 100, c.length)) << c.timebase << "/" << c.choice;
  }
}

TEST(Lengths, NoteLengthTableIsExactAndNeverZero) {
  EXPECT_EQ(editing::NoteLengthTicks(10, 192), 64);  // " 8T"
  EXPECT_EQ(editing::NoteLengthTicks(2, 192), 12);
  EXPECT_EQ(editing::NoteLengthTicks(3, 192), 18);
  EXPECT_EQ(editing::NoteLengthTicks(6, 192), 36);
  // Choice 21 is 1152 ticks at 192, so 4320 at 720. Multiplying before dividing keeps the result
  // exact.
  EXPECT_EQ(editing::NoteLengthTicks(21, 720), 1152 * 720 / 192);
  // Small timebases are where scaling down could reach 0, so each choice is tried at each of
  // these.
  for (int tb : {48, 72, 96, 120, 144, 168, 192, 224, 240, 384, 480, 720})
    for (int choice = 0; choice < editing::kNoteLengthCount; ++choice)
      EXPECT_GE(editing::NoteLengthTicks(choice, tb), 1) << tb << "/" << choice;
}

TEST(Lengths, LegatoAndOverlaps) {
  struct Case {
    LengthChange type;
    Bytes before, after;
  };
  // In the first case the note at 2 does not cut off the one at 0: both run on to 192, giving
  // lengths 192 and 190. The controller at 100 ends nothing, and the last note has no successor
  // and keeps its 10. Legato only lengthens and overlap removal only shortens, as the later cases
  // show.
  const Case cases[] = {
      {LengthChange::MakeLegato,
       Cat({NoteEvent(0, 0x90, 60, 100, 10), NoteEvent(2, 0x91, 64, 100, 10),
            Event(100, 0xB0, {1, 1}), NoteEvent(192, 0x90, 67, 100, 10)}),
       Cat({NoteEvent(0, 0x90, 60, 100, 192), NoteEvent(2, 0x91, 64, 100, 190),
            Event(100, 0xB0, {1, 1}), NoteEvent(192, 0x90, 67, 100, 10)})},
      {LengthChange::MakeLegato,  // longer notes are not shortened
       Cat({NoteEvent(0, 0x90, 60, 100, 400), NoteEvent(192, 0x90, 67, 100, 10)}),
       Cat({NoteEvent(0, 0x90, 60, 100, 400), NoteEvent(192, 0x90, 67, 100, 10)})},
      {LengthChange::RemoveOverlaps,
       Cat({NoteEvent(0, 0x90, 60, 100, 400), NoteEvent(192, 0x90, 67, 100, 10)}),
       Cat({NoteEvent(0, 0x90, 60, 100, 192), NoteEvent(192, 0x90, 67, 100, 10)})},
      {LengthChange::RemoveOverlaps,
       Cat({NoteEvent(0, 0x90, 60, 100, 100), NoteEvent(192, 0x90, 67, 100, 10)}),
       Cat({NoteEvent(0, 0x90, 60, 100, 100), NoteEvent(192, 0x90, 67, 100, 10)})},
  };
  for (const Case& c : cases) {
    test::EditRig rig;
    int16_t p = rig.Add(c.before);
    rig.Run(p, LengthsEdit{c.type, 0, 0, {}});
    EXPECT_EQ(rig.Of(p), c.after);
  }
}

TEST(Lengths, LegatoPastTheLengthFieldIsRefusedBeforeAnyChange) {
  test::EditRig rig;
  int16_t ok =
      rig.Add(Cat({NoteEvent(0, 0x90, 60, 100, 10), NoteEvent(100, 0x90, 62, 100, 10)}), 0, 768, 0);
  // Reaching the next note would take a length of 70000, more than the 65535 the field can hold.
  Bytes far = Cat({NoteEvent(0, 0x90, 60, 100, 10), NoteEvent(70000, 0x90, 62, 100, 10)});
  int16_t wide = rig.Add(far, 768, 80000, 1);
  Bytes okBefore = rig.Of(ok);
  test::MessageRecorder messages;
  // The first pattern could be made legato by itself, with its note growing from 10 to 100. It
  // must stay as it was, so all selected patterns have to be checked before one is written.
  rig.Select({ok, wide});
  int count = rig.song->selection.modifiedCount;
  auto outcome = editing::EditOperation(*rig.song, LengthsEdit{LengthChange::MakeLegato, 0, 0, {}});
  EXPECT_EQ(outcome.status, editing::EditStatus::Refused);
  EXPECT_EQ(messages.Ids(), std::vector<int>{msg::kNoteTooLong});
  EXPECT_EQ(messages.reports[0].caption, "P" + std::to_string(wide));
  EXPECT_EQ(rig.Of(ok), okBefore);
  EXPECT_EQ(rig.Of(wide), far);
  EXPECT_FALSE(rig.song->undo.UndoExists());
  // A refused operation must not mark the song as modified either.
  EXPECT_EQ(rig.song->selection.modifiedCount, count);
}

}  // namespace
}  // namespace tessera

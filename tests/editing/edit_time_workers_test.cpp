/*
 * Checks the operations that change event times: quantize, move, timing and reverse. Event times
 * are stored relative to the pattern's start, while the quantize grid belongs to the bars of the
 * song, so several tests place patterns or bars where the two differ. A moved event can pass its
 * neighbours, so results are compared in their new order and selections are expected to follow
 * their events. The refusal tests also pin down how far a refusal reaches: move leaves out the
 * offending pattern only, while timing leaves all selected patterns alone.
 */
#include <gtest/gtest.h>

#include "edit_rig.h"
#include "model/conductor.h"
#include "model/musical_time.h"

namespace tessera {
namespace {

using editing::EditStatus;
using editing::EventSelection;
using editing::MoveEdit;
using editing::QuantizeEdit;
using editing::ReverseEdit;
using editing::TimingEdit;
using test::Bytes;
using test::Cat;
using test::Event;
using test::NoteEvent;

TEST(Quantize, PullsNoteStartsTowardsTheGridOfEachBar) {
  struct Case {
    int percentage;
    uint32_t position, expected;  // in the second bar, which starts at 768
  };
  // The grid is 48 ticks. 23 is nearer to 0, and the halfway point 24 goes up to 48. At 50
  // percent, 23 moves back by half of 23, cut to 11, and lands on 12, while 30 moves up by half of
  // 18 to 39. 760 goes to 768, the line of the next bar.
  const Case cases[] = {{100, 23, 0}, {100, 24, 48}, {100, 25, 48}, {50, 23, 12},
                        {50, 30, 39}, {100, 48, 48}, {0, 23, 23},   {100, 760, 768}};
  for (const Case& c : cases) {
    test::EditRig rig;
    // The controller at the same time is not quantized, so it shows where the note lands in the
    // order.
    int16_t p =
        rig.Add(Cat({Event(768 + c.position, 0xB0, {1, 1}), NoteEvent(768 + c.position, 0x90, 60)}),
                0, 3072);
    rig.Run(p, QuantizeEdit{editing::kNoteLengthSixteenth, c.percentage, {}, false});
    Bytes expected =
        c.expected == c.position
            ? Cat({Event(768 + c.position, 0xB0, {1, 1}), NoteEvent(768 + c.position, 0x90, 60)})
            : Cat({Event(768 + c.position, 0xB0, {1, 1}), NoteEvent(768 + c.expected, 0x90, 60)});
    // A note pulled back now comes before the controller, so the expected bytes swap the two.
    if (c.expected < c.position)
      expected =
          Cat({NoteEvent(768 + c.expected, 0x90, 60), Event(768 + c.position, 0xB0, {1, 1})});
    EXPECT_EQ(rig.Of(p), expected) << c.percentage << "% at " << c.position;
  }
}

TEST(Quantize, ANoteThatCannotMoveLaterStaysOrWrapsUnderCyclePlay) {
  for (bool wrap : {false, true}) {
    test::EditRig rig;
    // The nearest line for 758 is 768, which is the pattern's end and no place for a note to
    // start. It then stays at 758, or with wrap on goes to 0, behind the note already there.
    int16_t p = rig.Add(Cat({NoteEvent(0, 0x90, 50), NoteEvent(758, 0x90, 60)}), 0, 768);
    rig.Run(p, QuantizeEdit{editing::kNoteLengthSixteenth, 100, {}, wrap});
    EXPECT_EQ(rig.Of(p), wrap ? Cat({NoteEvent(0, 0x90, 50), NoteEvent(0, 0x90, 60)})
                              : Cat({NoteEvent(0, 0x90, 50), NoteEvent(758, 0x90, 60)}));
  }
}

// A pattern starting 10 ticks into its bar: a note at its time 5 would be
// pulled 15 ticks back and wrap in the 3-byte field; it stops at the start.
TEST(Quantize, NeverBeforeThePatternStart) {
  test::EditRig rig;
  int16_t p = rig.Add(NoteEvent(5, 0x90, 60), 10, 778);
  rig.Run(p, QuantizeEdit{editing::kNoteLengthSixteenth, 100, {}, false});
  EXPECT_EQ(rig.Of(p), NoteEvent(0, 0x90, 60));
}

TEST(Quantize, GridLinesRestartAtAnUnevenBarLine) {
  test::EditRig rig;
  Song& song = *rig.song;
  int index = -1;
  for (int i = 0; i < kTimeSigCount; ++i)
    if (TimeSigTable(i).numerator == 5 && TimeSigTable(i).denominator == 8) index = i;
  ASSERT_GE(index, 0);
  // The signature has to be in both the conductor and the settings before the bar lengths are
  // rebuilt from them.
  song.conductor.timeSig.values[0] = int16_t(index);
  song.settings.timeSig = int16_t(index);
  RebuildBarLengths(song);
  // Five eighths of 96 ticks make a bar of 480. This confirms the set-up before the grid is tested
  // on it.
  ASSERT_EQ(BarStartOf(song, 500).tick, 480);
  // 470 goes back to 384 even though the bar line at 480 is closer, as that line belongs to the
  // next bar. The note at 580 is 100 ticks into its bar, past the halfway point 96, and goes to
  // 480 + 192. A grid counted from the song's start would have put it at 576.
  int16_t p = rig.Add(Cat({NoteEvent(470, 0x90, 60), NoteEvent(480 + 100, 0x90, 62)}), 0, 1920);
  rig.Run(p, QuantizeEdit{14, 100, {}, false});  // " 4": 192 ticks
  EXPECT_EQ(rig.Of(p), Cat({NoteEvent(384, 0x90, 60), NoteEvent(480 + 192, 0x90, 62)}));
}

TEST(Quantize, TheSelectionStaysOnItsEventsThroughTheResort) {
  test::EditRig rig;
  int16_t p =
      rig.Add(Cat({NoteEvent(20, 0x90, 60), NoteEvent(30, 0x90, 62), NoteEvent(40, 0x90, 64)}));
  EventSelection selection{16};  // the note at 40
  rig.RunOpen(p, QuantizeEdit{editing::kNoteLengthSixteenth, 100, {}, false}, selection);
  EXPECT_EQ(rig.Of(p),
            Cat({NoteEvent(20, 0x90, 60), NoteEvent(30, 0x90, 62), NoteEvent(48, 0x90, 64)}));
  EXPECT_EQ(selection, EventSelection{16});
  EventSelection first{0};
  // The pattern is still open from the first run, so the operation is called directly instead of
  // opening it again.
  editing::EditOperation(*rig.song, QuantizeEdit{editing::kNoteLengthSixteenth, 100, {}, false},
                         &first);
  EXPECT_EQ(rig.Of(p),
            Cat({NoteEvent(0, 0x90, 60), NoteEvent(30, 0x90, 62), NoteEvent(48, 0x90, 64)}));
}

TEST(Move, RefusesPatternByPatternWithTheNameAsCaption) {
  test::EditRig rig;
  Bytes early = Cat({NoteEvent(5, 0x90, 60), NoteEvent(100, 0x90, 62)});
  Bytes late = Cat({NoteEvent(50, 0x90, 60), NoteEvent(763, 0x90, 62)});
  Bytes fine = NoteEvent(50, 0x90, 60);
  int16_t a = rig.Add(early, 0, 768, 0);
  int16_t b = rig.Add(late, 0, 768, 1);
  int16_t c = rig.Add(fine, 0, 768, 2);
  test::MessageRecorder messages;
  // The first pattern would have an event at 5 - 10, before its start, and stays unchanged. The
  // other one still moves from 50 to 40, although the outcome as a whole is Refused.
  rig.Select({a, c});
  EXPECT_EQ(editing::EditOperation(*rig.song, MoveEdit{-10}).status, EditStatus::Refused);
  EXPECT_EQ(rig.Of(a), early);
  EXPECT_EQ(rig.Of(c), NoteEvent(40, 0x90, 60));
  // 763 + 10 is 773, past the end at 768. The note at 50 would fit but stays as well, since a
  // pattern moves as a whole or not at all.
  rig.Select({b});
  EXPECT_EQ(editing::EditOperation(*rig.song, MoveEdit{10}).status, EditStatus::Refused);
  EXPECT_EQ(rig.Of(b), late);
  ASSERT_EQ(messages.Ids(), (std::vector<int>{msg::kEventsOutOfPattern, msg::kEventsOutOfPattern}));
  EXPECT_EQ(messages.reports[0].caption, "P" + std::to_string(a));
  EXPECT_EQ(messages.reports[1].caption, "P" + std::to_string(b));
  EXPECT_EQ(messages.reports[0].icon, MessageIcon::Error);
}

TEST(Move, ZeroDoesNothingAndTakesNoUndo) {
  test::EditRig rig;
  int16_t p = rig.Add(NoteEvent(50, 0x90, 60));
  EventSelection none;
  EXPECT_EQ(rig.RunOpen(p, MoveEdit{0}, none).status, EditStatus::NoChange);
  EXPECT_FALSE(rig.song->undo.UndoExists());
}

TEST(Move, ASelectionMovesPastOtherEventsAndIsResorted) {
  test::EditRig rig;
  int16_t p = rig.Add(Cat({NoteEvent(10, 0x90, 60), NoteEvent(20, 0x90, 62)}));
  EventSelection selection{0};
  rig.RunOpen(p, MoveEdit{30}, selection);
  EXPECT_EQ(rig.Of(p), Cat({NoteEvent(20, 0x90, 62), NoteEvent(40, 0x90, 60)}));
  // The moved note now follows the 8-byte note it passed, so its offset changes from 0 to 8.
  EXPECT_EQ(selection, EventSelection{8});
}

TEST(Timing, AnchorsAtTheFirstSelectedEvent) {
  test::EditRig rig;
  int16_t p = rig.Add(Cat({NoteEvent(100, 0x90, 50, 100, 20), NoteEvent(400, 0x90, 60, 100, 10),
                           NoteEvent(600, 0x90, 62, 100, 3)}));
  // The first selected event, at 400, is the fixed point. The note 200 ticks after it ends up 100
  // after it, at 500. Lengths are halved too, with 3 cut down to 1, and the unselected note at 100
  // keeps both time and length.
  EventSelection selection{8, 16};
  rig.RunOpen(p, TimingEdit{50}, selection);
  EXPECT_EQ(rig.Of(p), Cat({NoteEvent(100, 0x90, 50, 100, 20), NoteEvent(400, 0x90, 60, 100, 5),
                            NoteEvent(500, 0x90, 62, 100, 1)}));
}

TEST(Timing, RefusesEverywhereWhenOneEventWouldLeaveItsPattern) {
  struct Case {
    uint32_t last;
    bool refused;
  };
  // At 200 percent 385 becomes 770 and leaves the 768-tick pattern, while 384 becomes exactly 768,
  // which is still accepted for this controller.
  for (const Case& c : {Case{385, true}, Case{384, false}}) {
    test::EditRig rig;
    Bytes other = NoteEvent(10, 0x90, 60);
    Bytes events = Cat({NoteEvent(0, 0x90, 60), Event(c.last, 0xB0, {7, 1})});
    int16_t a = rig.Add(other, 0, 768, 0);
    int16_t b = rig.Add(events, 0, 768, 1);
    test::MessageRecorder messages;
    rig.Select({a, b});
    auto outcome = editing::EditOperation(*rig.song, TimingEdit{200});
    EXPECT_EQ(outcome.status == EditStatus::Refused, c.refused);
    if (c.refused) {
      EXPECT_EQ(messages.Ids(), std::vector<int>{msg::kEventsOutOfPattern});
      // The first pattern would have fitted, but one misfit elsewhere stops the whole operation
      // before a change or an undo step.
      EXPECT_EQ(rig.Of(a), other);
      EXPECT_EQ(rig.Of(b), events);
      EXPECT_FALSE(rig.song->undo.UndoExists());
    } else {
      EXPECT_EQ(rig.Of(b), Cat({NoteEvent(0, 0x90, 60, 0x64, 0x60), Event(768, 0xB0, {7, 1})}));
    }
  }
}

TEST(Timing, RefusesTimesPastTheFieldAndLengthsPastTheirs) {
  struct Case {
    Bytes events;
    int32_t end;
    int message;
  };
  // Without a selection times scale from the pattern's start, so even a lone event moves. 0x900000
  // doubled is 0x1200000, more than 3 bytes can hold, and the far end of that pattern keeps the
  // end check from refusing first. In the second case 40000 doubled is 80000, past the 16-bit
  // length.
  const Case cases[] = {
      {NoteEvent(0x900000, 0x90, 60), 0x3000000, msg::kEventTimeTooLate},
      {NoteEvent(0, 0x90, 60, 100, 40000), 768, msg::kNoteTooLong},
  };
  for (const Case& c : cases) {
    test::EditRig rig;
    int16_t p = rig.Add(c.events, 0, c.end);
    test::MessageRecorder messages;
    EXPECT_EQ(rig.Run(p, TimingEdit{200}).status, EditStatus::Refused);
    EXPECT_EQ(messages.Ids(), std::vector<int>{c.message});
    EXPECT_EQ(rig.Of(p), c.events);
  }
}

TEST(Timing, PercentagesAreCorrectedLikeTheDialog) {
  // Timing stops at 1 because 0 percent would collapse the times onto one point. Quantize accepts
  // 0, which moves nothing.
  EXPECT_EQ(editing::LimitTimingPercentage(0), 1);
  EXPECT_EQ(editing::LimitTimingPercentage(-5), 1);
  EXPECT_EQ(editing::LimitTimingPercentage(250), 200);
  EXPECT_EQ(editing::LimitQuantizePercentage(-1), 0);
  EXPECT_EQ(editing::LimitQuantizePercentage(150), 100);
  EXPECT_EQ(editing::LimitTransposeAmount(300), 127);
  EXPECT_EQ(editing::LimitThinOutCount(-3), 1);
}

TEST(Reverse, MirrorsNoteTimesAndLeavesTheRest) {
  struct Case {
    Bytes before, after;
  };
  // With notes from 0 to 300 a note's new time is 300 minus its old one, so 100 becomes 200 and
  // the outer two trade places. The controller at 50 keeps its time, and a pattern without notes
  // stays as it is.
  const Case cases[] = {
      {Cat({NoteEvent(0, 0x90, 60), Event(50, 0xB0, {1, 2}), NoteEvent(100, 0x90, 62),
            NoteEvent(300, 0x90, 64)}),
       Cat({NoteEvent(0, 0x90, 64), Event(50, 0xB0, {1, 2}), NoteEvent(200, 0x90, 62),
            NoteEvent(300, 0x90, 60)})},
      {Cat({NoteEvent(0, 0x90, 60), NoteEvent(3, 0x90, 62)}),
       Cat({NoteEvent(0, 0x90, 62), NoteEvent(3, 0x90, 60)})},
      {Event(5, 0xB0, {1, 2}), Event(5, 0xB0, {1, 2})},
  };
  for (const Case& c : cases) {
    test::EditRig rig;
    int16_t p = rig.Add(c.before);
    rig.Run(p, ReverseEdit{});
    EXPECT_EQ(rig.Of(p), c.after);
    // Mirroring twice gives back the first times, so a second run must restore the original bytes,
    // order included.
    rig.Run(p, ReverseEdit{});
    EXPECT_EQ(rig.Of(p), c.before);
  }
}

}  // namespace
}  // namespace tessera

/*
 * Checks how queued MIDI input is written into the pattern open for editing, either as new notes
 * at the song position (step entry) or as new values for an existing event (MIDI edit). Messages
 * sent through the input rig wait until a service call handles them, and the tests then compare
 * the edit buffer, the song position and the call's result. The StepLength tests cover the step
 * sizes that move the position, and need RebuildBarLengths after each change of timebase.
 */
#include "engine/step_entry.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "input_rig.h"
#include "model/conductor.h"
#include "model/message_ids.h"
#include "support/test_support.h"

namespace tessera::engine {
namespace {

using host::PackShort;
using test::EventView;

constexpr int kEighth = 11;  // "8" in the note-value list

class StepEntryTest : public ::testing::Test {
 protected:
  // The pattern covers ticks 768 to 3072 and the position starts at 960, so the first step enters
  // notes at offset 960 - 768 = 192 within the pattern.
  void SetUp() override {
    open = test::AddPattern(r.song, 0, 768, 3072, {});
    ASSERT_TRUE(OpenPatternForEdit(r.song, open));
    r.input.stepRecord = true;
    r.Relocate(960);
  }
  StepEntryResult Service(int value = kEighth) { return ServiceStepEntry(r.input, state, value); }
  int32_t Position() { return ReadPosition(r.e).songPosition; }

  test::InputRig r;
  StepEntryState state;
  int16_t open = -1;
  test::MessageRecorder messages;
};

TEST_F(StepEntryTest, AChordGoesInAtOneStepAndMovesThePositionOnce) {
  for (uint8_t key : {60, 64, 67}) r.Send(0x90, key, 90);
  for (uint8_t key : {60, 64, 67}) r.Send(0x80, key, 0);
  StepEntryResult result = Service();
  EXPECT_EQ(result.notesEntered, 3);
  EXPECT_EQ(result.steps, 1);
  EXPECT_TRUE(result.resort);
  // Three keys held together count as one step of 96 ticks. Position 1056 lies 288 ticks into the
  // bar that starts at 768, hence beat 2 and tick 96 within it.
  EXPECT_EQ(Position(), 960 + 96);
  EXPECT_EQ(r.e.pos.bar, 2);
  EXPECT_EQ(r.e.pos.beatInBar, 2);
  EXPECT_EQ(r.e.pos.tickInBeat, 96);
  EXPECT_EQ(test::EventsOf(r.song, open),
            (std::vector<EventView>{
                {192, 0x90, 60, 90, 96}, {192, 0x90, 64, 90, 96}, {192, 0x90, 67, 90, 96}}));
}

TEST_F(StepEntryTest, RestsMoveOnWithoutANote) {
  // The queue keeps the order of rests and notes. Two rests of 192 ticks move the entry from
  // offset 192 to 576, the note goes in there, and its own step is the third.
  QueueStepRest(r.input);
  QueueStepRest(r.input);
  r.Send(0x90, 60, 90);
  r.Send(0x90, 60, 0);
  StepEntryResult result = Service(14);  // quarter notes
  EXPECT_EQ(result.steps, 3);
  EXPECT_EQ(Position(), 960 + 3 * 192);
  EXPECT_EQ(test::EventsOf(r.song, open), (std::vector<EventView>{{576, 0x90, 60, 90, 192}}));
}

TEST_F(StepEntryTest, ThePositionMustLieInsideTheOpenPattern) {
  // The end tick no longer belongs to the pattern. The input is still taken from the queue, so the
  // refused note cannot turn up later at another position.
  r.Relocate(3072);  // the pattern's end
  r.Send(0x90, 60, 90);
  r.Send(0x80, 60, 0);
  StepEntryResult result = Service();
  EXPECT_EQ(result.notesEntered, 0);
  EXPECT_EQ(Position(), 3072);
  EXPECT_TRUE(r.input.steps.Empty());
  EXPECT_TRUE(test::EventsOf(r.song, open).empty());
}

TEST_F(StepEntryTest, AFullPatternRefusesTheNoteWithMessageSeven) {
  r.song.edit.endOffset = kMaxEditablePattern - 4;  // room for no 8-byte note
  // The end marker must sit just before endOffset, so it is rewritten after the offset is moved.
  // Two notes are refused below, yet the message appears once.
  WriteEndMarker(r.song.edit.buffer.get() + r.song.edit.endOffset - kEndMarkerSize, 0);
  r.Send(0x90, 60, 90);
  r.Send(0x90, 62, 90);
  StepEntryResult result = Service();
  EXPECT_TRUE(result.tooLarge);
  EXPECT_EQ(result.notesEntered, 0);
  EXPECT_EQ(messages.Ids(), std::vector<int>{msg::kTooLargeToEdit});
}

TEST(StepLength, NoteValuesScaleWithTheTimebaseAndNoneMeansABeat) {
  auto song = MakeSong();
  EXPECT_EQ(StepLength(*song, 0, 0), 1);
  EXPECT_EQ(StepLength(*song, kEighth, 0), 96);
  EXPECT_EQ(StepLength(*song, 19, 0), 512);  // a whole-note triplet
  song->settings.timebase = 96;
  RebuildBarLengths(*song);
  EXPECT_EQ(StepLength(*song, kEighth, 0), 48);
  // Entry 1 is 8 ticks at timebase 192, so at 96 it is 8 * 96 / 192 = 4.
  EXPECT_EQ(StepLength(*song, 1, 0), 4);  // a 64th triplet
  EXPECT_EQ(StepLength(*song, -1, 0), 96);
  // The signature is looked up by its text, so the test does not depend on its place in the list.
  for (int sig = 0; sig < kTimeSigCount; ++sig) {
    if (TimeSigText(sig) != "6/8") continue;
    song->settings.timeSig = int16_t(sig);
    EXPECT_EQ(StepLength(*song, -1, 0), 48);  // an eighth at timebase 96
  }
}

// The editors' note-value list, in its order, in ticks at timebase 192 and
// at 384, where every value doubles.
TEST(StepLength, EveryNoteValueHasItsTicks) {
  struct Value {
    const char* name;
    int32_t at192;
    int32_t at384;
  };
  // A triplet value is two thirds of the plain one and a dotted value one and a half times it: 96
  // gives 64 and 144.
  const Value values[kStepValueCount] = {
      {"OFF", 1, 2},    {"64T", 8, 16},   {"64", 12, 24},   {"64.", 18, 36},   {"32T", 16, 32},
      {"32", 24, 48},   {"32.", 36, 72},  {"16T", 32, 64},  {"16", 48, 96},    {"16.", 72, 144},
      {"8T", 64, 128},  {"8", 96, 192},   {"8.", 144, 288}, {"4T", 128, 256},  {"4", 192, 384},
      {"4.", 288, 576}, {"2T", 256, 512}, {"2", 384, 768},  {"2.", 576, 1152}, {"1T", 512, 1024},
  };
  auto song = MakeSong();
  for (int i = 0; i < kStepValueCount; ++i) {
    SCOPED_TRACE(values[i].name);
    EXPECT_EQ(kStepValues[size_t(i)], values[i].at192);
    EXPECT_EQ(StepLength(*song, i, 0), values[i].at192);
  }
  song->settings.timebase = 384;
  RebuildBarLengths(*song);
  for (int i = 0; i < kStepValueCount; ++i) {
    SCOPED_TRACE(values[i].name);
    EXPECT_EQ(StepLength(*song, i, 0), values[i].at384);
  }
  EXPECT_EQ(StepLength(*song, -1, 0), 384);  // none chosen: a beat
}

TEST(MidiEdit, OnlyAMessageOfTheEventsTypeChangesIt) {
  struct Case {
    test::Bytes event;
    uint32_t message;
    bool changes;
    test::Bytes after;
  };
  using test::Event;
  using test::NoteEvent;
  // The message's channel is ignored and the event keeps its own, as it keeps its time and length.
  // A note-on of velocity 0 counts as a note-off and changes nothing. A controller event takes a
  // new value only from the same controller number, while key pressure takes over the key as well.
  const Case cases[] = {
      {NoteEvent(0, 0x90, 60, 100, 48), PackShort(0x91, 64, 70), true,
       NoteEvent(0, 0x90, 64, 70, 48)},
      {NoteEvent(0, 0x90, 60, 100, 48), PackShort(0x90, 64, 0), false,
       NoteEvent(0, 0x90, 60, 100, 48)},
      {NoteEvent(0, 0x90, 60), PackShort(0xB0, 7, 1), false, NoteEvent(0, 0x90, 60)},
      {Event(0, 0xB0, {7, 90}), PackShort(0xB0, 7, 12), true, Event(0, 0xB0, {7, 12})},
      {Event(0, 0xB0, {7, 90}), PackShort(0xB0, 10, 12), false, Event(0, 0xB0, {7, 90})},
      {Event(0, 0xC0, {5}), PackShort(0xC3, 9), true, Event(0, 0xC0, {9})},
      {Event(0, 0xD0, {5}), PackShort(0xD0, 9), true, Event(0, 0xD0, {9})},
      {Event(0, 0xA0, {60, 5}), PackShort(0xA0, 61, 9), true, Event(0, 0xA0, {61, 9})},
      {Event(0, 0xE0, {0, 64}), PackShort(0xE0, 5, 70), true, Event(0, 0xE0, {5, 70})},
      {Event(0, 0xF0, {0x01, 0xF7}), PackShort(0xC0, 9), false, Event(0, 0xF0, {0x01, 0xF7})},
  };
  for (const Case& c : cases) {
    test::Bytes event = c.event;
    EXPECT_EQ(ApplyMidiEdit(event.data(), c.message), c.changes) << std::hex << c.message;
    EXPECT_EQ(event, c.after) << std::hex << c.message;
  }
}

TEST_F(StepEntryTest, MidiEditChangesTheSelectedEventFromInput) {
  test::Bytes cc = test::Event(0, 0xB0, {7, 90});
  // The pattern is empty, so the appended event lies at the start of the buffer, which is the
  // address handed to ServiceMidiEdit below.
  ASSERT_TRUE(AppendEvent(r.song, cc.data(), uint32_t(cc.size())));
  r.input.midiEdit = true;
  r.Send(0xB2, 7, 33);
  r.Send(0x90, 60, 100);  // another type: no change
  EXPECT_TRUE(ServiceMidiEdit(r.input, r.song.edit.buffer.get()));
  EXPECT_EQ(test::EventsOf(r.song, open), (std::vector<EventView>{{0, 0xB0, 7, 33, 0}}));
  // The first call has used up the input, so a second one finds nothing to apply.
  EXPECT_FALSE(ServiceMidiEdit(r.input, r.song.edit.buffer.get()));
}

// The editors take their undo snapshot in the hook: it runs once before
// the first change of a call, and never for input that changes nothing.
TEST_F(StepEntryTest, TheChangeHookRunsOnceBeforeTheFirstChangeOnly) {
  int calls = 0;
  auto hook = [&calls] { ++calls; };
  struct Case {
    const char* what;
    std::vector<std::array<uint8_t, 3>> played;
    bool rest;
    int calls;
  };
  // A rest moves the position but leaves the pattern's data alone, so it needs no undo snapshot.
  // The chord enters two notes in one call and still needs only one.
  const Case cases[] = {
      {"note-offs and a rest", {{0x80, 60, 0}, {0x90, 62, 0}}, true, 0},
      {"a chord and its note-offs", {{0x90, 60, 90}, {0x90, 64, 90}, {0x80, 60, 0}}, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    calls = 0;
    for (const auto& m : c.played) r.Send(m[0], m[1], m[2]);
    if (c.rest) QueueStepRest(r.input);
    ServiceStepEntry(r.input, state, kEighth, hook);
    EXPECT_EQ(calls, c.calls);
  }
  // MIDI edit: a message of another type or a note-off changes nothing.
  test::Bytes note = test::NoteEvent(0, 0x90, 60, 100, 96);
  // Cuts the pattern back to its end marker, dropping the chord entered above, so that the next
  // appended note is the event at the start of the buffer.
  r.song.edit.endOffset = kEndMarkerSize;
  WriteEndMarker(r.song.edit.buffer.get(), 0);
  ASSERT_TRUE(AppendEvent(r.song, note.data(), uint32_t(note.size())));
  r.input.midiEdit = true;
  calls = 0;
  r.Send(0xB0, 7, 33);
  r.Send(0x80, 67, 0);
  EXPECT_FALSE(ServiceMidiEdit(r.input, r.song.edit.buffer.get(), hook));
  EXPECT_EQ(calls, 0);
  r.Send(0x90, 67, 80);
  r.Send(0x90, 69, 81);
  EXPECT_TRUE(ServiceMidiEdit(r.input, r.song.edit.buffer.get(), hook));
  EXPECT_EQ(calls, 1);
  // Both notes were applied in order, so the last one stands, with the event's own length of 96
  // kept. The hook ran only for the first.
  EXPECT_EQ(test::EventsOf(r.song, open), (std::vector<EventView>{{0, 0x90, 69, 81, 96}}));
}

}  // namespace
}  // namespace tessera::engine

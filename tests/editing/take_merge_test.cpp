/*
 * Merges recorded takes into a song and checks the resulting patterns, event by event.
 * MergeTakeOnTrack joins a take with the patterns it overlaps on one track, SplitTakeByChannel
 * spreads a take over several tracks, and MergeTakeIntoOpenPattern works in the edit buffer, whose
 * size is limited. The replace flag decides whether old events within the take's span are removed
 * first. Refused merges must leave the song as it was, and the fixture's recorder collects the
 * messages they raise.
 */
#include "editing/take_merge.h"

#include <gtest/gtest.h>

#include "model/message_ids.h"
#include "pattern_rig.h"
#include "support/test_support.h"

namespace tessera {
namespace {

using test::Bytes;
using test::Cat;
using test::Event;
using test::NoteEvent;

// The take points into `events` and copies nothing, so the bytes must outlive it. A temporary is
// fine within a single call expression, but a take stored from one would dangle.
RecordedTake TakeOf(const Bytes& events, int32_t start, int32_t end, bool replace) {
  return {events.data(), uint32_t(events.size()), start, end, replace};
}

// One note per tick from 0 to count - 1, so a span of n ticks inside that range holds n notes.
Bytes ManyNotes(int count) {
  Bytes all;
  for (int k = 0; k < count; ++k) {
    Bytes note = NoteEvent(uint32_t(k), 0x90, 60);
    all.insert(all.end(), note.begin(), note.end());
  }
  return all;
}

class TakeMergeTest : public ::testing::Test {
 protected:
  std::unique_ptr<Song> song = MakeSong();
  test::MessageRecorder messages;
};

// The new pattern takes its name from the track and its bounds from the take. Both start at 768,
// so the event times need no shift.
TEST_F(TakeMergeTest, ATakeOnAnEmptyStretchBecomesAPatternOfItsOwn) {
  Bytes events = Cat({NoteEvent(0, 0x90, 60), Event(10, 0xB0, {1, 5})});
  int16_t p = MergeTakeOnTrack(*song, 2, TakeOf(events, 768, 1536, true));
  ASSERT_GE(p, 0);
  const PatternRecord& r = song->patterns[size_t(p)];
  EXPECT_EQ(r.start, 768);
  EXPECT_EQ(r.end, 1536);
  EXPECT_EQ(r.track, 2);
  EXPECT_EQ(r.name, song->tracks[2].name);
  EXPECT_EQ(test::EventBytesOf(*song, p), events);
  EXPECT_EQ(test::PatternsOf(*song, 2), std::vector<int16_t>{p});
}

// The take starts at 768, so its note at 232 sounds at 1000. Replacing clears 768 to 1536, which
// removes the controller as well as the note at 900; the notes at 100 and 2000 lie outside and
// stay in both modes.
TEST_F(TakeMergeTest, ReplaceClearsTheTakesSpanAndOverdubKeepsIt) {
  struct Case {
    bool replace;
    Bytes merged;  // times from the merged pattern's start, 0
  };
  Bytes take = Cat({NoteEvent(232, 0x90, 64)});  // at 1000
  const Case cases[] = {
      {true, Cat({NoteEvent(100, 0x90, 60), NoteEvent(1000, 0x90, 64), NoteEvent(2000, 0x90, 67)})},
      {false, Cat({NoteEvent(100, 0x90, 60), Event(900, 0xB0, {1, 9}), NoteEvent(900, 0x90, 62),
                   NoteEvent(1000, 0x90, 64), NoteEvent(2000, 0x90, 67)})},
  };
  for (const Case& c : cases) {
    auto s = MakeSong();
    int16_t old = test::AddPattern(*s, 0, 0, 3072,
                                   Cat({NoteEvent(100, 0x90, 60), Event(900, 0xB0, {1, 9}),
                                        NoteEvent(900, 0x90, 62), NoteEvent(2000, 0x90, 67)}));
    s->patterns[size_t(old)].transpose = 12;
    SetName(s->patterns[size_t(old)].name, "Verse");
    int16_t p = MergeTakeOnTrack(*s, 0, TakeOf(take, 768, 1536, c.replace));
    ASSERT_GE(p, 0);
    EXPECT_EQ(test::PatternsOf(*s, 0), std::vector<int16_t>{p}) << c.replace;
    const PatternRecord& r = s->patterns[size_t(p)];
    EXPECT_EQ(r.start, 0);
    EXPECT_EQ(r.end, 3072);
    EXPECT_EQ(r.transpose, 12);  // the overlapped pattern's settings stay
    EXPECT_EQ(NameText(r.name), "Verse");
    EXPECT_EQ(test::EventBytesOf(*s, p), c.merged) << (c.replace ? "replace" : "overdub");
  }
}

// The take from 768 to 1536 touches the end of the first pattern and the start of the one at 1400,
// so the result spans 0 to 2200. Event times are shifted to the new start: offset 10 in the later
// pattern becomes 1410. The pattern at 4000 is not overlapped and keeps its record.
TEST_F(TakeMergeTest, EveryOverlappedPatternJoinsOneSpanningThemAll) {
  int16_t a = test::AddPattern(*song, 0, 0, 800, NoteEvent(10, 0x90, 60));
  int16_t far = test::AddPattern(*song, 0, 4000, 4800, NoteEvent(0, 0x90, 70));
  int16_t b = test::AddPattern(*song, 0, 1400, 2200, NoteEvent(10, 0x90, 62));
  SelectPattern(*song, b);
  Bytes take = NoteEvent(0, 0x90, 64);
  int16_t p = MergeTakeOnTrack(*song, 0, TakeOf(take, 768, 1536, false));
  ASSERT_GE(p, 0);
  EXPECT_EQ(song->patterns[size_t(a)].inUse, 0);
  EXPECT_EQ(song->patterns[size_t(b)].inUse, 0);
  EXPECT_EQ(test::PatternsOf(*song, 0), (std::vector<int16_t>{p, far}));
  EXPECT_EQ(song->patterns[size_t(p)].start, 0);
  EXPECT_EQ(song->patterns[size_t(p)].end, 2200);
  EXPECT_EQ(test::EventBytesOf(*song, p),
            Cat({NoteEvent(10, 0x90, 60), NoteEvent(768, 0x90, 64), NoteEvent(1410, 0x90, 62)}));
  EXPECT_TRUE(song->patterns[size_t(p)].selected);  // a selected pattern stays selected
}

// The child starts out sharing its parent's events. Replacing clears the parent's whole span, so
// the old note must survive for the child at 6000.
TEST_F(TakeMergeTest, ChildrenElsewhereKeepTheirMusic) {
  Bytes old = NoteEvent(100, 0x90, 60);
  int16_t parent = test::AddPattern(*song, 0, 0, 1536, old);
  int16_t child = test::AddChild(*song, 3, parent, 6000);
  int16_t p = MergeTakeOnTrack(*song, 0, TakeOf(NoteEvent(0, 0x90, 64), 0, 1536, true));
  ASSERT_GE(p, 0);
  EXPECT_EQ(test::EventBytesOf(*song, p), NoteEvent(0, 0x90, 64));
  EXPECT_EQ(test::EventBytesOf(*song, child), old);
}

TEST_F(TakeMergeTest, MultitrackTakesSplitByChannel) {
  std::array<int16_t, 16> tracks;
  // Entries are indexed by channel from 0, and -1 means that no track records the channel.
  tracks.fill(-1);
  tracks[0] = 4;  // channel 1
  tracks[1] = 6;  // channel 2
  Bytes take = Cat({NoteEvent(0, 0x90, 60), NoteEvent(0, 0x91, 62), Event(5, 0xF0, {0x7E, 0xF7}),
                    Event(10, 0xB1, {7, 100}), NoteEvent(20, 0x92, 64)});
  // The last argument names the track for events that have no track of their own. The result
  // matches the two tracks that received a pattern.
  EXPECT_EQ(SplitTakeByChannel(*song, TakeOf(take, 768, 1536, true), tracks, 4), 2);
  auto on4 = test::PatternsOf(*song, 4);
  auto on6 = test::PatternsOf(*song, 6);
  ASSERT_EQ(on4.size(), 1u);
  ASSERT_EQ(on6.size(), 1u);
  // Channel 1, the system exclusive and the channel no track records go to
  // the first track; channel 2 to its own.
  EXPECT_EQ(test::EventBytesOf(*song, on4[0]),
            Cat({NoteEvent(0, 0x90, 60), Event(5, 0xF0, {0x7E, 0xF7}), NoteEvent(20, 0x92, 64)}));
  EXPECT_EQ(test::EventBytesOf(*song, on6[0]),
            Cat({NoteEvent(0, 0x91, 62), Event(10, 0xB1, {7, 100})}));
  for (int16_t p : {on4[0], on6[0]}) {
    EXPECT_EQ(song->patterns[size_t(p)].start, 768);
    EXPECT_EQ(song->patterns[size_t(p)].end, 1536);
  }
}

// No existing pattern overlaps the take, so it needs an entry of its own, and the list has none
// left. The equal count shows that no pattern record stays in use after the failure.
TEST_F(TakeMergeTest, AFullTrackListKeepsEverythingAsItWas) {
  for (int k = 0; k < kTrackEntries; ++k)
    test::AddPattern(*song, 0, 10000 + k * 10, 10000 + k * 10 + 5, NoteEvent(0, 0x90, 60));
  int before = CountUsedPatterns(*song);
  EXPECT_EQ(MergeTakeOnTrack(*song, 0, TakeOf(NoteEvent(0, 0x90, 64), 0, 768, true)), -1);
  EXPECT_EQ(messages.Ids(), std::vector<int>{msg::kNoPatternEntries});
  EXPECT_EQ(CountUsedPatterns(*song), before);
}

class OpenPatternMergeTest : public TakeMergeTest {
 protected:
  void Open(const Bytes& events) {
    open = test::AddPattern(*song, 0, 768, 1536, events);
    // A failed ASSERT leaves just this helper; the calling test carries on.
    ASSERT_TRUE(OpenPatternForEdit(*song, open));
  }
  int16_t open = -1;
};

// Event times count from the open pattern's start at 768, not from the take's start: the notes at
// 200 and 5 keep those offsets although the take begins at 968. The take's bounds only choose what
// is cleared, here offsets 200 to 300 with the end excluded. The take itself is out of order, so
// the merge has to sort.
TEST_F(OpenPatternMergeTest, TakesAreAddedAndSortedInReplaceOrOverdub) {
  Open(Cat({NoteEvent(10, 0x90, 60), NoteEvent(300, 0x90, 62)}));
  Bytes take = Cat({NoteEvent(200, 0x90, 64), NoteEvent(5, 0x90, 65)});
  // Replace clears 968..1068 from the take's span: the note at 300 stays.
  EXPECT_EQ(MergeTakeIntoOpenPattern(*song, TakeOf(take, 968, 1068, true)),
            OpenPatternMerge::Merged);
  EXPECT_EQ(test::EventBytesOf(*song, open),
            Cat({NoteEvent(5, 0x90, 65), NoteEvent(10, 0x90, 60), NoteEvent(200, 0x90, 64),
                 NoteEvent(300, 0x90, 62)}));
  // This span covers the whole pattern, so nothing from before is left.
  EXPECT_EQ(MergeTakeIntoOpenPattern(*song, TakeOf(NoteEvent(10, 0x90, 66), 768, 1536, true)),
            OpenPatternMerge::Merged);
  EXPECT_EQ(test::EventBytesOf(*song, open), NoteEvent(10, 0x90, 66));
}

TEST_F(OpenPatternMergeTest, ATakeTheEditBufferCannotHoldChangesNothing) {
  // 6,272 notes: 50,176 bytes and the end marker, 50,180 in the buffer.
  Bytes many = ManyNotes(6272);
  Open(many);
  uint32_t used = song->edit.endOffset;
  // Three notes need 24 more bytes, 50,204 in all, which is over the limit.
  Bytes take = Cat({NoteEvent(1, 0x90, 61), NoteEvent(2, 0x90, 62), NoteEvent(3, 0x90, 63)});
  EXPECT_EQ(MergeTakeIntoOpenPattern(*song, TakeOf(take, 768, 1536, false)),
            OpenPatternMerge::TooLarge);
  EXPECT_EQ(messages.Ids(), std::vector<int>{msg::kTooLargeToEdit});
  EXPECT_EQ(song->edit.endOffset, used);
  // Two notes still fit: 50,196 bytes.
  take.resize(2 * kNoteEventSize);
  EXPECT_EQ(MergeTakeIntoOpenPattern(*song, TakeOf(take, 768, 1536, false)),
            OpenPatternMerge::Merged);
  EXPECT_EQ(song->edit.endOffset, used + 16);
}

// The same three notes were too many in an overdub. Here ten notes go first, freeing 80 bytes
// against the 24 added, so the buffer ends at 50,124 bytes. Judging the size before clearing would
// refuse the take.
TEST_F(OpenPatternMergeTest, ReplacingMakesRoomBeforeTheSizeIsJudged) {
  Bytes many = ManyNotes(6272);
  Open(many);
  Bytes take = Cat({NoteEvent(1, 0x90, 61), NoteEvent(2, 0x90, 62), NoteEvent(3, 0x90, 63)});
  // The span 768..778 holds ten notes: room for three.
  EXPECT_EQ(MergeTakeIntoOpenPattern(*song, TakeOf(take, 768, 778, true)),
            OpenPatternMerge::Merged);
  EXPECT_TRUE(messages.Ids().empty());
  EXPECT_EQ(song->edit.endOffset, (6272 - 10 + 3) * kNoteEventSize + kEndMarkerSize);
}

// Open() is not called here, so the edit buffer holds no pattern and the result has to say so.
TEST_F(OpenPatternMergeTest, NoOpenPatternIsSaid) {
  EXPECT_EQ(MergeTakeIntoOpenPattern(*song, TakeOf(NoteEvent(0, 0x90, 60), 0, 10, true)),
            OpenPatternMerge::NotOpen);
}

}  // namespace
}  // namespace tessera

/*
 * Drives one pattern through the edit cycle: stored block, shared edit buffer, then back to
 * storage or discarded. The fixture builds a song, records messages and supplies helpers; a test
 * adds a pattern, opens it, perhaps appends events, then closes it with or without storing. One
 * pattern can be open at a time, and meanwhile its record points at the buffer instead of its
 * block. Closing with store must also keep parents and children in step, because a child plays its
 * root's block, so many tests end with ExpectConsistent. Size limits, note ranges, low memory and
 * player notification are checked around the same cycle.
 */
#include "model/pattern_memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include "model/events.h"
#include "model/memory.h"
#include "model/message_ids.h"
#include "model/patterns.h"
#include "model/song.h"
#include "support/event_bytes.h"
#include "support/test_support.h"

namespace tessera {
namespace {

using test::Bytes;
using test::Cat;
using test::End;
using test::Event;
Bytes Note(uint32_t time, uint8_t key) { return test::NoteEvent(time, 0x90, key); }
// A pattern of exactly `size` bytes: one system exclusive padded with zeros.
Bytes OfSize(uint32_t size) {
  // The sysex header takes 4 bytes. Padding to size - 5, the closing 0xF7 and the 4-byte end
  // marker then add up to exactly size: for 50199 that is 50194 + 1 + 4. Sizes below 9 would cut
  // into the header.
  Bytes sysex = Event(0, 0xF0, {});
  sysex.resize(size - 5, 0x00);
  sysex.push_back(0xF7);
  return Cat({sysex, End()});
}

// 8 bytes of note, 6 of controller and 4 of end marker, 18 in total.
const Bytes kEvents = Cat({Note(0, 60), Event(10, 0xB0, {7, 1}), End(20)});
const Bytes kAdded = Event(30, 0xC0, {9});
// What kEvents becomes after kAdded is appended. The end marker moves back by 5 bytes but keeps
// its own time of 20, even though the new event is at 30.
const Bytes kEdited = Cat({Note(0, 60), Event(10, 0xB0, {7, 1}), kAdded, End(20)});

class PatternMemoryTest : public ::testing::Test {
 protected:
  std::unique_ptr<Song> song = MakeSong();
  test::MessageRecorder messages;
  std::vector<int16_t> refound;

  // Stores the events as a new parent that is not selected. NewPattern only hands back room of the
  // requested size, so the bytes have to be copied in before the pattern is read.
  int16_t Add(const Bytes& events) {
    int16_t pattern = -1;
    uint8_t* block = NewPattern(*song, uint32_t(events.size()), 0, 1920, false, &pattern);
    std::memcpy(block, events.data(), events.size());
    return pattern;
  }
  // Passing false makes the copy share its parent's block instead of getting one of its own.
  int16_t Child(int16_t parent) { return CopyPattern(*song, parent, false); }
  // Reads through PatternEvents, so a child yields its root's bytes and an open pattern yields the
  // edit buffer. To see what was really stored, call it after the close.
  Bytes Stored(int16_t pattern) {
    const uint8_t* e = PatternEvents(*song, pattern);
    return Bytes(e, e + PatternEventsSize(*song, pattern));
  }
  // endOffset lies just past the end marker, so the marker is part of the result.
  Bytes Buffer() {
    return Bytes(song->edit.buffer.get(), song->edit.buffer.get() + song->edit.endOffset);
  }
  // ASSERT macros return from the function they stand in, which is why this helper must return
  // void.
  void OpenAndEdit(int16_t pattern) {
    ASSERT_TRUE(OpenPatternForEdit(*song, pattern));
    ASSERT_TRUE(AppendEvent(*song, kAdded.data(), uint32_t(kAdded.size())));
  }
  // Before this call no refind is recorded, so tests can set up tracks first and start with an
  // empty list.
  void Play() {
    song->playChange.hooks.isPlaying = [] { return true; };
    song->playChange.hooks.refindTrack = [this](int16_t t) { refound.push_back(t); };
  }
  // Ignores order and repeats; compare refound directly where the number of calls matters.
  bool Refound(int16_t track) {
    return std::find(refound.begin(), refound.end(), track) != refound.end();
  }
  // Every stored pattern plays its root's live block, with the root's size.
  void ExpectConsistent() {
    for (int16_t i = 0; i < kPatternCount; ++i) {
      const PatternRecord& p = song->patterns[i];
      // A handle of -1 marks a free slot. The open pattern is skipped because its record points at
      // the edit buffer, not at a block.
      if (p.memHandle == -1 || i == song->selection.openPattern) continue;
      const PatternRecord& root = song->patterns[RootParent(*song, i)];
      // A child's own handle is 0, so a root with 0 here would mean a family without a block. The
      // assert also stops before BlockAddress gets such a handle.
      ASSERT_GT(root.memHandle, 0) << i;
      EXPECT_EQ(p.events, BlockAddress(root.memHandle)) << i;
      EXPECT_EQ(p.dataSize, root.dataSize) << i;
    }
  }
};

TEST_F(PatternMemoryTest, OpenCopiesThePatternIntoTheEditBuffer) {
  int16_t p = Add(kEvents);
  uint8_t* block = song->patterns[p].events;
  ASSERT_TRUE(OpenPatternForEdit(*song, p));
  EXPECT_EQ(song->selection.openPattern, p);
  EXPECT_EQ(song->patterns[p].events, song->edit.buffer.get());
  EXPECT_EQ(PatternEvents(*song, p), song->edit.buffer.get());
  // The stored block's address is kept here while the record points at the buffer, so that a close
  // without storing can put it back.
  EXPECT_EQ(song->edit.formerEvents, block);
  EXPECT_EQ(Buffer(), kEvents);
  EXPECT_EQ(song->edit.barOffset, 0);
  EXPECT_FALSE(song->edit.tooLarge);
}

TEST_F(PatternMemoryTest, OpenKeepsThePatternStartsOffsetIntoItsBar) {
  int16_t p = Add(kEvents);
  // The start is tick 1736. Two bars of 768 ticks take up 1536, which leaves the 200 expected
  // below.
  song->patterns[p].start = 768 * 2 + 200;  // bar 3 of 4/4 at 192, 200 ticks in
  ASSERT_TRUE(OpenPatternForEdit(*song, p));
  EXPECT_EQ(song->edit.barOffset, 200);
}

TEST_F(PatternMemoryTest, OpenIsRefusedWhileAnotherPatternIsOpen) {
  int16_t a = Add(kEvents);
  int16_t b = Add(kEvents);
  uint8_t* blockA = song->patterns[a].events;
  uint8_t* blockB = song->patterns[b].events;
  ASSERT_TRUE(OpenPatternForEdit(*song, a));
  EXPECT_FALSE(OpenPatternForEdit(*song, b));
  EXPECT_EQ(song->patterns[b].events, blockB);
  // A second editor on the same pattern keeps the address of its stored events.
  EXPECT_TRUE(OpenPatternForEdit(*song, a));
  // Closing a pattern that is not the open one must fail and leave the edit of a untouched.
  EXPECT_FALSE(ClosePatternEdit(*song, b, true));
  ASSERT_TRUE(ClosePatternEdit(*song, a, false));
  // Had the second open saved the record's current pointer again, formerEvents would hold the
  // buffer's address and the stored block would be lost here.
  EXPECT_EQ(song->patterns[a].events, blockA);
  EXPECT_EQ(song->selection.openPattern, -1);
}

struct SizeCase {
  uint32_t size;
  bool opens;
};
// Lets GoogleTest print the case readably in failure messages. It must be in the type's namespace
// to be found.
void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.size; }

class OpenSizeTest : public PatternMemoryTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(OpenSizeTest, OnlyPatternsUpTo50199BytesOpen) {
  int16_t p = Add(OfSize(GetParam().size));
  uint8_t* block = song->patterns[p].events;
  EXPECT_EQ(OpenPatternForEdit(*song, p), GetParam().opens);
  EXPECT_EQ(song->edit.tooLarge, !GetParam().opens);
  // Opening only sets tooLarge. The message comes from ReportTooLarge, which returns whether there
  // was something to report and clears the flag, so the last check holds for both sizes.
  EXPECT_TRUE(messages.reports.empty());
  EXPECT_EQ(ReportTooLarge(*song), !GetParam().opens);
  if (GetParam().opens) {
    EXPECT_EQ(song->edit.endOffset, GetParam().size);
  } else {
    EXPECT_EQ(messages.Ids(), std::vector<int>{msg::kPatternTooLarge});
    EXPECT_EQ(song->selection.openPattern, -1);
    EXPECT_EQ(song->patterns[p].events, block);
  }
  EXPECT_FALSE(song->edit.tooLarge);
}

INSTANTIATE_TEST_SUITE_P(Limit, OpenSizeTest,
                         ::testing::Values(SizeCase{50199, true}, SizeCase{50200, false}),
                         [](const auto& info) { return std::to_string(info.param.size); });

// The sysex has no closing 0xF7 and no end marker follows. Opening keeps the whole note before it
// and writes a fresh end marker, so the buffer can be walked again.
TEST_F(PatternMemoryTest, OpenCutsDamagedEventsAtTheLastWholeEvent) {
  int16_t p = Add(Cat({Note(0, 60), Event(5, 0xF0, {0x43, 0x10})}));
  ASSERT_TRUE(OpenPatternForEdit(*song, p));
  EXPECT_EQ(Buffer(), Cat({Note(0, 60), End()}));
}

TEST_F(PatternMemoryTest, RecallNeverAsksAndKeepsTheStoredEvents) {
  int16_t parent = Add(kEvents);
  int16_t child = Child(parent);
  // The second round relies on the first leaving nothing open and the events unchanged.
  for (int16_t p : {parent, child}) {
    // A yes would turn the child into a parent, so a question asked by mistake would also show up
    // in the parent check below.
    messages.answer = true;
    OpenAndEdit(p);
    ASSERT_TRUE(ClosePatternEdit(*song, p, false));
    EXPECT_TRUE(messages.reports.empty());
    EXPECT_EQ(song->selection.openPattern, -1);
    EXPECT_EQ(Stored(p), kEvents);
    EXPECT_EQ(song->patterns[child].parent, parent);
    ExpectConsistent();
  }
}

TEST_F(PatternMemoryTest, CloseOfAParentGivesEveryChildTheNewBlock) {
  int16_t parent = Add(kEvents);
  int16_t first = Child(parent);
  int16_t second = Child(parent);
  int blocks = LiveBlockCount();
  OpenAndEdit(parent);
  // Starts as the opposite of the expected result, to prove that the close writes it.
  bool converted = true;
  ASSERT_TRUE(ClosePatternEdit(*song, parent, true, &converted));
  EXPECT_FALSE(converted);
  EXPECT_TRUE(messages.reports.empty());
  EXPECT_EQ(song->selection.openPattern, -1);
  EXPECT_EQ(Stored(parent), kEdited);
  EXPECT_EQ(song->patterns[parent].dataSize, int32_t(kEdited.size()));
  for (int16_t c : {first, second}) EXPECT_EQ(Stored(c), kEdited);
  EXPECT_EQ(LiveBlockCount(), blocks);  // the old block is freed
  ExpectConsistent();
}

TEST_F(PatternMemoryTest, ChildOfAChildFollowsTheNewBlock) {
  int16_t parent = Add(kEvents);
  int16_t child = Child(parent);
  int16_t grandchild = Child(parent);
  // CopyPattern links a copy to the root, so a chain has to be made by hand.
  song->patterns[grandchild].parent = child;  // a chain, as older files may hold
  OpenAndEdit(parent);
  ASSERT_TRUE(ClosePatternEdit(*song, parent, true));
  ExpectConsistent();
  EXPECT_EQ(Stored(grandchild), kEdited);
}

TEST_F(PatternMemoryTest, CloseOfAChildAsksEvenWhenNothingWasEdited) {
  int16_t parent = Add(kEvents);
  int16_t child = Child(parent);
  // The question's caption is expected to be the pattern's own name.
  SetName(song->patterns[child].name, "Bass riff");
  ASSERT_TRUE(OpenPatternForEdit(*song, child));
  messages.answer = false;
  bool converted = true;
  ASSERT_TRUE(ClosePatternEdit(*song, child, true, &converted));
  EXPECT_FALSE(converted);
  ASSERT_EQ(messages.Ids(), std::vector<int>{msg::kConvertChildToParent});
  EXPECT_EQ(messages.reports[0].caption, "Bass riff");
  EXPECT_EQ(messages.reports[0].icon, MessageIcon::Question);
  EXPECT_EQ(song->patterns[child].parent, parent);
  EXPECT_EQ(song->patterns[child].memHandle, 0);
  ExpectConsistent();
}

TEST_F(PatternMemoryTest, ChildAnsweredNoStoresTheEditForItsWholeFamily) {
  int16_t parent = Add(kEvents);
  int16_t child = Child(parent);
  int16_t other = Child(parent);
  OpenAndEdit(child);
  messages.answer = false;
  ASSERT_TRUE(ClosePatternEdit(*song, child, true));
  // With no conversion, the edit goes into the block the family shares, so the parent and the
  // sibling change too.
  for (int16_t p : {parent, child, other}) EXPECT_EQ(Stored(p), kEdited);
  ExpectConsistent();
}

TEST_F(PatternMemoryTest, ChildAnsweredYesBecomesAParentWithTheEdit) {
  int16_t parent = Add(kEvents);
  int16_t child = Child(parent);
  int16_t other = Child(parent);
  int blocks = LiveBlockCount();
  OpenAndEdit(child);
  messages.answer = true;
  bool converted = false;
  ASSERT_TRUE(ClosePatternEdit(*song, child, true, &converted));
  EXPECT_TRUE(converted);
  EXPECT_EQ(song->patterns[child].parent, -1);
  EXPECT_GT(song->patterns[child].memHandle, 0);
  EXPECT_EQ(Stored(child), kEdited);
  EXPECT_EQ(Stored(parent), kEvents);
  EXPECT_EQ(Stored(other), kEvents);
  EXPECT_EQ(song->patterns[other].parent, parent);
  // The converted child gets its own new block while the old one stays in use by the parent and
  // the other child, hence one more.
  EXPECT_EQ(LiveBlockCount(), blocks + 1);
  ExpectConsistent();
}

TEST_F(PatternMemoryTest, ChildrenOfAConvertedChildKeepALiveBlock) {
  int16_t parent = Add(kEvents);
  int16_t child = Child(parent);
  int16_t grandchild = Child(parent);
  song->patterns[grandchild].parent = child;
  OpenAndEdit(child);
  messages.answer = true;
  ASSERT_TRUE(ClosePatternEdit(*song, child, true));
  // The grandchild hung on the converted child but must not follow it to the edited events; it
  // stays with the family whose block it was playing.
  EXPECT_EQ(Stored(grandchild), kEvents);
  ExpectConsistent();
  DeletePattern(*song, parent);  // the grandchild is the old block's last user
  ExpectConsistent();
  EXPECT_EQ(Stored(grandchild), kEvents);
}

// child chooses which pattern is edited, and answer is the reply to the convert question. A parent
// is not asked, so its answer has no effect.
struct ShortMemoryCase {
  std::string name;
  bool child;
  bool answer;
};
void PrintTo(const ShortMemoryCase& c, std::ostream* os) { *os << c.name; }

class CloseShortOfMemoryTest : public PatternMemoryTest,
                               public ::testing::WithParamInterface<ShortMemoryCase> {};

TEST_P(CloseShortOfMemoryTest, KeepsTheEditOpenUntilItCanBeStored) {
  int16_t parent = Add(kEvents);
  int16_t child = Child(parent);
  int16_t p = GetParam().child ? child : parent;
  messages.answer = GetParam().answer;
  OpenAndEdit(p);
  // Taken after opening, so parent and memHandle are the values a failed close has to leave alone.
  PatternRecord before = song->patterns[p];
  {
    // Allocations fail while this is in scope. The braces end it before the second close, which
    // must then succeed.
    test::AllocBudget budget(0);
    EXPECT_FALSE(ClosePatternEdit(*song, p, true));
    // The failed close has dealt with the shortage itself, so the failure flag must not stay set
    // for later callers.
    EXPECT_FALSE(AllocFailed());
  }
  std::vector<int> ids = messages.Ids();
  // Searched for instead of compared with the whole list, because a child's close also asks its
  // question.
  EXPECT_NE(std::find(ids.begin(), ids.end(), msg::kRunningShortOfMemory), ids.end());
  EXPECT_EQ(song->selection.openPattern, p);
  EXPECT_EQ(song->patterns[p].events, song->edit.buffer.get());
  EXPECT_EQ(song->patterns[p].parent, before.parent);
  EXPECT_EQ(song->patterns[p].memHandle, before.memHandle);
  EXPECT_EQ(Buffer(), kEdited);
  // The other family member shows that the shared block was not touched by the failed attempt.
  EXPECT_EQ(Stored(p == parent ? child : parent), kEvents);
  ExpectConsistent();

  ASSERT_TRUE(ClosePatternEdit(*song, p, true));
  EXPECT_EQ(Stored(p), kEdited);
  ExpectConsistent();
}

INSTANTIATE_TEST_SUITE_P(Cases, CloseShortOfMemoryTest,
                         ::testing::Values(ShortMemoryCase{"Parent", false, false},
                                           ShortMemoryCase{"ChildKept", true, false},
                                           ShortMemoryCase{"ChildConverted", true, true}),
                         [](const auto& info) { return info.param.name; });

TEST_F(PatternMemoryTest, AppendWritesOverTheEndMarker) {
  int16_t p = Add(kEvents);
  ASSERT_TRUE(OpenPatternForEdit(*song, p));
  Bytes note = Note(40, 72);
  ASSERT_TRUE(AppendEvent(*song, note.data(), uint32_t(note.size())));
  EXPECT_EQ(Buffer(), Cat({Note(0, 60), Event(10, 0xB0, {7, 1}), note, End(20)}));
  EXPECT_EQ(Stored(p), Buffer());
}

TEST_F(PatternMemoryTest, AppendRefusesWhatIsNotOneEvent) {
  Bytes note = Note(40, 72);
  // The result must be false even for a well-formed event, since there is no buffer to write to.
  EXPECT_FALSE(AppendEvent(*song, note.data(), uint32_t(note.size())));  // nothing open
  int16_t p = Add(kEvents);
  ASSERT_TRUE(OpenPatternForEdit(*song, p));
  Bytes end = End(50);
  Bytes sysexWithTail = Event(1, 0xF0, {0x01, 0xF7, 0x00});
  // Only 6 of the note's 8 bytes are offered.
  EXPECT_FALSE(AppendEvent(*song, note.data(), 6));
  EXPECT_FALSE(AppendEvent(*song, end.data(), uint32_t(end.size())));
  // The sysex ends at 0xF7, so the extra zero makes the data longer than one event.
  EXPECT_FALSE(AppendEvent(*song, sysexWithTail.data(), uint32_t(sysexWithTail.size())));
  EXPECT_EQ(Buffer(), kEvents);
}

struct AppendCase {
  uint32_t size;
  Bytes event;
  bool appended;
};
void PrintTo(const AppendCase& c, std::ostream* os) { *os << c.size << " + " << c.event.size(); }

class AppendLimitTest : public PatternMemoryTest,
                        public ::testing::WithParamInterface<AppendCase> {};

TEST_P(AppendLimitTest, ResultStaysWithinTheOpenLimit) {
  const AppendCase& c = GetParam();
  int16_t p = Add(OfSize(c.size));
  ASSERT_TRUE(OpenPatternForEdit(*song, p));
  EXPECT_EQ(AppendEvent(*song, c.event.data(), uint32_t(c.event.size())), c.appended);
  EXPECT_EQ(song->edit.endOffset, c.appended ? c.size + c.event.size() : c.size);
}

// A note adds 8 bytes and a controller 6: 50191 + 8 and 50193 + 6 both give 50199, the largest
// size that opens again. One byte more is refused.
INSTANTIATE_TEST_SUITE_P(Limit, AppendLimitTest,
                         ::testing::Values(AppendCase{50191, Note(1, 60), true},
                                           AppendCase{50192, Note(1, 60), false},
                                           AppendCase{50193, Event(1, 0xB0, {1, 2}), true},
                                           AppendCase{50194, Event(1, 0xB0, {1, 2}), false}),
                         [](const auto& info) {
                           // Test names may hold only letters, digits and underscores, so the
                           // first case becomes 50191Plus8.
                           return std::to_string(info.param.size) + "Plus" +
                                  std::to_string(info.param.event.size());
                         });

struct RangeCase {
  std::string name;
  Bytes events;
  int highest;
  int lowest;
};
void PrintTo(const RangeCase& c, std::ostream* os) { *os << c.name; }

class NoteRangeTest : public PatternMemoryTest, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(NoteRangeTest, FindsHighestAndLowestKey) {
  KeyRange range = NoteRange(*song, Add(GetParam().events));
  EXPECT_EQ(range.highest, GetParam().highest);
  EXPECT_EQ(range.lowest, GetParam().lowest);
}

// Without notes the range is 72 to 48, with highest above lowest. A highest key of 0 or a lowest
// of 127 counts as not found and falls back to the same defaults, which is why OnlyKeyZero gives
// 72 and 0, and OnlyKey127 gives 127 and 48. The last case has no end marker, so the walk must
// stop at the broken sysex.
INSTANTIATE_TEST_SUITE_P(
    Cases, NoteRangeTest,
    ::testing::Values(RangeCase{"NoNotes", Cat({Event(0, 0xB0, {7, 1}), End()}), 72, 48},
                      RangeCase{"SeveralNotes", Cat({Note(0, 40), Note(5, 90), Note(9, 64), End()}),
                                90, 40},
                      RangeCase{"OnlyKeyZero", Cat({Note(0, 0), End()}), 72, 0},
                      RangeCase{"OnlyKey127", Cat({Note(0, 127), End()}), 127, 48},
                      RangeCase{"StopsAtASysexWithoutEnd",
                                Cat({Note(0, 50), Event(1, 0xF0, {0x40, 0x41})}), 50, 50}),
    [](const auto& info) { return info.param.name; });

TEST_F(PatternMemoryTest, NoteRangeOfTheOpenPatternReadsTheEditBuffer) {
  int16_t p = Add(kEvents);
  ASSERT_TRUE(OpenPatternForEdit(*song, p));
  Bytes note = Note(40, 100);
  ASSERT_TRUE(AppendEvent(*song, note.data(), uint32_t(note.size())));
  EXPECT_EQ(NoteRange(*song, p).highest, 100);
}

TEST_F(PatternMemoryTest, EveryWriterRefindsThePlayersOfItsEvents) {
  int16_t parent = Add(kEvents);
  int16_t child = Child(parent);
  ASSERT_TRUE(MovePatternToTrack(*song, 3, parent));
  ASSERT_TRUE(MovePatternToTrack(*song, 5, child));
  // Installed after the moves, so their own refinds are not recorded.
  Play();
  ASSERT_TRUE(OpenPatternForEdit(*song, parent));
  EXPECT_TRUE(Refound(3));
  refound.clear();
  ASSERT_TRUE(AppendEvent(*song, kAdded.data(), uint32_t(kAdded.size())));
  EXPECT_TRUE(Refound(3));
  refound.clear();
  ASSERT_TRUE(ClosePatternEdit(*song, parent, true));
  EXPECT_TRUE(Refound(3));
  // The child on track 5 plays the parent's block, which the close has just replaced.
  EXPECT_TRUE(Refound(5));
  refound.clear();
  ASSERT_TRUE(OpenPatternForEdit(*song, child));
  ASSERT_TRUE(ClosePatternEdit(*song, child, false));
  // One refind for the open and one for the close. Track 3 is absent because discarding a child's
  // edit leaves the parent's events where they were.
  EXPECT_EQ(refound, (std::vector<int16_t>{5, 5}));
}

}  // namespace
}  // namespace tessera

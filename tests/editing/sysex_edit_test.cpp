/*
 * Checks the text form of a system exclusive message and its replacement inside an open pattern.
 * The first tests turn bytes into text and text into bytes without a song. The fixture then opens
 * a pattern, hands ReplaceSysexEvent a pointer into the edit buffer, and compares the pattern's
 * events, end offset, change counter and undo state. A pattern has to be open before a
 * replacement, because the event is addressed by its place in that buffer.
 */
#include "editing/sysex_edit.h"

#include <gtest/gtest.h>

#include "editing/pattern_rig.h"
#include "model/message_ids.h"
#include "support/test_support.h"

namespace tessera::editing {
namespace {

using test::Bytes;
using test::Cat;
using test::Event;
using test::NoteEvent;

// Each byte becomes two digits, so 0x0a is written as 0A with its leading zero, and zero bytes
// give an empty text.
TEST(SysexText, IsUpperCaseHexSeparatedByCommas) {
  const uint8_t bytes[] = {0xF0, 0x43, 0x0a, 0x7F, 0xF7};
  EXPECT_EQ(FormatSysexText(bytes, 5), "F0,43,0A,7F,F7");
  EXPECT_EQ(FormatSysexText(bytes, 0), "");
}

TEST(SysexText, ReadsWellFormedMessages) {
  struct Case {
    const char* text;
    Bytes bytes;
  };
  const Case cases[] = {
      {"F0,43,10,F7", {0xF0, 0x43, 0x10, 0xF7}},
      {"F0,3,F7", {0xF0, 0x03, 0xF7}},  // one digit is a number too
      {"F0,F7", {0xF0, 0xF7}},
      {"F0,7F,00,F7", {0xF0, 0x7F, 0x00, 0xF7}},
  };
  for (const Case& c : cases) {
    SysexParse r = ParseSysexText(c.text);
    EXPECT_TRUE(r.ok) << c.text;
    EXPECT_EQ(r.bytes, c.bytes) << c.text;
  }
}

TEST(SysexText, RefusesBadTextWithTheMessageAndTheCharactersToSelect) {
  struct Case {
    const char* text;
    int message;
    size_t offset;
    size_t length;
  };
  // Offsets count characters of the text, not bytes of the message: in "F0,43,8,F0,F7" the
  // one-digit number makes the inner F0 start at character 8. Syntax errors select one character,
  // a misplaced status byte selects its two digits, and a length of 0 means there is nothing to
  // select. The 32 rows do not begin with F0; the 33 rows do, but lack the closing F7.
  const Case cases[] = {
      {"f0,43,f7", 34, 0, 1},   // lower case is not a digit
      {"F0,,F7", 34, 3, 1},     // an empty number: the second comma
      {"F0, 43,F7", 34, 3, 1},  // a space
      {"F0,433,F7", 34, 5, 1},  // a third digit
      {"F0,43,F7,", 34, 8, 1},  // a comma with nothing after it
      {"F0,43,10", 33, 0, 0},
      {"43,F7", 32, 0, 0},
      {"", 32, 0, 0},
      {"F0", 33, 0, 0},
      // A status byte inside would end or break the message when it is sent.
      {"F0,43,90,F7", 34, 6, 2},
      {"F0,F7,F7", 34, 3, 2},
      {"F0,43,8,F0,F7", 34, 8, 2},
  };
  for (const Case& c : cases) {
    SysexParse r = ParseSysexText(c.text);
    EXPECT_FALSE(r.ok) << c.text;
    EXPECT_EQ(r.message, c.message) << c.text;
    EXPECT_EQ(r.errorOffset, c.offset) << c.text;
    EXPECT_EQ(r.errorLength, c.length) << c.text;
  }
}

class SysexReplaceTest : public ::testing::Test {
 protected:
  // The ASSERT macros return from this helper alone, so a failure here is reported but does not
  // stop the calling test by itself.
  void OpenWith(const Bytes& events) {
    song = MakeSong();
    pattern = test::AddPattern(*song, 0, 0, 768, events);
    ASSERT_GE(pattern, 0);
    ASSERT_TRUE(OpenPatternForEdit(*song, pattern));
  }
  // The event at `offset` bytes into the edit buffer.
  uint8_t* At(uint32_t offset) { return song->edit.buffer.get() + offset; }

  std::unique_ptr<Song> song;
  int16_t pattern = -1;
  test::MessageRecorder messages;
};

TEST_F(SysexReplaceTest, ReplacesTheEventAtItsTimeAndMovesTheRest) {
  Bytes before = NoteEvent(0, 0x90, 60);
  Bytes sysex = Event(96, 0xF0, {0x41, 0x10, 0x42, 0xF7});
  Bytes after = NoteEvent(200, 0x90, 64);
  OpenWith(Cat({before, sysex, after}));
  // The baseline is read after the pattern is opened, so that the difference checked later comes
  // from the replacement alone.
  int32_t modified = song->selection.modifiedCount;
  SysexParse parsed = ParseSysexText("F0,43,10,F7");
  ASSERT_TRUE(parsed.ok);
  ASSERT_TRUE(ReplaceSysexEvent(*song, At(uint32_t(before.size())), parsed.bytes));
  EXPECT_EQ(test::EventBytesOf(*song, pattern),
            Cat({before, Event(96, 0xF0, {0x43, 0x10, 0xF7}), after}));
  // The new event takes 7 bytes: three of time, the F0 as status, then 43 10 F7. The end offset
  // counts the end marker as well as the events.
  EXPECT_EQ(song->edit.endOffset, before.size() + 7 + after.size() + kEndMarkerSize);
  EXPECT_EQ(song->selection.modifiedCount, modified + 1);
  EXPECT_TRUE(messages.Ids().empty());
}

TEST_F(SysexReplaceTest, ALongerMessageGrowsThePattern) {
  Bytes sysex = Event(10, 0xF0, {0xF7});
  Bytes after = NoteEvent(20, 0x90, 64);
  OpenWith(Cat({sysex, after}));
  // The stored event grows from 5 to 11 bytes, so the note behind it has to move up by 6 without
  // being overwritten.
  std::vector<uint8_t> bytes = {0xF0, 1, 2, 3, 4, 5, 6, 0xF7};
  ASSERT_TRUE(ReplaceSysexEvent(*song, At(0), bytes));
  EXPECT_EQ(test::EventBytesOf(*song, pattern),
            Cat({Event(10, 0xF0, {1, 2, 3, 4, 5, 6, 0xF7}), after}));
}

TEST_F(SysexReplaceTest, AMessageTooLargeForTheEditBufferChangesNothing) {
  Bytes sysex = Event(10, 0xF0, {0x01, 0xF7});
  OpenWith(sysex);
  // The copy runs up to the end offset, so it covers the end marker too and would show a partial
  // write left by the refusal.
  Bytes image(song->edit.buffer.get(), song->edit.buffer.get() + song->edit.endOffset);
  // The message alone is as long as the whole limit, so the time bytes and the end marker push it
  // over.
  std::vector<uint8_t> huge(kMaxEditablePattern, 0x01);
  huge.front() = 0xF0;
  huge.back() = 0xF7;
  EXPECT_FALSE(ReplaceSysexEvent(*song, At(0), huge));
  EXPECT_EQ(messages.Ids(), std::vector<int>{msg::kTooLargeToEdit});
  EXPECT_EQ(Bytes(song->edit.buffer.get(), song->edit.buffer.get() + song->edit.endOffset), image);
  // The largest that fits is taken.
  std::vector<uint8_t> fits(kMaxEditablePattern - kEndMarkerSize - 3, 0x01);
  fits.front() = 0xF0;
  fits.back() = 0xF7;
  EXPECT_TRUE(ReplaceSysexEvent(*song, At(0), fits));
  // Three time bytes, the message and the end marker add up to exactly the limit, which is still
  // accepted.
  EXPECT_EQ(song->edit.endOffset, kMaxEditablePattern);
}

TEST_F(SysexReplaceTest, RefusesAnEventThatIsNotASystemExclusiveOfTheOpenPattern) {
  Bytes note = NoteEvent(0, 0x90, 60);
  OpenWith(note);
  std::vector<uint8_t> bytes = {0xF0, 0x43, 0xF7};
  EXPECT_FALSE(ReplaceSysexEvent(*song, At(0), bytes));
  EXPECT_FALSE(ReplaceSysexEvent(*song, nullptr, bytes));
  // These bytes form a well-formed event with time 0 and status F0, but they lie outside the edit
  // buffer, so the address has to be what refuses them.
  uint8_t elsewhere[8] = {0, 0, 0, 0xF0, 0xF7};
  EXPECT_FALSE(ReplaceSysexEvent(*song, elsewhere, bytes));
  EXPECT_EQ(test::EventBytesOf(*song, pattern), note);
}

TEST_F(SysexReplaceTest, AReplacementIsUndoneAndRedoneAtEventLevel) {
  Bytes before = NoteEvent(0, 0x90, 60);
  Bytes sysex = Event(96, 0xF0, {0x41, 0x10, 0x42, 0x12, 0xF7});
  Bytes after = NoteEvent(200, 0x90, 64);
  OpenWith(Cat({before, sysex, after}));
  Bytes original = test::EventBytesOf(*song, pattern);
  int32_t modified = song->selection.modifiedCount;
  // The note after the message is selected; its offset moves with the change.
  std::vector<uint32_t> selected = {uint32_t(before.size() + sysex.size())};
  // The stored event shrinks from 9 to 6 bytes, so the selected note, at offset 8 + 9 = 17 before
  // the change, starts at 14 after it.
  std::vector<uint8_t> bytes = {0xF0, 0x43, 0xF7};
  ASSERT_TRUE(ReplaceSysexEvent(*song, At(uint32_t(before.size())), bytes, &selected));
  Bytes replaced = test::EventBytesOf(*song, pattern);
  EXPECT_EQ(replaced, Cat({before, Event(96, 0xF0, {0x43, 0xF7}), after}));
  EXPECT_EQ(song->selection.modifiedCount, modified + 1);
  EXPECT_TRUE(song->undo.UndoExists(UndoKind::Event));
  EXPECT_FALSE(song->undo.UndoExists(UndoKind::Song));

  std::vector<uint32_t> restored;
  // Undo hands back the selection offsets along with the events; they are needed because offsets
  // taken before a change of length no longer point at the same events.
  ASSERT_EQ(song->undo.Undo(*song, UndoKind::Event, &restored), UndoResult::Restored);
  EXPECT_EQ(test::EventBytesOf(*song, pattern), original);
  EXPECT_EQ(song->edit.endOffset, original.size() + kEndMarkerSize);
  EXPECT_EQ(restored, selected);
  // Undo takes the change counter back to its old value and Redo raises it again, so the count
  // follows the state of the song and not the number of operations.
  EXPECT_EQ(song->selection.modifiedCount, modified);

  ASSERT_EQ(song->undo.Redo(*song, UndoKind::Event), UndoResult::Restored);
  EXPECT_EQ(test::EventBytesOf(*song, pattern), replaced);
  EXPECT_EQ(song->edit.endOffset, replaced.size() + kEndMarkerSize);
  EXPECT_EQ(song->selection.modifiedCount, modified + 1);
}

TEST_F(SysexReplaceTest, TheSameBytesOrARefusalTakeNoSnapshot) {
  Bytes sysex = Event(10, 0xF0, {0x43, 0x10, 0xF7});
  Bytes note = NoteEvent(20, 0x90, 64);
  OpenWith(Cat({sysex, note}));
  int32_t modified = song->selection.modifiedCount;
  // The same message again: the dialog closes, the song is as it was.
  EXPECT_TRUE(ReplaceSysexEvent(*song, At(0), {0xF0, 0x43, 0x10, 0xF7}));
  std::vector<uint8_t> huge(kMaxEditablePattern, 0x01);
  huge.front() = 0xF0;
  huge.back() = 0xF7;
  EXPECT_FALSE(ReplaceSysexEvent(*song, At(0), huge));
  // This offset is that of the note behind the message, so the refusal is about the kind of event.
  EXPECT_FALSE(ReplaceSysexEvent(*song, At(uint32_t(sysex.size())), {0xF0, 0xF7}));
  // Checked after all three calls: neither the accepted call with equal bytes nor the two refusals
  // may leave an undo step.
  EXPECT_FALSE(song->undo.UndoExists());
  EXPECT_EQ(song->selection.modifiedCount, modified);
  EXPECT_EQ(test::EventBytesOf(*song, pattern), Cat({sysex, note}));

  // A message of the same length with another byte is a change.
  ASSERT_TRUE(ReplaceSysexEvent(*song, At(0), {0xF0, 0x43, 0x11, 0xF7}));
  EXPECT_TRUE(song->undo.UndoExists(UndoKind::Event));
  EXPECT_EQ(song->selection.modifiedCount, modified + 1);
}

}  // namespace
}  // namespace tessera::editing

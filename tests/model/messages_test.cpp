/*
 * Checks the string table and the messages built from it: lookup by id, placeholder filling, and
 * what reaches the sink. The recorder stands in for the sink, keeping the reports in order and
 * supplying the answer to questions.
 */
#include "model/messages.h"

#include <gtest/gtest.h>

#include "model/message_ids.h"
#include "model/string_table.h"
#include "support/test_support.h"

namespace tessera {
namespace {

TEST(StringTable, IdsAreSortedAndUnique) {
  // The strict comparison of neighbours proves both order and uniqueness, since a repeated id
  // would fail it.
  for (int i = 1; i < kStringTableSize; ++i)
    ASSERT_LT(kStringTable[i - 1].id, kStringTable[i].id) << "at entry " << i;
}

TEST(StringTable, EveryMessageCoreReportsHasItsText) {
  const int ids[] = {msg::kNoMorePatterns, msg::kNoPatternEntries, msg::kTooLargeToEdit,
                     msg::kPatternTooLarge, msg::kConvertChildToParent, msg::kUnterminatedNotes,
                     msg::kRunningShortOfMemory, msg::kBadDataAborted, msg::kKeyChannelInUse};
  for (int id : ids) EXPECT_NE(StringText(id), nullptr) << id;
  EXPECT_STREQ(StringText(31), "No Pattern entries left on this Track");
  // An id without an entry gives null, so a caller has to check before using the text.
  EXPECT_EQ(StringText(999999), nullptr);
}

TEST(Messages, PlaceholdersAreFilledInOrder) {
  EXPECT_EQ(FormatMessage(msg::kNotEnoughTracksToLoad, {"SONG.SNG"}),
            "There are not enough free Tracks available to load SONG.SNG");
  // Only the first 34 characters are compared, just enough to include the filled-in count.
  EXPECT_EQ(FormatMessage(msg::kUnterminatedNotes, {"3"}).substr(0, 34), "This track contains 3 unterminated");
  // A placeholder without an argument becomes empty text.
  EXPECT_EQ(FormatMessage(msg::kNotEnoughTracksToLoad), "There are not enough free Tracks available to load ");
}

TEST(Messages, TheSinkGetsCaptionIconAndAnswer) {
  test::MessageRecorder recorder;
  // AskYesNo returns this value. It passes no icon here, yet its report must carry the question
  // icon.
  recorder.answer = true;
  ShowMessage(msg::kNoMoreDrums, "Add Drum", MessageIcon::Information);
  EXPECT_TRUE(AskYesNo(msg::kConvertChildToParent, "Bass line"));
  ASSERT_EQ(recorder.reports.size(), 2u);
  EXPECT_EQ(recorder.reports[0].caption, "Add Drum");
  EXPECT_EQ(recorder.reports[0].icon, MessageIcon::Information);
  EXPECT_EQ(recorder.reports[1].caption, "Bass line");
  EXPECT_EQ(recorder.reports[1].icon, MessageIcon::Question);
  EXPECT_EQ(recorder.reports[1].text, "Do you wish to convert this Child to a Parent?");
}

}  // namespace
}  // namespace tessera

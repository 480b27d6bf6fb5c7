/*
 * Checks that storing notepad text raises the modified count only when the text differs, that text
 * one character over the limit is refused with the old text kept, and that a new song starts with
 * none.
 */
#include "editing/notepad_text.h"

#include <gtest/gtest.h>

#include "model/song.h"

namespace tessera::editing {
namespace {

TEST(NotepadText, IsStoredUpToItsLimitAndCounted) {
  auto song = MakeSong();
  int32_t modified = song->selection.modifiedCount;
  EXPECT_TRUE(SetNotepadText(*song, "Verse twice"));
  EXPECT_EQ(song->notepad, "Verse twice");
  EXPECT_EQ(song->selection.modifiedCount, modified + 1);
  EXPECT_TRUE(SetNotepadText(*song, "Verse twice"));  // no change, no count
  EXPECT_EQ(song->selection.modifiedCount, modified + 1);
  EXPECT_TRUE(SetNotepadText(*song, std::string(kNotepadLimit, 'x')));
  EXPECT_FALSE(SetNotepadText(*song, std::string(kNotepadLimit + 1, 'y')));
  EXPECT_EQ(song->notepad, std::string(kNotepadLimit, 'x'));
  NewSong(*song);
  EXPECT_EQ(song->notepad, "");
}

}  // namespace
}  // namespace tessera::editing

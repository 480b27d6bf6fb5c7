/*
 * Checks the plain rules behind the file dialog: which file types exist, which of them each dialog
 * mode offers, and how names are shown, matched and given an extension. Each test walks a table of
 * inputs and expected results, so a new type, mode or name rule means a new row. The paths are
 * made up and no test here creates a file.
 */
#include "files/file_dialog_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessera {
namespace {

TEST(FileTypesTest, CodesWildcardsAndRadioTexts) {
  const std::pair<int16_t, const char*> cases[] = {
      {kSongType, "*.SNG"},      {kPatternType, "*.PAT"}, {kDrumKitType, "*.DRM"},
      {kPatchListType, "*.PLS"}, {kMidiType, "*.MID"},    {kDefinitionsType, "*.DEF"},
      {kLayoutType, "*.WND"},
  };
  for (auto [type, wildcard] : cases) {
    EXPECT_TRUE(IsFileType(type));
    EXPECT_STREQ(TypeInfo(type).wildcard, wildcard);
    // The wildcard must be exactly "*." plus the extension, in the same case, so the two cannot be
    // changed apart.
    EXPECT_EQ(std::string("*.") + TypeInfo(type).extension, wildcard);
  }
  EXPECT_STREQ(TypeInfo(kDrumKitType).radioText, ".D&RM (Drum Kit)");
  // The valid codes run from 411 to 417; these two lie just outside either end.
  EXPECT_FALSE(IsFileType(410));
  EXPECT_FALSE(IsFileType(418));
  // An unknown code yields the song entry instead of an error, so a caller that must notice bad
  // codes has to ask IsFileType first.
  EXPECT_EQ(TypeInfo(999).type, kSongType);
}

TEST(FileTypesTest, EachModeEnablesItsTypesAndNamesItself) {
  struct Case {
    DialogMode mode;
    std::vector<int16_t> enabled;
    const char* caption;
    const char* ok;
  };
  // Patch lists (414) are left out of Open and Save because they have two modes of their own; only
  // Delete offers all seven types.
  const Case cases[] = {
      {DialogMode::Open, {411, 412, 413, 415, 416, 417}, "Open File", "Open"},
      {DialogMode::Save, {411, 412, 413, 415, 416, 417}, "Save File", "Save"},
      {DialogMode::MergeSong, {411}, "Merge File", "Merge"},
      {DialogMode::MergeMidi, {415}, "Merge File", "Merge"},
      {DialogMode::PatchList, {414}, "Open File", "Open"},
      {DialogMode::SavePatchList, {414}, "Save File", "Save"},
      {DialogMode::Delete, {411, 412, 413, 414, 415, 416, 417}, "Delete File", "Delete"},
  };
  for (const Case& c : cases) {
    TypeSet set = EnabledTypes(c.mode);
    std::vector<int16_t> enabled;
    // Going through the whole code range catches a type enabled by mistake as well as a missing
    // one. The codes come out ascending, so the expected lists must be ascending too.
    for (int16_t type = kFirstFileType; type < kFirstFileType + kFileTypeCount; ++type)
      if (TypeEnabled(set, type)) enabled.push_back(type);
    EXPECT_EQ(enabled, c.enabled) << c.caption;
    EXPECT_STREQ(DialogCaption(c.mode), c.caption);
    EXPECT_STREQ(DialogOkText(c.mode), c.ok);
  }
}

TEST(FileNamesTest, DisplayNamesAndTheSongNameOfAMidiFile) {
  EXPECT_EQ(DisplayName("/home/me/songs/TUNE.SNG"), "TUNE.SNG");
  EXPECT_EQ(DisplayName(""), "");
  const std::pair<const char*, const char*> midi[] = {
      {"/a/TUNE.MID", "/a/TUNE.SNG"},
      {"/a/tune.mid", "/a/tune.SNG"},
      {"tune.midi", "tune.SNG"},
      {"/a/v1.2/tune", "/a/v1.2/tune.SNG"},
      {"/My Music/Tune.Mid", "/My Music/Tune.SNG"},
  };
  // Only an extension in the last path component is replaced: the dot in "v1.2" belongs to a
  // directory, so "/a/v1.2/tune" just gains ".SNG".
  for (auto [from, to] : midi) EXPECT_EQ(SongNameForMidiFile(from), to) << from;
}

TEST(FileNamesTest, WildcardsMatchWithoutCase) {
  // "*abd" against "abcabd" needs a second try: the star first stops before the leading "ab",
  // fails on "c", and must then stretch to the second "ab". In "a*c*" the last star matches
  // nothing at all.
  const std::tuple<const char*, const char*, bool> cases[] = {
      {"SONG.SNG", "*.SNG", true},
      {"song.sng", "*.SNG", true},
      {"song.sng.bak", "*.SNG", false},
      {"a.sng", "?.SNG", true},
      {"ab.sng", "?.SNG", false},
      {"x", "*", true},
      {"", "*", true},
      {"abcabd", "*abd", true},
      {"abc", "a*c*", true},
      {"tune.mid", "*.MID", true},
      {"tune.midi", "*.MID", false},
      {"abc", "abd", false},
  };
  for (auto [name, pattern, match] : cases)
    EXPECT_EQ(MatchesWildcard(name, pattern), match) << name << " " << pattern;
}

TEST(FileNamesTest, SaveGivesTheNameTheTypesExtension) {
  const std::pair<const char*, const char*> cases[] = {
      {"/a/SONG.TXT", "/a/SONG.SNG"}, {"/a/SONG", "/a/SONG.SNG"},
      {"/a/song.sng", "/a/song.sng"}, {"/a.b/c", "/a.b/c.SNG"},
      {"/a/x.y.txt", "/a/x.y.SNG"},   {"/a/.profile", "/a/.profile.SNG"},
  };
  // An extension that already fits is kept in the case it was typed, another one is replaced, and
  // a missing one is added. The leading dot of ".profile" does not start an extension, so the
  // whole name stays.
  for (auto [typed, saved] : cases) EXPECT_EQ(WithTypeExtension(typed, "SNG"), saved) << typed;
}

}  // namespace
}  // namespace tessera

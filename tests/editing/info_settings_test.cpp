/*
 * Checks the texts shown for a track, a pattern or a drum and how they are stored back when the
 * user presses OK. The usual path is a round trip: take a record's texts, change a few, store them
 * and look at the record itself. Stores are also watched through modifiedCount, which rises with
 * an accepted change, and through song-level Undo and Redo, which must give back the track and
 * pattern tables byte for byte. The fixture keeps a chain of three linked patterns beside an
 * unrelated one, so a rename can be followed through the family.
 */
#include "editing/info_settings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "editing/pattern_rig.h"
#include "model/drum_kit.h"

namespace tessera::editing {
namespace {

TEST(InfoSettings, TrackTextsShowOffForTheOffValues) {
  auto song = MakeSong();
  TrackRecord& t = song->tracks[3];
  SetName(t.name, "Bass");
  t.program = -1;
  t.bank = 5;
  t.channel = 2;
  t.port = 4;
  t.volume = 100;
  t.pan = -65;
  t.reverb = -1;
  t.chorus = 0;
  t.velocity = -3;
  t.transpose = 12;
  t.timeAdjust = -999;
  InfoTexts texts = TrackInfoTexts(*song, 3);
  EXPECT_EQ(texts.name, "Bass");
  // The entries follow the assignments above, less the port, which travels as a plain number. OFF
  // stands for -1 in program and reverb but for -65 in pan, where -1 is an ordinary position.
  // Velocity has no OFF, so its -3 is shown as it is.
  const std::array<std::string, kInfoNumberCount> expected = {"OFF", "5", "2",  "100", "OFF",
                                                              "OFF", "0", "-3", "12",  "-999"};
  EXPECT_EQ(texts.numbers, expected);
  EXPECT_EQ(texts.port, 4);
}

// Each case types one text into one field of a fresh song. A field that can be off reads the word
// in small or capital letters. A number outside the range goes to the nearest end, so a volume of
// -5 becomes -1, which is the same as off. Text without a number, such as "x", reads as 0.
TEST(InfoSettings, OkReadsEachFieldByItsRuleWithinItsRange) {
  struct Case {
    int field;
    const char* text;
    // The limit must be applied before the number is narrowed to this type: 99999 cut to 16 bits
    // would be -31073 and could not end at 127.
    int16_t stored;
  };
  const Case cases[] = {
      {kInfoVolume, "off", -1},
      {kInfoVolume, "OFF", -1},
      {kInfoVolume, "200", 127},
      {kInfoVolume, "-5", -1},
      {kInfoPan, "OFF", -65},
      {kInfoPan, "off", -65},
      {kInfoPan, "70", 63},
      {kInfoPan, "-64", -64},
      {kInfoPan, "-100", -65},
      {kInfoTimeAdjust, "1500", 999},
      {kInfoTimeAdjust, "-1500", -999},
      {kInfoTranspose, "-200", -127},
      {kInfoVelocity, "99999", 127},
      {kInfoProgram, "128", 127},
      {kInfoProgram, "x", 0},
      {kInfoBank, "off", -1},
      {kInfoChannel, "17", 16},
      {kInfoChannel, "off", 0},
      {kInfoChannel, " 9 ", 9},
      {kInfoReverb, "OFF", -1},
      {kInfoChorus, "64", 64},
      // Only the OFF fields take "OFF".
      {kInfoVelocity, "off", 0},
  };
  for (const Case& c : cases) {
    auto song = MakeSong();
    InfoTexts texts = TrackInfoTexts(*song, 0);
    texts.numbers[size_t(c.field)] = c.text;
    ASSERT_TRUE(StoreTrackInfo(*song, 0, texts));
    InfoTexts back = TrackInfoTexts(*song, 0);
    // Checks the value that went through the song; the next check reads the typed text directly,
    // and both routes must agree.
    EXPECT_EQ(ReadInfoNumber(c.field, back.numbers[size_t(c.field)]), c.stored)
        << c.field << " " << c.text;
    EXPECT_EQ(ReadInfoNumber(c.field, c.text), c.stored) << c.field << " " << c.text;
  }
}

TEST(InfoSettings, TrackOkStoresTheTrackAndCountsTheChange) {
  auto song = MakeSong();
  SetRecordTrack(*song, 1);
  InfoTexts texts = TrackInfoTexts(*song, 1);
  texts.name = "A name longer than twenty characters";
  texts.numbers[kInfoVolume] = "off";
  texts.numbers[kInfoChannel] = "5";
  texts.numbers[kInfoTimeAdjust] = "1500";
  texts.port = 3;
  int32_t modified = song->selection.modifiedCount;
  ASSERT_TRUE(StoreTrackInfo(*song, 1, texts));
  const TrackRecord& t = song->tracks[1];
  // Twenty characters are kept: "A name longer than " takes 19 and the t is the last.
  EXPECT_EQ(NameText(t.name), "A name longer than t");
  EXPECT_EQ(t.volume, -1);
  EXPECT_EQ(t.timeAdjust, 999);
  EXPECT_EQ(t.channel, 5);
  EXPECT_EQ(t.port, 3);
  EXPECT_EQ(song->selection.modifiedCount, modified + 1);
  // The recorder follows the record track's new port and channel.
  EXPECT_EQ(song->selection.recordPort, 3);
  // Tracks count channels from 1 and the recorder counts from 0, so channel 5 becomes 4. The port
  // is taken unchanged.
  EXPECT_EQ(song->selection.recordChannel, 4);
  EXPECT_EQ(song->tracks[1].record, 1);
  // Out of range: nothing.
  EXPECT_FALSE(StoreTrackInfo(*song, -1, texts));
  EXPECT_FALSE(StoreTrackInfo(*song, kTrackCount, texts));
  EXPECT_EQ(song->selection.modifiedCount, modified + 1);
}

TEST(InfoSettings, AProgramChosenByNameIsStoredOrOff) {
  auto song = MakeSong();
  int32_t modified = song->selection.modifiedCount;
  EXPECT_TRUE(StoreTrackProgram(*song, 2, 40));
  EXPECT_EQ(song->tracks[2].program, 40);
  EXPECT_TRUE(StoreTrackProgram(*song, 2, -1));
  EXPECT_EQ(TrackInfoTexts(*song, 2).numbers[kInfoProgram], "OFF");
  EXPECT_EQ(song->selection.modifiedCount, modified + 2);
  // A typed 128 is limited to 127, but here a program outside the range is refused and the track
  // keeps what it had. Of the negative numbers, -1 is accepted as OFF and -2 is not.
  EXPECT_FALSE(StoreTrackProgram(*song, 2, 128));
  EXPECT_FALSE(StoreTrackProgram(*song, 2, -2));  // the dialog's cancel mark
  EXPECT_FALSE(StoreTrackProgram(*song, -1, 5));
  EXPECT_EQ(song->tracks[2].program, -1);
}

TEST(InfoSettings, RenamingAPatternRenamesItsLinkedCopies) {
  auto song = MakeSong();
  int16_t parent = test::AddPattern(*song, 0, 0, 192, {});
  int16_t child = test::AddChild(*song, 1, parent, 384);
  int16_t other = test::AddPattern(*song, 2, 0, 192, {});
  SetName(song->patterns[size_t(other)].name, "Other");
  // From the child: the parent and the child both take the name.
  InfoTexts texts = PatternInfoTexts(*song, child);
  texts.name = "Chorus";
  texts.numbers[kInfoPan] = "70";
  texts.numbers[kInfoChannel] = "0";
  ASSERT_TRUE(StorePatternInfo(*song, child, texts));
  EXPECT_EQ(NameText(song->patterns[size_t(parent)].name), "Chorus");
  EXPECT_EQ(NameText(song->patterns[size_t(child)].name), "Chorus");
  EXPECT_EQ(NameText(song->patterns[size_t(other)].name), "Other");
  // The numbers are the pattern's own.
  EXPECT_EQ(song->patterns[size_t(child)].pan, 63);
  EXPECT_EQ(song->patterns[size_t(parent)].pan, -65);
  EXPECT_EQ(song->patterns[size_t(child)].channel, 0);
  EXPECT_FALSE(StorePatternInfo(*song, 400, texts));  // not in use
}

// The track and pattern tables as bytes: what a song-level Undo must give back.
std::vector<uint8_t> TablesOf(const Song& song) {
  // Taking sizeof of the tables works because their elements lie inside the Song. For a
  // std::vector it would measure only the handle, and the comparison would miss the records.
  std::vector<uint8_t> image(sizeof song.tracks + sizeof song.patterns);
  std::memcpy(image.data(), song.tracks.data(), sizeof song.tracks);
  std::memcpy(image.data() + sizeof song.tracks, song.patterns.data(), sizeof song.patterns);
  return image;
}

// A song with the links parent, child, grandchild, and a pattern called other outside the family.
// Three levels show whether a rename or its Undo reaches past the direct link.
class InfoUndoTest : public ::testing::Test {
 protected:
  // Also called by hand in a loop below: it replaces the song and sets the four indices again, so
  // nothing carries over between cases, the undo history included.
  void SetUp() override {
    song = MakeSong();
    parent = test::AddPattern(*song, 0, 0, 192, {});
    child = test::AddChild(*song, 1, parent, 384);
    grandchild = test::AddChild(*song, 2, child, 768);
    other = test::AddPattern(*song, 2, 0, 192, {});
    SetName(song->patterns[size_t(parent)].name, "Verse");
    SetName(song->patterns[size_t(child)].name, "Verse");
    SetName(song->patterns[size_t(grandchild)].name, "Verse");
    SetName(song->patterns[size_t(other)].name, "Other");
  }
  std::string NameOf(int16_t pattern) const {
    return NameText(song->patterns[size_t(pattern)].name);
  }

  std::unique_ptr<Song> song;
  int16_t parent = -1, child = -1, grandchild = -1, other = -1;
};

TEST_F(InfoUndoTest, EachSettingsChangeIsUndoneAndRedoneAtSongLevel) {
  struct Case {
    const char* what;
    std::function<bool(Song&, int16_t child)> change;
    // The case that sets OFF starts from 9, because going from -1 to -1 would change nothing and
    // leave nothing to undo.
    int16_t program = -1;  // track 1's program before the change
  };
  const Case cases[] = {
      {"track name and numbers",
       [](Song& s, int16_t) {
         InfoTexts t = TrackInfoTexts(s, 1);
         t.name = "Strings";
         t.numbers[kInfoVolume] = "off";
         t.numbers[kInfoPan] = "-20";
         t.numbers[kInfoTimeAdjust] = "1500";
         return StoreTrackInfo(s, 1, t);
       }},
      {"track port only",
       [](Song& s, int16_t) {
         InfoTexts t = TrackInfoTexts(s, 1);
         t.port = 5;
         return StoreTrackInfo(s, 1, t);
       }},
      {"pattern name from a linked copy",
       [](Song& s, int16_t c) {
         InfoTexts t = PatternInfoTexts(s, c);
         t.name = "Chorus";
         return StorePatternInfo(s, c, t);
       }},
      {"pattern numbers",
       [](Song& s, int16_t c) {
         InfoTexts t = PatternInfoTexts(s, c);
         t.numbers[kInfoTranspose] = "-200";
         t.numbers[kInfoChannel] = "3";
         return StorePatternInfo(s, c, t);
       }},
      {"program chosen by name", [](Song& s, int16_t) { return StoreTrackProgram(s, 1, 17); }},
      {"program set to OFF", [](Song& s, int16_t) { return StoreTrackProgram(s, 1, -1); }, 9},
  };
  for (const Case& c : cases) {
    SetUp();
    // Written straight into the record, before the image and the counter are read, so that it
    // belongs to the starting state and not to the change under test.
    song->tracks[1].program = c.program;
    std::vector<uint8_t> before = TablesOf(*song);
    int32_t counted = song->selection.modifiedCount;
    ASSERT_TRUE(c.change(*song, child)) << c.what;
    std::vector<uint8_t> after = TablesOf(*song);
    // Without a real difference the Undo and Redo comparisons below would pass for a store that
    // did nothing.
    ASSERT_NE(after, before) << c.what;
    EXPECT_EQ(song->selection.modifiedCount, counted + 1) << c.what;
    int32_t modified = song->selection.modifiedCount;
    ASSERT_TRUE(song->undo.UndoExists(UndoKind::Song)) << c.what;

    ASSERT_EQ(song->undo.Undo(*song, UndoKind::Song), UndoResult::Restored) << c.what;
    EXPECT_EQ(TablesOf(*song), before) << c.what;
    // The counter follows the history: one up for the change, one down for Undo, one up again for
    // Redo.
    EXPECT_EQ(song->selection.modifiedCount, modified - 1) << c.what;
    EXPECT_EQ(NameOf(parent), "Verse") << c.what;
    EXPECT_EQ(NameOf(grandchild), "Verse") << c.what;

    ASSERT_EQ(song->undo.Redo(*song, UndoKind::Song), UndoResult::Restored) << c.what;
    EXPECT_EQ(TablesOf(*song), after) << c.what;
    EXPECT_EQ(song->selection.modifiedCount, modified) << c.what;
  }
}

TEST_F(InfoUndoTest, RenamingALinkedCopyIsUndoneForTheWholeFamily) {
  int32_t modified = song->selection.modifiedCount;
  InfoTexts texts = PatternInfoTexts(*song, grandchild);
  texts.name = "Bridge";
  // The rename starts at the far end of the chain and still counts as one change, so a single Undo
  // must bring back all three names.
  ASSERT_TRUE(StorePatternInfo(*song, grandchild, texts));
  EXPECT_EQ(song->selection.modifiedCount, modified + 1);
  for (int16_t p : {parent, child, grandchild}) EXPECT_EQ(NameOf(p), "Bridge");
  ASSERT_EQ(song->undo.Undo(*song, UndoKind::Song), UndoResult::Restored);
  for (int16_t p : {parent, child, grandchild}) EXPECT_EQ(NameOf(p), "Verse");
  EXPECT_EQ(NameOf(other), "Other");
  EXPECT_EQ(song->selection.modifiedCount, modified);
  ASSERT_EQ(song->undo.Redo(*song, UndoKind::Song), UndoResult::Restored);
  for (int16_t p : {parent, child, grandchild}) EXPECT_EQ(NameOf(p), "Bridge");
  EXPECT_EQ(NameOf(other), "Other");
  EXPECT_EQ(song->selection.modifiedCount, modified + 1);
}

TEST_F(InfoUndoTest, AnOkThatChangesNothingTakesNoSnapshot) {
  // A change, undone: its Redo must survive OKs that change nothing.
  ASSERT_TRUE(StoreTrackProgram(*song, 1, 30));
  ASSERT_EQ(song->undo.Undo(*song, UndoKind::Song), UndoResult::Restored);
  std::vector<uint8_t> before = TablesOf(*song);
  int32_t modified = song->selection.modifiedCount;

  // The texts go back just as they were read, so this also needs each number to survive the way to
  // text and back. A snapshot taken here would discard the waiting Redo.
  ASSERT_TRUE(StoreTrackInfo(*song, 1, TrackInfoTexts(*song, 1)));
  ASSERT_TRUE(StorePatternInfo(*song, child, PatternInfoTexts(*song, child)));
  // OK of a dialog counts as a change of the song even so; choosing the
  // program the track already has does not.
  EXPECT_EQ(song->selection.modifiedCount, modified + 2);
  ASSERT_TRUE(StoreTrackProgram(*song, 1, song->tracks[1].program));
  EXPECT_EQ(song->selection.modifiedCount, modified + 2);
  EXPECT_EQ(TablesOf(*song), before);
  EXPECT_FALSE(song->undo.UndoExists());
  ASSERT_TRUE(song->undo.RedoExists(UndoKind::Song));
  ASSERT_EQ(song->undo.Redo(*song, UndoKind::Song), UndoResult::Restored);
  EXPECT_EQ(song->tracks[1].program, 30);
}

TEST_F(InfoUndoTest, RefusedStoresTakeNoSnapshot) {
  int32_t modified = song->selection.modifiedCount;
  // The texts do differ from the song, so only the bad index can be the reason for the refusal.
  InfoTexts texts = TrackInfoTexts(*song, 1);
  texts.name = "Changed";
  EXPECT_FALSE(StoreTrackInfo(*song, kTrackCount, texts));
  EXPECT_FALSE(StorePatternInfo(*song, 400, texts));
  EXPECT_FALSE(StoreTrackProgram(*song, 1, 128));
  EXPECT_FALSE(StoreTrackProgram(*song, -1, 5));
  EXPECT_FALSE(song->undo.UndoExists());
  EXPECT_EQ(song->selection.modifiedCount, modified);
}

TEST_F(InfoUndoTest, UndoingTheRecordTracksChannelGivesTheRecorderItsOldChannel) {
  SetRecordTrack(*song, 1);
  song->tracks[1].channel = 2;
  song->tracks[1].port = 1;
  // The channel and port were set behind the recorder's back, so the track is chosen again to hand
  // them over: channel 2 becomes record channel 1.
  SetRecordTrack(*song, 1);
  InfoTexts texts = TrackInfoTexts(*song, 1);
  texts.numbers[kInfoChannel] = "9";
  texts.port = 4;
  ASSERT_TRUE(StoreTrackInfo(*song, 1, texts));
  EXPECT_EQ(song->selection.recordChannel, 8);
  EXPECT_EQ(song->selection.recordPort, 4);
  ASSERT_EQ(song->undo.Undo(*song, UndoKind::Song), UndoResult::Restored);
  // The recorder's port and channel are kept in the selection, apart from the track table, so
  // restoring the tables alone would leave it on channel 8.
  EXPECT_EQ(song->selection.recordChannel, 1);
  EXPECT_EQ(song->selection.recordPort, 1);
  ASSERT_EQ(song->undo.Redo(*song, UndoKind::Song), UndoResult::Restored);
  EXPECT_EQ(song->selection.recordChannel, 8);
  EXPECT_EQ(song->selection.recordPort, 4);
}

TEST(InfoSettings, DrumOkReadsTheKeyFromItsNoteName) {
  DrumKit kit;
  InitDrumKit(kit);
  DrumInfoTexts texts = DrumInfoTextsOf(kit, 5);
  EXPECT_EQ(texts.channel, "10");
  EXPECT_EQ(texts.key, "F  0");
  texts.kitName = "Rock Kit";
  texts.drumName = "Crash";
  // Small letters without a space are accepted, while the text shown is padded, as in "C# 3".
  // Octaves start at -2, so c#3 is (3 + 2) * 12 + 1 = 61.
  texts.key = "c#3";
  texts.channel = "0";
  texts.velocity = "0";
  texts.length = "1500";
  ASSERT_TRUE(StoreDrumInfo(kit, 5, texts));
  const DrumRecord& d = kit.drums[5];
  EXPECT_EQ(NameText(kit.name), "Rock Kit");
  EXPECT_EQ(NameText(d.name), "Crash");
  EXPECT_EQ(d.key, 61);
  // A drum needs a real channel and a velocity that sounds, so 0 is raised to 1 in both; a track's
  // channel may stay 0.
  EXPECT_EQ(d.channel, 1);
  EXPECT_EQ(d.velocity, 1);
  EXPECT_EQ(d.length, 999);
  EXPECT_EQ(kit.keyMap[61].drum, 5);  // the key map follows
  EXPECT_EQ(DrumInfoTextsOf(kit, 5).key, "C# 3");
}

}  // namespace
}  // namespace tessera::editing

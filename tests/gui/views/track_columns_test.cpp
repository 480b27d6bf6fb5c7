/*
 * Checks the track list's columns as plain data, with no window open. A test takes the default
 * column table, may fit it to a song or apply a column choice, and then lays it out. Layout writes
 * each column's x and pixel width and may correct the splitter, so headings and hit tests mean
 * something only after it. Text is measured by small stand-alone functions with fixed character
 * widths, which lets every expected width be worked out by hand. Cell texts, pictures and forms
 * are checked separately on single track records.
 */
#include "views/track_columns.h"

#include <gtest/gtest.h>

#include <memory>

#include "model/patch_list.h"
#include "model/song.h"
#include "model/tracks.h"

namespace tessera {
namespace {

// Needs columns that have been laid out, because a pixel width above 0 is what counts as shown. A
// column cut by the splitter is still listed while one pixel of it remains.
std::vector<std::string> ShownHeadings(const TrackColumns& columns) {
  std::vector<std::string> headings;
  // Walks the screen order rather than the table order, so the returned list reads from left to
  // right.
  for (int16_t index : TrackColumnScreenOrder())
    if (columns[size_t(index)].pixelWidth > 0) headings.push_back(columns[size_t(index)].heading);
  return headings;
}

TEST(TrackColumnsTest, AStartingWindowShowsNameProgChPRecAndMidiInScreenOrder) {
  TrackColumns columns = DefaultTrackColumns();
  // The natural setting asks layout for the full width of the shown columns; the variable then
  // holds that width, as the splitter check below expects.
  int16_t splitter = kSplitterNatural;
  int width = LayOutTrackColumns(columns, splitter, 6, 12);
  EXPECT_EQ(ShownHeadings(columns),
            (std::vector<std::string>{"Name", "Prog", "Ch", "P", "Rec", "Midi"}));
  // The column widths add up to 24 characters, and at 6 pixels each that is 144.
  EXPECT_EQ(width, (5 + 5 + 3 + 2 + 5 + 4) * 6);
  EXPECT_EQ(splitter, width);
  // Name takes 5 characters or 30 pixels, so Prog starts at 30, and Prog's own 5 characters put Ch
  // at 60.
  EXPECT_EQ(columns[kColumnProg].x, 30);
  EXPECT_EQ(columns[kColumnCh].x, 60);
  EXPECT_EQ(columns[kColumnMidi].y, kHeadingsTop);
  EXPECT_EQ(columns[kColumnMidi].height, 13);
  // The table keeps the file's order, the screen puts "Prog" before "Patch".
  EXPECT_LT(ScreenPositionOf(kColumnProg), ScreenPositionOf(kColumnPatch));
  EXPECT_EQ(std::string(columns[kColumnPatch].heading), "Patch");
}

TEST(TrackColumnsTest, AColumnPassingTheSplitterIsCutAndTheRestHidden) {
  TrackColumns columns = DefaultTrackColumns();
  int16_t splitter = 70;  // inside "Ch" (60..77)
  int width = LayOutTrackColumns(columns, splitter, 6, 12);
  EXPECT_EQ(width, 70);
  EXPECT_EQ(splitter, 70);
  // Ch would run over 18 pixels from 60, but the splitter at 70 leaves it 10.
  EXPECT_EQ(columns[kColumnCh].pixelWidth, 10);
  EXPECT_EQ(ShownHeadings(columns), (std::vector<std::string>{"Name", "Prog", "Ch"}));
  // A column includes its left edge and excludes its right one: 69 is the last pixel of Ch, 70
  // hits nothing, and 30 already belongs to Prog.
  EXPECT_EQ(TrackColumnAt(columns, 69), kColumnCh);
  EXPECT_EQ(TrackColumnAt(columns, 70), -1);
  EXPECT_EQ(TrackColumnAt(columns, 0), kColumnName);
  EXPECT_EQ(TrackColumnAt(columns, 30), kColumnProg);
}

TEST(TrackColumnsTest, CellsShowNumbersOffValuesAndPortLetters) {
  auto song = MakeSong();
  PatchListTable lists;
  InitPatchListTable(lists);
  InitNewPatchList(lists.slots[0]);
  SetRouting(lists, 0, 2, 0);
  TrackRecord t = song->tracks[0];
  // The setter is a plain function pointer, which works because the lambdas in the table capture
  // nothing.
  struct Case {
    int column;
    void (*set)(TrackRecord&);
    std::string want;
  };
  // Off values differ by field: channel 0, pan -65 (one below the lowest pan, -64), and -1 for
  // program, bank and reverb. A Patch cell stays empty without a channel or a program. Ports count
  // from 0, so 2 reads "C".
  const Case cases[] = {
      {kColumnCh, [](TrackRecord& r) { r.channel = 0; }, "OFF"},
      {kColumnCh, [](TrackRecord& r) { r.channel = 16; }, "16"},
      {kColumnPatch, [](TrackRecord& r) { r.channel = 0, r.program = 5; }, ""},
      {kColumnPatch, [](TrackRecord& r) { r.channel = 3, r.program = -1; }, ""},
      {kColumnPatch, [](TrackRecord& r) { r.channel = 3, r.program = 5; }, "??? 5"},
      {kColumnPan, [](TrackRecord& r) { r.pan = -65; }, "OFF"},
      {kColumnPan, [](TrackRecord& r) { r.pan = 0; }, "0"},
      {kColumnPan, [](TrackRecord& r) { r.pan = -64; }, "-64"},
      {kColumnPort, [](TrackRecord& r) { r.port = 0; }, "A"},
      {kColumnPort, [](TrackRecord& r) { r.port = 2; }, "C"},
      {kColumnProg, [](TrackRecord& r) { r.program = -1; }, "OFF"},
      {kColumnProg, [](TrackRecord& r) { r.program = 0; }, "0"},
      {kColumnBank, [](TrackRecord& r) { r.bank = -1; }, "OFF"},
      {kColumnVol, [](TrackRecord& r) { r.volume = 100; }, "100"},
      {kColumnRev, [](TrackRecord& r) { r.reverb = -1; }, "OFF"},
      {kColumnChor, [](TrackRecord& r) { r.chorus = 0; }, "0"},
      {kColumnVel, [](TrackRecord& r) { r.velocity = -12; }, "-12"},
      {kColumnTran, [](TrackRecord& r) { r.transpose = 7; }, "7"},
      {kColumnTime, [](TrackRecord& r) { r.timeAdjust = -999; }, "-999"},
      {kColumnName, [](TrackRecord& r) { SetName(r.name, "Strings"); }, "Strings"},
  };
  for (const Case& c : cases) {
    // Each case edits its own copy, so one case's change cannot reach the next.
    TrackRecord r = t;
    c.set(r);
    EXPECT_EQ(TrackCellText(c.column, r, &lists), c.want) << c.column;
  }
  EXPECT_EQ(TrackCellText(kColumnPatch, t, nullptr), "");
}

TEST(TrackColumnsTest, MuteSoloAndRecShowTheirPressedPicturesWhenSet) {
  TrackRecord t;
  EXPECT_STREQ(TrackCellPicture(kColumnMute, t), "MUTE_BUT");
  EXPECT_STREQ(TrackCellPicture(kColumnRec, t), "REC_BUT");
  t.mute = t.solo = t.record = 1;
  EXPECT_STREQ(TrackCellPicture(kColumnMute, t), "MUTE_PRESSED");
  // Solo shares Mute's pressed picture; Rec has its own.
  EXPECT_STREQ(TrackCellPicture(kColumnSolo, t), "MUTE_PRESSED");
  EXPECT_STREQ(TrackCellPicture(kColumnRec, t), "REC_PRESSED");
  EXPECT_EQ(TrackCellPicture(kColumnName, t), nullptr);
  EXPECT_EQ(CellFormOf(kColumnMidi), CellForm::Lamp);
  EXPECT_EQ(CellFormOf(kColumnVel), CellForm::Number);
}

// Every character is 6 pixels wide, as the tests' font would measure it.
int SixPerCharacter(std::string_view text) { return int(text.size()) * 6; }

TEST(TrackColumnsTest, NameFollowsTheWidestNameAndTheSplitterFollowsTheColumn) {
  auto song = MakeSong();
  SetName(song->tracks[3].name, "A rather long name");  // 18 characters, 108 pixels
  // These 34 characters would give a far wider column than the 19 expected below, so the check
  // fails if an unused track is measured.
  SetName(song->tracks[40].name, "An unused track with a longer name");
  TrackColumns columns = DefaultTrackColumns();
  int16_t splitter = 300;
  EXPECT_TRUE(FitTrackColumnWidths(columns, splitter, *song, nullptr, SixPerCharacter, 6));
  // The margin and the rounding up are both in this sum: 115 / 6 is 19 in whole numbers.
  EXPECT_EQ(columns[kColumnName].width, (108 + 6 + 1) / 6);
  // Name grows from 5 to 19 characters, and the splitter moves by the same 84 pixels, to 384.
  EXPECT_EQ(splitter, 300 + (19 - 5) * 6);
  // A second fit finds nothing to change and returns false.
  EXPECT_FALSE(FitTrackColumnWidths(columns, splitter, *song, nullptr, SixPerCharacter, 6));

  // All sixteen names are shortened, since one long name left over would keep the column wide.
  for (int track = 0; track < 16; ++track) SetName(song->tracks[size_t(track)].name, "X");
  EXPECT_TRUE(FitTrackColumnWidths(columns, splitter, *song, nullptr, SixPerCharacter, 6));
  EXPECT_EQ(columns[kColumnName].width, MinimumColumnWidth(kColumnName));
  // The splitter gives back the 84 pixels it had gained.
  EXPECT_EQ(splitter, 300);
}

TEST(TrackColumnsTest, PatchFitsTheProgramNamesOfTracksWithAChannelAndNeverShrinksBelow13) {
  auto song = MakeSong();
  PatchListTable lists;
  InitPatchListTable(lists);
  InitNewPatchList(lists.slots[0]);
  SetPatchName(lists.slots[0], 1, "Bright Acoustic Gr");
  song->tracks[0].program = 1;
  song->tracks[0].channel = 0;  // no channel: not measured
  TrackColumns columns = DefaultTrackColumns();
  // Patch is not among the starting headings, so it is switched on before its growth is expected
  // to move the splitter.
  columns[kColumnPatch].shown = 1;
  int16_t splitter = 500;
  FitTrackColumnWidths(columns, splitter, *song, &lists, SixPerCharacter, 6);
  EXPECT_EQ(columns[kColumnPatch].width, 13);
  // Taken after the first fit, because that call may itself move the splitter.
  const int16_t before = splitter;
  song->tracks[0].channel = 1;  // "??? Bright Acoustic Gr": 22 characters
  EXPECT_TRUE(FitTrackColumnWidths(columns, splitter, *song, &lists, SixPerCharacter, 6));
  // The 22 characters need 132 pixels, and (132 + 7) / 6 is 23. That is 10 characters above the
  // minimum of 13, so the splitter moves 60 pixels.
  EXPECT_EQ(columns[kColumnPatch].width, (22 * 6 + 7) / 6);
  EXPECT_EQ(splitter, before + (23 - 13) * 6);
}

TEST(TrackColumnsTest, TheColumnChoiceStoresTheTicksAndNeverLeavesTheRowsEmpty) {
  TrackColumns columns = DefaultTrackColumns();
  int16_t splitter = 120;
  // Ticks are indexed by screen position, not by column number, hence the conversion for each one.
  std::array<bool, kTrackColumnCount> ticks{};
  ticks[size_t(ScreenPositionOf(kColumnVol))] = true;
  ticks[size_t(ScreenPositionOf(kColumnPatch))] = true;
  ApplyColumnChoice(columns, splitter, ticks, 1280);
  // The choice first opens the splitter to the full width passed in; the layout that follows pulls
  // it back to the end of the shown columns, 18 characters or 108 pixels.
  EXPECT_EQ(splitter, 1280);
  LayOutTrackColumns(columns, splitter, 6, 12);
  EXPECT_EQ(ShownHeadings(columns), (std::vector<std::string>{"Patch", "Vol"}));
  EXPECT_EQ(splitter, (13 + 5) * 6);

  // With no tick set, the Info column is shown in place of an empty row.
  ApplyColumnChoice(columns, splitter, {}, 1280);
  LayOutTrackColumns(columns, splitter, 6, 12);
  EXPECT_EQ(ShownHeadings(columns), std::vector<std::string>{"Info..."});
}

}  // namespace
}  // namespace tessera

namespace tessera {
namespace {

// A font whose capitals are wider than its average character: "OFF" needs
// 3 x 9 pixels where three average characters give 18.
int WideCapitals(std::string_view text) {
  int width = 0;
  // Anything but a capital or a dot counts 5, digits and the minus sign included, so "-127" is 20
  // and "Info..." is 9 + 15 + 6 = 30.
  for (char ch : text) width += ch >= 'A' && ch <= 'Z' ? 9 : ch == '.' ? 2 : 5;
  return width;
}

TEST(TrackColumnsTest, EveryColumnFitsItsWidestTextAndHeading) {
  // The 29 is the picture width, which the Mute case expects back as its minimum.
  const ColumnPixelMinimums least = MeasureColumnMinimums(WideCapitals, 29);
  struct Case {
    int column;
    int widestText;  // pixels of the widest text the column can show
  };
  const Case cases[] = {
      {kColumnCh, 27},    // "OFF"
      {kColumnProg, 27},  // "OFF" beats "127" (15) and "Prog" (24)
      {kColumnPan, 27},   // "OFF"; "-64" is 15
      {kColumnVel, 20},   // "-127"
      {kColumnTime, 20},  // "-999", "Time" 24 is wider
      {kColumnPort, 9},   // a capital letter, "P" too
      {kColumnMute, 29},  // the picture
      {kColumnInfo, 30},  // "Info..." in the heading and the cell
  };
  for (const Case& c : cases) {
    int widest = c.widestText;
    // The heading can be the wider text: Time's cells need 20 pixels but its heading 24, so 24
    // plus the margin is the minimum.
    widest = std::max(widest, WideCapitals(DefaultTrackColumns()[size_t(c.column)].heading));
    EXPECT_EQ(least[size_t(c.column)], widest + kCellTextMargin) << c.column;
  }

  TrackColumns columns = DefaultTrackColumns();
  // Every column is shown and the splitter is natural, so none is hidden or cut before its width
  // is checked.
  for (TrackColumn& c : columns) c.shown = 1;
  int16_t splitter = kSplitterNatural;
  // The measured minimums widen columns whose character count is too small: Ch has 3 x 6 = 18
  // pixels, while "OFF" alone needs 27.
  LayOutTrackColumns(columns, splitter, 6, 12, &least);
  std::unique_ptr<Song> song = MakeSong();
  TrackRecord t = song->tracks[0];
  t.channel = 0;
  for (int column = 0; column < kTrackColumnCount; ++column) {
    const TrackColumn& c = columns[size_t(column)];
    // Never narrower than its characters, never too narrow for its texts.
    EXPECT_GE(c.pixelWidth, c.width * 6) << c.heading;
    for (const std::string& text : ColumnTextSamples(column))
      EXPECT_LE(WideCapitals(text) + kCellTextMargin, c.pixelWidth) << c.heading << " " << text;
  }
  // A channel-0 track's "OFF" fits its "Ch" cell inside the margins.
  EXPECT_LE(WideCapitals(TrackCellText(kColumnCh, t, nullptr)),
            columns[kColumnCh].pixelWidth - kCellTextMargin);
  // Columns follow one another without gaps.
  EXPECT_EQ(columns[kColumnPatch].x, columns[kColumnProg].x + columns[kColumnProg].pixelWidth);
}

}  // namespace
}  // namespace tessera

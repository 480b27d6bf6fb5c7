/*
 * Tests the import of Standard MIDI Files into a song, both when the file replaces the song (Open)
 * and when its tracks are added to it (Merge). The tests build files in memory with chained Track
 * calls, wrap the tracks with MidiFile or with Header and Chunk, run the import, and then check
 * the song, the returned report and the messages reported. In the builder calls the first number
 * is the delta time since the previous event, so the expected absolute times are running sums.
 * Parameterised suites put one rule through a table of cases, while the refusal and memory tests
 * compare snapshots of the song taken before and after. The last test checks nothing and writes
 * seed files for a fuzz target.
 */
#include "files/midi_import.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

#include "files/midi_file_builder.h"
#include "model/conductor.h"
#include "model/events.h"
#include "model/memory.h"
#include "model/message_ids.h"
#include "model/pattern_memory.h"
#include "model/patterns.h"
#include "model/song.h"
#include "model/tracks.h"
#include "support/midi_file_bytes.h"
#include "support/test_support.h"

namespace tessera {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// ---- Whole files and tracks

TEST_F(MidiImportTest, TempoTrackStoresNothingAndChannelTracksBecomeTracks) {
  MidiImportReport r = Open(MidiFile(
      1, 192,
      {Track().Name("Tempo").Tempo(0, 500000).End(), Track().Name("Bass").Note(0, 1, 40, 96).End(4),
       Track().Name("Lead").Note(0, 2, 72, 48).End()}));
  EXPECT_EQ(r.result, ImportResult::Done);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.format, 1);
  EXPECT_EQ(r.trackChunks, 3);
  // The tempo chunk counts among the 3 track chunks but makes no track, so Bass still gets row 0
  // and Lead row 1.
  EXPECT_EQ(r.tracksCreated, 2);
  EXPECT_EQ(r.patternsCreated, 2);
  EXPECT_THAT(r.tracks, ElementsAre(0, 1));
  // Bass is the longer track: its note ends at 96 and its End of Track follows 4 ticks later, at
  // 100. Lead ends at 48.
  EXPECT_EQ(r.songLength, 100);
  EXPECT_EQ(CountUsedTracks(*song), 2);
  EXPECT_EQ(NameText(TrackAt(0).name), "Bass");
  EXPECT_EQ(NameText(TrackAt(1).name), "Lead");
  // Track records count channels from 1, so the file's channels 1 and 2 become 2 and 3. The value
  // 0 is left for a track that uses several channels.
  EXPECT_EQ(TrackAt(0).channel, 2);
  EXPECT_EQ(TrackAt(1).channel, 3);
  // An event reads as its time, then status and data bytes in hex, then for a note a slash and the
  // length in decimal. Here key 40 is 28 and velocity 100 is 64.
  EXPECT_THAT(Events(0), ElementsAre("0 91 28 64 /96"));
  const PatternRecord& p = song->patterns[r.patterns[0]];
  EXPECT_EQ(p.start, 0);
  EXPECT_EQ(p.end, 101);  // End of Track + 1
  EXPECT_EQ(NameText(p.name), "Bass");
  EXPECT_EQ(song->selection.recordTrack, 0);
  EXPECT_THAT(messages.reports, IsEmpty());
}

TEST_F(MidiImportTest, OpeningReplacesTheSongAndMergingAddsToFreeRows) {
  song->notepad = "old words";
  SetRecordTrack(*song, 3);
  // A used row among the free ones makes the merge step over it, so the new tracks need not be
  // neighbours.
  song->tracks[17].inUse = 1;
  MidiImportReport merged = Merge(MidiFile(1, 192, {NoteTrack(0), NoteTrack(1)}));
  EXPECT_THAT(merged.tracks, ElementsAre(16, 18));  // rows 0..15 and 17 are used
  EXPECT_EQ(song->selection.recordTrack, 3);
  EXPECT_EQ(TrackAt(3).record, 1);
  EXPECT_EQ(song->notepad, "old words");

  // Opening starts again at row 0, and the tracks, the notepad and the record track left by the
  // merge above are gone.
  MidiImportReport opened = Open(MidiFile(1, 192, {NoteTrack(5)}));
  EXPECT_THAT(opened.tracks, ElementsAre(0));
  EXPECT_EQ(CountUsedTracks(*song), 1);
  EXPECT_EQ(CountUsedPatterns(*song), 1);
  EXPECT_EQ(song->selection.recordTrack, 0);
  EXPECT_EQ(song->notepad, "");
}

// Each text is a pair of meta event type and content, written in the order given: type 3 is the
// track name, 1 is plain text and 4 is the instrument name.
struct NameCase {
  const char* label;
  std::vector<std::pair<uint8_t, std::string>> texts;
  const char* expected;
};
class TrackNameTest : public MidiImportTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(TrackNameTest, ComesFromTrackNameThenTextThenInstrument) {
  Track t;
  for (const auto& [type, text] : GetParam().texts) t.Text(0, type, text);
  Open(MidiFile(1, 192, {t.Note(0, 0, 60, 10).End()}));
  EXPECT_EQ(NameText(TrackAt(0).name), GetParam().expected);
}

// The kind of text decides, not its place in the file: Words wins although Flute comes first, and
// Melody wins although two other texts follow it. Within one kind the last text wins. With no text
// at all, the track in row 0 is called "Track 1".
INSTANTIATE_TEST_SUITE_P(
    Cases, TrackNameTest,
    ::testing::Values(
        NameCase{"None", {}, "Track 1"}, NameCase{"Instrument", {{4, "Flute"}}, "Flute"},
        NameCase{"TextBeatsInstrument", {{4, "Flute"}, {1, "Words"}}, "Words"},
        NameCase{"NameBeatsAll", {{3, "Melody"}, {4, "Flute"}, {1, "Words"}}, "Melody"},
        NameCase{"LastOfEachKind", {{3, "First"}, {3, "Second"}}, "Second"},
        NameCase{"CutAt20", {{3, "A name far longer than twenty"}}, "A name far longer th"}),
    [](const auto& info) { return info.param.label; });

TEST_F(MidiImportTest, TracksWithNothingStorableMakeNoTrack) {
  // Words and an empty chunk give nothing to store, and they use up no row either: the third chunk
  // lands in row 0.
  MidiImportReport r = Open(MidiFile(
      1, 192, {Track().Name("Words only").Text(10, 5, "la").End(), Track().End(), NoteTrack()}));
  EXPECT_THAT(r.tracks, ElementsAre(0));
  EXPECT_EQ(CountUsedTracks(*song), 1);
}

TEST_F(MidiImportTest, FormatZeroMarksItsPatternAndOtherFormatsClearTheMark) {
  MidiImportReport r = Open(MidiFile(0, 192, {NoteTrack()}));
  EXPECT_EQ(song->format0Pattern, r.patterns[0]);
  // Merging a format 1 file is enough to clear the mark, even though the format 0 pattern itself
  // is still in the song.
  Merge(MidiFile(1, 192, {NoteTrack()}));
  EXPECT_EQ(song->format0Pattern, -1);
}

TEST_F(MidiImportTest, RunningStatusAndZeroVelocityNoteOnsEndNotes) {
  Track t;
  // The Raw groups leave out the status byte and reuse 0x90 from the first event; 0x30 is a delta
  // of 48. Key 60 sounds from 0 until its zero velocity at 96, and key 62 from 48 until 144, so
  // both last 96.
  t.On(0, 0, 60).Raw({0x30, 62, 90}).Raw({0x30, 60, 0}).Raw({0x30, 62, 0}).End();
  Open(MidiFile(1, 192, {t}));
  EXPECT_THAT(Events(0), ElementsAre("0 90 3c 64 /96", "48 90 3e 5a /96"));
}

TEST_F(MidiImportTest, UnterminatedNotesGetLengthZeroAndOneMessagePerTrack) {
  // Two notes start and are never ended before End of Track. The percent sign in the name would
  // show up as a format error if the name were used as part of the message's format.
  Open(MidiFile(1, 192, {Track().Name("50%s off").On(0, 0, 60).On(5, 0, 64).End(20)}));
  EXPECT_THAT(Events(0), ElementsAre("0 90 3c 64 /0", "5 90 40 64 /0"));
  ASSERT_EQ(messages.Ids(), std::vector<int>{msg::kUnterminatedNotes});
  const MessageReport& m = messages.reports[0];
  // The track's name is the caption, taken as it is; only the count fills the text.
  EXPECT_EQ(m.caption, "50%s off");
  EXPECT_EQ(m.args, std::vector<std::string>{"2"});
  EXPECT_EQ(m.icon, MessageIcon::Warning);
  EXPECT_EQ(m.text.find("50%s"), std::string::npos);
  EXPECT_NE(m.text.find("contains 2 unterminated"), std::string::npos);
}

TEST_F(MidiImportTest, NoteLengthsStopAt65535) {
  // The cap applies to the stored length alone. The second note still starts at 70000, where the
  // first one really ended, and its own length of exactly 65535 passes unchanged.
  Open(MidiFile(1, 192, {Track().Note(0, 0, 60, 70000).Note(0, 0, 62, 65535).End()}));
  EXPECT_THAT(Events(0), ElementsAre("0 90 3c 64 /65535", "70000 90 3e 64 /65535"));
}

// ---- Settings captured into tracks

TEST_F(MidiImportTest, FirstSettingsOfAOneChannelTrackBecomeTheTracksSettings) {
  // Controllers 7, 10, 0, 91 and 93 carry volume, pan, bank, reverb and chorus. The second volume
  // (90) checks that the first value, 100, is the one captured.
  Track first;
  first.Program(0, 2, 5)
      .Control(0, 2, 7, 100)
      .Control(0, 2, 10, 64)
      .Control(0, 2, 0, 3)
      .Control(0, 2, 91, 40)
      .Control(0, 2, 93, 20)
      .Control(0, 2, 7, 90)
      .Note(0, 2, 60, 96)
      .End();
  Track second;
  second.Program(0, 2, 9).Note(0, 2, 62, 96).End();
  Open(MidiFile(1, 192, {first, second}));
  const TrackRecord& t = TrackAt(0);
  EXPECT_EQ(t.channel, 3);
  EXPECT_EQ(t.program, 5);
  EXPECT_EQ(t.volume, 100);
  // Pan is stored relative to the centre, so the file's 64 becomes 0.
  EXPECT_EQ(t.pan, 0);
  EXPECT_EQ(t.bank, 3);
  EXPECT_EQ(t.reverb, 40);
  EXPECT_EQ(t.chorus, 20);
  // A repeated kind is an event; so is everything on a channel already claimed.
  EXPECT_THAT(Events(0), ElementsAre("0 b2 07 5a", "0 92 3c 64 /96"));
  // The first track has already claimed file channel 2, so program 9 stays in the second track's
  // events and its own setting remains -1, which means not set.
  EXPECT_EQ(TrackAt(1).program, -1);
  EXPECT_EQ(TrackAt(1).channel, 3);
  EXPECT_THAT(Events(1), ElementsAre("0 c2 09", "0 92 3e 64 /96"));
}

TEST_F(MidiImportTest, SettingsAfterTheFirstNoteAreEvents) {
  // The program change follows the end of the note, at tick 10, so it has to stay where it is in
  // time and cannot stand for the whole track.
  Open(MidiFile(1, 192, {Track().Note(0, 0, 60, 10).Program(0, 0, 7).End()}));
  EXPECT_EQ(TrackAt(0).program, -1);
  EXPECT_THAT(Events(0), ElementsAre("0 90 3c 64 /10", "10 c0 07"));
}

TEST_F(MidiImportTest, FormatZeroKeepsSettingsAsEventsAndTwoChannelsGiveChannelZero) {
  Track t;
  // Without the format 0 rule, the program and volume would still have to stay as events here,
  // because the track also plays on file channel 9.
  t.Program(0, 0, 5).Control(0, 0, 7, 100).Note(0, 0, 60, 10).Note(0, 9, 36, 10).End();
  Open(MidiFile(0, 192, {t}));
  EXPECT_EQ(TrackAt(0).channel, 0);
  EXPECT_EQ(TrackAt(0).program, -1);
  EXPECT_THAT(Events(0), ElementsAre("0 c0 05", "0 b0 07 64", "0 90 3c 64 /10", "10 99 24 64 /10"));
}

TEST_F(MidiImportTest, SettingsOfATrackWithSeveralChannelsStayAsEvents) {
  Track t;
  // The same holds in format 1 when the track uses two channels: the settings come before the
  // first note, but no single channel owns them. Times add up as 0, 3, 3 + 2 = 5 and 5 + 10 = 15.
  t.Program(0, 0, 5).Control(3, 0, 7, 100).Note(2, 0, 60, 10).Note(0, 1, 62, 10).End();
  Open(MidiFile(1, 192, {t}));
  EXPECT_EQ(TrackAt(0).channel, 0);
  EXPECT_EQ(TrackAt(0).program, -1);
  EXPECT_EQ(TrackAt(0).volume, -1);
  EXPECT_THAT(Events(0), ElementsAre("0 c0 05", "3 b0 07 64", "5 90 3c 64 /10", "15 91 3e 64 /10"));
}

TEST_F(MidiImportTest, CapturedEventsPassTheirTimeOn) {
  // Captured events leave the event list, but their deltas must still be added up: 300 + 250 + 5 =
  // 555. Dropping the deltas along with the events would move the note to 5.
  Open(MidiFile(
      1, 192, {Track().Program(300, 0, 5).Control(250, 0, 7, 9).On(5, 0, 60).Off(1, 0, 60).End()}));
  EXPECT_EQ(TrackAt(0).program, 5);
  EXPECT_THAT(Events(0), ElementsAre("555 90 3c 64 /1"));
}

TEST_F(MidiImportTest, CapturedEventsBetweenKeptOnesLeaveThoseAtTheirTimes) {
  // Captured at 300, 560 and 580; the controllers at 310 and 585 stay.
  Open(MidiFile(1, 192, {Track().Program(300, 0, 5).Control(10, 0, 1, 64).Control(250, 0, 7, 9)
                             .Control(20, 0, 10, 70).Control(5, 0, 1, 0).Note(7, 0, 60, 4).End()}));
  EXPECT_EQ(TrackAt(0).program, 5);
  EXPECT_EQ(TrackAt(0).volume, 9);
  // The file's pan of 70 is 6 to the right of the centre value 64.
  EXPECT_EQ(TrackAt(0).pan, 6);
  // The times count the captured deltas too: 300 + 10 = 310, then 310 + 250 + 20 + 5 = 585, and 7
  // more gives 592 for the note.
  EXPECT_THAT(Events(0), ElementsAre("310 b0 01 40", "585 b0 01 00", "592 90 3c 64 /4"));
}

TEST_F(MidiImportTest, ATrackOfSettingsAloneKeepsThemAndClaimsItsChannel) {
  Open(MidiFile(
      1, 192,
      {Track().Program(0, 4, 33).End(), Track().Program(0, 4, 40).Note(0, 4, 60, 5).End()}));
  EXPECT_EQ(CountUsedTracks(*song), 2);
  EXPECT_EQ(TrackAt(0).program, 33);
  EXPECT_THAT(Events(0), IsEmpty());
  // The pattern holds no events, yet it exists and has 4 bytes of data.
  EXPECT_EQ(song->patterns[TrackAt(0).patterns[0]].dataSize, 4);
  // The first track has no notes but still owns file channel 4, so the second track's program 40
  // (hex 28) stays an event.
  EXPECT_EQ(TrackAt(1).program, -1);
  EXPECT_THAT(Events(1), ElementsAre("0 c4 28", "0 94 3c 64 /5"));
}

// ---- Reset messages

struct ResetCase {
  const char* label;
  int format;
  bool afterNote;
  Bytes sysex;
  bool gm, gs, stored;
};
class ResetTest : public MidiImportTest, public ::testing::WithParamInterface<ResetCase> {};

TEST_P(ResetTest, AResetAtATracksHeadSetsTheSongsFlag) {
  const ResetCase& c = GetParam();
  Track t;
  if (c.afterNote) t.Note(0, 0, 60, 10);
  t.Sysex(7, 0xF0, c.sysex).Note(3, 0, 62, 10).End();
  Open(MidiFile(c.format, 192, {t}));
  // A recognised reset is turned into a song flag instead of an event. The cases expect one or the
  // other, never both.
  EXPECT_EQ(bool(song->settings.gmReset), c.gm);
  EXPECT_EQ(bool(song->settings.gsReset), c.gs);
  std::vector<std::string> events = Events(0);
  bool stored = false;
  // An f0 between spaces is the status byte right after the time, which tells a stored system
  // exclusive message from a note.
  for (const auto& e : events) stored |= e.find(" f0 ") != std::string::npos;
  EXPECT_EQ(stored, c.stored);
  // The note after it keeps its time either way.
  EXPECT_EQ(events.back(), std::string(c.afterNote ? "20" : "10") + " 90 3e 64 /10");
}

// In format 1 the head of a track ends at its first note, so a later reset is stored as an
// ordinary message. In format 0 the reset still sets the flag after a note. A message that is
// neither reset is stored and sets no flag.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResetTest,
    ::testing::Values(ResetCase{"GmAtHead", 1, false, kGm, true, false, false},
                      ResetCase{"GsAtHead", 1, false, kGs, false, true, false},
                      ResetCase{"GmAfterANote", 1, true, kGm, false, false, true},
                      ResetCase{"FormatZeroHeadLastsAllTrack", 0, true, kGm, true, false, false},
                      ResetCase{"OtherSysex", 1, false, {0x43, 0x10, 0xF7}, false, false, true}),
    [](const auto& info) { return info.param.label; });

TEST_F(MidiImportTest, AResetAloneMakesNoTrack) {
  // Unlike a track of program changes alone, a track whose whole content is a reset takes no row,
  // although its flag is still set.
  MidiImportReport r = Open(MidiFile(1, 192, {Track().Sysex(0, 0xF0, kGm).End(), NoteTrack()}));
  EXPECT_TRUE(song->settings.gmReset);
  EXPECT_THAT(r.tracks, ElementsAre(0));
  EXPECT_THAT(Events(0), ElementsAre("0 90 3c 64 /96"));
}

// ---- System exclusive

TEST_F(MidiImportTest, SysexAfterAMetaEventKeepsTheMetaEventsDelta) {
  // The tempo leaves no event in the track, but its delta counts: 10 + 5 = 15.
  Open(MidiFile(1, 192, {Track().Tempo(10, 500000).Sysex(5, 0xF0, {0x43, 0x10, 0xF7}).End()}));
  EXPECT_THAT(Events(0), ElementsAre("15 f0 43 10 f7"));
}

TEST_F(MidiImportTest, SysexTakesItsDeclaredLengthAndGetsItsEndByte) {
  // Without its 0xF7 the message must not swallow the note after it.
  Open(MidiFile(1, 192, {Track().Sysex(0, 0xF0, {0x43, 0x12, 0x00}).Note(4, 0, 60, 8).End()}));
  // The missing f7 is added at the end of the declared three bytes, and the note keeps its own
  // time of 4.
  EXPECT_THAT(Events(0), ElementsAre("0 f0 43 12 00 f7", "4 90 3c 64 /8"));
}

TEST_F(MidiImportTest, ContinuationPacketsJoinTheirMessage) {
  Track t;
  t.Sysex(0, 0xF0, {0x43, 0x12})
      .Sysex(10, 0xF7, {0x34})
      .Sysex(10, 0xF7, {0x56, 0xF7})
      .Note(5, 0, 60, 8)
      .End();
  Open(MidiFile(1, 192, {t}));
  // The joined message keeps the time of its first packet, 0. The packets' deltas still move the
  // clock, so the note comes at 10 + 10 + 5 = 25.
  EXPECT_THAT(Events(0), ElementsAre("0 f0 43 12 34 56 f7", "25 90 3c 64 /8"));
}

TEST_F(MidiImportTest, ALoneContinuationPacketIsDroppedButItsTimeCounts) {
  // An 0xF7 packet with no open message before it has nothing to join. Its delta of 6 is kept,
  // which puts the note at 10.
  Open(MidiFile(1, 192, {Track().Sysex(6, 0xF7, {0xF8}).Note(4, 0, 60, 8).End()}));
  EXPECT_THAT(Events(0), ElementsAre("10 90 3c 64 /8"));
}

TEST_F(MidiImportTest, SysexEndsAtItsFirstEndByte) {
  // Pattern memory ends a message at its first 0xF7: bytes after it are not kept.
  Open(MidiFile(1, 192, {Track().Sysex(0, 0xF0, {0x43, 0xF7, 0x91, 0x3C, 0xF7}).Note(2, 0, 60, 8).End()}));
  EXPECT_THAT(Events(0), ElementsAre("0 f0 43 f7", "2 90 3c 64 /8"));
}

// ---- Conductor

TEST_F(MidiImportTest, TempoEventsBecomeTheTempoList) {
  // A tempo event gives microseconds per quarter note, so the BPM is 60000000 divided by it:
  // 500000 gives 120 and 250000 gives 240. The first entry also becomes the song's own tempo, and
  // tempo100 holds it times 100.
  Open(MidiFile(1, 192, {Track().Tempo(0, 500000).Tempo(1920, 250000).End(), NoteTrack()}));
  EXPECT_THAT(Entries(song->conductor.tempo), ElementsAre(std::pair<int32_t, int16_t>{0, 120},
                                                          std::pair<int32_t, int16_t>{1920, 240}));
  EXPECT_TRUE(song->conductor.conductorOn);
  EXPECT_EQ(song->settings.tempo, 120);
  EXPECT_EQ(song->settings.tempo100, 12000);
}

// Tempo events as they stand in the file, and the list entries (time, BPM) they should leave. Each
// case needs at least one expected entry, since the test reads the first one for the song's tempo.
struct TempoCase {
  const char* label;
  std::vector<std::pair<uint32_t, uint32_t>> events;  // delta, microseconds
  std::vector<std::pair<int32_t, int16_t>> expected;
};
class TempoRuleTest : public MidiImportTest, public ::testing::WithParamInterface<TempoCase> {};

TEST_P(TempoRuleTest, FollowTheImportsRules) {
  Track t;
  for (auto [delta, micros] : GetParam().events) t.Tempo(delta, micros);
  Open(MidiFile(1, 192, {t.End()}));
  EXPECT_EQ(Entries(song->conductor.tempo), GetParam().expected);
  EXPECT_EQ(song->settings.tempo, GetParam().expected[0].second);
}

// Clamping works on the computed BPM: 10000000 gives 6 and is raised to 8, while 100000 gives 600
// and is lowered to 250. Repeats are compared after rounding: 501000 gives 119.76, which rounds to
// 120 and adds nothing after 500000. A first tempo at 480 stays there and is not moved to 0, and a
// file without tempos gets one entry of 120.
INSTANTIATE_TEST_SUITE_P(
    Cases, TempoRuleTest,
    ::testing::Values(
        TempoCase{"ClampedTo8", {{0, 10000000}}, {{0, 8}}},
        TempoCase{"ClampedTo250", {{0, 100000}}, {{0, 250}}},
        TempoCase{"SameTimeReplaces", {{0, 500000}, {0, 400000}}, {{0, 150}}},
        TempoCase{"RepeatOfTheLastIsNoEntry", {{0, 500000}, {960, 500000}}, {{0, 120}}},
        TempoCase{"FirstKeepsItsOwnTime", {{480, 600000}}, {{480, 100}}},
        TempoCase{"ZeroIsIgnored", {{0, 0}, {10, 600000}}, {{10, 100}}},
        TempoCase{"NoneGivesTheDefault", {}, {{0, 120}}},
        TempoCase{"PastTheEndMarkIsNoEntry", {{0, 600000}, {0x7FFFFF, 500000}}, {{0, 100}}},
        // The nearest whole BPM, not the next one down: 95.9, 94.99998, 100.4, 37.5, 249.6.
        TempoCase{"RoundsUpToTheNearest", {{0, 625652}}, {{0, 96}}},
        TempoCase{"RoundsUpJustBelowAWholeBpm", {{0, 631579}}, {{0, 95}}},
        TempoCase{"RoundsDownBelowAHalf", {{0, 597610}}, {{0, 100}}},
        TempoCase{"AHalfRoundsUp", {{0, 1600000}}, {{0, 38}}},
        TempoCase{"RoundsUpTo250", {{0, 240385}}, {{0, 250}}},
        TempoCase{"ARepeatAfterRoundingIsNoEntry", {{0, 500000}, {960, 501000}}, {{0, 120}}}),
    [](const auto& info) { return info.param.label; });

TEST_F(MidiImportTest, ConductorListsStopAtTheirCapacity) {
  Track t;
  // Neighbouring values differ and each event has its own time, because a repeat or a second event
  // at the same time would add no entry and the lists might never fill up.
  for (int i = 0; i < 1100; ++i) t.Tempo(1, i % 2 ? 500000 : 600000);
  for (int i = 0; i < 250; ++i) t.Meta(1, 0x58, {uint8_t(2 + i % 3), 2, 24, 8});
  for (int i = 0; i < 250; ++i) t.Meta(1, 0x59, {uint8_t(i % 2), 0});
  Open(MidiFile(1, 192, {t.End()}));
  EXPECT_EQ(ConductorCount(song->conductor.tempo), 999);
  EXPECT_EQ(ConductorCount(song->conductor.timeSig), 199);
  EXPECT_EQ(ConductorCount(song->conductor.keySig), 199);
}

TEST_F(MidiImportTest, TracksConductorEventsAreSortedByTime) {
  // The later tempo stands in the earlier chunk, so reading order alone would give a list out of
  // order.
  Open(MidiFile(1, 192, {Track().Tempo(960, 500000).End(), Track().Tempo(480, 600000).End()}));
  EXPECT_THAT(Entries(song->conductor.tempo), ElementsAre(std::pair<int32_t, int16_t>{480, 100},
                                                          std::pair<int32_t, int16_t>{960, 120}));
}

TEST_F(MidiImportTest, TimeSignaturesInTheTableBecomeEntries) {
  Track t;
  // The second data byte is a power of two: 3 means eighths, 2 quarters and 1 halves. The fourth
  // event comes 0 ticks after the third, so 2/2 takes the place of 3/4 at 10 + 758 = 768.
  t.Meta(0, 0x58, {6, 3, 24, 8})
      .Meta(10, 0x58, {1, 2, 24, 8})
      .Meta(758, 0x58, {3, 2, 24, 8})
      .Meta(0, 0x58, {2, 1, 24, 8})
      .Meta(10, 0x58, {9})  // too short to read
      .End();
  Open(MidiFile(1, 192, {t}));
  // 6/8 is index 20; 1/4 is not in the table; 3/4 and then 2/2 at the same time replace.
  EXPECT_THAT(Entries(song->conductor.timeSig),
              ElementsAre(std::pair<int32_t, int16_t>{0, 20}, std::pair<int32_t, int16_t>{768, 0}));
  EXPECT_EQ(song->settings.timeSig, 20);
  // A 6/8 bar is three quarter notes, 3 * 192 = 576 ticks.
  EXPECT_EQ(song->time.bar, 576);
}

TEST_F(MidiImportTest, KeySignaturesMapFlatsAfterSharps) {
  Track t;
  // The first byte is a signed count, flats below zero: 0xFD is -3 and is stored as 7 + 3 = 10,
  // after the seven sharps. The second byte is the mode, 1 for minor, and it does not change the
  // index here. Counts outside -7 to 7 add no entry.
  t.Meta(0, 0x59, {0xFD, 1})
      .Meta(10, 0x59, {7, 0})
      .Meta(10, 0x59, {0xF8, 0})
      .Meta(10, 0x59, {8, 0})
      .End();
  Open(MidiFile(1, 192, {t}));
  // -3 is Eb (10); -8 and 8 are no keys and are ignored.
  EXPECT_THAT(Entries(song->conductor.keySig),
              ElementsAre(std::pair<int32_t, int16_t>{0, 10}, std::pair<int32_t, int16_t>{10, 7}));
  EXPECT_EQ(song->settings.keySig, 10);
}

TEST_F(MidiImportTest, MergingLeavesTheConductorAlone) {
  // The merged track holds nothing but conductor events, so no track is added either and the whole
  // snapshot must stay equal.
  std::string before = Snapshot(*song);
  Merge(MidiFile(1, 96, {Track().Tempo(0, 250000).Meta(0, 0x58, {6, 3, 24, 8}).End()}));
  EXPECT_EQ(Snapshot(*song), before);
}

TEST_F(MidiImportTest, ConductorOnFollowsTheListsOrTheWindow) {
  // The default tempo entry alone does not switch the conductor on.
  Open(MidiFile(1, 192, {NoteTrack()}));
  EXPECT_FALSE(song->conductor.conductorOn);
  song->conductor.conductorWindowOpen = true;
  Open(MidiFile(1, 192, {NoteTrack()}));
  EXPECT_TRUE(song->conductor.conductorOn);
}

// ---- Timebases

struct DivisionCase {
  const char* label;
  int division;
  uint32_t tick;
  int16_t timebase;
  uint32_t scaled;
};
class DivisionTest : public MidiImportTest, public ::testing::WithParamInterface<DivisionCase> {};

TEST_P(DivisionTest, OpeningStoresTimesAtTheSongsTimebase) {
  const DivisionCase& c = GetParam();
  // The tick serves as both start and length, so the track ends at twice the tick.
  MidiImportReport r = Open(MidiFile(1, c.division, {Track().Note(c.tick, 0, 60, c.tick).End()}));
  ASSERT_EQ(r.result, ImportResult::Done);
  EXPECT_EQ(song->settings.timebase, c.timebase);
  EXPECT_EQ(r.timebase, c.timebase);
  // Lengths are kept in 16 bits at the file's division, then scaled.
  std::string len = std::to_string(uint64_t(std::min<uint32_t>(c.tick, kMaxNoteLength)) *
                                   c.timebase / c.division);
  EXPECT_THAT(Events(0), ElementsAre(std::to_string(c.scaled) + " 90 3c 64 /" + len));
  EXPECT_EQ(r.songLength, int32_t(uint64_t(2 * c.tick) * c.timebase / c.division));
}

// A division the song cannot use becomes 192, or 48 when it is below 48. Scaling drops the
// fraction: 999 * 192 / 1000 is 191.8 and gives 191. In the last case the track end needs 16000000
// * 192 = 3072000000, more than a signed 32-bit integer holds, hence the 64-bit arithmetic in the
// test.
INSTANTIATE_TEST_SUITE_P(Cases, DivisionTest,
                         ::testing::Values(DivisionCase{"OneOfTheTwelveStays", 120, 120, 120, 120},
                                           DivisionCase{"Division960", 960, 960, 192, 192},
                                           DivisionCase{"NotAMultipleOf8", 100, 100, 192, 192},
                                           DivisionCase{"Division130", 130, 130, 192, 192},
                                           DivisionCase{"TruncatedTowardZero", 1000, 999, 192, 191},
                                           DivisionCase{"BelowFortyEightGoesTo48", 24, 24, 48, 48},
                                           DivisionCase{"ProductsPast32Bits", 960, 8000000, 192,
                                                        1600000}),
                         [](const auto& info) { return info.param.label; });

TEST_F(MidiImportTest, MergingScalesToTheSongsTimebase) {
  // A merge never changes the song's timebase; the file's 96 is doubled to fit 192 instead.
  MidiImportReport r = Merge(MidiFile(1, 96, {Track().Note(48, 0, 60, 96).End()}));
  EXPECT_EQ(song->settings.timebase, 192);
  EXPECT_THAT(Events(16), ElementsAre("96 90 3c 64 /192"));
  // The 1 past End of Track is added at the file's division and then scaled with the rest. Adding
  // it afterwards would give 289.
  EXPECT_EQ(song->patterns[r.patterns[0]].end, 290);  // (144 + 1) * 2
  EXPECT_EQ(r.songLength, 288);

  // Division 100 is scaled by 192 / 100 directly: 100 becomes 192 and 50 becomes 96. The track
  // takes the next free row, 17.
  r = Merge(MidiFile(1, 100, {Track().Note(100, 0, 60, 50).End()}));
  EXPECT_THAT(Events(17), ElementsAre("192 90 3c 64 /96"));
}

TEST_F(MidiImportTest, OpeningRescalesTheLocators) {
  song->settings.leftLocator = 384;
  song->settings.rightLocator = 768;
  // Locators are kept when a file is opened, so they must follow the timebase from 192 to 96 to
  // stay at the same musical place: 384 becomes 192.
  Open(MidiFile(1, 96, {NoteTrack()}));
  EXPECT_EQ(song->settings.leftLocator, 192);
  EXPECT_EQ(song->settings.rightLocator, 384);
}

// ---- Refused files: message 39 and nothing changes

struct BadFileCase {
  const char* label;
  Bytes image;
};
class BadFileTest : public MidiImportTest, public ::testing::WithParamInterface<BadFileCase> {};

TEST_P(BadFileTest, IsRefusedBeforeAnythingChanges) {
  // The song gets content first, so that the comparison would notice an Open that had already
  // emptied it.
  LoadSomething();
  std::string before = Snapshot(*song);
  MidiImportReport r = Open(GetParam().image);
  EXPECT_EQ(r.result, ImportResult::BadData);
  EXPECT_EQ(r.code, 3);
  EXPECT_EQ(messages.Ids(), std::vector<int>{msg::kBadDataAborted});
  EXPECT_EQ(messages.reports[0].icon, MessageIcon::Warning);
  EXPECT_EQ(Snapshot(*song), before);
}

// The header comes in by value, so the caller gets back an extended copy.
Bytes WithTrack(Bytes header, const Track& t) {
  Append(header, Chunk("MTrk", t.bytes));
  return header;
}

// These cases stop the whole import: an unusable header, a division below 8 or in time code
// (0xE728 has its top bit set), no track chunk, or track bytes that are no valid events. Data
// bytes must be below 0x80, meta and system exclusive events supply no running status, and a delta
// has at most four bytes. The last case shows that a good track earlier in the file does not save
// it.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadFileTest,
    ::testing::Values(
        BadFileCase{"NoHeaderTag", WithTrack(Chunk("MThx", {0, 1, 0, 1, 0, 96}), NoteTrack())},
        BadFileCase{"HeaderCutShort", Bytes{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0}},
        BadFileCase{"HeaderLongerThanTheFile", Header(1, 1, 96, 100)},
        BadFileCase{"DivisionZero", MidiFile(1, 0, {NoteTrack()})},
        BadFileCase{"DivisionBelow8", MidiFile(1, 7, {NoteTrack()})},
        BadFileCase{"TimeCodeDivision", MidiFile(1, 0xE728, {NoteTrack()})},
        BadFileCase{"DataWithoutRunningStatus", MidiFile(1, 96, {Track().Raw({0, 60, 100}).End()})},
        BadFileCase{"DataAfterAMetaEventBeforeAnyStatus",
                    MidiFile(1, 96, {Track().Text(0, 1, "x").Raw({0, 60, 100}).End()})},
        BadFileCase{"DataAfterSysexBeforeAnyStatus",
                    MidiFile(1, 96, {Track().Sysex(0, 0xF0, {1, 0xF7}).Raw({0, 60, 0}).End()})},
        BadFileCase{"NoTrackChunkInTheFile", Concat({Header(1, 1, 96), Bytes(20, 0x00)})},
        BadFileCase{"NoTrackChunkAfterAWrongHeaderLength",
                    Concat({Header(1, 1, 96, 0xFFFFFF00), Chunk("XTRA", {1, 2, 3})})},
        BadFileCase{"StatusByteAsNoteData", MidiFile(1, 96, {Track().Msg(0, {0x90, 0x80, 100}).End()})},
        BadFileCase{"StatusByteAsVelocity", MidiFile(1, 96, {Track().Msg(0, {0x90, 60, 0xC0}).End()})},
        BadFileCase{"StatusByteAsProgram", MidiFile(1, 96, {Track().Msg(0, {0xC0, 0xFF}).End()})},
        BadFileCase{"SongPositionInAFile", MidiFile(1, 96, {Track().Msg(0, {0xF2, 0, 0}).End()})},
        BadFileCase{"TuneRequestInAFile", MidiFile(1, 96, {Track().Msg(0, {0xF6}).End()})},
        BadFileCase{"ClockInAFile", MidiFile(1, 96, {Track().Msg(0, {0xF8}).End()})},
        BadFileCase{"DeltaOfFiveBytes", MidiFile(1, 96, {Track().Raw({0x81, 0x80, 0x80, 0x80, 0}).On(0, 0, 60).End()})},
        BadFileCase{"BadTrackAfterAGoodOne",
                    MidiFile(1, 96, {NoteTrack(), Track().Msg(0, {0xF1, 0}).End()})}),
    [](const auto& info) { return info.param.label; });

TEST_F(MidiImportTest, TooManyTracksOrPatternsAddNothing) {
  LoadSomething();
  // The 99 tracks do not fit beside the rows already in use.
  std::vector<Track> many(99, NoteTrack());
  std::string before = Snapshot(*song);
  MidiImportReport r = Merge(MidiFile(1, 192, many));
  EXPECT_EQ(r.result, ImportResult::NotEnoughTracks);
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(Snapshot(*song), before);

  // Opening could reuse all the rows, yet 101 tracks are still too many. The check comes before
  // the old song is cleared, so the song survives the refusal.
  many.resize(101, NoteTrack());
  r = Open(MidiFile(1, 192, many));
  EXPECT_EQ(r.result, ImportResult::NotEnoughTracks);
  EXPECT_EQ(Snapshot(*song), before);

  for (int i = 0; i < 496; ++i) {
    // The record track moves on after every 200 patterns, which spreads the 496 over rows 5, 6 and
    // 7 as 200, 200 and 96.
    SetRecordTrack(*song, int16_t(5 + i / 200));
    ASSERT_NE(NewPattern(*song, 4, 0, 1, false), nullptr) << i;
  }
  // The loop above changed the song, so a new snapshot is needed before the next comparison.
  before = Snapshot(*song);
  // Three tracks find free rows here, but their three patterns no longer fit. Nothing is added,
  // not even the part that would have fitted.
  r = Merge(MidiFile(1, 192, {NoteTrack(), NoteTrack(), NoteTrack()}));
  EXPECT_EQ(r.result, ImportResult::NotEnoughPatterns);
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(Snapshot(*song), before);
  EXPECT_THAT(messages.reports, IsEmpty());  // the caller names the file in 21 and 22
}

// ---- Chunks and their lengths

TEST_F(MidiImportTest, OtherChunksAndBytesAfterEndOfTrackArePassedOver) {
  // The header promises two tracks. The unknown chunks are skipped by their length and do not
  // count towards the two, otherwise the second MTrk would be missed.
  Bytes f = Header(1, 2, 192);
  Append(f, Chunk("XFIH", {1, 2, 3}));
  Bytes first = NoteTrack().bytes;
  Append(first, {0x00, 0x90, 0x40, 0x40, 0x77});  // after End of Track: not read
  Append(f, Chunk("MTrk", first));
  Append(f, Chunk("XFKM", {}));
  Append(f, Chunk("MTrk", NoteTrack(3).bytes));
  MidiImportReport r = Open(f);
  EXPECT_EQ(r.result, ImportResult::Done);
  EXPECT_THAT(r.tracks, ElementsAre(0, 1));
  EXPECT_THAT(Events(0), ElementsAre("0 90 3c 64 /96"));
  EXPECT_EQ(TrackAt(1).channel, 4);
  EXPECT_THAT(messages.reports, IsEmpty());
}

// A file whose later part cannot be read, and the rows of the tracks that should remain.
struct DroppedCase {
  const char* label;
  Bytes image;
  std::vector<int16_t> kept;
};
class DroppedTrackTest : public MidiImportTest,
                         public ::testing::WithParamInterface<DroppedCase> {};

// Unlike the refused files, these end with Done: what was read before the break stays, the broken
// track is dropped whole, and a warning reports it.
TEST_P(DroppedTrackTest, EndsReadingWithAWarningAndKeepsEarlierTracks) {
  MidiImportReport r = Open(GetParam().image);
  EXPECT_EQ(r.result, ImportResult::Done);
  EXPECT_TRUE(r.badDataWarning);
  EXPECT_EQ(r.tracks, GetParam().kept);
  EXPECT_EQ(CountUsedTracks(*song), int(GetParam().kept.size()));
  EXPECT_EQ(messages.Ids(), std::vector<int>{msg::kBadDataWarning});
}

// Some numbers behind the cases: the note-on takes 4 bytes while its chunk declares 3; the meta
// event claims 64 bytes and the system exclusive one 2047 (0x8F 0x7F), far more than follow. Times
// must stay below 2^24: 0xFFFFFF + 1 breaks that, and so does 0xFFFFF0 + 5 + 11 when End of Track
// alone crosses it. After TimePast24Bits even the good third track is not read.
INSTANTIATE_TEST_SUITE_P(
    Cases, DroppedTrackTest,
    ::testing::Values(
        DroppedCase{"EventAcrossTheChunkEnd",
                    Concat({Header(1, 2, 96), Chunk("MTrk", NoteTrack().bytes),
                            Chunk("MTrk", Track().On(0, 1, 60).bytes, 3), Bytes{0, 0x2F, 0}}),
                    {0}},
        DroppedCase{"FileEndsBeforeItsTracks",
                    Concat({Header(1, 3, 96), Chunk("MTrk", NoteTrack().bytes), Bytes{'M', 'T'}}),
                    {0}},
        DroppedCase{"UntrustedTrackRunsToTheFileEnd",
                    Concat({Header(1, 2, 96),
                            Chunk("MTrk", Track().Meta(0, 0x7F, {1}).Note(0, 0, 60, 5).End().bytes),
                            Chunk("MTrk", Track().Note(0, 1, 60, 5).bytes)}),
                    {0}},
        DroppedCase{
            "MetaLongerThanTheChunk",
            Concat({Header(1, 2, 96), Chunk("MTrk", NoteTrack().bytes),
                    Chunk("MTrk", Track().On(0, 1, 60).Raw({0, 0xFF, 0x01, 0x40, 'a'}).bytes)}),
            {0}},
        DroppedCase{
            "SysexLongerThanTheChunk",
            Concat({Header(1, 2, 96), Chunk("MTrk", NoteTrack().bytes),
                    Chunk("MTrk", Track().On(0, 1, 60).Raw({0, 0xF0, 0x8F, 0x7F, 0x43}).bytes)}),
            {0}},
        DroppedCase{
            "TimePast24Bits",
            MidiFile(1, 96,
                     {NoteTrack(), Track().On(0xFFFFFF, 1, 60).Off(1, 1, 60).End(), NoteTrack(2)}),
            {0}},
        DroppedCase{
            "EndOfTrackPast24Bits",
            MidiFile(1, 96, {NoteTrack(), Track().On(0xFFFFF0, 1, 60).Off(5, 1, 60).End(11)}),
            {0}}),
    [](const auto& info) { return info.param.label; });

TEST_F(MidiImportTest, SequencerSpecificEventsStopTrustingChunkLengths) {
  // The second chunk's length is short by the 4 bytes of its End of Track.
  Bytes wrong = Track().Meta(0, 0x7F, {0x41}).Note(0, 1, 62, 10).End().bytes;
  // Event type 0x7F makes the reader go on to End of Track whatever the chunk length says, and
  // look for the next chunk from there. Going by the length would cut off this track's end and
  // miss the start of the third.
  Bytes f =
      Concat({Header(1, 3, 96), Chunk("MTrk", NoteTrack().bytes),
              Chunk("MTrk", wrong, int64_t(wrong.size()) - 4), Chunk("MTrk", NoteTrack(2).bytes)});
  MidiImportReport r = Open(f);
  EXPECT_EQ(r.result, ImportResult::Done);
  EXPECT_FALSE(r.badDataWarning);
  EXPECT_THAT(r.tracks, ElementsAre(0, 1, 2));
  EXPECT_THAT(Events(1), ElementsAre("0 91 3e 64 /10"));
}

TEST_F(MidiImportTest, MergingPastTwentyFourBitsDropsTheTrack) {
  song->settings.timebase = 720;
  // From 48 to 720 is a factor of 15. The start of 1200000 fits in 24 bits in the file, but
  // 18000000 is past the limit of 16777215, so the check has to hold after scaling as well.
  MidiImportReport r = Merge(MidiFile(1, 48, {NoteTrack(), Track().Note(1200000, 0, 60, 5).End()}));
  EXPECT_THAT(r.tracks, ElementsAre(16));
  EXPECT_TRUE(r.badDataWarning);
  EXPECT_THAT(Events(16), ElementsAre("0 90 3c 64 /1440"));
}

TEST_F(MidiImportTest, MergingClampsScaledNoteLengths) {
  song->settings.timebase = 720;
  // The length passes the file's own limit and exceeds it after scaling: 5000 * 15 = 75000, stored
  // as 65535.
  Merge(MidiFile(1, 48, {Track().Note(0, 0, 60, 5000).End()}));
  EXPECT_THAT(Events(16), ElementsAre("0 90 3c 64 /65535"));
}

// ---- Memory

TEST_F(MidiImportTest, OpeningShortOfMemoryLeavesTheSongAlone) {
  LoadSomething();
  std::string before = Snapshot(*song);
  {
    // The budget lives in the inner block alone, so it is gone before the messages and the
    // snapshot are checked.
    test::AllocBudget budget(100);
    MidiImportReport r = Open(MidiFile(1, 192, {NoteTrack()}));
    EXPECT_EQ(r.result, ImportResult::OutOfMemory);
    EXPECT_EQ(r.code, 4);
  }
  EXPECT_EQ(messages.Ids(), std::vector<int>{msg::kRunningShortOfMemory});
  EXPECT_EQ(Snapshot(*song), before);
}

TEST_F(MidiImportTest, MergingShortOfMemoryTakesBackOnlyWhatItAdded) {
  LoadSomething();
  // The third track leaves one note open, so that the unterminated-notes message can also turn up
  // among the memory messages.
  Bytes file =
      MidiFile(1, 96, {NoteTrack(), NoteTrack(1), Track().Note(0, 2, 60, 1).On(0, 2, 61).End()});
  std::string before = Snapshot(*song);
  int failures = 0;
  // Every limit on live blocks or bytes, from none up to enough: a merge that
  // fails at any step must leave the song as it was.
  for (int extraBlocks = 0;; ++extraBlocks) {
    // A bound on the loop, so that a merge that never succeeds fails the test instead of running
    // for ever.
    ASSERT_LT(extraBlocks, 20);
    SetAllocBudget(-1, LiveBlockCount() + extraBlocks);
    MidiImportReport r = Merge(file);
    // The limit is lifted and the failure flag cleared before the checks, so neither reaches the
    // snapshot or the next round.
    SetAllocBudget(-1);
    ClearAllocFailed();
    if (r.result == ImportResult::Done) break;
    ++failures;
    EXPECT_EQ(r.result, ImportResult::OutOfMemory);
    EXPECT_EQ(Snapshot(*song), before) << extraBlocks;
  }
  // The merge that ended the first loop succeeded and changed the song, so the second loop needs
  // its own starting point.
  before = Snapshot(*song);
  for (int64_t extraBytes = 0;; extraBytes += 512) {
    ASSERT_LT(extraBytes, 1 << 20);
    test::AllocBudget budget(extraBytes);
    MidiImportReport r = Merge(file);
    if (r.result == ImportResult::Done) break;
    ++failures;
    EXPECT_EQ(Snapshot(*song), before) << extraBytes;
  }
  // Guards against a test that proves nothing: if the merges succeeded at once, no failing step
  // would have been tried.
  EXPECT_GT(failures, 3);
  for (int id : messages.Ids())
    EXPECT_TRUE(id == msg::kRunningShortOfMemory || id == msg::kUnterminatedNotes) << id;
}

// ---- The player

TEST_F(MidiImportTest, TheWholeLoadIsOneBatchChange) {
  int invalidated = 0;
  std::vector<int16_t> refound;
  // The player is made to look busy, so that the import has to tell it about the change.
  song->playChange.hooks.isPlaying = [] { return true; };
  song->playChange.hooks.invalidateTrack = [&](int16_t) { ++invalidated; };
  song->playChange.hooks.refindTrack = [&](int16_t t) { refound.push_back(t); };
  Open(MidiFile(1, 192, {NoteTrack(), NoteTrack(1), NoteTrack(2)}));
  // No track is invalidated one by one; instead each new track is looked up again once, in row
  // order.
  EXPECT_EQ(invalidated, 0);
  EXPECT_THAT(refound, ElementsAre(0, 1, 2));
  EXPECT_FALSE(song->playChange.batch);
  bool free = false;  // the lock is recursive: only another thread can tell it was released
  std::thread([&] {
    free = song->playChange.lock.TryLock();
    // The lock must be given back by the thread that took it.
    if (free) song->playChange.lock.Unlock();
  }).join();
  EXPECT_TRUE(free);
}

// Writes the fixtures above as seeds for the fuzz target when
// TESSERA_WRITE_SEEDS names a folder (run with --gtest_also_run_disabled_tests).
TEST(MidiImportSeeds, DISABLED_WriteFuzzSeeds) {
  const char* folder = std::getenv("TESSERA_WRITE_SEEDS");
  // Leaves the test at once when no folder is named, so running all disabled tests writes nothing
  // by accident.
  if (!folder) GTEST_SKIP() << "TESSERA_WRITE_SEEDS is not set";
  std::filesystem::create_directories(folder);
  Track conductor;
  conductor.Name("Tempo")
      .Tempo(0, 500000)
      .Meta(0, 0x58, {6, 3, 24, 8})
      .Meta(0, 0x59, {0xFD, 0})
      .Tempo(1920, 250000)
      .End();
  Track settings;
  settings.Name("Bass")
      .Program(0, 2, 5)
      .Control(0, 2, 7, 100)
      .Control(0, 2, 10, 64)
      .Note(0, 2, 40, 96)
      .On(0, 2, 41)
      .End(200);
  Track sysex;
  // Two packets form one message, followed by notes in running status: key 36 sounds from 8 to 40
  // and key 38 from 24 to 56, both ended by zero velocity.
  sysex.Sysex(0, 0xF0, kGm)
      .Sysex(5, 0xF0, {0x43, 0x12})
      .Sysex(3, 0xF7, {0x34, 0xF7})
      .On(0, 9, 36)
      .Raw({0x10, 38, 90})
      .Raw({0x10, 36, 0})
      .Raw({0x10, 38, 0})
      .End();
  Track unknown = Track().Meta(0, 0x7F, {0x41, 1}).Note(0, 3, 70, 30).End();
  // Together the seeds reach format 0 and 1, a division that must be rescaled, a header with two
  // extra bytes, a foreign chunk, and a track chunk that declares 4 bytes but holds more.
  std::vector<std::pair<const char*, Bytes>> seeds = {
      {"format1.mid", MidiFile(1, 96, {conductor, settings, sysex})},
      {"format0.mid", MidiFile(0, 120, {settings})},
      {"division960.mid", MidiFile(1, 960, {sysex, unknown})},
      {"chunks.mid", Concat({Header(1, 2, 192, 8, {0, 0}), Chunk("XFIH", {1}),
                             Chunk("MTrk", NoteTrack().bytes), Chunk("MTrk", unknown.bytes, 4)})},
  };
  for (const auto& [name, bytes] : seeds) {
    // Binary mode keeps the bytes as they are; text mode would change line-feed bytes on platforms
    // that translate line ends.
    std::ofstream out(std::filesystem::path(folder) / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
}

}  // namespace
}  // namespace tessera

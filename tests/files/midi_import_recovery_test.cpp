// The import on files other programs write: running status after meta and
// system exclusive events, RIFF MIDI wrappers, and damaged header, chunk and
// system exclusive lengths, which lose no complete track.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "files/file_io.h"
#include "files/midi_file_builder.h"
#include "files/midi_import.h"
#include "model/message_ids.h"
#include "model/song.h"
#include "model/tracks.h"

namespace tessera {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Finds tracks by name as well as by row, because a lost track moves the later ones up a row and
// the row alone no longer tells which track it is.
class MidiRecoveryTest : public MidiImportTest {
 protected:
  // Track names in row order with their events.
  std::map<std::string, std::vector<std::string>> TracksByName() {
    // Two tracks of the same name would share one entry, the later row replacing the earlier, so
    // the files used with this need distinct names.
    std::map<std::string, std::vector<std::string>> out;
    for (int16_t row = 0; row < kTrackCount; ++row)
      if (TrackAt(row).inUse) out[NameText(TrackAt(row).name)] = Events(row);
    return out;
  }
  // Keeps the order and any repeated name, which the map above loses.
  std::vector<std::string> TrackNames() {
    std::vector<std::string> out;
    for (int16_t row = 0; row < kTrackCount; ++row)
      if (TrackAt(row).inUse) out.push_back(NameText(TrackAt(row).name));
    return out;
  }
};

Bytes ReadFixture(const std::string& name) {
  // The function returns a value, so it cannot use ASSERT. A failed read is recorded with the
  // file's name and the caller goes on with whatever the image holds.
  Bytes image;
  EXPECT_EQ(ReadWholeFile(std::string(TESSERA_TEST_DATA "/midi/") + name, image), FileResult::Ok)
      << name;
  return image;
}

// ---- Running status

struct RunningCase {
  // Becomes part of the test's name, so it may hold only letters, digits and underscores and must
  // differ from the other labels of its suite.
  const char* label;
  Track running;  // data bytes follow a meta or system exclusive event
  Track written;  // the same events with every status byte written
  // Checked as well as the written form, since two imports that go wrong in the same way would
  // still agree. In the continuation case the steps 5 + 5 + 6 put the note's end at 16, giving
  // "/16", and the two packets join into one message at the first one's time, 5.
  std::vector<std::string> expected;
};
class RunningStatusTest : public MidiRecoveryTest,
                          public ::testing::WithParamInterface<RunningCase> {};

// Both forms of the track are opened in turn into the same song, and the second opening replaces
// the first. The reports are not cleared between them, so the last check covers both imports.
TEST_P(RunningStatusTest, ContinuesAcrossMetaAndSystemExclusiveEvents) {
  const RunningCase& c = GetParam();
  ASSERT_EQ(Open(MidiFile(1, 96, {c.written})).result, ImportResult::Done);
  // Copied before the next import, which puts another track in row 0.
  std::vector<std::string> written = Events(0);
  MidiImportReport r = Open(MidiFile(1, 96, {c.running}));
  EXPECT_EQ(r.result, ImportResult::Done);
  EXPECT_EQ(Events(0), written);
  EXPECT_EQ(Events(0), c.expected);
  EXPECT_THAT(messages.reports, IsEmpty());
}

// In AfterAText the status 90 from the first note must outlive the text event. Raw({0, 62, 80}) is
// then a step of 0 and a note on for key 62 (3e) with velocity 80 (50). Raw({48, 60, 0}) has
// velocity 0, which ends key 60 at tick 48, and Raw({0, 62, 0}) ends key 62 at the same tick, so
// both notes read "/48". In the last case the program change replaces the note status, so Raw({0,
// 6}) takes a single data byte and becomes "c0 06".
INSTANTIATE_TEST_SUITE_P(
    Cases, RunningStatusTest,
    ::testing::Values(
        RunningCase{"AfterAText",
                    Track()
                        .On(0, 0, 60)
                        .Text(0, 1, "verse")
                        .Raw({0, 62, 80})
                        .Raw({48, 60, 0})
                        .Raw({0, 62, 0})
                        .End(),
                    Track()
                        .On(0, 0, 60)
                        .Text(0, 1, "verse")
                        .On(0, 0, 62, 80)
                        .Off(48, 0, 60)
                        .Off(0, 0, 62)
                        .End(),
                    {"0 90 3c 64 /48", "0 90 3e 50 /48"}},
        RunningCase{
            "AfterAMarkerAndALyric",
            Track().On(0, 3, 64).Text(10, 6, "A").Text(5, 5, "la").Raw({9, 64, 0}).End(),
            Track().On(0, 3, 64).Text(10, 6, "A").Text(5, 5, "la").Msg(9, {0x93, 64, 0}).End(),
            {"0 93 40 64 /24"}},
        RunningCase{"AfterASequencerSpecificEvent",
                    Track().On(0, 0, 67).Meta(96, 0x7F, {0x43, 1}).Raw({0, 67, 0}).End(),
                    Track().On(0, 0, 67).Meta(96, 0x7F, {0x43, 1}).Off(0, 0, 67).End(),
                    {"0 90 43 64 /96"}},
        RunningCase{"AfterSystemExclusive",
                    Track().On(0, 1, 36).Sysex(48, 0xF0, {0x43, 0x10, 0xF7}).Raw({0, 36, 0}).End(),
                    Track().On(0, 1, 36).Sysex(48, 0xF0, {0x43, 0x10, 0xF7}).Off(0, 1, 36).End(),
                    {"0 91 24 64 /48", "48 f0 43 10 f7"}},
        RunningCase{"AfterAContinuationPacket",
                    Track()
                        .On(0, 1, 36)
                        .Sysex(5, 0xF0, {0x43})
                        .Sysex(5, 0xF7, {0x10, 0xF7})
                        .Raw({6, 36, 0})
                        .End(),
                    Track()
                        .On(0, 1, 36)
                        .Sysex(5, 0xF0, {0x43})
                        .Sysex(5, 0xF7, {0x10, 0xF7})
                        .Off(6, 1, 36)
                        .End(),
                    {"0 91 24 64 /16", "5 f0 43 10 f7"}},
        RunningCase{"ControllersAndPitchBend",
                    Track()
                        .On(0, 2, 50)
                        .Control(0, 2, 7, 100)
                        .Text(0, 1, "x")
                        .Raw({0, 10, 30})
                        .Msg(5, {0xE2, 0, 0x48})
                        .Text(0, 1, "y")
                        .Raw({5, 0, 0x40})
                        .Off(0, 2, 50)
                        .End(),
                    Track()
                        .On(0, 2, 50)
                        .Control(0, 2, 7, 100)
                        .Text(0, 1, "x")
                        .Control(0, 2, 10, 30)
                        .Msg(5, {0xE2, 0, 0x48})
                        .Text(0, 1, "y")
                        .Msg(5, {0xE2, 0, 0x40})
                        .Off(0, 2, 50)
                        .End(),
                    {"0 92 32 64 /10", "0 b2 07 64", "0 b2 0a 1e", "5 e2 00 48", "10 e2 00 40"}},
        RunningCase{
            "AStatusAfterTheMetaEventTakesOver",
            Track().On(0, 0, 60).Text(0, 1, "x").Program(0, 0, 5).Raw({0, 6}).Off(4, 0, 60).End(),
            Track()
                .On(0, 0, 60)
                .Text(0, 1, "x")
                .Program(0, 0, 5)
                .Program(0, 0, 6)
                .Off(4, 0, 60)
                .End(),
            {"0 90 3c 64 /4", "0 c0 05", "0 c0 06"}}),
    [](const auto& info) { return info.param.label; });

TEST_F(MidiRecoveryTest, TheRunningStatusFixtureLoadsEveryNote) {
  MidiImportReport r = Open(ReadFixture("running_status.mid"));
  ASSERT_EQ(r.result, ImportResult::Done);
  EXPECT_THAT(messages.reports, IsEmpty());
  // Looking up a name that is not there adds an empty list, so a missing track fails the match
  // below instead of stopping the program.
  auto tracks = TracksByName();
  EXPECT_THAT(tracks["Melody"], ElementsAre("0 90 3c 5a /48", "0 90 3e 50 /48", "48 90 40 64 /48",
                                            "96 b0 07 64", "96 b0 0a 1e", "96 90 43 46 /96"));
  EXPECT_THAT(tracks["Bass"], ElementsAre("0 91 24 64 /48", "48 f0 43 10 4c 00 00 7e 00 f7",
                                          "48 91 2b 5a /96", "144 e1 00 48", "154 e1 00 40"));
  // The program is read from the track's record, as no program change is among the events matched
  // above.
  EXPECT_EQ(TrackAt(1).program, 33);
}

// A file that never puts data after a meta or system exclusive event loads
// as it always did: the events as its bytes give them.
TEST_F(MidiRecoveryTest, AFileOfWrittenStatusBytesLoadsAsBefore) {
  // The same file serves as the standard for the damaged copies and the RIFF test further down, so
  // a change to it reaches those tests too.
  MidiImportReport r = Open(ReadFixture("reference.mid"));
  ASSERT_EQ(r.result, ImportResult::Done);
  EXPECT_FALSE(r.badDataWarning);
  EXPECT_THAT(TrackNames(), ElementsAre("One", "Two", "Three"));
  // The record counts channels from 1 while the status byte counts from 0, so channel 1 goes with
  // status 90, 2 with 91 and 3 with 92.
  EXPECT_EQ(TrackAt(0).channel, 1);
  EXPECT_EQ(TrackAt(1).channel, 2);
  EXPECT_EQ(TrackAt(2).channel, 3);
  EXPECT_THAT(Events(0), ElementsAre("0 90 3c 64 /96", "96 90 40 5a /48"));
  // The system exclusive message at tick 24 falls while the first note still sounds (0 to 48).
  // Events are ordered by their start, so it comes between the two notes.
  EXPECT_THAT(Events(1),
              ElementsAre("0 91 30 50 /48", "24 f0 43 10 4c 00 00 7e 00 f7", "48 91 32 46 /96"));
  EXPECT_THAT(Events(2), ElementsAre("0 92 48 3c /192", "192 92 4a 3d /10"));
  EXPECT_THAT(messages.reports, IsEmpty());
}

// ---- The header's length

struct HeaderCase {
  const char* label;
  // What the header claims, which need not match the bytes that are there.
  uint32_t length;
  Bytes extra;  // bytes after the six the header holds
};
class HeaderLengthTest : public MidiRecoveryTest,
                         public ::testing::WithParamInterface<HeaderCase> {};

TEST_P(HeaderLengthTest, TracksAreReadAfterTheHeader) {
  const HeaderCase& c = GetParam();
  // Put together by hand so that only the header's length is wrong; both track chunks carry their
  // true lengths.
  Bytes f = Concat({Header(1, 2, 192, c.length, c.extra), Chunk("MTrk", NoteTrack().bytes),
                    Chunk("MTrk", NoteTrack(1).bytes)});
  MidiImportReport r = Open(f);
  EXPECT_EQ(r.result, ImportResult::Done);
  // Both tracks must be found at their own start. Reading from the place the header's length
  // points to would miss the first track, or both, in several of the cases.
  EXPECT_THAT(r.tracks, ElementsAre(0, 1));
  EXPECT_THAT(Events(0), ElementsAre("0 90 3c 64 /96"));
  EXPECT_THAT(Events(1), ElementsAre("0 91 3c 64 /96"));
  EXPECT_THAT(messages.reports, IsEmpty());
}

// A NoteTrack body is 12 bytes (two events of 4 and an end of track of 4), so its chunk is 20 with
// the 8-byte chunk header. Hence 6 + 2 * 20 claims every byte up to the end of the file, and 9
// points three bytes into the first "MTrk". In LongerWithItsOwnBytes the length 10 is true: 6 + 4
// extra bytes to step over. The largest value would wrap if added to an offset in 32 bits.
INSTANTIATE_TEST_SUITE_P(
    Cases, HeaderLengthTest,
    ::testing::Values(HeaderCase{"Six", 6, {}},
                      HeaderCase{"LongerWithItsOwnBytes", 10, {0xAA, 0xBB, 0xCC, 0xDD}},
                      HeaderCase{"Zero", 0, {}}, HeaderCase{"Four", 4, {}},
                      HeaderCase{"Largest", 0xFFFFFFFF, {}}, HeaderCase{"PastTheFile", 5000, {}},
                      HeaderCase{"IntoTheFirstTrack", 9, {}},
                      HeaderCase{"ToTheFilesEnd", 6 + 2 * 20, {}}),
    [](const auto& info) { return info.param.label; });

// ---- Chunk lengths

struct LengthCase {
  const char* label;
  Bytes image;
  // The rows expected in the report. They run from 0 without gaps even when a track in the middle
  // is lost.
  std::vector<int16_t> kept;
  // Also decides whether the test expects one message or none.
  bool warning;  // message 40: a track was lost
};
class ChunkLengthTest : public MidiRecoveryTest,
                        public ::testing::WithParamInterface<LengthCase> {};

// A wrong length alone must not cost a track. Only a track with no end, or one the header counts
// but the file lacks, is expected to raise the warning.
TEST_P(ChunkLengthTest, KeepsEveryCompleteTrack) {
  const LengthCase& c = GetParam();
  MidiImportReport r = Open(c.image);
  EXPECT_EQ(r.result, ImportResult::Done);
  EXPECT_EQ(r.badDataWarning, c.warning);
  EXPECT_EQ(r.tracks, c.kept);
  // The kept tracks are built on channels 0, 1, 2 in file order, so the channel shows that the
  // right tracks survived and in which order. A lost track is given a channel outside that run,
  // such as 5, so that it would be noticed if it were kept.
  for (size_t i = 0; i < r.tracks.size(); ++i)
    EXPECT_EQ(TrackAt(r.tracks[i]).channel, int(i) + 1) << i;  // track i plays on channel i + 1
  EXPECT_EQ(messages.Ids(),
            c.warning ? std::vector<int>{msg::kBadDataWarning} : std::vector<int>{});
}

// The header counts the chunks given unless told otherwise. A count of its own is needed when a
// further track is joined on later, when one of the chunks is no track, or when a track is to be
// missing.
Bytes Tracks(std::initializer_list<Bytes> chunks, int count = -1) {
  Bytes out = Header(1, count < 0 ? int(chunks.size()) : count, 96);
  for (const Bytes& c : chunks) Append(out, c);
  return out;
}
// A negative length asks for the body's true size, including the bytes placed after the end of
// track. The type is 64 bits wide so that 0xFFFFFFFF can be passed as a length and stay apart from
// -1.
Bytes TrackChunk(int channel, int64_t length = -1, const Bytes& after = {}) {
  Bytes body = NoteTrack(channel).bytes;
  Append(body, after);
  return Chunk("MTrk", body, length < 0 ? -1 : length);
}
// The size of the body alone, without the 8 bytes of chunk header: 12 for the channels used here.
int64_t LengthOf(int channel) { return int64_t(NoteTrack(channel).bytes.size()); }

// With a true length of 12, adding 3 reaches into the next chunk's "MTrk" tag, adding 12 covers
// that whole header and 4 bytes of its events, and taking 5 away stops inside the note's second
// event. The XTRA chunk's data spells "MTrk", so a plain search for the tag would find a track
// that is not there. In the last case 12 filler bytes stand where the second counted track should
// be, which brings the warning.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChunkLengthTest,
    ::testing::Values(
        LengthCase{
            "LastLengthPastTheFile", Tracks({TrackChunk(0), TrackChunk(1, 1000)}), {0, 1}, false},
        LengthCase{"LengthAtItsLargest",
                   Tracks({TrackChunk(0), TrackChunk(1, 0xFFFFFFFF)}),
                   {0, 1},
                   false},
        LengthCase{"MiddleLengthPastTheFile",
                   Tracks({TrackChunk(0), TrackChunk(1, 0x7FFFFFFF), TrackChunk(2)}),
                   {0, 1, 2},
                   false},
        LengthCase{"OverstatedIntoTheNextHeader",
                   Tracks({TrackChunk(0, LengthOf(0) + 3), TrackChunk(1), TrackChunk(2)}),
                   {0, 1, 2},
                   false},
        LengthCase{"OverstatedIntoTheNextTrack",
                   Tracks({TrackChunk(0, LengthOf(0) + 12), TrackChunk(1), TrackChunk(2)}),
                   {0, 1, 2},
                   false},
        LengthCase{"Understated",
                   Tracks({TrackChunk(0), TrackChunk(1, LengthOf(1) - 5), TrackChunk(2)}),
                   {0, 1, 2},
                   false},
        LengthCase{"Zero", Tracks({TrackChunk(0, 0), TrackChunk(1)}), {0, 1}, false},
        LengthCase{"GarbageBetweenTracks",
                   Concat({Tracks({TrackChunk(0, LengthOf(0) + 4, {1, 2, 3, 4})}, 2),
                           Bytes{0, 0, 0x11}, TrackChunk(1)}),
                   {0, 1},
                   false},
        LengthCase{
            "NoEndOfTrackInTheChunk",
            Tracks({TrackChunk(0), Chunk("MTrk", Track().Note(0, 5, 60, 5).bytes), TrackChunk(1)}),
            {0, 1},
            true},
        LengthCase{"UnknownChunkWhenLengthsAreNotTrusted",
                   Tracks({Chunk("MTrk", Track().Meta(0, 0x7F, {0}).Note(0, 0, 60, 5).End().bytes),
                           Chunk("XTRA", {'M', 'T', 'r', 'k'}), TrackChunk(1)},
                          2),
                   {0, 1},
                   false},
        LengthCase{"NoFurtherTrackWhenLengthsAreNotTrusted",
                   Tracks({Chunk("MTrk", Track().Meta(0, 0x7F, {0}).Note(0, 0, 60, 5).End().bytes),
                           Bytes(12, 0x55)},
                          2),
                   {0},
                   true}),
    [](const auto& info) { return info.param.label; });

struct FixtureCase {
  const char* file;
  // Names in row order, so the test checks both which tracks stay and how they are arranged.
  std::vector<std::string> kept;
  bool warning;
};
class DamagedFixtureTest : public MidiRecoveryTest,
                           public ::testing::WithParamInterface<FixtureCase> {};

// Each damaged copy of the reference file keeps every complete track, with
// the events the reference gives it.
TEST_P(DamagedFixtureTest, KeepsEveryCompleteTrackAsTheReferenceHasIt) {
  const FixtureCase& c = GetParam();
  // The reference is imported again in each case, so the expected events come from the importer
  // itself and are not written out here. What they should be is checked in
  // AFileOfWrittenStatusBytesLoadsAsBefore.
  ASSERT_EQ(Open(ReadFixture("reference.mid")).result, ImportResult::Done);
  auto reference = TracksByName();
  MidiImportReport r = Open(ReadFixture(std::string("damaged/") + c.file));
  EXPECT_EQ(r.result, ImportResult::Done);
  EXPECT_EQ(r.badDataWarning, c.warning);
  EXPECT_EQ(TrackNames(), c.kept);
  // Only kept tracks are compared; the names were checked one line up, so a lost track cannot slip
  // by here. The loop keeps the returned map alive until it ends.
  for (const auto& [name, events] : TracksByName()) EXPECT_EQ(events, reference[name]) << name;
  EXPECT_EQ(messages.Ids(),
            c.warning ? std::vector<int>{msg::kBadDataWarning} : std::vector<int>{});
}

const std::vector<std::string> kAllThree = {"One", "Two", "Three"};
// The wrong lengths keep all three tracks. The last two files leave a track or a message without
// its end, and there only "Two" is lost.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedFixtureTest,
    ::testing::Values(FixtureCase{"header_length_zero.mid", kAllThree, false},
                      FixtureCase{"header_length_max.mid", kAllThree, false},
                      FixtureCase{"header_length_into_a_track.mid", kAllThree, false},
                      FixtureCase{"last_length_past_file_end.mid", kAllThree, false},
                      FixtureCase{"middle_length_past_file_end.mid", kAllThree, false},
                      FixtureCase{"length_overstated.mid", kAllThree, false},
                      FixtureCase{"length_understated.mid", kAllThree, false},
                      FixtureCase{"length_zero.mid", kAllThree, false},
                      FixtureCase{"bytes_after_end_of_track.mid", kAllThree, false},
                      FixtureCase{"sysex_length_short.mid", kAllThree, false},
                      FixtureCase{"sysex_length_long.mid", kAllThree, false},
                      FixtureCase{"sysex_length_past_chunk.mid", kAllThree, false},
                      FixtureCase{"no_end_of_track.mid", {"One", "Three"}, true},
                      FixtureCase{"sysex_without_end.mid", {"One", "Three"}, true}),
    [](const auto& info) {
      // A test name cannot hold a dot, so the extension goes, and the underscores with it:
      // "length_zero.mid" becomes "lengthzero". Two files that differ only in underscores or
      // extension would clash.
      std::string name = info.param.file;
      name = name.substr(0, name.find('.'));
      std::erase(name, '_');
      return name;
    });

// ---- System exclusive lengths

struct PacketCase {
  const char* label;
  // The length written before the data, whether or not it fits.
  uint32_t declared;
  Bytes data;  // the bytes after the length field, up to the note that follows
  std::vector<std::string> expected;
};
class SysexLengthTest : public MidiRecoveryTest,
                        public ::testing::WithParamInterface<PacketCase> {};

// The events after the message are the real check: if it ended at the wrong byte, the steps and
// notes behind it would be read from the wrong place.
TEST_P(SysexLengthTest, EndsTheMessageWhereItsEndByteIs) {
  const PacketCase& c = GetParam();
  Track t;
  // The steps add up to 10 for the message and 20 for the first note's end, so that note reads
  // "/20" and the next one starts at 20.
  t.On(0, 0, 60).Packet(10, 0xF0, c.declared, c.data).Off(10, 0, 60).Note(0, 0, 62, 5).End();
  // The second track shows that a wrong length inside the first does not reach past its chunk.
  MidiImportReport r = Open(MidiFile(1, 96, {t, NoteTrack(1)}));
  EXPECT_EQ(r.result, ImportResult::Done);
  EXPECT_THAT(r.tracks, ElementsAre(0, 1));
  EXPECT_EQ(Events(0), c.expected);
  EXPECT_THAT(messages.reports, IsEmpty());
}

// Five bytes with the end byte last, so 5 is the one true length for it.
const Bytes kMessage = {0x43, 0x10, 0x4C, 0x00, 0xF7};
const std::vector<std::string> kWhole = {"0 90 3c 64 /20", "10 f0 43 10 4c 00 f7",
                                         "20 90 3e 64 /5"};
// Lengths 4, 7 and 0x3FFF all miss the end byte, and the message still ends on it. With 6 the
// length is true but an end byte also comes second: the stored message stops there, while reading
// goes on after all six bytes, as the note times show. With 3 there is no end byte at all, so the
// message ends by its length and an f7 is added to what is stored.
INSTANTIATE_TEST_SUITE_P(
    Cases, SysexLengthTest,
    ::testing::Values(PacketCase{"Right", 5, kMessage, kWhole},
                      PacketCase{"ShortOfItsEndByte", 4, kMessage, kWhole},
                      PacketCase{"PastTheEndByte", 7, kMessage, kWhole},
                      PacketCase{"PastTheChunk", 0x3FFF, kMessage, kWhole},
                      PacketCase{"EndByteInsideAndLast",
                                 6,
                                 {0x43, 0xF7, 0x11, 0x22, 0x33, 0xF7},
                                 {"0 90 3c 64 /20", "10 f0 43 f7", "20 90 3e 64 /5"}},
                      PacketCase{"NoEndByteWithinItsLength",
                                 3,
                                 {0x43, 0x12, 0x00},
                                 {"0 90 3c 64 /20", "10 f0 43 12 00 f7", "20 90 3e 64 /5"}}),
    [](const auto& info) { return info.param.label; });

TEST_F(MidiRecoveryTest, AMessageWithNoEndLosesOnlyItsTrack) {
  // Neither way of ending works here: no end byte follows, and the length runs past the chunk.
  // Compare NoEndByteWithinItsLength above, where the length fits and the track is kept.
  Track broken = Track().On(0, 0, 60).Packet(10, 0xF0, 0x3FFF, {0x43, 0x10}).Off(10, 0, 60).End();
  MidiImportReport r = Open(MidiFile(1, 96, {NoteTrack(3), broken, NoteTrack(1)}));
  EXPECT_EQ(r.result, ImportResult::Done);
  EXPECT_TRUE(r.badDataWarning);
  EXPECT_THAT(r.tracks, ElementsAre(0, 1));
  // Channel 2 in row 1 is the third track of the file, moved up into the row the broken one would
  // have had.
  EXPECT_EQ(TrackAt(1).channel, 2);
  EXPECT_EQ(messages.Ids(), std::vector<int>{msg::kBadDataWarning});
}

// ---- RIFF MIDI

Bytes LittleU32(uint32_t v) {
  // RIFF sizes have the low byte first, the reverse of the MIDI chunks inside: 300 becomes 2C 01
  // 00 00.
  return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}
// A negative size writes the true one. Any other value is written as given and leaves the data as
// it is.
Bytes RiffChunk(const char* id, const Bytes& data, int64_t size = -1) {
  Bytes out(id, id + 4);
  Append(out, LittleU32(size < 0 ? uint32_t(data.size()) : uint32_t(size)));
  Append(out, data);
  // Chunks start at even offsets. The pad byte follows odd data and is not counted in the size, so
  // five bytes are stored as six with a size of 5.
  if (data.size() % 2) out.push_back(0);
  return out;
}
// The size covers the four letters of the form and the chunks, but not "RIFF" or the size field
// itself.
Bytes Riff(const char* form, std::initializer_list<Bytes> chunks, int64_t size = -1) {
  Bytes body(form, form + 4);
  for (const Bytes& c : chunks) Append(body, c);
  Bytes out = {'R', 'I', 'F', 'F'};
  Append(out, LittleU32(size < 0 ? uint32_t(body.size()) : uint32_t(size)));
  Append(out, body);
  return out;
}

TEST_F(MidiRecoveryTest, ARiffMidiFileLoadsAsTheFileItHolds) {
  ASSERT_EQ(Open(ReadFixture("reference.mid")).result, ImportResult::Done);
  std::string plain = Snapshot(*song);
  // A fresh song, so that nothing from the plain import can make the two snapshots agree.
  song = MakeSong();
  MidiImportReport r = Open(ReadFixture("riff_wrapped.rmi"));
  EXPECT_EQ(r.result, ImportResult::Done);
  // The format comes from the MIDI header inside the wrapper.
  EXPECT_EQ(r.format, 1);
  // The snapshot includes memory totals, so a copy of the inner file kept in counted memory would
  // show as a difference.
  EXPECT_EQ(Snapshot(*song), plain);
  EXPECT_THAT(messages.reports, IsEmpty());
}

TEST_F(MidiRecoveryTest, RiffChunksAreWalkedToTheData) {
  Bytes inner = MidiFile(1, 96, {NoteTrack(4)});
  // Five bytes of data, so a pad byte follows. A walk that missed it would look for the next chunk
  // one byte too early.
  Bytes oddInfo = RiffChunk("LIST", {'I', 'N', 'F', 'O', 'x'});
  Bytes withTrailer = Riff("RMID", {RiffChunk("data", inner)});
  Append(withTrailer, {0, 0, 0, 0, 0, 0});  // bytes after the form are not read
  for (const Bytes& image :
       {Riff("RMID", {RiffChunk("data", inner)}),
        Riff("RMID", {oddInfo, RiffChunk("data", inner), oddInfo}), withTrailer}) {
    // Each image gets an empty song, so the notes found in row 0 can only come from that image.
    song = MakeSong();
    MidiImportReport r = Open(image);
    EXPECT_EQ(r.result, ImportResult::Done);
    EXPECT_THAT(Events(0), ElementsAre("0 94 3c 64 /96"));
  }
  // Merging reads the wrapped file too.
  MidiImportReport merged = Merge(Riff("RMID", {RiffChunk("data", inner)}));
  EXPECT_EQ(merged.result, ImportResult::Done);
  // The song still holds the track of the last image, and only the added one is counted.
  EXPECT_EQ(merged.tracksCreated, 1);
  EXPECT_THAT(messages.reports, IsEmpty());
}

struct RiffCase {
  const char* label;
  Bytes image;
};
class BadRiffTest : public MidiRecoveryTest, public ::testing::WithParamInterface<RiffCase> {};

TEST_P(BadRiffTest, IsRefusedAsBadData) {
  // The song must hold something, or a refusal that had already emptied it would look the same as
  // one that left it alone.
  LoadSomething();
  std::string before = Snapshot(*song);
  // Opening replaces the song's content and merging adds to it, so both ways in have to refuse the
  // file before they change anything.
  for (bool opening : {true, false}) {
    messages.reports.clear();
    MidiImportReport r = ImportMidiFile(*song, GetParam().image, opening);
    EXPECT_EQ(r.result, ImportResult::BadData);
    EXPECT_EQ(messages.Ids(), std::vector<int>{msg::kBadDataAborted});
    // Compared inside the loop, so a change made by the first refusal is not put down to the
    // second.
    EXPECT_EQ(Snapshot(*song), before);
  }
}

Bytes Inner() { return MidiFile(1, 96, {NoteTrack()}); }
// Riff adds 4 bytes for the form, and the LIST chunk takes 8 + 2, so a form size of 14 ends right
// before the data chunk, which then lies outside the form. A size of 2 does not even cover the
// form's four letters. The two larger sizes promise more than the file has, and DataPastTheForm
// does the same one level down, with a data chunk 20 bytes longer than its content.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadRiffTest,
    ::testing::Values(
        RiffCase{"DataPastTheForm",
                 Riff("RMID", {RiffChunk("data", Inner(), int64_t(Inner().size()) + 20)})},
        RiffCase{"FormPastTheFile", Riff("RMID", {RiffChunk("data", Inner())}, 4000)},
        RiffCase{"FormSizeAtItsLargest", Riff("RMID", {RiffChunk("data", Inner())}, 0xFFFFFFFF)},
        RiffCase{"FormTooSmall", Riff("RMID", {RiffChunk("data", Inner())}, 2)},
        RiffCase{"ChunkPastTheForm",
                 Riff("RMID", {RiffChunk("LIST", {1, 2}), RiffChunk("data", Inner())}, 14)},
        RiffCase{"NoDataChunk", Riff("RMID", {RiffChunk("LIST", {'I', 'N', 'F', 'O'})})},
        RiffCase{"AnotherForm", Riff("WAVE", {RiffChunk("data", Inner())})},
        RiffCase{"CutInItsHeader", Bytes{'R', 'I', 'F', 'F', 40, 0, 0, 0, 'R', 'M', 'I', 'D'}},
        RiffCase{"DataThatIsNoMidiFile", Riff("RMID", {RiffChunk("data", Bytes(40, 0x20))})},
        RiffCase{"EmptyData", Riff("RMID", {RiffChunk("data", {})})}),
    [](const auto& info) { return info.param.label; });

// ---- Reset flags

TEST_F(MidiRecoveryTest, OpeningTakesTheResetFlagsFromTheFileAlone) {
  Track gs = Track().Sysex(0, 0xF0, kGs).Note(0, 0, 60, 5).End();
  // Both flags are set first, so the zeros below show that opening cleared them and did not merely
  // leave them.
  song->settings.gmReset = 1;
  song->settings.gsReset = 1;
  Open(MidiFile(1, 96, {NoteTrack()}));
  EXPECT_EQ(song->settings.gmReset, 0);
  EXPECT_EQ(song->settings.gsReset, 0);
  song->settings.gmReset = 1;
  Open(MidiFile(1, 96, {gs}));
  // The earlier 1 in gmReset is gone and gsReset comes from the message in the file.
  EXPECT_EQ(song->settings.gmReset, 0);
  EXPECT_EQ(song->settings.gsReset, 1);
  // Merging keeps the song's own and adds the file's.
  song->settings.gsReset = 0;
  // The flags now differ from each other, so a merge that cleared, set or swapped them would show.
  song->settings.gmReset = 1;
  Merge(MidiFile(1, 96, {NoteTrack()}));
  EXPECT_EQ(song->settings.gmReset, 1);
  EXPECT_EQ(song->settings.gsReset, 0);
  Merge(MidiFile(1, 96, {gs}));
  EXPECT_EQ(song->settings.gmReset, 1);
  EXPECT_EQ(song->settings.gsReset, 1);
  // A refused file changes neither.
  Open(MidiFile(1, 96, {Track().Raw({0, 60, 100}).End()}));
  // The file's only track starts with a data byte and no status before it to carry on. Opening a
  // good file without reset messages would have set both flags to 0, so the ones show that the
  // refusal came first.
  EXPECT_EQ(song->settings.gmReset, 1);
  EXPECT_EQ(song->settings.gsReset, 1);
}

// ---- Times at the last tick

TEST_F(MidiRecoveryTest, AnEndOfTrackAtTheLastTickGivesAnEndThatFits) {
  // The note ends at tick 5, so the end of track falls at 5 + (0xFFFFFF - 5) = 0xFFFFFF, the
  // highest time that three bytes can hold.
  MidiImportReport r = Open(MidiFile(1, 96, {Track().Note(0, 0, 60, 5).End(0xFFFFFF - 5)}));
  ASSERT_EQ(r.result, ImportResult::Done);
  const PatternRecord& p = song->patterns[r.patterns[0]];
  // The pattern's end and the song's length must both stop at the limit; one tick more would no
  // longer fit an event's time.
  EXPECT_EQ(p.end, int32_t(kMaxEventTime));
  EXPECT_EQ(r.songLength, int32_t(kMaxEventTime));
}

}  // namespace
}  // namespace tessera

/*
 * Checks exported MIDI files in two ways: byte by byte, and by importing them into a fresh song.
 * Tests fill a Song with AddPattern and SetList and build its image; Export then passes that image
 * to Decode, a reader written here so that a mistake shared by exporter and importer cannot hide.
 * The round-trip tests do use the importer and compare both songs through TrackEvents, which
 * reduces a track to sorted events at absolute times. Format 1 normally gives a conductor chunk
 * and one chunk per track with patterns, while format 0 merges all of it into one.
 */
#include "files/midi_export.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "files/file_io.h"
#include "files/midi_import.h"
#include "model/conductor.h"
#include "model/events.h"
#include "model/message_ids.h"
#include "model/pattern_memory.h"
#include "model/patterns.h"
#include "model/song.h"
#include "model/tracks.h"
#include "support/event_bytes.h"
#include "support/test_support.h"

namespace tessera {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::Cat;
using test::End;
using test::Event;
using test::NoteEvent;

// A parent on `track` holding `events`; the record track is left as it was.
int16_t AddPattern(Song& s, int16_t track, int32_t start, const Bytes& events) {
  // NewPattern places the pattern on the record track, so that track is switched for the call and
  // put back afterwards.
  int16_t keep = s.selection.recordTrack;
  SetRecordTrack(s, track);
  int16_t index = -1;
  uint8_t* block = NewPattern(s, uint32_t(events.size()), start, start + 768, false, &index);
  EXPECT_NE(block, nullptr);
  // EXPECT_NE does not stop the function, so the copy needs its own null check. The index starts
  // at -1, the value that stands for no pattern.
  if (block) std::memcpy(block, events.data(), events.size());
  SetRecordTrack(s, keep);
  return index;
}

// The end mark goes into the time slot after the last entry, so the list needs room for one more
// than it is given. Tempo values are BPM; time and key signature values are codes, such as 20 for
// 6/8 and 10 for Eb in the conductor test.
void SetList(ConductorList& list, const std::vector<std::pair<int32_t, int16_t>>& entries) {
  for (size_t i = 0; i < entries.size(); ++i) {
    list.times[i] = entries[i].first;
    list.values[i] = entries[i].second;
  }
  list.times[entries.size()] = kConductorEnd;
}

// An independent reading of the file: chunk structure, then every event
// with its absolute time. Meta events keep FF, type and data; system
// exclusive keeps F0 and its data.
struct MidiEvent {
  uint32_t time;
  Bytes bytes;
  bool operator==(const MidiEvent&) const = default;
};
struct MidiChunk {
  Bytes raw;  // the events as written, End of Track included
  std::vector<MidiEvent> events;
};
struct MidiFile {
  int format = -1, division = 0;
  std::vector<MidiChunk> chunks;
};

uint32_t Be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }

::testing::AssertionResult Decode(const uint8_t* data, size_t size, MidiFile& file) {
  if (size < 14 || std::memcmp(data, "MThd", 4) != 0 || Be32(data + 4) != 6)
    return ::testing::AssertionFailure() << "no header chunk";
  file.format = data[8] << 8 | data[9];
  int count = data[10] << 8 | data[11];
  file.division = data[12] << 8 | data[13];
  size_t at = 14;
  for (int c = 0; c < count; ++c) {
    // The length check below keeps at from passing size, so size - at cannot wrap around.
    if (size - at < 8 || std::memcmp(data + at, "MTrk", 4) != 0)
      return ::testing::AssertionFailure() << "chunk " << c << " has no MTrk";
    uint32_t length = Be32(data + at + 4);
    at += 8;
    if (length > size - at) return ::testing::AssertionFailure() << "chunk " << c << " too long";
    MidiChunk chunk;
    chunk.raw.assign(data + at, data + at + length);
    size_t i = 0;
    uint32_t time = 0;
    bool ended = false;
    // Reads a variable-length number of at most four bytes, seven bits each, high part first; a
    // set top bit means another byte follows. 0x81 0x48 gives 1 * 128 + 72 = 200. It fails when
    // the chunk runs out or the fourth byte still asks for more.
    auto vlq = [&](uint32_t& v) {
      v = 0;
      for (int n = 0; n < 4 && i < length; ++n) {
        uint8_t b = chunk.raw[i++];
        v = v << 7 | (b & 0x7F);
        if (!(b & 0x80)) return true;
      }
      return false;
    };
    while (i < length && !ended) {
      uint32_t delta;
      if (!vlq(delta) || i >= length) return ::testing::AssertionFailure() << "bad delta";
      time += delta;
      MidiEvent e{time, {chunk.raw[i++]}};
      uint8_t status = e.bytes[0];
      uint32_t n = 0;
      if (status == 0xFF) {
        if (i >= length) return ::testing::AssertionFailure() << "cut meta";
        e.bytes.push_back(chunk.raw[i++]);
        if (!vlq(n)) return ::testing::AssertionFailure() << "bad meta length";
        // Type 0x2F is End of Track. The length read above is not kept in the bytes, so a tempo
        // event compares as FF 51 and its three data bytes.
        ended = e.bytes[1] == 0x2F;
      } else if (status == 0xF0) {
        if (!vlq(n)) return ::testing::AssertionFailure() << "bad sysex length";
      } else if (status >= 0x80 && status < 0xF0) {
        // The mask makes program change (0xC0) and channel pressure (0xD0) look the same: they
        // carry one data byte and the other channel messages two. A data byte where a status
        // should be fails below, so the exporter may not use running status.
        n = (status & 0xE0) == 0xC0 ? 1 : 2;
      } else {
        return ::testing::AssertionFailure() << "status " << int(status) << " in chunk " << c;
      }
      if (n > length - i) return ::testing::AssertionFailure() << "cut event";
      e.bytes.insert(e.bytes.end(), chunk.raw.begin() + long(i), chunk.raw.begin() + long(i + n));
      i += n;
      if (!ended) chunk.events.push_back(e);
    }
    // The loop stops at the first End of Track, so i != length catches bytes written after it.
    // That event stays in raw but is left out of events.
    if (!ended || i != length)
      return ::testing::AssertionFailure() << "chunk " << c << " does not end with End of Track";
    file.chunks.push_back(std::move(chunk));
    at += length;
  }
  if (at != size) return ::testing::AssertionFailure() << (size - at) << " bytes after the chunks";
  return ::testing::AssertionSuccess();
}

class MidiExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("tessera_midi_export_" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  // Returns a value, so it can use EXPECT but not ASSERT. After a failed build the caller gets a
  // file with format -1 and no chunks, and its own chunk count assertion ends the test.
  MidiFile Export(int format) {
    MidiFile file;
    std::vector<uint8_t> image;
    EXPECT_TRUE(BuildMidiImage(*song, format, image));
    if (image.empty()) return file;
    EXPECT_TRUE(Decode(image.data(), uint32_t(image.size()), file));
    return file;
  }
  // The events of a track chunk after its name.
  std::vector<MidiEvent> Body(const MidiChunk& chunk) {
    // Works on a copy, so the chunk keeps its name. Reading bytes[1] is valid because Decode
    // stores a type byte after each FF.
    std::vector<MidiEvent> events = chunk.events;
    if (!events.empty() && events[0].bytes[0] == 0xFF && events[0].bytes[1] == 0x03)
      events.erase(events.begin());
    return events;
  }

  std::unique_ptr<Song> song = MakeSong();
  fs::path dir;
  test::MessageRecorder messages;
};

// Each reset is a zero delta, F0, a length and the data. The length counts the closing F7 but not
// itself: 5 for GM, making 3 + 5 = 8 bytes, and 10 for GS, making 13. The 0x41 before the last F7
// is the GS checksum: 0x40 + 0x7F = 191, which leaves 63 modulo 128, and 128 - 63 = 65.
TEST_F(MidiExportTest, ResetEvents) {
  uint8_t out[16];
  ASSERT_EQ(ResetEvent(out, false), 8);
  EXPECT_EQ(Bytes(out, out + 8), (Bytes{0x00, 0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7}));
  ASSERT_EQ(ResetEvent(out, true), 13);
  EXPECT_EQ(Bytes(out, out + 13),
            (Bytes{0x00, 0xF0, 0x0A, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7}));
}

TEST_F(MidiExportTest, ConductorChunkHoldsResetsAndMetaEvents) {
  SetList(song->conductor.tempo, {{0, 120}, {768, 140}});
  SetList(song->conductor.timeSig, {{0, 20}, {1536, 0}});
  SetList(song->conductor.keySig, {{0, 10}});
  song->settings.gmReset = 1;
  song->settings.gsReset = 1;
  MidiFile file = Export(1);
  EXPECT_EQ(file.format, 1);
  EXPECT_EQ(file.division, 192);
  ASSERT_EQ(file.chunks.size(), 1u);
  // At equal times the order is resets, tempo, time signature, key signature. A tempo is
  // microseconds per quarter note, so 120 BPM is 60,000,000 / 120 = 500,000 or 07 A1 20. Times are
  // deltas: 768 and then 1536 - 768 are both 86 00. The denominator is stored as a power of two,
  // so 6/8 is 06 03, and FD is -3, for three flats.
  const Bytes expected = {0x00, 0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7,  // GM reset
                          0x00, 0xF0, 0x0A, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00,
                          0x7F, 0x00, 0x41, 0xF7,                                // GS reset
                          0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,              // 120 BPM
                          0x00, 0xFF, 0x58, 0x04, 0x06, 0x03, 0x18, 0x08,        // 6/8
                          0x00, 0xFF, 0x59, 0x02, 0xFD, 0x00,                    // Eb
                          0x86, 0x00, 0xFF, 0x51, 0x03, 0x06, 0x8A, 0x1B,        // 140 BPM at 768
                          0x86, 0x00, 0xFF, 0x58, 0x04, 0x02, 0x01, 0x18, 0x08,  // 2/2 at 1536
                          0x00, 0xFF, 0x2F, 0x00};
  EXPECT_EQ(file.chunks[0].raw, expected);
}

TEST_F(MidiExportTest, NotesBecomeNoteOnAndNoteOff) {
  SetName(song->tracks[0].name, "Piano");
  // The second note ends at 96 + 201 + 96 = 393, exactly where the third starts on the same pitch.
  // The note-off has to be written first, or it would silence the note that has just begun.
  AddPattern(*song, 0, 96,
             Cat({NoteEvent(0, 0x90, 60, 100, 0),    // length 0 counts as 1
                  NoteEvent(201, 0x90, 62, 90, 96),  // delta 200 from the note-off at 97
                  NoteEvent(297, 0x90, 62, 80, 10),  // starts where the last one ends
                  End()}));
  MidiFile file = Export(1);
  ASSERT_EQ(file.chunks.size(), 2u);
  const Bytes expected = {0x00, 0xFF, 0x03, 0x05, 'P',  'i', 'a', 'n', 'o',  //
                          0x60, 0x90, 0x3C, 0x64,                            // note-on at 96
                          0x01, 0x80, 0x3C, 0x00,        // note-off one tick later
                          0x81, 0x48, 0x90, 0x3E, 0x5A,  // delta 200
                          0x60, 0x80, 0x3E, 0x00,        // the note-off comes first
                          0x00, 0x90, 0x3E, 0x50,        //
                          0x0A, 0x80, 0x3E, 0x00,        //
                          0x00, 0xFF, 0x2F, 0x00};
  EXPECT_EQ(file.chunks[1].raw, expected);
}

TEST_F(MidiExportTest, AnOpenPatternIsWrittenWithItsEdits) {
  int16_t pattern = AddPattern(*song, 0, 0, Cat({NoteEvent(0, 0x90, 60, 100, 96), End()}));
  ASSERT_GE(pattern, 0);
  // While a pattern is open its events are taken from edit.buffer, not from the stored block. Byte
  // 4 is the first note's pitch, after three time bytes and the status, so the new pitch must be
  // in the chunk and the old one must not.
  ASSERT_TRUE(OpenPatternForEdit(*song, pattern));
  song->edit.buffer[4] = 67;  // the editor moved the note to G
  MidiFile file = Export(1);
  ASSERT_EQ(file.chunks.size(), 2u);
  const Bytes& raw = file.chunks[1].raw;
  const Bytes noteOn = {0x90, 67, 100};
  EXPECT_NE(std::search(raw.begin(), raw.end(), noteOn.begin(), noteOn.end()), raw.end());
  const Bytes oldNote = {0x90, 60, 100};
  EXPECT_EQ(std::search(raw.begin(), raw.end(), oldNote.begin(), oldNote.end()), raw.end());
}

TEST_F(MidiExportTest, TrackChunkStartsWithNameAndSettings) {
  TrackRecord& t = song->tracks[1];
  SetName(t.name, "Strings");
  // Channels count from 1 here and from 0 in the file, so 3 is written as B2. It also replaces the
  // channel in the events, turning B5 into B2.
  t.channel = 3;
  t.program = 5;
  t.bank = 2;
  t.volume = 100;
  t.pan = 0;
  t.reverb = 40;
  t.transpose = 7;  // not an event: the events stay as they are
  AddPattern(*song, 1, 0, Cat({NoteEvent(10, 0x90, 60, 100, 20), Event(20, 0xB5, {1, 64}), End()}));
  MidiFile file = Export(1);
  ASSERT_EQ(file.chunks.size(), 2u);
  // The bank comes before the program because a bank select takes effect with the next program
  // change. Pan is centred on 0 in the track and on 64 in the file.
  const std::vector<MidiEvent> expected = {
      {0, {0xFF, 0x03, 'S', 't', 'r', 'i', 'n', 'g', 's'}},
      {0, {0xB2, 0, 2}},
      {0, {0xC2, 5}},
      {0, {0xB2, 7, 100}},
      {0, {0xB2, 10, 64}},
      {0, {0xB2, 91, 40}},
      {10, {0x92, 60, 100}},  // the track's channel
      {20, {0xB2, 1, 64}},
      {30, {0x82, 60, 0}},
  };
  EXPECT_EQ(file.chunks[1].events, expected);
}

// A pattern's channel comes first, then the track's, and with both at 0 the event keeps its own.
// The first pattern therefore stays on C4, while channel 9 turns the second one's C4 into C8.
TEST_F(MidiExportTest, ChannelsFollowPatternThenTrackThenEvent) {
  song->tracks[0].channel = 0;
  song->tracks[0].volume = 90;
  int16_t own = AddPattern(*song, 0, 0, Cat({Event(0, 0xC4, {1}), End()}));
  int16_t forced = AddPattern(*song, 0, 100, Cat({Event(0, 0xC4, {2}), End()}));
  song->patterns[forced].channel = 9;
  (void)own;
  MidiFile file = Export(1);
  ASSERT_EQ(file.chunks.size(), 2u);
  const std::vector<MidiEvent> expected = {
      {0, {0xB4, 7, 90}},  // a channel-0 track's settings go on its first event's channel
      {0, {0xC4, 1}},
      {100, {0xC8, 2}},
  };
  EXPECT_EQ(Body(file.chunks[1]), expected);
}

TEST_F(MidiExportTest, OneChunkPerTrackWithItsPatternsMerged) {
  song->tracks[2].channel = 0;
  song->tracks[5].channel = 0;
  int16_t first =
      AddPattern(*song, 2, 0,
                 Cat({NoteEvent(0, 0x90, 60, 100, 10), NoteEvent(200, 0x90, 61, 100, 10), End()}));
  AddPattern(*song, 2, 100,
             Cat({Event(0, 0xF0, {0x41, 0x01, 0xF7}), NoteEvent(50, 0x90, 64, 100, 10), End()}));
  // The copy has its own start and track but plays the events of its parent, so the notes at 0 and
  // 200 come out again at 1000 and 1200 in the other track's chunk.
  int16_t child = CopyPattern(*song, first, false);
  song->patterns[child].start = 1000;
  MovePatternToTrack(*song, 5, child);
  MidiFile file = Export(1);
  ASSERT_EQ(file.chunks.size(), 3u);  // conductor, track 3, track 6
  const std::vector<MidiEvent> track2 = {
      {0, {0x90, 60, 100}},   {10, {0x80, 60, 0}},  {100, {0xF0, 0x41, 0x01, 0xF7}},
      {150, {0x90, 64, 100}}, {160, {0x80, 64, 0}}, {200, {0x90, 61, 100}},
      {210, {0x80, 61, 0}}};
  EXPECT_EQ(Body(file.chunks[1]), track2);
  const std::vector<MidiEvent> track5 = {{1000, {0x90, 60, 100}},
                                         {1010, {0x80, 60, 0}},
                                         {1200, {0x90, 61, 100}},
                                         {1210, {0x80, 61, 0}}};
  EXPECT_EQ(Body(file.chunks[2]), track5);
}

TEST_F(MidiExportTest, ManyPatternsOnATrackStayOneChunk) {
  for (int i = 0; i < 120; ++i)
    AddPattern(*song, 0, i * 96, Cat({NoteEvent(0, 0x90, 60, 100, 48), End()}));
  MidiFile file = Export(1);
  ASSERT_EQ(file.chunks.size(), 2u);
  EXPECT_EQ(Body(file.chunks[1]).size(), 240u);
}

TEST_F(MidiExportTest, ChunkCountStaysWithinTheTrackTable) {
  // The file holds at most 100 chunks here. With 99 tracks the conductor has a chunk to itself
  // with three events: tempo, time signature and key signature. With 100 there is no room for it,
  // so these go to the front of the first track's chunk, ahead of that track's own three.
  struct Case {
    int tracks;
    size_t chunks;
    bool conductorFirst;
  };
  for (const Case& c : {Case{99, 100, true}, Case{100, 100, false}}) {
    SCOPED_TRACE(c.tracks);
    song = MakeSong();
    for (int16_t t = 0; t < c.tracks; ++t) {
      song->tracks[t].inUse = 1;
      AddPattern(*song, t, 0, Cat({NoteEvent(0, 0x90, 60, 100, 48), End()}));
    }
    MidiFile file = Export(1);
    ASSERT_EQ(file.chunks.size(), c.chunks);
    const MidiEvent tempo{0, {0xFF, 0x51, 0x07, 0xA1, 0x20}};
    EXPECT_EQ(file.chunks[0].events[0], tempo);
    EXPECT_EQ(file.chunks[0].events.size(), c.conductorFirst ? 3u : 3u + 3u);
  }
}

TEST_F(MidiExportTest, FormatZeroMergesEverythingIntoOneChunk) {
  SetList(song->conductor.tempo, {{0, 120}, {100, 60}});
  song->settings.gmReset = 1;
  song->tracks[0].channel = 1;
  song->tracks[1].channel = 2;
  song->tracks[1].program = 7;
  AddPattern(*song, 0, 0, Cat({NoteEvent(100, 0x90, 60, 100, 10), End()}));
  AddPattern(*song, 1, 50, Cat({NoteEvent(0, 0x90, 70, 100, 60), End()}));
  MidiFile file = Export(0);
  EXPECT_EQ(file.format, 0);
  ASSERT_EQ(file.chunks.size(), 1u);
  // Track names are left out, and settings such as C1 7 follow the conductor events of the same
  // time. The note at 50 lasts 60 ticks, so both note-offs fall on 110 and are written in track
  // order.
  const std::vector<MidiEvent> expected = {
      {0, {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}},
      {0, {0xFF, 0x51, 0x07, 0xA1, 0x20}},
      {0, {0xFF, 0x58, 0x04, 0x02, 0x18, 0x08}},
      {0, {0xFF, 0x59, 0x00, 0x00}},
      {0, {0xC1, 7}},
      {50, {0x91, 70, 100}},
      {100, {0xFF, 0x51, 0x0F, 0x42, 0x40}},  // conductor first at equal times
      {100, {0x90, 60, 100}},
      {110, {0x80, 60, 0}},
      {110, {0x81, 70, 0}},
  };
  EXPECT_EQ(file.chunks[0].events, expected);
}

TEST_F(MidiExportTest, SaveWritesTheImageAndClearsModified) {
  AddPattern(*song, 0, 0, Cat({NoteEvent(0, 0x90, 60, 100, 48), End()}));
  song->selection.modifiedCount = 3;
  std::string path = (dir / "TUNE.MID").string();
  ASSERT_TRUE(SaveMidiFile(*song, path, 1));
  EXPECT_EQ(song->selection.modifiedCount, 0);
  std::vector<uint8_t> written;
  ASSERT_EQ(ReadWholeFile(path, written), FileResult::Ok);
  std::vector<uint8_t> image;
  // Building again after the save must give the same bytes, so saving may not change what the song
  // exports.
  ASSERT_TRUE(BuildMidiImage(*song, 1, image));
  EXPECT_EQ(written, image);
  EXPECT_TRUE(messages.reports.empty());
}

TEST_F(MidiExportTest, OutOfMemoryWritesNothing) {
  for (int i = 0; i < 20; ++i)
    AddPattern(*song, 0, i * 96, Cat({NoteEvent(0, 0x90, 60, 100, 48), End()}));
  song->selection.modifiedCount = 3;
  std::string path = (dir / "TUNE.MID").string();
  // Counted once the song is complete, so an equal count at the end shows that the failed exports
  // gave back the memory they took.
  int blocks = LiveBlockCount();
  {
    // The limit ends with this block, so the checks after it run with normal allocation. Each
    // failed call reports one message, leaves no file and keeps the modified count.
    test::AllocBudget budget(200);
    std::vector<uint8_t> image;
    EXPECT_FALSE(BuildMidiImage(*song, 1, image));
    EXPECT_TRUE(image.empty());
    EXPECT_FALSE(SaveMidiFile(*song, path, 1));
  }
  EXPECT_EQ(messages.Ids(),
            (std::vector<int>{msg::kRunningShortOfMemory, msg::kRunningShortOfMemory}));
  EXPECT_FALSE(fs::exists(path));
  EXPECT_EQ(song->selection.modifiedCount, 3);
  EXPECT_EQ(LiveBlockCount(), blocks);
  EXPECT_FALSE(AllocFailed());
}

TEST_F(MidiExportTest, SaveFailuresNameTheFile) {
  // TAKEN.MID is a folder with something in it, so a file cannot take its place. The message
  // argument is the bare file name, without the directory.
  fs::create_directories(dir / "TAKEN.MID" / "inside");
  struct Case {
    std::string path;
    int message;
  };
  for (const Case& c : {Case{(dir / "none" / "TUNE.MID").string(), msg::kCannotCreateFile},
                        Case{(dir / "TAKEN.MID").string(), msg::kCannotCreateFile}}) {
    messages.reports.clear();
    EXPECT_FALSE(SaveMidiFile(*song, c.path, 1));
    ASSERT_EQ(messages.Ids(), std::vector<int>{c.message});
    EXPECT_EQ(messages.reports[0].args, std::vector<std::string>{FileNameOf(c.path)});
  }
}

// A stored event with its absolute time and the channel it plays on, for
// comparing songs across files.
struct PlacedEvent {
  // First member, so the defaulted comparison sorts by time and then by bytes.
  int64_t time;
  Bytes bytes;  // status and data (a note's length included)
  auto operator<=>(const PlacedEvent&) const = default;
};

void PrintTo(const PlacedEvent& e, std::ostream* os) {
  *os << e.time << ":";
  // The stream is set back to decimal after each byte, or the time of the next event would be
  // printed in hex.
  for (uint8_t b : e.bytes) *os << " " << std::hex << int(b) << std::dec;
}

// Reduces a track to what a listener would hear: absolute times and final channels, whatever
// patterns the events are in. An imported track may be divided differently from the song it came
// from, so comparing patterns directly would fail on equal music.
std::vector<PlacedEvent> TrackEvents(const Song& s, int16_t track) {
  std::vector<PlacedEvent> out;
  for (int16_t index : s.tracks[track].patterns) {
    if (index == -1) break;
    const PatternRecord& p = s.patterns[index];
    // A copy supplies the start and channel, and its root parent supplies the events.
    const PatternRecord& root = s.patterns[RootParent(s, index)];
    for (uint32_t at = 0; at < uint32_t(root.dataSize);) {
      const uint8_t* e = root.events + at;
      uint32_t size = EventSize(e, uint32_t(root.dataSize) - at);
      // A size of 0 would leave the position where it is and loop forever, so it ends the pattern
      // as the end marker does.
      if (size == 0 || e[3] == kEndMarker) break;
      Bytes bytes(e + 3, e + size);
      int channel = p.channel ? p.channel : s.tracks[track].channel;
      // Channel 10 turns 0x90 into 0x99. System exclusive has no channel, so its status byte stays
      // as it is.
      if (channel && bytes[0] < kSysex) bytes[0] = uint8_t((bytes[0] & 0xF0) | (channel - 1));
      out.push_back({p.start + int64_t(EventTime(e)), bytes});
      at += size;
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<int16_t> UsedRows(const Song& s) {
  std::vector<int16_t> rows;
  for (int16_t t = 0; t < kTrackCount; ++t)
    if (s.tracks[t].inUse) rows.push_back(t);
  return rows;
}

class MidiRoundTripTest : public MidiExportTest {
 protected:
  // Passes the image straight to the importer in memory, into a new song, so no file is involved.
  std::unique_ptr<Song> Reimport(int format) {
    auto back = MakeSong();
    std::vector<uint8_t> image;
    EXPECT_TRUE(BuildMidiImage(*song, format, image));
    if (image.empty()) return back;
    MidiImportReport report = ImportMidiFile(*back, image.data(), image.size(), true);
    EXPECT_EQ(report.result, ImportResult::Done);
    return back;
  }
};

TEST_F(MidiRoundTripTest, ImportGetsBackNamesSettingsAndEventsAtTheirTimes) {
  song = MakeSong();
  song->settings.timebase = 96;
  RebuildBarLengths(*song);
  SetList(song->conductor.tempo, {{0, 100}, {384, 132}});
  SetList(song->conductor.timeSig, {{0, 2}, {768, 20}});
  SetList(song->conductor.keySig, {{0, 9}});
  song->settings.gsReset = 1;
  for (int16_t t = 3; t < 16; ++t) song->tracks[t].inUse = 0;
  TrackRecord& lead = song->tracks[0];
  SetName(lead.name, "Lead voice");
  lead.program = 41;
  lead.bank = 1;
  lead.volume = 90;
  lead.pan = -20;
  lead.reverb = 30;
  lead.chorus = 10;
  TrackRecord& drums = song->tracks[1];
  SetName(drums.name, "Drums");
  drums.channel = 10;
  drums.volume = 127;
  SetName(song->tracks[2].name, "Pads");
  song->tracks[2].channel = 3;
  int16_t riff = AddPattern(
      *song, 0, 96,
      Cat({Event(0, 0xB0, {1, 20}), NoteEvent(0, 0x90, 60, 100, 48), NoteEvent(48, 0x90, 62, 90, 5),
           Event(60, 0xE0, {0, 70}), Event(90, 0xF0, {0x43, 0x10, 0x4C, 0xF7}), End(96)}));
  // Starts inside the riff and its note lasts from 120 to 320, so the exporter has to interleave
  // two patterns that overlap.
  AddPattern(*song, 0, 120, Cat({NoteEvent(0, 0x90, 67, 80, 200), Event(10, 0xD0, {40}), End()}));
  int16_t copy = CopyPattern(*song, riff, false);
  song->patterns[copy].start = 1000;
  MovePatternToTrack(*song, 0, copy);
  // Two hits on the same pitch that touch at 10. The import must pair the note-off there with the
  // first hit and not cut the second to nothing.
  AddPattern(*song, 1, 0,
             Cat({NoteEvent(0, 0x99, 36, 120, 10), NoteEvent(10, 0x99, 36, 120, 10), End()}));
  AddPattern(*song, 2, 384,
             Cat({NoteEvent(0, 0x92, 48, 70, 700), Event(5, 0xA2, {48, 30}), End()}));

  auto back = Reimport(1);
  EXPECT_EQ(back->settings.timebase, 96);
  EXPECT_EQ(back->settings.gsReset, 1);
  ASSERT_EQ(UsedRows(*back), (std::vector<int16_t>{0, 1, 2}));
  for (int16_t t = 0; t < 3; ++t) {
    SCOPED_TRACE("track " + std::to_string(t));
    const TrackRecord& a = song->tracks[t];
    const TrackRecord& b = back->tracks[t];
    EXPECT_EQ(NameText(b.name), NameText(a.name));
    EXPECT_EQ(b.channel, a.channel);
    EXPECT_EQ(b.program, a.program);
    EXPECT_EQ(b.bank, a.bank);
    EXPECT_EQ(b.volume, a.volume);
    EXPECT_EQ(b.pan, a.pan);
    EXPECT_EQ(b.reverb, a.reverb);
    EXPECT_EQ(b.chorus, a.chorus);
    EXPECT_EQ(TrackEvents(*back, t), TrackEvents(*song, t));
    // An imported track starts with a pattern at 0 even when its first event is later, as on track
    // 0 where the riff begins at 96. Times are therefore compared as absolute values and pattern
    // starts are not.
    EXPECT_EQ(back->patterns[b.patterns[0]].start, 0);
  }
  for (ConductorListId id :
       {ConductorListId::Tempo, ConductorListId::TimeSig, ConductorListId::KeySig}) {
    const ConductorList& a = song->conductor.List(id);
    const ConductorList& b = back->conductor.List(id);
    ASSERT_EQ(ConductorCount(b), ConductorCount(a));
    for (int i = 0; i < ConductorCount(a); ++i) {
      EXPECT_EQ(b.times[i], a.times[i]);
      EXPECT_EQ(b.values[i], a.values[i]);
    }
  }
}

TEST_F(MidiRoundTripTest, EveryWholeBpmComesBackExactly) {
  // Export writes 60,000,000 / BPM microseconds, rounded down; the import's
  // rounding to the nearest BPM must give each one back.
  std::vector<std::pair<int32_t, int16_t>> entries;
  // Gives 243 entries, 37 ticks apart, so each tempo has a time of its own. For 140 BPM the file
  // holds 428,571 and 60,000,000 / 428,571 is about 140.0002, which rounds back to 140.
  for (int16_t bpm = 8; bpm <= 250; ++bpm) entries.emplace_back((bpm - 8) * 37, bpm);
  SetList(song->conductor.tempo, entries);
  song->conductor.conductorOn = 1;
  AddPattern(*song, 0, 0, Cat({NoteEvent(0, 0x90, 60, 100, 48), End()}));
  auto back = Reimport(1);
  const ConductorList& list = back->conductor.tempo;
  ASSERT_EQ(ConductorCount(list), int(entries.size()));
  for (size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(list.times[i], entries[i].first);
    EXPECT_EQ(list.values[i], entries[i].second) << "entry " << i;
  }
}

TEST_F(MidiRoundTripTest, LargeSongsStayImportable) {
  struct Case {
    const char* what;
    int tracks;
    int patternsPerTrack;
  };
  // The first case puts many patterns into one chunk. The second fills the track table, so the
  // conductor events share the first track's chunk, and the import must still give back 100 tracks
  // with their events in the right rows.
  for (const Case& c :
       {Case{"120 patterns on one track", 1, 120}, Case{"all 100 tracks", 100, 2}}) {
    SCOPED_TRACE(c.what);
    song = MakeSong();
    for (int16_t t = 0; t < c.tracks; ++t) {
      song->tracks[t].inUse = 1;
      for (int k = 0; k < c.patternsPerTrack; ++k)
        AddPattern(*song, t, k * 96,
                   Cat({NoteEvent(0, 0x90, uint8_t(40 + k % 40), 100, 48), End()}));
    }
    auto back = Reimport(1);
    ASSERT_EQ(int(UsedRows(*back).size()), c.tracks);
    for (int16_t t = 0; t < c.tracks; ++t) EXPECT_EQ(TrackEvents(*back, t), TrackEvents(*song, t));
  }
}

TEST_F(MidiRoundTripTest, FormatZeroKeepsEveryEventAtItsTime) {
  song->tracks[0].program = 12;
  AddPattern(*song, 0, 0, Cat({NoteEvent(5, 0x90, 60, 100, 48), End()}));
  AddPattern(*song, 1, 10, Cat({NoteEvent(0, 0x91, 64, 100, 48), End()}));
  auto back = Reimport(0);
  ASSERT_EQ(UsedRows(*back), (std::vector<int16_t>{0}));
  // Format 0 comes back as one track, so the expected list joins the events of both source tracks
  // and is sorted again. The channels in the status bytes still tell them apart.
  std::vector<PlacedEvent> all = TrackEvents(*song, 0);
  std::vector<PlacedEvent> second = TrackEvents(*song, 1);
  all.insert(all.end(), second.begin(), second.end());
  all.push_back({0, {0xC0, 12}});  // format 0 keeps settings as events
  std::sort(all.begin(), all.end());
  EXPECT_EQ(TrackEvents(*back, 0), all);
}

}  // namespace
}  // namespace tessera

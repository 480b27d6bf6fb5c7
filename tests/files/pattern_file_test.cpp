/*
 * Checks how a pattern is turned into a file image, read back into a song, and saved and loaded on
 * disk. Most images come from BuildPatternImage on a separate song and are then altered at fixed
 * offsets, so a test can spoil one property and leave the rest valid. Loading places the pattern
 * at time 0 on the current track as a parent with its own events. A refused load returns -1,
 * reports a message and leaves the song's patterns as they were, which the failure tests confirm
 * through the free record count.
 */
#include "files/pattern_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "files/file_io.h"
#include "model/events.h"
#include "model/message_ids.h"
#include "model/pattern_memory.h"
#include "model/patterns.h"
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

// An image is 32 header bytes, a 77-byte pattern record and then the events, which gives 32 + 77 =
// 109. Record fields are addressed below as kRecordAt plus their offset in the record.
constexpr size_t kRecordAt = 32;
constexpr size_t kEventsAt = 109;

// Words are stored low byte first. The cast to int16_t restores the sign: FF FF reads as -1.
int16_t WordAt(const Bytes& image, size_t offset) {
  return int16_t(image[offset] | (image[offset + 1] << 8));
}
// Each byte is widened to uint32_t before the shift, so a top byte of 0x80 or more is not shifted
// into the sign bit of an int.
int32_t LongAt(const Bytes& image, size_t offset) {
  return int32_t(uint32_t(image[offset]) | uint32_t(image[offset + 1]) << 8 |
                 uint32_t(image[offset + 2]) << 16 | uint32_t(image[offset + 3]) << 24);
}
// The shift works on the unsigned form of the value, so a negative number splits cleanly: -300 is
// 0xFED4 and is stored as D4 FE.
void SetWordAt(Bytes& image, size_t offset, int16_t value) {
  image[offset] = uint8_t(value);
  image[offset + 1] = uint8_t(uint16_t(value) >> 8);
}
void SetLongAt(Bytes& image, size_t offset, int32_t value) {
  for (int i = 0; i < 4; ++i) image[offset + i] = uint8_t(uint32_t(value) >> (8 * i));
}

// A stream with events of different shapes: a note with a length, messages with one and two data
// bytes, and a system exclusive closed by F7. The times rise and the end marker comes last, so the
// loader accepts it and keeps its order.
const Bytes kEvents = Cat({NoteEvent(0, 0x90, 60, 100, 96), Event(10, 0xB0, {7, 90}),
                           Event(20, 0xF0, {0x43, 0x10, 0xF7}), Event(30, 0xC3, {5}), End(96)});

// A parent with `events` on the record track.
int16_t AddPattern(Song& song, const Bytes& events, int32_t start, int32_t end) {
  int16_t created = -1;
  // The block is sized to exactly the bytes given and they are copied in unchecked. This lets
  // tests plant unsorted or malformed streams that the loader must then deal with.
  uint8_t* block = NewPattern(song, uint32_t(events.size()), start, end, false, &created);
  EXPECT_NE(block, nullptr);
  std::memcpy(block, events.data(), events.size());
  return created;
}

// The image of a pattern named "Bass" on channel 3 with kEvents.
Bytes SampleImage(int32_t start = 1920, int32_t end = 2304) {
  // The song is local and goes away on return with its event block; the image is a separate byte
  // vector. Tests that count blocks or records in their own song are therefore not disturbed by
  // it.
  auto song = MakeSong();
  int16_t p = AddPattern(*song, kEvents, start, end);
  SetName(song->patterns[p].name, "Bass");
  song->patterns[p].channel = 3;
  song->patterns[p].transpose = -12;
  return BuildPatternImage(*song, p);
}

class PatternFileTest : public ::testing::Test {
 protected:
  std::unique_ptr<Song> song = MakeSong();
  test::MessageRecorder messages;
};

TEST_F(PatternFileTest, FieldsSitAtTheirOffsets) {
  Bytes image = SampleImage();
  ASSERT_EQ(image.size(), kEventsAt + kEvents.size());
  // The compared bytes include a zero, so they are matched by length and not as a C string.
  EXPECT_EQ(std::memcmp(image.data(), "patt\x02\x00", 6), 0);
  for (size_t i = 6; i < 32; ++i) EXPECT_EQ(image[i], 0) << i;
  EXPECT_STREQ(reinterpret_cast<const char*>(&image[kRecordAt]), "Bass");
  EXPECT_EQ(WordAt(image, kRecordAt + 21), -1);   // parent
  EXPECT_EQ(WordAt(image, kRecordAt + 23), -1);   // program
  EXPECT_EQ(WordAt(image, kRecordAt + 27), 3);    // channel
  EXPECT_EQ(WordAt(image, kRecordAt + 31), -65);  // pan
  EXPECT_EQ(WordAt(image, kRecordAt + 39), -12);  // transpose
  EXPECT_EQ(WordAt(image, kRecordAt + 45), 1);    // inUse
  EXPECT_EQ(LongAt(image, kRecordAt + 49), 0);    // no address is stored
  // The file keeps the positions the pattern had in its song. Moving it to time 0 is left to the
  // loader.
  EXPECT_EQ(LongAt(image, kRecordAt + 53), 1920);
  EXPECT_EQ(LongAt(image, kRecordAt + 57), 2304);
  // The stored size covers the end marker as well.
  EXPECT_EQ(LongAt(image, kRecordAt + 61), int32_t(kEvents.size()));
  EXPECT_EQ(Bytes(image.begin() + kEventsAt, image.end()), kEvents);
}

TEST_F(PatternFileTest, LoadsAtTheStartOfTheCurrentTrackSelectedAlone) {
  int16_t other = AddPattern(*song, Cat({End()}), 0, 100);
  // Another pattern is selected first, so the checks below can show that loading drops the old
  // selection instead of adding to it.
  SelectPattern(*song, other);
  SetCurrentTrack(*song, 4);
  // Taken after the setup, so the later check measures the load alone and not what the setup may
  // have counted.
  int32_t modified = song->selection.modifiedCount;
  int16_t loaded = ParsePatternImage(*song, SampleImage(1920, 2304), "BASS.PAT");
  ASSERT_GE(loaded, 0);
  const PatternRecord& p = song->patterns[loaded];
  EXPECT_EQ(NameText(p.name), "Bass");
  EXPECT_EQ(p.start, 0);
  // The length is kept while the start moves to 0: 2304 - 1920 = 384.
  EXPECT_EQ(p.end, 384);
  EXPECT_EQ(p.track, 4);
  EXPECT_EQ(p.channel, 3);
  EXPECT_EQ(p.transpose, -12);
  EXPECT_TRUE(IsParent(p));
  EXPECT_EQ(Bytes(p.events, p.events + p.dataSize), kEvents);
  EXPECT_EQ(song->tracks[4].patterns[0], loaded);
  EXPECT_EQ(song->selection.currentPattern, loaded);
  EXPECT_EQ(song->selection.selectedPatterns[0], loaded);
  // The list of selected patterns ends with -1, so this shows that the loaded pattern is the sole
  // entry.
  EXPECT_EQ(song->selection.selectedPatterns[1], -1);
  EXPECT_EQ(song->patterns[other].selected, 0);
  EXPECT_EQ(song->selection.newCopies[0], -1);
  EXPECT_EQ(song->selection.modifiedCount, modified + 1);
  // Two records are in use, the earlier pattern and the loaded one. A load needs two free records
  // to begin, and this shows that it keeps just one of them.
  EXPECT_EQ(CountUsedPatterns(*song), 2);
  EXPECT_EQ(CountFreePatterns(*song), kPatternCount - 2);
  EXPECT_TRUE(messages.Ids().empty());
}

TEST_F(PatternFileTest, SavedChildCarriesItsParentsEventsAndLoadsAsAParent) {
  int16_t parent = AddPattern(*song, kEvents, 0, 96);
  int16_t child = CopyPattern(*song, parent, false);
  ASSERT_TRUE(IsChild(song->patterns[child]));
  Bytes image = BuildPatternImage(*song, child);
  // A child takes its events from its parent, so the image must carry the parent's bytes in full.
  // The song it is loaded into below has no such parent to refer to.
  ASSERT_EQ(image.size(), kEventsAt + kEvents.size());
  auto other = MakeSong();
  int16_t loaded = ParsePatternImage(*other, image, "CHILD.PAT");
  ASSERT_GE(loaded, 0);
  EXPECT_TRUE(IsParent(other->patterns[loaded]));
  EXPECT_EQ(other->patterns[loaded].parent, -1);
  EXPECT_EQ(Bytes(other->patterns[loaded].events, other->patterns[loaded].events + kEvents.size()),
            kEvents);
}

TEST_F(PatternFileTest, AnOpenPatternIsSavedAsEdited) {
  int16_t p = AddPattern(*song, kEvents, 0, 960);
  // The pattern stays open while its image is built, so the image has to include the event
  // appended during the edit.
  ASSERT_TRUE(OpenPatternForEdit(*song, p));
  Bytes note = NoteEvent(200, 0x91, 64);
  ASSERT_TRUE(AppendEvent(*song, note.data(), uint32_t(note.size())));
  Bytes image = BuildPatternImage(*song, p);
  ASSERT_EQ(image.size(), kEventsAt + kEvents.size() + note.size());
  EXPECT_EQ(LongAt(image, kRecordAt + 61), int32_t(kEvents.size() + note.size()));
  // The end marker is 4 bytes long and the status is the byte at offset 3 of an event. The new
  // note therefore begins where the old end marker stood, and the marker has moved behind it.
  EXPECT_EQ(image[kEventsAt + kEvents.size() - 4 + 3], 0x91);
  auto other = MakeSong();
  EXPECT_GE(ParsePatternImage(*other, image, "OPEN.PAT"), 0);
}

TEST_F(PatternFileTest, AStoredFreeHandleDoesNotFreeTheScratchRecord) {
  Bytes image = SampleImage();
  // These three fields describe the record's state in the song that saved it. Taken over as
  // stored, they would make the loaded record look free, unused or a child of pattern 7, so the
  // loader has to set its own values.
  SetWordAt(image, kRecordAt + 47, -1);  // memHandle: free
  SetWordAt(image, kRecordAt + 45, 0);   // inUse
  SetWordAt(image, kRecordAt + 21, 7);   // parent
  int16_t loaded = ParsePatternImage(*song, image, "FREE.PAT");
  ASSERT_GE(loaded, 0);
  const PatternRecord& p = song->patterns[loaded];
  EXPECT_TRUE(IsParent(p));
  EXPECT_EQ(p.inUse, 1);
  EXPECT_EQ(Bytes(p.events, p.events + p.dataSize), kEvents);
  EXPECT_EQ(CountUsedPatterns(*song), 1);
  EXPECT_EQ(CountFreePatterns(*song), kPatternCount - 1);
  // The one live block belongs to the loaded pattern; a second would mean that the load had left a
  // block behind.
  EXPECT_EQ(LiveBlockCount(), 1);
}

TEST_F(PatternFileTest, StoredSettingsAreLimitedAndTheNameTerminated) {
  Bytes image = SampleImage();
  // Fills all 21 bytes of the name field and leaves no terminator. The loaded name keeps 20
  // characters, since the last byte must hold the zero.
  std::memset(&image[kRecordAt], 'N', 21);
  SetWordAt(image, kRecordAt + 27, 40);    // channel
  SetWordAt(image, kRecordAt + 31, -300);  // pan
  SetWordAt(image, kRecordAt + 41, 5000);  // time adjust
  int16_t loaded = ParsePatternImage(*song, image, "WILD.PAT");
  ASSERT_GE(loaded, 0);
  const PatternRecord& p = song->patterns[loaded];
  EXPECT_EQ(NameText(p.name), std::string(20, 'N'));
  // Values out of range are brought to the nearest limit and the file is still accepted: channel
  // 40 becomes 16, pan -300 becomes -65 and time adjust 5000 becomes 999.
  EXPECT_EQ(p.channel, 16);
  EXPECT_EQ(p.pan, -65);
  EXPECT_EQ(p.timeAdjust, 999);
}

TEST_F(PatternFileTest, EventsOutOfOrderAreSorted) {
  auto source = MakeSong();
  Bytes unsorted = Cat({NoteEvent(50, 0x90, 60), NoteEvent(10, 0x90, 62), End(60)});
  int16_t p = AddPattern(*source, unsorted, 0, 100);
  int16_t loaded = ParsePatternImage(*song, BuildPatternImage(*source, p), "MIX.PAT");
  ASSERT_GE(loaded, 0);
  const uint8_t* e = song->patterns[loaded].events;
  EXPECT_EQ(EventTime(e), 10u);
  // A note event takes 8 bytes, so the second note starts at offset 8.
  EXPECT_EQ(EventTime(e + 8), 50u);
}

TEST_F(PatternFileTest, DamagedFilesAreRefusedBeforeAnythingChanges) {
  // One damaged image. The default positions are valid, so a case that gives only events can fail
  // on nothing but its events. The size change is relative: -1 on a lone 4-byte end marker leaves
  // 3 bytes, +1 points past the end of the image, and minus the full size gives 0.
  struct Case {
    const char* what;
    Bytes events;           // replaces kEvents when not empty
    int32_t dataSizeDelta;  // added to the stored dataSize
    int32_t start = 1920;
    int32_t end = 2304;
  };
  // The length cases cover two limits. From -2000000000 to 2000000000 is 4000000000, more than an
  // int32_t holds, so a plain subtraction would overflow. The length 0x1000000 is one more than 24
  // bits can hold, and it is refused from a late start as well as from 0.
  const Case cases[] = {
      {"note-off status", Cat({Event(0, 0x80, {60, 0}), End()}), 0},
      {"running data as status", Cat({Event(0, 0x7F, {1, 2}), End()}), 0},
      {"system common status", Cat({Event(0, 0xF1, {1}), End()}), 0},
      {"data byte with the top bit", Cat({Event(0, 0xB0, {7, 0x80}), End()}), 0},
      {"note key with the top bit", Cat({NoteEvent(0, 0x90, 0x90), End()}), 0},
      {"system exclusive without its end", Cat({Event(0, 0xF0, {0x43, 0x10}), End()}), 0},
      {"status inside system exclusive", Cat({Event(0, 0xF0, {0x43, 0x90, 0xF7}), End()}), 0},
      {"bytes after the end marker", Cat({End(), Event(0, 0xC0, {1})}), 0},
      {"no end marker", Cat({Event(0, 0xC0, {1}), Event(0, 0xC0, {2})}), 0},
      {"event cut by the end", Cat({Event(0, 0xB0, {7})}), 0},
      {"dataSize below the end marker", Cat({End()}), -1},
      {"dataSize beyond the file", {}, 1},
      {"dataSize of zero", {}, -int32_t(kEvents.size())},
      {"end before start", {}, 0, 2000, 1000},
      {"length beyond 32 bits", {}, 0, -2000000000, 2000000000},
      {"length beyond 24 bits", {}, 0, 0, 0x1000000},
      {"length beyond 24 bits from a late start", {}, 0, 1920, 1920 + 0x1000000},
  };
  for (const Case& c : cases) {
    auto source = MakeSong();
    // The pattern is made with the harmless range 0 to 1 and the case's positions are written into
    // the image afterwards, so NewPattern is not handed impossible ones.
    int16_t p = AddPattern(*source, c.events.empty() ? kEvents : c.events, 0, 1);
    Bytes image = BuildPatternImage(*source, p);
    SetLongAt(image, kRecordAt + 53, c.start);
    SetLongAt(image, kRecordAt + 57, c.end);
    SetLongAt(image, kRecordAt + 61, LongAt(image, kRecordAt + 61) + c.dataSizeDelta);
    messages.reports.clear();
    // The same song takes all the cases, so the counts after each refusal also show that nothing
    // has piled up from the ones before.
    EXPECT_EQ(ParsePatternImage(*song, image, "BAD.PAT"), -1) << c.what;
    EXPECT_EQ(messages.Ids(), std::vector<int>{msg::kNotAPatternFile}) << c.what;
    EXPECT_EQ(CountFreePatterns(*song), kPatternCount) << c.what;
    EXPECT_EQ(song->selection.modifiedCount, 0) << c.what;
  }
  // Stops the test here if nothing was reported, since the next line reads the first report.
  ASSERT_FALSE(messages.reports.empty());
  EXPECT_EQ(messages.reports[0].text, "BAD.PAT is not a Tessera Pattern File");
}

TEST_F(PatternFileTest, ThePositionsOfASongBoundTheLength) {
  // The longest length allowed, 0xFFFFFF, is tried from three starts. The last start puts the end
  // at 0x7FFFFFF0, 15 below the largest int32_t, so the length counts and not how late the pattern
  // lies.
  for (int32_t start : {0, 1920, 0x7FFFFFF0 - 0xFFFFFF}) {
    auto fresh = MakeSong();
    int16_t loaded = ParsePatternImage(*fresh, SampleImage(start, start + 0xFFFFFF), "LONG.PAT");
    ASSERT_GE(loaded, 0) << start;
    EXPECT_EQ(fresh->patterns[loaded].start, 0);
    EXPECT_EQ(fresh->patterns[loaded].end, 0xFFFFFF);
  }
  EXPECT_TRUE(messages.reports.empty());
}

TEST_F(PatternFileTest, ShortAndForeignImagesAreRefusedWithTheNameAsArgument) {
  Bytes image = SampleImage();
  Bytes foreign = image;
  foreign[0] = 's';
  // One byte less than header and record together, 108 bytes, so the record itself is cut.
  Bytes headerOnly(image.begin(), image.begin() + kEventsAt - 1);
  EXPECT_EQ(ParsePatternImage(*song, foreign, "%s.PAT"), -1);
  EXPECT_EQ(ParsePatternImage(*song, headerOnly, "CUT.PAT"), -1);
  ASSERT_EQ(messages.Ids(), (std::vector<int>{msg::kNotAPatternFile, msg::kNotAPatternFile}));
  // The percent sign in the file name comes through unchanged, which shows that the name is not
  // used as a format.
  EXPECT_EQ(messages.reports[0].text, "%s.PAT is not a Tessera Pattern File");
  EXPECT_EQ(messages.reports[1].args, std::vector<std::string>{"CUT.PAT"});
}

TEST_F(PatternFileTest, NeedsTwoFreeRecordsAndAPlaceOnTheTrack) {
  // Leaves a single free record. The load is refused although one record would be enough to hold
  // the result, and that record is still free afterwards.
  for (int i = 0; i < kPatternCount - 1; ++i)
    InitPatternRecord(*song, int16_t(i), 0, 1, 0, nullptr);
  EXPECT_EQ(ParsePatternImage(*song, SampleImage(), "A.PAT"), -1);
  EXPECT_EQ(messages.Ids(), std::vector<int>{msg::kNoMorePatterns});
  EXPECT_EQ(CountFreePatterns(*song), 1);

  auto full = MakeSong();
  // With every entry of the track's list set to a pattern number, no -1 is left to mark a place
  // for the loaded pattern.
  full->tracks[0].patterns.fill(499);
  messages.reports.clear();
  EXPECT_EQ(ParsePatternImage(*full, SampleImage(), "A.PAT"), -1);
  EXPECT_EQ(messages.Ids(), std::vector<int>{msg::kNoPatternEntries});
  EXPECT_EQ(CountFreePatterns(*full), kPatternCount);
}

TEST_F(PatternFileTest, ShortMemoryLeavesTheSongAsItWas) {
  // The image is built before the budget begins, so the shortage can only strike the load. The
  // inner braces end the budget before the checks run.
  Bytes image = SampleImage();
  {
    test::AllocBudget budget(4);
    EXPECT_EQ(ParsePatternImage(*song, image, "A.PAT"), -1);
  }
  EXPECT_EQ(messages.Ids(), std::vector<int>{msg::kRunningShortOfMemory});
  EXPECT_EQ(CountFreePatterns(*song), kPatternCount);
  EXPECT_EQ(song->tracks[0].patterns[0], -1);
  EXPECT_EQ(song->selection.modifiedCount, 0);
  // The failure must not stay pending, or a later operation could take it for its own.
  EXPECT_FALSE(AllocFailed());
}

// Adds a scratch directory for each test to the song and message recorder it inherits. The
// directory is named by process id and cleared both before and after.
class PatternFileOnDiskTest : public PatternFileTest {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("tessera_pat_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

TEST_F(PatternFileOnDiskTest, SaveThenLoad) {
  int16_t p = AddPattern(*song, kEvents, 768, 1536);
  std::string path = (dir / "RIFF.PAT").string();
  ASSERT_TRUE(SavePatternFile(path, *song, p));
  auto other = MakeSong();
  int16_t loaded = LoadPatternFile(path, *other);
  ASSERT_GE(loaded, 0);
  // The pattern was saved from 768 to 1536 and comes back from 0 to 768.
  EXPECT_EQ(other->patterns[loaded].end, 768);
  EXPECT_TRUE(messages.Ids().empty());
}

TEST_F(PatternFileOnDiskTest, FailuresAreReported) {
  // No pattern has been made in this song yet, so number 3 names an unused record and there is
  // nothing to save.
  EXPECT_FALSE(SavePatternFile((dir / "NONE.PAT").string(), *song, 3));
  ASSERT_EQ(messages.Ids(), std::vector<int>{msg::kSelectPattern});
  EXPECT_EQ(messages.reports[0].caption, "Save Pattern");
  int16_t p = AddPattern(*song, kEvents, 0, 96);
  // The directory "no" does not exist, so the file cannot be created in it.
  EXPECT_FALSE(SavePatternFile((dir / "no" / "A.PAT").string(), *song, p));
  std::string tiny = (dir / "TINY.PAT").string();
  // A file of 13 bytes is reported as one that cannot be opened, the same as a missing file,
  // whereas the 108-byte image in the test above is reported as not being a pattern file.
  ASSERT_EQ(SaveFileAtomically(tiny, Bytes(13, 'p')), FileResult::Ok);
  EXPECT_EQ(LoadPatternFile(tiny, *song), -1);
  EXPECT_EQ(LoadPatternFile((dir / "GONE.PAT").string(), *song), -1);
  // The reports are not cleared between the steps, so the list shows the four failures in the
  // order of the calls.
  EXPECT_EQ(messages.Ids(), (std::vector<int>{msg::kSelectPattern, msg::kCannotCreateFile,
                                              msg::kCannotOpenFile, msg::kCannotOpenFile}));
  EXPECT_EQ(messages.reports[2].args, std::vector<std::string>{"TINY.PAT"});
}

// Validity and order are separate answers: a stream whose times go back from 9 to 3 is still well
// formed and merely clears inOrder, which is what lets the loader sort it instead of refusing it.
// An end marker alone is the shortest valid stream, 4 bytes, and 3 bytes of it are not enough.
TEST(PatternEvents, WellFormedStreams) {
  bool inOrder = false;
  EXPECT_TRUE(ValidPatternEvents(kEvents.data(), uint32_t(kEvents.size()), &inOrder));
  EXPECT_TRUE(inOrder);
  Bytes end = End();
  EXPECT_TRUE(ValidPatternEvents(end.data(), 4, &inOrder));
  EXPECT_FALSE(ValidPatternEvents(end.data(), 3));
  Bytes late = Cat({Event(9, 0xE0, {0, 64}), Event(3, 0xD0, {5}), End()});
  EXPECT_TRUE(ValidPatternEvents(late.data(), uint32_t(late.size()), &inOrder));
  EXPECT_FALSE(inOrder);
}

}  // namespace
}  // namespace tessera

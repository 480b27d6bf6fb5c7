/*
 * Checks the song file format end to end: building a byte image from a song, parsing one back as
 * an opened or a merged song, and the save and load calls around them. FixtureSong supplies a
 * varied song, Image serialises it, and LayoutOf finds the sections so that a test can patch
 * single fields before parsing the result. The ExpectSame helpers compare songs field by field,
 * while comparing two images serves as a whole-song check that nothing changed. Failure tests look
 * at the image, the count of live event blocks, the recorded messages and modifiedCount together.
 */
#include "files/song_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>

#include "files/file_io.h"
#include "model/conductor.h"
#include "model/events.h"
#include "model/message_ids.h"
#include "model/pattern_memory.h"
#include "model/patterns.h"
#include "model/settings_table.h"
#include "model/tracks.h"
#include "support/test_support.h"

namespace tessera {
namespace {

namespace fs = std::filesystem;

// Each name is a port letter, a colon and a device name. The device part is what port translation
// matches on, and the remaining ports of the 16 are left without a name.
const PortNameList kPorts = {"A: Synth", "B: Keys", "C: Drums"};

// The smallest stream that loads: a three-byte time and the end marker, four bytes in all.
const std::vector<uint8_t> kEmptyEvents = {0, 0, 0, kEndMarker};

// One event of every kind, on channel 2.
const std::vector<uint8_t> kLeadEvents = {
    0, 0, 0,    0xC1,      5,                             // program change
    0, 0, 0,    0xB1,      7,    100,                     // controller
    0, 0, 0,    0x91,      60,   100,  0x00, 0x60,        // note, length 96
    0, 0, 48,   0x91,      64,   90,   0x80, 0x00,        // note, length 32768
    0, 0, 96,   0xA1,      64,   20,                      // key pressure
    0, 0, 96,   0xD1,      30,                            // channel pressure
    0, 0, 120,  0xE1,      0,    64,                      // pitch bend
    0, 1, 0,    0xF0,      0x7E, 0x7F, 0x09, 0x01, 0xF7,  // system exclusive
    0, 1, 0x80, kEndMarker};

// Two notes on channel 4 and an end marker at time 192, 8 + 8 + 4 = 20 bytes. Several tests cut or
// extend it by those sizes.
const std::vector<uint8_t> kBassEvents = {0, 0, 0,   0x93,      36, 110, 0, 48,  //
                                          0, 0, 96,  0x93,      38, 100, 0, 48,  //
                                          0, 0, 192, kEndMarker};

// Copies a raw event block so that gtest can compare and print it by value. A null pointer gives
// an empty vector whatever the size says.
std::vector<uint8_t> Bytes(const uint8_t* data, size_t size) {
  return data ? std::vector<uint8_t>(data, data + size) : std::vector<uint8_t>{};
}

// A parent on `track` holding `events`; the record track is left as it was.
int16_t AddParent(Song& s, int16_t track, int32_t start, const std::vector<uint8_t>& events) {
  // The record track is switched for the moment because NewPattern takes no track argument. It is
  // put back at the end, so the fixtures can add patterns without disturbing the selection they
  // set up.
  int16_t keep = s.selection.recordTrack;
  SetRecordTrack(s, track);
  int16_t index = -1;
  uint8_t* block = NewPattern(s, uint32_t(events.size()), start, start + 768, false, &index);
  EXPECT_NE(block, nullptr);
  // The bytes go in unchecked, which lets the stream tests store malformed events. After a failed
  // allocation the copy is skipped and the expectation above has already recorded the failure.
  if (block) std::memcpy(block, events.data(), events.size());
  SetRecordTrack(s, keep);
  return index;
}

// Makes a pattern that shares its parent's events, then gives it its own times and track. The copy
// lands in the lowest free record, which is how FixtureSong gets a child stored ahead of its
// parent.
int16_t AddChild(Song& s, int16_t parent, int16_t track, int32_t start) {
  int16_t child = CopyPattern(s, parent, false);
  EXPECT_GE(child, 0);
  s.patterns[child].start = start;
  s.patterns[child].end = start + 384;
  MovePatternToTrack(s, track, child);
  // Clears the selection mark and the list of new copies, so that a fixture starts with nothing
  // selected and later selection checks see just what the test did.
  s.patterns[child].selected = 0;
  s.selection.newCopies.fill(-1);
  return child;
}

// Overwrites a list from its first slot. The end mark goes in the time slot after the last entry,
// so {{0, 3}, {1536, 20}} fills times 0, 1536 and the mark. Without it the old entries behind
// would still count. Entries must come in time order.
void SetList(ConductorList& list, const std::vector<std::pair<int32_t, int16_t>>& entries) {
  for (size_t i = 0; i < entries.size(); ++i) {
    list.times[i] = entries[i].first;
    list.values[i] = entries[i].second;
  }
  list.times[entries.size()] = kConductorEnd;
}

// Seventeen tracks with settings, parents and children (one child stored
// before its parent, children on other tracks), entries in all three
// conductor lists, a notepad and locators. Patterns use indices 0..5.
std::unique_ptr<Song> FixtureSong(int16_t timebase = 192) {
  auto s = MakeSong();
  s->settings.timebase = timebase;
  // Done as soon as the timebase is set and before any pattern is placed, so later steps do not
  // work with bar lengths of the old timebase.
  RebuildBarLengths(*s);
  // The values differ from one another, so a field written to or read from a neighbour's place
  // shows up in the comparison. Negative ones also test that the sign survives.
  TrackRecord& lead = s->tracks[2];
  SetName(lead.name, "Lead");
  lead.program = 5;
  lead.bank = 3;
  lead.volume = 100;
  lead.pan = -10;
  lead.reverb = 40;
  lead.chorus = 20;
  lead.velocity = -5;
  lead.transpose = 12;
  lead.timeAdjust = -7;
  lead.mute = 1;
  lead.solo = 1;
  lead.port = 2;
  lead.rowLeft = 4;
  lead.rowTop = 11;
  lead.rowPatternLeft = 9;
  lead.rowHeight = 30;
  s->tracks[5].channel = 10;
  s->tracks[5].port = 1;
  s->tracks[16].inUse = 1;
  SetName(s->tracks[16].name, "Bass line");

  int16_t scratch = AddParent(*s, 2, 0, kEmptyEvents);       // 0, freed again below
  int16_t leadPattern = AddParent(*s, 2, 384, kLeadEvents);  // 1
  AddChild(*s, leadPattern, 5, 768);                         // 2
  // Frees record 0 after the lead parent has taken 1 and its first child 2. The next child then
  // takes 0, so a loader meets a child before the parent it refers to.
  DeletePattern(*s, scratch);
  AddChild(*s, leadPattern, 5, 1536);                 // 0
  int16_t bass = AddParent(*s, 16, 96, kBassEvents);  // 3
  PatternRecord& b = s->patterns[bass];
  SetName(b.name, "Bass riff");
  b.program = 9;
  b.pan = 10;
  b.channel = 4;
  b.timeAdjust = 12;
  b.mute = 1;
  AddChild(*s, bass, 2, 3072);        // 4
  AddParent(*s, 0, 0, kEmptyEvents);  // 5

  // Times are shared between the lists on purpose: 0 occurs in all three, 768 in tempo and key,
  // 1536 in tempo and time signature. That makes the order of entries at equal times visible in
  // the image.
  SetList(s->conductor.tempo, {{0, 120}, {768, 140}, {1536, 90}});
  SetList(s->conductor.timeSig, {{0, 3}, {1536, 20}});
  SetList(s->conductor.keySig, {{0, 0}, {768, 10}});
  s->conductor.conductorOn = true;
  SongSettings& set = s->settings;
  set.smpteOffset = {1, 2, 3, 4};
  set.smpteText = "01:02:03:04";
  set.frameRate = 30;
  set.frameRate100 = 2997;
  set.frameRateControl = 904;
  set.leftLocator = 384;
  set.rightLocator = 1536;
  set.trackZoom = 3;
  set.gmReset = 1;
  s->notepad = "Verse 1\nChorus\n";
  // Current and record track differ, so a mix-up of the two marks in the file cannot pass
  // unnoticed.
  SetCurrentTrack(*s, 2);
  SetRecordTrack(*s, 3);
  return s;
}

// Also checks on each use that SongImageSize predicts exactly what BuildSongImage writes. The two
// have to be changed together when the format changes.
std::vector<uint8_t> Image(const Song& s, const PortNameList& ports = kPorts) {
  std::vector<uint8_t> image;
  EXPECT_TRUE(BuildSongImage(s, ports, image));
  EXPECT_EQ(image.size(), SongImageSize(s));
  return image;
}

// The image mixes byte orders: header counts and conductor entries are big-endian, the index lists
// and the records little-endian. Picking the wrong helper reads 17 tracks as 4352. The index is
// not range checked, so the image must reach past `at`.
uint16_t GetBE16(const std::vector<uint8_t>& im, size_t at) {
  return uint16_t(im[at] << 8 | im[at + 1]);
}
uint32_t GetBE32(const std::vector<uint8_t>& im, size_t at) {
  return uint32_t(GetBE16(im, at)) << 16 | GetBE16(im, at + 2);
}
// The cast back to a signed type turns the stored bytes FF FF into -1, which the records use for
// no parent, no box and a free pattern.
int16_t GetLE16(const std::vector<uint8_t>& im, size_t at) {
  return int16_t(im[at] | im[at + 1] << 8);
}
void PutBE16(std::vector<uint8_t>& im, size_t at, uint16_t v) {
  im[at] = uint8_t(v >> 8);
  im[at + 1] = uint8_t(v);
}
void PutBE32(std::vector<uint8_t>& im, size_t at, uint32_t v) {
  PutBE16(im, at, uint16_t(v >> 16));
  PutBE16(im, at + 2, uint16_t(v));
}
void PutLE16(std::vector<uint8_t>& im, size_t at, int16_t v) {
  im[at] = uint8_t(uint16_t(v));
  im[at + 1] = uint8_t(uint16_t(v) >> 8);
}
// Splits by way of uint32_t so that a negative value keeps its two's complement bytes: -5 is
// stored as FB FF FF FF.
void PutLE32(std::vector<uint8_t>& im, size_t at, int32_t v) {
  PutLE16(im, at, int16_t(uint32_t(v) & 0xFFFF));
  PutLE16(im, at + 2, int16_t(uint32_t(v) >> 16));
}

// Where the sections of an image start, found from its counts.
struct Layout {
  int tracks, patterns, entries;
  size_t conductor, trackIndices, patternIndices, trackRecords, patternRecords, events;
  // Gives the place of a field in the k-th stored record, not in the record with index k. For the
  // fixture the two agree, because its index lists run 0, 1, 2 and so on without gaps.
  size_t Track(int k, size_t field) const { return trackRecords + 565 * size_t(k) + field; }
  size_t Pattern(int k, size_t field) const { return patternRecords + 77 * size_t(k) + field; }
};

// Each section starts where the one before ends, so one wrong count shifts the rest. For the
// fixture: 15 notepad bytes put the conductor at 1039, 7 entries put the track indices at 1081,
// then pattern indices at 1115, track records at 1127, pattern records at 10732 and events at
// 11194. The result goes stale once bytes are inserted or erased.
Layout LayoutOf(const std::vector<uint8_t>& im) {
  Layout l;
  l.tracks = GetBE16(im, 6);
  l.patterns = GetBE16(im, 8);
  l.entries = GetBE16(im, 10);
  l.conductor = 1024 + GetBE16(im, 558);
  l.trackIndices = l.conductor + 6 * size_t(l.entries);
  l.patternIndices = l.trackIndices + 2 * size_t(l.tracks);
  l.trackRecords = l.patternIndices + 2 * size_t(l.patterns);
  l.patternRecords = l.trackRecords + 565 * size_t(l.tracks);
  l.events = l.patternRecords + 77 * size_t(l.patterns);
  return l;
}

// Settings are compared through the row accessor, so a new row is covered once kTrackSettingCount
// grows. Fields outside the rows have to be added by hand here.
void ExpectSameTrack(const TrackRecord& x, const TrackRecord& y) {
  EXPECT_EQ(x.name, y.name);
  for (int row = 0; row < kTrackSettingCount; ++row)
    EXPECT_EQ(TrackSetting(x, row), TrackSetting(y, row)) << "setting row " << row;
  EXPECT_EQ(x.patterns, y.patterns);
  EXPECT_EQ(x.rowLeft, y.rowLeft);
  EXPECT_EQ(x.rowTop, y.rowTop);
  EXPECT_EQ(x.rowPatternLeft, y.rowPatternLeft);
  EXPECT_EQ(x.rowHeight, y.rowHeight);
  EXPECT_EQ(x.current, y.current);
  EXPECT_EQ(x.reservedByte, y.reservedByte);
}

void ExpectSameTracks(const Song& a, const Song& b) {
  for (int i = 0; i < kTrackCount; ++i) {
    // Names the track in a failure message, since the failing line itself is the same for all
    // tracks.
    SCOPED_TRACE("track " + std::to_string(i));
    ExpectSameTrack(a.tracks[i], b.tracks[i]);
  }
}

// Reduces a handle to parent (1), child (0) or free record (-1). Real handle numbers depend on
// which blocks were allocated earlier, so two equal songs may differ in them.
int Kind(const PatternRecord& p) { return p.memHandle > 0 ? 1 : p.memHandle; }

// Compares two records that may sit at different indices. Parent and track are left to the caller,
// because they hold indices that a merge translates.
void ExpectSamePattern(const Song& a, int i, const Song& b, int j) {
  SCOPED_TRACE("pattern " + std::to_string(i) + " / " + std::to_string(j));
  const PatternRecord& x = a.patterns[i];
  const PatternRecord& y = b.patterns[j];
  EXPECT_EQ(x.name, y.name);
  for (int row = 0; row < kPatternSettingCount; ++row)
    EXPECT_EQ(PatternSetting(x, row), PatternSetting(y, row)) << "setting row " << row;
  EXPECT_EQ(Kind(x), Kind(y));
  EXPECT_EQ(x.start, y.start);
  EXPECT_EQ(x.end, y.end);
  EXPECT_EQ(x.dataSize, y.dataSize);
  EXPECT_EQ(x.box, y.box);
  EXPECT_EQ(x.selected, y.selected);
  // A free record has no events to compare and no owner to look up.
  if (x.memHandle == -1) return;
  EXPECT_EQ(Bytes(x.events, size_t(x.dataSize)), Bytes(y.events, size_t(y.dataSize)));
  // A parent must point at its own block and a child at the events of its parent. Equal bytes
  // alone would not reveal a child that was given a separate copy, and edits to the parent would
  // then miss it.
  const uint8_t* owner = y.parent == -1 ? BlockAddress(y.memHandle) : b.patterns[y.parent].events;
  EXPECT_EQ(y.events, owner);
}

void ExpectSamePatterns(const Song& a, const Song& b) {
  for (int i = 0; i < kPatternCount; ++i) {
    EXPECT_EQ(a.patterns[i].parent, b.patterns[i].parent) << "pattern " << i;
    EXPECT_EQ(a.patterns[i].track, b.patterns[i].track) << "pattern " << i;
    ExpectSamePattern(a, i, b, i);
  }
}

void ExpectSameConductor(const Song& a, const Song& b) {
  for (ConductorListId id :
       {ConductorListId::Tempo, ConductorListId::TimeSig, ConductorListId::KeySig}) {
    const ConductorList& x = a.conductor.List(id);
    const ConductorList& y = b.conductor.List(id);
    // Stops this helper when the lengths differ, so the loop does not compare entries that one
    // list lacks. It does not stop the calling test.
    ASSERT_EQ(ConductorCount(x), ConductorCount(y));
    // Runs one step past the last entry to compare the end mark as well. The mark has a time but
    // no value of its own, hence the inner check.
    for (int i = 0; i <= ConductorCount(x); ++i) {
      EXPECT_EQ(x.times[i], y.times[i]);
      if (i < ConductorCount(x)) {
        EXPECT_EQ(x.values[i], y.values[i]);
      }
    }
  }
  EXPECT_EQ(a.conductor.conductorOn, b.conductor.conductorOn);
}

void ExpectSameSettings(const SongSettings& x, const SongSettings& y) {
  EXPECT_EQ(x.timebase, y.timebase);
  EXPECT_EQ(x.tempo, y.tempo);
  EXPECT_EQ(x.tempo100, y.tempo100);
  EXPECT_EQ(x.timeSig, y.timeSig);
  EXPECT_EQ(x.keySig, y.keySig);
  EXPECT_EQ(x.smpteOffset, y.smpteOffset);
  EXPECT_EQ(x.smpteText, y.smpteText);
  EXPECT_EQ(x.frameRate, y.frameRate);
  EXPECT_EQ(x.frameRate100, y.frameRate100);
  EXPECT_EQ(x.frameRateControl, y.frameRateControl);
  EXPECT_EQ(x.leftLocator, y.leftLocator);
  EXPECT_EQ(x.rightLocator, y.rightLocator);
  EXPECT_EQ(x.trackZoom, y.trackZoom);
  EXPECT_EQ(x.gmReset, y.gmReset);
  EXPECT_EQ(x.gsReset, y.gsReset);
}

std::string PortName(const Song& s, int k) { return std::string(s.settings.portNames[k].data()); }

// Gives each test a scratch directory and a message recorder. The process id keeps test programs
// that run at the same time apart, and removing the directory in TearDown keeps files from
// reaching the next test in the same process.
class SongFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("tessera_song_file_" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string PathOf(const std::string& name) { return (dir / name).string(); }
  std::string Write(const std::string& name, const std::vector<uint8_t>& image) {
    std::string path = PathOf(name);
    EXPECT_EQ(SaveFileAtomically(path, image), FileResult::Ok);
    return path;
  }

  fs::path dir;
  test::MessageRecorder messages;
};

TEST_F(SongFileTest, ImageFollowsTheLayout) {
  auto song = FixtureSong();
  std::vector<uint8_t> im = Image(*song);
  Layout l = LayoutOf(im);
  EXPECT_EQ(std::string(im.begin(), im.begin() + 4), "song");
  EXPECT_EQ(im[4], 0x02);
  EXPECT_EQ(im[5], 0x00);
  EXPECT_EQ(l.tracks, 17);
  EXPECT_EQ(l.patterns, 6);
  EXPECT_EQ(l.entries, 7);
  // Sixteen slots of 32 bytes start at 12 and end at 12 + 512 = 524, where the timebase begins. An
  // unnamed port reads as an empty string.
  for (int k = 0; k < 16; ++k) {
    std::string expected = k < 3 ? kPorts[k] : "";
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&im[12 + 32 * k])), expected) << k;
  }
  EXPECT_EQ(GetBE16(im, 524), 192);
  EXPECT_EQ(im[526], 120);
  EXPECT_EQ(im[527], 3);
  EXPECT_EQ(std::vector<uint8_t>(im.begin() + 528, im.begin() + 532),
            (std::vector<uint8_t>{1, 2, 3, 4}));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&im[532])), "01:02:03:04");
  EXPECT_EQ(im[544], 30);
  EXPECT_EQ(GetBE16(im, 545), 2997);
  EXPECT_EQ(GetBE16(im, 547), 904);
  EXPECT_EQ(GetBE32(im, 549), 384u);
  EXPECT_EQ(GetBE32(im, 553), 1536u);
  EXPECT_EQ(im[557], 3);
  EXPECT_EQ(GetBE16(im, 558), song->notepad.size());
  EXPECT_EQ(im[560], 1);
  EXPECT_EQ(im[561], 0);
  // The header's tail has to be zero rather than leftover memory, so that equal songs give equal
  // images. Many tests here compare images and rely on that.
  EXPECT_TRUE(std::all_of(im.begin() + 562, im.begin() + 1024, [](uint8_t b) { return b == 0; }));
  EXPECT_EQ(std::string(im.begin() + 1024, im.begin() + long(l.conductor)), song->notepad);

  // Merged in time order; at equal times tempo, then time signature, then key.
  const std::pair<uint32_t, uint16_t> entries[] = {
      {0, 120}, {0, 0x8003}, {0, 0x4000}, {768, 140}, {768, 0x400A}, {1536, 90}, {1536, 0x8014}};
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(GetBE32(im, l.conductor + 6 * i), entries[i].first) << i;
    EXPECT_EQ(GetBE16(im, l.conductor + 6 * i + 4), entries[i].second) << i;
  }
  for (int k = 0; k < 17; ++k) EXPECT_EQ(GetLE16(im, l.trackIndices + 2 * k), k);
  for (int k = 0; k < 6; ++k) EXPECT_EQ(GetLE16(im, l.patternIndices + 2 * k), k);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&im[l.Track(2, 0)])), "Lead");
  // A parent is saved with handle 1 whatever its real handle is, a child with 0, and the events
  // pointer as 0. Memory addresses therefore stay out of the file, and saving a loaded song gives
  // the same bytes again.
  const int16_t handles[6] = {0, 1, 0, 1, 0, 1};
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(GetLE16(im, l.Pattern(k, 47)), handles[k]) << "memHandle of " << k;
    EXPECT_EQ(GetBE32(im, l.Pattern(k, 49)), 0u) << "events of " << k;
  }
  EXPECT_EQ(GetLE16(im, l.Pattern(0, 21)), 1);  // the child names its parent's saved index
  // Only parents contribute events, in record order: lead (1), bass (3), empty (5). That is 57 +
  // 20 + 4 = 81 bytes up to the end of the image. Children add nothing because they share their
  // parent's.
  std::vector<uint8_t> events = kLeadEvents;
  events.insert(events.end(), kBassEvents.begin(), kBassEvents.end());
  events.insert(events.end(), kEmptyEvents.begin(), kEmptyEvents.end());
  EXPECT_EQ(std::vector<uint8_t>(im.begin() + long(l.events), im.end()), events);
}

TEST_F(SongFileTest, SavedNewSongIsExactly10114Bytes) {
  // Header 1024 + no notepad + 3 conductor entries of 6 + 16 tracks of
  // (2 index bytes + 565 record bytes), no patterns.
  auto song = MakeSong();
  EXPECT_EQ(SongImageSize(*song), 1024u + 3 * 6 + 16 * (2 + 565));
  EXPECT_EQ(SongImageSize(*song), 10114u);
  std::string path = PathOf("NEW.SNG");
  ASSERT_TRUE(SaveSongFile(*song, path, kPorts));
  EXPECT_EQ(fs::file_size(path), 10114u);
  EXPECT_TRUE(messages.reports.empty());
}

// Note the flag: ParseSongImage replaces the song when its fourth argument is true, whereas
// LoadSongFile merges when its third is true. The senses are opposite, so take care when copying a
// call from one test to another.
TEST_F(SongFileTest, OpenGivesBackTheSavedSong) {
  auto song = FixtureSong();
  std::vector<uint8_t> im = Image(*song);
  auto loaded = MakeSong();
  ASSERT_EQ(ParseSongImage(*loaded, im.data(), im.size(), true, kPorts), SongParseResult::Done);
  ExpectSameTracks(*song, *loaded);
  ExpectSamePatterns(*song, *loaded);
  ExpectSameConductor(*song, *loaded);
  ExpectSameSettings(song->settings, loaded->settings);
  EXPECT_EQ(loaded->notepad, song->notepad);
  for (int k = 0; k < kPortCount; ++k) EXPECT_EQ(PortName(*loaded, k), k < 3 ? kPorts[k] : "") << k;
  EXPECT_EQ(loaded->selection.currentTrack, 2);
  EXPECT_EQ(loaded->selection.recordTrack, 3);
  // Channels are numbered from 1 in a track and from 0 in the selection.
  EXPECT_EQ(loaded->selection.recordChannel, song->tracks[3].channel - 1);
  EXPECT_EQ(loaded->patterns[0].parent, 1);  // stored before its parent
  // Collects the handles of the loaded parents. After sorting, two parents sharing a block would
  // stand side by side, which adjacent_find would report.
  std::vector<int16_t> handles;
  for (const PatternRecord& p : loaded->patterns)
    if (p.memHandle > 0) handles.push_back(p.memHandle);
  std::sort(handles.begin(), handles.end());
  EXPECT_EQ(std::adjacent_find(handles.begin(), handles.end()), handles.end());  // a block each
  EXPECT_EQ(handles.size(), 3u);
  // Saving again must give the identical image, which also covers fields that the helpers above
  // leave out.
  EXPECT_EQ(Image(*loaded), im);
  EXPECT_TRUE(messages.reports.empty());
}

TEST_F(SongFileTest, OpenReplacesEverythingAndClearsTheSelection) {
  auto target = FixtureSong();
  // Selects a pattern that the load is about to remove. A selection that outlived it would point
  // at a free record.
  SelectPattern(*target, 3);
  auto other = MakeSong();
  AddParent(*other, 4, 10, kBassEvents);
  SetName(other->tracks[4].name, "Other");
  std::vector<uint8_t> im = Image(*other);
  int blocksBefore = LiveBlockCount();
  ASSERT_EQ(ParseSongImage(*target, im.data(), im.size(), true, kPorts), SongParseResult::Done);
  EXPECT_EQ(LiveBlockCount(), blocksBefore - 3 + 1);  // the fixture's three parents freed
  EXPECT_EQ(CountUsedTracks(*target), 16);
  EXPECT_EQ(CountUsedPatterns(*target), 1);
  EXPECT_EQ(NameText(target->tracks[4].name), "Other");
  EXPECT_EQ(target->selection.currentPattern, -1);
  EXPECT_EQ(target->selection.selectedPatterns[0], -1);
  EXPECT_EQ(target->patterns[0].selected, 0);
  EXPECT_EQ(target->notepad, "");
  EXPECT_EQ(ConductorCount(target->conductor.tempo), 1);
  EXPECT_EQ(target->settings.gmReset, 0);
  EXPECT_EQ(target->settings.leftLocator, 0);
}

// With playback reported as running, the hooks record what a load asks of the player. Each used
// track must be looked up again once, in ascending order, and not after each single change. The
// batch flag has to be off afterwards, or later edits would still count as part of the batch.
TEST_F(SongFileTest, LoadRunsAsOneBatchChange) {
  auto song = FixtureSong();
  std::vector<uint8_t> im = Image(*song);
  auto target = MakeSong();
  std::vector<int16_t> refound, invalidated;
  target->playChange.hooks.isPlaying = [] { return true; };
  target->playChange.hooks.refindTrack = [&](int16_t t) { refound.push_back(t); };
  target->playChange.hooks.invalidateTrack = [&](int16_t t) { invalidated.push_back(t); };
  ASSERT_EQ(ParseSongImage(*target, im.data(), im.size(), true, kPorts), SongParseResult::Done);
  std::vector<int16_t> used;
  for (int16_t t = 0; t < 17; ++t) used.push_back(t);
  EXPECT_EQ(refound, used);
  EXPECT_TRUE(invalidated.empty());
  EXPECT_FALSE(target->playChange.batch);
}

// Merging a song saved at timebase 96 into one at 192 with used tracks and
// patterns (and a free record between them).
class SongMergeTest : public SongFileTest {
 protected:
  void SetUp() override {
    SongFileTest::SetUp();
    target = MakeSong();
    AddParent(*target, 0, 0, kBassEvents);  // 0
    int16_t hole = AddParent(*target, 1, 100, kEmptyEvents);
    AddParent(*target, 1, 200, kLeadEvents);  // 2
    // Leaves a gap between two used records, so the merge has to search for free records and
    // cannot simply append after the last one.
    DeletePattern(*target, hole);             // 1 is free
    target->selection.modifiedCount = 2;
    before = Image(*target);
    tracksBefore = target->tracks;
    // These are copies of the records with their pointers, not of the events behind them. The
    // bytes are saved separately in eventsBefore, so a merge that writes into an existing block is
    // noticed.
    patternsBefore = target->patterns;
    // eventsBefore[0] belongs to record 0 and eventsBefore[1] to record 2.
    // AddsTranslatedAndScaledRecords relies on this order when it computes the record as 2 * k.
    for (int16_t i : {0, 2})
      eventsBefore.push_back(
          Bytes(target->patterns[i].events, size_t(target->patterns[i].dataSize)));
  }
  std::unique_ptr<Song> target;
  std::vector<uint8_t> before;
  std::array<TrackRecord, kTrackCount> tracksBefore;
  std::array<PatternRecord, kPatternCount> patternsBefore;
  std::vector<std::vector<uint8_t>> eventsBefore;
};

TEST_F(SongMergeTest, AddsTranslatedAndScaledRecords) {
  auto file = FixtureSong(96);
  std::string path = Write("PART.SNG", Image(*file));
  // A merge drops the selection too, although the selected pattern itself stays in the song.
  SelectPattern(*target, 2);
  ASSERT_TRUE(LoadSongFile(*target, path, true, kPorts));
  // A merge counts as one change, from 2 to 3, whereas opening a file sets the count to 0.
  EXPECT_EQ(target->selection.modifiedCount, 3);
  EXPECT_TRUE(messages.reports.empty());
  EXPECT_EQ(target->selection.currentPattern, -1);
  EXPECT_EQ(target->selection.selectedPatterns[0], -1);
  EXPECT_EQ(target->patterns[2].selected, 0);

  // File patterns 0..5 take the free records 1, 3, 4, 5, 6, 7; tracks 0..16 rows 16..32.
  const int16_t index[6] = {1, 3, 4, 5, 6, 7};
  EXPECT_EQ(target->patterns[index[0]].parent, index[1]);
  EXPECT_EQ(target->patterns[index[2]].parent, index[1]);
  EXPECT_EQ(target->patterns[index[4]].parent, index[3]);
  // Pattern 0 of the file is a child that comes before its parent. Its link must be translated to
  // the parent's new record, here 3, and its events pointer must follow.
  EXPECT_EQ(target->patterns[index[0]].events, target->patterns[index[1]].events);
  EXPECT_EQ(target->patterns[index[4]].dataSize, int32_t(kBassEvents.size()));
  for (int k = 0; k < 6; ++k) {
    const PatternRecord& from = file->patterns[k];
    const PatternRecord& to = target->patterns[index[k]];
    // Timebase 96 into 192 doubles the times. The bass parent, for example, moves from 96 to 192
    // and its time adjust from 12 to 24.
    EXPECT_EQ(to.start, from.start * 2) << k;
    EXPECT_EQ(to.end, from.end * 2) << k;
    EXPECT_EQ(to.timeAdjust, from.timeAdjust * 2) << k;
    EXPECT_EQ(to.track, from.track + 16) << k;
  }
  EXPECT_EQ(target->tracks[18].timeAdjust, -14);
  EXPECT_EQ(NameText(target->tracks[18].name), "Lead");
  EXPECT_EQ(NameText(target->tracks[32].name), "Bass line");
  EXPECT_EQ(target->tracks[18].patterns[0], index[1]);
  EXPECT_EQ(target->tracks[18].patterns[1], index[4]);
  // The child from file record 2 comes first although it was created earlier at a higher index,
  // because the list goes by start time: 768 doubles to 1536, and the 1536 of file record 0
  // doubles to 3072.
  EXPECT_EQ(target->tracks[21].patterns[0], index[2]);  // starts 1536 and 3072
  EXPECT_EQ(target->tracks[21].patterns[1], index[0]);
  EXPECT_EQ(target->tracks[21].patterns[2], -1);

  // Both the three-byte times and the two-byte note lengths are scaled, while the other data bytes
  // stay. Time 256 becomes 512. A length that outgrows 16 bits is held at the maximum rather than
  // wrapping round to 0.
  const std::vector<uint8_t> doubled = {
      0, 0, 0,   0xC1, 5,                       //
      0, 0, 0,   0xB1, 7,    100,               //
      0, 0, 0,   0x91, 60,   100,  0x00, 0xC0,  // length 192
      0, 0, 96,  0x91, 64,   90,   0xFF, 0xFF,  // 65,536 held at 65,535
      0, 0, 192, 0xA1, 64,   20,                //
      0, 0, 192, 0xD1, 30,                      //
      0, 0, 240, 0xE1, 0,    64,                //
      0, 2, 0,   0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
  const PatternRecord& lead = target->patterns[index[1]];
  ASSERT_EQ(lead.dataSize, int32_t(kLeadEvents.size()));
  // The expected bytes stop short of the end marker, so just that many are compared. The marker
  // byte is checked by itself on the next line.
  EXPECT_EQ(Bytes(lead.events, doubled.size()), doubled);
  EXPECT_EQ(lead.events[lead.dataSize - 1], kEndMarker);

  // The song's own records and song-wide values stay; the reset flags follow the file.
  for (int t = 0; t < 16; ++t) ExpectSameTrack(tracksBefore[t], target->tracks[t]);
  for (int k = 0; k < 2; ++k) {
    int16_t i = int16_t(2 * k);
    const PatternRecord& was = patternsBefore[i];
    const PatternRecord& now = target->patterns[i];
    EXPECT_EQ(now.memHandle, was.memHandle);
    EXPECT_EQ(now.events, was.events);
    EXPECT_EQ(now.start, was.start);
    EXPECT_EQ(now.end, was.end);
    EXPECT_EQ(now.track, was.track);
    EXPECT_EQ(Bytes(now.events, size_t(now.dataSize)), eventsBefore[k]);
  }
  EXPECT_EQ(target->settings.timebase, 192);
  EXPECT_EQ(ConductorCount(target->conductor.tempo), 1);
  EXPECT_EQ(target->notepad, "");
  EXPECT_EQ(target->settings.rightLocator, 0);
  EXPECT_EQ(target->settings.gmReset, 1);
  EXPECT_EQ(target->selection.currentTrack, 0);
  EXPECT_EQ(target->selection.recordTrack, 0);
}

TEST_F(SongMergeTest, RefusesWhatDoesNotFitAndChangesNothing) {
  struct Case {
    const char* what;
    std::function<void(Song&)> fill;
    int message;
  };
  // The first case leaves 10 of 100 tracks free where the file needs 17. The second leaves 3 of
  // 500 patterns where it needs 6. Each runs short of one resource only, so the message shows
  // which check fired.
  const Case cases[] = {
      {"tracks",
       [](Song& s) {
         for (int t = 16; t < 90; ++t) s.tracks[t].inUse = 1;
       },
       msg::kNotEnoughTracksToLoad},
      {"patterns",
       [](Song& s) {
         for (int i = 0; i < 497; ++i) AddParent(s, int16_t(i % 16), i, kEmptyEvents);
       },
       msg::kNotEnoughPatternsToLoad},
  };
  auto file = FixtureSong(96);
  std::string path = Write("PART.SNG", Image(*file));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto song = MakeSong();
    c.fill(*song);
    song->selection.modifiedCount = 5;
    std::vector<uint8_t> unchanged = Image(*song);
    messages.reports.clear();
    EXPECT_FALSE(LoadSongFile(*song, path, true, kPorts));
    ASSERT_EQ(messages.Ids(), std::vector<int>{c.message});
    EXPECT_EQ(messages.reports[0].args, std::vector<std::string>{"PART.SNG"});
    EXPECT_EQ(Image(*song), unchanged);
    EXPECT_EQ(song->selection.modifiedCount, 5);
  }
}

TEST_F(SongMergeTest, MemoryFailureKeepsTheSong) {
  auto file = FixtureSong(96);
  std::string path = Write("PART.SNG", Image(*file));
  int blocks = LiveBlockCount();
  {
    // The lead parent takes 57 of the 59 bytes and leaves 2 for the bass, which needs 20. The
    // failure therefore comes with one block already allocated, and the block count below proves
    // it was given back.
    test::AllocBudget budget(int64_t(kLeadEvents.size()) +
                             2);  // the first parent fits, the second not
    EXPECT_FALSE(LoadSongFile(*target, path, true, kPorts));
  }
  // Two reports are expected in this order: the general shortage first, then the failed load with
  // the file name.
  EXPECT_EQ(messages.Ids(), (std::vector<int>{msg::kRunningShortOfMemory, msg::kUnableToAllocate}));
  EXPECT_EQ(messages.reports[1].args, std::vector<std::string>{"PART.SNG"});
  EXPECT_EQ(Image(*target), before);
  EXPECT_EQ(LiveBlockCount(), blocks);
  EXPECT_EQ(target->selection.modifiedCount, 2);
  // A failure flag left standing would make a later operation look as if it had run out of memory.
  EXPECT_FALSE(AllocFailed());
}

// The factor is 720 / 48 = 15, so the start would become 30,000,000 where 16,777,215 is the
// highest position. The file by itself is valid, hence TooMuchData and not BadData. False as the
// fourth argument asks for a merge.
TEST_F(SongMergeTest, TimesThatWouldNotFitAreRefused) {
  auto file = MakeSong();
  file->settings.timebase = 48;
  AddParent(*file, 0, 2000000, kBassEvents);  // 2,000,000 x 15 passes the 24-bit limit
  std::vector<uint8_t> im = Image(*file);
  auto song = MakeSong();
  song->settings.timebase = 720;
  std::vector<uint8_t> unchanged = Image(*song);
  EXPECT_EQ(ParseSongImage(*song, im.data(), im.size(), false, kPorts),
            SongParseResult::TooMuchData);
  EXPECT_EQ(Image(*song), unchanged);
}

TEST_F(SongFileTest, OpenOutOfMemoryKeepsTheSong) {
  auto song = FixtureSong();
  std::string path = Write("FULL.SNG", Image(*song));
  auto target = FixtureSong();
  SetName(target->tracks[7].name, "mine");
  std::vector<uint8_t> unchanged = Image(*target);
  {
    // Ten bytes do not cover the 57 of the first parent. The old song must survive, so its blocks
    // may be freed only after the new ones have been obtained.
    test::AllocBudget budget(10);
    EXPECT_FALSE(LoadSongFile(*target, path, false, kPorts));
  }
  EXPECT_EQ(messages.Ids(), (std::vector<int>{msg::kRunningShortOfMemory, msg::kUnableToAllocate}));
  EXPECT_EQ(Image(*target), unchanged);
}

TEST_F(SongFileTest, PortsAreTranslatedByDeviceName) {
  auto song = FixtureSong();  // tracks on ports 0 (Synth), 1 (Keys) and 2 (Drums)
  song->tracks[6].port = 5;   // a port that had no name
  std::vector<uint8_t> im = Image(*song);
  auto target = MakeSong();
  target->prefs.defaultPort = 4;
  // The new list moves Synth from slot 0 to 1 and Drums from 2 to 0, and has no Keys. Slots 2 and
  // 3 are empty: track 6 used an unnamed port and must go to the default port 4, not match an
  // empty slot.
  const PortNameList now = {"A: Drums", "B: Synth", "", "", "D: Other"};
  ASSERT_EQ(ParseSongImage(*target, im.data(), im.size(), true, now), SongParseResult::Done);
  EXPECT_EQ(target->tracks[0].port, 1);  // Synth
  EXPECT_EQ(target->tracks[5].port, 4);  // Keys: gone, the default port
  EXPECT_EQ(target->tracks[2].port, 0);  // "C: Drums" is "A: Drums" now
  EXPECT_EQ(target->tracks[6].port, 4);
  EXPECT_EQ(PortName(*target, 1), "B: Synth");

  auto unknown = MakeSong();
  ASSERT_EQ(ParseSongImage(*unknown, im.data(), im.size(), true, {}), SongParseResult::Done);
  EXPECT_EQ(unknown->tracks[2].port, 2);  // no port list: kept as stored
  EXPECT_EQ(unknown->tracks[6].port, 5);
  EXPECT_EQ(PortName(*unknown, 2), "C: Drums");
  // Without a port list nothing is translated, so saving again, also without a list, gives the
  // same bytes. Port names stored in the file are kept for that.
  EXPECT_EQ(Image(*unknown, {}), im);
}

// Out-of-range settings are pulled to the nearest limit and the load goes on, unlike damage to the
// structure, which refuses the whole file. Volume 300 becomes 127, pan -100 becomes -65, and
// fields such as selected or reserved are reset.
TEST_F(SongFileTest, RecordsAreCheckedAndLimited) {
  auto song = FixtureSong();
  std::vector<uint8_t> im = Image(*song);
  Layout l = LayoutOf(im);
  PutLE16(im, l.Track(2, 29), 300);                      // volume
  PutLE16(im, l.Track(2, 31), -100);                     // pan
  PutLE16(im, l.Track(2, 41), 5000);                     // time adjust
  PutLE16(im, l.Track(2, 49), 7);                        // reserved
  PutLE16(im, l.Track(2, 27), 40);                       // port
  PutLE16(im, l.Track(2, 53), 0);                        // inUse
  // Fills all 21 name bytes, leaving no closing zero. The loader must keep 20 characters and end
  // the name itself, or reading it would run on into the next field.
  for (int i = 0; i < 21; ++i) im[l.Track(3, i)] = 'x';  // a name without its zero
  PutLE16(im, l.Pattern(3, 39), -500);                   // transpose
  PutLE16(im, l.Pattern(3, 27), 99);                     // channel
  PutLE16(im, l.Pattern(3, 45), 0);                      // inUse
  PutLE16(im, l.Pattern(3, 67), 55);                     // box
  PutLE16(im, l.Pattern(3, 75), 1);                      // selected
  im[528] = 30;                                          // hours
  im[531] = 40;                                          // frames at 30 fps
  auto loaded = MakeSong();
  // An empty port list is passed so that the limit shows: 40 is held at 15. With kPorts the
  // unnamed port 15 would be replaced by the default port.
  ASSERT_EQ(ParseSongImage(*loaded, im.data(), im.size(), true, {}), SongParseResult::Done);
  const TrackRecord& t = loaded->tracks[2];
  EXPECT_EQ(t.volume, 127);
  EXPECT_EQ(t.pan, -65);
  EXPECT_EQ(t.timeAdjust, 999);
  EXPECT_EQ(t.reserved1, 0);
  EXPECT_EQ(t.port, 15);
  EXPECT_EQ(t.inUse, 1);
  EXPECT_EQ(NameText(loaded->tracks[3].name), std::string(20, 'x'));
  const PatternRecord& p = loaded->patterns[3];
  EXPECT_EQ(p.transpose, -127);
  EXPECT_EQ(p.channel, 16);
  EXPECT_EQ(p.inUse, 1);
  EXPECT_EQ(p.box[0], -1);
  EXPECT_EQ(p.selected, 0);
  // Frames are limited by the stored rate, so 40 at 30 fps becomes 29, and hours stop at 23. The
  // text is built anew from the limited numbers and does not keep the old string.
  EXPECT_EQ(loaded->settings.smpteOffset, (std::array<int16_t, 4>{23, 2, 3, 29}));
  EXPECT_EQ(loaded->settings.smpteText, "23:02:03:29");
}

TEST_F(SongFileTest, TrackListsKeepOnlyStoredPatternsOnceInTimeOrder) {
  auto song = FixtureSong();
  std::vector<uint8_t> im = Image(*song);
  Layout l = LayoutOf(im);
  // Track 5 lists: bass (96), lead (384), lead again, an unknown 499, child 2
  // (768), then after the end -1 the empty pattern 5.
  const int16_t list[] = {3, 1, 1, 499, 2, -1, 5};
  for (int k = 0; k < 7; ++k) PutLE16(im, l.Track(5, 55 + 2 * k), list[k]);
  // Two lists now claim the bass besides its own track 16. Track 2 wins as the lowest, which is
  // why track 5 loses its first entry and track 16 ends up empty.
  PutLE16(im, l.Track(2, 55), 3);  // bass also on track 2, before its own track 16
  auto loaded = MakeSong();
  ASSERT_EQ(ParseSongImage(*loaded, im.data(), im.size(), true, kPorts), SongParseResult::Done);
  const auto& p5 = loaded->tracks[5].patterns;
  // What is left of track 5's list: 3 went to track 2, the second 1 is a repeat, 499 is not
  // stored, and 5 stands after the end mark.
  EXPECT_EQ(std::vector<int16_t>(p5.begin(), p5.begin() + 4), (std::vector<int16_t>{1, 2, -1, -1}));
  EXPECT_EQ(loaded->tracks[2].patterns[0], 3);
  EXPECT_EQ(loaded->tracks[16].patterns[0], -1);
  EXPECT_EQ(loaded->patterns[3].track, 2);
  // The list decides over the track number stored in the record: the lead parent was saved on
  // track 2 and follows the list of track 5.
  EXPECT_EQ(loaded->patterns[1].track, 5);
  EXPECT_EQ(loaded->patterns[0].track, 5);  // on no list: its stored track
}

TEST_F(SongFileTest, LowestMarkedRowsBecomeCurrentAndRecording) {
  auto song = FixtureSong();
  std::vector<uint8_t> im = Image(*song);
  Layout l = LayoutOf(im);
  // Clears the fixture's own marks on tracks 2 and 3, then sets two of each kind, the higher row
  // first. The current mark is a single byte at 563, the record mark a 16-bit field at 47.
  im[l.Track(2, 563)] = 0;
  im[l.Track(9, 563)] = 1;
  im[l.Track(5, 563)] = 1;
  PutLE16(im, l.Track(3, 47), 0);
  PutLE16(im, l.Track(12, 47), 1);
  PutLE16(im, l.Track(7, 47), 1);
  auto loaded = MakeSong();
  ASSERT_EQ(ParseSongImage(*loaded, im.data(), im.size(), true, kPorts), SongParseResult::Done);
  EXPECT_EQ(loaded->selection.currentTrack, 5);
  // The losing mark has to be cleared in the record as well, otherwise two tracks would be shown
  // as current.
  EXPECT_EQ(loaded->tracks[9].current, 0);
  EXPECT_EQ(loaded->selection.recordTrack, 7);
  EXPECT_EQ(loaded->tracks[12].record, 0);
}

TEST_F(SongFileTest, ChildChainsPointAtTheirRoot) {
  auto song = FixtureSong();
  std::vector<uint8_t> im = Image(*song);
  Layout l = LayoutOf(im);
  // After loading, a child refers directly to the pattern that owns the events. Leaving 0 pointing
  // at 2 would break code that goes just one step up to find the block.
  PutLE16(im, l.Pattern(0, 21), 2);  // child 0 -> child 2 -> parent 1
  auto loaded = MakeSong();
  ASSERT_EQ(ParseSongImage(*loaded, im.data(), im.size(), true, kPorts), SongParseResult::Done);
  EXPECT_EQ(loaded->patterns[0].parent, 1);
  EXPECT_EQ(loaded->patterns[0].events, loaded->patterns[1].events);
  EXPECT_EQ(loaded->patterns[0].dataSize, int32_t(kLeadEvents.size()));
}

TEST_F(SongFileTest, ConductorFallsBackToTheHeader) {
  auto song = FixtureSong();
  song->conductor.conductorOn = false;
  std::vector<uint8_t> im = Image(*song);
  Layout l = LayoutOf(im);
  im[526] = 99;
  im[527] = 20;
  // Cuts the whole conductor section out and sets its count to 0, so the sections behind it still
  // follow on without a gap. The header values are patched first, and `l` no longer fits the image
  // from here on.
  im.erase(im.begin() + long(l.conductor), im.begin() + long(l.trackIndices));
  PutBE16(im, 10, 0);
  auto loaded = MakeSong();
  ASSERT_EQ(ParseSongImage(*loaded, im.data(), im.size(), true, kPorts), SongParseResult::Done);
  ASSERT_EQ(ConductorCount(loaded->conductor.tempo), 1);
  EXPECT_EQ(loaded->conductor.tempo.values[0], 99);
  EXPECT_EQ(loaded->conductor.timeSig.values[0], 20);
  // The header stores no key, so the single key entry falls back to 0, while tempo and time
  // signature come from bytes 526 and 527. The tempo also fills the hundredths field: 99 gives
  // 9900.
  EXPECT_EQ(loaded->conductor.keySig.values[0], 0);
  EXPECT_EQ(loaded->settings.keySig, 0);
  EXPECT_EQ(loaded->settings.tempo100, 9900);
  EXPECT_FALSE(loaded->conductor.conductorOn);
}

TEST_F(SongFileTest, KeyComesFromTheFirstKeyEntry) {
  auto song = FixtureSong();
  SetList(song->conductor.keySig, {{0, 12}});
  std::vector<uint8_t> im = Image(*song);
  auto loaded = MakeSong();
  ASSERT_EQ(ParseSongImage(*loaded, im.data(), im.size(), true, kPorts), SongParseResult::Done);
  EXPECT_EQ(loaded->settings.keySig, 12);
}

// Every damaged image is refused before the song changes.
TEST_F(SongFileTest, BadDataIsRefusedBeforeAnythingChanges) {
  using Damage = std::function<void(std::vector<uint8_t>&, const Layout&)>;
  struct Case {
    const char* what;
    Damage damage;
  };
  // Each case spoils one thing in a good image. Entry values sit at conductor + 4, + 10 and + 16
  // because entries are 6 bytes with the value last; 0x802D is the time signature mark plus 45.
  // Pattern 5 is the last parent and owns the final 4 bytes, so size 3 cannot hold an end marker
  // and size 8 runs 4 bytes past the end.
  const Case cases[] = {
      {"short header", [](auto& im, auto&) { im.resize(1000); }},
      {"101 tracks", [](auto& im, auto&) { PutBE16(im, 6, 101); }},
      {"501 patterns", [](auto& im, auto&) { PutBE16(im, 8, 501); }},
      {"sections past the end", [](auto& im, auto&) { im.pop_back(); }},
      {"timebase 100", [](auto& im, auto&) { PutBE16(im, 524, 100); }},
      {"tempo 7", [](auto& im, auto&) { im[526] = 7; }},
      {"tempo 251", [](auto& im, auto&) { im[526] = 251; }},
      {"time signature 45", [](auto& im, auto&) { im[527] = 45; }},
      {"frame rate control 901", [](auto& im, auto&) { PutBE16(im, 547, 901); }},
      {"notepad past the end", [](auto& im, auto&) { PutBE16(im, 558, 60000); }},
      {"conductor time at the end mark",
       [](auto& im, auto& l) { PutBE32(im, l.conductor, 0x7FFFFF); }},
      {"tempo entry 0", [](auto& im, auto& l) { PutBE16(im, l.conductor + 4, 0); }},
      {"time signature entry 45", [](auto& im, auto& l) { PutBE16(im, l.conductor + 10, 0x802D); }},
      {"key entry 15", [](auto& im, auto& l) { PutBE16(im, l.conductor + 16, 0x400F); }},
      {"track index 100", [](auto& im, auto& l) { PutLE16(im, l.trackIndices, 100); }},
      {"pattern index 500", [](auto& im, auto& l) { PutLE16(im, l.patternIndices, 500); }},
      {"pattern index twice", [](auto& im, auto& l) { PutLE16(im, l.patternIndices + 2, 0); }},
      {"stored free pattern", [](auto& im, auto& l) { PutLE16(im, l.Pattern(2, 47), -1); }},
      {"negative start", [](auto& im, auto& l) { PutLE32(im, l.Pattern(2, 53), -5); }},
      // Its export would write deltas that no import takes back.
      {"start past 24 bits", [](auto& im, auto& l) { PutLE32(im, l.Pattern(2, 53), 2147483632); }},
      {"start one past 24 bits",
       [](auto& im, auto& l) { PutLE32(im, l.Pattern(2, 53), 0x1000000); }},
      {"end one past 24 bits", [](auto& im, auto& l) { PutLE32(im, l.Pattern(2, 57), 0x1000000); }},
      {"child of no stored pattern", [](auto& im, auto& l) { PutLE16(im, l.Pattern(0, 21), 400); }},
      {"children in a loop",
       [](auto& im, auto& l) {
         PutLE16(im, l.Pattern(0, 21), 2);
         PutLE16(im, l.Pattern(2, 21), 0);
       }},
      {"parent smaller than an end marker",
       [](auto& im, auto& l) { PutLE32(im, l.Pattern(5, 61), 3); }},
      {"parent events past the end", [](auto& im, auto& l) { PutLE32(im, l.Pattern(5, 61), 8); }},
  };
  auto fixture = FixtureSong();
  const std::vector<uint8_t> good = Image(*fixture);
  const Layout layout = LayoutOf(good);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> im = good;
    c.damage(im, layout);
    // A song with patterns and a changed name, not an empty one, so that a refusal which had
    // already freed or overwritten something would be seen.
    auto song = FixtureSong();
    SetName(song->tracks[0].name, "before");
    std::vector<uint8_t> unchanged = Image(*song);
    int blocks = LiveBlockCount();
    // Tries opening and then merging on the same song. The second call works from an unchanged
    // song only if the first refusal left it alone, and the image and block checks below cover
    // both.
    EXPECT_EQ(ParseSongImage(*song, im.data(), im.size(), true, kPorts), SongParseResult::BadData);
    EXPECT_EQ(ParseSongImage(*song, im.data(), im.size(), false, kPorts), SongParseResult::BadData);
    EXPECT_EQ(Image(*song), unchanged);
    EXPECT_EQ(LiveBlockCount(), blocks);
  }
}

TEST_F(SongFileTest, PositionsUpToTwentyFourBitsLoad) {
  auto fixture = FixtureSong();
  std::vector<uint8_t> im = Image(*fixture);
  const Layout layout = LayoutOf(im);
  // The highest positions that are still accepted: an end of 0xFFFFFF is one below the 0x1000000
  // that BadDataIsRefusedBeforeAnythingChanges sees refused.
  PutLE32(im, layout.Pattern(2, 53), 0xFFFFF0);
  PutLE32(im, layout.Pattern(2, 57), 0xFFFFFF);
  auto song = MakeSong();
  ASSERT_EQ(ParseSongImage(*song, im.data(), im.size(), true, kPorts), SongParseResult::Done);
  bool found = false;
  for (const PatternRecord& p : song->patterns)
    if (p.inUse && p.start == 0xFFFFF0) found = p.end == 0xFFFFFF;
  EXPECT_TRUE(found);
}

TEST_F(SongFileTest, ParentEventStreamsAreChecked) {
  struct Case {
    const char* what;
    std::vector<uint8_t> events;
    bool good;
  };
  // Data bytes must stay below 0x80, system exclusive must close with F7, and the end marker must
  // be the very last byte. The lead stream uses each kind that is allowed, so a parser that is too
  // strict fails as well.
  const Case cases[] = {
      {"every kind", kLeadEvents, true},
      {"only the end marker", kEmptyEvents, true},
      {"note-off", {0, 0, 0, 0x80, 60, 0, 0, 0, kEndMarker}, false},
      {"status F1", {0, 0, 0, 0xF1, 1, 0xF7, 0, 0, 0, kEndMarker}, false},
      {"data byte 0x80", {0, 0, 0, 0xB0, 7, 0x80, 0, 0, 0, kEndMarker}, false},
      {"note key 0x90", {0, 0, 0, 0x90, 0x90, 100, 0, 1, 0, 0, 0, kEndMarker}, false},
      {"sysex without F7", {0, 0, 0, 0xF0, 0x41, 0x10, 0, 0, 0, kEndMarker}, false},
      {"end marker before the end", {0, 0, 0, kEndMarker, 0, 0, 0, 0xC0, 1}, false},
      {"no end marker", {0, 0, 0, 0x90, 60, 100, 0, 1}, false},
      {"cut event", {0, 0, 0, 0xC0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto song = MakeSong();
    AddParent(*song, 0, 0, c.events);
    // Building the image does not look inside the events, so the broken stream reaches the file
    // and it is the parser that has to refuse it.
    std::vector<uint8_t> im = Image(*song);
    auto loaded = MakeSong();
    SongParseResult result = ParseSongImage(*loaded, im.data(), im.size(), true, kPorts);
    EXPECT_EQ(result, c.good ? SongParseResult::Done : SongParseResult::BadData);
    if (c.good) {
      EXPECT_EQ(Bytes(loaded->patterns[0].events, c.events.size()), c.events);
    }
  }
}

// Saving while an editor has a pattern open writes what the editor shows:
// the user's Save must never leave the latest edits out of the file. A
// child's edits are its parent's events, which it shares.
TEST_F(SongFileTest, AnOpenPatternIsSavedWithItsEdits) {
  const uint8_t note[] = {0, 1, 0, 0x93, 40, 100, 0, 10};
  // Takes off the old four-byte end marker, adds the note and puts the marker back with its time
  // of 192, although the new note stands at 256.
  std::vector<uint8_t> edited(kBassEvents.begin(), kBassEvents.end() - 4);
  edited.insert(edited.end(), note, note + sizeof note);
  edited.insert(edited.end(), {0, 0, 192, kEndMarker});  // the end marker keeps its time
  for (int16_t open : {int16_t(3), int16_t(4)}) {  // the bass parent, then its child
    SCOPED_TRACE(open);
    auto song = FixtureSong();
    ASSERT_TRUE(OpenPatternForEdit(*song, open));
    ASSERT_TRUE(AppendEvent(*song, note, sizeof note));
    std::vector<uint8_t> image = Image(*song);
    auto loaded = MakeSong();
    ASSERT_EQ(ParseSongImage(*loaded, image.data(), image.size(), true, kPorts),
              SongParseResult::Done);
    // Both the parent and its child must show the edit after loading, whichever of them was open
    // when the song was saved.
    EXPECT_EQ(Bytes(PatternEvents(*loaded, 3), PatternEventsSize(*loaded, 3)), edited);
    EXPECT_EQ(Bytes(PatternEvents(*loaded, 4), PatternEventsSize(*loaded, 4)), edited);
    // The song itself is untouched by the save: the edit stays open.
    EXPECT_EQ(song->selection.openPattern, open);
    // In the song itself the edit still belongs to the open pattern. With the child open, the
    // parent goes on showing its stored events even though the image already contains the new
    // ones.
    EXPECT_EQ(Bytes(PatternEvents(*song, 3), PatternEventsSize(*song, 3)),
              open == 3 ? edited : kBassEvents);
  }
}

TEST_F(SongFileTest, LoadReportsWithTheFileName) {
  auto song = FixtureSong();
  std::vector<uint8_t> good = Image(*song);
  // Spoils the last letter of the "song" tag, which gives another message than a good tag with bad
  // contents, made below by a tempo of 0.
  std::vector<uint8_t> wrongTag = good;
  wrongTag[3] = 'x';
  std::vector<uint8_t> bad = good;
  bad[526] = 0;
  struct Case {
    const char* what;
    std::string name;
    std::vector<uint8_t> image;  // empty: no file
    int message;
    bool named;
  };
  // The 13-byte file exists but is reported like one that cannot be opened. Bad data is the one
  // message without a file name. The name with %s and %d must appear literally, so it must not be
  // used as a format string.
  const Case cases[] = {
      {"missing", "NONE.SNG", {}, msg::kCannotOpenFile, true},
      {"13 bytes", "TINY.SNG", std::vector<uint8_t>(good.begin(), good.begin() + 13),
       msg::kCannotOpenFile, true},
      {"not a song", "OTHER.SNG", wrongTag, msg::kNotASongFile, true},
      {"bad data", "BAD.SNG", bad, msg::kBadDataAborted, false},
      {"a name like a format", "odd%s%d.SNG", wrongTag, msg::kNotASongFile, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string path = c.image.empty() ? PathOf(c.name) : Write(c.name, c.image);
    auto target = MakeSong();
    target->selection.modifiedCount = 3;
    messages.reports.clear();
    EXPECT_FALSE(LoadSongFile(*target, path, false, kPorts));
    ASSERT_EQ(messages.Ids(), std::vector<int>{c.message});
    const MessageReport& r = messages.reports[0];
    EXPECT_EQ(r.icon, MessageIcon::Warning);
    if (c.named) {
      EXPECT_EQ(r.args, std::vector<std::string>{c.name});
      EXPECT_NE(r.text.find(c.name), std::string::npos) << r.text;
    } else {
      EXPECT_TRUE(r.args.empty());
    }
    // A failed load leaves the count alone, because the song still has the same unsaved changes.
    EXPECT_EQ(target->selection.modifiedCount, 3);
  }
}

TEST_F(SongFileTest, OpenAndSaveSetModifiedCount) {
  auto song = FixtureSong();
  song->selection.modifiedCount = 6;
  std::string path = PathOf("SONG.SNG");
  ASSERT_TRUE(SaveSongFile(*song, path, kPorts));
  // A successful save leaves nothing unsaved, so the count returns to 0. Opening a file does the
  // same to the target below, whatever its count was before.
  EXPECT_EQ(song->selection.modifiedCount, 0);
  auto target = MakeSong();
  target->selection.modifiedCount = 9;
  ASSERT_TRUE(LoadSongFile(*target, path, false, kPorts));
  EXPECT_EQ(target->selection.modifiedCount, 0);
  EXPECT_EQ(Image(*target), Image(*song));
}

TEST_F(SongFileTest, SaveFailuresNameTheFile) {
  auto song = FixtureSong();
  song->selection.modifiedCount = 2;
  // The directory is not empty, so it can be neither overwritten by a file nor quietly replaced.
  // The other case fails because its parent directory does not exist.
  fs::create_directories(dir / "TAKEN.SNG" / "inside");
  struct Case {
    std::string path;
    int message;
  };
  const Case cases[] = {
      {PathOf("missing/SONG.SNG"), msg::kCannotCreateFile},
      {PathOf("TAKEN.SNG"), msg::kCannotCreateFile},  // a directory takes the name
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    messages.reports.clear();
    EXPECT_FALSE(SaveSongFile(*song, c.path, kPorts));
    ASSERT_EQ(messages.Ids(), std::vector<int>{c.message});
    EXPECT_EQ(messages.reports[0].args, std::vector<std::string>{FileNameOf(c.path)});
    // The changes are still not on disk, so the count must stay. Setting it to 0 would make the
    // song look saved.
    EXPECT_EQ(song->selection.modifiedCount, 2);
  }
}

TEST_F(SongFileTest, SaveOutOfMemoryWritesNothing) {
  auto song = FixtureSong();
  std::string path = PathOf("SONG.SNG");
  {
    // A hundred bytes are far less than the fixture's image of 11,275. The failure comes before
    // the file is created, so no empty or partial file may be left behind.
    test::AllocBudget budget(100);
    EXPECT_FALSE(SaveSongFile(*song, path, kPorts));
  }
  EXPECT_EQ(messages.Ids(), std::vector<int>{msg::kRunningShortOfMemory});
  EXPECT_FALSE(fs::exists(path));
}

TEST_F(SongFileTest, LongNotepadIsCutAtItsLengthFieldAndTheUserTold) {
  auto song = MakeSong();
  song->notepad.assign(70000, 'n');
  // Marks the last character that fits. The length field has 16 bits, so 65,535 characters are
  // kept, at positions 0 to 65534, and finding this mark at the end after loading rules out a cut
  // that is off by one.
  song->notepad[65534] = 'e';
  EXPECT_EQ(SongImageSize(*song), 10114u + 65535);
  std::string path = PathOf("LONG.SNG");
  // The save still succeeds and reports the cut as a message. SongImageSize above already counts
  // the shortened text, so size and image agree.
  ASSERT_TRUE(SaveSongFile(*song, path, kPorts));
  ASSERT_EQ(messages.Ids(), std::vector<int>{msg::kNotepadTruncated});
  EXPECT_EQ(messages.reports[0].args, std::vector<std::string>{"LONG.SNG"});
  auto loaded = MakeSong();
  ASSERT_TRUE(LoadSongFile(*loaded, path, false, kPorts));
  EXPECT_EQ(loaded->notepad.size(), 65535u);
  EXPECT_EQ(loaded->notepad.back(), 'e');
}

}  // namespace
}  // namespace tessera

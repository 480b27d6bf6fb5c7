/*
 * Turns a song into its file image and back, for saving, opening and merging. Reading has two
 * stages: ReadSong checks the image and stages its contents, then ParseSongImage checks for room,
 * allocates the event blocks and only then changes the song. PlaceRecords maps file positions to
 * free rows and pattern records, and ScaleMerged brings a merge to the song's timebase. Staged
 * data points into the image, which must outlive the parse. Writing measures the image with
 * SongImageSize before filling it, so both must count the same sections.
 */
#include "files/song_file.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <span>

#include "files/file_io.h"
#include "files/record_layout.h"
#include "files/song_records.h"
#include "model/conductor.h"
#include "model/events.h"
#include "model/message_ids.h"
#include "model/messages.h"
#include "model/pattern_memory.h"
#include "model/patterns.h"
#include "model/play_change.h"
#include "model/settings_table.h"
#include "model/timebase_scaling.h"
#include "model/tracks.h"

namespace tessera {
namespace {

constexpr uint8_t kTag[4] = {'s', 'o', 'n', 'g'};
constexpr uint8_t kVersion[2] = {0x02, 0x00};
// All are multiples of 8; ParseSongImage relies on this when it divides two timebases by 8 to form
// the scaling ratio.
constexpr int16_t kTimebases[] = {48, 72, 96, 120, 144, 168, 192, 224, 240, 384, 480, 720};
constexpr uint32_t kSmpteTextSize = 12;
// The extra two bytes are the record's entry in the index table that precedes the records.
constexpr uint32_t kTrackStoredSize = 2 + kTrackRecordSize;
constexpr uint32_t kPatternStoredSize = 2 + kPatternRecordSize;

// Offsets of the header fields the reader uses; header numbers are big-endian.
constexpr uint32_t kOffTrackCount = 6;
constexpr uint32_t kOffPatternCount = 8;
constexpr uint32_t kOffConductorCount = 10;
constexpr uint32_t kOffPortNames = 12;
// The port names fill the 512 bytes from 12 to 523. These offsets must follow the order of the Put
// calls in BuildSongImage.
constexpr uint32_t kOffTimebase = 524;
constexpr uint32_t kOffTempo = 526;
constexpr uint32_t kOffTimeSig = 527;
constexpr uint32_t kOffSmpte = 528;
// The 15 bytes before this field hold the SMPTE text (12), the frame rate (1) and the rate times
// 100 (2). The reader skips them and derives all three from kOffSmpte and this control number.
constexpr uint32_t kOffFrameRateControl = 547;
constexpr uint32_t kOffLeftLocator = 549;
constexpr uint32_t kOffRightLocator = 553;
constexpr uint32_t kOffTrackZoom = 557;
constexpr uint32_t kOffNotepadLength = 558;
constexpr uint32_t kOffGmReset = 560;
constexpr uint32_t kOffGsReset = 561;

struct FrameRate {
  int16_t control, perSecond, times100;
};
// 904 and 905 both count 30 frames a second and differ only in times100, so the control number is
// what identifies a rate.
constexpr FrameRate kFrameRates[] = {
    {902, 24, 2400}, {903, 25, 2500}, {904, 30, 2997}, {905, 30, 3000}};

// Section starts in the image; Take returns nullptr rather than reading past the end.
const uint8_t* Take(ByteReader& in, const uint8_t* image, uint64_t count) {
  size_t at = in.Offset();
  // The count is compared as 64 bits before it is narrowed. A count of 0 yields a pointer, not
  // nullptr, so an empty notepad or conductor list is accepted.
  if (count > in.Remaining() || !in.Skip(size_t(count))) return nullptr;
  return image + at;
}

// Needs all kSongHeaderSize bytes behind `header`, which ReadSong takes first. An offset outside
// the header reads as 0.
uint16_t HeaderU16(const uint8_t* header, uint32_t offset) {
  ByteReader in({header, kSongHeaderSize});
  uint16_t v = 0;
  in.Seek(offset) && in.ReadU16BE(v);
  return v;
}

uint32_t HeaderU32(const uint8_t* header, uint32_t offset) {
  ByteReader in({header, kSongHeaderSize});
  uint32_t v = 0;
  in.Seek(offset) && in.ReadU32BE(v);
  return v;
}

// A handle of -1 marks a free record. Children carry handle 0 once PlaceRecords has set them, so
// they count as stored too.
bool IsStoredPattern(const PatternRecord& p) { return p.memHandle != -1; }
bool IsStoredParent(const PatternRecord& p) { return p.memHandle != -1 && p.parent == -1; }

struct EventBytes {
  const uint8_t* data = nullptr;
  uint32_t size = 0;
};

// A parent's events as the user sees them: an editor's working copy
// included, so that saving while a pattern is open keeps its edits.
EventBytes StoredEvents(const Song& song, int16_t pattern) {
  ParentEvents events = ParentEventsNow(song, pattern);
  return {events.data, events.size};
}

uint32_t StoredNotepadLength(const Song& song) {
  // Must be the single source of the length: the size calculation, the header field and the copied
  // text all use it. SaveSongFile tells the user when text was cut.
  return uint32_t(std::min<size_t>(song.notepad.size(), kMaxNotepadStored));
}

// A pattern checked but not yet in the song. `events` points into the image and is set for parents
// only; a child takes `size` from its root. `block` belongs to the staging until PlaceRecords
// hands it to a pattern record.
struct StagedPattern {
  PatternRecord record;
  bool parent = false;
  int root = -1;  // file position of the root parent (its own for a parent)
  const uint8_t* events = nullptr;
  uint32_t size = 0;
  bool listed = false;
  BlockHandle block = 0;
};

struct StagedTrack {
  TrackRecord record;
  // The track's row in the song that was saved, which is what the stored patterns' track fields
  // refer to.
  int16_t savedIndex = 0;
  std::vector<int> list;  // file positions of its patterns, in time order
};

struct StagedSong {
  const uint8_t* portNames = nullptr;
  int16_t timebase = 192;
  int16_t tempo = 120;
  int16_t timeSig = 3;
  std::array<int16_t, 4> smpte{};
  FrameRate frameRate = kFrameRates[1];
  int32_t leftLocator = 0;
  int32_t rightLocator = 0;
  uint8_t trackZoom = 0;
  uint8_t gmReset = 0;
  uint8_t gsReset = 0;
  std::string notepad;
  const uint8_t* conductor = nullptr;
  int conductorCount = 0;
  std::vector<StagedTrack> tracks;
  std::vector<StagedPattern> patterns;
};

// Values that must match a table or a playable range make the file bad, while the SMPTE offset and
// the locators are brought into range instead. `h` must stay valid, since portNames keeps pointing
// into it.
bool ReadHeader(const uint8_t* h, StagedSong& s) {
  s.portNames = h + kOffPortNames;
  s.timebase = int16_t(HeaderU16(h, kOffTimebase));
  if (std::find(std::begin(kTimebases), std::end(kTimebases), s.timebase) == std::end(kTimebases))
    return false;
  s.tempo = h[kOffTempo];
  if (s.tempo < 8 || s.tempo > 250) return false;
  s.timeSig = h[kOffTimeSig];
  if (s.timeSig >= kTimeSigCount) return false;
  int16_t control = int16_t(HeaderU16(h, kOffFrameRateControl));
  auto rate = std::find_if(std::begin(kFrameRates), std::end(kFrameRates),
                           [&](const FrameRate& r) { return r.control == control; });
  if (rate == std::end(kFrameRates)) return false;
  s.frameRate = *rate;
  // The dialog's limits: hours 23, minutes and seconds 59, frames below the rate.
  const int16_t limits[4] = {23, 59, 59, int16_t(s.frameRate.perSecond - 1)};
  // A stored hour of 30 becomes 23; at 24 frames a second, frame 29 becomes 23 as well.
  for (int i = 0; i < 4; ++i) s.smpte[i] = std::min<int16_t>(h[kOffSmpte + i], limits[i]);
  // The field is read unsigned, so a value with the top bit set turns negative in the cast and
  // ends as 0.
  s.leftLocator = std::max<int32_t>(0, int32_t(HeaderU32(h, kOffLeftLocator)));
  s.rightLocator = std::max<int32_t>(0, int32_t(HeaderU32(h, kOffRightLocator)));
  s.trackZoom = h[kOffTrackZoom];
  s.gmReset = h[kOffGmReset] ? 1 : 0;
  s.gsReset = h[kOffGsReset] ? 1 : 0;
  return true;
}

// Checks entries without storing them; ApplyHeader splits them later. Each is a 32-bit time and a
// 16-bit word: a flag bit selects a time or key signature and leaves the index in the lower bits,
// and a word with neither flag is a tempo, so 120 means tempo 120.
bool ReadConductor(const uint8_t* entries, int count) {
  ByteReader in({entries, size_t(count) * kPackedEntrySize});
  int tempo = 0, timeSig = 0, keySig = 0;
  for (int i = 0; i < count; ++i) {
    uint32_t time = 0;
    uint16_t word = 0;
    if (!in.ReadU32BE(time) || !in.ReadU16BE(word)) return false;
    // Compared unsigned, so a time with the top bit set is refused as well.
    if (time >= uint32_t(kConductorEnd)) return false;
    if (word & kPackedTimeSigBit) {
      // Counting before comparing lets each list take at most one entry less than its capacity.
      if ((word & 0x7FFF) >= kTimeSigCount || ++timeSig >= kSigCapacity) return false;
    } else if (word & kPackedKeySigBit) {
      if ((word & 0x3FFF) >= kKeyCount || ++keySig >= kSigCapacity) return false;
    } else if (word < 8 || word > 250 || ++tempo >= kTempoCapacity) {
      return false;
    }
  }
  return true;
}

// A parent's events: channel statuses 0x90-0xEF with data bytes below 0x80,
// 0xF0 ended by 0xF7 inside the block, and the end marker exactly at the end.
bool ValidEventStream(const uint8_t* e, uint32_t size) {
  uint32_t at = 0;
  // The subtraction cannot wrap, because `at` advances only past an event found to lie inside the
  // block.
  while (size - at >= 4) {
    // Bytes 0 to 2 hold the event's 24-bit time, byte 3 its status.
    uint8_t status = e[at + 3];
    if (status == kEndMarker) return at + kEndMarkerSize == size;
    uint32_t data;
    if (status >= 0x90 && status <= 0x9F) {
      data = 2;  // key and velocity; the 16-bit length follows
    } else if (status >= 0xA0 && status <= 0xEF) {
      data = uint32_t(DataLength(status));
    } else if (status == kSysex) {
      uint32_t i = at + 4;
      while (i < size && e[i] < 0x80) ++i;
      // The scan stops at the first byte with its top bit set, and only 0xF7 may be that byte.
      if (i >= size || e[i] != kSysexEnd) return false;
      at = i + 1;
      continue;
    } else {
      return false;
    }
    uint32_t eventSize = status <= 0x9F ? kNoteEventSize : 4 + data;
    // Must come before the data check, which would otherwise read beyond the block.
    if (size - at < eventSize) return false;
    for (uint32_t i = 0; i < data; ++i)
      if (e[at + 4 + i] >= 0x80) return false;
    at += eventSize;
  }
  return false;
}

// Makes a stored track usable as it stands: the name gets its terminator and each setting is held
// to its table range. inUse is forced because the searches for the current and record tracks skip
// rows without it.
void ClampTrack(TrackRecord& t) {
  t.name[kNameSize - 1] = 0;
  for (int row = 0; row < kTrackSettingCount; ++row) {
    const SettingRow& r = kTrackSettings[row];
    TrackSetting(t, row) = std::clamp(TrackSetting(t, row), r.minimum, r.maximum);
  }
  t.inUse = 1;
  t.current = t.current ? 1 : 0;
  t.reservedByte = 0;
}

// Leaves position, parent link and size alone, which ReadSong checks itself. The saved box and
// selection are dropped, as they belong to the earlier session.
void ClampPattern(PatternRecord& p) {
  p.name[kNameSize - 1] = 0;
  for (int row = 0; row < kPatternSettingCount; ++row) {
    const SettingRow& r = kPatternSettings[row];
    PatternSetting(p, row) = std::clamp(PatternSetting(p, row), r.minimum, r.maximum);
  }
  p.inUse = 1;
  p.box = {-1, 0, 0, 0};
  p.selected = 0;
}

// Checks the whole image and stages what it holds; false on any bad data.
bool ReadSong(const uint8_t* image, size_t size, StagedSong& s) {
  ByteReader in({image, size});
  const uint8_t* h = Take(in, image, kSongHeaderSize);
  if (!h) return false;
  int trackCount = HeaderU16(h, kOffTrackCount);
  int patternCount = HeaderU16(h, kOffPatternCount);
  int conductorCount = HeaderU16(h, kOffConductorCount);
  // The counts are 16-bit and could reach 65535, so they are bounded before they size any vector.
  // The conductor count is bounded by the bytes present and by ReadConductor's capacities.
  if (trackCount > kTrackCount || patternCount > kPatternCount) return false;
  if (!ReadHeader(h, s)) return false;

  uint32_t notepadLength = HeaderU16(h, kOffNotepadLength);
  const uint8_t* notepad = Take(in, image, notepadLength);
  if (!notepad) return false;
  s.notepad.assign(reinterpret_cast<const char*>(notepad), notepadLength);

  s.conductor = Take(in, image, uint64_t(conductorCount) * kPackedEntrySize);
  if (!s.conductor || !ReadConductor(s.conductor, conductorCount)) return false;
  s.conductorCount = conductorCount;

  std::vector<int16_t> trackIndices(size_t(trackCount), 0);
  std::vector<int16_t> patternIndices(size_t(patternCount), 0);
  // These reads go unchecked one by one: the reader stays failed after the first short read, and
  // the single Failed() test below catches it.
  for (int16_t& index : trackIndices) in.ReadI16LE(index);
  for (int16_t& index : patternIndices) in.ReadI16LE(index);
  s.tracks.resize(size_t(trackCount));
  s.patterns.resize(size_t(patternCount));
  for (StagedTrack& t : s.tracks) ReadTrackRecord(in, t.record);
  for (StagedPattern& p : s.patterns) ReadPatternRecord(in, p.record);
  if (in.Failed()) return false;

  // Saved pattern index -> position in the file.
  std::array<int16_t, kPatternCount> position;
  position.fill(-1);
  s.patterns.resize(size_t(patternCount));
  for (int i = 0; i < patternCount; ++i) {
    int16_t saved = patternIndices[i];
    // Two patterns with the same saved index would make parent links and track lists ambiguous, so
    // a repeat makes the file bad.
    if (saved < 0 || saved >= kPatternCount || position[saved] != -1) return false;
    position[saved] = int16_t(i);
    StagedPattern& p = s.patterns[i];
    if (p.record.memHandle == kStoredFree) return false;
    // Positions past 24 bits cannot be played, scaled or exported.
    if (p.record.start < 0 || p.record.end < 0 || p.record.start > kMaxScaledPosition ||
        p.record.end > kMaxScaledPosition)
      return false;
    p.parent = p.record.parent == -1;
    ClampPattern(p.record);
  }
  for (int i = 0; i < patternCount; ++i) {
    StagedPattern& p = s.patterns[i];
    // Only parents have event data in the file, stored in the same order as their records, so each
    // Take starts where the previous one ended.
    if (!p.parent) continue;
    if (p.record.dataSize < int32_t(kEndMarkerSize)) return false;
    p.size = uint32_t(p.record.dataSize);
    p.events = Take(in, image, p.size);
    if (!p.events || !ValidEventStream(p.events, p.size)) return false;
    p.root = i;
  }
  // Every child is given its root; a chain that leaves the file or loops is bad.
  for (int i = 0; i < patternCount; ++i) {
    StagedPattern& p = s.patterns[i];
    int at = i;
    for (int steps = 0; !s.patterns[at].parent; ++steps) {
      int16_t link = s.patterns[at].record.parent;
      // A chain without a loop has fewer links than there are patterns. Two children naming each
      // other in a file of two are refused when steps reaches 2.
      if (steps >= patternCount || link < 0 || link >= kPatternCount || position[link] < 0)
        return false;
      at = position[link];
    }
    // Nested children are tied straight to the root, so PlaceRecords never has to follow a chain.
    p.root = at;
    p.size = s.patterns[at].size;
  }

  for (int i = 0; i < trackCount; ++i) {
    StagedTrack& t = s.tracks[i];
    t.savedIndex = trackIndices[i];
    if (t.savedIndex < 0 || t.savedIndex >= kTrackCount) return false;
    ClampTrack(t.record);
    // Entries that name no stored pattern, or one already placed, are dropped.
    for (int16_t entry : t.record.patterns) {
      // The list ends at the first -1; anything after it is ignored.
      if (entry == -1) break;
      if (entry < 0 || entry >= kPatternCount || position[entry] < 0) continue;
      StagedPattern& p = s.patterns[position[entry]];
      if (p.listed) continue;
      p.listed = true;
      t.list.push_back(position[entry]);
    }
    // A stable sort, so patterns with equal starts keep their stored order.
    std::stable_sort(t.list.begin(), t.list.end(), [&](int a, int b) {
      return s.patterns[a].record.start < s.patterns[b].record.start;
    });
  }
  return true;
}

// The product is formed in 64 bits and the division drops the fraction: 100 at 60/24 gives 250,
// and 5 at 24/60 gives 2.
int64_t Scale(int64_t value, int32_t n, int32_t d) { return value * n / d; }

// Whether the merged patterns still fit their fields at the song's timebase.
bool ScaledTimingFits(const StagedSong& s, int32_t n, int32_t d) {
  // Runs on the staged data, so a merge that would overflow can be refused before the song
  // changes.
  for (const StagedPattern& p : s.patterns) {
    if (Scale(p.record.start, n, d) > kMaxScaledPosition ||
        Scale(p.record.end, n, d) > kMaxScaledPosition)
      return false;
    if (!p.parent) continue;
    for (uint32_t at = 0; at < p.size;) {
      // ReadSong has accepted this stream, so the walk is expected to end exactly at p.size with
      // the end marker, whose time is tested too.
      uint32_t size = EventSize(p.events + at, p.size - at);
      if (Scale(EventTime(p.events + at), n, d) > kMaxEventTime) return false;
      at += size;
    }
  }
  return true;
}

// All or nothing: when one block cannot be had, those already allocated are freed and the song has
// not been touched. On success the parents' events are copied, so they no longer depend on the
// image.
bool AllocateEvents(StagedSong& s) {
  for (StagedPattern& p : s.patterns) {
    if (!p.parent) continue;
    p.block = AllocBlock(p.size);
    if (!p.block) {
      for (StagedPattern& q : s.patterns) {
        if (q.block) FreeBlock(q.block);
        q.block = 0;
      }
      ClearAllocFailed();
      return false;
    }
    std::memcpy(BlockAddress(p.block), p.events, p.size);
  }
  return true;
}

// Used only when opening; a merge keeps the song's own timebase, tempo, locators, notepad and
// conductor.
void ApplyHeader(Song& song, const StagedSong& s) {
  SongSettings& set = song.settings;
  set.timebase = s.timebase;
  set.tempo = s.tempo;
  set.tempo100 = int32_t(s.tempo) * 100;
  set.timeSig = s.timeSig;
  // The header holds no key signature. The value comes from the first conductor entry once the
  // lists are filled.
  set.keySig = 0;
  set.smpteOffset = s.smpte;
  char text[32];  // the limits above keep it to 11 characters
  std::snprintf(text, sizeof text, "%02d:%02d:%02d:%02d", s.smpte[0], s.smpte[1], s.smpte[2],
                s.smpte[3]);
  set.smpteText = text;
  set.frameRate = s.frameRate.perSecond;
  set.frameRate100 = s.frameRate.times100;
  set.frameRateControl = s.frameRate.control;
  set.leftLocator = s.leftLocator;
  set.rightLocator = s.rightLocator;
  set.trackZoom = s.trackZoom;
  song.notepad = s.notepad;

  ConductorMap& c = song.conductor;
  BeginConductorChange(song);
  SplitConductorEntries(song, s.conductor, s.conductorCount);
  for (ConductorListId id :
       {ConductorListId::Tempo, ConductorListId::TimeSig, ConductorListId::KeySig}) {
    // Splitting only distributes the entries, so each list is then cleared of old selection marks
    // and sorted, and its selected indices are rebuilt last to match the new order.
    ConductorList& list = c.List(id);
    std::fill(list.selected.begin(), list.selected.end(), 0);
    SortConductorList(song, id);
    RebuildSelectedIndices(list);
  }
  set.keySig = c.keySig.values[0];
  // Several tempos or time signatures turn the conductor on. Otherwise the flag stays as it was;
  // key signatures do not count.
  if (ConductorCount(c.tempo) > 1 || ConductorCount(c.timeSig) > 1) c.conductorOn = true;
  EndConductorChange(song);
  RebuildBarLengths(song);
}

// Stored port k -> the first enabled port whose device name (after the
// letter prefix) matches, else the default port.
std::array<int16_t, kPortCount> PortTranslation(const StagedSong& s, const PortNameList& ports,
                                                int16_t defaultPort) {
  std::array<int16_t, kPortCount> map;
  for (int k = 0; k < kPortCount; ++k) {
    const char* stored = reinterpret_cast<const char*>(s.portNames + k * kPortNameSize);
    // The length is bounded because the stored field may lack a terminator.
    std::string name(stored, strnlen(stored, kPortNameSize - 1));
    map[k] = defaultPort;
    // Nothing follows the three-character prefix, so there is no device to look for and the
    // default port stands.
    if (name.size() <= 3) continue;
    for (size_t j = 0; j < ports.size() && j < size_t(kPortCount); ++j) {
      std::string current = ports[j].substr(0, kPortNameSize - 1);  // as a file would keep it
      // Compares from the fourth character, so a stored "A: Synth" finds "C: Synth" when the
      // device has moved to another letter.
      if (current.size() > 3 && current.compare(3, std::string::npos, name, 3) == 0) {
        map[k] = int16_t(j);
        break;
      }
    }
  }
  return map;
}

// Without a port list the file's names are kept. With one, the current names replace them, and
// ports past its end become blank. Clearing the field first and copying one byte less than its
// size keeps a terminator.
void SetPortNames(Song& song, const StagedSong& s, const PortNameList& ports) {
  for (int k = 0; k < kPortCount; ++k) {
    auto& name = song.settings.portNames[k];
    name.fill(0);
    if (ports.empty()) {
      std::memcpy(name.data(), s.portNames + k * kPortNameSize, kPortNameSize - 1);
    } else if (size_t(k) < ports.size()) {
      std::memcpy(name.data(), ports[k].data(),
                  std::min<size_t>(ports[k].size(), kPortNameSize - 1));
    }
  }
}

// Where the staged records went, indexed by their position in the file. formerRows keeps the
// overwritten track records so that UndoPlacement can put them back.
struct Placement {
  std::vector<int16_t> rows;      // per staged track
  std::vector<int16_t> patterns;  // per staged pattern
  std::vector<TrackRecord> formerRows;
};

// Puts the staged records into free rows and free pattern records.
Placement PlaceRecords(Song& song, StagedSong& s) {
  Placement place;
  // Enough free rows and records must exist, since the code below indexes both lists by staged
  // position. ParseSongImage counts them for a merge and empties the song when opening.
  for (int16_t row = 0; row < kTrackCount && place.rows.size() < s.tracks.size(); ++row)
    if (!song.tracks[row].inUse) place.rows.push_back(row);
  for (int16_t i = 0; i < kPatternCount && place.patterns.size() < s.patterns.size(); ++i)
    if (song.patterns[i].memHandle == -1) place.patterns.push_back(i);
  for (int16_t row : place.rows) place.formerRows.push_back(song.tracks[row]);

  for (size_t i = 0; i < s.patterns.size(); ++i) {
    const StagedPattern& staged = s.patterns[i];
    const StagedPattern& root = s.patterns[staged.root];
    PatternRecord& p = song.patterns[place.patterns[i]];
    p = staged.record;
    p.parent = staged.parent ? -1 : place.patterns[staged.root];
    // Only the parent holds the block's handle, so it is freed once; children get 0 and share the
    // address and size.
    p.memHandle = staged.parent ? staged.block : 0;
    p.events = BlockAddress(root.block);
    p.dataSize = int32_t(root.size);
    // A pattern on no track keeps its stored track when that track came
    // with it, else goes to the first loaded row.
    int16_t track = place.rows.empty() ? 0 : place.rows[0];
    for (size_t t = 0; t < s.tracks.size(); ++t)
      if (s.tracks[t].savedIndex == staged.record.track) {
        track = place.rows[t];
        break;
      }
    p.track = track;
  }
  for (size_t t = 0; t < s.tracks.size(); ++t) {
    int16_t row = place.rows[t];
    TrackRecord& track = song.tracks[row];
    track = s.tracks[t].record;
    // The record still carries the saved song's pattern numbers, so the list is rebuilt with the
    // new ones. It fits, because the staged list was drawn from an array of the same length.
    track.patterns.fill(-1);
    for (size_t k = 0; k < s.tracks[t].list.size(); ++k) {
      int16_t index = place.patterns[s.tracks[t].list[k]];
      track.patterns[k] = index;
      // Being listed on a track overrides the track field set from the stored record above.
      song.patterns[index].track = row;
    }
  }
  return place;
}

// Restores the rows and releases every placed pattern. Children have handle 0, so only the
// parents' blocks are freed.
void UndoPlacement(Song& song, const Placement& place) {
  for (size_t t = 0; t < place.rows.size(); ++t) song.tracks[place.rows[t]] = place.formerRows[t];
  for (int16_t index : place.patterns) {
    PatternRecord& p = song.patterns[index];
    if (p.memHandle > 0) FreeBlock(p.memHandle);
    InitPatternRecord(song, index, 0, 0, -1, nullptr);
  }
}

int16_t ClampTimeAdjust(int64_t value) {
  // Row 9 of the pattern settings gives the limits for both patterns and tracks. Clamping comes
  // before narrowing, as 40000 would otherwise wrap to -25536.
  const SettingRow& row = kPatternSettings[9];
  return int16_t(std::clamp<int64_t>(value, row.minimum, row.maximum));
}

// Brings merged records from the file's timebase to the song's.
bool ScaleMerged(Song& song, const StagedSong& s, const Placement& place, int32_t n, int32_t d) {
  for (size_t i = 0; i < s.patterns.size(); ++i) {
    PatternRecord& p = song.patterns[place.patterns[i]];
    // ScaledTimingFits has limited both results, so the casts lose nothing.
    p.start = int32_t(Scale(p.start, n, d));
    p.end = int32_t(Scale(p.end, n, d));
    p.timeAdjust = ClampTimeAdjust(Scale(p.timeAdjust, n, d));
    // Only parents are scaled here; children share their events, which would otherwise be scaled
    // again for each child. A failure leaves the work half done, and the caller must then undo the
    // whole placement.
    if (s.patterns[i].parent && !ScalePatternTiming(song, place.patterns[i], n, d, 0)) return false;
  }
  for (int16_t row : place.rows) {
    TrackRecord& t = song.tracks[row];
    t.timeAdjust = ClampTimeAdjust(Scale(t.timeAdjust, n, d));
  }
  return true;
}

// After a merge, rows from both the song and the file may carry the same mark. Taking the lowest
// gives one row to make current or to record on, or -1 when none is marked.
int16_t LowestRow(const Song& song, bool (*marked)(const TrackRecord&)) {
  for (int16_t row = 0; row < kTrackCount; ++row)
    if (song.tracks[row].inUse && marked(song.tracks[row])) return row;
  return -1;
}

}  // namespace

// Must add up the same sections that BuildSongImage writes, because the writer copies into the
// buffer without further size checks.
uint32_t SongImageSize(const Song& song) {
  uint64_t size = kSongHeaderSize + StoredNotepadLength(song);
  size += uint64_t(kPackedEntrySize) * PackedConductorCount(song);
  size += uint64_t(kTrackStoredSize) * CountUsedTracks(song);
  for (int16_t i = 0; i < kPatternCount; ++i)
    if (IsStoredPattern(song.patterns[size_t(i)]))
      size += kPatternStoredSize + StoredEvents(song, i).size;
  return uint32_t(size);
}

bool BuildSongImage(const Song& song, const PortNameList& portNames, std::vector<uint8_t>& built) {
  if (!AllocImage(built, SongImageSize(song))) return false;
  uint8_t* image = built.data();
  // Ascending index order is the file order. The index tables, the records and the event blocks
  // all follow these two lists, which is how the reader matches them up.
  std::vector<int16_t> tracks, patterns;
  for (int16_t i = 0; i < kTrackCount; ++i)
    if (song.tracks[i].inUse) tracks.push_back(i);
  for (int16_t i = 0; i < kPatternCount; ++i)
    if (IsStoredPattern(song.patterns[i])) patterns.push_back(i);
  const SongSettings& set = song.settings;
  uint32_t notepadLength = StoredNotepadLength(song);
  int conductorCount = PackedConductorCount(song);

  // Small parts are built field by field in `part` and copied to the image.
  std::vector<uint8_t> part;
  part.reserve(kSongHeaderSize);
  uint8_t* out = image;
  // Copies the finished part to the image, moves past it and empties the vector for the next one.
  auto flush = [&] {
    std::memcpy(out, part.data(), part.size());
    out += part.size();
    part.clear();
  };
  PutBytes(part, std::span<const uint8_t>(kTag));
  PutBytes(part, std::span<const uint8_t>(kVersion));
  PutU16BE(part, uint16_t(tracks.size()));
  PutU16BE(part, uint16_t(patterns.size()));
  PutU16BE(part, uint16_t(conductorCount));
  for (int k = 0; k < kPortCount; ++k) {
    std::array<char, kPortNameSize> name{};
    if (portNames.empty()) {
      std::memcpy(name.data(), set.portNames[k].data(), kPortNameSize - 1);
    } else if (size_t(k) < portNames.size()) {
      std::memcpy(name.data(), portNames[k].data(),
                  std::min<size_t>(portNames[k].size(), kPortNameSize - 1));
    }
    PutBytes(part, std::span<const char>(name));
  }
  PutU16BE(part, uint16_t(set.timebase));
  PutU8(part, uint8_t(set.tempo));
  PutU8(part, uint8_t(set.timeSig));
  for (int16_t v : set.smpteOffset) PutU8(part, uint8_t(v));
  // Eleven characters such as "01:00:00:00" and a terminating zero fill the 12 bytes.
  std::array<char, kSmpteTextSize> smpteText{};
  std::memcpy(smpteText.data(), set.smpteText.data(),
              std::min<size_t>(set.smpteText.size(), kSmpteTextSize - 1));
  PutBytes(part, std::span<const char>(smpteText));
  PutU8(part, uint8_t(set.frameRate));
  PutU16BE(part, uint16_t(set.frameRate100));
  PutU16BE(part, uint16_t(set.frameRateControl));
  PutU32BE(part, uint32_t(set.leftLocator));
  PutU32BE(part, uint32_t(set.rightLocator));
  PutU8(part, set.trackZoom);
  PutU16BE(part, uint16_t(notepadLength));
  PutU8(part, set.gmReset);
  PutU8(part, set.gsReset);
  // The fields end at byte 562, one past kOffGsReset; zeros fill the rest of the header.
  PutZeros(part, kSongHeaderSize - part.size());
  flush();

  std::memcpy(out, song.notepad.data(), notepadLength);
  out += notepadLength;
  out += size_t(PackConductorEntries(song, out, conductorCount)) * kPackedEntrySize;
  for (int16_t t : tracks) PutI16LE(part, t);
  for (int16_t p : patterns) PutI16LE(part, p);
  flush();
  for (int16_t t : tracks) {
    WriteTrackRecord(part, song.tracks[t]);
    flush();
  }
  for (int16_t p : patterns) {
    PatternRecord record = song.patterns[p];
    // An open editor can make the live size differ from the record's. The reader uses this number
    // to find the next event block, so it must match the bytes written below.
    if (IsStoredParent(record)) record.dataSize = int32_t(StoredEvents(song, p).size);
    WritePatternRecord(part, record);
    flush();
  }
  for (int16_t p : patterns) {
    EventBytes events = StoredEvents(song, p);
    if (events.size) std::memcpy(out, events.data, events.size);
    out += events.size;
  }
  return true;
}

// Opening replaces the song, while merging adds to it. Whatever the result, a failure leaves the
// song's tracks and patterns as they were: most are found before the first change, and a failed
// scaling is undone. Once NewSong has run no failure can follow, since rescaling applies only to
// merges.
SongParseResult ParseSongImage(Song& song, const uint8_t* image, size_t size, bool opening,
                               const PortNameList& portNames) {
  if (size < 4 || std::memcmp(image, kTag, 4) != 0) return SongParseResult::NotASongFile;
  StagedSong s;
  if (!ReadSong(image, size, s)) return SongParseResult::BadData;

  // With the song at 480 and the file at 192 the ratio is 60/24, so tick 100 becomes 250.
  int32_t n = song.settings.timebase / 8, d = s.timebase / 8;
  bool rescale = !opening && n != d;
  if (!opening) {
    int freeRows = kTrackCount - CountUsedTracks(song);
    if (int(s.tracks.size()) > freeRows) return SongParseResult::NotEnoughTracks;
    if (int(s.patterns.size()) > CountFreePatterns(song)) return SongParseResult::NotEnoughPatterns;
    if (rescale && !ScaledTimingFits(s, n, d)) return SongParseResult::TooMuchData;
  }
  // Allocated while the old song still exists, so a shortage of memory does not cost the user the
  // open song.
  if (!AllocateEvents(s)) return SongParseResult::OutOfMemory;

  BeginBatchChange(song);
  if (opening) {
    // NewSong may reset this switch, so it is carried across; ApplyHeader can then only turn it
    // on.
    bool conductorOn = song.conductor.conductorOn;
    NewSong(song);
    song.conductor.conductorOn = conductorOn;
    // Frees every row that NewSong left in use, so the loaded tracks start at row 0.
    for (TrackRecord& t : song.tracks) t.inUse = t.current = t.record = 0;
    ApplyHeader(song, s);
  }
  Placement place = PlaceRecords(song, s);
  if (rescale && !ScaleMerged(song, s, place, n, d)) {
    UndoPlacement(song, place);
    EndBatchChange(song);
    return SongParseResult::TooMuchData;
  }

  // Taken from the file when merging as well as when opening.
  song.settings.gmReset = s.gmReset;
  song.settings.gsReset = s.gsReset;
  if (!portNames.empty()) {
    auto map = PortTranslation(s, portNames, song.prefs.defaultPort);
    // Only the rows just placed are translated; tracks already in the song keep their ports.
    // Without a port list the stored numbers stand.
    for (int16_t row : place.rows) song.tracks[row].port = map[song.tracks[row].port];
  }
  SetPortNames(song, s, portNames);
  // Run after placement so that the loaded tracks' marks take part in the choice.
  SetCurrentTrack(song, LowestRow(song, [](const TrackRecord& t) { return t.current != 0; }));
  SetRecordTrack(song, LowestRow(song, [](const TrackRecord& t) { return t.record != 0; }));
  ClearPatternSelection(song);
  for (PatternRecord& p : song.patterns) p.selected = 0;
  EndBatchChange(song);
  return SongParseResult::Done;
}

bool LoadSongFile(Song& song, const std::string& path, bool merge, const PortNameList& portNames,
                  LoadOutcome* outcome) {
  LoadOutcome ignored;
  LoadOutcome& result = outcome ? *outcome : ignored;
  std::vector<std::string> name{FileNameOf(path)};
  std::vector<uint8_t> image;
  if (!ReadFileForCommand(path, image, &result)) return false;
  // The file could be read, so from here each failure counts as refused unless a case below sets
  // something else.
  result = LoadOutcome::Refused;
  switch (ParseSongImage(song, image.data(), image.size(), !merge, portNames)) {
    case SongParseResult::Done:
      // A merge is one more unsaved change, whereas a freshly opened song has none.
      song.selection.modifiedCount = merge ? song.selection.modifiedCount + 1 : 0;
      result = LoadOutcome::Done;
      return true;
    case SongParseResult::NotEnoughTracks:
      ShowMessage(msg::kNotEnoughTracksToLoad, {}, MessageIcon::Warning, name);
      break;
    case SongParseResult::NotEnoughPatterns:
      ShowMessage(msg::kNotEnoughPatternsToLoad, {}, MessageIcon::Warning, name);
      break;
    case SongParseResult::OutOfMemory:
      ShowMessage(msg::kUnableToAllocate, {}, MessageIcon::Warning, name);
      result = LoadOutcome::OutOfMemory;
      break;
    case SongParseResult::BadData:
      ShowMessage(msg::kBadDataAborted, {}, MessageIcon::Warning);
      break;
    case SongParseResult::TooMuchData:
      ShowMessage(msg::kTooMuchData, {}, MessageIcon::Warning);
      break;
    case SongParseResult::NotASongFile:
      ShowMessage(msg::kNotASongFile, {}, MessageIcon::Warning, name);
      break;
  }
  return false;
}

bool SaveSongFile(Song& song, const std::string& path, const PortNameList& portNames) {
  std::vector<std::string> name{FileNameOf(path)};
  std::vector<uint8_t> image;
  if (!BuildSongImage(song, portNames, image)) {
    ClearAllocFailed();
    return false;
  }
  if (FileResult saved = SaveFileAtomically(path, image); saved != FileResult::Ok) {
    ReportSaveFailure(saved, path);
    return false;
  }
  // Reset only after the file is written, so a failed save leaves the song marked as modified.
  song.selection.modifiedCount = 0;
  // The save still counts as successful. Only the stored text is cut; the notepad in memory keeps
  // its full length.
  if (song.notepad.size() > kMaxNotepadStored)
    ShowMessage(msg::kNotepadTruncated, {}, MessageIcon::Warning, name);
  return true;
}

}  // namespace tessera

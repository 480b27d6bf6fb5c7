/*
 * Turns a song into a Standard MIDI File image in memory and saves it. The tracks are first
 * planned into chunks, then each chunk's events are gathered into three time-ordered lists:
 * conductor entries, note-offs and everything else. One encoder runs twice over those lists, first
 * to count the bytes and then to write them into an image allocated at its exact size. The lists
 * hold pointers into the song's own data, so the song must not change between gathering and
 * writing.
 */
#include "files/midi_export.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <new>
#include <vector>

#include "files/file_io.h"
#include "model/conductor.h"
#include "model/events.h"
#include "model/message_ids.h"
#include "model/messages.h"
#include "model/pattern_memory.h"
#include "model/patterns.h"
#include "model/song.h"

namespace tessera {
namespace {

// Both resets are complete track events: a delta of 0, the status 0xF0, a length byte and the
// data, whose count includes the closing 0xF7. The GS length of 0x0A covers the ten bytes after
// it.
constexpr uint8_t kGmReset[] = {0x00, 0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
constexpr uint8_t kGsReset[] = {0x00, 0xF0, 0x0A, 0x41, 0x10, 0x42, 0x12,
                                0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7};
constexpr uint8_t kEndOfTrack[] = {0x00, 0xFF, 0x2F, 0x00};
constexpr uint32_t kMaxDelta = 0x0FFFFFFF;  // four 7-bit groups
constexpr uint32_t kHeaderChunkSize = 14;
constexpr uint32_t kChunkFrame = 8 + sizeof kEndOfTrack;

// One event of a chunk before encoding: `head` is written as it is after
// the delta; `tail`, when present, follows as a variable-length count and
// its bytes (system exclusive data, texts).
struct Record {
  int64_t time = 0;
  uint8_t head[8] = {};
  uint8_t headSize = 0;
  // Borrowed, not copied: points into a pattern's events or a track's name. A pointer with size 0
  // still writes a count of 0, which an empty track name needs.
  const uint8_t* tail = nullptr;
  uint32_t tailSize = 0;
};

// A fixed-capacity array in a block from AllocBlock, so that running short
// of memory is reported and can be provoked like every other large block.
class RecordArray {
 public:
  RecordArray() = default;
  RecordArray(RecordArray&& other) noexcept { *this = std::move(other); }
  RecordArray& operator=(RecordArray&& other) noexcept {
    std::swap(handle_, other.handle_);
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
    return *this;
  }
  ~RecordArray() {
    if (handle_) FreeBlock(handle_);
  }
  bool Allocate(size_t capacity) {
    // At least one slot, so that Append has a place to return even for an empty list.
    capacity = std::max<size_t>(capacity, 1);
    if (capacity > UINT32_MAX / sizeof(Record)) return false;
    handle_ = AllocBlock(uint32_t(capacity * sizeof(Record)));
    if (!handle_) return false;
    data_ = new (BlockAddress(handle_)) Record[capacity];
    capacity_ = capacity;
    return true;
  }
  // The array does not grow, so references handed out earlier stay valid. When it is full the last
  // slot is given out again instead of one past the block; BuildChunk counts beforehand so that
  // the capacity suffices.
  Record& Append() { return data_[size_ < capacity_ ? size_++ : capacity_ - 1]; }
  Record* begin() { return data_; }
  Record* end() { return data_ + size_; }
  const Record* begin() const { return data_; }
  const Record* end() const { return data_ + size_; }

 private:
  BlockHandle handle_ = 0;
  Record* data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

struct ChunkPlan {
  std::vector<int16_t> tracks;  // whose patterns are merged into the chunk
  bool resets = false;
  bool conductor = false;
  bool trackName = false;
};

struct ChunkRecords {
  RecordArray conductor, noteOffs, others;
  uint32_t size = 0;  // encoded bytes without the chunk frame
};

struct StoredPattern {
  const uint8_t* events = nullptr;
  uint32_t size = 0;
};

// A pattern's events (its root's), an editor's working copy included.
StoredPattern PatternBytes(const Song& song, int16_t pattern) {
  ParentEvents events = ParentEventsNow(song, RootParent(song, pattern));
  return {events.data, events.size};
}

template <typename Visit>
void ForEachTrackPattern(const Song& song, int16_t track, Visit visit) {
  for (int16_t index : song.tracks[track].patterns) {
    if (index == -1) break;
    if (index < 0 || index >= kPatternCount || song.patterns[index].memHandle == -1) continue;
    visit(index);
  }
}

template <typename Visit>
void ForEachEvent(const StoredPattern& p, Visit visit) {
  for (uint32_t at = 0; at < p.size;) {
    uint32_t size = EventSize(p.events + at, p.size - at);
    // A size of 0 would keep the loop at the same place for ever, so it ends the walk just as the
    // end marker does.
    if (size == 0 || EventStatus(p.events + at) == kEndMarker) return;
    visit(p.events + at, size);
    at += size;
  }
}

// The pattern's channel wins over the track's, and the event's own counts only when both are 0.
// Stored channels start at 1, those in a status byte at 0: a track set to 10 gives 9.
uint8_t OutputChannel(const Song& song, int16_t track, int16_t pattern, uint8_t status) {
  int channel =
      song.patterns[pattern].channel ? song.patterns[pattern].channel : song.tracks[track].channel;
  return channel ? uint8_t(channel - 1) : uint8_t(status & 0x0F);
}

// The channel a track's settings are sent on: its own, else that of its
// first channel event; -1 when it has none.
int SettingsChannel(const Song& song, int16_t track) {
  if (song.tracks[track].channel) return song.tracks[track].channel - 1;
  int found = -1;
  ForEachTrackPattern(song, track, [&](int16_t index) {
    if (found >= 0) return;
    ForEachEvent(PatternBytes(song, index), [&](const uint8_t* e, uint32_t) {
      if (found < 0 && EventStatus(e) < kSysex)
        found = OutputChannel(song, track, index, EventStatus(e));
    });
  });
  return found;
}

void Put(Record& r, std::initializer_list<uint8_t> bytes) {
  r.headSize = 0;
  for (uint8_t b : bytes) r.head[r.headSize++] = b;
}

void AddTrackHead(const Song& song, int16_t track, bool withName, RecordArray& out) {
  const TrackRecord& t = song.tracks[track];
  if (withName) {
    Record& r = out.Append();
    Put(r, {0xFF, 0x03});
    r.tail = reinterpret_cast<const uint8_t*>(t.name.data());
    r.tailSize = uint32_t(strnlen(t.name.data(), kNameSize - 1));
  }
  int channel = SettingsChannel(song, track);
  if (channel < 0) return;
  uint8_t controller = uint8_t(0xB0 | channel);
  auto add = [&](std::initializer_list<uint8_t> bytes) { Put(out.Append(), bytes); };
  // These records keep time 0 and are appended before the pattern events, and the stable sort
  // leaves them ahead of events at time 0. Bank goes before program because a bank select takes
  // effect with the next program change.
  if (t.bank >= 0) add({controller, 0, uint8_t(t.bank)});
  if (t.program >= 0) add({uint8_t(0xC0 | channel), uint8_t(t.program)});
  if (t.volume >= 0) add({controller, 7, uint8_t(t.volume)});
  // Pan is stored around 0, and a value below -64 means not set: -64 is sent as 0, 0 as 64.
  if (t.pan >= -64) add({controller, 10, uint8_t(t.pan + 64)});
  if (t.reverb >= 0) add({controller, 91, uint8_t(t.reverb)});
  if (t.chorus >= 0) add({controller, 93, uint8_t(t.chorus)});
}

// Notes become a note-on and a note-off at time + length (0 counts as 1);
// everything else is copied with its own data.
void AddPatternEvents(const Song& song, int16_t track, int16_t pattern, RecordArray& others,
                      RecordArray& noteOffs) {
  int64_t start = song.patterns[pattern].start;
  ForEachEvent(PatternBytes(song, pattern), [&](const uint8_t* e, uint32_t size) {
    uint8_t status = EventStatus(e);
    int64_t time = start + EventTime(e);
    if (status > kSysex) return;
    if (status == kSysex) {
      Record& r = others.Append();
      r.time = time;
      Put(r, {kSysex});
      r.tail = e + 4;
      r.tailSize = size - 4;
      return;
    }
    uint8_t out = uint8_t((status & 0xF0) | OutputChannel(song, track, pattern, status));
    Record& r = others.Append();
    r.time = time;
    if (IsNote(status)) {
      Put(r, {uint8_t(0x90 | (out & 0x0F)), e[4], e[5]});
      Record& off = noteOffs.Append();
      // At least one tick keeps the note-off behind its own note-on, since note-offs go first at
      // equal times: a note at 480 with length 0 ends at 481.
      off.time = time + std::max<uint16_t>(NoteLength(e), 1);
      Put(off, {uint8_t(0x80 | (out & 0x0F)), e[4], 0});
    } else if (DataLength(status) == 1) {
      Put(r, {out, e[4]});
    } else {
      Put(r, {out, e[4], e[5]});
    }
  });
}

// The conductor sequence as meta events, in the song file's packed order.
void AddConductor(const Song& song, RecordArray& out) {
  int count = PackedConductorCount(song);
  std::vector<uint8_t> packed(size_t(count) * kPackedEntrySize);
  count = PackConductorEntries(song, packed.data(), count);
  for (int i = 0; i < count; ++i) {
    const uint8_t* e = packed.data() + size_t(i) * kPackedEntrySize;
    uint16_t word = uint16_t((e[4] << 8) | e[5]);
    Record& r = out.Append();
    r.time = (int64_t(e[0]) << 24) | (e[1] << 16) | (e[2] << 8) | e[3];
    if (word & kPackedTimeSigBit) {
      TimeSignature sig = TimeSigTable(word & 0x7FFF);
      // The file stores the denominator as a power of two: for 8 the loop stops at 2, as 2 << 2 is
      // 8, and 3 is written.
      uint8_t power = 0;
      while ((2 << power) < sig.denominator) ++power;
      Put(r, {0xFF, 0x58, 0x04, uint8_t(sig.numerator), uint8_t(power + 1), 0x18, 0x08});
    } else if (word & kPackedKeySigBit) {
      // Keys 0 to 7 are written as they are, higher ones as negative numbers in two's complement:
      // 8 gives -1 (0xFF), 10 gives -3 (0xFD).
      int key = std::clamp(word & 0x3FFF, 0, kKeyCount - 1);
      Put(r, {0xFF, 0x59, 0x02, uint8_t(key <= 7 ? key : 7 - key), 0x00});
    } else {
      // Beats per minute become microseconds per beat: 120 gives 500000, written as 07 A1 20. The
      // lower limit of 8 gives 7500000, which still fits three bytes, and rules out a division by
      // zero.
      uint32_t micros = 60000000u / uint32_t(std::clamp<int>(word, 8, 250));
      Put(r, {0xFF, 0x51, 0x03, uint8_t(micros >> 16), uint8_t(micros >> 8), uint8_t(micros)});
    }
  }
}

bool BuildChunk(const Song& song, const ChunkPlan& plan, ChunkRecords& out) {
  constexpr size_t kHeadEvents = 7;  // name and six settings
  // This pass only counts, to size the lists. It must visit the same patterns and events as the
  // filling pass below. Events that get no record are counted too, so the list of others may be
  // larger than needed.
  size_t events = kHeadEvents * plan.tracks.size(), notes = 0, conductor = 0;
  for (int16_t track : plan.tracks)
    ForEachTrackPattern(song, track, [&](int16_t index) {
      ForEachEvent(PatternBytes(song, index), [&](const uint8_t* e, uint32_t) {
        ++events;
        notes += IsNote(EventStatus(e));
      });
    });
  if (plan.conductor) conductor = size_t(PackedConductorCount(song));
  if (!out.others.Allocate(events) || !out.noteOffs.Allocate(notes) ||
      !out.conductor.Allocate(conductor))
    return false;

  for (int16_t track : plan.tracks) AddTrackHead(song, track, plan.trackName, out.others);
  for (int16_t track : plan.tracks)
    ForEachTrackPattern(song, track, [&](int16_t index) {
      AddPatternEvents(song, track, index, out.others, out.noteOffs);
    });
  if (plan.conductor) AddConductor(song, out.conductor);
  auto byTime = [](const Record& a, const Record& b) { return a.time < b.time; };
  // Patterns are appended one after another but may overlap in time, hence the sorts. Stability
  // keeps settings and events of the same tick in the order they were added. The conductor list is
  // not sorted and relies on its packed order.
  std::stable_sort(out.others.begin(), out.others.end(), byTime);
  std::stable_sort(out.noteOffs.begin(), out.noteOffs.end(), byTime);
  return true;
}

// Writes (or, with out == nullptr, only counts) a chunk's events: the reset
// events, then the three lists merged by time; at equal times conductor
// entries first, then note-offs, then the others.
uint32_t EncodeChunk(const Song& song, const ChunkPlan& plan, const ChunkRecords& c, uint8_t* out) {
  uint32_t size = 0;
  auto emit = [&](uint8_t b) {
    if (out) out[size] = b;
    ++size;
  };
  auto vlq = [&](uint32_t v) {
    // Groups are split off lowest first and written back to front, with the top bit set on all but
    // the last: 200 splits into 0x48 and 0x01 and is written as 0x81 0x48.
    uint8_t groups[4];
    int n = 0;
    do {
      groups[n++] = uint8_t(v & 0x7F);
      v >>= 7;
    } while (v && n < 4);
    while (n > 1) emit(uint8_t(groups[--n] | 0x80));
    emit(groups[0]);
  };
  if (plan.resets) {
    uint8_t reset[sizeof kGsReset];
    if (song.settings.gmReset)
      for (int i = 0, n = ResetEvent(reset, false); i < n; ++i) emit(reset[i]);
    if (song.settings.gsReset)
      for (int i = 0, n = ResetEvent(reset, true); i < n; ++i) emit(reset[i]);
  }
  // The index order breaks ties, as the strict comparison below lets the earlier list win. A
  // note-off at 480 thus precedes a new note-on of the same key at 480 and does not cut it short.
  const Record* heads[3] = {c.conductor.begin(), c.noteOffs.begin(), c.others.begin()};
  const Record* ends[3] = {c.conductor.end(), c.noteOffs.end(), c.others.end()};
  int64_t previous = 0;
  for (;;) {
    int best = -1;
    for (int k = 0; k < 3; ++k)
      if (heads[k] != ends[k] && (best < 0 || heads[k]->time < heads[best]->time)) best = k;
    if (best < 0) break;
    const Record& r = *heads[best]++;
    int64_t delta = std::clamp<int64_t>(r.time - previous, 0, kMaxDelta);
    previous = r.time;
    vlq(uint32_t(delta));
    for (int i = 0; i < r.headSize; ++i) emit(r.head[i]);
    if (r.tail) {
      vlq(r.tailSize);
      for (uint32_t i = 0; i < r.tailSize; ++i) emit(r.tail[i]);
    }
  }
  return size;
}

void PutU32BE(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (24 - 8 * i));
}

std::vector<ChunkPlan> PlanChunks(const Song& song, int format) {
  std::vector<int16_t> tracks;
  for (int16_t t = 0; t < kTrackCount; ++t) {
    if (!song.tracks[t].inUse) continue;
    bool any = false;
    ForEachTrackPattern(song, t, [&](int16_t) { any = true; });
    if (any) tracks.push_back(t);
  }
  std::vector<ChunkPlan> plans;
  // Format 0 gives one chunk in any case, even when no track has a usable pattern, and leaves the
  // track names out.
  if (format == 0) {
    plans.push_back({tracks, true, true, false});
    return plans;
  }
  // With a chunk for every one of 100 tracks the conductor rides in the
  // first, so the file still fits an empty song's 100 rows.
  bool separate = tracks.empty() || int(tracks.size()) < kMaxMidiChunks;
  if (separate) plans.push_back({{}, true, true, false});
  for (size_t i = 0; i < tracks.size(); ++i)
    plans.push_back({{tracks[i]}, !separate && i == 0, !separate && i == 0, true});
  return plans;
}

}  // namespace

// The buffer must have room for the longer reset, 13 bytes. The result is the number of bytes
// written, the leading delta included.
int32_t ResetEvent(uint8_t* out, bool gs) {
  const uint8_t* bytes = gs ? kGsReset : kGmReset;
  int32_t size = gs ? int32_t(sizeof kGsReset) : int32_t(sizeof kGmReset);
  std::memcpy(out, bytes, size_t(size));
  return size;
}

bool BuildMidiImage(const Song& song, int format, std::vector<uint8_t>& image) {
  image.clear();
  format = format == 0 ? 0 : 1;
  std::vector<ChunkPlan> plans = PlanChunks(song, format);
  std::vector<ChunkRecords> chunks(plans.size());
  uint64_t total = kHeaderChunkSize;
  for (size_t i = 0; i < plans.size(); ++i) {
    if (!BuildChunk(song, plans[i], chunks[i])) {
      ClearAllocFailed();
      return false;
    }
    // The counting run: its result sizes the image and later places the end-of-track event, so the
    // writing run must produce exactly as many bytes.
    chunks[i].size = EncodeChunk(song, plans[i], chunks[i], nullptr);
    total += kChunkFrame + chunks[i].size;
  }
  if (!AllocImage(image, total)) {
    ClearAllocFailed();
    return false;
  }
  uint8_t* out = image.data();
  std::memcpy(out, "MThd", 4);
  PutU32BE(out + 4, 6);
  const uint8_t header[6] = {0,
                             uint8_t(format),
                             uint8_t(plans.size() >> 8),
                             uint8_t(plans.size()),
                             uint8_t(song.settings.timebase >> 8),
                             uint8_t(song.settings.timebase)};
  std::memcpy(out + 8, header, sizeof header);
  out += kHeaderChunkSize;
  for (size_t i = 0; i < plans.size(); ++i) {
    std::memcpy(out, "MTrk", 4);
    // The length leaves out the tag and itself but includes the end of track: 100 encoded bytes
    // give 104, and out moves on by 112.
    PutU32BE(out + 4, chunks[i].size + uint32_t(sizeof kEndOfTrack));
    EncodeChunk(song, plans[i], chunks[i], out + 8);
    std::memcpy(out + 8 + chunks[i].size, kEndOfTrack, sizeof kEndOfTrack);
    out += kChunkFrame + chunks[i].size;
  }
  return true;
}

bool SaveMidiFile(Song& song, const std::string& path, int format) {
  std::vector<uint8_t> image;
  if (!BuildMidiImage(song, format, image)) return false;
  if (FileResult saved = SaveFileAtomically(path, image); saved != FileResult::Ok) {
    ReportSaveFailure(saved, path);
    return false;
  }
  // Only a completed save marks the song as unchanged; a failed build or write returns earlier and
  // leaves the count as it was.
  song.selection.modifiedCount = 0;
  return true;
}

}  // namespace tessera

/*
 * Converts one pattern between the song model and a file image. Saving takes the pattern's current
 * events, builds the image in memory and hands it to an atomic write. Loading first runs checks
 * that leave the song untouched, then fills a scratch record that borrows the image's events and
 * lets CopyPattern make the real pattern from it. The image must therefore stay alive until that
 * copy exists and the scratch record has been cleared.
 */
#include "files/pattern_file.h"

#include <algorithm>

#include "files/file_io.h"
#include "files/record_layout.h"
#include "files/song_records.h"
#include "model/events.h"
#include "model/message_ids.h"
#include "model/messages.h"
#include "model/pattern_memory.h"
#include "model/patterns.h"
#include "model/settings_table.h"
#include "model/string_table.h"
#include "model/tracks.h"

namespace tessera {
namespace {

// Offsets come from the first constant, the record reader and writer from the second; if they
// differed, events would be looked for in the wrong place.
static_assert(kPatternFileRecordSize == kPatternRecordSize);

constexpr std::string_view kTag = "patt";
constexpr int kScratchRecordsNeeded = 2;  // the scratch record and the copy

bool HasTag(std::span<const uint8_t> image) {
  return image.size() >= kTag.size() && std::equal(kTag.begin(), kTag.end(), image.begin());
}

// In MIDI a set top bit marks a status byte, so one among the data means the stream is out of
// step.
bool DataBytesValid(const uint8_t* data, uint32_t count) {
  return std::all_of(data, data + count, [](uint8_t b) { return b < 0x80; });
}

}  // namespace

bool ValidPatternEvents(const uint8_t* events, uint32_t size, bool* inOrder) {
  bool ordered = true;
  uint32_t previous = 0;
  uint32_t offset = 0;
  // The subtraction is unsigned, so offset must not pass size. A size below 4 skips the loop and
  // fails.
  while (size - offset >= kEndMarkerSize) {
    const uint8_t* e = events + offset;
    uint8_t status = EventStatus(e);
    if (status == kEndMarker) {
      // Written only when an end marker is reached; an earlier failure leaves the caller's value
      // alone. The marker's own time is not compared.
      if (inOrder) *inOrder = ordered;
      return offset + kEndMarkerSize == size;
    }
    uint32_t eventSize = 0;
    if (status >= 0x90 && status <= 0xEF) {
      eventSize = EventSize(e, size - offset);
      if (eventSize == 0) return false;
      // A note's last two bytes are its length, not MIDI data.
      uint32_t dataCount = IsNote(status) ? 2 : eventSize - 4;
      if (!DataBytesValid(e + 4, dataCount)) return false;
    } else if (status == kSysex) {
      // Counting starts after the four bytes of time and status. With the 0xF7 at e[6], the event
      // is 7 bytes long.
      uint32_t i = 4;
      while (offset + i < size && e[i] != kSysexEnd) {
        if (e[i] >= 0x80) return false;
        ++i;
      }
      if (offset + i >= size) return false;
      eventSize = i + 1;
    } else {
      return false;
    }
    uint32_t time = EventTime(e);
    // Falling times are noted, not refused, because the loader can sort them; equal times count as
    // ordered.
    if (time < previous) ordered = false;
    previous = time;
    offset += eventSize;
  }
  return false;
}

std::vector<uint8_t> BuildPatternImage(const Song& song, int16_t pattern) {
  if (pattern < 0 || pattern >= kPatternCount || song.patterns[pattern].memHandle == -1) return {};
  // An open pattern's events live in the edit buffer, whose size is not yet
  // the record's.
  const uint8_t* events = PatternEvents(song, pattern);
  uint32_t size = PatternEventsSize(song, pattern);
  if (!events || size < kEndMarkerSize) return {};
  // Works on a copy, since the song is const and the stored size must match the events written
  // below.
  PatternRecord record = song.patterns[pattern];
  record.dataSize = int32_t(size);
  std::vector<uint8_t> image;
  image.reserve(kPatternFileEventsOffset + size);
  PutBytes(image, std::span<const char>(kTag.data(), kTag.size()));
  PutU8(image, 0x02);
  PutU8(image, 0x00);
  // Tag and two bytes make 6, so 26 zeros fill the 32-byte header.
  PutZeros(image, kPatternFileHeaderSize - image.size());
  WritePatternRecord(image, record);
  PutBytes(image, std::span<const uint8_t>(events, size));
  return image;
}

int16_t ParsePatternImage(Song& song, std::span<const uint8_t> image, std::string_view name) {
  if (CountFreePatterns(song) < kScratchRecordsNeeded) {
    ShowMessage(msg::kNoMorePatterns, {}, MessageIcon::Warning);
    return -1;
  }
  auto refuse = [&] {
    ShowMessage(msg::kNotAPatternFile, {}, MessageIcon::Warning, {std::string(name)});
    return int16_t(-1);
  };
  // Also keeps the subtraction below from wrapping. The smallest image that can pass every check
  // is 32 + 77 + 4 = 113 bytes.
  if (image.size() < kPatternFileEventsOffset || !HasTag(image)) return refuse();
  PatternRecord stored;
  ByteReader reader(image);
  if (!reader.Seek(kPatternFileHeaderSize) || !ReadPatternRecord(reader, stored)) return refuse();
  uint64_t available = image.size() - kPatternFileEventsOffset;
  // The signed test comes first, so a negative size is refused before the cast. Bytes after the
  // events are ignored.
  if (stored.dataSize < int32_t(kEndMarkerSize) || uint64_t(stored.dataSize) > available)
    return refuse();
  // Song positions are 24-bit ticks, like the event times: a longer pattern
  // has no place in a song.
  int64_t length = int64_t(stored.end) - stored.start;
  if (length < 0 || length > int64_t(kMaxEventTime)) return refuse();
  const uint8_t* events = image.data() + kPatternFileEventsOffset;
  bool inOrder = true;
  if (!ValidPatternEvents(events, uint32_t(stored.dataSize), &inOrder)) return refuse();

  int16_t track = song.selection.currentTrack;
  if (track < 0 || track >= kTrackCount) track = 0;
  if (FirstFreeTrackSlot(song, track) < 0) {
    ShowMessage(msg::kNoPatternEntries, {}, MessageIcon::Warning);
    return -1;
  }

  // Needs no check for -1, as two free records were counted above.
  int16_t scratch = FindFreePattern(song);
  PatternRecord& s = song.patterns[scratch];
  InitPatternRecord(song, scratch, 0, 1, 0, nullptr);
  // Only the name, the settings, the event size and the length come from the file; the rest of the
  // stored record is not carried over.
  s.name = stored.name;
  s.name.back() = 0;
  for (int row = 0; row < kPatternSettingCount; ++row)
    PatternSetting(s, row) = std::clamp(PatternSetting(stored, row), kPatternSettings[row].minimum,
                                        kPatternSettings[row].maximum);
  // Whatever the file says, the scratch record is in use and owns no block:
  // handle 0 keeps it from looking free to the copy, and nothing frees it.
  s.inUse = 1;
  s.memHandle = 0;
  s.parent = -1;
  // The copy only reads the source's events.
  s.events = const_cast<uint8_t*>(events);
  s.dataSize = stored.dataSize;
  s.start = 0;
  // A pattern stored from 1920 to 2688 becomes 0 to 768.
  s.end = int32_t(length);
  s.track = track;

  BeginBatchChange(song);
  int16_t copy = CopyPattern(song, scratch, true);
  // The scratch record is cleared whether or not the copy succeeded, and inside the batch, because
  // its events still point into the caller's image.
  InitPatternRecord(song, scratch, 0, 0, -1, nullptr);
  s.start = 0;
  s.end = 0;
  s.track = 0;
  if (copy >= 0) {
    ListRemove(song.selection.newCopies, copy);
    ClearPatternSelection(song);
    SelectPattern(song, copy);
    ++song.selection.modifiedCount;
  }
  EndBatchChange(song);
  if (copy < 0) {
    ClearAllocFailed();
    return -1;
  }
  // Out-of-order events would make the player skip; the sort leaves them
  // as they were only when memory is short.
  if (!inOrder) SortPatternEvents(song, copy);
  return copy;
}

int16_t LoadPatternFile(const std::string& path, Song& song) {
  std::string name = FileNameOf(path);
  std::vector<uint8_t> image;
  if (!ReadFileForCommand(path, image)) return -1;
  return ParsePatternImage(song, image, name);
}

bool SavePatternFile(const std::string& path, const Song& song, int16_t pattern) {
  // Even the shortest real image has 113 bytes, so an empty one can only mean there was no pattern
  // to save.
  std::vector<uint8_t> image = BuildPatternImage(song, pattern);
  if (image.empty()) {
    ShowMessage(msg::kSelectPattern, StringText(msg::kSavePatternCaption), MessageIcon::Warning);
    return false;
  }
  if (FileResult saved = SaveFileAtomically(path, image); saved != FileResult::Ok) {
    ReportSaveFailure(saved, path);
    return false;
  }
  return true;
}

}  // namespace tessera

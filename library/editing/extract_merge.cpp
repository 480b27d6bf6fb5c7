/*
 * Rewrites patterns as raw event bytes: three time bytes, a status byte and its data, packed one
 * after another up to an end marker. Extraction captures the root's events once, then filters that
 * copy channel by channel into new patterns on new tracks. Merging first measures the sources,
 * then interleaves their events into a buffer with channels, transposition and velocity applied,
 * and only then creates the target track and pattern. Both take the song undo after their opening
 * checks and before the first change, and record created patterns afterwards so that they belong
 * to the same step.
 */
#include "editing/extract_merge.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "editing/range_delete.h"
#include "model/events.h"
#include "model/memory.h"
#include "model/message_ids.h"
#include "model/messages.h"
#include "model/pattern_memory.h"
#include "model/patterns.h"
#include "model/song.h"
#include "model/tracks.h"

namespace tessera::editing {
namespace {

using Bytes = std::vector<uint8_t>;

// Statuses from 0xF0 up carry no channel in their low four bits, so this has to be tested before
// masking with 0x0F or writing a channel.
bool IsChannelEvent(uint8_t status) { return status < 0xF0; }

// NewPattern places patterns on the record track; these go to `track`.
uint8_t* NewPatternOn(Song& song, int16_t track, uint32_t size, int32_t start, int32_t end,
                      bool select, int16_t* created) {
  // The record track is only borrowed: it is put back before the result is looked at, so a failed
  // creation restores it too.
  int16_t recordTrack = song.selection.recordTrack;
  song.selection.recordTrack = track;
  uint8_t* events = NewPattern(song, size, start, end, select, created);
  song.selection.recordTrack = recordTrack;
  return events;
}

// A channel of 0 assigns none, so the events keep the channels in their own status bytes; the
// merged track is opened that way.
void OpenTrack(Song& song, int16_t row, int16_t channel, const char* name) {
  InitTrackRecord(song, row, channel, 1);
  SetName(song.tracks[size_t(row)].name, name);
}

// The first of `bytes` is the status. The write position is kept as an index because the resize
// may move the buffer.
void Append(Bytes& out, uint32_t time, std::initializer_list<uint8_t> bytes) {
  size_t at = out.size();
  out.resize(at + 3);
  SetEventTime(out.data() + at, time);
  out.insert(out.end(), bytes);
}

// The settings of a track or pattern as events on a channel (1..16).
struct Settings {
  // -1 means unset, except for pan: it is stored relative to the centre, where -1 is a real
  // position, so its unset value is -65.
  int16_t bank, program, volume, pan, reverb, chorus;
};
// Tracks and patterns use the same field names, so one template reads both records.
template <class Record>
Settings SettingsOf(const Record& r) {
  return {r.bank, r.program, r.volume, r.pan, r.reverb, r.chorus};
}

// Has to count under the same conditions as WriteSettings writes: a program change takes 3 + 2
// bytes, a controller 3 + 3. Program, volume and pan set give 5 + 12 = 17.
uint32_t SettingsBytes(const Settings& s) {
  return (s.program >= 0 ? 5 : 0) +
         6 * ((s.bank >= 0) + (s.volume >= 0) + (s.pan != -65) + (s.reverb >= 0) + (s.chorus >= 0));
}

// Bank goes out before program because a MIDI bank select takes effect with the program change
// that follows it. Pan is shifted back to the controller's range: -64 becomes 0, the centre 0
// becomes 64 and 63 becomes 127.
void WriteSettings(Bytes& out, uint32_t time, int channel, const Settings& s) {
  uint8_t cc = uint8_t(0xB0 | (channel - 1)), pc = uint8_t(0xC0 | (channel - 1));
  if (s.bank >= 0) Append(out, time, {cc, 0, uint8_t(s.bank & 0x7F)});
  if (s.program >= 0) Append(out, time, {pc, uint8_t(s.program & 0x7F)});
  if (s.volume >= 0) Append(out, time, {cc, 7, uint8_t(s.volume & 0x7F)});
  if (s.pan != -65) Append(out, time, {cc, 10, uint8_t(std::clamp(s.pan + 64, 0, 127))});
  if (s.reverb >= 0) Append(out, time, {cc, 91, uint8_t(s.reverb & 0x7F)});
  if (s.chorus >= 0) Append(out, time, {cc, 93, uint8_t(s.chorus & 0x7F)});
}

// The whole events before the end marker.
uint32_t EventsBytes(const Song& song, int16_t pattern) {
  // Counts whole events only. A size of 0 has to end the walk, or the offset would stop advancing;
  // a pattern without event memory counts as 0 bytes.
  const uint8_t* events = PatternEvents(song, pattern);
  uint32_t size = PatternEventsSize(song, pattern), offset = 0;
  while (events && offset < size) {
    uint32_t n = EventSize(events + offset, size - offset);
    if (n == 0 || EventStatus(events + offset) == kEndMarker) break;
    offset += n;
  }
  return offset;
}

// Makes one channel's pattern from the source's events (captured once by
// the caller, so the patterns made meanwhile never become the source).
bool ExtractChannel(Song& song, const PatternRecord& source, const Bytes& events, int channel,
                    int16_t row, int16_t* created) {
  Bytes copied;
  uint32_t last = 0, length = 0;
  uint32_t offset = 0;
  while (offset < events.size()) {
    const uint8_t* e = events.data() + offset;
    uint32_t n = EventSize(e, uint32_t(events.size() - offset));
    if (n == 0 || EventStatus(e) == kEndMarker) break;
    uint8_t status = EventStatus(e);
    // System messages belong to no channel, so they go with channel 0 and are copied once instead
    // of into each new pattern.
    bool take = IsChannelEvent(status) ? (status & 0x0F) == channel : channel == 0;
    if (take) {
      copied.insert(copied.end(), e, e + n);
      last = EventTime(e);
      length = IsNote(status) ? NoteLength(e) : 0;
    }
    offset += n;
  }
  // Leaving before the track is opened keeps a channel without events from using up a row.
  if (copied.empty()) return false;
  // Channels are 0..15 in status bytes but 1..16 in track records, where 0 means none.
  OpenTrack(song, row, int16_t(channel + 1), "Extracted");
  // At least one tick long, or the pattern would have no extent to show or play.
  int32_t end = source.start + int32_t(std::max<uint32_t>(last + length, 1));
  uint8_t* block = NewPatternOn(song, row, uint32_t(copied.size()) + kEndMarkerSize, source.start,
                                end, true, created);
  // The row was opened before the pattern existed, so a failed creation has to reset it.
  if (!block) {
    InitTrackRecord(song, row, 0, 0);
    return false;
  }
  std::memcpy(block, copied.data(), copied.size());
  WriteEndMarker(block + copied.size(), 0);
  return true;
}

}  // namespace

int ExtractPattern(Song& song, std::vector<int16_t>* made) {
  int16_t current = song.selection.currentPattern;
  if (current < 0 || song.patterns[size_t(current)].memHandle == -1) {
    ShowMessage(msg::kSelectOnePattern, "Extract Pattern", MessageIcon::Warning);
    return 0;
  }
  // The events are read from the root pattern, while position and settings come from the current
  // pattern's own record, copied by value before new patterns are made.
  int16_t root = RootParent(song, current);
  PatternRecord source = song.patterns[size_t(current)];
  const uint8_t* events = PatternEvents(song, root);
  Bytes captured(events, events + EventsBytes(song, root));
  // Only patterns made from the format 0 pattern, or from one whose root it is, hand their leading
  // settings to their tracks.
  bool imported = current == song.format0Pattern || root == song.format0Pattern;
  int16_t reopen = song.selection.openPattern;

  song.undo.TakeSongUndo(song, UndoScope::None);
  int count = 0;
  if (made) made->clear();
  for (int channel = 0; channel < 16; ++channel) {
    // Worked out anew on each pass because the previous one may have opened a track: with row 4
    // the highest in use, the first channel found gets row 5 and the next row 6. The 1 is left out
    // when no track is in use.
    int16_t row = int16_t(HighestUsedTrack(song) + (CountUsedTracks(song) ? 1 : 0));
    if (row >= kTrackCount) {
      // Only a channel that has events needs a row.
      bool needed = false;
      for (uint32_t o = 0; o < captured.size();) {
        uint32_t n = EventSize(captured.data() + o, uint32_t(captured.size() - o));
        if (n == 0) break;
        // The status byte follows the three time bytes. The test is the same as in ExtractChannel,
        // so the message appears only for a channel that would really have needed a row.
        uint8_t s = captured[o + 3];
        needed = needed || (IsChannelEvent(s) ? (s & 0x0F) == channel : channel == 0);
        o += n;
      }
      if (!needed) continue;
      ShowMessage(msg::kNoMoreTracks, "Extract Pattern", MessageIcon::Warning);
      // Patterns made for lower channels stay and are counted.
      break;
    }
    int16_t created = -1;
    if (!ExtractChannel(song, source, captured, channel, row, &created)) continue;
    song.undo.RecordCreatedPattern(created);
    ++count;
    if (made) made->push_back(created);
    if (imported) TakeLeadingSettings(song, created);
  }
  // Creating the patterns with `select` set disturbs the selection, so the pattern that was open
  // at the start is selected again.
  if (reopen >= 0) {
    ClearPatternSelection(song);
    SelectPattern(song, reopen);
  }
  return count;
}

// Makes one pass over the root's events: the first occurrence of each setting goes into `found`,
// the rest into `kept`, which replaces the shared events if anything was taken out.
void TakeLeadingSettings(Song& song, int16_t pattern) {
  if (song.selection.openPattern >= 0 || pattern < 0 ||
      song.patterns[size_t(pattern)].memHandle == -1)
    return;
  int16_t root = RootParent(song, pattern);
  const uint8_t* events = PatternEvents(song, root);
  uint32_t size = EventsBytes(song, root);
  Settings found{-1, -1, -1, -65, -1, -1};
  bool seen[6] = {};
  uint32_t channels = 0;
  Bytes kept;
  for (uint32_t o = 0; o < size;) {
    const uint8_t* e = events + o;
    uint32_t n = EventSize(e, size - o);
    if (n == 0) break;
    uint8_t status = EventStatus(e);
    bool take = false;
    if (IsChannelEvent(status)) {
      // One bit per channel that occurs, counting the events taken out as well.
      channels |= 1u << (status & 0x0F);
      if ((status & 0xF0) == 0xC0 && !seen[1]) {
        seen[1] = take = true;
        found.program = e[4];
      } else if ((status & 0xF0) == 0xB0) {
        struct Slot {
          uint8_t controller;
          int index;
          int16_t Settings::*field;
        };
        // The second value is the slot in `seen`; slot 1 is left for the program change handled
        // above.
        const Slot slots[] = {{0, 0, &Settings::bank},
                              {7, 2, &Settings::volume},
                              {10, 3, &Settings::pan},
                              {91, 4, &Settings::reverb},
                              {93, 5, &Settings::chorus}};
        for (const Slot& s : slots)
          if (e[4] == s.controller && !seen[s.index]) {
            seen[s.index] = take = true;
            // The controller's pan is centred on 64 and the record's on 0, so 100 is stored as 36.
            found.*s.field = int16_t(s.controller == 10 ? e[5] - 64 : e[5]);
          }
      }
    }
    // Later changes of the same setting stay in the pattern, where they still act at their own
    // times.
    if (!take) kept.insert(kept.end(), e, e + n);
    o += n;
  }
  TrackRecord& track = song.tracks[size_t(song.patterns[size_t(pattern)].track)];
  int count = __builtin_popcount(channels);
  // With a single bit set, its index plus one is the channel: bit 9 gives channel 10. Settings
  // that were not found overwrite the track's with their unset values.
  if (count == 1) {
    track.channel = int16_t(__builtin_ctz(channels) + 1);
    track.program = found.program;
    track.bank = found.bank;
    track.volume = found.volume;
    track.pan = found.pan;
    track.reverb = found.reverb;
    track.chorus = found.chorus;
  } else {
    track.channel = 0;
  }
  // Equal sizes mean that nothing was taken out, so the block can stay.
  if (kept.size() == size) return;
  BlockHandle handle = AllocBlock(uint32_t(kept.size()) + kEndMarkerSize);
  // Without memory the old events remain in place; the track's settings are already stored by now.
  if (!handle) {
    ClearAllocFailed();
    return;
  }
  std::memcpy(BlockAddress(handle), kept.data(), kept.size());
  WriteEndMarker(BlockAddress(handle) + kept.size(), 0);
  ReplaceSharedEvents(song, root, handle, uint32_t(kept.size()) + kEndMarkerSize);
}

int16_t MergePatterns(Song& song) {
  SelectionState& sel = song.selection;
  if (sel.selectedPatterns[0] == -1) {
    ShowMessage(msg::kSelectPatterns, "Merge Patterns", MessageIcon::Warning);
    return -1;
  }
  // Takes the first free row, which may lie between used ones, unlike extraction, which goes below
  // the highest.
  int16_t target = -1;
  for (int16_t row = 0; row < kTrackCount && target < 0; ++row)
    if (!song.tracks[size_t(row)].inUse) target = row;
  if (target < 0) {
    ShowMessage(msg::kNoMoreTracks, "Merge Patterns", MessageIcon::Warning);
    return -1;
  }

  // Each involved track with its selected patterns in its own list order.
  struct Source {
    int16_t row;
    std::vector<int16_t> patterns;
    std::vector<uint32_t> bytes;  // each pattern's events before the end marker
  };
  // Filled in row order, so a lower index is a lower row; the tie rule of the merge rests on this.
  std::vector<Source> sources;
  for (int16_t row = 0; row < kTrackCount; ++row) {
    Source s{row, {}, {}};
    for (int16_t p : song.tracks[size_t(row)].patterns) {
      if (p == -1) break;
      if (!ListContains(sel.selectedPatterns, p)) continue;
      s.patterns.push_back(p);
      s.bytes.push_back(EventsBytes(song, p));
    }
    if (!s.patterns.empty()) sources.push_back(std::move(s));
  }
  // Adds the pattern's and the track's time adjustment, in 64 bits so that the sum cannot
  // overflow: 1920 with -10 and +5 gives 1915.
  auto effective = [&](int16_t p, int32_t value) {
    const PatternRecord& r = song.patterns[size_t(p)];
    return int64_t(value) + r.timeAdjust + song.tracks[size_t(r.track)].timeAdjust;
  };
  int64_t start = INT64_MAX, end = INT64_MIN;
  // An upper bound for the reserve below, since settings are counted even where no channel lets
  // them be written.
  uint32_t size = kEndMarkerSize;
  for (const Source& s : sources) {
    const TrackRecord& t = song.tracks[size_t(s.row)];
    size += SettingsBytes(SettingsOf(t));
    for (size_t k = 0; k < s.patterns.size(); ++k) {
      int16_t p = s.patterns[k];
      start = std::min(start, effective(p, song.patterns[size_t(p)].start));
      end = std::max(end, effective(p, song.patterns[size_t(p)].end));
      size += s.bytes[k] + SettingsBytes(SettingsOf(song.patterns[size_t(p)]));
    }
  }
  // Negative adjustments can move the start before the song, so it is held at 0, and the result is
  // at least one tick long.
  start = std::max<int64_t>(start, 0);
  end = std::max(end, start + 1);
  // Merged events store their time relative to `start`, so the whole span has to fit an event's
  // time field. This is checked before anything changes.
  if (end - start > int64_t(kMaxEventTime)) {
    ShowMessage(msg::kEventTimeTooLate, "Merge Patterns", MessageIcon::Error);
    return -1;
  }

  // Every event at its merged time, in merge order: smallest time first,
  // the lowest row on a tie.
  Bytes out;
  out.reserve(size);
  for (const Source& s : sources) {
    const TrackRecord& t = song.tracks[size_t(s.row)];
    // Track settings come first at time 0, so that a pattern's own settings, written at its start,
    // override them.
    if (t.channel != 0) WriteSettings(out, 0, t.channel, SettingsOf(t));
  }
  // Position within one source: the pattern, the byte offset of its next event, and whether that
  // pattern's settings have been written.
  struct Cursor {
    size_t k = 0;
    uint32_t offset = 0;
    bool entered = false;
  };
  std::vector<Cursor> cursors(sources.size());
  // An event at 100 in a pattern that effectively starts at 1920 lands at 1060 when the merge
  // starts at 960. Times before a start held at 0 become 0.
  auto mergedTime = [&](int16_t p, const uint8_t* e) {
    return uint32_t(
        std::max<int64_t>(0, EventTime(e) + effective(p, song.patterns[size_t(p)].start) - start));
  };
  while (true) {
    int best = -1;
    uint32_t bestTime = 0;
    for (size_t i = 0; i < sources.size(); ++i) {
      Cursor& c = cursors[i];
      // Steps over used-up patterns to the next event. A pattern without events is still entered,
      // so its settings are not lost.
      while (c.k < sources[i].patterns.size()) {
        int16_t p = sources[i].patterns[c.k];
        const PatternRecord& r = song.patterns[size_t(p)];
        const TrackRecord& t = song.tracks[size_t(sources[i].row)];
        int channel = r.channel ? r.channel : t.channel;
        if (!c.entered) {
          c.entered = true;
          if (channel) {
            // Written as soon as the cursor reaches the pattern, perhaps well ahead of earlier
            // events from other rows; the sort at the end puts them in order.
            uint32_t at = uint32_t(std::max<int64_t>(0, effective(p, r.start) - start));
            WriteSettings(out, at, channel, SettingsOf(r));
          }
        }
        if (c.offset < sources[i].bytes[c.k]) break;
        ++c.k;
        c.offset = 0;
        c.entered = false;
      }
      if (c.k >= sources[i].patterns.size()) continue;
      int16_t p = sources[i].patterns[c.k];
      uint32_t time = mergedTime(p, PatternEvents(song, p) + c.offset);
      // The strict comparison leaves a tie with the lower row.
      if (best < 0 || time < bestTime) {
        best = int(i);
        bestTime = time;
      }
    }
    if (best < 0) break;
    Cursor& c = cursors[size_t(best)];
    int16_t p = sources[size_t(best)].patterns[c.k];
    const PatternRecord& r = song.patterns[size_t(p)];
    const TrackRecord& t = song.tracks[size_t(sources[size_t(best)].row)];
    const uint8_t* e = PatternEvents(song, p) + c.offset;
    uint32_t n = EventSize(e, sources[size_t(best)].bytes[c.k] - c.offset);
    size_t at = out.size();
    out.insert(out.end(), e, e + n);
    // Taken after the insert, which may move the buffer.
    uint8_t* m = out.data() + at;
    SetEventTime(m, bestTime);
    uint8_t status = EventStatus(m);
    int channel = r.channel ? r.channel : t.channel;
    // The pattern's channel wins over the track's; with neither set the event keeps its own.
    // Status 0x91 on channel 10 becomes 0x99.
    if (IsChannelEvent(status) && channel) m[3] = uint8_t((status & 0xF0) | (channel - 1));
    // Key aftertouch (0xA0) names a key too and has to move with its note. Results are held in
    // range: 120 raised by 12 gives 127.
    if (IsNote(status) || (status & 0xF0) == 0xA0)
      m[4] = uint8_t(std::clamp(m[4] + r.transpose + t.transpose, 0, 127));
    if (IsNote(status)) m[5] = uint8_t(std::clamp(m[5] + r.velocity + t.velocity, 0, 127));
    c.offset += n;
  }

  song.undo.TakeSongUndo(song, UndoScope::Selected);
  // Opened without a channel because the merged events already carry their final ones.
  OpenTrack(song, target, 0, "Merged");
  int16_t created = -1;
  uint8_t* block = NewPatternOn(song, target, uint32_t(out.size()) + kEndMarkerSize, int32_t(start),
                                int32_t(end), false, &created);
  if (!block) return -1;
  std::memcpy(block, out.data(), out.size());
  WriteEndMarker(block + out.size(), 0);
  song.undo.RecordCreatedPattern(created);
  SetCurrentTrack(song, target);
  ClearPatternSelection(song);
  SelectPattern(song, created);
  // Needs the filled block with its end marker, so it comes after both are written.
  SortPatternEvents(song, created);
  return created;
}

}  // namespace tessera::editing

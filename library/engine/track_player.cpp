/*
 * Plays the pattern entries of a track against the song position, with two cursors walking the
 * packed event bytes. SeekTrack has to run first, since it marks the track valid and picks the
 * entry; after that the primary and overlap calls send what has come due. Both cursors share the
 * track's entryIndex, the last entry either of them took, so the primary does not repeat an entry
 * the overlap has played. Each event passes the mute, channel, key and velocity rules before it
 * goes to the port.
 */
#include "engine/track_player.h"

#include <algorithm>
#include <functional>
#include <limits>

#include "engine/host/midi.h"
#include "engine/play_state.h"
#include "engine/transforms.h"
#include "model/events.h"

namespace tessera::engine {
namespace {

// A readable span of event bytes. The default, null with a limit of 0, ends every walk before its
// first read.
struct EventBytes {
  const uint8_t* data = nullptr;
  uint32_t limit = 0;
};

// The open pattern's events lie in the edit buffer, which may have grown
// past the stored size; any other pattern is bounded by its data size.
EventBytes EventsOf(const Song& song, const PatternRecord& p) {
  if (!p.events) return {};
  const uint8_t* buffer = song.edit.buffer.get();
  // std::less gives a total order even for pointers into different allocations, where the built-in
  // < promises none.
  std::less_equal<const uint8_t*> le;
  std::less<const uint8_t*> lt;
  if (buffer && le(buffer, p.events) && lt(p.events, buffer + kEditBufferSize))
    return {p.events, uint32_t(buffer + kEditBufferSize - p.events)};
  // A negative size would turn into a huge unsigned limit, so it counts as empty.
  return {p.events, p.dataSize > 0 ? uint32_t(p.dataSize) : 0};
}

// The range test must come first, because list entries index the pattern array directly.
bool EntryUsable(const Song& song, int16_t pattern) {
  return pattern >= 0 && pattern < kPatternCount && song.patterns[size_t(pattern)].inUse &&
         song.patterns[size_t(pattern)].events;
}

// The 64-bit sum is saturated, so a tick near the int32 limits cannot wrap to the other sign. Tick
// 960 with adjustments -20 and 5 gives 945.
int32_t Adjusted(int32_t tick, int16_t patternAdjust, int16_t trackAdjust) {
  int64_t t = int64_t(tick) + patternAdjust + trackAdjust;
  return int32_t(std::clamp<int64_t>(t, std::numeric_limits<int32_t>::min(),
                                     std::numeric_limits<int32_t>::max()));
}

// Worked out anew on each pass of the play loops, so a punch or an edit solo toggle acts on the
// next events.
MuteContext MutesOf(const Engine& e) {
  return {e.active == ActiveState::Recording && !e.options.overdub, e.options.editSolo};
}

// The offset of the first event at or after `tick` (or of the end marker).
uint32_t OffsetAt(const Song& song, const PatternRecord& p, int32_t startTick, int32_t tick) {
  EventBytes ev = EventsOf(song, p);
  uint32_t offset = 0;
  while (offset < ev.limit) {
    const uint8_t* x = ev.data + offset;
    uint32_t size = EventSize(x, ev.limit - offset);
    // A size of 0 would leave the offset where it is and the loop would spin, so it ends the walk
    // like the end marker.
    if (size == 0 || x[3] == kEndMarker) break;
    // With a start of 480 and a tick of 600, events at times 0 and 100 are skipped and one at 120
    // stops the walk.
    if (int64_t(startTick) + EventTime(x) >= tick) break;
    offset += size;
  }
  return offset;
}

// Rewinds a cursor to the top of a pattern and leaves it Pending until the position reaches
// startTick. The index is used unchecked, so it must have passed EntryUsable.
void StartStreamAt(const Song& song, const TrackPlayState& ts, StreamState& s, int16_t pattern) {
  const PatternRecord& p = song.patterns[size_t(pattern)];
  s.pattern = pattern;
  s.startTick = Adjusted(p.start, p.timeAdjust, ts.timeAdjust);
  s.offset = 0;
  s.decoded = false;
  s.justStarted = false;
  s.mode = StreamMode::Pending;
}

void SendEvent(Engine& e, TrackPlayState& ts, const PatternRecord& p, const uint8_t* x,
               uint32_t size, uint8_t channel) {
  uint8_t s = x[3];
  if (s == kSysex) {
    // The message begins at the status byte, x[3], so the three bytes before it are left out of
    // both pointer and size.
    SendLongToPort(e.ports, ts.port, x + 3, size - 3, e.tickIdealMicros);
    ts.activity.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  if (s >= 0xF0 || s < 0x80) return;  // only 0xF0 messages are sent; a data byte is no status
  uint8_t status = ChannelStatus(s, channel);
  // Taken from the finished status and not from the argument: with kKeepChannel the event's own
  // channel stays in force.
  uint8_t ch = status & 0x0F;
  if (s < 0xA0) {
    uint8_t key = TransposedKey(x[4], ts.transpose + p.transpose);
    uint8_t velocity = OffsetVelocity(x[5], ts.velocity + p.velocity);
    // Both returns come before AddNoteOff, so a note that was not sent leaves no note-off behind.
    // The drum mute looks up the transposed key.
    if (!e.mixerChannelOn[ch]) return;
    if (e.drumMuting && e.drumMuted[ch][key]) return;
    SendToPort(e.ports, ts.port, host::PackShort(status, key, velocity), e.tickIdealMicros);
    if (s >= 0x90) AddNoteOff(e.noteOffs, ch, key, ts.port, NoteLength(x));
  } else {
    // Where the message has one data byte, x[5] does not belong to it and 0 is packed instead.
    uint8_t data2 = DataLength(s) == 2 ? x[5] & 0x7F : 0;
    uint32_t packed = host::PackShort(status, x[4] & 0x7F, data2);
    SendToPort(e.ports, ts.port, packed, e.tickIdealMicros);
    OfferToMixer(e.mixer, packed);
  }
  ts.activity.fetch_add(1, std::memory_order_relaxed);
}

// Walks the stream's events up to the song position. The primary stream
// sends everything due; the overlap stream only what falls on the tick.
// Returns true when the stream waits at a later event, false at its end.
bool PlayEvents(Engine& e, TrackPlayState& ts, StreamState& s, bool exactOnly, uint8_t channel,
                bool muted) {
  const Song& song = *e.song;
  const PatternRecord& p = song.patterns[size_t(s.pattern)];
  const int32_t now = e.pos.songPosition;
  EventBytes ev = EventsOf(song, p);
  int64_t end = Adjusted(p.end, p.timeAdjust, ts.timeAdjust);
  s.decoded = false;
  while (s.offset < ev.limit) {
    const uint8_t* x = ev.data + s.offset;
    uint32_t size = EventSize(x, ev.limit - s.offset);
    if (size == 0 || x[3] == kEndMarker) return false;
    int64_t time = int64_t(s.startTick) + EventTime(x);
    // The end tick is inclusive here: with an end of 1920 an event at 1920 still plays, and one at
    // 1921 ends the stream.
    if (time > end) return false;
    if (time > now) {
      // The remembered time lets the callers return early on later ticks without decoding the
      // event again.
      s.decoded = true;
      s.nextEventTime = int32_t(std::min<int64_t>(time, std::numeric_limits<int32_t>::max()));
      return true;
    }
    // Muted and skipped events still move the offset on, so unmuting resumes at the present
    // position and releases no backlog.
    if (!muted && (!exactOnly || time == now)) SendEvent(e, ts, p, x, size, channel);
    s.offset += size;
  }
  return false;
}

// The flag is cleared even when nothing is sent, so a pattern that starts muted does not send its
// settings when it is unmuted later. With kKeepChannel there is no single channel to send them on.
void StartedSettings(Engine& e, TrackPlayState& ts, StreamState& s, uint8_t channel, bool muted) {
  if (!s.justStarted) return;
  s.justStarted = false;
  if (channel != kKeepChannel && !muted) SendPatternSettingsOn(e, ts.port, channel, s.pattern);
}

// The first usable entry from `index` on; kTrackEntries when the list ends.
int NextUsableEntry(const Song& song, int16_t track, int index) {
  const auto& list = song.tracks[size_t(track)].patterns;
  for (; index < kTrackEntries && list[size_t(index)] != -1; ++index)
    if (EntryUsable(song, list[size_t(index)])) return index;
  return kTrackEntries;
}

// Looks only at the entry directly after entryIndex. With a primary from 0 to 1920, a next start
// of 1440 makes the overlap Pending, while 1920 does not.
void LookForOverlap(Engine& e, TrackPlayState& ts, int16_t track, const PatternRecord& primary) {
  const Song& song = *e.song;
  int next = ts.entryIndex + 1;
  const auto& list = song.tracks[size_t(track)].patterns;
  if (next < kTrackEntries && EntryUsable(song, list[size_t(next)]) &&
      song.patterns[size_t(list[size_t(next)])].start < primary.end) {
    ts.entryIndex = int16_t(next);
    StartStreamAt(song, ts, ts.overlap, list[size_t(next)]);
    ++e.activeOverlaps;
  } else {
    // None ends the search until the primary starts its next pattern, which sets Look again.
    ts.overlap.mode = StreamMode::None;
  }
}

// These are the two modes counted in activeOverlaps; a stream leaving them must give its count
// back.
bool OverlapActive(const StreamState& s) {
  return s.mode == StreamMode::Pending || s.mode == StreamMode::Playing;
}

}  // namespace

// Playback reads these copies and not the track records, so a changed transposition is heard only
// after they are taken again. Mutes are read live from the song.
void TakeTrackCopies(Engine& engine) {
  for (int t = 0; t < kTrackCount; ++t) {
    const TrackRecord& r = engine.song->tracks[size_t(t)];
    TrackPlayState& ts = engine.tracks[size_t(t)];
    ts.port = r.port;
    ts.channel = TrackChannelCopy(r.channel);
    ts.velocity = r.velocity;
    ts.transpose = r.transpose;
    ts.timeAdjust = r.timeAdjust;
  }
}

void TakeTrackPortCopies(Engine& engine) {
  for (int t = 0; t < kTrackCount; ++t)
    engine.tracks[size_t(t)].port = engine.song->tracks[size_t(t)].port;
}

void SeekTrack(Engine& engine, int16_t track, int32_t tick) {
  if (track < 0 || track >= kTrackCount) return;
  const Song& song = *engine.song;
  TrackPlayState& ts = engine.tracks[size_t(track)];
  // The overlap about to be dropped gives back its count, before its mode is overwritten.
  if (OverlapActive(ts.overlap) && engine.activeOverlaps > 0) --engine.activeOverlaps;
  ts.overlap = StreamState{StreamMode::None};
  ts.primary = StreamState{};
  ts.valid = true;
  const auto& list = song.tracks[size_t(track)].patterns;
  int i = 0;
  for (; i < kTrackEntries && list[size_t(i)] != -1; ++i) {
    int16_t index = list[size_t(i)];
    if (!EntryUsable(song, index)) continue;
    const PatternRecord& p = song.patterns[size_t(index)];
    int32_t start = Adjusted(p.start, p.timeAdjust, ts.timeAdjust);
    int32_t end = Adjusted(p.end, p.timeAdjust, ts.timeAdjust);
    // The end is exclusive here: a seek to 1920 passes over a pattern from 0 to 1920 and goes on
    // to the next entry.
    if (start <= tick && tick < end) {
      ts.entryIndex = int16_t(i);
      StartStreamAt(song, ts, ts.primary, index);
      // Must follow StartStreamAt, which sets the offset to 0.
      ts.primary.offset = OffsetAt(song, p, start, tick);
      // A pattern entered midway skips Pending, so justStarted stays false and its settings are
      // not sent. On the exact start tick it goes through the normal start.
      if (start < tick) ts.primary.mode = StreamMode::Playing;
      ts.overlap.mode = StreamMode::Look;
      return;
    }
    // The tick lies in a gap before this entry, so the primary waits there as Pending.
    if (start > tick) {
      ts.entryIndex = int16_t(i);
      StartStreamAt(song, ts, ts.primary, index);
      return;
    }
  }
  ts.entryIndex = int16_t(i);
  ts.primary.mode = StreamMode::Finished;
}

void SeekAllTracks(Engine& engine, int32_t tick) {
  for (int16_t t = 0; t < kTrackCount; ++t) SeekTrack(engine, t, tick);
}

void PlayPrimaryStream(Engine& engine, int16_t track) {
  TrackPlayState& ts = engine.tracks[size_t(track)];
  if (!ts.valid) return;
  StreamState& s = ts.primary;
  const Song& song = *engine.song;
  const int32_t now = engine.pos.songPosition;
  // Each pass ends the current pattern and takes the next entry.
  for (int pass = 0; pass <= kTrackEntries; ++pass) {
    if (s.mode == StreamMode::Finished) return;
    if (s.mode == StreamMode::Pending) {
      if (now < s.startTick) return;
      s.mode = StreamMode::Playing;
      s.justStarted = true;
      // Only None is changed, so an overlap already Pending or Playing carries on.
      if (ts.overlap.mode == StreamMode::None) ts.overlap.mode = StreamMode::Look;
    }
    if (s.decoded && s.nextEventTime > now) return;
    const PatternRecord& p = song.patterns[size_t(s.pattern)];
    uint8_t channel = EffectiveChannel(p.channel, ts.channel);
    bool muted = StreamMuted(song, track, s.pattern, MutesOf(engine));
    // Comes before PlayEvents so that an overlapping entry is claimed before the primary looks for
    // its successor.
    if (ts.overlap.mode == StreamMode::Look) LookForOverlap(engine, ts, track, p);
    StartedSettings(engine, ts, s, channel, muted);
    if (PlayEvents(engine, ts, s, false, channel, muted)) return;
    // The overlap may have moved entryIndex: with the primary on entry 2 and the overlap on 3, the
    // primary goes on with 4.
    int next = NextUsableEntry(song, track, ts.entryIndex + 1);
    ts.entryIndex = int16_t(next);
    if (next >= kTrackEntries) {
      s.mode = StreamMode::Finished;
      return;
    }
    StartStreamAt(song, ts, s, song.tracks[size_t(track)].patterns[size_t(next)]);
  }
}

void PlayOverlapStream(Engine& engine, int16_t track) {
  TrackPlayState& ts = engine.tracks[size_t(track)];
  if (!ts.valid) return;
  StreamState& o = ts.overlap;
  const Song& song = *engine.song;
  const int32_t now = engine.pos.songPosition;
  for (int pass = 0; pass <= kTrackEntries; ++pass) {
    if (o.mode == StreamMode::Pending) {
      if (now < o.startTick) return;
      o.mode = StreamMode::Playing;
      o.justStarted = true;
    }
    // Look and None leave here; the overlap gets its first pattern from LookForOverlap, in the
    // primary's pass.
    if (o.mode != StreamMode::Playing) return;
    if (o.decoded && o.nextEventTime > now) return;
    uint8_t channel = EffectiveChannel(song.patterns[size_t(o.pattern)].channel, ts.channel);
    bool muted = StreamMuted(song, track, o.pattern, MutesOf(engine));
    StartedSettings(engine, ts, o, channel, muted);
    if (PlayEvents(engine, ts, o, true, channel, muted)) return;
    // At its end the overlap takes the following entry only while that one
    // starts before the primary pattern ends.
    int next = ts.entryIndex + 1;
    const auto& list = song.tracks[size_t(track)].patterns;
    bool primaryKnown = EntryUsable(song, ts.primary.pattern);
    if (primaryKnown && next < kTrackEntries && EntryUsable(song, list[size_t(next)]) &&
        song.patterns[size_t(list[size_t(next)])].start <
            song.patterns[size_t(ts.primary.pattern)].end) {
      ts.entryIndex = int16_t(next);
      StartStreamAt(song, ts, o, list[size_t(next)]);
      continue;
    }
    // Look lets the primary search again for a later overlapping entry, and the count taken in
    // LookForOverlap is returned.
    o.mode = StreamMode::Look;
    if (engine.activeOverlaps > 0) --engine.activeOverlaps;
    return;
  }
}

void SendPatternSettingsOn(Engine& engine, int16_t port, uint8_t channel, int16_t pattern) {
  if (pattern < 0 || pattern >= kPatternCount) return;
  const PatternRecord& p = engine.song->patterns[size_t(pattern)];
  uint8_t ch = channel & 0x0F;
  auto controller = [&](uint8_t number, int value) {
    uint32_t packed = host::PackShort(uint8_t(0xB0 | ch), number, uint8_t(value));
    SendToPort(engine.ports, port, packed, engine.tickIdealMicros);
    OfferToMixer(engine.mixer, packed);
  };
  // Bank goes out before program, because a MIDI device applies a bank select at the next program
  // change.
  if (SettingSet(p.bank)) controller(0, p.bank);
  if (SettingSet(p.program))
    SendToPort(engine.ports, port, host::PackShort(uint8_t(0xC0 | ch), uint8_t(p.program)),
               engine.tickIdealMicros);
  if (SettingSet(p.volume)) controller(7, p.volume);
  if (PanSet(p.pan)) controller(10, p.pan + 64);
  if (SettingSet(p.reverb)) controller(91, p.reverb);
  if (SettingSet(p.chorus)) controller(93, p.chorus);
}

}  // namespace tessera::engine

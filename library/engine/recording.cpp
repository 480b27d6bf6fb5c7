#include "engine/recording.h"

#include <algorithm>
#include <cstring>

#include "editing/take_merge.h"
#include "engine/host/midi_host.h"
#include "engine/ports.h"
#include "model/events.h"
#include "model/memory.h"
#include "model/song.h"

namespace tessera::engine {
namespace {

constexpr uint32_t kMixerNoteLength = 49;

bool Cycling(const Engine& e) {
  const SongSettings& s = e.song->settings;
  return e.options.cycle && s.leftLocator < s.rightLocator;
}

int32_t OpenLength(const Recorder& r) { return std::max(r.patternEnd - r.patternStart, 1); }

// The time at which the next cycle pass begins, in the take's time.
int32_t NextPassTime(const Recorder& r, const Engine& e) {
  if (r.openPattern < 0) return 0;
  int64_t t = int64_t(e.song->settings.leftLocator) - r.patternStart;
  return int32_t(std::clamp<int64_t>(t, 0, OpenLength(r) - 1));
}

// Input further than this from the tick's due time has a time stamp that
// cannot be trusted (a clock that jumped): it counts at the song position.
constexpr int64_t kMaxPlacementMicros = 250'000;

int64_t RoundedDivide(int64_t n, int64_t d) {
  return n >= 0 ? (n + d / 2) / d : -((-n + d / 2) / d);
}

// The song position a message was played at: the current position moved by
// the time between the current tick's due time and the message's own time,
// to the nearest tick. The player hears the song the output's latency late
// and plays to what is heard, so the latency comes off the message's time.
int32_t PlayedPosition(const Engine& e, int64_t playedMicros) {
  int32_t position = e.pos.songPosition;
  if (playedMicros <= 0 || e.positionMicros < 0 || e.tickMicros <= 0) return position;
  int64_t latency = 0;
  int16_t port = e.song->selection.recordPort;
  if (e.ports.host) latency = e.ports.host->OutputLatencyMicros(PortHandle(e.ports, port));
  int64_t offset = playedMicros - latency - e.positionMicros;
  if (offset > kMaxPlacementMicros || offset < -kMaxPlacementMicros) return position;
  int64_t placed = int64_t(position) + RoundedDivide(offset, e.tickMicros);
  return int32_t(std::clamp<int64_t>(placed, 0, kMaxEventTime));
}

int32_t TakeTime(const Recorder& r, const Engine& e, int32_t position) {
  int64_t base = r.openPattern >= 0 ? r.patternStart : e.recordStart;
  int64_t t = std::max<int64_t>(int64_t(position) - base, 0);
  if (r.openPattern >= 0) t = std::min<int64_t>(t, OpenLength(r) - 1);
  return int32_t(std::min<int64_t>(t, kMaxEventTime));
}

TakeInfo InfoOf(const Recorder& r, const Engine& e, int32_t takeEnd) {
  TakeInfo info;
  info.recordStart = e.recordStart;
  // A pattern ends within the times a song can store, however long the take ran.
  info.takeEnd = std::min(takeEnd, int32_t(kMaxEventTime));
  info.openPattern = r.openPattern;
  info.patternStart = r.patternStart;
  info.patternEnd = r.patternEnd;
  info.cycle = Cycling(e);
  info.leftLocator = e.song->settings.leftLocator;
  info.overdub = e.options.overdub;
  info.multitrack = r.multitrack;
  info.recordTrack = e.song->selection.recordTrack;
  info.channelTracks = r.channelTracks;
  return info;
}

void ShiftTimes(uint8_t* events, uint32_t size, int64_t delta) {
  if (delta == 0) return;
  for (uint32_t offset = 0; offset < size;) {
    uint8_t* e = events + offset;
    uint32_t n = EventSize(e, size - offset);
    if (n == 0) break;
    SetEventTime(e, uint32_t(std::clamp<int64_t>(int64_t(EventTime(e)) + delta, 0, kMaxEventTime)));
    offset += n;
  }
}

bool ValidTrack(const Song& song, int16_t track) {
  return track >= 0 && track < kTrackCount && song.tracks[size_t(track)].inUse;
}

// False when the take found no room in the song and is lost.
bool MergeOne(Song& song, const TakeInfo& info, uint8_t* bytes, uint32_t size) {
  bool replace = !info.overdub;
  if (info.openPattern >= 0) {
    RecordedTake take{bytes, size, info.recordStart, info.takeEnd, replace};
    OpenPatternMerge result = OpenPatternMerge::NotOpen;
    if (song.selection.openPattern == info.openPattern)
      result = MergeTakeIntoOpenPattern(song, take);
    if (result == OpenPatternMerge::Merged) return true;
    // The take keeps its times from the pattern's start as a pattern of its own.
    int16_t track = info.recordTrack;
    if (!ValidTrack(song, track)) track = song.patterns[size_t(info.openPattern)].track;
    RecordedTake own{bytes, size, info.patternStart, info.patternEnd, replace};
    if (result == OpenPatternMerge::NotOpen) return MergeTakeOnTrack(song, track, own) >= 0;
    return AddTakePattern(song, track, own) >= 0;
  }
  int32_t start =
      info.cycle && info.recordStart >= info.leftLocator ? info.leftLocator : info.recordStart;
  // Times count from the record start; the pattern may begin earlier.
  ShiftTimes(bytes, size, int64_t(info.recordStart) - start);
  RecordedTake take{bytes, size, start, info.takeEnd, replace};
  if (info.multitrack)
    return SplitTakeByChannel(song, take, info.channelTracks, info.recordTrack) > 0;
  return MergeTakeOnTrack(song, info.recordTrack, take) >= 0;
}

}  // namespace

void RebuildChannelMap(Recorder& recorder, const Song& song) {
  std::array<int16_t, 16> map;
  map.fill(-1);
  for (int16_t t = 0; t < kTrackCount; ++t) {
    const TrackRecord& r = song.tracks[size_t(t)];
    if (!r.inUse || !r.record || r.channel < 1 || r.channel > 16) continue;
    if (map[size_t(r.channel - 1)] < 0) map[size_t(r.channel - 1)] = t;
  }
  recorder.channelTracks = map;
}

int16_t ChannelTrack(const Recorder& recorder, uint8_t channel) {
  return recorder.channelTracks[channel & 0x0F];
}

RecordTime TimeNow(const Recorder& recorder, const Engine& engine, int64_t playedMicros) {
  RecordTime t;
  const SongSettings& s = engine.song->settings;
  bool punch = recorder.transportPunch ? *recorder.transportPunch : recorder.punch;
  int32_t current = engine.pos.songPosition;
  t.position = PlayedPosition(engine, playedMicros);
  if (punch && (t.position >= s.rightLocator || t.position < s.leftLocator)) {
    // Played before the punch in took effect or after the punch out: not
    // part of the take (a release ends its note at the punch out).
    t.outside = true;
    t.position = std::min(t.position, s.rightLocator);
  }
  bool cycling = Cycling(engine) && !punch;
  // Played at the end of the last pass and heard after the jump back: it
  // opens this pass.
  if (cycling && current >= s.leftLocator && t.position < s.leftLocator) t.position = s.leftLocator;
  t.raw = TakeTime(recorder, engine, t.position);
  t.time = t.raw;
  // With punch on, the take ends at the right locator: nothing wraps.
  if (cycling && t.position >= s.rightLocator) {
    // Played after the right locator before the song jumped back: the next
    // pass. A note of this pass it releases is cut at the pass end.
    t.wrapped = true;
    t.raw = TakeTime(recorder, engine, s.rightLocator);
    int64_t into = int64_t(NextPassTime(recorder, engine)) + (t.position - s.rightLocator);
    if (recorder.openPattern >= 0) into = std::min<int64_t>(into, OpenLength(recorder) - 1);
    t.time = int32_t(std::min<int64_t>(into, kMaxEventTime));
  } else if (cycling && t.position < s.rightLocator &&
             t.position > s.rightLocator - engine.pos.beatTwelfth) {
    t.wrapped = true;
    t.time = NextPassTime(recorder, engine);
  }
  return t;
}

void PrepareTake(Recorder& recorder, Engine& engine) {
  StartTake(recorder.buffer);
  const Song& song = *engine.song;
  // The tracks that record may have changed since the table was made.
  RebuildChannelMap(recorder, song);
  int16_t open = song.selection.openPattern;
  recorder.openPattern = -1;
  if (open >= 0 && open < kPatternCount && song.patterns[size_t(open)].inUse) {
    recorder.openPattern = open;
    recorder.patternStart = song.patterns[size_t(open)].start;
    recorder.patternEnd = song.patterns[size_t(open)].end;
  }
  int32_t position = engine.pos.songPosition;
  int32_t left = song.settings.leftLocator;
  bool fromLeft = engine.options.cycle && (position < left || recorder.openPattern >= 0);
  engine.recordStart = fromLeft ? left : position;
}

void BeginTake(Recorder& recorder, Engine& engine) {
  PrepareTake(recorder, engine);
  engine.active = ActiveState::Recording;
}

void EndTake(Recorder& recorder, Engine& engine, int32_t takeEnd, bool continues) {
  int32_t endTime = TakeTime(recorder, engine, takeEnd);
  if (recorder.openPattern >= 0 && takeEnd >= recorder.patternEnd) endTime = OpenLength(recorder);
  TakeInfo info = InfoOf(recorder, engine, takeEnd);
  if (EndTake(recorder.buffer, info, endTime, continues, NextPassTime(recorder, engine)))
    recorder.takesEnded.fetch_add(1, std::memory_order_release);
  if (continues) engine.recordStart = engine.song->settings.leftLocator;
}

void CloseTake(Recorder& recorder, Engine& engine, int32_t takeEnd) {
  if (TakeBytes(recorder.buffer) > 0) EndTake(recorder, engine, takeEnd, false);
}

bool Recording(const Recorder& recorder, const Engine& engine) {
  bool lost = recorder.syncLost && recorder.syncLost->load(std::memory_order_acquire);
  return engine.active == ActiveState::Recording && !lost &&
         !recorder.buffer.overflow.load(std::memory_order_relaxed);
}

void RecordChannelInput(Recorder& recorder, Engine& engine, uint8_t status, uint8_t data1,
                        uint8_t data2, int64_t playedMicros) {
  RecordTime t = TimeNow(recorder, engine, playedMicros);
  // A note-off still ends its note: it is cut at the take's end at the latest.
  bool noteOff = (status & 0xF0) == 0x90 && data2 == 0;
  if (t.outside && !noteOff) return;
  RecordChannelMessage(recorder.buffer, t, status, data1, data2);
}

void RecordMixerMove(Recorder& recorder, Engine& engine, uint32_t packed) {
  InterruptsOff off(*engine.song);
  if (!engine.mixer.recordMixerMoves || !Recording(recorder, engine)) return;
  uint8_t status = uint8_t(packed);
  uint8_t data1 = uint8_t(packed >> 8) & 0x7F;
  uint8_t data2 = uint8_t(packed >> 16) & 0x7F;
  if (status < 0x80 || status >= 0xF0) return;
  RecordTime t = TimeNow(recorder, engine);
  if ((status & 0xF0) <= 0x90) {
    RecordNote(recorder.buffer, t, uint8_t(0x90 | (status & 0x0F)), data1, data2, kMixerNoteLength);
    return;
  }
  RecordChannelMessage(recorder.buffer, t, status, data1, data2);
}

void RecordDrumNote(Recorder& recorder, Engine& engine, uint8_t status, uint8_t note,
                    uint8_t velocity, uint32_t length) {
  InterruptsOff off(*engine.song);
  if (!Recording(recorder, engine)) return;
  RecordNote(recorder.buffer, TimeNow(recorder, engine), uint8_t(0x90 | (status & 0x0F)), note,
             velocity, length);
}

int MergeFinishedTakes(Recorder& recorder, Engine& engine) {
  Song& song = *engine.song;
  int merged = 0;
  FinishedTake take;
  while (PeekFinishedTake(recorder.buffer, take)) {
    uint32_t size = take.end - take.begin;
    if (size == 0) {
      ReleaseFinishedTake(recorder.buffer);
      continue;
    }
    BlockHandle copy = AllocBlock(size);
    if (copy) std::memcpy(BlockAddress(copy), FinishedTakeBytes(recorder.buffer, take), size);
    // Given back before the merge, so the writer has the buffer again soon.
    ReleaseFinishedTake(recorder.buffer);
    if (!copy) {
      ClearAllocFailed();  // reported by the allocator; the take is discarded
      continue;
    }
    if (MergeOne(song, take.info, BlockAddress(copy), size)) ++merged;
    FreeBlock(copy);
  }
  return merged;
}

}  // namespace tessera::engine

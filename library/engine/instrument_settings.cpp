/*
 * Works out which programs, controllers, pressures and bends the instruments on a port should
 * hold, then sends them. SendInstrumentState is the main path: CacheSongPatches preloads patches,
 * resets go out at position 0, then ChasePort and SendChased run for one used port after another
 * over a shared ChaseTables block. Caching and chase walk the tracks, their pattern lists and the
 * events alike, skipping what is muted; a pattern's channel takes precedence over the track's, and
 * that over the event's own. The on-demand functions need no tables and send straight to a port or
 * to the mixer output.
 */
#include "engine/instrument_settings.h"

#include <cstring>

#include "engine/host/midi.h"
#include "engine/play_state.h"
#include "engine/track_player.h"
#include "engine/transforms.h"
#include "model/drum_kit.h"
#include "model/events.h"
#include "model/memory.h"
#include "model/tracks.h"

namespace tessera::engine {
namespace {

// Marks a table entry that nothing has set. MIDI data bytes stop at 127, so it cannot be mistaken
// for a real value.
constexpr uint8_t kNoValue = 0xFF;

// The block of one chase run; every index into it is range-checked, for the
// values come from song bytes.
struct ChaseTables {
  // Indexed by zero-based channel, then by note or controller number. The fields are all bytes, so
  // one memset in ChasePort can mark the whole block as unset; a wider field would break that.
  uint8_t polyPressure[16][128];
  uint8_t controllers[16][128];
  uint8_t program[16];
  uint8_t channelPressure[16];
  // The bend halves are kept apart because an event may supply one valid byte and one invalid one;
  // SendChased joins them.
  uint8_t bendLow[16];
  uint8_t bendHigh[16];
};

// Scratch space for one port. A word stands for one patch or drum key and a bit in it for a
// channel, bit 0 being channel 1. The reply to a query goes into answer, first for patches, then
// for keys.
struct PatchWorkArea {
  uint16_t patches[128];
  uint16_t keys[128];
  uint16_t answer[128];
};

// A block from pattern memory's allocator, freed when the run ends.
class RunBlock {
 public:
  // Failure is reported through a null As(), so the allocator's failure flag is cleared here.
  explicit RunBlock(uint32_t bytes) : handle_(AllocBlock(bytes)) {
    if (!handle_) ClearAllocFailed();
  }
  ~RunBlock() { FreeBlock(handle_); }
  // A copy would be a second owner and free the same handle again.
  RunBlock(const RunBlock&) = delete;
  RunBlock& operator=(const RunBlock&) = delete;
  // Null when the allocation failed, so callers test the result before use. No constructor runs,
  // so T has to be a plain data type.
  template <typename T>
  T* As() const {
    return handle_ ? reinterpret_cast<T*>(BlockAddress(handle_)) : nullptr;
  }

 private:
  BlockHandle handle_;
};

// The range test comes first because the number is then used as an index. The event pointer is
// required because WalkEvents reads through it.
bool PatternUsable(const Song& song, int16_t pattern) {
  return pattern >= 0 && pattern < kPatternCount && song.patterns[size_t(pattern)].inUse &&
         song.patterns[size_t(pattern)].events;
}

// The number of bytes that may be read from p.events. Events inside the edit buffer are bounded by
// the rest of that buffer, not by dataSize: 100 bytes in, the limit is kEditBufferSize - 100. A
// dataSize of zero or less gives 0, so nothing is walked.
uint32_t EventLimit(const Song& song, const PatternRecord& p) {
  const uint8_t* buffer = song.edit.buffer.get();
  if (buffer && p.events >= buffer && p.events < buffer + kEditBufferSize)
    return uint32_t(buffer + kEditBufferSize - p.events);
  return p.dataSize > 0 ? uint32_t(p.dataSize) : 0;
}

// Calls visit(event, size) for each event of a pattern up to its end marker.
template <typename Visit>
void WalkEvents(const Song& song, const PatternRecord& p, Visit visit) {
  uint32_t limit = EventLimit(song, p);
  uint32_t offset = 0;
  while (offset < limit) {
    const uint8_t* e = p.events + offset;
    uint32_t size = EventSize(e, limit - offset);
    // A size of 0 has to stop the walk, as offset would otherwise never advance.
    if (size == 0 || e[3] == kEndMarker) return;
    // A visitor returns false to end the walk early, as the chase does at the song position.
    if (!visit(e, size)) return;
    offset += size;
  }
}

// Channels run from 1 to 16; other values become 0, which callers take as no channel set.
int ValidChannel(int16_t channel) { return channel >= 1 && channel <= 16 ? channel : 0; }

// Program 5 on zero-based channel 2 ORs 4 into words[5]. Indexes out of range are ignored, which
// covers event bytes of 128 and up.
void SetBit(uint16_t* words, int index, int channel) {
  if (index >= 0 && index < 128 && channel >= 0 && channel < 16)
    words[index] = uint16_t(words[index] | (1u << channel));
}

// Gathers patches and drum keys from the whole song, regardless of the song position. It only sets
// bits and does not clear the arrays first.
void WantedForPort(const Engine& engine, int port, PatchWorkArea& work) {
  const Song& song = *engine.song;
  int16_t highest = HighestUsedTrack(song);
  for (int16_t t = 0; t <= highest; ++t) {
    const TrackRecord& track = song.tracks[size_t(t)];
    if (!track.inUse || track.mute || track.port != port) continue;
    int trackChannel = ValidChannel(track.channel);
    // Channel 10 is the General MIDI drum channel, so its programs are left out and its notes are
    // gathered as keys instead.
    if (trackChannel != 0 && trackChannel != 10 && SettingSet(track.program))
      SetBit(work.patches, track.program, trackChannel - 1);
    for (int i = 0; i < kTrackEntries && track.patterns[size_t(i)] != -1; ++i) {
      int16_t index = track.patterns[size_t(i)];
      if (!PatternUsable(song, index)) continue;
      const PatternRecord& p = song.patterns[size_t(index)];
      if (p.mute) continue;
      int channel = ValidChannel(p.channel) ? p.channel : trackChannel;
      if (channel != 0 && channel != 10 && SettingSet(p.program))
        SetBit(work.patches, p.program, channel - 1);
      WalkEvents(song, p, [&](const uint8_t* e, uint32_t) {
        uint8_t status = e[3];
        // With channel 3 set, c is 2 whatever the low nibble says; the event's own channel counts
        // only when neither pattern nor track has one.
        int c = channel != 0 ? channel - 1 : status & 0x0F;
        if ((status & 0xF0) == 0xC0 && c != 9) SetBit(work.patches, e[4], c);
        if ((status & 0xF0) == 0x90 && c == 9) SetBit(work.keys, e[4], 9);
        return true;
      });
    }
  }
}

bool AnyBits(const uint16_t* words) {
  for (int i = 0; i < 128; ++i)
    if (words[i]) return true;
  return false;
}

void EnterSetting(ChaseTables& tables, int channel, int controller, int value) {
  if (channel < 0 || channel >= 16 || controller < 0 || controller >= 128) return;
  // Dropping values above 127 keeps kNoValue free as the unset mark.
  if (value < 0 || value > 127) return;
  tables.controllers[channel][controller] = uint8_t(value);
}

// Bank, volume, pan, reverb, chorus and program of a track or pattern.
template <typename Record>
void EnterSettings(ChaseTables& tables, int channel, const Record& r) {
  if (SettingSet(r.bank)) EnterSetting(tables, channel, 0, r.bank);
  if (SettingSet(r.volume)) EnterSetting(tables, channel, 7, r.volume);
  // Pan is stored around 0 and sent around 64: -64 becomes 0, 0 becomes 64 and 63 becomes 127.
  if (PanSet(r.pan)) EnterSetting(tables, channel, 10, r.pan + 64);
  if (SettingSet(r.reverb)) EnterSetting(tables, channel, 91, r.reverb);
  if (SettingSet(r.chorus)) EnterSetting(tables, channel, 93, r.chorus);
  if (SettingSet(r.program) && channel >= 0 && channel < 16)
    tables.program[channel] = uint8_t(r.program);
}

// Later events overwrite earlier ones, so the tables end up with the last value of each setting. A
// channel of -1 lets the event's own low nibble decide.
void ChaseEvent(ChaseTables& tables, const uint8_t* e, int channel) {
  uint8_t status = e[3];
  int c = channel >= 0 ? channel : status & 0x0F;
  uint8_t d1 = e[4];
  switch (status & 0xF0) {
    case 0xA0:
      if (d1 < 128 && e[5] < 128) tables.polyPressure[c][d1] = e[5];
      break;
    case 0xB0:
      if (d1 < 128 && e[5] < 128) tables.controllers[c][d1] = e[5];
      break;
    case 0xC0:
      if (d1 < 128) tables.program[c] = d1;
      break;
    case 0xD0:
      if (d1 < 128) tables.channelPressure[c] = d1;
      break;
    case 0xE0:
      if (d1 < 128) tables.bendLow[c] = d1;
      if (e[5] < 128) tables.bendHigh[c] = e[5];
      break;
    default:
      break;  // notes and system exclusive are not chased
  }
}

// Replays the song in track order, not time order, so where two tracks share a channel the higher
// track's values win. Track settings go in first, then a pattern's settings, then its events.
void ChasePort(const Engine& engine, int port, ChaseTables& tables) {
  const Song& song = *engine.song;
  std::memset(&tables, kNoValue, sizeof tables);
  int32_t position = engine.pos.songPosition;
  int16_t highest = HighestUsedTrack(song);
  for (int16_t t = 0; t <= highest; ++t) {
    const TrackRecord& track = song.tracks[size_t(t)];
    if (!track.inUse || track.mute || track.port != port) continue;
    int trackChannel = ValidChannel(track.channel);
    if (trackChannel) EnterSettings(tables, trackChannel - 1, track);
    for (int i = 0; i < kTrackEntries && track.patterns[size_t(i)] != -1; ++i) {
      int16_t index = track.patterns[size_t(i)];
      if (!PatternUsable(song, index)) continue;
      const PatternRecord& p = song.patterns[size_t(index)];
      // The sums are made in 64 bits so that a start near the 32-bit limit cannot overflow. A
      // start of 480 with adjustments of 10 and -20 gives 470.
      int64_t start = int64_t(p.start) + p.timeAdjust + track.timeAdjust;
      int64_t end = int64_t(p.end) + p.timeAdjust + track.timeAdjust;
      if (start >= position || p.mute) continue;
      int channel = ValidChannel(p.channel) ? p.channel : trackChannel;
      if (channel) EnterSettings(tables, channel - 1, p);
      // Events past the pattern's end never play, so they are not chased.
      WalkEvents(song, p, [&](const uint8_t* e, uint32_t) {
        int64_t time = start + EventTime(e);
        // Stopping at the first late event relies on events being stored in time order. At
        // position 960, a pattern starting at 480 yields its events at 0 to 479; one at 480 falls
        // on the position and is left out.
        if (time >= position || time > end) return false;
        ChaseEvent(tables, e, channel - 1);
        return true;
      });
    }
  }
}

// Controllers go out before the program, because a bank select only affects a program change that
// follows it. With send false the port stays silent, but controllers, channel pressure and bend
// still reach the mixer.
void SendChased(Engine& engine, int port, const ChaseTables& tables, bool send) {
  InterruptsOff off(*engine.song);  // the mixer ring has one writer at a time
  auto out = [&](uint32_t packed, bool toMixer) {
    if (send) SendToPort(engine.ports, port, packed);
    if (toMixer) OfferToMixer(engine.mixer, packed);
  };
  for (uint8_t c = 0; c < 16; ++c) {
    for (uint8_t note = 0; note < 128; ++note)
      if (tables.polyPressure[c][note] != kNoValue)
        out(host::PackShort(uint8_t(0xA0 | c), note, tables.polyPressure[c][note]), false);
    for (uint8_t cc = 0; cc < 128; ++cc)
      if (tables.controllers[c][cc] != kNoValue)
        out(host::PackShort(uint8_t(0xB0 | c), cc, tables.controllers[c][cc]), true);
    if (tables.program[c] != kNoValue)
      out(host::PackShort(uint8_t(0xC0 | c), tables.program[c]), false);
    if (tables.channelPressure[c] != kNoValue)
      out(host::PackShort(uint8_t(0xD0 | c), tables.channelPressure[c]), true);
    uint8_t low = tables.bendLow[c];
    uint8_t high = tables.bendHigh[c];
    // One known half is enough to send a bend, with the other as 0. A high byte of 64 alone gives
    // 64 * 128 = 8192, the centre.
    if (low != kNoValue || high != kNoValue)
      out(host::PackShort(uint8_t(0xE0 | c), low == kNoValue ? 0 : low,
                          high == kNoValue ? 0 : high),
          true);
  }
}

// The track whose port and channel an audition uses, and the open pattern.
int16_t AuditionTrack(const Song& song, int16_t* openPattern) {
  int16_t open = song.selection.openPattern;
  *openPattern = open >= 0 && open < kPatternCount ? open : -1;
  int16_t track =
      *openPattern >= 0 ? song.patterns[size_t(open)].track : song.selection.currentTrack;
  // On -1 the callers return without a sound. An open pattern whose track is out of range also
  // gives -1, with no fallback to the current track.
  return track >= 0 && track < kTrackCount ? track : -1;
}

}  // namespace

// Mute is not looked at, so a port with only muted tracks still gets the resets, while its chase
// tables stay empty.
std::array<bool, 16> UsedPorts(const Engine& engine) {
  std::array<bool, 16> used{};
  for (const TrackRecord& t : engine.song->tracks)
    if (t.inUse && t.port >= 0 && t.port < kPorts) used[size_t(t.port)] = true;
  return used;
}

int CacheSongPatches(Engine& engine) {
  std::array<bool, 16> used = UsedPorts(engine);
  host::MidiHost& host = *engine.ports.host;
  int asked = 0;
  for (int port = 0; port < kPorts; ++port) {
    int handle = PortHandle(engine.ports, port);
    if (!used[size_t(port)] || handle == 0 || !host.CachesPatches(handle)) continue;
    RunBlock block(sizeof(PatchWorkArea));
    auto* work = block.As<PatchWorkArea>();
    // SendInstrumentState treats -1 as failure. Ports handled earlier in the loop have already
    // been asked by then.
    if (!work) return -1;
    WantedForPort(engine, port, *work);
    ++asked;
    if (AnyBits(work->patches)) {
      std::memset(work->answer, 0, sizeof work->answer);
      host.CachePatches(handle, 0, work->answer, host::MidiBackend::CacheMode::Query);
      // The match must be exact, so a device that reports extra patches is sent the request too.
      if (std::memcmp(work->answer, work->patches, sizeof work->patches) != 0)
        host.CachePatches(handle, 0, work->patches, host::MidiBackend::CacheMode::BestFit);
    }
    if (AnyBits(work->keys)) {
      std::memset(work->answer, 0, sizeof work->answer);
      host.CacheDrumPatches(handle, 0, work->answer, host::MidiBackend::CacheMode::Query);
      if (std::memcmp(work->answer, work->keys, sizeof work->keys) != 0)
        host.CacheDrumPatches(handle, 0, work->keys, host::MidiBackend::CacheMode::BestFit);
    }
  }
  return asked;
}

bool SendInstrumentState(Engine& engine, bool send, bool forceChase) {
  // Caching runs even when the chase is off or send is false.
  if (CacheSongPatches(engine) < 0) return false;
  if (!engine.options.chaseEvents && !forceChase) return true;
  std::array<bool, 16> used = UsedPorts(engine);
  const Song& song = *engine.song;
  // Resets come before the chase because they return an instrument to its defaults and would wipe
  // out chased values. With both enabled, each used port holds the caller up for two waits of 150
  // ms.
  if (send && engine.pos.songPosition == 0) {
    for (int port = 0; port < kPorts; ++port) {
      if (!used[size_t(port)]) continue;
      if (song.settings.gmReset) {
        SendLongToPort(engine.ports, port, kGmSystemOn.data(), uint32_t(kGmSystemOn.size()));
        engine.timers->WaitMs(kResetWaitMs);
      }
      if (song.settings.gsReset) {
        SendLongToPort(engine.ports, port, kGsReset.data(), uint32_t(kGsReset.size()));
        engine.timers->WaitMs(kResetWaitMs);
      }
    }
  }
  // One block serves all the ports, since ChasePort marks it unset before filling it.
  RunBlock block(sizeof(ChaseTables));
  auto* tables = block.As<ChaseTables>();
  if (!tables) return false;
  for (int port = 0; port < kPorts; ++port) {
    if (!used[size_t(port)]) continue;
    ChasePort(engine, port, *tables);
    SendChased(engine, port, *tables, send);
  }
  return true;
}

void AuditionNote(Engine& engine, uint8_t status, uint8_t note, uint8_t velocity) {
  if ((status & 0xF0) != 0x90) return;
  const Song& song = *engine.song;
  int16_t open = -1;
  int16_t track = AuditionTrack(song, &open);
  if (track < 0) return;
  const TrackRecord& t = song.tracks[size_t(track)];
  int channel = open >= 0 ? ValidChannel(song.patterns[size_t(open)].channel) : 0;
  if (!channel) channel = ValidChannel(t.channel);
  // With no channel on the pattern or track, the caller's status byte is used whole, including its
  // channel.
  uint8_t s = channel ? uint8_t(0x90 | (channel - 1)) : status;
  SendToPort(engine.ports, t.port, host::PackShort(s, note & 0x7F, velocity & 0x7F));
  engine.timers->WaitMs(2);
  // A note-on with velocity 0 counts as a note-off.
  SendToPort(engine.ports, t.port, host::PackShort(s, note & 0x7F, 0));
}

void AuditionDrum(Engine& engine, const DrumRecord& drum) {
  if (drum.mute) return;
  const Song& song = *engine.song;
  int16_t open = -1;
  int16_t track = AuditionTrack(song, &open);
  if (track < 0) return;
  const TrackRecord& t = song.tracks[size_t(track)];
  int channel = open >= 0 ? ValidChannel(song.patterns[size_t(open)].channel) : 0;
  if (!channel) channel = ValidChannel(t.channel);
  // There is no status byte to fall back on here, so the drum's own channel is the last resort.
  if (!channel) channel = ValidChannel(drum.channel);
  if (!channel || drum.key < 0 || drum.key > 127) return;
  uint8_t s = uint8_t(0x90 | (channel - 1));
  // A velocity outside 1 to 127 plays at 127; 0 would act as a note-off.
  uint8_t velocity = uint8_t(drum.velocity >= 1 && drum.velocity <= 127 ? drum.velocity : 127);
  SendToPort(engine.ports, t.port, host::PackShort(s, uint8_t(drum.key), velocity));
  SendToPort(engine.ports, t.port, host::PackShort(s, uint8_t(drum.key), 0));
}

void SendMixerMessage(Engine& engine, uint8_t statusType, uint8_t channel, uint8_t data1,
                      uint8_t value) {
  // Only 0x80 to 0xEF carry a channel in the low nibble, so merging one into any other status
  // would change its meaning.
  if (statusType == kNoStatus || statusType < 0x80 || statusType >= 0xF0) return;
  uint8_t status = uint8_t((statusType & 0xF0) | (channel & 0x0F));
  value &= 0x7F;
  uint32_t packed;
  if (data1 == kNoStatus) {
    packed = host::PackShort(status, value);
  } else {
    // A bend to the top also raises its low byte, so it reaches the end.
    uint8_t first = (statusType & 0xF0) == 0xE0 && value == 127 ? 127 : data1 & 0x7F;
    packed = host::PackShort(status, first, value);
  }
  SendToHandle(engine.ports, engine.ports.mixerOutput.handle, packed);
  if (engine.active == ActiveState::Recording && engine.ui.recordMixerMove)
    engine.ui.recordMixerMove(packed);
}

void MixerAllNotesOff(Engine& engine, uint8_t channel) {
  // Controller 123 is All Notes Off in the MIDI standard.
  SendToHandle(engine.ports, engine.ports.mixerOutput.handle,
               host::PackShort(uint8_t(0xB0 | (channel & 0x0F)), 123, 0));
}

void SendPatternSettings(Engine& engine, int16_t pattern) {
  const Song& song = *engine.song;
  if (!PatternUsable(song, pattern)) return;
  const PatternRecord& p = song.patterns[size_t(pattern)];
  if (p.track < 0 || p.track >= kTrackCount) return;
  const TrackRecord& t = song.tracks[size_t(p.track)];
  if (p.mute || t.mute) return;
  uint8_t channel = EffectiveChannel(p.channel, TrackChannelCopy(t.channel));
  if (channel == kKeepChannel) return;
  // The guard lasts to the end of the function, so it covers the whole send.
  InterruptsOff off(*engine.song);
  SendPatternSettingsOn(engine, t.port, channel, pattern);
}

}  // namespace tessera::engine

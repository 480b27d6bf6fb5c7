#include "files/midi_track_reader.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "model/delta_stream.h"
#include "model/events.h"
#include "model/message_ids.h"
#include "model/messages.h"

namespace tessera {

// Clearing the other's handle leaves one owner to free the block. Without the self check, Reset
// would free the very block about to be taken.
OwnedBlock& OwnedBlock::operator=(OwnedBlock&& other) noexcept {
  if (this != &other) {
    Reset();
    handle_ = other.handle_;
    data_ = other.data_;
    other.handle_ = 0;
    other.data_ = nullptr;
  }
  return *this;
}

void OwnedBlock::Reset() {
  if (handle_) FreeBlock(handle_);
  handle_ = 0;
  data_ = nullptr;
}

bool CapturedSettings::Any() const {
  return program >= 0 || bank >= 0 || volume >= 0 || pan != -65 || reverb >= 0 || chorus >= 0;
}

// Numbers the signatures in one run: 2/2 is 0, 2/4 to 15/4 are 1 to 14, 1/8 to 15/8 are 15 to 29,
// and 1/16 to 15/16 are 30 to 44. So 6/8 gives 20, while 1/4 has no entry.
int TimeSigIndexOf(int numerator, int denominator) {
  if (denominator == 2) return numerator == 2 ? 0 : -1;
  if (numerator < 1 || numerator > 15) return -1;
  if (denominator == 4) return numerator >= 2 ? numerator - 1 : -1;
  if (denominator == 8) return numerator + 14;
  if (denominator == 16) return numerator + 29;
  return -1;
}

namespace {

// Leaves room for the work block of the conversion (twice the stream).
constexpr uint64_t kMaxStreamBytes = 0x3FFFFFF0;
constexpr int kNameChars = 20;

// The bodies leave out the leading 0xF0 but include the closing 0xF7, because FinishSysex compares
// from the byte after the status to the end of the message.
constexpr uint8_t kGmReset[] = {0x7E, 0x7F, 0x09, 0x01, 0xF7};
constexpr uint8_t kGsReset[] = {0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7};

// The delta stream of one track in a block that grows as it fills.
// The area's block is the file's, kept from track to track: its pages are
// then already mapped and in the caches when the next track fills it.
class StreamArea {
 public:
  explicit StreamArea(OwnedBlock& block) : block_(block), capacity_(BlockSize(block.Handle())) {}

  bool Open(uint64_t bytes) {
    bytes = std::min(bytes, kMaxStreamBytes);
    return bytes <= capacity_ || Grow(bytes);
  }

  // Inline for the room that is there; growing is the rare case.
  bool Reserve(uint64_t extra) { return uint64_t(size_) + extra <= capacity_ || GrowFor(extra); }

  [[gnu::noinline]] bool GrowFor(uint64_t extra) {
    uint64_t need = uint64_t(size_) + extra;
    if (need > kMaxStreamBytes) {
      ShowMessage(msg::kRunningShortOfMemory, {}, MessageIcon::Error);
      return false;
    }
    return Grow(std::max(need, std::min(uint64_t(capacity_) * 2, kMaxStreamBytes)));
  }

  uint8_t* Data() const { return block_.Data(); }
  uint32_t Size() const { return size_; }
  void Truncate(uint32_t size) { size_ = size; }
  void Release() { size_ = 0; }  // the block stays for the next track

  // Callers reserve first.
  void Put(uint8_t b) { Data()[size_++] = b; }
  void Put(const uint8_t* bytes, uint32_t n) {
    std::memcpy(Data() + size_, bytes, n);
    size_ += n;
  }
  void PutDelta(uint32_t ticks) {
    for (; ticks >= kDeltaRunTicks; ticks -= kDeltaRunTicks) Put(kDeltaRun);
    Put(uint8_t(ticks));
  }
  // A channel message with its delta, written through a local pointer: a
  // byte store may alias anything, so Put would reload the area at each byte.
  // Both data bytes are written whatever the count, so the caller reserves
  // room for the delta and three bytes.
  void PutChannelMessage(uint32_t ticks, uint8_t status, const uint8_t (&data)[2], int count) {
    uint8_t* to = Data() + size_;
    for (; ticks >= kDeltaRunTicks; ticks -= kDeltaRunTicks) *to++ = kDeltaRun;
    to[0] = uint8_t(ticks);
    to[1] = status;
    to[2] = data[0];
    to[3] = data[1];
    size_ = uint32_t(to + 2 + count - Data());
  }
  static uint64_t DeltaBytes(uint32_t ticks) { return ticks / kDeltaRunTicks + 1; }

  // Takes out the events at `offsets` (ascending) in one pass over the rest
  // of the stream; the delta of each passes to the event after it.
  void RemoveEvents(const std::vector<uint32_t>& offsets) {
    if (offsets.empty()) return;
    uint8_t* s = Data();
    uint32_t read = offsets.front();
    uint32_t write = read;  // a joined delta is never longer than the deltas it joins
    uint32_t carried = 0;
    size_t next = 0;
    while (read < size_) {
      uint32_t ticks = 0;
      uint32_t at = ReadDelta(read, ticks);
      uint32_t after = at + MessageSize(at);
      if (next < offsets.size() && offsets[next] == read) {
        carried += ticks;
        ++next;
        read = after;
        continue;
      }
      for (ticks += carried; ticks >= kDeltaRunTicks; ticks -= kDeltaRunTicks)
        s[write++] = kDeltaRun;
      s[write++] = uint8_t(ticks);
      carried = 0;
      // After the last one taken out, the rest moves as it is.
      uint32_t keep = next < offsets.size() ? after - at : size_ - at;
      std::memmove(s + write, s + at, keep);
      write += keep;
      read = at + keep;
    }
    size_ = write;
  }

 private:
  bool Grow(uint64_t capacity) {
    if (!size_) {  // nothing to keep: the old block goes first
      block_.Reset();
      capacity_ = 0;
    }
    OwnedBlock bigger(AllocBlock(uint32_t(capacity), BlockFill::None));
    if (!bigger.Handle()) return false;
    if (size_) std::memcpy(bigger.Data(), Data(), size_);
    block_ = std::move(bigger);
    capacity_ = uint32_t(capacity);
    return true;
  }
  uint32_t ReadDelta(uint32_t at, uint32_t& ticks) const {
    const uint8_t* s = Data();
    ticks = 0;
    while (s[at] == kDeltaRun) {
      ticks += kDeltaRunTicks;
      ++at;
    }
    ticks += s[at];
    return at + 1;
  }
  uint32_t MessageSize(uint32_t at) const {
    uint8_t status = Data()[at];
    if (status == kEndMarker) return 1;
    if (status == kSysex) {
      const uint8_t* end = std::find(Data() + at, Data() + size_, kSysexEnd);
      return uint32_t(end - (Data() + at)) + 1;
    }
    return 1 + uint32_t(DataLength(status));
  }

  OwnedBlock& block_;
  uint32_t capacity_ = 0;
  uint32_t size_ = 0;
};

// Replaces the value of a same-time entry or appends; false when neither.
bool PutSameTimeOrAppend(std::vector<ConductorEntry>& list, int64_t time, int16_t value,
                         size_t limit) {
  for (auto& e : list)
    if (e.time == time) {
      e.value = value;
      return true;
    }
  if (list.size() >= limit) return false;
  list.push_back({time, value});
  return true;
}

void AddTempo(FileReadState& file, int64_t time, const uint8_t* data, uint32_t length) {
  // The number has as many bytes as the event says; more than fit saturate.
  uint64_t micros = 0;
  for (uint32_t i = 0; i < length; ++i)
    micros = micros > (UINT64_MAX >> 8) ? UINT64_MAX : (micros << 8) | data[i];
  if (micros == 0) return;  // no tempo: a division by zero, not a speed
  // The nearest whole BPM: truncating would play every passage up to 1 BPM slow.
  int16_t bpm = int16_t(std::clamp<uint64_t>((60000000 + micros / 2) / micros, 8, 250));
  for (auto& e : file.tempo)
    if (e.time == time) {
      e.value = bpm;
      file.lastTempo = bpm;
      return;
    }
  if (bpm == file.lastTempo) return;
  if (file.tempo.size() >= kMaxImportedTempos) return;
  file.tempo.push_back({time, bpm});
  file.lastTempo = bpm;
}

void AddTimeSig(FileReadState& file, int64_t time, const uint8_t* data, uint32_t length) {
  if (file.timeSig.size() >= kMaxImportedSignatures || length < 2) return;
  // The second byte is the denominator's power of two: 1, 3 and 4 mean 2, 8 and 16, and other
  // values are read as 4. Bytes 6 and 3 give 6/8.
  int denominator = data[1] == 1 ? 2 : data[1] == 3 ? 8 : data[1] == 4 ? 16 : 4;
  int index = TimeSigIndexOf(data[0], denominator);
  if (index < 0) return;
  PutSameTimeOrAppend(file.timeSig, time, int16_t(index), kMaxImportedSignatures);
}

void AddKeySig(FileReadState& file, int64_t time, const uint8_t* data, uint32_t length) {
  if (file.keySig.size() >= kMaxImportedSignatures || length < 1) return;
  int sharps = int8_t(data[0]);
  if (sharps < -7 || sharps > 7) return;
  // Keys 0 to 7 count sharps and 8 to 14 count flats, so -3 becomes 10.
  int16_t key = int16_t(sharps >= 0 ? sharps : 7 - sharps);
  PutSameTimeOrAppend(file.keySig, time, key, kMaxImportedSignatures);
}

std::string MetaText(const uint8_t* data, uint32_t length) {
  return std::string(reinterpret_cast<const char*>(data), std::min<uint32_t>(length, kNameChars));
}

// One track's reading state.
class TrackReader {
 public:
  TrackReader(SmfCursor& cursor, size_t chunkEnd, FileReadState& file, ReadTrack& track)
      : cursor_(cursor), chunkEnd_(chunkEnd), file_(file), track_(track), stream_(file.streamArea) {
    capture_ = !file.format0;
  }

  TrackRead Run() {
    uint64_t chunk = chunkEnd_ > cursor_.Offset() ? chunkEnd_ - cursor_.Offset() : 0;
    uint64_t expected = std::min<uint64_t>(chunk, cursor_.RemainingInFile());
    if (!stream_.Open(2 * expected + 10000)) return TrackRead::OutOfMemory;
    for (;;) {
      if (!pastChunkEnd_ && cursor_.Offset() >= chunkEnd_) {
        pastChunkEnd_ = true;
        // Where the next chunk starts as the length says, this track lacks its
        // End of Track; anywhere else the length is wrong and reading goes on.
        if (ChunkLengthHolds()) return TrackRead::Unended;
        file_.trustChunkLengths = false;
      }
      uint32_t delta = 0;
      auto vlq = cursor_.ReadVarLen(delta);
      if (vlq == SmfCursor::VarLen::TooLong) return TrackRead::BadData;
      if (vlq == SmfCursor::VarLen::End) return TrackRead::Dropped;
      time_ += delta;
      if (time_ > kMaxEventTime) return TrackRead::Dropped;
      uint8_t status = 0;
      if (!cursor_.ReadU8(status)) return TrackRead::Dropped;
      TrackRead result;
      if (status < 0xF0) {
        result = ChannelMessage(status, delta);
      } else if (status == 0xFF) {
        // Meta and system exclusive events leave the running status as it
        // was: writers put running-status data straight after them.
        pending_ += delta;
        result = MetaEvent();
        if (result == TrackRead::Stored) return EndOfTrack();
      } else if (status == kSysex || status == kSysexEnd) {
        result = SystemExclusive(status, delta);
      } else {
        return TrackRead::BadData;  // no system common or real-time message belongs in a file
      }
      if (result != TrackRead::Empty) return result;
    }
  }

 private:
  // Results: Empty = carry on, Stored = End of Track, anything else ends the track.
  TrackRead ChannelMessage(uint8_t status, uint32_t delta) {
    uint8_t data[2] = {0, 0};
    int have = 0;
    if (status < 0x80) {
      if (!running_) return TrackRead::BadData;
      data[have++] = status;
      status = running_;
    }
    running_ = status;
    int count = DataLength(status);
    for (; have < count; ++have)
      if (!cursor_.ReadU8(data[have])) return TrackRead::Dropped;
    for (int i = 0; i < count; ++i)
      if (data[i] >= 0x80) return TrackRead::BadData;
    int channel = status & 0x0F;
    channelsUsed_ |= uint16_t(1u << channel);
    bool captured = capture_ && !file_.claimed[channel] && Capture(status, data);
    if (!CloseSysex()) return TrackRead::OutOfMemory;
    uint32_t ticks = pending_ + delta;
    pending_ = 0;
    if (!stream_.Reserve(StreamArea::DeltaBytes(ticks) + 3)) return TrackRead::OutOfMemory;
    uint32_t offset = stream_.Size();
    stream_.PutChannelMessage(ticks, status, data, count);
    ++events_;
    if (captured) capturedOffsets_.push_back(offset);
    return TrackRead::Empty;
  }

  // The capture step; true when the message is taken as a track setting.
  bool Capture(uint8_t status, const uint8_t* data) {
    uint8_t kind = status & 0xF0;
    CapturedSettings& s = track_.settings;
    // A note ends the capture, so settings changed later in the track stay events at their own
    // times.
    if (kind == 0x80 || kind == 0x90) {
      capture_ = false;
      head_ = false;
      return false;
    }
    // The first value of each kind is taken; a repeat is refused and stays an event. Pan is
    // centred on 0, so 64 becomes 0 and -65 can mark it as unset.
    auto take = [](int16_t& field, int16_t none, int value) {
      if (field != none) return false;
      field = int16_t(value);
      return true;
    };
    if (kind == 0xC0) return take(s.program, -1, data[0]);
    if (kind != 0xB0) return false;
    switch (data[0]) {
      case 0: return take(s.bank, -1, data[1]);
      case 7: return take(s.volume, -1, data[1]);
      case 10: return take(s.pan, -65, data[1] - 64);
      case 91: return take(s.reverb, -1, data[1]);
      case 93: return take(s.chorus, -1, data[1]);
      default: return false;
    }
  }

  TrackRead MetaEvent() {
    uint8_t type = 0;
    if (!cursor_.ReadU8(type)) return TrackRead::Dropped;
    uint32_t length = 0;
    auto vlq = cursor_.ReadVarLen(length);
    if (vlq == SmfCursor::VarLen::TooLong) return TrackRead::BadData;
    const uint8_t* data = nullptr;
    if (vlq == SmfCursor::VarLen::End || !cursor_.ReadBytes(length, data)) return TrackRead::Dropped;
    switch (type) {
      case 0x01: text_ = MetaText(data, length); break;
      case 0x03: trackName_ = MetaText(data, length); break;
      case 0x04: instrument_ = MetaText(data, length); break;
      case 0x2F: return TrackRead::Stored;
      case 0x51:
        if (file_.opening) AddTempo(file_, time_, data, length);
        break;
      case 0x58:
        if (file_.opening) AddTimeSig(file_, time_, data, length);
        break;
      case 0x59:
        if (file_.opening) AddKeySig(file_, time_, data, length);
        break;
      case 0x7F:
        // Some writers put wrong chunk lengths beside these events.
        file_.trustChunkLengths = false;
        break;
      default: break;
    }
    return TrackRead::Empty;
  }

  bool ChunkLengthHolds() const {
    return chunkEnd_ >= cursor_.Size() || cursor_.ChunkHeaderAt(chunkEnd_);
  }

  // A track that ends as bad data loses only itself while its chunk's length
  // still shows where the next chunk begins.
  TrackRead CutShort() const {
    return file_.trustChunkLengths && ChunkLengthHolds() ? TrackRead::Unended : TrackRead::Dropped;
  }

  // How many bytes a packet declared as `declared` bytes spans; false when
  // neither its length nor an 0xF7 within the chunk ends it. A declared
  // length that ends on 0xF7 is right; one that holds an earlier 0xF7
  // overstates and the message ends there; one short of an 0xF7 that follows
  // it missed the end byte; with no 0xF7 at all it is a packet continued (or
  // closed) later. A length past the chunk is wrong: the first 0xF7 ends it.
  bool PacketSpan(uint32_t declared, uint32_t& span) const {
    size_t limit = file_.trustChunkLengths ? std::min(chunkEnd_, cursor_.Size()) : cursor_.Size();
    size_t room = limit > cursor_.Offset() ? limit - cursor_.Offset() : 0;
    const uint8_t* p = nullptr;
    if (!cursor_.PeekBytes(room, p)) return false;
    if (declared <= room) {
      const uint8_t* end = p + declared;
      const uint8_t* f7 = std::find(p, end, kSysexEnd);
      if (f7 == end)
        span = declared + (declared < room && *end == kSysexEnd ? 1 : 0);
      else
        span = end[-1] == kSysexEnd ? declared : uint32_t(f7 - p) + 1;
      return true;
    }
    const uint8_t* f7 = std::find(p, p + room, kSysexEnd);
    if (f7 == p + room) return false;
    span = uint32_t(f7 - p) + 1;
    return true;
  }

  // A packet's bytes, ended at their first 0xF7: pattern memory ends every
  // system exclusive event at the first 0xF7.
  TrackRead SystemExclusive(uint8_t status, uint32_t delta) {
    uint32_t declared = 0;
    auto vlq = cursor_.ReadVarLen(declared);
    if (vlq == SmfCursor::VarLen::TooLong) return TrackRead::BadData;
    if (vlq == SmfCursor::VarLen::End) return TrackRead::Dropped;
    uint32_t length = 0;
    const uint8_t* data = nullptr;
    if (!PacketSpan(declared, length)) return CutShort();
    if (!cursor_.ReadBytes(length, data)) return TrackRead::Dropped;
    const uint8_t* f7 = std::find(data, data + length, kSysexEnd);
    bool complete = f7 != data + length;
    uint32_t take = complete ? uint32_t(f7 - data) + 1 : length;
    if (status == kSysexEnd) {
      // A continuation packet belongs to the open message; without one it is dropped.
      pending_ += delta;
      if (!sysexOpen_) return TrackRead::Empty;
      if (!stream_.Reserve(take)) return TrackRead::OutOfMemory;
      stream_.Put(data, take);
      if (complete) FinishSysex();
      return TrackRead::Empty;
    }
    if (!CloseSysex()) return TrackRead::OutOfMemory;
    uint32_t ticks = pending_ + delta;
    pending_ = 0;
    if (!stream_.Reserve(StreamArea::DeltaBytes(ticks) + 2 + uint64_t(take)))
      return TrackRead::OutOfMemory;
    sysexOffset_ = stream_.Size();
    sysexTicks_ = ticks;
    sysexAtHead_ = head_;
    stream_.PutDelta(ticks);
    stream_.Put(kSysex);
    sysexData_ = stream_.Size();
    stream_.Put(data, take);
    ++events_;
    sysexOpen_ = true;
    if (complete) FinishSysex();
    return TrackRead::Empty;
  }

  // Ends an open message with the 0xF7 it lacks.
  bool CloseSysex() {
    if (!sysexOpen_) return true;
    if (!stream_.Reserve(1)) return false;
    stream_.Put(kSysexEnd);
    FinishSysex();
    return true;
  }

  // A recognized reset at the head becomes a flag in FileReadState. Truncating is enough to remove
  // it, as the open message is the last thing in the stream. If its delta was 10 and the next
  // note's is 5, the note is stored with 15.
  void FinishSysex() {
    sysexOpen_ = false;
    if (!sysexAtHead_) return;
    const uint8_t* body = stream_.Data() + sysexData_;
    uint32_t n = stream_.Size() - sysexData_;
    bool gm = n == sizeof kGmReset && std::memcmp(body, kGmReset, n) == 0;
    bool gs = n == sizeof kGsReset && std::memcmp(body, kGsReset, n) == 0;
    if (!gm && !gs) return;
    (gm ? file_.gmReset : file_.gsReset) = true;
    stream_.Truncate(sysexOffset_);
    pending_ += sysexTicks_;
    --events_;
  }

  TrackRead EndOfTrack() {
    if (!CloseSysex()) return TrackRead::OutOfMemory;
    track_.endOfTrack = int64_t(time_);
    int used = std::popcount(channelsUsed_);
    int channel = used == 1 ? std::countr_zero(channelsUsed_) : -1;
    track_.channel = int16_t(channel + 1);
    track_.applySettings = channel >= 0 && !file_.claimed[channel];
    bool keepsSettings = track_.applySettings && track_.settings.Any();
    if (!track_.applySettings) track_.settings = CapturedSettings{};
    int remaining = events_ - (track_.applySettings ? int(capturedOffsets_.size()) : 0);
    if (remaining == 0 && !keepsSettings) return TrackRead::Empty;

    if (!stream_.Reserve(StreamArea::DeltaBytes(pending_) + 1)) return TrackRead::OutOfMemory;
    stream_.PutDelta(pending_);
    stream_.Put(kEndMarker);
    // Settings the track took are not events; when it did not take them
    // (several channels) they stay in the pattern.
    if (track_.applySettings) stream_.RemoveEvents(capturedOffsets_);
    if (channel >= 0 && track_.applySettings) file_.claimed[channel] = true;

    track_.name = !trackName_.empty() ? trackName_ : !text_.empty() ? text_ : instrument_;
    // The events are converted straight into the track's block, which then
    // gives back what they did not need.
    uint32_t capacity = ConvertedCapacity(stream_.Size());
    OwnedBlock block(AllocBlock(capacity, BlockFill::None));
    if (!block.Handle()) return TrackRead::OutOfMemory;
    int32_t size = ConvertDeltaStream(stream_.Data(), stream_.Size(), block.Data(), capacity,
                                      &track_.unterminated);
    stream_.Release();
    if (size < 0) return TrackRead::OutOfMemory;
    block.Shrink(uint32_t(size));
    track_.events = std::move(block);
    track_.size = uint32_t(size);
    return TrackRead::Stored;
  }

  SmfCursor& cursor_;
  size_t chunkEnd_;
  FileReadState& file_;
  ReadTrack& track_;
  StreamArea stream_;
  uint64_t time_ = 0;
  uint32_t pending_ = 0;
  uint8_t running_ = 0;
  bool pastChunkEnd_ = false;
  uint16_t channelsUsed_ = 0;
  bool capture_ = true;
  bool head_ = true;
  int events_ = 0;
  std::vector<uint32_t> capturedOffsets_;
  bool sysexOpen_ = false;
  bool sysexAtHead_ = false;
  uint32_t sysexOffset_ = 0;
  uint32_t sysexData_ = 0;
  uint32_t sysexTicks_ = 0;
  std::string text_;
  std::string trackName_;
  std::string instrument_;
};

}  // namespace

TrackRead ReadTrackEvents(SmfCursor& cursor, size_t chunkEnd, FileReadState& file,
                          ReadTrack& track) {
  track = ReadTrack{};
  return TrackReader(cursor, chunkEnd, file, track).Run();
}

}  // namespace tessera

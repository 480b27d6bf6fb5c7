// Reading one track chunk of a Standard MIDI File into pattern events: the
// delta stream, the capture of a track's first settings, the reset messages
// at a track's head, system exclusive packets and the conductor events.
// Nothing here touches the song; the importer commits what was read.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "files/smf_reader.h"
#include "model/memory.h"

namespace tessera {

// A block from AllocBlock that frees itself.
class OwnedBlock {
 public:
  OwnedBlock() = default;
  explicit OwnedBlock(BlockHandle handle) : handle_(handle), data_(BlockAddress(handle)) {}
  ~OwnedBlock() { Reset(); }
  OwnedBlock(OwnedBlock&& other) noexcept : handle_(other.handle_), data_(other.data_) {
    other.handle_ = 0;
    other.data_ = nullptr;
  }
  OwnedBlock& operator=(OwnedBlock&& other) noexcept;
  OwnedBlock(const OwnedBlock&) = delete;
  OwnedBlock& operator=(const OwnedBlock&) = delete;

  BlockHandle Handle() const { return handle_; }
  uint8_t* Data() const { return data_; }  // blocks never move once shared
  void Reset();
  // Hands the block to a new owner: nothing frees it here any more.
  BlockHandle Release() {
    BlockHandle handle = handle_;
    handle_ = 0;
    data_ = nullptr;
    return handle;
  }
  // Gives back the bytes past `bytes`, before anything points into the block.
  void Shrink(uint32_t bytes) { data_ = ShrinkBlock(handle_, bytes); }

 private:
  BlockHandle handle_ = 0;
  uint8_t* data_ = nullptr;
};

struct ConductorEntry {
  int64_t time;  // absolute, in the file's ticks
  int16_t value;
};

inline constexpr int kMaxImportedTempos = 999;
inline constexpr int kMaxImportedSignatures = 199;

// What the whole file's tracks gather in file order.
struct FileReadState {
  bool opening = true;
  bool format0 = false;
  bool trustChunkLengths = true;
  std::array<bool, 16> claimed{};  // the channel's settings went to a track
  std::vector<ConductorEntry> tempo;
  std::vector<ConductorEntry> timeSig;
  std::vector<ConductorEntry> keySig;
  int lastTempo = -1;
  bool gmReset = false;
  bool gsReset = false;
  OwnedBlock streamArea;  // each track's delta stream, one block for them all
};

struct CapturedSettings {
  int16_t program = -1;
  int16_t bank = -1;
  int16_t volume = -1;
  int16_t pan = -65;
  int16_t reverb = -1;
  int16_t chorus = -1;
  bool Any() const;
};

struct ReadTrack {
  OwnedBlock events;  // pattern events ended by the end marker
  uint32_t size = 0;
  int unterminated = 0;
  std::string name;  // at most 20 characters; empty when the track names none
  int16_t channel = 0;  // 1..16 when exactly one channel was used, else 0
  bool applySettings = false;
  CapturedSettings settings;
  int64_t endOfTrack = 0;  // absolute time of the End of Track event
};

enum class TrackRead {
  Stored,       // `track` holds the result
  Empty,        // nothing storable: no track is made
  Unended,      // the track ends as bad data (no End of Track in its chunk, or a
                // system exclusive message without end) inside a chunk whose length
                // holds: it is dropped and the next chunk follows at `chunkEnd`
  Dropped,      // the track ran past the file or past 24-bit times, or ended as
                // bad data where no length can be trusted: no further tracks are read
  BadData,      // the file is refused
  OutOfMemory,  // reported by the allocator
};

// Reads the events of one track chunk. The cursor stands at its first event
// and `chunkEnd` is where the chunk's length says it ends. A track that
// reaches `chunkEnd` without End of Track is Unended when another chunk
// header (or the file's end) stands there; otherwise the length proved wrong:
// the file's chunk lengths are no longer trusted and the track is read on to
// its End of Track. The cursor is left after the End of Track event.
TrackRead ReadTrackEvents(SmfCursor& cursor, size_t chunkEnd, FileReadState& file,
                          ReadTrack& track);

// The index of numerator/denominator in the time-signature table, or -1.
int TimeSigIndexOf(int numerator, int denominator);

}  // namespace tessera

// The record buffer: takes written at interrupt time in the pattern event
// encoding, with the held-note table that fills in each note's length when
// it ends and the cycle wrap mark. Two 64,000-byte buffers alternate: at a
// pass boundary the writer only records where the take ends and moves on
// (to the other buffer when the user-interface thread has given it back),
// and the finished take waits in a small queue until the user-interface
// thread copies it out. Nothing here allocates after construction.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

namespace tessera::engine {

inline constexpr uint32_t kRecordBufferSize = 64000;
inline constexpr uint32_t kRecordBufferFull = 63990;  // a take is full past this offset
inline constexpr int kHeldNoteSlots = 64;
inline constexpr int kTakeQueueSize = 8;
inline constexpr uint8_t kFreeHeldNote = 0xFF;

struct HeldNote {
  uint8_t status = kFreeHeldNote;  // 0x90 | channel
  uint8_t note = 0;
  uint32_t lengthOffset = 0;  // of the length field in the current buffer
  int32_t start = 0;          // the note's time in its take
  int32_t startPosition = 0;  // the song position it arrived at
  bool nextPass = false;      // written after the wrap mark: it opens the next pass
};

// What the user-interface thread needs to merge a finished take.
struct TakeInfo {
  int32_t recordStart = 0;  // event times count from here, or from the open pattern's start
  int32_t takeEnd = 0;
  int16_t openPattern = -1;  // the pattern open in an editor when the take began
  int32_t patternStart = 0;
  int32_t patternEnd = 0;
  bool cycle = false;
  int32_t leftLocator = 0;
  bool overdub = false;
  bool multitrack = false;
  int16_t recordTrack = -1;
  std::array<int16_t, 16> channelTracks{};  // multitrack: the track of each channel, -1 none
  bool overflowed = false;
};

struct FinishedTake {
  int buffer = 0;
  uint32_t begin = 0;  // the take's bytes in that buffer
  uint32_t end = 0;
  TakeInfo info;
};

// A message's time as recorded: `time` is what is written, `raw` the time it
// would have without the cycle wrap, `wrapped` whether it opens the next pass.
struct RecordTime {
  int32_t time = 0;
  int32_t raw = 0;
  int32_t position = 0;
  bool wrapped = false;
  bool outside = false;  // played outside the punch: not recorded
};

struct RecordBuffer {
  RecordBuffer();
  std::array<std::unique_ptr<uint8_t[]>, 2> bytes;
  int current = 0;
  uint32_t regionStart = 0;  // where the take being written begins
  uint32_t offset = 0;       // the next byte to write
  int64_t wrapMark = -1;     // where events of the next pass begin, -1 none
  std::atomic<bool> overflow{false};
  std::array<HeldNote, kHeldNoteSlots> held{};
  std::array<FinishedTake, kTakeQueueSize> takes{};
  std::atomic<uint32_t> head{0};  // written by the recording side
  std::atomic<uint32_t> tail{0};  // written by the user-interface thread
};

// Writer side; the caller holds the engine lock.
// A new take: empties the held-note table, the wrap mark and the overflow
// flag, and starts at offset 0 of a buffer that no finished take still uses.
void StartTake(RecordBuffer& rb);
// Bytes of the take being written.
uint32_t TakeBytes(const RecordBuffer& rb);
// A channel message: a note-on with a velocity takes a held-note slot and a
// length placeholder of 1; a note-on with velocity 0 (note-offs arrive as
// that) fills in the held note's length and frees its slot; other messages
// are written with their one or two data bytes. Nothing is written once the
// take overflowed.
void RecordChannelMessage(RecordBuffer& rb, const RecordTime& t, uint8_t status, uint8_t data1,
                          uint8_t data2);
// A note written with its length known (mixer moves, drum keys).
void RecordNote(RecordBuffer& rb, const RecordTime& t, uint8_t status, uint8_t note,
                uint8_t velocity, uint32_t length);
// System exclusive bytes (0xF0 through 0xF7) at `time`; false, writing
// nothing, when they do not fit in the take.
bool RecordSysex(RecordBuffer& rb, const RecordTime& t, const uint8_t* data, uint32_t size);
// Ends the take: notes held since before the wrap mark get their length up
// to `endTime` and their slots are freed; the take (up to the wrap mark) is
// queued with `info`. With `continues` (a cycle pass) the events after the
// mark open the next take, and every note still held across the boundary
// sounds on in it from `nextTime`. False, with nothing changed, when the
// queue is full: the take then simply goes on.
bool EndTake(RecordBuffer& rb, const TakeInfo& info, int32_t endTime, bool continues,
             int32_t nextTime);
void ClearHeldNotes(RecordBuffer& rb);
int CountHeldNotes(const RecordBuffer& rb);

// User-interface side.
bool PeekFinishedTake(const RecordBuffer& rb, FinishedTake& take);
const uint8_t* FinishedTakeBytes(const RecordBuffer& rb, const FinishedTake& take);
// Gives the oldest finished take's bytes back to the writer.
void ReleaseFinishedTake(RecordBuffer& rb);
int PendingTakes(const RecordBuffer& rb);

}  // namespace tessera::engine

// Recording: where a take goes (a new pattern on the record track, several
// in multitrack recording, or the pattern open in an editor), when takes
// begin and end (record start, punch in and out, each cycle pass, play and
// stop), the time each recorded message gets, and the merge of finished
// takes into the song, which runs on the user-interface thread.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "engine/play_state.h"
#include "engine/record_buffer.h"

namespace tessera::engine {

struct Recorder {
  Recorder() { channelTracks.fill(-1); }
  RecordBuffer buffer;
  bool punch = false;
  const bool* transportPunch = nullptr;  // the transport's switch, when linked
  bool multitrack = false;
  // Multitrack: the first track in use and set to record on each channel.
  std::array<int16_t, 16> channelTracks;

  // The destination of the take being recorded.
  int16_t openPattern = -1;
  int32_t patternStart = 0;
  int32_t patternEnd = 0;

  std::atomic<uint32_t> takesEnded{0};          // counts every take handed to the merge
  const std::atomic<bool>* syncLost = nullptr;  // nothing is written while it is set
};

// The channel map of multitrack recording, from the tracks in use whose
// record flag is set (the lowest row wins a channel).
void RebuildChannelMap(Recorder& recorder, const Song& song);
int16_t ChannelTrack(const Recorder& recorder, uint8_t channel);

// The time a message is recorded at: the song position it was played at
// (from its time stamp on the engine clock, `playedMicros`, placed between
// the ticks and less the output's latency; -1: the current position),
// counted from the record start (or from the open pattern's start, up to its
// end - 1), never below 0. In cycle recording, a message within a twelfth
// of a beat before the right locator, or played past it before the song
// jumped back, opens the next pass. With punch on, one played before the
// punch in or after the punch out is outside the take.
RecordTime TimeNow(const Recorder& recorder, const Engine& engine, int64_t playedMicros = -1);

// Record start: a fresh take, its destination and its record start. With
// the lock held; the caller sets the song recording.
void PrepareTake(Recorder& recorder, Engine& engine);
// PrepareTake, and the song is recording.
void BeginTake(Recorder& recorder, Engine& engine);
// Hands the take ending at `takeEnd` to the merge. A cycle pass continues
// recording from the left locator; the caller sets the song playing
// otherwise. Safe at interrupt time: nothing is allocated or copied out.
void EndTake(Recorder& recorder, Engine& engine, int32_t takeEnd, bool continues);
// Stop while recording: a take with bytes ends at `takeEnd`.
void CloseTake(Recorder& recorder, Engine& engine, int32_t takeEnd);

// Writes a channel message (note-offs as note-ons with velocity 0) into the
// take at the time it was played (see TimeNow).
void RecordChannelInput(Recorder& recorder, Engine& engine, uint8_t status, uint8_t data1,
                        uint8_t data2, int64_t playedMicros = -1);
// A mixer move while recording (a packed message as the mixer sends it):
// written like input, a note with length 49.
void RecordMixerMove(Recorder& recorder, Engine& engine, uint32_t packed);
// A drum played from the computer keyboard while recording.
void RecordDrumNote(Recorder& recorder, Engine& engine, uint8_t status, uint8_t note,
                    uint8_t velocity, uint32_t length);
// Recording and writing: not after the take overflowed or sync was lost.
bool Recording(const Recorder& recorder, const Engine& engine);

// User-interface thread: copies out every finished take, gives its bytes
// back to the writer and merges it into the song. Returns the takes merged:
// a take that no pattern could hold (none free, or memory short) is discarded.
int MergeFinishedTakes(Recorder& recorder, Engine& engine);

}  // namespace tessera::engine

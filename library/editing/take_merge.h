// Putting a recorded take into the song. On a track the take becomes a
// pattern, and the patterns of the track that it overlaps are merged with
// it into one (in replace mode their events in the take's span go first).
// A multitrack take is split by channel onto the tracks that record each
// channel. A take recorded into the pattern open in an editor is added to
// it, unless the edit buffer cannot hold it: then it becomes a pattern of
// its own, so that nothing played is lost.
#pragma once

#include <array>
#include <cstdint>

namespace tessera {

struct Song;

struct RecordedTake {
  const uint8_t* events = nullptr;  // whole events, no end marker; times from `start`
  uint32_t size = 0;
  int32_t start = 0;  // song ticks the take covers
  int32_t end = 0;
  bool replace = false;  // replace mode, else overdub
};

// A parent pattern on the track holding the take and an end marker,
// inserted in time order under the play-change protocol, named after the
// track. -1 when the track's list or the pattern table is full (messages 31
// and 17) or memory is short.
int16_t AddTakePattern(Song& song, int16_t track, const RecordedTake& take);

// The take on the track, merged with every pattern of the track it overlaps
// (the open pattern excepted): one pattern spanning them all replaces them,
// keeping the settings and name of the earliest of them. Returns the
// pattern that holds the take, or -1 when none could be made.
int16_t MergeTakeOnTrack(Song& song, int16_t track, const RecordedTake& take);

// Splits the take by the low four bits of each channel event's status: each
// channel goes to `channelTracks[channel]` and is merged there; system
// exclusive, and channels that have no track, go to `otherTrack`. Returns
// the number of patterns made.
int SplitTakeByChannel(Song& song, const RecordedTake& take,
                       const std::array<int16_t, 16>& channelTracks, int16_t otherTrack);

enum class OpenPatternMerge { Merged, TooLarge, NotOpen, Failed };
// Adds the take's events (times from the open pattern's start) ahead of its
// end marker and re-sorts; in replace mode the events in [take.start,
// take.end) are deleted first. TooLarge (message 7, nothing changed) when
// the result would not fit in the edit buffer.
OpenPatternMerge MergeTakeIntoOpenPattern(Song& song, const RecordedTake& take);

}  // namespace tessera

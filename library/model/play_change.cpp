/*
 * Brackets song changes so that a running player finds its positions again. Each Begin takes the
 * engine lock, and its End calls the matching hooks if the sequencer is playing, then lets go.
 * Every Begin needs its End on the same thread, because the lock is a recursive mutex.
 */
#include "model/play_change.h"

#include "model/song.h"
#include "model/tracks.h"

namespace tessera {

bool SequencerPlaying(const Song& song) {
  const auto& hooks = song.playChange.hooks;
  return hooks.isPlaying && hooks.isPlaying();
}

void BeginPatternChange(Song& song, int16_t pattern) {
  int16_t track = pattern >= 0 && pattern < kPatternCount ? song.patterns[pattern].track : -1;
  BeginTrackChange(song, track);
}

void BeginTrackChange(Song& song, int16_t track) {
  PlayChange& pc = song.playChange;
  pc.lock.Lock();
  // Inside a batch no track is noted, since EndBatchChange re-finds all used tracks. An invalid
  // track still takes the lock, so the End call stays balanced.
  if (!pc.pending && !pc.batch && track >= 0 && track < kTrackCount) {
    pc.playSyncTrack = track;
    pc.pending = true;
    if (pc.hooks.invalidateTrack) pc.hooks.invalidateTrack(track);
  }
}

void EndTrackChange(Song& song) {
  PlayChange& pc = song.playChange;
  // Runs before the unlock, so a callback using TryLock cannot get in between the change and the
  // new position.
  if (pc.pending && pc.hooks.refindTrack && SequencerPlaying(song))
    pc.hooks.refindTrack(pc.playSyncTrack);
  pc.playSyncTrack = -1;
  pc.pending = false;
  pc.lock.Unlock();
}

void BeginBatchChange(Song& song) {
  song.playChange.lock.Lock();
  song.playChange.batch = true;
}

void EndBatchChange(Song& song) {
  PlayChange& pc = song.playChange;
  if (pc.hooks.refindTrack && SequencerPlaying(song)) {
    int highest = HighestUsedTrack(song);
    for (int16_t t = 0; t <= highest; ++t)
      if (song.tracks[t].inUse) pc.hooks.refindTrack(t);
  }
  pc.playSyncTrack = -1;
  pc.pending = false;
  pc.batch = false;
  pc.lock.Unlock();
}

void BeginConductorChange(Song& song) {
  song.playChange.lock.Lock();
  song.playChange.conductor = true;
}

void EndConductorChange(Song& song) {
  PlayChange& pc = song.playChange;
  if (pc.hooks.refindConductor && SequencerPlaying(song)) pc.hooks.refindConductor();
  pc.conductor = false;
  pc.lock.Unlock();
}

InterruptsOff::InterruptsOff(Song& song) : song_(song) { song_.playChange.lock.Lock(); }
InterruptsOff::~InterruptsOff() { song_.playChange.lock.Unlock(); }

}  // namespace tessera

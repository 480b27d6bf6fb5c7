// Watches a song's change bracket through the player hooks, as if the
// sequencer played: the value a probe reads when the bracket begins and
// ends, and whether another thread found the engine lock taken at the end.
// A change made inside the bracket shows the old value at the begin, the
// new one at the end, with the lock held. The hooks are restored afterwards.
#pragma once

#include <functional>
#include <thread>
#include <vector>

#include "model/play_change.h"
#include "model/song.h"

namespace tessera::test {

class BracketWatch {
 public:
  BracketWatch(Song& song, std::function<int()> probe)
      : song_(song), saved_(song.playChange.hooks), probe_(std::move(probe)) {
    PlayerHooks& hooks = song.playChange.hooks;
    hooks.isPlaying = [] { return true; };
    hooks.invalidateTrack = [this](int16_t track) {
      tracks.push_back(track);
      atBegin.push_back(probe_());
    };
    hooks.refindTrack = [this](int16_t) { AtEnd(); };
    hooks.refindConductor = [this] { AtEnd(); };
  }
  ~BracketWatch() { song_.playChange.hooks = saved_; }
  BracketWatch(const BracketWatch&) = delete;
  BracketWatch& operator=(const BracketWatch&) = delete;

  std::vector<int16_t> tracks;  // the tracks announced at each begin
  std::vector<int> atBegin, atEnd;
  std::vector<bool> lockedAtEnd;

 private:
  void AtEnd() {
    atEnd.push_back(probe_());
    bool taken = false;
    std::thread([&] {
      taken = !song_.playChange.lock.TryLock();
      if (!taken) song_.playChange.lock.Unlock();
    }).join();
    lockedAtEnd.push_back(taken);
  }

  Song& song_;
  PlayerHooks saved_;
  std::function<int()> probe_;
};

}  // namespace tessera::test

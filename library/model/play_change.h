// The play-change protocol: every writer of pattern memory, track lists or
// conductor lists brackets its change so that the real-time player re-finds
// its positions. The brackets hold the engine lock, which stands for
// "interrupts off": timer and input callbacks take it with try_lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

namespace tessera {

struct Song;

// What the player fills in; all are called on the UI thread with the engine
// lock held. Empty hooks mean no player is attached.
struct PlayerHooks {
  std::function<bool()> isPlaying;  // playing or recording
  std::function<void(int16_t track)> invalidateTrack;
  std::function<void(int16_t track)> refindTrack;  // at the current song position
  std::function<void()> refindConductor;           // the tempo position
};

// A callback that found the lock busy leaves its work waiting; the release
// hook, called by whoever lets go of the outermost hold while still holding
// it, serves that work at once instead of at the next callback.
class EngineLock {
 public:
  using ReleaseHook = void (*)(void* context);

  void Lock() {
    mutex_.lock();
    ++depth_;
  }
  void Unlock() {
    if (depth_ == 1) {
      ReleaseHook hook = hook_.load(std::memory_order_acquire);
      if (hook) hook(hookContext_.load(std::memory_order_acquire));
    }
    --depth_;
    mutex_.unlock();
  }
  bool TryLock() {
    if (!mutex_.try_lock()) return false;
    ++depth_;
    return true;
  }
  // Set and cleared with the lock held.
  void SetReleaseHook(ReleaseHook hook, void* context) {
    hookContext_.store(context, std::memory_order_release);
    hook_.store(hook, std::memory_order_release);
  }

 private:
  std::recursive_mutex mutex_;
  int depth_ = 0;  // only the holder touches it
  std::atomic<ReleaseHook> hook_{nullptr};
  std::atomic<void*> hookContext_{nullptr};
};

struct PlayChange {
  int16_t playSyncTrack = -1;
  bool pending = false;
  bool batch = false;
  bool conductor = false;
  EngineLock lock;
  PlayerHooks hooks;
};

bool SequencerPlaying(const Song& song);

void BeginPatternChange(Song& song, int16_t pattern);
void BeginTrackChange(Song& song, int16_t track);
void EndTrackChange(Song& song);
void BeginBatchChange(Song& song);
void EndBatchChange(Song& song);
void BeginConductorChange(Song& song);
void EndConductorChange(Song& song);

// Holds the engine lock for a short section that is not a song change (the
// sort's swaps, timing arithmetic).
class InterruptsOff {
 public:
  explicit InterruptsOff(Song& song);
  ~InterruptsOff();
  InterruptsOff(const InterruptsOff&) = delete;
  InterruptsOff& operator=(const InterruptsOff&) = delete;

 private:
  Song& song_;
};

}  // namespace tessera

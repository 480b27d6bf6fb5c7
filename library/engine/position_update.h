// The position message from the real-time side to the user interface: an
// atomic pending flag and one write to an eventfd that the shell watches.
// At most one update is outstanding; posting never allocates or blocks.
#pragma once

#include <atomic>
#include <cstdint>

namespace tessera::engine {

class PositionUpdate {
 public:
  PositionUpdate();  // makes the eventfd (UI thread)
  ~PositionUpdate();
  PositionUpdate(const PositionUpdate&) = delete;
  PositionUpdate& operator=(const PositionUpdate&) = delete;

  // Real-time side: posts when nothing is pending, the system exclusive
  // hold-off is zero and the ms clock moved since the last post. Returns
  // true when it posted.
  bool Post(uint32_t nowMs);

  // UI side: the descriptor to watch; Take reads the eventfd (true when a
  // post was waiting); Done clears the pending mark after the update ran.
  int Fd() const { return fd_; }
  bool Take();
  void Done() { pending_.store(false, std::memory_order_release); }
  bool Pending() const { return pending_.load(std::memory_order_acquire); }

  // Set to 40 when system exclusive arrives; each UI update counts it down.
  std::atomic<int> sysexHoldOff{0};
  void CountDownHoldOff();

 private:
  int fd_ = -1;
  std::atomic<bool> pending_{false};
  std::atomic<uint32_t> lastPostMs_{0xFFFFFFFF};
};

}  // namespace tessera::engine

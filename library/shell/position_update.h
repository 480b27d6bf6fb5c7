// The position message from the real-time side to the frame: an atomic
// "pending" flag and one eventfd write, so that at most one message is
// outstanding and the poster never allocates, blocks or touches a window.
#pragma once

#include <atomic>

namespace tessera {

class PositionUpdateChannel {
 public:
  PositionUpdateChannel();  // creates the eventfd; fd() is -1 when that failed
  ~PositionUpdateChannel();
  PositionUpdateChannel(const PositionUpdateChannel&) = delete;
  PositionUpdateChannel& operator=(const PositionUpdateChannel&) = delete;

  int fd() const { return fd_; }
  // Real-time safe: writes only when no message is outstanding.
  void Post();
  // On the frame's thread: takes the message; true when one was pending.
  bool Take();
  bool Pending() const { return pending_.load(std::memory_order_acquire); }

 private:
  int fd_ = -1;
  std::atomic<bool> pending_{false};
};

// The frame's channel while the frame exists, else nullptr; the engine posts here.
PositionUpdateChannel* PositionChannel();
void SetPositionChannel(PositionUpdateChannel* channel);

}  // namespace tessera

/*
 * Signals from the real-time side to the user interface through an eventfd, with atomics for the
 * state both share. Post raises the pending flag and then wakes the reader; Take empties the
 * counter but leaves the flag up, so further posts are refused until Done.
 */
#include "engine/position_update.h"

#include <sys/eventfd.h>
#include <unistd.h>

namespace tessera::engine {

PositionUpdate::PositionUpdate() : fd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

PositionUpdate::~PositionUpdate() {
  if (fd_ >= 0) close(fd_);
}

bool PositionUpdate::Post(uint32_t nowMs) {
  if (pending_.load(std::memory_order_acquire)) return false;
  if (sysexHoldOff.load(std::memory_order_relaxed) != 0) return false;
  if (lastPostMs_.load(std::memory_order_relaxed) == nowMs) return false;
  lastPostMs_.store(nowMs, std::memory_order_relaxed);
  // Raised before the write, so a woken reader already finds it set.
  pending_.store(true, std::memory_order_release);
  if (fd_ >= 0) {
    uint64_t one = 1;
    ssize_t written = write(fd_, &one, sizeof one);
    (void)written;  // a full counter still wakes the reader
  }
  return true;
}

bool PositionUpdate::Take() {
  if (fd_ < 0) return Pending();
  uint64_t count = 0;
  return read(fd_, &count, sizeof count) == ssize_t(sizeof count) && count > 0;
}

void PositionUpdate::CountDownHoldOff() {
  int value = sysexHoldOff.load(std::memory_order_relaxed);
  // A failed exchange reloads the value, so a hold-off set meanwhile is not overwritten by an old
  // count.
  while (value > 0 && !sysexHoldOff.compare_exchange_weak(value, value - 1)) {
  }
}

}  // namespace tessera::engine

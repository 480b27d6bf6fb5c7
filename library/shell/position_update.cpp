/*
 * Pairs an atomic flag with an eventfd so that one thread can wake another: Post raises the flag
 * and writes, Take drains the descriptor and lowers the flag.
 */
#include "shell/position_update.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace tessera {
namespace {

std::atomic<PositionUpdateChannel*> gChannel{nullptr};

}  // namespace

PositionUpdateChannel::PositionUpdateChannel() : fd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

PositionUpdateChannel::~PositionUpdateChannel() {
  if (fd_ >= 0) close(fd_);
}

void PositionUpdateChannel::Post() {
  if (fd_ < 0 || pending_.exchange(true, std::memory_order_acq_rel)) return;
  uint64_t one = 1;
  // The counter cannot overflow with one write per outstanding message.
  [[maybe_unused]] ssize_t written = write(fd_, &one, sizeof one);
}

bool PositionUpdateChannel::Take() {
  // Draining comes before lowering the flag. In the other order, a Post in between would have its
  // write drained while its flag stayed up, and later posts would write nothing.
  if (fd_ >= 0) {
    uint64_t count = 0;
    [[maybe_unused]] ssize_t got = read(fd_, &count, sizeof count);
  }
  return pending_.exchange(false, std::memory_order_acq_rel);
}

PositionUpdateChannel* PositionChannel() { return gChannel.load(std::memory_order_acquire); }

void SetPositionChannel(PositionUpdateChannel* channel) { gChannel.store(channel, std::memory_order_release); }

}  // namespace tessera

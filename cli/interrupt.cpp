/*
 * Constructing the object clears one process-wide flag and points SIGINT and SIGTERM at a handler
 * that sets it; destroying it restores the saved actions, so instances must nest.
 */
#include "interrupt.h"

namespace tessera::cli {
namespace {

std::atomic<bool> gInterrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler needs a lock-free flag");

extern "C" void OnInterrupt(int) { gInterrupted.store(true); }

}  // namespace

InterruptFlag::InterruptFlag() {
  // Cleared first, so a signal arriving once a handler is in is kept.
  gInterrupted.store(false);
  struct sigaction action {};
  action.sa_handler = &OnInterrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, &formerInt_);
  sigaction(SIGTERM, &action, &formerTerm_);
}

InterruptFlag::~InterruptFlag() {
  sigaction(SIGINT, &formerInt_, nullptr);
  sigaction(SIGTERM, &formerTerm_, nullptr);
}

const std::atomic<bool>* InterruptFlag::flag() const { return &gInterrupted; }

}  // namespace tessera::cli

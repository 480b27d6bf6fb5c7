// Ctrl+C (and SIGTERM) while playing or rendering: the handler only sets a
// flag, which the play loop reads at its next step and stops cleanly.
#pragma once

#include <atomic>
#include <csignal>

namespace tessera::cli {

class InterruptFlag {
 public:
  InterruptFlag();   // installs the handlers and clears the flag
  ~InterruptFlag();  // puts the former handlers back
  InterruptFlag(const InterruptFlag&) = delete;
  InterruptFlag& operator=(const InterruptFlag&) = delete;

  const std::atomic<bool>* flag() const;

 private:
  struct sigaction formerInt_ {};
  struct sigaction formerTerm_ {};
};

}  // namespace tessera::cli

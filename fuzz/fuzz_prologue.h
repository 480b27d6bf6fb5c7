// What every fuzz target shares: a reader's complaints are expected and go
// nowhere, and a broken promise aborts so that the fuzzer keeps the input.
#pragma once

#include <cstdlib>

#include "model/messages.h"

namespace tessera::fuzz {

inline void DiscardMessages() {
  class Discard : public MessageSink {
   public:
    void Show(const MessageReport&) override {}
    bool Ask(const MessageReport&) override { return false; }
  };
  static Discard discard;
  SetMessageSink(&discard);
}

inline void Require(bool ok) {
  if (!ok) std::abort();
}

}  // namespace tessera::fuzz

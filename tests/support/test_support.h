// Shared helpers of the core tests: a message recorder and a fresh song.
#pragma once

#include <memory>
#include <vector>

#include "model/messages.h"
#include "model/song.h"

namespace tessera::test {

// Records every message and answers questions with a preset reply.
class MessageRecorder : public MessageSink {
 public:
  MessageRecorder();
  ~MessageRecorder() override;
  void Show(const MessageReport& report) override;
  bool Ask(const MessageReport& report) override;
  std::vector<int> Ids() const;
  std::vector<MessageReport> reports;
  bool answer = false;

 private:
  MessageSink* previous_;
};

// Lifts the allocation budget again when a test ends.
class AllocBudget {
 public:
  // Allows `bytes` more bytes beyond what is allocated now.
  explicit AllocBudget(int64_t bytes);
  ~AllocBudget();
};

}  // namespace tessera::test

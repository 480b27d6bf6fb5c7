/*
 * Redirects messages and limits allocation for an object's lifetime.
 */
#include "support/test_support.h"

#include "model/memory.h"

namespace tessera::test {

// Holds the replaced sink, so nested recorders must end in reverse order.
MessageRecorder::MessageRecorder() : previous_(SetMessageSink(this)) {}
MessageRecorder::~MessageRecorder() { SetMessageSink(previous_); }
void MessageRecorder::Show(const MessageReport& report) { reports.push_back(report); }
bool MessageRecorder::Ask(const MessageReport& report) {
  reports.push_back(report);
  return answer;
}
std::vector<int> MessageRecorder::Ids() const {
  std::vector<int> ids;
  for (const auto& r : reports) ids.push_back(r.id);
  return ids;
}

AllocBudget::AllocBudget(int64_t bytes) {
  // The budget is a total, so bytes already allocated are added.
  SetAllocBudget(AllocatedBytes() + bytes);
  ClearAllocFailed();
}
AllocBudget::~AllocBudget() {
  SetAllocBudget(-1);
  // Keeps a recorded failure from reaching the next test.
  ClearAllocFailed();
}

}  // namespace tessera::test

/*
 * Checks the block allocator through its handles: zeroed contents, release, and the message and
 * flag that a failed allocation leaves behind.
 */
#include "model/memory.h"

#include <gtest/gtest.h>

#include "model/message_ids.h"
#include "support/test_support.h"

namespace tessera {
namespace {

TEST(AllocBlock, GivesZeroedBlocksWithDistinctHandles) {
  BlockHandle a = AllocBlock(100);
  // A request for zero bytes still gets a real handle, because handle 0 stands for failure.
  BlockHandle b = AllocBlock(0);
  ASSERT_GT(a, 0);
  ASSERT_GT(b, 0);
  EXPECT_NE(a, b);
  EXPECT_EQ(BlockSize(a), 100u);
  for (uint32_t i = 0; i < 100; ++i) ASSERT_EQ(BlockAddress(a)[i], 0);
  FreeBlock(a);
  FreeBlock(b);
  EXPECT_EQ(BlockAddress(a), nullptr);
  FreeBlock(a);  // freeing twice is harmless
}

TEST(AllocBlock, BudgetFailureReportsOnceAndSetsTheFlag) {
  test::MessageRecorder messages;
  // The first block uses up all 64 bytes, so a request for a single byte more must fail.
  test::AllocBudget budget(64);
  BlockHandle ok = AllocBlock(64);
  EXPECT_GT(ok, 0);
  EXPECT_FALSE(AllocFailed());
  EXPECT_EQ(AllocBlock(1), 0);
  EXPECT_TRUE(AllocFailed());
  ASSERT_EQ(messages.reports.size(), 1u);
  EXPECT_EQ(messages.reports[0].id, msg::kRunningShortOfMemory);
  EXPECT_EQ(messages.reports[0].text, "Running short of contiguous memory");
  EXPECT_EQ(messages.reports[0].caption, "Tessera Pro");
  EXPECT_EQ(messages.reports[0].icon, MessageIcon::Error);
  FreeBlock(ok);
  // The flag is cleared explicitly before the next attempt. With the budget still in scope, a
  // block of 64 bytes must fit again once the first has been freed.
  ClearAllocFailed();
  EXPECT_GT(ok = AllocBlock(64), 0);
  FreeBlock(ok);
}

}  // namespace
}  // namespace tessera

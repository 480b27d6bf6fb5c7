// Pattern memory: one heap block per parent pattern, named by a small
// non-zero handle. Every large allocation goes through AllocBlock so that
// running out of memory is reported one way and can be provoked in tests.
#pragma once

#include <cstdint>
#include <vector>

namespace tessera {

using BlockHandle = int16_t;

// Whether a new block is zero-filled. A work area that its caller writes
// before it reads can skip the filling: its untouched pages then cost nothing.
enum class BlockFill { Zero, None };

// Allocates a block; 0 on failure, after setting AllocFailed and reporting
// "Running short of contiguous memory". Call on the UI thread.
BlockHandle AllocBlock(uint32_t bytes, BlockFill fill = BlockFill::Zero);
// Gives back the end of a block beyond `bytes` (never grows it) and returns
// its address, which may change: only for a block nobody points into yet.
uint8_t* ShrinkBlock(BlockHandle handle, uint32_t bytes);
void FreeBlock(BlockHandle handle);
uint8_t* BlockAddress(BlockHandle handle);
uint32_t BlockSize(BlockHandle handle);

// A file image built outside pattern memory, under the same budget: sizes
// `image` to `bytes` zeroed bytes, or reports as AllocBlock does, leaves
// `image` empty and returns false.
bool AllocImage(std::vector<uint8_t>& image, uint64_t bytes);

bool AllocFailed();
void ClearAllocFailed();

// Test hook: the bytes that all live blocks together may hold; -1 lifts the
// limit. Also limits the number of live blocks when blocks >= 0.
void SetAllocBudget(int64_t bytes, int blocks = -1);
int64_t AllocatedBytes();
int LiveBlockCount();

}  // namespace tessera

/*
 * Hands out memory blocks by numbered handle from one program-wide table, so callers keep a handle
 * and ask for the address when they need it. Allocating claims a slot and adds to the running
 * totals that the optional budgets are tested against; freeing and shrinking take the bytes off
 * again. A refused allocation shows a message and sets a failure flag, which stays set until it is
 * cleared.
 */
#include "model/memory.h"

#include <array>
#include <cstdlib>
#include <memory>

#include "model/message_ids.h"
#include "model/messages.h"

namespace tessera {
namespace {

constexpr int kMaxBlocks = 32767;

// malloc rather than new: calloc knows that fresh pages from the system are
// already zero, and realloc can shrink a block without copying it.
struct FreeBytes {
  void operator()(uint8_t* p) const { std::free(p); }
};

struct Block {
  std::unique_ptr<uint8_t, FreeBytes> data;
  uint32_t size = 0;
};

struct Heap {
  std::array<Block, kMaxBlocks + 1> blocks;  // slot 0 unused: handle 0 means none
  int nextFree = 1;
  int64_t allocated = 0;
  int live = 0;
  // A negative budget means no limit, for bytes and blocks alike.
  int64_t budget = -1;
  int blockBudget = -1;
  bool failed = false;
};

Heap& TheHeap() {
  static Heap* heap = new Heap;  // lives for the program; blocks may outlive statics
  return *heap;
}

bool Valid(BlockHandle h) { return h > 0 && h <= kMaxBlocks && TheHeap().blocks[h].data; }

}  // namespace

BlockHandle AllocBlock(uint32_t bytes, BlockFill fill) {
  Heap& heap = TheHeap();
  bool fits = heap.live < kMaxBlocks &&
              (heap.budget < 0 || heap.allocated + bytes <= heap.budget) &&
              (heap.blockBudget < 0 || heap.live < heap.blockBudget);
  uint8_t* data = nullptr;
  if (fits) {
    // malloc(0) may return null, which would look like a failure, so an empty block takes one byte
    // while its recorded size stays 0.
    size_t n = bytes ? bytes : 1;
    data = static_cast<uint8_t*>(fill == BlockFill::Zero ? std::calloc(n, 1) : std::malloc(n));
  }
  if (!data) {
    heap.failed = true;
    ShowMessage(msg::kRunningShortOfMemory, {}, MessageIcon::Error);
    return 0;
  }
  int slot = heap.nextFree;
  while (heap.blocks[slot].data) slot = slot % kMaxBlocks + 1;
  heap.blocks[slot].data.reset(data);
  heap.blocks[slot].size = bytes;
  heap.nextFree = slot % kMaxBlocks + 1;
  heap.allocated += bytes;
  ++heap.live;
  return static_cast<BlockHandle>(slot);
}

bool AllocImage(std::vector<uint8_t>& image, uint64_t bytes) {
  Heap& heap = TheHeap();
  image.clear();
  bool fits =
      bytes <= UINT32_MAX && (heap.budget < 0 || heap.allocated + int64_t(bytes) <= heap.budget);
  if (fits) {
    try {
      image.assign(size_t(bytes), 0);
    } catch (const std::bad_alloc&) {
      fits = false;
    }
  }
  if (!fits) {
    heap.failed = true;
    ShowMessage(msg::kRunningShortOfMemory, {}, MessageIcon::Error);
    return false;
  }
  return true;
}

void FreeBlock(BlockHandle h) {
  if (!Valid(h)) return;
  Heap& heap = TheHeap();
  heap.allocated -= heap.blocks[h].size;
  heap.blocks[h].data.reset();
  heap.blocks[h].size = 0;
  --heap.live;
}

uint8_t* ShrinkBlock(BlockHandle h, uint32_t bytes) {
  if (!Valid(h)) return nullptr;
  Block& block = TheHeap().blocks[h];
  if (bytes >= block.size) return block.data.get();
  // The block may move, so addresses fetched earlier must be fetched again.
  void* smaller = std::realloc(block.data.get(), bytes ? bytes : 1);
  if (smaller) {  // a failed shrink keeps the block as it was
    // realloc has already disposed of the old pointer; release() keeps reset() from freeing it a
    // second time.
    block.data.release();
    block.data.reset(static_cast<uint8_t*>(smaller));
    // Needs the old size, so it precedes the update: 100 bytes cut to 40 takes off 60.
    TheHeap().allocated -= block.size - bytes;
    block.size = bytes;
  }
  return block.data.get();
}

uint8_t* BlockAddress(BlockHandle h) { return Valid(h) ? TheHeap().blocks[h].data.get() : nullptr; }
uint32_t BlockSize(BlockHandle h) { return Valid(h) ? TheHeap().blocks[h].size : 0; }

bool AllocFailed() { return TheHeap().failed; }
void ClearAllocFailed() { TheHeap().failed = false; }

void SetAllocBudget(int64_t bytes, int blocks) {
  TheHeap().budget = bytes;
  TheHeap().blockBudget = blocks;
}
int64_t AllocatedBytes() { return TheHeap().allocated; }
int LiveBlockCount() { return TheHeap().live; }

}  // namespace tessera

// Guarded large blocks for the native AddressSanitizer builds: a mapping of
// whole pages per block with an inaccessible page behind it, registered
// with the leak check as a place that may hold pointers. The block ends
// less than kBlockAlignment bytes before that page; the slack after its end
// and the rest of the first page before its start are poisoned by hand, and
// unpoisoned again before the mapping goes, so that no stale poison lies on
// addresses a later mapping may get.
#include "platform/NativeGuardedBlocks.h"

#if defined(__SANITIZE_ADDRESS__)
#define YUL_GUARDED_BLOCKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define YUL_GUARDED_BLOCKS 1
#endif
#endif

#if defined(YUL_GUARDED_BLOCKS)

#include <sanitizer/asan_interface.h>
#include <sanitizer/lsan_interface.h>
#include <stdint.h>
#include <sys/mman.h>
#include <unistd.h>

#include <mutex>

namespace {

constexpr size_t kBlockAlignment = 16;
// Blocks guarded at once; a further one is left to the sanitizer's heap.
constexpr int kMaxGuardedBlocks = 64;

struct GuardedBlock {
  uint8_t* block;
  size_t size;
  uint8_t* mapping;
  size_t body;  // the accessible pages; the guard page follows
};

GuardedBlock gBlocks[kMaxGuardedBlocks];
int gLiveBlocks;
std::mutex gLock;

size_t RoundUp(size_t value, size_t unit) { return (value + unit - 1) / unit * unit; }

GuardedBlock* Find(const void* block) {
  if (gLiveBlocks == 0 || block == nullptr)
    return nullptr;
  for (GuardedBlock& b : gBlocks)
    if (b.block == block)
      return &b;
  return nullptr;
}

GuardedBlock* FreeSlot() {
  for (GuardedBlock& b : gBlocks)
    if (b.block == nullptr)
      return &b;
  return nullptr;
}

}  // namespace

void* AllocGuardedBlock(size_t size) {
  if (size < kGuardedBlockMinSize)
    return nullptr;
  std::lock_guard<std::mutex> hold(gLock);
  GuardedBlock* slot = FreeSlot();
  const size_t page = size_t(sysconf(_SC_PAGESIZE));
  // The body rounded up to whole pages and the guard page must not wrap.
  if (slot == nullptr || size > SIZE_MAX - 2 * page)
    return nullptr;
  const size_t body = RoundUp(size, page);
  void* m = mmap(nullptr, body + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (m == MAP_FAILED)
    return nullptr;
  uint8_t* mapping = static_cast<uint8_t*>(m);
  if (mprotect(mapping + body, page, PROT_NONE) != 0) {
    munmap(mapping, body + page);
    return nullptr;
  }
  uint8_t* block = mapping + body - RoundUp(size, kBlockAlignment);
  ASAN_POISON_MEMORY_REGION(mapping, size_t(block - mapping));
  ASAN_POISON_MEMORY_REGION(block + size, size_t(mapping + body - (block + size)));
  // The leak check looks for pointers in the block, as in any heap block.
  __lsan_register_root_region(block, size);
  *slot = {block, size, mapping, body};
  gLiveBlocks++;
  return block;
}

size_t GuardedBlockSize(const void* block) {
  std::lock_guard<std::mutex> hold(gLock);
  const GuardedBlock* b = Find(block);
  return b == nullptr ? 0 : b->size;
}

bool FreeGuardedBlock(void* block) {
  std::lock_guard<std::mutex> hold(gLock);
  GuardedBlock* b = Find(block);
  if (b == nullptr)
    return false;
  __lsan_unregister_root_region(b->block, b->size);
  ASAN_UNPOISON_MEMORY_REGION(b->mapping, size_t(b->block - b->mapping));
  ASAN_UNPOISON_MEMORY_REGION(b->block + b->size,
                              size_t(b->mapping + b->body - (b->block + b->size)));
  munmap(b->mapping, b->body + size_t(sysconf(_SC_PAGESIZE)));
  *b = GuardedBlock{};
  gLiveBlocks--;
  return true;
}

#else

void* AllocGuardedBlock(size_t) { return nullptr; }
size_t GuardedBlockSize(const void*) { return 0; }
bool FreeGuardedBlock(void*) { return false; }

#endif

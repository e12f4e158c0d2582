// Large blocks of the native sanitizer builds: they keep what the heap's
// calls promise (zeroed, resized with their contents, freed), and a step
// past either end or a use after the free ends the process, as the
// sanitizer's own heap would. Builds without AddressSanitizer guard nothing
// and skip the checks that need it.
#include "platform/NativeGuardedBlocks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "platform/Memory.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

constexpr size_t kLarge = kGuardedBlockMinSize + 12345;

bool Guarding() {
  void* probe = AllocMemory(kLarge);
  const bool guarded = GuardedBlockSize(probe) == kLarge;
  FreeMemory(probe);
  return guarded;
}

TEST(NativeGuardedBlocks, KeepWhatTheHeapPromises) {
  auto* zeroed = static_cast<uint8_t*>(AllocZeroedMemory(kLarge));
  ASSERT_NE(zeroed, nullptr);
  for (size_t i = 0; i < kLarge; i += 4093)
    EXPECT_EQ(zeroed[i], 0) << i;
  EXPECT_EQ(zeroed[kLarge - 1], 0);
  for (size_t i = 0; i < kLarge; i++)
    zeroed[i] = uint8_t(i * 7);
  // Grown, shrunk, shrunk below the guarded sizes: the contents up to the
  // smaller size stay, and only the last block is on the heap.
  const size_t sizes[] = {3 * kLarge, kLarge + 1, 1000};
  uint8_t* block = zeroed;
  size_t kept = kLarge;
  for (size_t size : sizes) {
    block = static_cast<uint8_t*>(ResizeMemory(block, size));
    ASSERT_NE(block, nullptr) << size;
    kept = size < kept ? size : kept;
    for (size_t i = 0; i < kept; i++)
      ASSERT_EQ(block[i], uint8_t(i * 7)) << size << " at " << i;
    EXPECT_EQ(GuardedBlockSize(block), size >= kGuardedBlockMinSize && Guarding() ? size : 0);
  }
  FreeMemory(block);
  EXPECT_FALSE(FreeGuardedBlock(nullptr));
}

TEST(NativeGuardedBlocks, SmallBlocksStayOnTheHeap) {
  void* small = AllocMemory(kGuardedBlockMinSize - 1);
  EXPECT_EQ(GuardedBlockSize(small), 0u);
  EXPECT_FALSE(FreeGuardedBlock(small));
  FreeMemory(small);
}

// Sizes whose pages and guard page would wrap around the address space.
TEST(NativeGuardedBlocks, SizesNearTheAddressSpaceAreDeclined) {
  for (size_t below : {size_t(0), size_t(100), size_t(4096), size_t(8192)})
    EXPECT_EQ(AllocGuardedBlock(SIZE_MAX - below), nullptr) << below;
}

#if defined(__SANITIZE_ADDRESS__)
TEST(NativeGuardedBlocks, PointersInsideThemKeepTheirTargetsFromTheLeakCheck) {
  auto** block = static_cast<void**>(AllocMemory(kLarge));
  ASSERT_EQ(GuardedBlockSize(block), kLarge);
  block[1000] = AllocMemory(64);  // held by nothing else
  EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
  FreeMemory(block[1000]);
  FreeMemory(block);
}
#endif

void Touch(volatile uint8_t* p) { *p = 1; }

TEST(NativeGuardedBlocksDeathTest, StepsOutsideOrAfterTheFreeEndTheProcess) {
  if (!Guarding())
    GTEST_SKIP() << "nothing is guarded without AddressSanitizer";
  struct Case {
    const char* what;
    size_t size;
    ptrdiff_t at;  // from the block's end, or from its start when negative
  } cases[] = {
      {"just past an odd end", kLarge, 0},
      {"past a whole-page end", kGuardedBlockMinSize, 0},
      {"far past the end", kLarge, 4096},
      {"just before the start", kLarge, -1},
  };
  for (const Case& c : cases) {
    EXPECT_DEATH(
        {
          auto* block = static_cast<uint8_t*>(AllocMemory(c.size));
          Touch(c.at < 0 ? block + c.at : block + c.size + c.at);
        },
        "")
        << c.what;
  }
  EXPECT_DEATH(
      {
        auto* block = static_cast<uint8_t*>(AllocMemory(kLarge));
        FreeMemory(block);
        Touch(block + 100);
      },
      "")
      << "a use after the free";
}

}  // namespace

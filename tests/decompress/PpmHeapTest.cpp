// The PPM model's memory against hand-worked numbers: the layout of a 1 MiB
// heap, the size classes, growing and shrinking blocks, the merge of free
// neighbours and the last resort from the text area.
#include <gtest/gtest.h>

#include "decompress/PpmHeap.h"

namespace {

constexpr uint32_t kUnit = kPpmUnitSize;
constexpr uint32_t kMiB = 1 << 20;

struct Heap : PpmHeap {
  Heap() {
    Allocate(1);
    Reset();
  }
  size_t ListLength(int index) const {
    size_t n = 0;
    for (uint32_t b = freeLists[index]; b != 0; n++)
      memcpy(&b, At(b), 4);
    return n;
  }
  // Leaves no untouched gap, so every request must come from the lists,
  // the merge or the text area.
  void CloseGap() { highUnit = lowUnit; }
};

TEST(PpmHeap, LayoutOfOneMegabyte) {
  Heap h;
  EXPECT_EQ(h.allocatedSize, kMiB);
  EXPECT_EQ(h.highUnit - h.lowUnit, 917448u);
  EXPECT_EQ((h.highUnit - h.lowUnit) / kUnit, 76454u);
  EXPECT_EQ(h.unitsStart, 131128u);
  EXPECT_EQ(h.textPos, 0u);
  EXPECT_EQ(h.highUnit, kMiB);
  EXPECT_EQ(h.heapEnd, kMiB - 4);
  // 1,048,584 bytes are allocated: the spare bytes past the size are there
  // (a sanitizer sees a shorter block) and read zero.
  for (uint32_t i = kMiB; i < 1048584; i++)
    EXPECT_EQ(h.At(i)[0], 0) << i;
}

TEST(PpmHeap, SizeClasses) {
  Heap h;
  const uint8_t expected[kPpmClassCount] = {
      1,  2,  3,  4,  6,  8,  10, 12, 15, 18, 21, 24,  28,  32,  36,  40,  44,  48,  52,
      56, 60, 64, 68, 72, 76, 80, 84, 88, 92, 96, 100, 104, 108, 112, 116, 120, 124, 128};
  for (int i = 0; i < kPpmClassCount; i++)
    EXPECT_EQ(h.indexToUnits[i], expected[i]) << i;
  const struct {
    uint32_t units, index;
  } cases[] = {{1, 0},  {4, 3},  {5, 4},  {6, 4},   {7, 5},    {8, 5},   {13, 8},
               {14, 8}, {15, 8}, {16, 9}, {29, 13}, {127, 37}, {128, 37}};
  for (auto c : cases)
    EXPECT_EQ(h.unitsToIndex[c.units - 1], c.index) << c.units;
}

TEST(PpmHeap, TakingAndGrowing) {
  Heap h;
  const uint32_t low = h.lowUnit;
  EXPECT_EQ(h.TakeUnits(5), low);  // a 6-unit block
  EXPECT_EQ(h.lowUnit, low + 6 * kUnit);
  const uint32_t high = h.highUnit;
  EXPECT_EQ(h.TakeContextUnit(), high - kUnit);

  // 5 to 6 units: the 6-unit block already holds them.
  EXPECT_EQ(h.GrowBlock(low, 5), low);
  // 4 to 5 units: moved to a 6-unit block, the 4-unit one freed, its
  // first 48 bytes kept.
  const uint32_t four = h.TakeUnits(4);
  memset(h.At(four), 0x5A, 4 * kUnit);
  const uint32_t grown = h.GrowBlock(four, 4);
  EXPECT_NE(grown, four);
  EXPECT_EQ(h.freeLists[3], four);
  for (uint32_t i = 0; i < 4 * kUnit; i++)
    ASSERT_EQ(h.At(grown)[i], 0x5A) << i;
}

TEST(PpmHeap, Shrinking) {
  Heap h;
  const uint32_t six = h.TakeUnits(6);
  EXPECT_EQ(h.ShrinkBlock(six, 6, 5), six);
  // 8 to 3 units with list 2 empty: the block stays, its last 5 units go
  // back as a 4-unit block on list 3 and a 1-unit block on list 0.
  const uint32_t eight = h.TakeUnits(8);
  EXPECT_EQ(h.ShrinkBlock(eight, 8, 3), eight);
  EXPECT_EQ(h.freeLists[3], eight + 3 * kUnit);
  EXPECT_EQ(h.freeLists[0], eight + 7 * kUnit);
  EXPECT_EQ(h.ListLength(3), 1u);
  EXPECT_EQ(h.ListLength(0), 1u);
  // With list 2 holding a block, the contents move there instead.
  const uint32_t other = h.TakeUnits(8);
  memset(h.At(other), 0x33, 3 * kUnit);
  const uint32_t three = h.TakeUnits(3);
  h.FreeBlock(three, 3);
  EXPECT_EQ(h.ShrinkBlock(other, 8, 3), three);
  EXPECT_EQ(h.At(three)[3 * kUnit - 1], 0x33);
  EXPECT_EQ(h.freeLists[5], other);
}

// Free blocks side by side merge once a request finds nothing: the merge
// runs first, then the request of 120 units takes a larger merged block
// (its tail goes back) or falls back to the text area.
constexpr int64_t kFromText = -1;
struct MergeCase {
  const char* name;
  std::vector<uint32_t> blocks;                 // units of adjacent blocks, all freed
  int64_t taken;                                // first unit of the block the request gets
  std::vector<std::pair<int, uint32_t>> lists;  // list, first unit of the block on it
};

TEST(PpmHeap, MergingFreeNeighbours) {
  const MergeCase cases[] = {
      {"4 and 2", {4, 2}, kFromText, {{4, 0}}},
      // 300 units: 128 and 128 on list 37, 44 on list 16; the request takes
      // the second 128 (the head of list 37) and returns its last 8 units.
      {"3 x 100", {100, 100, 100}, 128, {{37, 0}, {16, 256}, {5, 248}}},
      {"4 and 3", {4, 3}, kFromText, {{4, 0}, {0, 6}}},
  };
  for (const MergeCase& c : cases) {
    Heap h;
    const uint32_t first = h.lowUnit;
    for (uint32_t units : c.blocks)
      h.TakeUnits(units);
    const uint32_t used = h.TakeContextUnit();  // in use after the blocks: never merged
    (void)used;
    h.lowUnit = h.highUnit;
    uint32_t at = first;
    for (uint32_t units : c.blocks) {
      h.FreeBlock(at, units);
      at += h.ClassUnits(units) * kUnit;
    }
    const uint32_t textTop = h.unitsStart;
    const uint32_t expected =
        c.taken == kFromText ? textTop - 120 * kUnit : first + uint32_t(c.taken) * kUnit;
    EXPECT_EQ(h.TakeUnits(120), expected) << c.name;
    size_t onLists = 0;
    for (int i = 0; i < kPpmClassCount; i++)
      onLists += h.ListLength(i);
    EXPECT_EQ(onLists, c.lists.size()) << c.name;
    for (auto [list, unit] : c.lists) {
      bool found = false;
      for (uint32_t b = h.freeLists[list]; b != 0 && !found; memcpy(&b, h.At(b), 4))
        found = b == first + unit * kUnit;
      EXPECT_TRUE(found) << c.name << ": list " << list << " unit " << unit;
    }
  }
}

TEST(PpmHeap, MergeStopsAtTheGap) {
  Heap h;
  const uint32_t two = h.TakeUnits(2);
  // A gap of 2 units whose bytes look like a free block.
  h.highUnit = h.lowUnit + 2 * kUnit;
  const uint8_t stamp[4] = {0xFF, 0xFF, 2, 0};
  memcpy(h.At(h.lowUnit), stamp, 4);
  h.FreeBlock(two, 2);
  h.TakeUnits(4);  // too big for the gap: merge, then the text area
  EXPECT_EQ(h.freeLists[1], two);
  EXPECT_EQ(h.ListLength(1), 1u);
  EXPECT_EQ(h.ListLength(3), 0u);
}

TEST(PpmHeap, TextAreaNeedsMoreThanTheBlock) {
  for (uint32_t extra : {0u, 1u}) {
    Heap h;
    h.CloseGap();
    h.TakeUnits(1);  // the first fallback merges; later ones go on
    h.textPos = h.unitsStart - 3 * kUnit - extra;
    const uint32_t got = h.TakeUnits(3);
    if (extra == 0)
      EXPECT_EQ(got, 0u);
    else
      EXPECT_EQ(got, h.unitsStart);
  }
}

TEST(PpmHeap, SameSizeKeepsTheMemory) {
  PpmHeap h;
  h.Allocate(2);
  uint8_t* start = h.heapStart;
  h.Allocate(2);
  EXPECT_EQ(h.heapStart, start);
  h.Allocate(1);
  EXPECT_EQ(h.allocatedSize, kMiB);
  h.Release();
  EXPECT_EQ(h.allocatedSize, 0u);
  EXPECT_EQ(h.heapStart, nullptr);
}

}  // namespace

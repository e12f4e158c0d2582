// The PPM model's sub-allocator: size classes, the free lists, the cut from
// the untouched gap, the merge of free neighbours and the last resort that
// takes units from the top of the text area.
#include "decompress/PpmHeap.h"

#include "platform/ErrorState.h"
#include "platform/Memory.h"

namespace {

// Spare bytes above the stream's size: a whole unit, so that a context at
// heapEnd fits, and the merge can read a stamp past the last block.
uint32_t AllocationSize(uint32_t size) {
  return kPpmUnitSize * (size / kPpmUnitSize) + kPpmUnitSize;
}

// Sizes of the classes: 1 to 4 units by one, to 12 by two, to 24 by three,
// then by four up to 128.
[[gnu::cold]] void FillClassSizes(uint8_t* indexToUnits) {
  uint32_t units = 0;
  for (int i = 0; i < kPpmClassCount; i++) {
    units += i < 4 ? 1 : i < 8 ? 2 : i < 12 ? 3 : 4;
    indexToUnits[i] = uint8_t(units);
  }
}

}  // namespace

[[gnu::cold]] bool PpmHeap::Allocate(uint32_t megabytes) {
  const uint32_t size = megabytes * kPpmMegabyte;
  if (size == allocatedSize)
    return true;
  Release();
  const uint32_t bytes = AllocationSize(size);
  heapStart = static_cast<uint8_t*>(AllocMemory(bytes));
  if (heapStart == nullptr) {
    gErrorState.FailOutOfMemory();
    return false;
  }
  // The merge reads the first two bytes past the stream's size as a stamp.
  memset(heapStart + size, 0, bytes - size);
  heapEnd = kPpmUnitSize * (size / kPpmUnitSize);
  allocatedSize = size;
  return true;
}

[[gnu::cold]] void PpmHeap::Release() {
  if (allocatedSize == 0)
    return;
  allocatedSize = 0;
  FreeMemory(heapStart);
  heapStart = nullptr;
  // No context is valid without memory.
  heapEnd = textPos = 0;
}

[[gnu::cold]] void PpmHeap::Reset() {
  memset(freeLists, 0, sizeof(freeLists));
  textPos = 0;
  mergeCountdown = 0;
  const uint32_t units = 7 * kPpmUnitSize * (allocatedSize / 8 / kPpmUnitSize);
  unitsStart = lowUnit = allocatedSize - units;
  highUnit = lowUnit + units;
  FillClassSizes(indexToUnits);
  for (uint32_t k = 0, i = 0; k < kPpmMaxUnits; k++) {
    i += indexToUnits[i] < k + 1;
    unitsToIndex[k] = uint8_t(i);
  }
}

uint32_t PpmHeap::TakeContextUnit() {
  if (highUnit != lowUnit) {
    highUnit -= kPpmUnitSize;
    return highUnit;
  }
  if (freeLists[0] != 0)
    return Pop(0);
  return TakeUnitsSlow(0);
}

uint32_t PpmHeap::TakeUnits(uint32_t n) {
  const int index = unitsToIndex[n - 1];
  if (freeLists[index] != 0)
    return Pop(index);
  const uint32_t bytes = kPpmUnitSize * indexToUnits[index];
  if (bytes <= highUnit - lowUnit) {
    uint32_t block = lowUnit;
    lowUnit += bytes;
    return block;
  }
  return TakeUnitsSlow(index);
}

uint32_t PpmHeap::TakeUnitsSlow(int index) {
  if (mergeCountdown == 0) {
    mergeCountdown = kPpmMergePeriod;
    MergeFreeBlocks();
    if (freeLists[index] != 0)
      return Pop(index);
  }
  for (int i = index + 1; i < kPpmClassCount; i++) {
    if (freeLists[i] != 0) {
      uint32_t block = Pop(i);
      ReturnTail(block, i, index);
      return block;
    }
  }
  mergeCountdown--;
  const uint32_t bytes = kPpmUnitSize * indexToUnits[index];
  if (unitsStart - textPos > bytes) {
    unitsStart -= bytes;
    return unitsStart;
  }
  return 0;
}

void PpmHeap::ReturnTail(uint32_t block, int oldIndex, int newIndex) {
  uint32_t rest = indexToUnits[oldIndex] - indexToUnits[newIndex];
  uint32_t p = block + kPpmUnitSize * indexToUnits[newIndex];
  int k = unitsToIndex[rest - 1];
  if (indexToUnits[k] != rest) {
    k--;
    Push(k, p);
    p += kPpmUnitSize * indexToUnits[k];
    rest -= indexToUnits[k];
  }
  Push(unitsToIndex[rest - 1], p);
}

uint32_t PpmHeap::GrowBlock(uint32_t block, uint32_t n) {
  const int oldIndex = unitsToIndex[n - 1];
  if (oldIndex == unitsToIndex[n])
    return block;
  uint32_t grown = TakeUnits(n + 1);
  if (grown == 0)
    return 0;
  memcpy(heapStart + grown, heapStart + block, kPpmUnitSize * n);
  Push(oldIndex, block);
  return grown;
}

uint32_t PpmHeap::ShrinkBlock(uint32_t block, uint32_t n, uint32_t m) {
  const int oldIndex = unitsToIndex[n - 1];
  const int newIndex = unitsToIndex[m - 1];
  if (oldIndex == newIndex)
    return block;
  if (freeLists[newIndex] != 0) {
    uint32_t smaller = Pop(newIndex);
    memcpy(heapStart + smaller, heapStart + block, kPpmUnitSize * m);
    Push(oldIndex, block);
    return smaller;
  }
  ReturnTail(block, oldIndex, newIndex);
  return block;
}

void PpmHeap::FreeBlock(uint32_t block, uint32_t n) { Push(unitsToIndex[n - 1], block); }

// During the merge every free block carries the stamp, its unit count and
// the links of a doubly linked ring. The ring's head lives outside the
// memory; the link value 0 stands for it.
[[gnu::cold]] void PpmHeap::MergeFreeBlocks() {
  constexpr uint32_t kHead = 0;
  uint32_t headLinks[2] = {kHead, kHead};  // next, previous
  auto link = [&](uint32_t node, int which) -> uint32_t {
    return node == kHead ? headLinks[which] : Load32(node + 4 + 4 * uint32_t(which));
  };
  auto setLink = [&](uint32_t node, int which, uint32_t to) {
    if (node == kHead)
      headLinks[which] = to;
    else
      Store32(node + 4 + 4 * uint32_t(which), to);
  };
  auto unlink = [&](uint32_t node) {
    uint32_t next = link(node, 0), prev = link(node, 1);
    setLink(prev, 0, next);
    setLink(next, 1, prev);
  };
  auto stamp = [&](uint32_t node) {
    uint16_t v;
    memcpy(&v, heapStart + node, sizeof(v));
    return v;
  };
  auto count = [&](uint32_t node) {
    uint16_t v;
    memcpy(&v, heapStart + node + 2, sizeof(v));
    return uint32_t(v);
  };
  auto setCount = [&](uint32_t node, uint32_t n) {
    uint16_t v = uint16_t(n);
    memcpy(heapStart + node + 2, &v, sizeof(v));
  };

  if (lowUnit != highUnit)
    heapStart[lowUnit] = 0;  // the gap never reads as a free block

  for (int i = 0; i < kPpmClassCount; i++) {
    while (freeLists[i] != 0) {
      uint32_t block = Pop(i);
      uint32_t next = headLinks[0];
      setLink(block, 0, next);
      setLink(block, 1, kHead);
      setLink(next, 1, block);
      headLinks[0] = block;
      memcpy(heapStart + block, &kPpmMergeStamp, sizeof(kPpmMergeStamp));
      setCount(block, indexToUnits[i]);
    }
  }

  for (uint32_t p = headLinks[0]; p != kHead; p = link(p, 0)) {
    for (;;) {
      uint32_t follower = p + kPpmUnitSize * count(p);
      if (stamp(follower) != kPpmMergeStamp || count(p) + count(follower) >= kPpmMergeLimit)
        break;
      unlink(follower);
      setCount(p, count(p) + count(follower));
    }
  }

  while (headLinks[0] != kHead) {
    uint32_t p = headLinks[0];
    unlink(p);
    uint32_t n = count(p);
    for (; n > kPpmMaxUnits; n -= kPpmMaxUnits, p += kPpmUnitSize * kPpmMaxUnits)
      Push(kPpmClassCount - 1, p);
    int k = unitsToIndex[n - 1];
    if (indexToUnits[k] != n) {
      k--;
      uint32_t rest = n - indexToUnits[k];
      Push(int(rest) - 1, p + kPpmUnitSize * indexToUnits[k]);
    }
    Push(k, p);
  }
}

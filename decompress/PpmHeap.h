// The memory of the PPM model: one block whose size the packed stream
// chooses, with a text area of one byte per symbol growing from the bottom
// and a unit area above it, handed out in 12-byte units from 38 size classes
// with a free list each.
//
// When and where a request fails is part of the data format (the model
// restarts when memory runs out), so every order, size and test below is
// fixed. Everything inside the block is addressed by 32-bit offsets from its
// start (0 is null), so the model is the same in 32-bit and 64-bit builds.
// A block in use never begins with 0xFFFF: that stamp marks a free block
// during a merge of free neighbours.
#pragma once

#include <stdint.h>
#include <string.h>

#include "decompress/PpmFormat.h"

class PpmHeap {
public:
  PpmHeap() = default;
  ~PpmHeap() { Release(); }
  PpmHeap(const PpmHeap&) = delete;
  PpmHeap& operator=(const PpmHeap&) = delete;

  // Holds megabytes MiB (1 to 256), keeping the memory when that is the
  // size held already. A failed allocation ends the process (exit code 8).
  bool Allocate(uint32_t megabytes);
  void Release();
  // Lays the memory out afresh; everything stored before is dropped.
  void Reset();

  // Each returns a block offset, or 0 when the memory is exhausted.
  uint32_t TakeContextUnit();
  uint32_t TakeUnits(uint32_t n);  // n from 1 to 128
  // A block of n + 1 units keeping the first n units; the old block is
  // released only when a new one was found.
  uint32_t GrowBlock(uint32_t block, uint32_t n);
  // A block of m < n units keeping the first m units.
  uint32_t ShrinkBlock(uint32_t block, uint32_t n, uint32_t m);
  void FreeBlock(uint32_t block, uint32_t n);

  uint8_t* At(uint32_t offset) const { return heapStart + offset; }
  uint32_t ClassUnits(uint32_t n) const { return indexToUnits[unitsToIndex[n - 1]]; }

  uint32_t allocatedSize = 0;  // bytes chosen by the stream; 0 without memory
  uint8_t indexToUnits[kPpmClassCount] = {};
  uint8_t unitsToIndex[kPpmMaxUnits] = {};
  uint8_t mergeCountdown = 0;
  uint8_t* heapStart = nullptr;
  // Offsets from heapStart.
  uint32_t lowUnit = 0;   // blocks are cut upward from here
  uint32_t highUnit = 0;  // and context units downward from here
  uint32_t freeLists[kPpmClassCount] = {};
  uint32_t textPos = 0;     // the next free byte of the text area
  uint32_t unitsStart = 0;  // the bottom of the unit area, the top of the text area
  uint32_t heapEnd = 0;     // 12 x (size / 12): the highest valid context

private:
  uint32_t TakeUnitsSlow(int index);
  void MergeFreeBlocks();
  void ReturnTail(uint32_t block, int oldIndex, int newIndex);

  uint32_t Load32(uint32_t offset) const {
    uint32_t v;
    memcpy(&v, heapStart + offset, sizeof(v));
    return v;
  }
  void Store32(uint32_t offset, uint32_t v) { memcpy(heapStart + offset, &v, sizeof(v)); }
  void Push(int index, uint32_t block) {
    Store32(block, freeLists[index]);
    freeLists[index] = block;
  }
  uint32_t Pop(int index) {
    uint32_t block = freeLists[index];
    freeLists[index] = Load32(block);
    return block;
  }
};

// The window flush with the filter stage: the window passes to the data
// flow in order, and each pending instance whose block is wholly decoded
// runs on the filter machine, its output passed on in place of the block.
//
// A flush walks the pending instances in record order. The bytes before a
// due block are passed on, then the block is placed at address 0 of the
// machine and its filter run; instances queued on the same block for the
// previous output's length run on that output in turn, and only the last
// output is passed on. A block not yet complete holds the flush back at its
// start; a later flush goes on from there.
//
// Filter output is capped at the entry's size like plain output. Once the
// entry has passed its size or its filters have used up their work, no
// further filter runs: the remaining due blocks are dropped, since nothing
// of them could be passed on.
#include <string.h>

#include "decompress/FilterEntry.h"
#include "decompress/LzDecoder.h"
#include "platform/UiCallbacks.h"

void LzDecoder::ResetFilterWork() {
  packedSinceGrant = 0;
  grantedPos = windowPos;
  filterVm.workLeft = kFilterWorkPerEntry < filterWorkLimit ? kFilterWorkPerEntry : filterWorkLimit;
}

// Before a flush runs filters: the bytes decoded since the last one earn
// the entry more work, at most what the packed bytes read since then earn,
// up to filterWorkLimit left; an entry that has used its work up earns
// none. Fewer bytes than the window holds are decoded between two flushes,
// so their share fits in 32 bits (and a packed count that wraps past 4 GiB
// only earns less).
[[gnu::cold]] void LzDecoder::GrantFilterWork() {
  constexpr uint32_t kDecodedPerPacked = kFilterWorkPerPackedByte / kFilterWorkPerDecodedByte;
  static_assert(uint64_t(kWindowSize) * kFilterWorkPerDecodedByte <= uint64_t(UINT32_MAX) + 1);
  uint32_t decoded = (windowPos - grantedPos) & kWindowMask;
  if (packedSinceGrant < decoded / kDecodedPerPacked)
    decoded = packedSinceGrant * kDecodedPerPacked;
  grantedPos = windowPos;
  packedSinceGrant = 0;
  const uint32_t earned = decoded * kFilterWorkPerDecodedByte;
  const uint32_t left = filterVm.workLeft;
  if (left != 0)
    filterVm.workLeft = earned < filterWorkLimit - left ? left + earned : filterWorkLimit;
}

bool LzDecoder::FiltersExhausted() const { return filterVm.workLeft == 0; }

[[gnu::cold]] void LzDecoder::CompactPendingFilters() {
  if (!pendingHasGaps)
    return;
  int32_t kept = 0;
  for (int32_t i = 0; i < pendingFilters.count; i++)
    if (pendingFilters.data[i] != nullptr)
      pendingFilters.data[kept++] = pendingFilters.data[i];
  pendingFilters.Resize(kept);
  pendingHasGaps = false;
}

[[gnu::cold]] void LzDecoder::ClearFilters() {
  for (int32_t i = 0; i < filterDefinitions.count; i++)
    DeleteFilterEntry(filterDefinitions.data[i]);
  for (int32_t i = 0; i < pendingFilters.count; i++)
    DeleteFilterEntry(pendingFilters.data[i]);
  filterDefinitions.Resize(0);
  pendingFilters.Resize(0);
  oldFilterLengths.Resize(0);
  lastFilterNumber = 0;
  liveFilterCode = 0;
  pendingHasGaps = false;
}

void LzDecoder::RunFilter(VmProgram* program) {
  program->filteredData = filterVm.memory;
  program->filteredSize = 0;
  // Without its fixed global area an instance has nothing defined to run.
  if (program->globalData.count < int32_t(kVmGlobalFixedSize))
    return;
  program->initialRegisters[kVmRegisterWritten] = uint32_t(written);
  FilterVm::SetValue(program->globalData.data + kGlobalWrittenLow, uint32_t(written));
  FilterVm::SetValue(program->globalData.data + kGlobalWrittenHigh, uint32_t(written >> 32));
  filterVm.RunProgram(program);
}

// One instance over the block at address 0, with the global data its
// definition kept from earlier runs going in and the data this run keeps
// going back. Frees the instance; *out and *size are its output.
[[gnu::cold]] void LzDecoder::RunInstance(int32_t index, const uint8_t** out, uint32_t* size) {
  FilterEntry* instance = pendingFilters.data[index];
  pendingFilters.data[index] = nullptr;
  pendingHasGaps = true;
  *out = filterVm.memory;
  *size = 0;
  if (written <= outputLimit && !FiltersExhausted()) {
    ByteBuffer& kept = filterDefinitions.data[instance->filterNumber]->program.globalData;
    ByteBuffer& global = instance->program.globalData;
    if (kept.count > int32_t(kVmGlobalFixedSize)) {
      global.Resize(kept.count);
      memcpy(global.data + kVmGlobalFixedSize, kept.data + kVmGlobalFixedSize,
             size_t(kept.count) - kVmGlobalFixedSize);
    }
    RunFilter(&instance->program);
    KeepUiAlive();
    if (global.count > int32_t(kVmGlobalFixedSize)) {
      if (kept.count < global.count) {
        int32_t old = kept.count;
        kept.Resize(global.count);
        memset(kept.data + old, 0, size_t(global.count - old));
      }
      memcpy(kept.data + kVmGlobalFixedSize, global.data + kVmGlobalFixedSize,
             size_t(global.count) - kVmGlobalFixedSize);
    } else {
      kept.Resize(0);
    }
    *out = instance->program.filteredData;
    *size = instance->program.filteredSize;
  }
  // A run takes the block placed for it; one that did not take place (the
  // entry done, or no program to run) must leave it to no later run.
  filterVm.DropPlacedBlock();
  DeleteFilterEntry(instance);
}

// Runs the instance at index over its block and the chain of instances on
// its output; returns the index of the last one run.
int32_t LzDecoder::RunBlockFilters(int32_t index) {
  const FilterEntry* first = pendingFilters.data[index];
  const uint32_t start = first->blockStart;
  const uint32_t length = first->blockLength;
  const uint32_t end = (start + length) & kWindowMask;
  if (start < end || end == 0) {
    filterVm.PlaceBlock(window + start, length);
  } else {
    filterVm.SetMemory(0, window + start, kWindowSize - start);
    filterVm.SetMemory(kWindowSize - start, window, end);
  }
  const uint8_t* out;
  uint32_t size;
  RunInstance(index, &out, &size);
  for (;;) {
    if (index + 1 >= pendingFilters.count)
      break;
    const FilterEntry* next = pendingFilters.data[index + 1];
    if (next == nullptr || next->blockStart != start || next->blockLength != size ||
        next->nextWindow)
      break;
    filterVm.SetMemory(0, out, size);
    RunInstance(++index, &out, &size);
  }
  WriteCapped(out, int32_t(size));
  return index;
}

void LzDecoder::FlushWindow() {
  GrantFilterWork();
  uint32_t from = flushedPos;
  uint32_t avail = (windowPos - from) & kWindowMask;
  for (int32_t i = 0; i < pendingFilters.count; i++) {
    FilterEntry* f = pendingFilters.data[i];
    if (f == nullptr)
      continue;
    if (f->nextWindow) {
      f->nextWindow = false;
      continue;
    }
    const uint32_t start = f->blockStart;
    if (((start - from) & kWindowMask) >= avail)
      continue;  // the block has not begun yet
    if (from != start) {
      WriteWindowRange(from, start);
      from = start;
      avail = (windowPos - start) & kWindowMask;
    }
    if (avail < f->blockLength) {
      // Not complete: hold the flush back at the block's start.
      for (int32_t j = i; j < pendingFilters.count; j++)
        if (pendingFilters.data[j] != nullptr)
          pendingFilters.data[j]->nextWindow = false;
      flushedPos = start;
      return;
    }
    const uint32_t end = (start + f->blockLength) & kWindowMask;
    i = RunBlockFilters(i);
    from = end;
    avail = (windowPos - end) & kWindowMask;
  }
  WriteWindowRange(from, windowPos);
  flushedPos = windowPos;
}

// The periodic flush of a nearly full window. Decoding cannot go on once the
// entry has passed its size or used up its filter work, nor while a block
// held back leaves too little room: a further copy could then reach bytes
// not yet passed on.
bool LzDecoder::FlushFullWindow() {
  FlushWindow();
  return written <= outputLimit && !FiltersExhausted() && !WindowNearlyFull();
}

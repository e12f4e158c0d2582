// The storage of GrowableArray: growth by the capacity rule, with every size
// checked before it is used, so that no count or byte size can wrap (on the
// 32-bit module a capacity times element size easily would).
#include "platform/GrowableArray.h"

#include "platform/ErrorState.h"
#include "platform/Memory.h"

namespace {

constexpr int64_t kMaxCount = INT32_MAX;
constexpr int64_t kGrowthSlack = 32;

}  // namespace

void FailArrayCount() { gErrorState.FailOutOfMemory(); }

void* GrowArrayStorage(void* data, int32_t* capacity, int64_t needed, size_t elementSize) {
  if (needed > kMaxCount)
    FailArrayCount();
  int64_t newCapacity = *capacity + *capacity / 4 + kGrowthSlack;
  if (newCapacity < needed)
    newCapacity = needed;
  if (newCapacity > kMaxCount)
    newCapacity = kMaxCount;
  if (static_cast<uint64_t>(newCapacity) > SIZE_MAX / elementSize)
    FailArrayCount();
  void* grown = ResizeMemory(data, static_cast<size_t>(newCapacity) * elementSize);
  if (grown == nullptr)
    gErrorState.FailOutOfMemory();
  *capacity = static_cast<int32_t>(newCapacity);
  return grown;
}

void FreeArrayStorage(void* data) { FreeMemory(data); }

// The module's heap: the process heap through HeapAlloc and its companions.
#include <windows.h>

#include "platform/Memory.h"

void* AllocMemory(size_t size) { return HeapAlloc(GetProcessHeap(), 0, size); }

void* AllocZeroedMemory(size_t size) { return HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, size); }

void* ResizeMemory(void* block, size_t size) {
  if (block == nullptr)
    return AllocMemory(size);
  return HeapReAlloc(GetProcessHeap(), 0, block, size);
}

void FreeMemory(void* block) {
  if (block != nullptr)
    HeapFree(GetProcessHeap(), 0, block);
}

// Filter entries on the module's heap: a plain new is taken never to fail,
// so the memory is checked first and the entry constructed in it.
#include "decompress/FilterEntry.h"

#include <new>

#include "platform/ErrorState.h"
#include "platform/Memory.h"

FilterEntry* NewFilterEntry() {
  void* memory = AllocMemory(sizeof(FilterEntry));
  if (memory == nullptr)
    gErrorState.FailOutOfMemory();
  return new (memory) FilterEntry();
}

void DeleteFilterEntry(FilterEntry* entry) {
  if (entry == nullptr)
    return;
  entry->~FilterEntry();
  FreeMemory(entry);
}

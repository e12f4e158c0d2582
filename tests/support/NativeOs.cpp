// The platform boundary for native builds (tests, fuzzers, benchmarks),
// which have no Win32 underneath: the heap on the C run-time, the process
// end on _exit, and an empty open-file sweep, since file objects exist only
// in the Windows builds.
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include "platform/Memory.h"
#include "platform/OpenFileTable.h"
#include "platform/ProcessExit.h"
#include "tests/support/NativeOs.h"

void (*gOnProcessEnd)(uint32_t exitCode);

void* AllocMemory(size_t size) { return malloc(size == 0 ? 1 : size); }

void* ResizeMemory(void* block, size_t size) { return realloc(block, size == 0 ? 1 : size); }

void FreeMemory(void* block) { free(block); }

// Like ExitProcess: no unwinding, no destructors of the caller's frames.
void EndProcess(uint32_t exitCode) {
  if (gOnProcessEnd != nullptr) gOnProcessEnd(exitCode);
  fflush(nullptr);
  _exit(static_cast<int>(exitCode));
}

void CloseAllFiles() {}

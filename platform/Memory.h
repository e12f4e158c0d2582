// Heap memory of the module. On Windows these are the process heap's calls
// (the module links no C run-time); native test builds supply a stand-in.
// Every allocator returns null on failure and leaves the decision to the
// caller, which is usually gErrorState.FailOutOfMemory().
#pragma once

#include <stddef.h>

// A block of at least size bytes (also for size 0), or null.
void* AllocMemory(size_t size);

// A block of at least size bytes that reads zero, or null. Large blocks come
// zeroed from the system, so this costs no pass over the memory: only the
// pages that are touched are ever made present.
void* AllocZeroedMemory(size_t size);

// The block grown or shrunk to size bytes, its contents kept up to the
// smaller size; a null block allocates. On failure null, and the old block
// stays valid.
void* ResizeMemory(void* block, size_t size);

// Frees a block; null is allowed.
void FreeMemory(void* block);

// Zeroes size bytes in a way the compiler cannot drop as a dead store, for
// passwords and keys that are about to be freed or go out of scope.
void SecureZero(void* data, size_t size);

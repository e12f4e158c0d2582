// Test hooks of the native platform boundary (NativeOs.cpp).
#pragma once

#include <stddef.h>
#include <stdint.h>

// Called by EndProcess just before the process ends, when set: a death test
// prints there what the child recorded, so the parent can match it.
extern void (*gOnProcessEnd)(uint32_t exitCode);

// When not 0, allocations of more bytes than this fail (return null), as an
// exhausted heap would.
extern size_t gAllocationLimit;

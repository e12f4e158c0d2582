// Test hook of the native platform stand-in (NativeOs.cpp).
#pragma once

#include <stdint.h>

// Called by EndProcess just before the process ends, when set: a death test
// prints there what the child recorded, so the parent can match it.
extern void (*gOnProcessEnd)(uint32_t exitCode);

// Large heap blocks of the native sanitizer builds (tests and fuzzers), each
// in a mapping of its own that ends at an inaccessible page.
//
// AddressSanitizer poisons and unpoisons the shadow of a large block in
// whole passes, an eighth of the block's size each, three times in the
// block's life; the fuzz targets that map PPM models of up to 256 MiB spent
// a third of their time there. A guarded block costs only the pages its
// user touches, and keeps what the sanitizer would catch: a read or write
// past its end faults on the guard page or hits poisoned slack, one before
// its start hits poisoned slack, and any use after it is freed faults, since
// its mapping is gone. Without AddressSanitizer nothing is guarded and every
// call below declines.
#pragma once

#include <stddef.h>

// Blocks of this size or more are guarded.
constexpr size_t kGuardedBlockMinSize = size_t(1) << 20;

// A guarded block of size bytes, or null when this build guards nothing,
// the size is smaller than kGuardedBlockMinSize, or no mapping was had.
void* AllocGuardedBlock(size_t size);

// The size of a guarded block, 0 for any other pointer.
size_t GuardedBlockSize(const void* block);

// Frees a guarded block; false (nothing done) for any other pointer.
bool FreeGuardedBlock(void* block);

// The carry-less multiplication path of CRC-32 on x86 processors that have
// it: four 128-bit lanes folded 64 bytes at a time (or, with 256-bit
// carry-less multiplication, eight lanes folded 128 bytes at a time), then
// reduced to the 32-bit register. Used by UpdateCrc32 for long stretches; the
// results are those of the table loop, bit for bit.
#pragma once

#include <stddef.h>
#include <stdint.h>

// Whether this processor has carry-less multiplication (and SSE2).
bool CpuHasCarrylessMultiply();

// The register after feeding length bytes (a multiple of 16, at least 64)
// into crc. Call only when CpuHasCarrylessMultiply().
uint32_t FoldCrc32Carryless(uint32_t crc, const uint8_t* data, size_t length);

// Whether this processor multiplies 256-bit registers without carries (with
// AVX2), and the system saves those registers; false in 32-bit builds, which
// have only the 128-bit folding.
bool CpuHasWideCarrylessMultiply();

// As FoldCrc32Carryless, for length a multiple of 16 and at least 128. Call
// only when CpuHasWideCarrylessMultiply().
uint32_t FoldCrc32Wide(uint32_t crc, const uint8_t* data, size_t length);

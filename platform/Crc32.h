// CRC-32 of the whole system (reflected, polynomial 0xEDB88320): block
// headers, unpacked and packed data, filter recognition, catalog keys.
// The update does no inversion: callers start the register at 0xFFFFFFFF
// and invert the final register to get the CRC value.
#pragma once

#include <stdint.h>

constexpr uint32_t kCrcPolynomial = 0xEDB88320u;
constexpr uint32_t kCrcInitial = 0xFFFFFFFFu;

// The reflected byte table; all zero until BuildCrcTable has run.
extern uint32_t gCrcTable[256];

// Fills gCrcTable (and the wider tables of the fast loop). Cheap, and safe
// to run again.
void BuildCrcTable();

// The register after feeding length bytes into crc. Builds the tables on
// first use, so it works before any archive pass.
uint32_t UpdateCrc32(uint32_t crc, const void* data, uint32_t length);

// The table loop alone, without the processor's carry-less multiplication:
// the reference that tests and benchmarks compare the fast path with.
uint32_t UpdateCrc32Portable(uint32_t crc, const void* data, uint32_t length);

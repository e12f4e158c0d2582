// Codes for filter records: codes that the decoder recognises as the seven
// standard filters, and the CRC adjustment that makes them.
//
// The decoder knows a standard filter only by the length and CRC-32 of its
// code and a valid check byte. CRC-32 is affine over GF(2) for a fixed
// length, so flipping chosen free bits (each together with the same bit of
// the check byte, which stays the XOR of the others) moves the CRC by a
// linear combination of their effects: 32 equations, solved by elimination.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tools/writer/filter/FilterWriterFormat.h"

namespace filterwriter {

// A code of the standard filter's listed length and CRC-32 with a valid
// check byte; the same bytes on every call.
const std::vector<uint8_t>& StandardCode(StandardFilter filter);
const StandardCodeId& StandardCodeIdOf(StandardFilter filter);

// Changes bits of the bytes at freeBytes (none of them byte 0) so that the
// code's CRC-32 becomes crc, keeping byte 0 the XOR of the others (it must
// be so on entry). False when those bytes cannot reach crc.
bool SolveCrc(std::vector<uint8_t>& code, const std::vector<size_t>& freeBytes, uint32_t crc);

// Sets byte 0 of code, the check byte, to the XOR of the others.
void SetCheckByte(std::vector<uint8_t>& code);

// CRC-32 of a whole code, as the decoder computes it.
uint32_t CodeCrc(const std::vector<uint8_t>& code);

}  // namespace filterwriter

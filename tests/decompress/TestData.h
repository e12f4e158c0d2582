// Test inputs for the LZ round trips: real files of the machine, made data
// with chosen match structures, and helpers to pack and unpack them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "decompress/LzDecoder.h"
#include "tools/writer/lz/LzEncoder.h"

namespace lztest {

using Bytes = std::vector<uint8_t>;

Bytes ReadFile(const std::string& path);
// A path of the machine as the test program sees it (under Wine on Z:).
std::string HostPath(const std::string& path);
// Text: the licence texts of the machine, repeated with variations up to size.
Bytes RealText(size_t size);
// Real executables: the DLLs of the installed Wine (x86_64, or i386 where
// only the 32-bit Wine is, as in the i686 guest), whole files in
// sorted path order up to size bytes (empty when Wine is not installed).
Bytes WineDlls(size_t size);
// A real binary: this test program's own file, up to size bytes.
Bytes RealBinary(size_t size);
Bytes RandomBytes(size_t size, uint32_t seed);
// Code-like bytes with E8 and E9 opcodes followed by small relative
// targets (and now and then a random one), as the E8 filters convert.
Bytes X86Like(size_t size, uint32_t seed);
// Units of a random byte followed by a copy of `length` bytes from `distance`
// back: the same match again and again.
Bytes RepeatedMatches(size_t units, uint32_t length, uint32_t distance, uint32_t seed);
// Copies at distances that cover every distance slot, interleaved with
// random bytes; the longest distances need more than a window of data.
Bytes AllDistanceSlots(uint32_t seed);
// Copies whose distances all have the same low four bits.
Bytes SameLowDistances(size_t units, uint32_t seed);
// Random bytes with two-byte copies at every distance from 1 to 256.
Bytes ShortMatches(uint32_t seed);
// Random bytes with a copy of length bytes from distance at the end.
Bytes TrailingMatch(size_t prefix, uint32_t length, uint32_t distance, uint32_t seed);

// Packs one non-solid entry with the encoder's default options.
Bytes EncodeLzForTest(const Bytes& data);

struct Decoded {
  Bytes output;
  uint32_t crc = 0;
  size_t packedRead = 0;
};
// The decoder that Unpack uses, with the state its last entry left.
LzDecoder& LastDecoder();
// Decodes one non-solid entry.
Decoded Unpack(const Bytes& packed, uint64_t size, uint8_t version = 29, int32_t chunk = 1 << 30);
uint32_t Crc(const Bytes& data);

}  // namespace lztest

// Length-limited Huffman code lengths and the canonical codes the decoder
// derives from them (ordered by length, then by symbol value).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lzwriter {

// Code lengths for the frequencies, none longer than maxLength. Unused
// symbols get length 0; a single used symbol gets length 1.
std::vector<uint8_t> BuildCodeLengths(const std::vector<uint64_t>& freqs, int maxLength);

// Canonical code values, most significant bit first, for the lengths.
std::vector<uint32_t> CanonicalCodes(const uint8_t* lengths, size_t count);

}  // namespace lzwriter

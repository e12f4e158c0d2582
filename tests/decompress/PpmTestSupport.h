// Helpers of the PPM tests: a consistency walk of a model's heap, and
// decoding a chain of entries with one decoder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "decompress/PpmModel.h"

class LzDecoder;

namespace ppmtest {

using Bytes = std::vector<uint8_t>;

// Walks every context reachable from the root and every free block. The
// heap is one allocation, so a sanitizer cannot see an overrun inside it;
// this walk can: every context and list lies in the unit area, no two
// blocks overlap, a list holds as many distinct states as its context
// counts, each symbol of a context is known to its suffix, every
// frequency sum leaves an escape share, and the next symbol has the hit
// state it needs. Returns what is wrong, or "".
std::string CheckModel(const PpmModel& model);

struct Entry {
  Bytes packed;
  uint64_t size;
};
// Decodes the entries with one decoder, the first as given by firstSolid,
// the rest solid; returns each entry's output.
std::vector<Bytes> DecodeChain(LzDecoder& decoder, const std::vector<Entry>& entries,
                               bool firstSolid = false, int32_t chunk = 1 << 30);

}  // namespace ppmtest

// The PPM-reading fuzz targets give a new PPM model 1 MiB of memory where
// they can see its block header: a larger model decodes the same way, but
// under the sanitizer every model of another size than the last costs a
// fresh allocation, whose page faults made these targets crawl. 1 MiB is
// also the size of the model after a damaged stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "decompress/LzFormat.h"
#include "decompress/PpmFormat.h"

// A PPM block header at the offset that starts a new model gets the
// smallest memory byte (1 MiB); anything else is left alone.
inline void BoundNewPpmModel(std::vector<uint8_t>& packed, size_t offset) {
  if (offset + 2 <= packed.size() && ((packed[offset] << 8) & kBlockStartPpmFlag) &&
      (packed[offset] & kPpmFlagNewModel))
    packed[offset + 1] = 0;
}

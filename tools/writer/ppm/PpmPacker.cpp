// Packing one entry through the PPM stream encoder, along a plan made as
// the segments are asked for: one PPM block, or PPM and LZ blocks in turn.
#include "tools/writer/ppm/PpmPacker.h"

namespace ppmwriter {

void PpmPacker::Begin(uint64_t size, bool solid, yulwriter::ByteSink& out) {
  Segment ppm;
  ppm.header = options_.header;
  ppm.useMatches = options_.useMatches;
  ppm.useRuns = options_.useRuns;
  Segment first = ppm;
  first.header.newModel = !(solid && options_.continueSolidModel && packedBefore_);
  size_t count = 1;
  const uint64_t segment = options_.mixedSegment;
  if (segment > 0) {
    first.length = segment;
    ppm.header.newModel = false;  // later PPM blocks go on with the model
    if (size > segment)
      count += static_cast<size_t>((size - segment + segment - 1) / segment);
  }
  Segment lz;
  lz.coder = SegmentCoder::kLz;
  lz.length = segment;
  lz.header.newModel = false;
  encoder_.Begin(
      size, solid, count, [first, ppm, lz](size_t i) { return i == 0  ? first
                                                              : i % 2 ? lz
                                                                      : ppm; },
      {}, out);
  packedBefore_ = true;
}

}  // namespace ppmwriter

// Packing one entry through the PPM stream encoder.
#include "tools/writer/ppm/PpmPacker.h"

namespace ppmwriter {

yulwriter::PackResult PpmPacker::Pack(const uint8_t* data, size_t size, bool solid) {
  Segment ppm;
  ppm.header = options_.header;
  ppm.header.newModel = !(solid && options_.continueSolidModel && packedBefore_);
  ppm.useMatches = options_.useMatches;
  ppm.useRuns = options_.useRuns;
  std::vector<Segment> plan{ppm};
  if (options_.mixedSegment > 0) {
    Segment lz;
    lz.coder = SegmentCoder::kLz;
    lz.length = options_.mixedSegment;
    plan[0].length = options_.mixedSegment;
    for (size_t covered = options_.mixedSegment; covered < size; covered += options_.mixedSegment) {
      Segment next = plan.size() % 2 ? lz : ppm;
      next.header.newModel = false;  // later PPM blocks go on with the model
      plan.push_back(next);
    }
  }
  yulwriter::PackResult result;
  result.packed = encoder_.Encode(data, size, solid, plan);
  result.unpVersion = version_;
  result.method = kMethodBest;
  packedBefore_ = true;
  return result;
}

}  // namespace ppmwriter

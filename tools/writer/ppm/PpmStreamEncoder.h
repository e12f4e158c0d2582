// The writer's packer of entries that mix PPM and LZ blocks in one stream:
// an entry is coded in segments along a plan, each by the PPM block encoder
// or by the LZ encoder, with the switch codes between them.
//
// Inside a PPM block the escape byte introduces the codes: 0 a new block
// start (LZ tables or another PPM header), 2 the end of the entry's data,
// 4 a copy of 32 to 287 bytes, 5 a run of 4 to 259 copies of the byte
// before, and any other value the escape byte itself. An LZ block hands over
// to PPM with an end-of-block record announcing new tables. Both coders see
// every byte of the entry, and the entries before it when solid, so copies
// may reach across blocks; the escape byte and the model carry over to
// solid entries as the decoder keeps them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tools/writer/lz/LzEncoder.h"
#include "tools/writer/lz/MatchFinder.h"
#include "tools/writer/ppm/PpmEncoder.h"

namespace ppmwriter {

enum class SegmentCoder { kLz, kPpm };

struct Segment {
  SegmentCoder coder = SegmentCoder::kPpm;
  size_t length = 0;  // input bytes; the last segment takes whatever is left
  PpmBlockHeader header;
  bool useMatches = false;        // code 4 for copies of 32 bytes and more
  bool useRuns = false;           // code 5 for runs of 4 bytes and more
  uint8_t literalEscapeCode = 1;  // the code that stands for the escape byte
};

// What the last Encode call wrote, so that tests can check a path was taken.
struct PpmStreamStats {
  uint64_t ppmBlocks = 0;
  uint64_t newModels = 0;
  uint64_t continuedModels = 0;
  uint64_t escapeChanges = 0;
  uint64_t lzSegments = 0;
  uint64_t lzToPpm = 0;
  uint64_t ppmToLz = 0;
  uint64_t ppmToPpm = 0;
  uint64_t ppmLiterals = 0;
  uint64_t escapedLiterals = 0;  // the escape byte coded as a literal
  uint64_t matches = 0;
  uint64_t runs = 0;
  uint64_t restarts = 0;  // model restarts on exhausted memory
};

class PpmStreamEncoder {
public:
  explicit PpmStreamEncoder(const lzwriter::LzEncodeOptions& lz = lzwriter::LzEncodeOptions());

  // Packs one entry along the plan; solid continues the previous entry's
  // window, LZ state, PPM model and escape byte.
  std::vector<uint8_t> Encode(const uint8_t* data, size_t size, bool solid,
                              const std::vector<Segment>& plan);
  const PpmStreamStats& stats() const { return stats_; }
  PpmEncoder& ppm() { return ppm_; }
  lzwriter::LzEncoder& lz() { return lz_; }

private:
  void EncodePpmBytes(const Segment& segment, size_t from, size_t to);
  void PutEscapeCode(uint8_t code);

  lzwriter::LzEncoder lz_;
  PpmEncoder ppm_;
  lzwriter::MatchFinder history_;  // every byte so far, for PPM copies and runs
  int escape_ = 2;
  PpmStreamStats stats_;
};

// One non-solid entry in a single PPM block.
std::vector<uint8_t> EncodePpm(const uint8_t* data, size_t size,
                               const PpmBlockHeader& header = PpmBlockHeader());

}  // namespace ppmwriter

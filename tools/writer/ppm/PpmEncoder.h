// The writer's PPM block encoder: the decoder's own model (decompress/
// PpmModel) run with a coder that knows each symbol and codes the interval
// the decoder will find, so that every model step is the decoder's.
//
// A block is a header (flags, memory, escape byte) followed by range-coded
// bytes; a new model allocates its memory and starts fresh, a continuation
// keeps the statistics of the previous block.
#pragma once

#include <cstdint>
#include <vector>

#include "decompress/PpmModel.h"
#include "tools/writer/ppm/RangeEncoder.h"

namespace ppmwriter {

constexpr int kNoEscapeChange = -1;

struct PpmBlockHeader {
  bool newModel = true;
  uint32_t order = 6;       // 2 to 16, or 19, 22, ... 64; 1 writes the stopping header
  uint32_t megabytes = 16;  // 1 to 256, for a new model
  int escape = kNoEscapeChange;
};

// The order code of the flags byte for an order the header can carry.
uint32_t OrderCode(uint32_t order);

class PpmEncoder {
public:
  // Writes a block header to out and starts the range coder there. A
  // header of order 1 is written without starting anything (the decoder
  // then releases its model).
  void BeginBlock(std::vector<uint8_t>* out, const PpmBlockHeader& header);
  void EncodeByte(uint8_t value);
  // The last four bytes of the range coder.
  void EndBlock() { coder_.Flush(); }

  PpmModel& model() { return model_; }
  uint64_t restarts() const { return restarts_; }

private:
  PpmModel model_;
  RangeEncoder coder_;
  uint64_t restarts_ = 0;
};

}  // namespace ppmwriter

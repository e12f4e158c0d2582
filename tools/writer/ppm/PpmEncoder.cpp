// Coding one PPM byte: the decoding steps with a coder that picks by symbol.
#include "tools/writer/ppm/PpmEncoder.h"

#include <cstdio>
#include <cstdlib>

#include "decompress/PpmDecodeSteps.h"

namespace ppmwriter {

namespace {

// Prints the reason and aborts, for a header or byte that cannot be coded.
[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "PPM encoder: %s\n", what);
  std::abort();
}

// Stands in for the decoder's coder: each pick test answers true only for the target symbol, so
// the model takes the decoder's path, and Consume codes the interval it finds there.
struct EncodingCoder {
  RangeEncoder* rc;
  uint32_t target;

  bool PicksBinary(uint32_t, uint32_t symbol) {
    rc->range >>= kPpmBinaryScaleBits;
    return symbol == target;
  }
  bool Scale(uint32_t scale) {
    rc->range /= scale;
    return rc->range != 0;
  }
  bool Picks(uint32_t, uint32_t symbol) const { return symbol == target; }
  void Consume(uint32_t low, uint32_t high) { rc->Encode(low, high); }
  bool Normalize() {
    rc->Normalize();
    return true;
  }
};

}  // namespace

// Orders 1 to kPpmOrderFine map to order minus one, so order 1 gives code 0; larger orders count
// on in steps of kPpmOrderStep.
uint32_t OrderCode(uint32_t order) {
  if (order >= 1 && order <= kPpmOrderFine)
    return order - 1;
  if (order > kPpmOrderFine && order <= kPpmMaxOrder &&
      (order - kPpmOrderFine) % kPpmOrderStep == 0)
    return kPpmOrderFine - 1 + (order - kPpmOrderFine) / kPpmOrderStep;
  Fail("no header carries this order");
}

// Header bytes go out in this order: flags, memory (new model only), escape (only when changed).
// The range coder starts after them.
void PpmEncoder::BeginBlock(std::vector<uint8_t>* out, const PpmBlockHeader& header) {
  uint32_t flags = kPpmFlagBlock;
  if (header.newModel)
    flags |= kPpmFlagNewModel | OrderCode(header.order);
  else if (model_.heap.allocatedSize == 0)
    Fail("a continued block needs a model");
  if (header.escape != kNoEscapeChange)
    flags |= kPpmFlagEscape;
  out->push_back(uint8_t(flags));
  if (header.newModel) {
    if (header.megabytes < 1 || header.megabytes > 256)
      Fail("memory outside 1 to 256 MiB");
    // Stored minus one, so 1 to 256 fits in one byte.
    out->push_back(uint8_t(header.megabytes - 1));
  }
  if (header.escape != kNoEscapeChange)
    out->push_back(uint8_t(header.escape));
  coder_.Start(out);
  if (header.newModel) {
    // The stopping order releases the model and returns before any allocation.
    if (header.order == kPpmStopOrder) {
      model_.heap.Release();
      return;
    }
    model_.heap.Allocate(header.megabytes);
    model_.StartModel(header.order);
  }
}

// Runs one decoding step with the symbol already known; any other result means the model cannot
// code this byte.
void PpmEncoder::EncodeByte(uint8_t value) {
  const uint32_t textBefore = model_.heap.textPos;
  EncodingCoder coder{&coder_, value};
  if (model_.DecodeWith(coder) != value)
    Fail("the model cannot code this byte");
  // Updates take a text byte back at most after storing one; only a
  // restart empties the text area.
  if (model_.heap.textPos < textBefore)
    restarts_++;
}

}  // namespace ppmwriter

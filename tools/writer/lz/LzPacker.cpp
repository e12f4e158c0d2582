// Packing one entry through the LZ encoder.
#include "tools/writer/lz/LzPacker.h"

namespace lzwriter {

yulwriter::PackResult LzPacker::Pack(const uint8_t* data, size_t size, bool solid) {
  yulwriter::PackResult result;
  result.packed = encoder_.Encode(data, size, solid);
  result.unpVersion = version_;
  result.method = method_;
  return result;
}

}  // namespace lzwriter

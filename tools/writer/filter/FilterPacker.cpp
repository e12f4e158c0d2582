// Packing one filtered entry.
#include "tools/writer/filter/FilterPacker.h"

#include "tools/writer/filter/BytecodeFilters.h"

namespace filterwriter {

namespace {
constexpr uint8_t kMethodNormal = 0x33;
}

FilterPlan ExecutablePlan(uint32_t blockSize) {
  return
      [blockSize](const Bytes& data) { return EveryBlock(data.size(), blockSize, E8Step(true)); };
}

FilterPlan BytecodeDeltaPlan(uint32_t channels, uint32_t blockSize) {
  return [channels, blockSize](const Bytes& data) {
    return EveryBlock(data.size(), blockSize, BytecodeDeltaStep(channels));
  };
}

FilterPacker::FilterPacker(FilterPlan plan, uint8_t version,
                           const lzwriter::LzEncodeOptions& options)
    : plan_(std::move(plan)), version_(version), options_(options), encoder_(options) {}

yulwriter::PackResult FilterPacker::Pack(const uint8_t* data, size_t size, bool solid) {
  if (!solid)
    stream_.Reset();
  const Bytes bytes(data, data + size);
  last_ = stream_.Build(bytes, plan_(bytes));
  lzwriter::LzEncodeOptions o = options_;
  o.filterRecords = last_.records;
  encoder_.SetOptions(o);
  yulwriter::PackResult result;
  result.packed = encoder_.Encode(last_.window.data(), last_.window.size(), solid);
  result.unpVersion = version_;
  result.method = kMethodNormal;
  return result;
}

}  // namespace filterwriter

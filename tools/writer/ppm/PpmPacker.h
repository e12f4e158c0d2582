// The writer's packer for PPM-packed entries (versions 29 and 36): every
// entry in one PPM block, or in blocks that alternate between PPM and LZ.
// One object per archive, so solid entries continue the model (with a
// continuation header when asked) and the window.
#pragma once

#include "tools/writer/EntryPacker.h"
#include "tools/writer/ppm/PpmStreamEncoder.h"

namespace ppmwriter {

constexpr uint8_t kMethodBest = 0x35;

struct PpmPackOptions {
  PpmBlockHeader header;
  bool continueSolidModel = false;  // a solid entry goes on with the previous model
  size_t mixedSegment = 0;          // > 0: alternate PPM and LZ blocks of this many bytes
  bool useMatches = true;
  bool useRuns = true;
};

class PpmPacker final : public yulwriter::EntryPacker {
public:
  explicit PpmPacker(const PpmPackOptions& options = PpmPackOptions(),
                     uint8_t version = kPackVersion29)
      : options_(options), version_(version) {}

  yulwriter::PackFormat Format() const override { return {version_, kMethodBest}; }
  uint64_t MaxPackedSize(uint64_t size) const override { return yulwriter::CodedSizeBound(size); }
  void Begin(uint64_t size, bool solid, yulwriter::ByteSink& out) override;
  void Feed(const uint8_t* data, size_t size) override { encoder_.Feed(data, size); }
  void End() override { encoder_.End(); }
  PpmStreamEncoder& encoder() { return encoder_; }

private:
  PpmStreamEncoder encoder_;
  PpmPackOptions options_;
  uint8_t version_;
  bool packedBefore_ = false;
};

}  // namespace ppmwriter

// The writer's packer for versions 29 and 36: the LZ encoder behind the
// writer's packer interface. One object per archive, so solid entries
// continue the previous entry's window and tables.
#pragma once

#include "tools/writer/EntryPacker.h"
#include "tools/writer/lz/LzEncoder.h"

namespace lzwriter {

constexpr uint8_t kMethodNormal = 0x33;
constexpr uint8_t kMethodBest = 0x35;

class LzPacker final : public yulwriter::EntryPacker {
public:
  explicit LzPacker(uint8_t version = kPackVersion29,
                    const LzEncodeOptions& options = LzEncodeOptions(),
                    uint8_t method = kMethodNormal)
      : encoder_(options), version_(version), method_(method) {}

  yulwriter::PackFormat Format() const override { return {version_, method_}; }
  uint64_t MaxPackedSize(uint64_t size) const override { return yulwriter::CodedSizeBound(size); }
  void Begin(uint64_t size, bool solid, yulwriter::ByteSink& out) override;
  void Feed(const uint8_t* data, size_t size) override;
  void End() override;

  // The encoder, for options between entries and for the last entry's stats.
  LzEncoder& encoder() { return encoder_; }

private:
  LzEncoder encoder_;
  uint8_t version_;
  uint8_t method_;
};

}  // namespace lzwriter

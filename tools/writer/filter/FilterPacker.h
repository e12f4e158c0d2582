// The writer's packer of filtered entries: each entry's bytes go through a
// plan of filters (E8E9 over executables, for instance), a block at a time,
// and the filtered window with its records through the LZ encoder. One object per archive,
// so solid entries continue the window, the tables and the filter
// definitions of the entries before them.
#pragma once

#include "tools/writer/EntryPacker.h"
#include "tools/writer/filter/FilterStream.h"
#include "tools/writer/lz/LzEncoder.h"

namespace filterwriter {

// One filter step over every block of blockSize bytes of an entry (the last
// one shorter).
struct FilterPlan {
  FilterStep step;
  uint32_t blockSize;
};

// E8E9 over every block of this size: the usual plan for executables.
constexpr uint32_t kExecutableBlock = 0x30000;
FilterPlan ExecutablePlan(uint32_t blockSize = kExecutableBlock);
// Delta over every block of this size with its program as bytecode, which
// the decoder interprets (BytecodeFilters.h).
constexpr uint32_t kBytecodeBlock = 0x10000;
FilterPlan BytecodeDeltaPlan(uint32_t channels, uint32_t blockSize = kBytecodeBlock);

class FilterPacker final : public yulwriter::EntryPacker {
public:
  FilterPacker(FilterPlan plan, uint8_t version = 29,
               const lzwriter::LzEncodeOptions& options = lzwriter::LzEncodeOptions());

  yulwriter::PackFormat Format() const override;
  uint64_t MaxPackedSize(uint64_t size) const override { return yulwriter::CodedSizeBound(size); }
  void Begin(uint64_t size, bool solid, yulwriter::ByteSink& out) override;
  void Feed(const uint8_t* data, size_t size) override;
  void End() override;

  lzwriter::LzEncoder& encoder() { return encoder_; }

private:
  // Filters the block gathered (when its forward transform succeeds) and
  // passes it with its record to the LZ encoder.
  void PassBlockOn();

  FilterPlan plan_;
  uint8_t version_;
  lzwriter::LzEncoder encoder_;
  FilterStreamWriter stream_;
  Bytes block_;              // the bytes of the block being gathered
  uint64_t blockStart_ = 0;  // its offset in the entry
  uint64_t size_ = 0;
  uint64_t windowPos_ = 0;  // window bytes passed to the encoder
};

}  // namespace filterwriter

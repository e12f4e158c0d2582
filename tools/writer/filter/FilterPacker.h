// The writer's packer of filtered entries: each entry's bytes go through a
// plan of filters (E8E9 over executables, for instance), and the filtered
// window with its records through the LZ encoder. One object per archive,
// so solid entries continue the window, the tables and the filter
// definitions of the entries before them.
#pragma once

#include <functional>

#include "tools/writer/EntryPacker.h"
#include "tools/writer/filter/FilterStream.h"
#include "tools/writer/lz/LzEncoder.h"

namespace filterwriter {

using FilterPlan = std::function<std::vector<FilterUse>(const Bytes& data)>;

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

  yulwriter::PackResult Pack(const uint8_t* data, size_t size, bool solid) override;

  lzwriter::LzEncoder& encoder() { return encoder_; }
  const FilteredStream& last() const { return last_; }

private:
  FilterPlan plan_;
  uint8_t version_;
  lzwriter::LzEncodeOptions options_;
  lzwriter::LzEncoder encoder_;
  FilterStreamWriter stream_;
  FilteredStream last_;
};

}  // namespace filterwriter

// Helpers of the filter tests: a filter machine with one program, prepared
// as the filter stage prepares a run, and round trips of filtered entries
// through the writer and the decoder.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "MemoryFlow.h"
#include "decompress/FilterVm.h"
#include "decompress/LzDecoder.h"
#include "tools/writer/filter/FilterStream.h"
#include "tools/writer/lz/LzEncoder.h"
#include "tools/writer/ppm/PpmStreamEncoder.h"

namespace filtertest {

using Bytes = std::vector<uint8_t>;
using filterwriter::FilterUse;

// One machine and one program. Prepare copies a block to address 0 and
// fills the registers and the fixed global area as the filter stage does;
// Place leaves the copy to the run, as the filter stage does (the block
// must then live until Run returns).
struct Machine {
  Machine();
  void Load(const Bytes& code);
  void Prepare(const Bytes& block, const std::array<uint32_t, 7>& registers = {},
               uint32_t registerMask = 0, uint32_t written = 0);
  void Place(const Bytes& block, const std::array<uint32_t, 7>& registers = {},
             uint32_t registerMask = 0, uint32_t written = 0);
  // Runs the program and returns its output.
  Bytes Run();
  uint32_t Word(uint32_t address) const;

  FilterVm vm;
  VmProgram program;

private:
  void SetRegisters(uint32_t blockSize, const std::array<uint32_t, 7>& registers,
                    uint32_t registerMask, uint32_t written);
};

// How a round trip codes the filtered window: LZ blocks, one PPM block
// (records after the escape and code 3), or PPM and LZ blocks in turn.
enum class Coder { kLz, kPpm, kMixed };
const char* CoderName(Coder coder);

// Packs data with the filter uses as one entry (or, with solid, as the
// next entry of the same writer and decoder) and decodes it. The encoder's
// fast setting is the default: the tests are about the filters.
class RoundTrip {
public:
  explicit RoundTrip(lzwriter::LzEncodeOptions options = lzwriter::LzEncodeOptions::Fast(),
                     Coder coder = Coder::kLz);
  explicit RoundTrip(Coder coder) : RoundTrip(lzwriter::LzEncodeOptions::Fast(), coder) {}
  Bytes Pack(const Bytes& data, const std::vector<FilterUse>& uses, bool solid = false);
  // Decodes packed bytes as the next entry with the entry size given.
  Bytes Unpack(const Bytes& packed, uint64_t size, bool solid = false);
  // Both in one: the decoded bytes.
  Bytes Through(const Bytes& data, const std::vector<FilterUse>& uses, bool solid = false);
  const filterwriter::FilteredStream& stream() const { return stream_; }
  const lzwriter::LzEncodeStats& stats() const { return encoder_.stats(); }
  // The records the last Pack wrote, in LZ and PPM blocks alike.
  uint64_t recordsWritten();
  const ppmwriter::PpmStreamStats& ppmStats() const { return ppm_.stats(); }
  LzDecoder& decoder() { return decoder_->decoder; }
  MemoryFlow& flow() { return decoder_->flow; }

private:
  lzwriter::LzEncodeOptions options_;
  Coder coder_;
  lzwriter::LzEncoder encoder_;
  ppmwriter::PpmStreamEncoder ppm_;
  filterwriter::FilterStreamWriter writer_;
  filterwriter::FilteredStream stream_;
  struct Decoder {
    MemoryFlow flow;
    LzDecoder decoder{&flow};
    Decoder() { decoder.PrepareWindow(); }
  };
  std::unique_ptr<Decoder> decoder_;
};

// A use of one step over data[start, start + length).
FilterUse Use(uint64_t start, uint64_t length, filterwriter::FilterStep step);

}  // namespace filtertest

// Arbitrary bytes packed by the writer's LZ encoder with options taken from
// the first bytes, then decoded: the output must be the input again.
//
// An input is cut into at most kMaxBlocks blocks: every block makes the
// decoder read and build its tables, which cost most of a run when a 4 KiB
// input came in 64-byte blocks, and still more than half of it with eight
// blocks (building a lookup walks every prefix of it, under the fuzzer's
// comparison hooks). Short inputs still get the smallest blocks, and four
// blocks still reach every change between one block's tables and the next,
// three times over.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "decompress/LzDecoder.h"
#include "tests/decompress/MemoryFlow.h"
#include "tools/writer/lz/LzEncoder.h"

namespace {
constexpr size_t kMaxBlocks = 4;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2)
    return 0;
  static MemoryFlow flow;
  static LzDecoder decoder(&flow);
  static lzwriter::LzEncoder encoder;
  if (decoder.window == nullptr)
    decoder.PrepareWindow();

  const uint8_t a = data[0], b = data[1];
  lzwriter::LzEncodeOptions o;
  o.lazy = a & 1;
  o.useRepeatLast = a & 2;
  o.useRecentDistances = a & 4;
  o.useShortMatches = a & 8;
  o.useLowDistanceRepeat = a & 16;
  o.useLengthRuns = a & 32;
  o.tableForm = a & 64 ? lzwriter::TableForm::kDelta : lzwriter::TableForm::kAuto;
  o.chainLength = 1 + (b & 15) * 4;
  o.blockBytes = 64 + size_t(b >> 4) * 97;
  const std::vector<uint8_t> input(data + 2, data + size);
  o.blockBytes = std::max(o.blockBytes, (input.size() + kMaxBlocks - 1) / kMaxBlocks);
  encoder.SetOptions(o);
  flow.SetPacked(encoder.Encode(input.data(), input.size(), false));
  flow.ClearOutput();
  decoder.outputLimit = input.size();
  decoder.Decompress(29, false);
  if (flow.output != input)
    abort();
  return 0;
}
